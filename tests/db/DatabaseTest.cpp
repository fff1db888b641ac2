/*
 * Checks how db::open and the starter database deal with the file they are given: a missing file,
 * a file that is not SQLite, tables or columns that are missing, damaged pages, a changed index
 * entry, locks held by another process, a file or folder that cannot be written, and failure rows
 * left beside a send record. OpenTest keeps the fixture from opening anything, so each test shapes
 * the file first (makeSqlite, makeDatabase, raw byte writes, forked writers) and then calls
 * db::open. It then checks the number and text of the returned OpenError and that isOpen stays
 * false. OtherProgram plays a second connection that reads, locks or checks the file.
 */
#include "KestaTest.h"
#include "OtherProgram.h"

#include "db/Database.h"
#include "db/Starter.h"
#include "db/Statements.h"
#include "db/Transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <sqlite3.h>

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class OpenTest : public KestaTest {
protected:
    // Each test decides what file db::open will meet, so the fixture must not open one first.
    OpenTest() { openDatabaseOnSetUp = false; }

    // A real SQLite file holding only the given statements.
    void makeSqlite(const QStringList& statements)
    {
        {
            // A connection under its own name keeps this file-building apart from the program's
            // connection. The inner block ends the QSqlDatabase and QSqlQuery before
            // removeDatabase, which Qt otherwise reports as a connection still in use.
            QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("maker"));
            d.setDatabaseName(databasePath());
            ASSERT_TRUE(d.open());
            QSqlQuery q(d);
            for (const QString& s : statements)
                ASSERT_TRUE(q.exec(s)) << s.toStdString();
            d.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("maker"));
    }

    // The files SQLite keeps beside the database (journal, log).
    QStringList sideFiles() const
    {
        // The pattern matches the database name followed by "-", such as "-journal", "-wal" or
        // "-shm". An empty list means SQLite left nothing beside the file.
        return QDir(programFolder()).entryList({QLatin1String(db::kFileName) + QStringLiteral("-*")}, QDir::Files);
    }
};

// Puts the file in write-ahead-log mode and runs `statement` in a process that
// then stops without closing it, as a crash does: the change is only in the log.
void leaveInWriteAheadLog(const QString& path, const char* statement)
{
    // A child process is used so it can leave with _exit without closing the SQLite handle. A
    // normal close by the last connection would checkpoint the log into the file and delete it.
    const pid_t child = fork();
    if (child == 0) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        const bool done = sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr) == SQLITE_OK &&
                          sqlite3_exec(db, statement, nullptr, nullptr, nullptr) == SQLITE_OK;
        // Exit status 0 only when both the journal switch and the statement succeeded. The parent
        // asserts on that status and on the "-wal" file being there.
        _exit(done ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(QFileInfo::exists(path + QStringLiteral("-wal")));
}

TEST_F(OpenTest, MissingFileFailsAndIsNotCreated)
{
    const auto error = db::open(databasePath());
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->number, db::FileNotFound);
    // The file must still be absent, so a failed open never creates the file it could not find.
    EXPECT_FALSE(QFileInfo::exists(databasePath()));
    EXPECT_FALSE(db::isOpen());
}

TEST_F(OpenTest, FileThatIsNotADatabaseFails)
{
    QFile file(databasePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 4096 bytes with no SQLite header, so SQLite itself rejects the file as not a database.
    file.write(QByteArray(4096, 'x'));
    file.close();
    const auto error = db::open(databasePath());
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->number, db::NotADatabase);
    // What the driver did and SQLite's reason, told apart.
    EXPECT_EQ(error->description,
              QStringLiteral("The file is not a KestaSMS database (Unable to execute statement: file is not a database)."));
    EXPECT_FALSE(db::isOpen());
}

TEST_F(OpenTest, DatabaseWithoutTheProgramsTablesFails)
{
    // A valid SQLite file that lacks smstable, so the open gets past SQLite and fails on the
    // program's own schema check, naming the table.
    makeSqlite({QStringLiteral("create table other (x)")});
    auto error = db::open(databasePath());
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->number, db::MissingTable);
    EXPECT_TRUE(error->description.contains(QLatin1String("smstable")));
}

