// What a group send costs the program itself for each message: the library
// answers at once, so what is measured is the batch record's reads and writes,
// the progress and send windows' updates (shown, offscreen) and the events run
// between messages. The batch size grows from 100 to 10,000 recipients (40,000
// when every message fails); the cost per message should stay flat.

#include "BenchSupport.h"
#include "FakeSmsLibrary.h"

#include "forms/Forms.h"
#include "app/Module1.h"
#include "db/Database.h"
#include "db/Statements.h"
#include "messaging/MessageEditor.h"
#include "messaging/frmMain.h"
#include "messaging/frmSMSSend.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int kMembers = 40000;
const QString kGroup = QStringLiteral("Everyone");

// Answers every send at once, and keeps no log of the calls a batch makes.
class InstantLibrary : public FakeSmsLibrary {
public:
    int failEvery = 0;  // 0: every message goes out; n: every n-th fails

    void setConcatenate(bool) override {}
    void setDataCoding(int) override {}
    void setValidityPeriod(const QString&) override {}
    bool Connect() override { return true; }
    void SendSms(const QString&, const QString&, bool, bool) override
    {
        ++sent_;
        lastError = failEvery > 0 && sent_ % failEvery == 0 ? 1 : 0;
    }
    int LastError() const override { return lastError; }

private:
    int sent_ = 0;
};

InstantLibrary* library = nullptr;

NoBoxes boxes;  // boxes would stop the batch; none is expected

void runBatches(benchmark::State& state, int failEvery)
{
    const int n = int(state.range(0));
    frmMain& w = Forms::get<frmMain>();
    chooseRange(w, n);
    library->failEvery = failEvery;
    for (auto _ : state) {
        w.cmdSendMsg_Click();
        betweenBatches(state);
    }
    const frmSMSSend* progress = Forms::find<frmSMSSend>();
    if (boxes.shown > 0 || !progress || progress->List3->count() != n)
        state.SkipWithError("the batch did not go through");
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["per_message"] = benchmark::Counter(
        double(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_GroupSend(benchmark::State& state)
{
    runBatches(state, 0);
}
BENCHMARK(BM_GroupSend)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// One message in ten fails: the record's list of failed numbers grows with the batch.
void BM_GroupSendTenthFails(benchmark::State& state)
{
    runBatches(state, 10);
}
BENCHMARK(BM_GroupSendTenthFails)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Every message fails, as when the phone is unplugged early in the batch: the
// record is kept exact after each one without rewriting the growing list.
void BM_GroupSendAllFail(benchmark::State& state)
{
    runBatches(state, 1);
}
BENCHMARK(BM_GroupSendAllFail)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    return runBenchProgram(
        argc, argv,
        [](const QString&) {
            platform::setDialogs(&boxes);
            addBenchMembers(kGroup, kMembers, 1, [](int i) { return i; });
            setSmsLibraryFactory([]() -> std::unique_ptr<SmsLibrary> {
                auto made = std::make_unique<InstantLibrary>();
                library = made.get();
                return made;
            });
            openSendWindow(kGroup,
                           QStringLiteral("Our offices are closed on Monday. Orders placed today ship on Tuesday."));
            return true;
        },
        [] {
            unloadBenchWindows();
            setSmsLibraryFactory({});
            platform::setDialogs(nullptr);
        });
}
