#include "KestaTest.h"

#include "db/Database.h"
#include "db/Starter.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

class OpenTest : public KestaTest {
protected:
    OpenTest() { openDatabaseOnSetUp = false; }

    // A real SQLite file holding only the given statements.
    void makeSqlite(const QStringList& statements)
    {
        {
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
};

TEST_F(OpenTest, MissingFileFailsAndIsNotCreated)
{
    const auto error = db::open(databasePath());
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->number, db::FileNotFound);
    EXPECT_FALSE(QFileInfo::exists(databasePath()));
    EXPECT_FALSE(db::isOpen());
}

TEST_F(OpenTest, FileThatIsNotADatabaseFails)
{
    QFile file(databasePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    const auto error = db::open(databasePath());
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->number, db::NotADatabase);
    EXPECT_FALSE(db::isOpen());
}

TEST_F(OpenTest, DatabaseWithoutTheProgramsTablesFails)
{
    makeSqlite({QStringLiteral("create table other (x)")});
    auto error = db::open(databasePath());
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->number, db::MissingTable);
    EXPECT_TRUE(error->description.contains(QLatin1String("smstable")));
}

TEST_F(OpenTest, TableWithoutAColumnFails)
{
    makeSqlite({QStringLiteral(R"(create table smstable (id, name, f1))"),
                QStringLiteral("create table sms_counter (id)")});
    const auto error = db::open(databasePath());
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->number, db::MissingTable);
    EXPECT_TRUE(error->description.contains(QLatin1String("Mobile number")));
}

TEST_F(OpenTest, StarterDatabaseOpensWithPortAndAResetDatedToday)
{
    makeDatabase(QDate(2026, 3, 9));
    openDatabase();
    EXPECT_EQ(sqlRows(QStringLiteral("select * from settings")), (QList<QVariantList>{{QStringLiteral("COM1")}}));
    EXPECT_EQ(sqlRows(QStringLiteral("select id, date, counter_id from sms_reset")),
              (QList<QVariantList>{{1, QStringLiteral("2026-03-09"), 0}}));
    EXPECT_EQ(sqlValue(QStringLiteral("select count(*) from smstable")).toInt(), 0);
}

TEST_F(OpenTest, StarterNeverOverwritesAFile)
{
    QFile file(databasePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep me");
    file.close();
    EXPECT_FALSE(db::createStarterDatabase(databasePath()).isEmpty());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("keep me"));
}

}  // namespace