TEST_F(OpenTest, TableWithoutAColumnFails)
{
    // The tables exist but smstable lacks "Mobile number". This is still numbered MissingTable,
    // and the text names the missing column.
    makeSqlite({QStringLiteral(R"(create table smstable (id, name, f1))"),
                QStringLiteral("create table sms_counter (id)")});
    const auto error = db::open(databasePath());
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->number, db::MissingTable);
    EXPECT_TRUE(error->description.contains(QLatin1String("Mobile number")));
}

TEST_F(OpenTest, StarterDatabaseOpensWithPortAndAResetDatedToday)
{
    // The starter date becomes the reset row's date: id 1, "2026-03-09", counter 0. The port is
    // "COM1" and there are no contacts.
    makeDatabase(QDate(2026, 3, 9));
    openDatabase();
    EXPECT_EQ(sqlRows(QStringLiteral("select * from settings")), (QList<QVariantList>{{QStringLiteral("COM1")}}));
    EXPECT_EQ(sqlRows(QStringLiteral("select id, date, counter_id from sms_reset")),
              (QList<QVariantList>{{1, QStringLiteral("2026-03-09"), 0}}));
    EXPECT_EQ(sqlValue(QStringLiteral("select count(*) from smstable")).toInt(), 0);
}

TEST_F(OpenTest, AnEmptyFileIsNotADatabase)
{
    // SQLite would take a zero-byte file as a new, empty database. The open refuses it and writes
    // nothing into it, so the size stays 0.
    QFile(databasePath()).open(QIODevice::WriteOnly);
    const auto error = db::open(databasePath());
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->number, db::NotADatabase);
    EXPECT_EQ(QFileInfo(databasePath()).size(), 0);
}

// A copy of the file taken while the program runs is how it is backed up.
TEST_F(OpenTest, TheFileIsWholeBetweenWritesAndALeftLogIsTakenIntoIt)
{
    makeDatabase();
    // The insert exists only in the "-wal" file; opening must take it into the main file.
    leaveInWriteAheadLog(databasePath(), "insert into sent_items (txt_msg, date) values ('only in the log', '2026-01-05')");
    openDatabase();
    // With the journal back in delete mode and no side files left, every committed row is in the
    // main file itself.
    EXPECT_EQ(sqlValue("PRAGMA journal_mode").toString(), QStringLiteral("delete"));
    EXPECT_EQ(sqlValue("PRAGMA synchronous").toInt(), 2);  // FULL: on the disk when the step returns
    EXPECT_EQ(sideFiles(), QStringList());

    db::addTemplate(QStringLiteral("just saved"), QDate(2026, 1, 6));
    EXPECT_EQ(sideFiles(), QStringList());
    // A plain file copy read by another connection must hold both the row that was only in the log
    // and the template just saved, since templates are rows of sent_items.
    const QString copy = QDir(programFolder()).filePath(QStringLiteral("copy.dll"));
    ASSERT_TRUE(QFile::copy(databasePath(), copy));
    EXPECT_EQ(OtherProgram(copy).rows("select txt_msg from sent_items order by id"),
              (QStringList{"only in the log", "just saved"}));
}

// Overwrites pages first..last (counted from 1) of a database file, as a failing
// disk or a stray write would.
void overwritePages(const QString& path, int first, int last)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QByteArray header = file.read(100);
    // The SQLite file format stores the page size as a big-endian 16-bit number at offset 16 of
    // the 100-byte header. Pages count from 1, so page N starts at (N-1) * pageSize.
    const int pageSize = (quint8(header[16]) << 8) | quint8(header[17]);
    ASSERT_GT(pageSize, 0);
    for (int page = first; page <= last; ++page) {
        ASSERT_TRUE(file.seek(qint64(page - 1) * pageSize));
        file.write(QByteArray(pageSize, char(0xA5)));
    }
}

