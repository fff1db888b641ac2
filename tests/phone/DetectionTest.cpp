// Automatic detection with the real phone library against simulated modems
// attached as ports/comN; every other port number leads to no device.
#include "KestaTest.h"
#include "ModemSimulator.h"

#include "forms/Forms.h"
#include "app/Module1.h"
#include "controls/button/KestaButton.h"
#include "messaging/frmMain.h"
#include "phone/GsmSmsLibrary.h"
#include "phone/PortTest.h"
#include "phone/SmsLibrary.h"
#include "phone/TwipsBar.h"
#include "phone/frmautodetect.h"
#include "phone/frmdetect.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTimer>

#include <map>
#include <memory>

namespace {

// Runs the real library against simulator modems linked as port files. The `modems` map keeps each
// simulator alive for the whole test.
class Detection : public KestaTest {
protected:
    void TearDown() override
    {
        KestaTest::TearDown();
        // Restores the default port test after each test, so a test's throwing port test cannot
        // carry over into the next.
        frmautodetect::setPortTest({});
    }

    // A modem on port n; a silent one never answers, like a port without a phone.
    modemsim::ModemSimulator& modemOn(int n, const QString& model = "KM-100", bool silent = false)
    {
        // Starts a simulator and links it as ports/comN. Linking the same number again replaces
        // the one held before.
        auto sim = std::make_unique<modemsim::ModemSimulator>();
        sim->config().model = model;
        QString error;
        EXPECT_TRUE(sim->start(&error)) << error.toStdString();
        EXPECT_TRUE(sim->linkAs(portLink(n), &error)) << error.toStdString();
        sim->setSilent(silent);
        // Returns the simulator as it is stored in `modems`, so tests can read its commands later.
        return *(modems[n] = std::move(sim));
    }

    // The detection window over a send window whose library waits briefly, with
    // every port that has no modem leading nowhere.
    frmdetect& detection()
    {
        // Every port from 1 to 255 without a modem becomes a link to a path that does not exist,
        // so opening it fails the way a port with no device does.
        for (int n = 1; n <= 255; ++n) {
            if (!modems.count(n))
                QFile::link("/nonexistent/kesta-tty", portLink(n));
        }
        // The send window's library waits only 1 s, which keeps the probe of a silent port short.
        frmMain& main = Forms::get<frmMain>();
        main.objsms->setTimeout(1);
        return Forms::show<frmdetect>();
    }

    QString portLink(int n) const
    {
        // The ports folder must exist before a link can be made in it.
        QDir(programFolder()).mkpath("ports");
        return QDir(programFolder()).filePath(QStringLiteral("ports/com%1").arg(n));
    }

    static QStringList entries(const QListWidget* list)
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }

    std::map<int, std::unique_ptr<modemsim::ModemSimulator>> modems;
};

TEST_F(Detection, APhoneOnCom5BesideAPortWithoutOneIsListedAndItsPortSaved)
{
    // The silent modem on COM3 makes the port count as existing, yet no phone answers there.
    modemOn(3, "KM-100", true);
    modemOn(5);
    frmdetect& w = detection();
    emit w.btnstartdf->Click();

    EXPECT_EQ(entries(w.List1), (QStringList{"COM3", "COM5"}));
    ASSERT_EQ(entries(w.lstdf), QStringList{" KM-100 on COM5"});
    EXPECT_EQ(Module1::DetectedPorts, QStringList{"COM5"});
    EXPECT_FALSE(w.btnsf->isHidden());

    w.lstdf->setCurrentRow(0);
    emit w.btnsf->Click();
    EXPECT_EQ(dialogs.texts(), QStringList{"KM-100 is connected successfully. Now you can start sending SMS"});
    frmMain& main = *Forms::find<frmMain>();
    EXPECT_EQ(main.lblphone->text(), "Connected To : KM-100");
    EXPECT_EQ(sqlValue("select port from settings").toString(), "COM5");
    EXPECT_EQ(main.objsms->Port(), "COM5");
    // The library keeps COM5 as its port and can connect to it again.
    EXPECT_TRUE(main.objsms->Connect()) << main.objsms->LastErrorText().toStdString();
    EXPECT_FALSE(Forms::isLoaded<frmdetect>());
}

TEST_F(Detection, PhonesOnCom4AndCom7AreListedInPortOrderAndTheSecondConnects)
{
    modemOn(7, "KM-700");
    modemOn(4, "KM-400");
    frmdetect& w = detection();
    emit w.btnstartdf->Click();
    ASSERT_EQ(entries(w.lstdf), (QStringList{" KM-400 on COM4", " KM-700 on COM7"}));
    EXPECT_EQ(Module1::DetectedPorts, (QStringList{"COM4", "COM7"}));

    // The command count on COM4 is taken before connecting the second phone. Connecting COM7 must
    // leave it unchanged.
    const auto before4 = modems[4]->commands().size();
    w.lstdf->setCurrentRow(1);
    emit w.btnsf->Click();
    EXPECT_EQ(dialogs.texts(), QStringList{"KM-700 is connected successfully. Now you can start sending SMS"});
    EXPECT_EQ(sqlValue("select port from settings").toString(), "COM7");
    EXPECT_EQ(modems[4]->commands().size(), before4);
    // The last command sent to COM7 is AT+CGMM, the model query.
    EXPECT_EQ(modems[7]->commands().last(), "AT+CGMM");
}

