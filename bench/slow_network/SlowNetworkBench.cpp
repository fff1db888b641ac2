// A group send of 50 messages from the send window through the real phone
// library to the simulated modem on a pseudo-terminal, whose network answers
// each AT+CMGS after 200 ms. The modem should be the only limit: "ratio" is
// the batch's time over 50 x 200 ms, and should stay at or below 1.01.

#include "BenchSupport.h"
#include "ModemSimulator.h"

#include "app/Module1.h"
#include "db/Database.h"
#include "forms/Forms.h"
#include "messaging/MessageEditor.h"
#include "messaging/frmMain.h"
#include "messaging/frmSMSSend.h"
#include "phone/SmsLibrary.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int kMessages = 50;
constexpr int kNetworkMs = 200;
const QString kGroup = QStringLiteral("Customers");

modemsim::ModemSimulator* simulator = nullptr;

// "ratio": the batch's time over the network's own; "excess_ms": what each message took beyond it.
void report(benchmark::State& state, qint64 batchMs)
{
    const double networkMs = double(state.iterations()) * kMessages * kNetworkMs;
    state.SetItemsProcessed(state.iterations() * kMessages);
    state.counters["ratio"] = double(batchMs) / networkMs;
    state.counters["excess_ms"] = (double(batchMs) - networkMs) / (double(state.iterations()) * kMessages);
}

// Boxes would stop the batch; none is expected.
class NoBoxes : public platform::Dialogs {
public:
    platform::MsgAnswer msgBox(const QString& text, platform::MsgButtons, platform::MsgIcon,
                               const QString&) override
    {
        std::fprintf(stderr, "unexpected box: %s\n", qPrintable(text));
        ++shown;
        return platform::MsgAnswer::OK;
    }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&) override { return {}; }
    QString openFile(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFile(const QString&, const QString&, const QString&) override { return {}; }
    QString chooseFolder(const QString&, const QString&) override { return {}; }
    int shown = 0;
};
NoBoxes boxes;

// The 50 messages through the library alone, called as the send window calls
// it (first, so the window's own library finds the port free afterwards).
void BM_LibraryOverASlowNetwork(benchmark::State& state)
{
    const std::unique_ptr<SmsLibrary> library = createSmsLibrary();
    library->setPort(QStringLiteral("COM1"));
    qint64 batchMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        if (!library->Connect())
            state.SkipWithError("no connection");
        for (int i = 0; i < kMessages; ++i) {
            library->setConcatenate(true);
            library->setDataCoding(7);
            library->setValidityPeriod(QString());
            library->SendSms(QStringLiteral("Your order has shipped."), QStringLiteral("+4477009%1").arg(i, 5, 10, QLatin1Char('0')), false, false);
            if (library->LastError() != 0)
                state.SkipWithError(qPrintable(library->LastErrorText()));
        }
        batchMs += clock.elapsed();
    }
    report(state, batchMs);
}
BENCHMARK(BM_LibraryOverASlowNetwork)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GroupSendOverASlowNetwork(benchmark::State& state)
{
    frmMain& w = Forms::get<frmMain>();
    w.show();
    w.frm_txt->setText(QStringLiteral("1"));
    w.to_txt->setText(QString::number(kMessages));
    qint64 batchMs = 0;
    for (auto _ : state) {
        const qsizetype before = simulator->messages().size();
        QElapsedTimer clock;
        clock.start();
        w.cmdSendMsg_Click();
        batchMs += clock.elapsed();
        state.PauseTiming();
        if (simulator->messages().size() - before != kMessages)
            state.SkipWithError("the batch did not go through");
        Module1::SendingRunning = 1;
        QApplication::processEvents();
        state.ResumeTiming();
    }
    if (boxes.shown > 0)
        state.SkipWithError("a box was shown");
    report(state, batchMs);
}
BENCHMARK(BM_GroupSendOverASlowNetwork)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();


}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    QTemporaryDir folder;
    platform::setDialogs(&boxes);
    if (!openBenchDatabase(folder.path()))
        return 1;
    addBenchMembers(kGroup, kMessages, 1, [](int i) { return i; });

    // The starter database names COM1: the simulator is linked as that port.
    modemsim::Config config;
    config.sendDelayMs = kNetworkMs;
    modemsim::ModemSimulator sim(config);
    QString error;
    if (!sim.start(&error) || !sim.linkAs(QDir(folder.path()).filePath(QStringLiteral("ports/com1")), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    simulator = &sim;

    Module1::SendingRunning = 1;
    frmMain& w = Forms::get<frmMain>();
    w.txtUnicode->setText(QStringLiteral("Your order has shipped and arrives on Thursday."));
    w.Combo1->setCurrentIndex(w.Combo1->findText(kGroup));
    emit w.Combo1->activated(w.Combo1->currentIndex());

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (Form* form : Forms::loaded())
        Forms::unload(form);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    simulator = nullptr;
    platform::setDialogs(nullptr);
    db::close();
    return 0;
}
