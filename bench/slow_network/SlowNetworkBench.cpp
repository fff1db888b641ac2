// A group send of 50 messages from the send window through the real phone
// library to the simulated modem on a pseudo-terminal, whose network answers
// each AT+CMGS after 200 ms. The modem should be the only limit: "ratio" is
// the time of the 50 messages over the time the modem actually held its
// answers back (its timers run late on a busy machine, so 50 x 200 ms would
// partly measure the simulator), and should stay at or below 1.01 for the
// library and 1.02 for the whole batch. Connect is timed apart ("connect_ms").

#include "BenchSupport.h"
#include "ModemSimulator.h"

#include "db/Database.h"
#include "forms/Forms.h"
#include "messaging/frmMain.h"
#include "phone/GsmSmsLibrary.h"
#include "phone/SmsLibrary.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int kMessages = 50;
constexpr int kNetworkMs = 200;
const QString kGroup = QStringLiteral("Customers");

// The simulated modem runs on a thread of its own, as a real one runs beside
// the program: its network delay must not wait for the program's painting.
modemsim::ModemSimulator* simulator = nullptr;

// Runs `read` on the modem's thread and hands back what it gave.
template <class F>
auto onModem(F read)
{
    decltype(read()) value{};
    QMetaObject::invokeMethod(simulator, [&] { value = read(); }, Qt::BlockingQueuedConnection);
    return value;
}

qint64 heldBackUs()
{
    return onModem([] { return simulator->heldBackUs(); });
}

qsizetype messagesTaken()
{
    return onModem([] { return simulator->messages().size(); });
}

// The real phone library, with the time its Connect calls took.
class TimedConnect : public GsmSmsLibrary {
public:
    bool Connect() override
    {
        QElapsedTimer clock;
        clock.start();
        const bool connected = GsmSmsLibrary::Connect();
        connectNs += clock.nsecsElapsed();
        return connected;
    }
    static inline qint64 connectNs = 0;
};

// `sendingNs`: the messages' time, Connect left out. "ratio" divides it by the
// time the modem held its answers back, "nominal_ratio" by 50 x 200 ms;
// "own_ms" is what each message cost beyond the modem's time.
void report(benchmark::State& state, qint64 sendingNs, qint64 connectNs, qint64 heldBackUs)
{
    const double messages = double(state.iterations()) * kMessages;
    const double sendingMs = double(sendingNs) / 1e6;
    state.SetItemsProcessed(state.iterations() * kMessages);
    state.counters["ratio"] = sendingMs * 1000 / double(heldBackUs);
    state.counters["nominal_ratio"] = sendingMs / (messages * kNetworkMs);
    state.counters["own_ms"] = (sendingMs - double(heldBackUs) / 1000) / messages;
    state.counters["connect_ms"] = double(connectNs) / 1e6 / double(state.iterations());
}

NoBoxes boxes;  // boxes would stop the batch; none is expected

// The 50 messages through the library alone, called as the send window calls
// it (first, so the window's own library finds the port free afterwards).
void BM_LibraryOverASlowNetwork(benchmark::State& state)
{
    const std::unique_ptr<SmsLibrary> library = createSmsLibrary();
    library->setPort(QStringLiteral("COM1"));
    qint64 sendingNs = 0;
    const qint64 connectBefore = TimedConnect::connectNs;
    const qint64 heldBefore = heldBackUs();
    for (auto _ : state) {
        if (!library->Connect())
            state.SkipWithError("no connection");
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < kMessages; ++i) {
            library->setConcatenate(true);
            library->setDataCoding(7);
            library->setValidityPeriod(QString());
            library->SendSms(QStringLiteral("Your order has shipped."), QStringLiteral("+4477009%1").arg(i, 5, 10, QLatin1Char('0')), false, false);
            if (library->LastError() != 0)
                state.SkipWithError(qPrintable(library->LastErrorText()));
        }
        sendingNs += clock.nsecsElapsed();
    }
    report(state, sendingNs, TimedConnect::connectNs - connectBefore, heldBackUs() - heldBefore);
}
BENCHMARK(BM_LibraryOverASlowNetwork)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GroupSendOverASlowNetwork(benchmark::State& state)
{
    frmMain& w = Forms::get<frmMain>();
    chooseRange(w, kMessages);
    qint64 sendingNs = 0;
    const qint64 connectBefore = TimedConnect::connectNs;
    const qint64 heldBefore = heldBackUs();
    for (auto _ : state) {
        const qsizetype before = messagesTaken();
        const qint64 connectStart = TimedConnect::connectNs;
        QElapsedTimer clock;
        clock.start();
        w.cmdSendMsg_Click();
        // The batch's own Connect is timed apart.
        sendingNs += clock.nsecsElapsed() - (TimedConnect::connectNs - connectStart);
        if (messagesTaken() - before != kMessages)
            state.SkipWithError("the batch did not go through");
        betweenBatches(state);
    }
    if (boxes.shown > 0)
        state.SkipWithError("a box was shown");
    report(state, sendingNs, TimedConnect::connectNs - connectBefore, heldBackUs() - heldBefore);
}
BENCHMARK(BM_GroupSendOverASlowNetwork)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    // The simulator runs on its own thread, as the modem is a device beside the program.
    std::unique_ptr<QThread> thread;
    const auto stopSimulator = [&] {
        QMetaObject::invokeMethod(simulator, [] { delete simulator; }, Qt::BlockingQueuedConnection);
        simulator = nullptr;
        thread->quit();
        thread->wait();
        thread.reset();
    };
    return runBenchProgram(
        argc, argv,
        [&](const QString& folder) {
            platform::setDialogs(&boxes);
            setSmsLibraryFactory([] { return std::make_unique<TimedConnect>(); });
            addBenchMembers(kGroup, kMessages, 1, [](int i) { return i; });

            // The starter database names COM1: the simulator is linked as that port.
            modemsim::Config config;
            config.sendDelayMs = kNetworkMs;
            thread = std::make_unique<QThread>();
            thread->start();
            QString error;
            bool started = false;
            QObject onThread;
            onThread.moveToThread(thread.get());
            QMetaObject::invokeMethod(
                &onThread,
                [&] {
                    auto* sim = new modemsim::ModemSimulator(config);
                    started = sim->start(&error) &&
                              sim->linkAs(QDir(folder).filePath(QStringLiteral("ports/com1")), &error);
                    simulator = sim;
                },
                Qt::BlockingQueuedConnection);
            if (!started) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                stopSimulator();
                return false;
            }
            openSendWindow(kGroup, QStringLiteral("Your order has shipped and arrives on Thursday."));
            return true;
        },
        [&] {
            unloadBenchWindows();
            stopSimulator();
            setSmsLibraryFactory({});
            platform::setDialogs(nullptr);
        });
}