class DamagedFile : public OpenTest {
protected:
    // 5,000 contacts in one group, written out to the file itself.
    void SetUp() override
    {
        OpenTest::SetUp();
        makeDatabase();
        openDatabase();
        // All 5000 inserts commit as one transaction, and closing afterwards leaves every row
        // written to the file.
        db::Transaction adding;
        for (int i = 1; i <= 5000; ++i)
            db::addContact({i, QStringLiteral("Contact %1").arg(i), QStringLiteral("+4477%1").arg(i, 8, 10, QChar('0')),
                            QStringLiteral("Group %1").arg(i % 10)});
        adding.commit();
        db::close();
    }
};

TEST_F(DamagedFile, ReadsFailLoudlyRatherThanComingBackShort)
{
    openDatabase();
    // Pages of the contacts' table and its group index, past those the opening adds.
    overwritePages(databasePath(), 22, 26);
    // Without this, pages cached before the overwrite could still answer the reads, and the damage
    // would go unseen.
    sql("PRAGMA shrink_memory");  // nothing read before the damage is kept
    // Each read must throw db::Error; a shorter list of contacts or groups would count as a
    // failure here.
    EXPECT_THROW(db::allContacts(), db::Error);
    EXPECT_THROW(db::groupList(), db::Error);
    EXPECT_THROW(db::contactsOfGroup(QStringLiteral("Group 3"), db::ContactOrder::ByName), db::Error);
}

TEST_F(DamagedFile, IsRefusedAtOpening)
{
    // Here the damage is made before opening, so the checks run while opening find it. The error
    // must name the path and be numbered Damaged.
    overwritePages(databasePath(), 20, 24);
    const auto error = db::open(databasePath());
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->number, db::Damaged);
    EXPECT_TRUE(error->description.contains(QLatin1String("is damaged"))) << error->description.toStdString();
    EXPECT_TRUE(error->description.contains(databasePath()));
    EXPECT_FALSE(db::isOpen());
}

// One changed byte in an index entry: the quick check passes it, the group list
// walking the index would miss the group.
TEST_F(OpenTest, AChangedIndexEntryIsRefusedAsDamage)
{
    makeDatabase();
    openDatabase();
    // Odd ids go to "Work" and even ids to "Family".
    for (int i = 1; i <= 20; ++i)
        db::addContact({i, QStringLiteral("Contact %1").arg(i), QStringLiteral("0700%1").arg(i),
                        i % 2 ? QStringLiteral("Work") : QStringLiteral("Family")});
    // Indexes another program added, of an expression and of some rows, are checked too.
    sql("create index by_lower_name on smstable (lower(name))");
    sql("create index work_only on smstable (name) where f1 = 'Work'");
    db::close();
    // This open must pass while nothing is damaged, including the two extra indexes. Closing again
    // leaves the file at rest for the raw edit.
    openDatabase();
    db::close();
    // Page 1 holds the schema, so a real index root lies past it.
    const int root = OtherProgram(databasePath())
                         .rows("select rootpage from sqlite_master where name = 'smstable_group_name'")
                         .value(0)
                         .toInt();
    ASSERT_GT(root, 1);
    {
        QFile file(databasePath());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const QByteArray header = file.read(100);
        const int pageSize = (quint8(header[16]) << 8) | quint8(header[17]);
        ASSERT_TRUE(file.seek(qint64(root - 1) * pageSize));
        // In the index entry the group and the name lie side by side, so these bytes find contact
        // 7's entry on the root page.
        const qint64 at = file.read(pageSize).indexOf("WorkContact 7");
        ASSERT_GE(at, 0);
        ASSERT_TRUE(file.seek(qint64(root - 1) * pageSize + at));
        // The index now says "Vork" while the table row still says "Work".
        file.write("V");  // Work -> Vork
    }
    {
        OtherProgram other(databasePath());
        // quick_check passes the change and only integrity_check finds it, so the open must catch
        // what only the fuller check sees.
        ASSERT_EQ(other.rows("PRAGMA quick_check"), QStringList{"ok"});
        ASSERT_TRUE(other.rows("PRAGMA integrity_check").join(' ').contains("missing from index"));
    }
    const auto error = db::open(databasePath());
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->number, db::Damaged);
    EXPECT_TRUE(error->description.contains("smstable_group_name")) << error->description.toStdString();
    EXPECT_FALSE(db::isOpen());
}

