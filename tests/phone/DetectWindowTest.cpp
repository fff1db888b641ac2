// The detection window over a scripted phone library and a scripted port test.
#include "PhoneWindowFixture.h"

#include "app/Module1.h"
#include "controls/button/KestaButton.h"
#include "phone/TwipsBar.h"
#include "phone/frmdetect.h"

#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace {

using platform::MsgIcon;

class DetectWindow : public PhoneWindowTest {
protected:
    // Shows the send window first, then shows the detection window and returns it, so that
    // `sendWindow()` and `fake()` in each test refer to windows that already exist.
    frmdetect& detection()
    {
        sendWindow();
        return Forms::show<frmdetect>();
    }

    // Phones on some of the existing ports: Connect answers in scan order, and
    // each phone found gives its model.
    void phonesOn(const std::map<qint32, QString>& models)
    {
        // Ports below 2 get no script because the scan never probes COM1. Each other existing port
        // takes one scripted `Connect` in scan order, and only found ports also take a `Model`
        // answer.
        for (qint32 n : existingPorts) {
            if (n < 2)
                continue;
            const auto it = models.find(n);
            // With existingPorts {1, 3, 5, 9, 200} and models for 5 and 200, `Connect` is scripted
            // as false, true, false, true. `Model` is added after the first and the last of these,
            // which matches the log the scan test expects.
            fake().script("Connect", FakeSmsLibrary::ok(it != models.end()));
            if (it != models.end())
                fake().script("Model", FakeSmsLibrary::ok(it->second));
        }
    }

    // Collects the item texts in row order, so a whole list can be compared in one expectation.
    static QStringList entries(const QListWidget* list)
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }

    // Selects a row the way a click would, without going through the mouse.
    static void choose(QListWidget* list, int row) { list->setCurrentRow(row); }
};

TEST_F(DetectWindow, ANewWindowIsIdle)
{
    frmdetect& w = detection();
    // An empty title bar: a title left empty would show the program's name instead.
    EXPECT_FALSE(w.windowTitle().isEmpty());
    // The title holds only blanks: it is not empty, yet nothing readable shows.
    EXPECT_TRUE(w.windowTitle().trimmed().isEmpty());
    EXPECT_EQ(w.btnstartdf->Caption(), "Start Auto Detect Connected Phones");
    EXPECT_TRUE(w.lstdf->count() == 0 && !w.lstdf->isEnabled());
    EXPECT_TRUE(w.btnsf->isHidden());
    EXPECT_TRUE(w.progressbar->isHidden());
    EXPECT_FALSE(w.rsttimer->isActive() || w.progresstimer->isActive());
    // The retry timer ticks every 3000 ms while it runs.
    EXPECT_EQ(w.rsttimer->interval(), 3000);
    EXPECT_TRUE(w.keepsFocus());
}

TEST_F(DetectWindow, ScanListsThePhonesThatAnswerAndNeverTestsCom1)
{
    existingPorts = {1, 3, 5, 9, 200};
    frmdetect& w = detection();
    phonesOn({{5, "Nokia 6230"}, {200, "KM-100"}});
    fake().clearLog();
    emit w.btnstartdf->Click();

    // Every port number from 2 to 255 is asked whether it exists, 254 asks in all, although only
    // five ports exist.
    std::vector<qint32> expectedAsked;
    for (qint32 n = 2; n <= 255; ++n)
        expectedAsked.push_back(n);
    EXPECT_EQ(askedPorts, expectedAsked);
    // The existing ports from 2 upward are listed, so COM1 is left out.
    EXPECT_EQ(entries(w.List1), (QStringList{"COM3", "COM5", "COM9", "COM200"}));
    // Each existing port gets its `Port` set and is connected. Only a port that answers is asked
    // its model and then disconnected again.
    EXPECT_EQ(fake().log(), (QStringList{"Port=COM3", "Connect()", "Port=COM5", "Connect()", "Model",
                                         "Disconnect()", "Port=COM9", "Connect()", "Port=COM200", "Connect()",
                                         "Model", "Disconnect()"}));
    // Each entry starts with a space and reads " <model> on COMn".
    EXPECT_EQ(entries(w.lstdf), (QStringList{" Nokia 6230 on COM5", " KM-100 on COM200"}));
    EXPECT_EQ(Module1::DetectedPorts, (QStringList{"COM5", "COM200"}));
    EXPECT_TRUE(w.lstdf->isEnabled());
    EXPECT_FALSE(w.btnsf->isHidden());
    EXPECT_TRUE(w.progressbar->isHidden());
    // After a scan the bar is back at its starting width of 10.
    EXPECT_EQ(w.progressbar->Width(), 10);
    EXPECT_EQ(w.btnstartdf->Caption(), "Start Auto Detect Connected Phones");
    EXPECT_TRUE(w.btnstartdf->isEnabled());
    EXPECT_FALSE(w.rsttimer->isActive() || w.progresstimer->isActive());
    EXPECT_FALSE(Forms::isLoaded<frmautodetect>());
    EXPECT_TRUE(dialogs.boxes().empty());
}

