#include "db/Database.h"

#include "db/Changes.h"
#include "db/FoldCase.h"
#include "db/Handle.h"
#include "db/IndexCheck.h"
#include "db/OpenChange.h"
#include "db/Statements.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <sys/stat.h>

namespace db {

namespace {

int busyTimeoutMs = kBusyTimeoutMs;

// The files SQLite keeps beside a database, as suffixes of its name.
constexpr const char* kSideFiles[] = {"-journal", "-wal", "-shm"};

struct TableShape {
    const char* name;
    QStringList columns;
};

const TableShape kTables[] = {
    {"smstable", {"id", "name", "Mobile number", "f1"}},
    {"sms_counter", {"id", "date", "status", "counter", "frm_counter", "msg", "grp", "not_sent", "sms_reset_id"}},
    {"sms_reset", {"id", "date", "counter_id"}},
    {"sent_items", {"id", "txt_msg", "date"}},
    {"settings", {"port"}},
};

// What the operator does once the cause is gone: start the program again, or
// try the step again.
enum class Then { Start, Retry };

QString again(Then then)
{
    return then == Then::Start ? QStringLiteral("start KestaSMS again") : QStringLiteral("try again");
}

OpenError damaged(const QString& path, const QString& reason)
{
    return OpenError{Damaged, QStringLiteral("The database file '%1' is damaged (%2). Restore it from a copy; "
                                             "KestaSMS does not work on a damaged file.")
                                  .arg(path, reason)};
}

OpenError locked(const QString& path, Then then)
{
    return OpenError{Locked, QStringLiteral("The database file '%1' is locked by another program. Close that "
                                            "program and %2.")
                                 .arg(path, again(then))};
}

OpenError readOnlyFile(const QString& path, Then then)
{
    return OpenError{ReadOnlyFile, QStringLiteral("The database file '%1' is read-only, and KestaSMS must write to "
                                                  "it. Make the file writable and %2.")
                                       .arg(path, again(then))};
}

// The file, a file SQLite keeps beside it, or its folder that this process may
// not write; nullopt when all of them can be written. Asked of the file system
// alone: no descriptor of the file is opened.
std::optional<OpenError> notWritable(const QString& path, Then then)
{
    const QFileInfo file(path);
    if (!file.isWritable())
        return readOnlyFile(path, then);
    // Left by a run that stopped, or by another program. The write-ahead log's
    // files are only ever made by SQLite, with the database file's rights.
    for (const char* suffix : kSideFiles) {
        const QFileInfo side(path + QLatin1String(suffix));
        if (side.exists() && !side.isWritable()) {
            return OpenError{ReadOnlyFile,
                             QStringLiteral("The file '%1' beside the database is read-only, and KestaSMS must "
                                            "write to it. Make it writable and %2. Do not delete it: it may "
                                            "hold what the database needs to be whole.")
                                 .arg(side.filePath(), again(then))};
        }
    }
    if (!QFileInfo(file.absolutePath()).isWritable())
        return OpenError{ReadOnlyFolder, QStringLiteral("The folder '%1' is not writable, and KestaSMS keeps the "
                                                        "database's journal there, beside '%2'. Make the folder "
                                                        "writable and %3.")
                                             .arg(file.absolutePath(), file.fileName(), again(then))};
    return std::nullopt;
}

// SQLite's result code behind a failed statement (its low byte the primary code); 0 when it gave none.
int resultCode(const QSqlError& error)
{
    bool numeric = false;
    const int code = error.nativeErrorCode().toInt(&numeric);
    return numeric ? code : 0;
}

// What a failed read or write says about the file; nullopt when it names no
// cause of its own (the caller then says what it was doing).
std::optional<OpenError> causeOf(int code, const QString& path, const QString& reason, Then then)
{
    switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return locked(path, then);
    case SQLITE_READONLY:
        if (code == SQLITE_READONLY_DBMOVED)
            return OpenError{OtherFailure, QStringLiteral("The database file '%1' was moved, renamed or deleted "
                                                          "while KestaSMS was running (%2). Put it back, then "
                                                          "start KestaSMS again.")
                                               .arg(path, reason)};
        [[fallthrough]];
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return notWritable(path, then);
    case SQLITE_CORRUPT:
        return damaged(path, reason);
    case SQLITE_NOTADB:
        // Opening tells a file that is no database at all; later it can only be damage.
        if (then == Then::Retry)
            return damaged(path, reason);
        break;
    case SQLITE_AUTH:
        // Refused by OpenChange, the only one that refuses statements.
        return OpenError{ChangeUnderWay, QStringLiteral("Contacts are being imported, and until the import has "
                                                        "ended nothing else may read or change the database: the "
                                                        "import is stored whole or not at all. Try again once it "
                                                        "has ended.")};
    case SQLITE_FULL:
        return OpenError{DiskFull, QStringLiteral("The disk that holds the database file '%1' is full (%2). Make "
                                                  "room on it and %3.")
                                       .arg(path, reason, again(then))};
    default:
        break;
    }
    return std::nullopt;
}

OpenError failure(const QSqlError& error, const QString& path, const OpenError& otherwise)
{
    return causeOf(resultCode(error), path, reasonOf(error), Then::Start).value_or(otherwise);
}

OpenError notADatabase(const QString& reason)
{
    return OpenError{NotADatabase, QStringLiteral("The file is not a KestaSMS database (%1).").arg(reason)};
}

OpenError notADatabase(const QSqlError& error)
{
    return notADatabase(reasonOf(error));
}

QStringList tableNames()
{
    QStringList names;
    for (const TableShape& table : kTables)
        names << QLatin1String(table.name);
    return names << QStringLiteral("sms_counter_not_sent") << QStringLiteral("sms_counter_maybe_sent");
}

// A damaged file would give short lists and lose writes without a word. The
// quick check reads every page; the indexes the lists walk are compared with
// their rows, which it does not do.
std::optional<OpenError> checkIntact(const QSqlDatabase& database, const QString& path)
{
    QSqlQuery check(database);
    check.setForwardOnly(true);
    QStringList problems;
    if (check.exec(QStringLiteral("PRAGMA quick_check(3)"))) {
        while (check.next())
            problems << check.value(0).toString();
    }
    if (check.lastError().isValid())
        return failure(check.lastError(), path, notADatabase(check.lastError()));
    if (problems != QStringList{QStringLiteral("ok")})
        return damaged(path, problems.join(QStringLiteral("; ")));
    const IndexCheck indexes = checkIndexes(database, tableNames());
    if (indexes.failed)
        return failure(*indexes.failed, path, damaged(path, reasonOf(*indexes.failed)));
    if (!indexes.problems.isEmpty())
        return damaged(path, indexes.problems.join(QStringLiteral("; ")));
    return std::nullopt;
}

std::optional<OpenError> checkTables(const QSqlDatabase& database, const QString& path)
{
    for (const TableShape& table : kTables) {
        QSqlQuery info(database);
        info.prepare(QStringLiteral("select name from pragma_table_info(?)"));
        info.addBindValue(QString::fromLatin1(table.name));
        QStringList found;
        if (info.exec()) {
            while (info.next())
                found << info.value(0).toString();
        }
        if (info.lastError().isValid())
            return failure(info.lastError(), path, notADatabase(info.lastError()));
        if (found.isEmpty()) {
            return OpenError{MissingTable,
                             QStringLiteral("The database has no table '%1'.").arg(QLatin1String(table.name))};
        }
        for (const QString& column : table.columns) {
            if (!found.contains(column, Qt::CaseInsensitive)) {
                return OpenError{MissingTable, QStringLiteral("The table '%1' has no column '%2'.")
                                                   .arg(QLatin1String(table.name), column)};
            }
        }
    }
    return std::nullopt;
}

OpenError cannotWrite(const QSqlError& error, const QString& path)
{
    return failure(error, path, {CannotOpen, QStringLiteral("The database file '%1' cannot be written (%2).")
                                                 .arg(path, reasonOf(error))});
}

// A file that cannot be written, or that another program is writing, would let
// the program start and then fail at its first write; it is found out now.
std::optional<OpenError> checkWritable(const QSqlDatabase& database, const QString& path)
{
    QSqlQuery q(database);
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        return cannotWrite(q.lastError(), path);
    const qint64 version = q.value(0).toLongLong();
    q.finish();
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return cannotWrite(q.lastError(), path);
    // Writing a page, even with its own value, makes SQLite open the journal
    // beside the file; the rollback leaves the file as it was.
    const bool written = q.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
    const QSqlError error = q.lastError();
    q.exec(QStringLiteral("ROLLBACK"));
    if (!written)
        return cannotWrite(error, path);
    return std::nullopt;
}

// One file, whole between writes: each change is in the file itself once its
// step returns, so a copy of the file holds it and a crash loses nothing that
// was reported done. A file left in write-ahead-log mode (by an earlier
// version, or another program) has its log written back and removed.
std::optional<OpenError> useRollbackJournal(const QSqlDatabase& database, const QString& path)
{
    QSqlQuery q(database);
    if (!q.exec(QStringLiteral("PRAGMA journal_mode = DELETE")) || !q.next())
        return cannotWrite(q.lastError(), path);
    // Another program still reading through the log keeps it.
    if (q.value(0).toString().compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
        return locked(path, Then::Start);
    q.finish();
    if (!q.exec(QStringLiteral("PRAGMA synchronous = FULL")))
        return cannotWrite(q.lastError(), path);
    return std::nullopt;
}

std::optional<OpenError> prepare(QSqlDatabase& database, const QString& path)
{
    database.setDatabaseName(path);
    database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    if (!database.open()) {
        return failure(database.lastError(), path,
                       {CannotOpen, QStringLiteral("The database file '%1' cannot be opened (%2).")
                                        .arg(path, reasonOf(database.lastError()))});
    }
    sqlite3* handle = sqliteHandle(database);
    if (!handle || !registerFoldCase(database))
        return OpenError{CannotOpen, QStringLiteral("The database driver gives no access to its connection, so "
                                                    "names cannot be compared regardless of letter case.")};
    // SQLite fell back to reading only, for a reason the rights did not show
    // (see open()): nothing is read then.
    if (sqlite3_db_readonly(handle, "main") == 1)
        return notWritable(path, Then::Start).value_or(readOnlyFile(path, Then::Start));
    if (auto error = checkIntact(database, path))
        return error;
    if (auto error = checkTables(database, path))
        return error;
    if (auto error = checkWritable(database, path))
        return error;
    if (auto error = useRollbackJournal(database, path))
        return error;
    try {
        joinLeftBatchFailures();
    } catch (const Error& error) {
        return OpenError{error.number() == OtherFailure ? CannotOpen : error.number(), error.description()};
    }
    Changes::instance().watch(handle);
    OpenChange::watch(handle);
    return std::nullopt;
}

// Device and inode: one file, whatever its names.
std::optional<std::pair<dev_t, ino_t>> identityOf(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return std::pair{info.st_dev, info.st_ino};
}

// The file a write to `path` reaches: links followed, even one that leads to
// no file yet, and its folder as the file system knows it. Empty when the
// folder is not there (nothing can be written then).
QString reachedBy(const QString& path)
{
    QString file = QFileInfo(path).absoluteFilePath();
    // As many links as the system itself would follow.
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(file);
        if (!info.isSymLink())
            break;
        file = info.symLinkTarget();
    }
    const QFileInfo info(file);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(info.fileName());
}

bool sameFolderAndName(const QString& a, const QString& b)
{
    const QFileInfo first(a);
    const QFileInfo second(b);
    if (first.fileName() != second.fileName())
        return false;
    const auto folder = identityOf(first.absolutePath());
    return folder && folder == identityOf(second.absolutePath());
}

}  // namespace

