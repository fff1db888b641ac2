#include "db/Database.h"

#include "db/FoldCase.h"
#include "db/Statements.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <sqlite3.h>

namespace db {

namespace {

int busyTimeoutMs = kBusyTimeoutMs;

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

OpenError damaged(const QString& path, const QString& reason)
{
    return OpenError{Damaged, QStringLiteral("The database file '%1' is damaged (%2). Restore it from a copy; "
                                             "KestaSMS does not work on a damaged file.")
                                  .arg(path, reason)};
}

// SQLite's result code behind a failed statement (its low byte the primary code); 0 when it gave none.
int resultCode(const QSqlError& error)
{
    bool numeric = false;
    const int code = error.nativeErrorCode().toInt(&numeric);
    return numeric ? code : 0;
}

// What a failed read or write while opening says about the file; nullopt when
// it names no cause of its own (the caller then says what it was doing).
std::optional<OpenError> causeOf(int code, const QString& path, const QString& reason)
{
    switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return OpenError{Locked, QStringLiteral("The database file '%1' is locked by another program. Close that "
                                                "program and start KestaSMS again.")
                                     .arg(path)};
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN: {
        const QFileInfo file(path);
        if (!file.isWritable())
            return OpenError{ReadOnlyFile, QStringLiteral("The database file '%1' is read-only, and KestaSMS must "
                                                          "write to it. Make the file writable and start KestaSMS "
                                                          "again.")
                                               .arg(path)};
        if (!QFileInfo(file.absolutePath()).isWritable())
            return OpenError{ReadOnlyFolder, QStringLiteral("The folder '%1' is not writable, and KestaSMS keeps the "
                                                            "database's journal there, beside '%2'. Make the folder "
                                                            "writable and start KestaSMS again.")
                                                 .arg(file.absolutePath(), file.fileName())};
        break;
    }
    case SQLITE_CORRUPT:
        return damaged(path, reason);
    default:
        break;
    }
    return std::nullopt;
}

OpenError failure(const QSqlError& error, const QString& path, const OpenError& otherwise)
{
    return causeOf(resultCode(error), path, error.text()).value_or(otherwise);
}

OpenError notADatabase(const QSqlError& error)
{
    return OpenError{NotADatabase, QStringLiteral("The file is not a KestaSMS database (%1).").arg(error.text())};
}

// A damaged file would give short lists and lose writes without a word.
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

// A file that cannot be written, or that another program is writing, would let
// the program start and then fail at its first write; it is found out now.
std::optional<OpenError> checkWritable(const QSqlDatabase& database, const QString& path)
{
    const auto cannotWrite = [&path](const QSqlError& error) {
        return failure(error, path, {CannotOpen, QStringLiteral("The database file '%1' cannot be written (%2).")
                                                     .arg(path, error.text())});
    };
    QSqlQuery q(database);
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        return cannotWrite(q.lastError());
    const qint64 version = q.value(0).toLongLong();
    q.finish();
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return cannotWrite(q.lastError());
    // Writing a page, even with its own value, makes SQLite open the journal
    // beside the file; the rollback leaves the file as it was.
    const bool written = q.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
    const QSqlError error = q.lastError();
    q.exec(QStringLiteral("ROLLBACK"));
    if (!written)
        return cannotWrite(error);
    return std::nullopt;
}

std::optional<OpenError> prepare(QSqlDatabase& database, const QString& path)
{
    database.setDatabaseName(path);
    database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    if (!database.open()) {
        return failure(database.lastError(), path,
                       {CannotOpen, QStringLiteral("The database file '%1' cannot be opened (%2).")
                                        .arg(path, database.lastError().text())});
    }
    if (!registerFoldCase(database))
        return OpenError{CannotOpen, QStringLiteral("The database driver gives no access to its connection, so "
                                                    "names cannot be compared regardless of letter case.")};
    if (auto error = checkIntact(database, path))
        return error;
    if (auto error = checkTables(database, path))
        return error;
    if (auto error = checkWritable(database, path))
        return error;
    // One record write per sent message: a write-ahead log keeps that cheap
    // without risking the file on a crash.
    QSqlQuery pragma(database);
    pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    pragma.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    try {
        joinLeftBatchFailures();
    } catch (const Error& error) {
        return causeOf(error.number(), path, error.description())
            .value_or(OpenError{CannotOpen, QStringLiteral("The database file '%1' cannot be written (%2).")
                                                .arg(path, error.description())});
    }
    return std::nullopt;
}

}  // namespace

Error::Error(int number, const QString& description) : std::runtime_error(description.toStdString()), number_(number)
{
}

void throwError(const QSqlError& error)
{
    const int number = resultCode(error);
    throw Error(number != 0 ? number : -1, error.text());
}

std::optional<OpenError> open(const QString& path)
{
    close();
    const QFileInfo file(path);
    if (!file.exists() || !file.isFile())
        return OpenError{FileNotFound, QStringLiteral("Could not find the database file '%1'.").arg(path)};
    if (!file.isReadable())
        return OpenError{CannotOpen,
                         QStringLiteral("The database file '%1' cannot be read; check its permissions.").arg(path)};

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
