// How long the counter window takes to show a record whose batch failed for N
// numbers: the record read and its failed numbers listed, each ticked or not.
// The time per number stays the same as the list grows.

#include "BenchSupport.h"

#include "db/Statements.h"
#include "forms/Forms.h"
#include "messaging/sms_counter.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QDateEdit>
#include <QListWidget>

#include <benchmark/benchmark.h>

#include <map>

namespace {

NoBoxes boxes;
sms_counter* window = nullptr;
std::map<int, qint32> records;  // failed numbers -> the record that holds them

qint32 recordFailing(int count)
{
    QStringList numbers;
    numbers.reserve(count);
    for (int i = 0; i < count; ++i)
        numbers << QStringLiteral("+4477009%1").arg(i, 5, 10, QLatin1Char('0'));
    return db::addBatch(db::NewBatch{platform::today(), 3, QStringLiteral("Hello"), QStringLiteral("Everyone"),
                                     numbers.join(QLatin1Char(',')), db::newestReset()->id});
}

void BM_CounterFailedList(benchmark::State& state)
{
    const int count = int(state.range(0));
    const qint32 id = records.at(count);
    window->DTPicker1->setDate(platform::today());
    window->DTPicker2->setDate(platform::today());
    window->Command1_Click();
    // The record's row: the first record row whose id is this one.
    int row = 0;
    for (std::size_t r = 0; r < window->RowCounterIds.size(); ++r) {
        if (window->RowCounterIds[r] == id)
            row = int(r);
    }
    window->MSFlexGrid1->setCurrentCell(row, 0);
    // Once untimed, so that every timed click empties a list as full as the one it fills.
    window->MSFlexGrid1_Click();
    for (auto _ : state) {
        window->MSFlexGrid1_Click();
        state.PauseTiming();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    if (window->List3->count() != count || boxes.shown != 0)
        state.SkipWithError("the failed list does not hold every number");
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_CounterFailedList)->Arg(5000)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return runBenchProgram(
        argc, argv,
        [](const QString&) {
            platform::setDialogs(&boxes);
            db::addReset(platform::today(), 0);
            for (int count : {5000, 40000})
                records[count] = recordFailing(count);
            window = &Forms::show<sms_counter>();
            return true;
        },
        [] {
            unloadBenchWindows();
            platform::setDialogs(nullptr);
        });
}