TEST_F(Detection, APhoneOnCom1IsNeverFound)
{
    modemOn(1);
    frmdetect& w = detection();
    emit w.btnstartdf->Click();
    EXPECT_EQ(entries(w.lstdf), QStringList{"NO Phones Connected"});
    // No command ever reaches the modem on COM1.
    EXPECT_TRUE(modems[1]->commands().isEmpty());
    EXPECT_TRUE(w.btnsf->isHidden());
}

TEST_F(Detection, APortHeldByAnotherProgramIsPassedOver)
{
    modemOn(4);
    modemOn(7, "KM-700");
    // A second library keeps COM4 open for the whole scan.
    GsmSmsLibrary other;
    other.setPort("COM4");
    ASSERT_TRUE(other.Connect()) << other.LastErrorText().toStdString();
    const auto heldCommands = modems[4]->commands().size();
    frmdetect& w = detection();
    emit w.btnstartdf->Click();
    // COM4 still counts as an existing port, but it is not probed as a phone.
    EXPECT_EQ(entries(w.List1), (QStringList{"COM4", "COM7"}));
    EXPECT_EQ(entries(w.lstdf), QStringList{" KM-700 on COM7"});
    // Nothing was written to the held port.
    EXPECT_EQ(modems[4]->commands().size(), heldCommands);
}

TEST_F(Detection, WhileAPortIsProbedTheBarRunsAndStopEndsTheScanBeforeTheNextPort)
{
    modemOn(3, "KM-100", true);
    modemOn(5);
    frmdetect& w = detection();
    // The operator presses Stop once the bar is seen moving.
    QTimer watch;
    bool stopHeldStartBack = false;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (w.progressbar->Width() > 10 && w.btnstartdf->Caption() == "Stop AutoDetecting") {
            watch.stop();
            emit w.btnstartdf->Click();
            stopHeldStartBack = !w.btnstartdf->isEnabled();
        }
    });
    watch.start(5);
    emit w.btnstartdf->Click();

    EXPECT_TRUE(stopHeldStartBack);
    // COM5 was never probed.
    EXPECT_TRUE(modems[5]->commands().isEmpty());
    EXPECT_EQ(w.lstdf->count(), 0);
    EXPECT_EQ(w.btnstartdf->Caption(), "Start Auto Detect Connected Phones");
    EXPECT_TRUE(w.btnstartdf->isEnabled());
    EXPECT_FALSE(w.rsttimer->isActive() || w.progresstimer->isActive());
}

TEST_F(Detection, StopOrClosingEitherWindowEndsTheProbeOfASilentPortAtOnce)
{
    struct Case {
        const char* name;
        std::function<void(frmdetect&)> stop;
    };
    const QList<Case> cases = {
        {"Stop", [](frmdetect& w) { emit w.btnstartdf->Click(); }},
        {"closing the detection window", [](frmdetect& w) { emit w.btnclose->Click(); }},
        {"closing the send window", [](frmdetect&) { Forms::unload<frmMain>(); }},
    };
    modemOn(3, "KM-100", true);
    modemsim::ModemSimulator& phone = modemOn(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frmdetect& w = detection();
        // "SMS Timeout" at its maximum.
        Forms::find<frmMain>()->objsms->setTimeout(60);
        // Notes how many commands COM5 has seen so far, so the test can check it is asked nothing
        // further.
        const qsizetype asked = phone.commands().size();
        // The operator stops a moment into the probe of COM3, whose phone never answers.
        QElapsedTimer sinceStop;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            // Waits until the library is busy on COM3, then stops 300 ms later.
            if (!SmsLibrary::exchanging())
                return;
            watch.stop();
            QTimer::singleShot(300, [&] {
                sinceStop.start();
                c.stop(w);
            });
        });
        watch.start(10);
        emit w.btnstartdf->Click();

        ASSERT_TRUE(sinceStop.isValid());
        // The probe ends within 10 s, although the library would wait up to 60 s.
        EXPECT_LT(sinceStop.elapsed(), 10000);
        EXPECT_EQ(phone.commands().size(), asked);
        EXPECT_TRUE(dialogs.boxes().empty()) << dialogs.texts().join('|').toStdString();
        // Clears the detection window so the next case starts from a new one.
        Forms::unload<frmdetect>();
        flushDeletes();
    }
}

TEST_F(Detection, StopAfterAScanCutShortEndsTheRetries)
{
    modemOn(5);
    bool failed = false;
    // The first port test throws; every later one asks whether the port exists.
    frmautodetect::setPortTest([&](qint32 n) {
        if (!failed) {
            failed = true;
            throw std::runtime_error("the port list could not be read");
        }
        return phone::portExists(n);
    });
    frmdetect& w = detection();
    emit w.btnstartdf->Click();
    ASSERT_EQ(w.btnstartdf->Caption(), "Stop AutoDetecting");
    ASSERT_TRUE(w.rsttimer->isActive());

    emit w.btnstartdf->Click();
    EXPECT_FALSE(w.rsttimer->isActive());
    EXPECT_FALSE(w.progresstimer->isActive());
    EXPECT_EQ(w.btnstartdf->Caption(), "Start Auto Detect Connected Phones");
    EXPECT_EQ(w.lstdf->count(), 0);
    // COM5 never received a command.
    EXPECT_TRUE(modems[5]->commands().isEmpty());
    EXPECT_TRUE(dialogs.boxes().empty());
}

}  // namespace