std::optional<QString> databaseFileAt(const QString& path)
{
    if (!isOpen() || path.isEmpty())
        return std::nullopt;
    const QString target = reachedBy(path);
    if (target.isEmpty())
        return std::nullopt;
    const auto targetIdentity = identityOf(target);
    const QString database = connection().databaseName();
    const auto reaches = [&](const QString& file) {
        return (targetIdentity && targetIdentity == identityOf(file)) || sameFolderAndName(target, file);
    };
    // SQLite keeps its files beside the database as it was named, or beside the file a link names.
    for (const QString& base : {QFileInfo(database).absoluteFilePath(), reachedBy(database)}) {
        if (base.isEmpty())
            continue;
        if (reaches(base))
            return QStringLiteral("\"%1\" is the KestaSMS database file '%2', and writing over it would destroy "
                                  "every contact, setting and counter it holds.")
                .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(database));
        for (const char* suffix : kSideFiles) {
            if (reaches(base + QLatin1String(suffix)))
                return QStringLiteral("\"%1\" is '%2', a file SQLite keeps beside the KestaSMS database, and "
                                      "writing over it would damage the database.")
                    .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(database + QLatin1String(suffix)));
        }
    }
    return std::nullopt;
}

Error::Error(int number, const QString& description) : std::runtime_error(description.toStdString()), number_(number)
{
}