TEST_F(DetectWindow, WhileAPortIsProbedTheBarRunsAndTheListStartsAfresh)
{
    existingPorts = {4};
    frmdetect& w = detection();
    QStringList seen;
    bool animating = false;
    FakeSmsLibrary::Outcome probing;
    // Runs while `Connect` is still in progress. It records that the list was cleared, and that
    // the bar and its timer were running during the probe.
    probing.during = [&] {
        seen = entries(w.lstdf);
        animating = w.progresstimer->isActive() && !w.progressbar->isHidden();
        EXPECT_EQ(w.btnstartdf->Caption(), "Stop AutoDetecting");
    };
    probing.value = false;
    fake().script("Connect", probing);
    emit w.btnstartdf->Click();
    EXPECT_EQ(seen, QStringList{});
    EXPECT_TRUE(animating);
    // The list is only filled once the probe has ended.
    EXPECT_EQ(entries(w.lstdf), QStringList{"NO Phones Connected"});
}

TEST_F(DetectWindow, NothingFoundSaysSoAndKeepsTheListDisabled)
{
    // Two cases: no existing ports at all, and two ports whose phones do not answer.
    for (const std::vector<qint32>& ports : {std::vector<qint32>{}, std::vector<qint32>{6, 8}}) {
        existingPorts = ports;
        frmdetect& w = detection();
        fake().connectResult = false;
        emit w.btnstartdf->Click();
        EXPECT_EQ(entries(w.lstdf), QStringList{"NO Phones Connected"});
        EXPECT_FALSE(w.lstdf->isEnabled());
        EXPECT_TRUE(w.btnsf->isHidden());
        // The detected ports hold one empty string rather than being an empty list.
        EXPECT_EQ(Module1::DetectedPorts, QStringList{""});
        EXPECT_EQ(w.btnstartdf->Caption(), "Start Auto Detect Connected Phones");
        // One `Connect` per existing port: 0 in the first case and 2 in the second.
        EXPECT_EQ(fake().callsOf("Connect"), int(ports.size()));
        // Both windows are unloaded and their deletions flushed, so the next case's `detection()`
        // builds new ones.
        Forms::unload(&w);
        Forms::unload<frmMain>();
        flushDeletes();
    }
}

TEST_F(DetectWindow, ConnectingTheChosenPhoneSavesItsPortAndClosesTheWindow)
{
    existingPorts = {4, 7};
    frmdetect& w = detection();
    phonesOn({{4, "A1"}, {7, "B2"}});
    // The fake reports B2 as its model once it connects, matching the chosen entry.
    fake().model = "B2";
    emit w.btnstartdf->Click();
    ASSERT_EQ(entries(w.lstdf), (QStringList{" A1 on COM4", " B2 on COM7"}));

    frmMain& main = sendWindow();
    QString labelAtTheBox;
    // Records the send window's label at the moment the box is shown.
    dialogs.onBox = [&](const auto&) { labelAtTheBox = main.lblphone->text(); };
    fake().clearLog();
    // Watches the window so that its deletion can be checked after `flushDeletes()`.
    QPointer<frmdetect> window(&w);
    choose(w.lstdf, 1);
    emit w.btnsf->Click();

    // Connecting the chosen phone first disconnects, then connects on the chosen port.
    EXPECT_EQ(fake().calls(), (QStringList{"Disconnect()", "Connect()"}));
    EXPECT_EQ(fake().setsOf("Port"), QStringList{"COM7"});
    ASSERT_EQ(dialogs.boxes().size(), 1u);
    EXPECT_EQ(dialogs.last().text, "B2 is connected successfully. Now you can start sending SMS");
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Information);
    // While the success box is shown the label still says no mobile is connected. It changes only
    // once the box is done.
    EXPECT_EQ(labelAtTheBox, "No Mobile Connected");
    EXPECT_EQ(main.lblphone->text(), "Connected To : B2");
    EXPECT_EQ(sqlValue("select port from settings").toString(), "COM7");
    EXPECT_FALSE(Forms::isLoaded<frmdetect>());
    flushDeletes();
    EXPECT_TRUE(window.isNull());
}