TEST_F(OpenTest, ADatabaseAnotherProgramHoldsIsReportedAsLocked)
{
    struct Case {
        const char* name;
        bool writeAheadLog;
        // A pointer to member lets each case choose which lock the other connection takes, called
        // as (other.*c.lock)().
        void (OtherProgram::*lock)();
    };
    const std::vector<Case> cases = {
        {"another program is writing", true, &OtherProgram::lockForWriting},
        {"another program holds the whole file", false, &OtherProgram::lockExclusively},
    };
    // A short busy timeout makes each locked open give up quickly instead of waiting for the lock.
    db::setBusyTimeout(100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a new file; WAL mode is set only when the case asks for it.
        QFile::remove(databasePath());
        makeDatabase();
        if (c.writeAheadLog)
            OtherProgram(databasePath()).run("PRAGMA journal_mode = WAL");
        {
            OtherProgram other(databasePath());
            (other.*c.lock)();
            const auto error = db::open(databasePath());
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(error->number, db::Locked);
            EXPECT_TRUE(error->description.contains(QLatin1String("locked by another program")))
                << error->description.toStdString();
            EXPECT_FALSE(db::isOpen());
            other.release();
            // Still open in write-ahead-log mode, it keeps the log it reads through.
            if (c.writeAheadLog) {
                EXPECT_EQ(db::open(databasePath())->number, db::Locked);
            }
        }
        // Open succeeds only once `other` has gone out of scope. nullopt means opened, and close
        // lets the next case remove the file.
        EXPECT_FALSE(db::open(databasePath()).has_value());
        db::close();
    }
}

// Opens the database in a child process that runs as an ordinary user, so that
// permissions hold even when the tests run as root. Number 0: it opened;
// nullopt: the folder is out of that user's reach.
std::optional<db::OpenError> openAsOrdinaryUser(const QString& path)
{
    // The pipe carries the error text from the child, and the exit status carries its number.
    int channel[2];
    if (pipe(channel) != 0)
        return db::OpenError{-1, QStringLiteral("no pipe")};
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        // As root, the child drops supplementary groups, then its group, then its user, in that
        // order, since after setuid it could no longer change groups. Exit 254 means that failed.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(254);
        // Exit 255 means the ordinary user cannot enter the folder; the parent turns it into
        // nullopt, so the case is skipped rather than failed.
        if (access(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), X_OK) != 0)
            _exit(255);
        const auto error = db::open(path);
        const QByteArray reason = error ? error->description.toUtf8() : QByteArray();
        // Exit 253 means the text did not fully reach the pipe.
        if (write(channel[1], reason.constData(), size_t(reason.size())) != reason.size())
            _exit(253);
        _exit(error ? error->number : 0);
    }
    close(channel[1]);
    QByteArray reason;
    char buffer[512];
    // Reads until end of file, which comes when the child's write end closes at exit.
    for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;)
        reason.append(buffer, got);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal has no exit status and gives -1.
    const int number = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (number == 255)
        return std::nullopt;
    return db::OpenError{number, QString::fromUtf8(reason)};
}

