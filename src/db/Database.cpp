#include "db/Database.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace db {

namespace {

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

std::optional<OpenError> checkTables(QSqlDatabase& database)
{
    QSqlQuery probe(database);
    if (!probe.exec(QStringLiteral("select count(*) from sqlite_master"))) {
        return OpenError{NotADatabase,
                         QStringLiteral("The file is not a KestaSMS database (%1).").arg(probe.lastError().text())};
    }
    for (const TableShape& table : kTables) {
        QSqlQuery info(database);
        info.prepare(QStringLiteral("select name from pragma_table_info(?)"));
        info.addBindValue(QString::fromLatin1(table.name));
        QStringList found;
        if (info.exec()) {
            while (info.next())
                found << info.value(0).toString();
        }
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

}  // namespace

Error::Error(int number, const QString& description) : std::runtime_error(description.toStdString()), number_(number)
{
}

std::optional<OpenError> open(const QString& path)
{
    close();
    const QFileInfo file(path);
    if (!file.exists() || !file.isFile())
        return OpenError{FileNotFound, QStringLiteral("Could not find the database file '%1'.").arg(path)};
    if (!file.isReadable() || !file.isWritable())
        return OpenError{CannotOpen, QStringLiteral("The database file '%1' cannot be opened for reading and "
                                                    "writing; check its permissions.")
                                         .arg(path)};

    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(kConnectionName));
    database.setDatabaseName(path);
    database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=1000"));
    if (!database.open()) {
        OpenError error{CannotOpen, QStringLiteral("The database file '%1' cannot be opened (%2).")
                                        .arg(path, database.lastError().text())};
        close();
        return error;
    }
    if (auto error = checkTables(database)) {
        close();
        return error;
    }
    // One record write per sent message: a write-ahead log keeps that cheap
    // without risking the file on a crash.
    QSqlQuery pragma(database);
    pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    pragma.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    return std::nullopt;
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

}  // namespace db