TEST_F(DetectWindow, APortThatCannotBeSavedIsReportedAsSuchWithThePhoneConnected)
{
    existingPorts = {5};
    frmdetect& w = detection();
    emit w.btnstartdf->Click();
    // From here on, every update of the settings fails with the given text. The scan before this
    // point is not affected.
    sql("create trigger refuse before update on settings begin select raise(abort, 'disk I/O error'); end");
    choose(w.lstdf, 0);
    emit w.btnsf->Click();

    // The failure message is the last of two boxes.
    ASSERT_EQ(dialogs.boxes().size(), 2u);
    const QString text = dialogs.last().text;
    EXPECT_TRUE(text.startsWith("Fake Phone is connected, but its port COM5 could not be saved for the next time the "
                                "send window opens.\n\nError ") &&
                text.contains("disk I/O error"))
        << text.toStdString();
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
    EXPECT_EQ(sendWindow().lblphone->text(), "Connected To : Fake Phone");
    // The settings keep their starting port COM1.
    EXPECT_EQ(sqlValue("select port from settings").toString(), "COM1");
    EXPECT_FALSE(Forms::isLoaded<frmdetect>());
}

TEST_F(DetectWindow, DoubleClickingAnEntryConnectsItToo)
{
    existingPorts = {5};
    frmdetect& w = detection();
    emit w.btnstartdf->Click();
    // The window is shown so that the list has real item geometry to click on.
    w.show();
    ASSERT_EQ(w.lstdf->count(), 1);
    const QPoint at = w.lstdf->visualItemRect(w.lstdf->item(0)).center();
    // As the mouse gives it: a click that selects, then the double click.
    QTest::mouseClick(w.lstdf->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(w.lstdf->viewport(), Qt::LeftButton, {}, at);

    EXPECT_EQ(dialogs.texts(), QStringList{"Fake Phone is connected successfully. Now you can start sending SMS"});
    EXPECT_EQ(sqlValue("select port from settings").toString(), "COM5");
    EXPECT_FALSE(Forms::isLoaded<frmdetect>());
}

TEST_F(DetectWindow, ConnectWithoutAChoiceOrWithoutAnAnswerSavesNothing)
{
    existingPorts = {5};
    frmdetect& w = detection();
    emit w.btnstartdf->Click();

    emit w.btnsf->Click();
    // Connecting with no row chosen gives this box and changes nothing.
    EXPECT_EQ(dialogs.last().text, "Plese select mobile phone from above list");
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
    EXPECT_EQ(dialogs.last().title, "KestaSMS");

    // A failing disconnect is passed over; a phone that no longer answers is not saved.
    fake().script("Disconnect", FakeSmsLibrary::failed(7, "No link to a phone is open.", false));
    fake().script("Connect", FakeSmsLibrary::failed(5, "No phone answers", false));
    choose(w.lstdf, 0);
    emit w.btnsf->Click();
    EXPECT_EQ(dialogs.last().text, "error connecting phone. Please use another phone or Try connecting manually "
                                   "using serial port settings.");
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
    EXPECT_EQ(dialogs.boxes().size(), 2u);
    EXPECT_EQ(sqlValue("select port from settings").toString(), "COM1");
    EXPECT_EQ(sendWindow().lblphone->text(), "No Mobile Connected");
    // After a failed connect the detection window stays open for another choice.
    EXPECT_TRUE(Forms::isLoaded<frmdetect>());
}

TEST_F(DetectWindow, AFailureAfterConnectingShowsTheReasonOverTheWindowAgain)
{
    existingPorts = {5};
    frmdetect& w = detection();
    emit w.btnstartdf->Click();
    FakeSmsLibrary::Outcome gone;
    // Reading the model throws. The box then shows the library's last error text and nothing else.
    gone.throws = true;
    gone.lastErrorText = "The link to the phone on COM5 was lost while reading the model.";
    fake().script("Model", gone);
    choose(w.lstdf, 0);
    emit w.btnsf->Click();

    EXPECT_EQ(dialogs.texts(), QStringList{"The link to the phone on COM5 was lost while reading the model."});
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
    ASSERT_TRUE(Forms::isLoaded<frmdetect>());
    // The window stays loaded and visible, so the operator can choose again.
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(sqlValue("select port from settings").toString(), "COM1");
}

TEST_F(DetectWindow, AScanCutShortIsRetriedByTheTimerSilentlyUntilItCompletes)
{
    existingPorts = {5};
    // The port test fails twice: once in the first scan, once on the first retry tick.
    portTestFails = 2;
    frmdetect& w = detection();
    emit w.btnstartdf->Click();
    // The window stays as far as the scan got.
    EXPECT_EQ(entries(w.lstdf), (QStringList{"Please Wait !...", "It may take few minutes"}));
    EXPECT_EQ(w.btnstartdf->Caption(), "Stop AutoDetecting");
    // A scan that was cut short leaves both timers running, so the retry timer can take the scan
    // up again.
    EXPECT_TRUE(w.rsttimer->isActive());
    EXPECT_TRUE(w.progresstimer->isActive());
    EXPECT_FALSE(Forms::isLoaded<frmautodetect>());

    // A tick that fails again is contained: no box, and the timer goes on.
    w.rsttimer_Timer();
    // The failed tick leaves the retry timer running and shows no box.
    EXPECT_TRUE(w.rsttimer->isActive());
    EXPECT_EQ(w.btnstartdf->Caption(), "Stop AutoDetecting");

    // The second tick gets through the port test and completes the scan, which stops the retry
    // timer.
    w.rsttimer_Timer();
    EXPECT_EQ(entries(w.lstdf), QStringList{" Fake Phone on COM5"});
    EXPECT_FALSE(w.rsttimer->isActive());
    EXPECT_EQ(w.btnstartdf->Caption(), "Start Auto Detect Connected Phones");
    EXPECT_TRUE(dialogs.boxes().empty());
}

TEST_F(DetectWindow, StopAfterACutShortScanEndsTheRetries)
{
    existingPorts = {5};
    // One failure is enough to leave the retry timer running.
    portTestFails = 1;
    frmdetect& w = detection();
    emit w.btnstartdf->Click();
    ASSERT_TRUE(w.rsttimer->isActive());

    // With the caption at Stop, this second click ends the retries rather than starting a scan.
    emit w.btnstartdf->Click();
    EXPECT_EQ(w.btnstartdf->Caption(), "Start Auto Detect Connected Phones");
    EXPECT_EQ(w.lstdf->count(), 0);
    EXPECT_FALSE(w.rsttimer->isActive() || w.progresstimer->isActive());
    EXPECT_TRUE(w.progressbar->isHidden());
    EXPECT_EQ(w.progressbar->Width(), 10);
    EXPECT_TRUE(w.btnstartdf->isEnabled());
    // No phone was probed, since every scan attempt was cut short or stopped.
    EXPECT_EQ(fake().callsOf("Connect"), 0);
}

TEST_F(DetectWindow, StopWhileAPortIsProbedEndsTheScanBeforeTheNextPort)
{
    existingPorts = {3, 5, 7};
    frmdetect& w = detection();
    bool startHeldBack = false;
    FakeSmsLibrary::Outcome stopNow;
    // Presses Stop while `Connect` on the first port is still in progress. The start button is
    // expected to be disabled until that probe returns.
    stopNow.during = [&] {
        emit w.btnstartdf->Click();
        startHeldBack = !w.btnstartdf->isEnabled();
        // A tick now would stack a scan on the waiting one.
        w.rsttimer_Timer();
    };
    stopNow.value = true;
    fake().script("Connect", stopNow);
    emit w.btnstartdf->Click();

    // Only COM3 was probed, and its phone was let go. COM5 and COM7 were never connected.
    EXPECT_EQ(fake().calls(), (QStringList{"Connect()", "Disconnect()"}));
    EXPECT_TRUE(startHeldBack);
    // Once the probe has returned, the start button is enabled again.
    EXPECT_TRUE(w.btnstartdf->isEnabled());
    EXPECT_EQ(w.btnstartdf->Caption(), "Start Auto Detect Connected Phones");
    EXPECT_EQ(w.lstdf->count(), 0);
    EXPECT_FALSE(w.rsttimer->isActive());
    EXPECT_FALSE(Forms::isLoaded<frmautodetect>());
    EXPECT_TRUE(dialogs.boxes().empty());
}

TEST_F(DetectWindow, ClosingTheDetectionWindowWhileAPortIsProbedEndsTheScan)
{
    existingPorts = {3, 5};
    frmdetect& w = detection();
    QPointer<frmdetect> window(&w);
    FakeSmsLibrary::Outcome closing;
    // Closes the detection window from inside the probe of COM3.
    closing.during = [&] { emit w.btnclose->Click(); };
    closing.value = true;
    fake().script("Connect", closing);
    emit w.btnstartdf->Click();

    // The phone that had answered is still disconnected, and no further port is probed.
    EXPECT_EQ(fake().calls(), (QStringList{"Connect()", "Disconnect()"}));
    EXPECT_FALSE(Forms::isLoaded<frmdetect>() || Forms::isLoaded<frmautodetect>());
    // The timers are stopped even though the window was unloaded mid-scan.
    EXPECT_FALSE(w.rsttimer->isActive() || w.progresstimer->isActive());
    flushDeletes();
    // The window object itself is deleted once pending deletions run.
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(dialogs.boxes().empty());
}

TEST_F(DetectWindow, ClosingTheSendWindowWhileAPortIsProbedCutsTheScanShort)
{
    existingPorts = {3, 5};
    frmdetect& w = detection();
    // The library is kept by pointer because its send window is unloaded during the probe.
    FakeSmsLibrary* library = &fake();
    QPointer<frmMain> main(&sendWindow());
    FakeSmsLibrary::Outcome closing;
    closing.during = [&] { Forms::unload<frmMain>(); };
    closing.value = true;
    library->script("Connect", closing);
    emit w.btnstartdf->Click();

    // The library outlived the probe, was let go of the phone, and goes with its window.
    EXPECT_EQ(library->calls(), (QStringList{"Connect()", "Disconnect()"}));
    // Only one library was made for this probe. After the flush it is gone along with its send
    // window.
    EXPECT_EQ(FakeSmsLibrary::made(), 1);
    flushDeletes();
    EXPECT_TRUE(main.isNull());
    EXPECT_EQ(FakeSmsLibrary::alive(), 0);
    // The retry timer takes the scan up again, with a new send window.
    EXPECT_TRUE(w.rsttimer->isActive());
    EXPECT_EQ(w.btnstartdf->Caption(), "Stop AutoDetecting");
    EXPECT_FALSE(Forms::isLoaded<frmautodetect>());
    // The next tick makes a second library for a new send window and scans both ports to the end.
    w.rsttimer_Timer();
    EXPECT_EQ(FakeSmsLibrary::made(), 2);
    EXPECT_EQ(entries(w.lstdf), (QStringList{" Fake Phone on COM3", " Fake Phone on COM5"}));
    EXPECT_TRUE(dialogs.boxes().empty());
}

TEST_F(DetectWindow, RunningBarGrowsInStepsOf25AndStartsAgainAfter3000)
{
    frmdetect& w = detection();
    // Starts from a width of 10. Each tick adds 25, so 120 ticks reach 3010, the first width above
    // 3000, while 119 ticks give 2985.
    w.progressbar->setWidth(10);
    int ticks = 0;
    while (w.progressbar->Width() <= 3000) {
        w.progresstimer_Timer();
        ++ticks;
    }
    EXPECT_EQ(ticks, 120);
    EXPECT_EQ(w.progressbar->Width(), 3010);
    // One more tick past 3000 sets the bar back to 10.
    w.progresstimer_Timer();
    EXPECT_EQ(w.progressbar->Width(), 10);
}

}  // namespace