// A refused start leaves nothing that stops the next one, once the cause is gone.
TEST_F(OpenTest, AFileOrFolderThatCannotBeWrittenIsReportedAtOpeningAndLeavesNothingBehind)
{
    enum class Log { None, Set, LeftByACrash };
    struct Case {
        const char* name;
        Log log;
        // As an earlier version's refused start left it, or a copy that kept the rights.
        const char* readOnlySide;
        QFile::Permissions file;
        QFile::Permissions folder;
        int number;
        const char* says;
    };
    // all restores the folder; readable is a read-only file; enterable is a folder that can be
    // entered and listed but not written to; writable is a file that can be changed.
    const QFile::Permissions all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                   QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                                   QFile::ExeOther;
    const QFile::Permissions readable = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    const QFile::Permissions enterable = readable | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    const QFile::Permissions writable = readable | QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    // Each case sets the journal state, an optional side file made read-only, the rights of the
    // file and folder, the expected error number, and a piece of the expected text; number 0 means
    // the open must succeed.
    const std::vector<Case> cases = {
        {"rollback journal, read-only file", Log::None, nullptr, readable, all, db::ReadOnlyFile,
         "vndlsms.dll' is read-only"},
        {"write-ahead log, read-only file", Log::Set, nullptr, readable, all, db::ReadOnlyFile, "vndlsms.dll' is read-only"},
        {"log left by a crash, read-only file", Log::LeftByACrash, nullptr, readable, all, db::ReadOnlyFile,
         "vndlsms.dll' is read-only"},
        {"rollback journal, read-only folder", Log::None, nullptr, writable, enterable, db::ReadOnlyFolder,
         "' is not writable"},
        {"write-ahead log, read-only folder", Log::Set, nullptr, writable, enterable, db::ReadOnlyFolder,
         "' is not writable"},
        {"log left by a crash, read-only folder", Log::LeftByACrash, nullptr, writable, enterable, db::ReadOnlyFolder,
         "' is not writable"},
        {"log left by a crash, read-only index of it", Log::LeftByACrash, "-shm", writable, all, db::ReadOnlyFile,
         "vndlsms.dll-shm' beside the database is read-only"},
        // Deleting a journal that holds a half-written change would leave the change half written.
        {"read-only journal", Log::None, "-journal", writable, all, db::ReadOnlyFile,
         "vndlsms.dll-journal' beside the database is read-only, and KestaSMS must write to it. Make it writable "
         "and start KestaSMS again. Do not delete it: it may hold what the database needs to be whole."},
        {"both writable", Log::None, nullptr, writable, all, 0, ""},
    };
    const QString folder = programFolder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is made writable and emptied, so the case starts with only a new database.
        QFile::setPermissions(folder, all);
        for (const QString& name : QDir(folder).entryList(QDir::Files))
            QFile::remove(QDir(folder).filePath(name));
        makeDatabase();
        // SQLite gives the files it makes beside the database the database's rights.
        QFile::setPermissions(databasePath(), writable);
        if (c.log == Log::Set)
            OtherProgram(databasePath()).run("PRAGMA journal_mode = WAL");
        if (c.log == Log::LeftByACrash)
            leaveInWriteAheadLog(databasePath(), "insert into sent_items (txt_msg, date) values ('in the log', '')");
        // A crash leaves "-shm" behind already; a "-journal" is made here with 512 filler bytes so
        // there is a side file to find read-only.
        if (c.readOnlySide && !QFileInfo::exists(databasePath() + c.readOnlySide)) {
            QFile journal(databasePath() + c.readOnlySide);
            ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
            journal.write(QByteArray(512, 'j'));
        }
        if (c.readOnlySide)
            QFile::setPermissions(databasePath() + c.readOnlySide, readable);
        // The side files are noted before opening, to prove afterwards that a refused open neither
        // made nor deleted any.
        const QStringList before = sideFiles();
        QFile::setPermissions(databasePath(), c.file);
        QFile::setPermissions(folder, c.folder);
        const std::optional<db::OpenError> error = openAsOrdinaryUser(databasePath());
        // The rights are restored at once, so a failing check below cannot leave the folder shut
        // for later cases.
        QFile::setPermissions(folder, all);
        // GTEST_SKIP ends the whole test here, not only this case.
        if (!error)
            GTEST_SKIP() << "an ordinary user cannot reach " << folder.toStdString();
        EXPECT_EQ(error->number, c.number) << error->description.toStdString();
        EXPECT_TRUE(error->description.contains(QLatin1String(c.says))) << error->description.toStdString();
        EXPECT_EQ(sideFiles(), before);

        // Second half: with the cause gone, the same user must open the database, leave no side
        // files, and find any row the crash left in the log.
        QFile::setPermissions(databasePath(), writable);
        for (const QString& name : sideFiles())
            QFile::setPermissions(QDir(folder).filePath(name), writable);
        EXPECT_EQ(openAsOrdinaryUser(databasePath())->number, 0);
        EXPECT_EQ(sideFiles(), QStringList());
        if (c.log == Log::LeftByACrash) {
            EXPECT_EQ(OtherProgram(databasePath()).rows("select txt_msg from sent_items"), QStringList{"in the log"});
        }
    }
    // The folder is left to its owner alone at the end.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(OpenTest, AFailedOpenLeavesNoConnectionInUse)
{
    // Static because the handler must be a captureless lambda to convert to QtMessageHandler, so
    // it cannot capture a local list.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { warnings << message; });
    makeSqlite({QStringLiteral("create table other (x)")});
    EXPECT_EQ(db::open(databasePath())->number, db::MissingTable);
    QFile::remove(databasePath());
    QFile file(databasePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    // Two refusals in a row, each of a different kind; if either kept its connection in use, Qt
    // would warn when it was removed.
    EXPECT_EQ(db::open(databasePath())->number, db::NotADatabase);
    qInstallMessageHandler(previous);
    EXPECT_FALSE(warnings.join(QLatin1Char('\n')).contains(QLatin1String("still in use")))
        << warnings.join(QLatin1Char('\n')).toStdString();
}

TEST_F(OpenTest, FailuresLeftBesideARecordAreJoinedAtTheNextOpening)
{
    makeDatabase();
    openDatabase();
    // The record starts with "0701" in not_sent, and the later failures are kept in
    // sms_counter_not_sent.
    const qint32 id = db::addBatch({QDate(2026, 1, 5), 0, "m", "g", QStringLiteral("0701"), 1});
    db::addBatchFailure(id, QStringLiteral("0702"));
    db::addBatchFailure(id, QStringLiteral("0703"));
    EXPECT_EQ(db::batchById(id)->notSent, QStringLiteral("0701,0702,0703"));
    db::close();  // as if the program had stopped in the middle of the batch
    // Closing without joining leaves the record's own text as it was, so the two later failures
    // are only in the side table.
    EXPECT_EQ(OtherProgram(databasePath()).rows(QStringLiteral("select not_sent from sms_counter")),
              QStringList{QStringLiteral("0701")});

    // Reopening joins them into the record ("0701,0702,0703") and empties the side table.
    openDatabase();
    EXPECT_EQ(sqlValue(QStringLiteral("select not_sent from sms_counter")).toString(),
              QStringLiteral("0701,0702,0703"));
    EXPECT_EQ(sqlValue(QStringLiteral("select count(*) from sms_counter_not_sent")).toInt(), 0);
}

TEST_F(OpenTest, StarterNeverOverwritesAFile)
{
    QFile file(databasePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep me");
    file.close();
    // A non-empty return is the error text, and the existing file must keep its bytes.
    EXPECT_FALSE(db::createStarterDatabase(databasePath()).isEmpty());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("keep me"));
}

TEST_F(OpenTest, StarterLeavesAPartialFileAloneAndNamesAMissingFolder)
{
    const QString partial = databasePath() + QStringLiteral(".partial");
    QFile file(partial);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("another run's");
    file.close();
    // A ".partial" file beside the database is refused and named in the error. The database is not
    // made, and the partial file keeps its content.
    EXPECT_TRUE(db::createStarterDatabase(databasePath()).contains(partial));
    EXPECT_FALSE(QFileInfo::exists(databasePath()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("another run's"));

    const QString folder = QDir(programFolder()).filePath(QStringLiteral("no/such/folder"));
    // A folder that does not exist gives exactly this sentence, with the folder's path.
    EXPECT_EQ(db::createStarterDatabase(QDir(folder).filePath(QLatin1String(db::kFileName))),
              QStringLiteral("The folder '%1' does not exist.").arg(folder));
}

}  // namespace
