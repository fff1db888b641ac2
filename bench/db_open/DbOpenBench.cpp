// What the database costs at start-up on a grown phonebook of 100,000 contacts
// in 100 groups: the whole open, the damage checks inside it (quick_check, and
// the indexes compared with their rows), and the group list and a group's
// members, whose names compare by Unicode case folding.

#include "BenchSupport.h"

#include "db/Database.h"
#include "db/IndexCheck.h"
#include "db/Statements.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kContacts = 100000;
constexpr int kGroups = 100;
QString path;

QString groupName(int i)
{
    // A tenth of the groups are named in other alphabets.
    const int group = i % kGroups;
    if (group % 10 == 0)
        return QStringLiteral("Команда %1").arg(group);
    if (group % 10 == 5)
        return QStringLiteral("Équipe %1").arg(group);
    return QStringLiteral("Group %1").arg(group);
}

void BM_Open(benchmark::State& state)
{
    db::close();
    for (auto _ : state) {
        if (const auto error = db::open(path)) {
            state.SkipWithError(qPrintable(error->description));
            break;
        }
        db::close();
    }
    db::open(path);
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);

void BM_QuickCheck(benchmark::State& state)
{
    for (auto _ : state) {
        QSqlQuery check(db::connection());
        if (!check.exec(QStringLiteral("PRAGMA quick_check(3)")) || !check.next() ||
            check.value(0).toString() != QLatin1String("ok"))
            state.SkipWithError("the check failed");
    }
}
BENCHMARK(BM_QuickCheck)->Unit(benchmark::kMillisecond);

void BM_IndexCheck(benchmark::State& state)
{
    for (auto _ : state) {
        const db::IndexCheck check = db::checkIndexes(db::connection(), {QStringLiteral("smstable")});
        if (check.failed || !check.problems.isEmpty())
            state.SkipWithError("the check failed");
    }
}
BENCHMARK(BM_IndexCheck)->Unit(benchmark::kMillisecond);

void BM_GroupList(benchmark::State& state)
{
    for (auto _ : state) {
        if (db::groupList().size() != kGroups)
            state.SkipWithError("the group list is not complete");
    }
}
BENCHMARK(BM_GroupList)->Unit(benchmark::kMillisecond);

// The members of one group of 1,000: every contact's group name is compared.
void BM_MembersOfGroup(benchmark::State& state)
{
    for (auto _ : state) {
        if (db::contactsOfGroup(QStringLiteral("group 7"), db::ContactOrder::ByName).size() != kContacts / kGroups)
            state.SkipWithError("the member list is not complete");
    }
}
BENCHMARK(BM_MembersOfGroup)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir folder;
    if (!openBenchDatabase(folder.path()))
        return 1;
    path = QDir(folder.path()).filePath(QLatin1String(db::kFileName));
    db::connection().transaction();
    for (int i = 0; i < kContacts; ++i)
        db::addContact(db::Contact{i + 1, QStringLiteral("Contact %1").arg(i, 6, 10, QLatin1Char('0')),
                                   QStringLiteral("+4477009%1").arg(i, 6, 10, QLatin1Char('0')), groupName(i)});
    db::connection().commit();
    db::close();  // written out to the file itself, as a start-up finds it
    db::open(path);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    db::close();
    return 0;
}
