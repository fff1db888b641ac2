#include "KestaTest.h"

#include "forms/Forms.h"
#include "app/Module1.h"
#include "db/Database.h"
#include "db/Starter.h"
#include "platform/ProgramFolder.h"
#include "platform/ShutdownCommand.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

void KestaTest::SetUp()
{
    // A fatal failure here ends SetUp, and googletest then skips the test body.
    ASSERT_TRUE(folder_.isValid());
    platform::setProgramFolder(folder_.path());
    // Cleared first as well as in TearDown, so nothing left by an earlier test in the same process
    // carries over.
    Module1::resetSharedState();
    Module1::setInstanceLockPath(QDir(folder_.path()).filePath(QStringLiteral("kestasms.lock")));
    platform::setDetachedLauncher([this](const QString& program, const QStringList& args) {
        // The program and its arguments are joined by spaces: program p with arguments a and b is
        // recorded as "p a b". The launch always reports success.
        startedCommands << (QStringList{program} + args).join(QLatin1Char(' '));
        return true;
    });
    platform::setSessionLookup([] { return QStringLiteral("7"); });
    // A test that needs no database, or a differently made one, sets this to false before SetUp
    // runs.
    if (openDatabaseOnSetUp) {
        makeDatabase();
        openDatabase();
    }
}

void KestaTest::TearDown()
{
    for (Form* form : Forms::loaded())
        runGuarded([form] { Forms::unload(form); });
    // Windows are unloaded and their deferred deletions flushed before the database closes, so
    // they are destroyed while the connection still exists.
    flushDeletes();
    db::close();
    // The busy timeout outlives close(), so a value a test changed is put back here.
    db::setBusyTimeout(db::kBusyTimeoutMs);
    Module1::releaseInstanceLock();
    Module1::resetSharedState();
    // Empty functions drop the lambdas, including the one capturing this fixture.
    platform::setDetachedLauncher({});
    platform::setSessionLookup({});
    platform::setProgramFolder(QString());
}

QString KestaTest::databasePath() const
{
    return QDir(folder_.path()).filePath(QLatin1String(db::kFileName));
}

void KestaTest::makeDatabase(const QDate& today)
{
    const QString error = db::createStarterDatabase(databasePath(), today);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
}

void KestaTest::openDatabase()
{
    const auto error = db::open(databasePath());
    // googletest evaluates the streamed message only on failure, which is only when error holds a
    // value.
    ASSERT_FALSE(error.has_value()) << error->description.toStdString();
}

namespace {
// Binds values positionally, in the order of the ? placeholders. It uses EXPECT rather than ASSERT
// because a function that returns a value cannot use ASSERT, so the query is returned even after a
// failure.
QSqlQuery runSql(const QString& statement, const QVariantList& values)
{
    QSqlQuery q(db::connection());
    EXPECT_TRUE(q.prepare(statement)) << q.lastError().text().toStdString();
    for (const QVariant& v : values)
        q.addBindValue(v);
    EXPECT_TRUE(q.exec()) << statement.toStdString() << ": " << q.lastError().text().toStdString();
    return q;
}
}  // namespace

void KestaTest::sql(const QString& statement, const QVariantList& values)
{
    runSql(statement, values);
}

QVariant KestaTest::sqlValue(const QString& statement, const QVariantList& values)
{
    QSqlQuery q = runSql(statement, values);
    // A query with no rows yields a null QVariant.
    return q.next() ? q.value(0) : QVariant();
}

QList<QVariantList> KestaTest::sqlRows(const QString& statement, const QVariantList& values)
{
    QSqlQuery q = runSql(statement, values);
    QList<QVariantList> rows;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i);
        rows << row;
    }
    return rows;
}

void KestaTest::flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
