/*
 * Creates a new database file from the schema script built into the program as a Qt resource.
 * createStarterDatabase first checks the target path, its folder and any leftover ".partial" file.
 * It then opens a uniquely named connection on the ".partial" file and has build run each
 * statement of the script, followed by the settings row and the first counter reset. Only when all
 * of that succeeds is the file renamed to the target path; any failure removes it. Every outcome
 * is returned as text, and an empty text means success.
 */
#include "db/Starter.h"

#include "db/Database.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

// Resources of a static library must be pulled in by hand, outside any namespace.
static void initSchemaResource()
{
    Q_INIT_RESOURCE(dbschema);
}

namespace db {

namespace {

QString schemaText()
{
    QFile file(QStringLiteral(":/db/schema.sql"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Splits the script at each line whose trimmed text ends with ';'. A line starting with "--" is
// dropped whole, and text after the last ';' is never returned. Example: "create table a(x);\n--
// note\ncreate table b(y);" yields two statements.
QStringList statements(const QString& script)
{
    QStringList result;
    QString current;
    for (const QString& line : script.split(QLatin1Char('\n'))) {
        if (line.trimmed().startsWith(QLatin1String("--")))
            continue;
        current += line + QLatin1Char('\n');
        if (line.trimmed().endsWith(QLatin1Char(';'))) {
            result << current.trimmed();
            current.clear();
        }
    }
    return result;
}

QString build(QSqlDatabase& database, const QDate& today)
{
    const QString script = schemaText();
    if (script.isEmpty())
        return QStringLiteral("The schema is missing from the program.");
    QSqlQuery q(database);
    for (const QString& statement : statements(script)) {
        if (!q.exec(statement))
            return reasonOf(q.lastError());
    }
    // Runs after every schema statement, because it needs the tables to exist. It uses the same
    // query object, so an error reports the first statement that failed.
    if (!q.exec(QStringLiteral("insert into settings (port) values ('COM1')")))
        return reasonOf(q.lastError());
    q.prepare(QStringLiteral("insert into sms_reset (date, counter_id) values (?, 0)"));
    q.addBindValue(today.toString(Qt::ISODate));
    if (!q.exec())
        return reasonOf(q.lastError());
    return QString();
}

}  // namespace

QString createStarterDatabase(const QString& path, const QDate& today)
{
    initSchemaResource();
    if (QFileInfo::exists(path))
        return QStringLiteral("'%1' already exists; it is left as it is.").arg(path);
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (!folder.isDir())
        return QStringLiteral("The folder '%1' does not exist.").arg(folder.filePath());

    // Built under a temporary name and moved in place, so a failure never leaves half a database.
    // One already there may be another run's, or all that is left of a database: it is not ours to remove.
    const QString partial = path + QStringLiteral(".partial");
    if (QFileInfo::exists(partial))
        return QStringLiteral("'%1' already exists (left by an earlier attempt?); it is left as it is. Move it away "
                              "and try again.")
            .arg(partial);
    // A fresh UUID keeps this connection apart from the program's shared connection and from any
    // other starter run.
    const QString connectionName = QStringLiteral("starter-") + QUuid::createUuid().toString();
    QString error;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        database.setDatabaseName(partial);
        if (!database.open())
            error = QStringLiteral("Could not make '%1' (%2).").arg(partial, reasonOf(database.lastError()));
        else
            error = build(database, today);
        // The QSqlDatabase object goes out of scope at the block's end, before removeDatabase. Qt
        // expects no copy of the connection to remain when it is removed. Closing first also
        // releases the file so it can be renamed.
        database.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    // QFile::rename does not overwrite, so a file that appeared at `path` meanwhile makes this
    // fail rather than be replaced.
    if (error.isEmpty() && !QFile::rename(partial, path))
        error = QStringLiteral("Could not write '%1'.").arg(path);
    // Covers a failed open, a failed build and a failed rename. The file removed here is this
    // run's own, since an older ".partial" was refused above.
    if (!error.isEmpty())
        QFile::remove(partial);
    return error;
}

}  // namespace db
