// How long the duplicate finder takes: the window's scan and grid for a
// phonebook of 50,000 contacts in which 5,000 numbers are shared by two or
// three contacts each, and the scan alone at 50,000 and 500,000 contacts.

#include "BenchSupport.h"

#include "db/Database.h"
#include "forms/Forms.h"
#include "phonebook/DuplicateScan.h"
#include "phonebook/FlexGrid.h"
#include "phonebook/frm_duplicate.h"

#include <QApplication>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace {

constexpr qint32 kFirstId = 40000;

int phonebookSize = 0;
std::size_t sharedRows = 0;

// n contacts; n / 10 numbers are shared, half of them by two contacts and half
// by three, written with and without a country code or a leading zero. The
// sharing contacts lie scattered over the whole id range.
void makePhonebook(int n)
{
    if (phonebookSize == n)
        return;
    std::vector<QString> numbers;
    numbers.reserve(std::size_t(n));
    const int shared = n / 10;
    const QString prefixes[] = {QString(), QStringLiteral("+91"), QStringLiteral("0")};
    for (int s = 0; s < shared; ++s) {
        const QString base = QStringLiteral("9%1").arg(s, 9, 10, QLatin1Char('0'));
        for (int k = 0; k < (s % 2 ? 3 : 2); ++k)
            numbers.push_back(prefixes[k] + base);
    }
    sharedRows = numbers.size();
    for (int u = 0; numbers.size() < std::size_t(n); ++u)
        numbers.push_back(QStringLiteral("8%1").arg(u, 9, 10, QLatin1Char('0')));
    std::shuffle(numbers.begin(), numbers.end(), std::mt19937(7));

    QSqlDatabase connection = db::connection();
    connection.transaction();
    QSqlQuery(connection).exec(QStringLiteral("delete from smstable"));
    QSqlQuery insert(connection);
    insert.prepare(
        QStringLiteral(R"(insert into smstable (id, name, "Mobile number", f1) values (?, ?, ?, ?))"));
    for (int i = 0; i < n; ++i) {
        insert.bindValue(0, kFirstId + i);
        insert.bindValue(1, QStringLiteral("Contact %1").arg(i));
        insert.bindValue(2, numbers[std::size_t(i)]);
        insert.bindValue(3, QStringLiteral("Group %1").arg(i % 10));
        insert.exec();
    }
    connection.commit();
    phonebookSize = n;
}

void scanAndFill(benchmark::State& state, bool shown)
{
    makePhonebook(50000);
    frm_duplicate& window = Forms::get<frm_duplicate>();
    window.setVisible(shown);
    QApplication::processEvents();
    for (auto _ : state) {
        window.ListDuplicates();
        if (shown) {
            window.repaint();
            QApplication::processEvents();
        }
    }
    if (window.RowIds.size() != sharedRows + 1 || window.MSFlexGrid1->Rows() != int(sharedRows) + 1)
        state.SkipWithError("the grid does not list every shared number");
    state.SetItemsProcessed(state.iterations() * phonebookSize);
    Forms::unload(&window);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The table read, the duplicates found and the grid filled: the window's handler alone.
void BM_ScanAndFillGrid(benchmark::State& state)
{
    scanAndFill(state, false);
}
BENCHMARK(BM_ScanAndFillGrid)->Unit(benchmark::kMillisecond);

// What the operator waits for: the same and the window showing the new list.
void BM_ScanAndFillGridShown(benchmark::State& state)
{
    scanAndFill(state, true);
}
BENCHMARK(BM_ScanAndFillGridShown)->Unit(benchmark::kMillisecond);

// The scan alone: the table read and the shared numbers found, at two sizes to
// show that it grows in step with the phonebook.
void BM_Scan(benchmark::State& state)
{
    makePhonebook(int(state.range(0)));
    std::size_t listed = 0;
    for (auto _ : state) {
        listed = findDuplicates().size();
        benchmark::DoNotOptimize(listed);
    }
    if (listed != sharedRows)
        state.SkipWithError("the scan missed shared numbers");
    state.SetItemsProcessed(state.iterations() * phonebookSize);
}
BENCHMARK(BM_Scan)->Arg(50000)->Arg(500000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return runBenchProgram(argc, argv);
}