void throwError(const QSqlError& error)
{
    const std::optional<OpenError> cause =
        causeOf(resultCode(error), connection().databaseName(), reasonOf(error), Then::Retry);
    throw cause ? Error(cause->number, cause->description) : Error(OtherFailure, reasonOf(error));
}

QString reasonOf(const QSqlError& error)
{
    const QString driver = error.driverText();
    const QString database = error.databaseText();
    if (driver.isEmpty() || database.isEmpty())
        return driver.isEmpty() ? database : driver;
    return driver + QStringLiteral(": ") + database;
}

void execute(const QString& statement)
{
    QSqlQuery q(connection());
    if (!q.exec(statement))
        throwError(q.lastError());
}

std::optional<OpenError> open(const QString& path)
{
    close();
    const QFileInfo file(path);
    if (!file.exists() || !file.isFile())
        return OpenError{FileNotFound, QStringLiteral("Could not find the database file '%1'.").arg(path)};
    // SQLite takes an empty file for an empty database, which has none of the tables.
    if (file.size() == 0)
        return notADatabase(QStringLiteral("'%1' is empty").arg(path));
    if (!file.isReadable())
        return OpenError{CannotOpen,
                         QStringLiteral("The database file '%1' cannot be read; check its permissions.").arg(path)};
    // Found before SQLite opens the file: opened for reading only, a file in
    // write-ahead-log mode gets side files that it cannot write, and that
    // would stop every later start.
    if (auto error = notWritable(path, Then::Start))
        return error;

    std::optional<OpenError> error;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(kConnectionName));
        error = prepare(database, path);
    }
    // Closed only once no handle of it is left, or Qt warns that it is still in use.
    if (error)
        close();
    return error;
}

void close()
{
    const QString name = QLatin1String(kConnectionName);
    if (!QSqlDatabase::contains(name))
        return;
    {
        QSqlDatabase database = QSqlDatabase::database(name, false);
        database.close();
    }
    QSqlDatabase::removeDatabase(name);
}

bool isOpen()
{
    return QSqlDatabase::contains(QLatin1String(kConnectionName)) &&
           QSqlDatabase::database(QLatin1String(kConnectionName), false).isOpen();
}

QSqlDatabase connection()
{
    return QSqlDatabase::database(QLatin1String(kConnectionName), false);
}

void setBusyTimeout(int milliseconds)
{
    busyTimeoutMs = milliseconds;
    if (isOpen())
        QSqlQuery(connection()).exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(milliseconds));
}

}  // namespace db
