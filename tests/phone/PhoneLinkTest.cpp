// The send window's phone link and the modem information window, over a
// scripted phone library.
#include "PhoneWindowFixture.h"

#include "app/KestaSMS.h"
#include "app/Module1.h"
#include "controls/button/KestaButton.h"
#include "phone/TwipsBar.h"
#include "phone/frmModemInfo.h"
#include "phone/frmdetect.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <utility>

namespace {

using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

// Uses PhoneWindowTest unchanged. The fixture provides the scripted library fake() and the
// recorded message boxes in dialogs.
class PhoneLink : public PhoneWindowTest {};

TEST_F(PhoneLink, OpenTwiceTellsEachTimeAndKeepsTheModelInTheLabel)
{
    frmMain& form = sendWindow();
    fake().model = "Nokia 6230";
    emit form.cmdOpenCOMPort->Click();
    // The second click connects again rather than being skipped, so both boxes and both Connect
    // calls are expected.
    emit form.cmdOpenCOMPort->Click();

    ASSERT_EQ(dialogs.boxes().size(), 2u);
    for (const auto& box : dialogs.boxes()) {
        EXPECT_EQ(box.text, "Connected to Nokia 6230");
        EXPECT_EQ(box.title, "KestaSMS");
        EXPECT_EQ(box.icon, MsgIcon::Information);
        EXPECT_EQ(box.buttons, MsgButtons::OK);
    }
    // The label is "Connected To : " followed by the model, while the box says "Connected to "
    // followed by the model.
    EXPECT_EQ(form.lblphone->text(), "Connected To : Nokia 6230");
    EXPECT_EQ(fake().callsOf("Connect"), 2);
}

TEST_F(PhoneLink, OpenAndCloseThatFailGiveTheLibrarysReasonAndLeaveTheLabel)
{
    frmMain& form = sendWindow();
    // The failed outcome sets the error code and text, and makes the call return false.
    fake().script("Connect", FakeSmsLibrary::failed(5, "No phone answers on COM1", false));
    fake().script("Disconnect", FakeSmsLibrary::failed(7, "No link to a phone is open.", false));
    emit form.cmdOpenCOMPort->Click();
    emit form.cmdCloseCOMPort->Click();

    // Each failure shows "Error: " followed by the library's LastErrorText, in an information box.
    EXPECT_EQ(dialogs.texts(), (QStringList{"Error: No phone answers on COM1", "Error: No link to a phone is open."}));
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Information);
    EXPECT_EQ(form.lblphone->text(), "No Mobile Connected");
}

TEST_F(PhoneLink, CloseAfterOpenSaysSoAndClearsTheLabel)
{
    frmMain& form = sendWindow();
    emit form.cmdOpenCOMPort->Click();
    // Drops the open's box so that only the close's message is checked.
    dialogs.clear();
    emit form.cmdCloseCOMPort->Click();

    EXPECT_EQ(dialogs.texts(), QStringList{"Successfully closed the Mobile Connection."});
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Information);
    EXPECT_EQ(form.lblphone->text(), "No Mobile Connected");
}

TEST_F(PhoneLink, ActivatingTheWindowShowsAnAnsweringPhoneSilently)
{
    frmMain& form = sendWindow();
    fake().connectResult = false;
    // Activation tries Connect and sets the label from the result without showing any box.
    form.Form_Activate();
    EXPECT_EQ(form.lblphone->text(), "No Mobile Connected");

    fake().connectResult = true;
    form.Form_Activate();
    EXPECT_EQ(form.lblphone->text(), "Connected To : Fake Phone");
    EXPECT_TRUE(dialogs.boxes().empty());
}

TEST_F(PhoneLink, DetectWithAConnectedPhoneAsksFirstCancelThenOk)
{
    frmMain& form = sendWindow();
    // The label alone marks a phone as connected here; the test does not click Open first.
    form.lblphone->setText("Connected To : Fake Phone");
    fake().port = "COM4";
    fake().clearLog();

    dialogs.answer(MsgAnswer::Cancel);
    emit form.btnsa->Click();
    ASSERT_EQ(dialogs.boxes().size(), 1u);
    // The question is built from the model and the port the library reports.
    EXPECT_EQ(dialogs.last().text, "Fake Phone Already connected to COM4\nDo you want to Connect another phone ?");
    EXPECT_EQ(dialogs.last().buttons, MsgButtons::OKCancel);
    EXPECT_EQ(dialogs.last().icon, MsgIcon::None);
    EXPECT_EQ(dialogs.last().title, "KestaSMS");
    EXPECT_EQ(fake().callsOf("Disconnect"), 0);
    EXPECT_EQ(form.lblphone->text(), "Connected To : Fake Phone");
    // Cancel leaves the link, the label and the window set as they were.
    EXPECT_FALSE(Forms::isLoaded<frmdetect>());

    dialogs.answer(MsgAnswer::OK);
    emit form.btnsa->Click();
    // Each of the two clicks calls Connect before asking. Only the OK answer adds Disconnect.
    EXPECT_EQ(fake().calls(), (QStringList{"Connect()", "Connect()", "Disconnect()"}));
    EXPECT_EQ(form.lblphone->text(), "No Mobile Connected");
    ASSERT_TRUE(Forms::isLoaded<frmdetect>());
    EXPECT_TRUE(Forms::find<frmdetect>()->isVisible());
}

TEST_F(PhoneLink, DetectWithNoPhoneOpensTheDetectionWindowAtOnce)
{
    frmMain& form = sendWindow();
    fake().connectResult = false;
    emit form.btnsa->Click();
    // With no phone answering, nothing is asked and nothing is disconnected.
    EXPECT_TRUE(dialogs.boxes().empty());
    EXPECT_EQ(fake().callsOf("Disconnect"), 0);
    ASSERT_TRUE(Forms::isLoaded<frmdetect>());
    EXPECT_TRUE(Forms::find<frmdetect>()->isVisible());
}

TEST_F(PhoneLink, VersionButtonShowsTheLibrarysVersion)
{
    frmMain& form = sendWindow();
    fake().version = "2.5";
    emit form.cmdVersion->Click();
    EXPECT_EQ(dialogs.texts(), QStringList{"The Version is: 2.5"});
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Information);
}

// ---- Modem information ---------------------------------------------------------

TEST_F(PhoneLink, ModemInformationFillsTheBoxesInOrderUnderAWaitTitle)
{
    frmMain& form = sendWindow();
    FakeSmsLibrary& f = fake();
    // A level of 0 still shows as "0" in the text box, though it hides the bar (see the next
    // test).
    f.batteryLevel = 0;
    f.imei = "490154203237518";
    f.imsi = "262011234567890";
    f.manufacturer = "Kesta Devices";
    f.model = "KM-100";
    f.firmware = "1.02";
    f.signalStrength = 65;
    f.networkInfo = "Simnet";
    f.smsSupported = false;
    QString titleWhileFilling;
    FakeSmsLibrary::Outcome imei;
    // Captures the title while Imei is being read, in the middle of filling, to show the wait
    // title is up then.
    imei.during = [&] { titleWhileFilling = Forms::find<frmModemInfo>()->windowTitle(); };
    f.script("Imei", imei);
    f.clearLog();

    emit form.cmdModemInformation->Click();

    // BatteryLevel is read twice: once for the text box and once for the bar.
    EXPECT_EQ(f.log(), (QStringList{"BatteryLevel", "BatteryLevel", "Imei", "Imsi", "Manufacturer", "Model",
                                    "Firmware", "SignalStrength", "NetworkInfo", "SmsSupported"}));
    frmModemInfo& info = *Forms::find<frmModemInfo>();
    EXPECT_EQ(titleWhileFilling, "Please wait...");
    EXPECT_EQ(info.windowTitle(), "Modem Information");
    EXPECT_TRUE(info.isVisible());
    EXPECT_EQ(info.txtBatteryLevel->text(), "0");
    EXPECT_EQ(info.txtIMEI->text(), "490154203237518");
    EXPECT_EQ(info.txtIMSI->text(), "262011234567890");
    EXPECT_EQ(info.txtManufacturer->text(), "Kesta Devices");
    EXPECT_EQ(info.txtModel->text(), "KM-100");
    EXPECT_EQ(info.txtFirmware->text(), "1.02");
    EXPECT_EQ(info.txtSignalStrength->text(), "65");
    EXPECT_EQ(info.txtNetworkInfo->text(), "Simnet");
    // The boolean is shown as "False".
    EXPECT_EQ(info.txtSMSSupported->text(), "False");
    EXPECT_TRUE(dialogs.boxes().empty());
}

TEST_F(PhoneLink, BatteryBarFollowsTheLevelReadAtLoad)
{
    struct Case {
        int level;
        bool shown;
        int width;
        QString percent;
    };
    // The bar is the level times 23.85, rounded half to even, held between 0 and 2385. For
    // example, -5 gives -119.25, which is held to 0.
    const Case cases[] = {
        {0, false, 2385, ""},       // no bar at all
        {40, true, 954, "40 %"},    // 40 x 23.85
        {100, true, 2385, "100 %"}, // the full width
        {10, true, 238, "10 %"},    // 238.5, half to even
        {30, true, 716, "30 %"},    // 715.5, half to even
        {150, true, 2385, "150 %"}, // held to the bar
        {-5, true, 0, "-5 %"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        frmMain& form = sendWindow();
        fake().batteryLevel = c.level;
        emit form.cmdModemInformation->Click();
        frmModemInfo& info = *Forms::find<frmModemInfo>();
        // Level 0 hides the bar and leaves the percent label empty. Every other level shows both.
        EXPECT_EQ(!info.scroll->isHidden(), c.shown);
        if (c.shown) {
            EXPECT_EQ(info.scroll->Width(), c.width);
        }
        EXPECT_EQ(info.percent->text(), c.percent);
        EXPECT_EQ(info.txtBatteryLevel->text(), QString::number(c.level));
        // Both windows are unloaded and the deletes flushed, so the next case loads fresh windows.
        // The bar is set only at load.
        Forms::unload(&info);
        Forms::unload(&form);
        flushDeletes();
    }
}

TEST_F(PhoneLink, AnOpenModemWindowIsFilledAgainButKeepsItsBar)
{
    frmMain& form = sendWindow();
    fake().batteryLevel = 40;
    fake().imei = "111";
    emit form.cmdModemInformation->Click();
    fake().batteryLevel = 100;
    fake().imei = "222";
    emit form.cmdModemInformation->Click();

    frmModemInfo& info = *Forms::find<frmModemInfo>();
    // The bar and its percent keep the 40 from the first load. The text boxes show the second
    // read.
    EXPECT_EQ(info.scroll->Width(), 954);
    EXPECT_EQ(info.percent->text(), "40 %");
    EXPECT_EQ(info.txtBatteryLevel->text(), "100");
    EXPECT_EQ(info.txtIMEI->text(), "222");
}

TEST_F(PhoneLink, ExitWhileTheBatteryIsAskedAsksNothingMore)
{
    // Exit is chosen during the first read in one round and during the second read in the other.
    for (const int asked : {1, 2}) {
        SCOPED_TRACE(asked);
        Forms::get<KestaSMS>();
        frmMain& form = sendWindow();
        // Exit is chosen while the phone answers the battery level for the `asked`th time.
        int reads = 0;
        FakeSmsLibrary::Outcome level = FakeSmsLibrary::ok(40);
        level.during = [&] {
            if (++reads == asked)
                Forms::find<KestaSMS>()->mnuExit_Click();
        };
        fake().setDefault("BatteryLevel", level);
        emit form.cmdModemInformation->Click();
        // After Exit, no further BatteryLevel read happens: reads stops at the round's value.
        EXPECT_EQ(reads, asked);
        for (Form* window : Forms::loaded())
            Forms::unload(window);
        flushDeletes();
        // Releases the instance lock, so the second round starts from the same state as the first.
        Module1::releaseInstanceLock();
    }
}

TEST_F(PhoneLink, ModemWindowTakesTheFocusBackUntilClosed)
{
    frmMain& form = sendWindow();
    form.show();
    emit form.cmdModemInformation->Click();
    frmModemInfo& info = *Forms::find<frmModemInfo>();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&info));

    form.activateWindow();
    QTest::qWait(50);
    // Activating the send window does not hold: the modem window becomes the active one again.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&info));
    EXPECT_EQ(QApplication::activeWindow(), &info);

    // Closing it gives the send window back, enabled.
    form.setEnabled(false);
    emit info.cmdclose->Click();
    EXPECT_FALSE(Forms::isLoaded<frmModemInfo>());
    EXPECT_TRUE(form.isEnabled());
}

// Counts how often a window becomes the active one.
class ActivationCount : public QObject {
public:
    explicit ActivationCount(QWidget* window) { window->installEventFilter(this); }
    int count = 0;

protected:
    // Counts WindowActivate and returns false, so the event still reaches the window.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::WindowActivate)
            ++count;
        return false;
    }
};

TEST_F(PhoneLink, TwoWindowsThatKeepTheFocusLeaveItToEachOther)
{
    frmMain& form = sendWindow();
    form.show();
    emit form.cmdModemInformation->Click();
    frmModemInfo& info = *Forms::find<frmModemInfo>();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&info));
    // Counting starts after the modem window is already active, so only later reactivations are
    // counted.
    ActivationCount infoActivations(&info);

    // No phone answers: "Detect Phones" opens the detection window at once.
    fake().connectResult = false;
    emit form.btnsa->Click();
    frmdetect& detection = *Forms::find<frmdetect>();
    ActivationCount detectionActivations(&detection);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&detection));
    QTest::qWait(300);
    EXPECT_EQ(QApplication::activeWindow(), &detection);
    // The older modem window never takes the focus back, and the newer one is activated only once.
    // The two do not take the focus back and forth.
    EXPECT_EQ(infoActivations.count, 0);
    EXPECT_EQ(detectionActivations.count, 1);

    // Another window of the program, though, is not given the focus.
    form.activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &detection; }, 3000));
    QTest::qWait(200);
    EXPECT_EQ(QApplication::activeWindow(), &detection);
}

TEST_F(PhoneLink, AWindowThatKeepsTheFocusLeavesItToOtherPrograms)
{
    KestaSMS& main = Forms::show<KestaSMS>();
    main.mnuNewSMS->trigger();
    emit sendWindow().cmdModemInformation->Click();
    frmModemInfo& info = *Forms::find<frmModemInfo>();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&info));
    // The window keeps the focus by taking it back, not by being a stay-on-top window.
    EXPECT_FALSE(info.windowFlags() & Qt::WindowStaysOnTopHint);

    // A window that is no widget of the program stands in for another program's.
    QWindow elsewhere;
    elsewhere.show();
    elsewhere.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    QTest::qWait(100);
    EXPECT_EQ(QGuiApplication::focusWindow(), &elsewhere);
    // A window that is not one of the program's widgets keeps the focus; the modem window leaves
    // it alone.
    EXPECT_FALSE(info.isActiveWindow());

    // Back in the program by way of another of its windows: that is a switch between them.
    main.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&info));
}

// Runs `what` once, queued, when the window stops being the active one.
class OnDeactivation : public QObject {
public:
    OnDeactivation(QWidget* window, std::function<void()> what) : what_(std::move(what))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // std::exchange leaves what_ empty, so the action runs only on the first deactivation.
        if (event->type() == QEvent::WindowDeactivate && what_)
            QTimer::singleShot(0, std::exchange(what_, nullptr));
        return false;
    }

private:
    std::function<void()> what_;
};

TEST_F(PhoneLink, ModemAndDetectionWindowsStandOverTheMainWindowNewestInFront)
{
    KestaSMS& main = Forms::show<KestaSMS>();
    main.move(100, 50);  // not where a window centred on the screen would be
    main.mnuNewSMS->trigger();
    frmMain& form = sendWindow();
    // Within 2 pixels, measured as the Manhattan distance between the two frame centres.
    const auto expectOverMain = [&](const QWidget& w) {
        EXPECT_LE((w.frameGeometry().center() - main.frameGeometry().center()).manhattanLength(), 2)
            << w.windowTitle().toStdString();
    };

    fake().connectResult = false;
    emit form.btnsa->Click();
    frmdetect& detection = *Forms::find<frmdetect>();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&detection));
    expectOverMain(detection);

    // The operator clicks "Modem Information" in the main window: the click comes
    // just after the detection window lost the focus, before it takes it back.
    OnDeactivation click(&detection, [&] { emit form.cmdModemInformation->Click(); });
    main.activateWindow();
    QTest::qWait(300);
    frmModemInfo* info = Forms::find<frmModemInfo>();
    ASSERT_NE(info, nullptr);
    expectOverMain(*info);
    // The newest window is in front and active.
    EXPECT_EQ(QApplication::activeWindow(), info);
    // Over the newer window the older one no longer takes the focus back.
    detection.activateWindow();
    // However slowly the windows settle (a sanitizer build), they settle on the newer one and stay.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == info; }, 3000));
    QTest::qWait(200);
    EXPECT_EQ(QApplication::activeWindow(), info);

    // Each, closed, leaves the focus to the window below it.
    emit info->cmdclose->Click();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&detection));
    emit detection.btnclose->Click();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&main));
    // Once both windows close, the main window returns with the send window still its active MDI
    // subwindow.
    EXPECT_EQ(main.mdiArea->activeSubWindow(), form.subWindow());
}

TEST_F(PhoneLink, ClosingTheModemWindowAfterTheSendWindowLoadsNothing)
{
    frmMain& form = sendWindow();
    emit form.cmdModemInformation->Click();
    // The exit unloads every window in load order: the send window goes first.
    Forms::unload(&form);
    Forms::unload<frmModemInfo>();
    EXPECT_FALSE(Forms::isLoaded<frmMain>());
    EXPECT_TRUE(Forms::loaded().empty());
}

// ---- Modem terminal --------------------------------------------------------------

TEST_F(PhoneLink, TerminalSendsTheLastLineOnEnterAndShowsTheReply)
{
    frmMain& form = sendWindow();
    // The reply arrives with CRLF line ends. It is shown with plain newlines.
    fake().script("SendCommand", FakeSmsLibrary::ok("+CSQ: 20,99\r\nOK"));
    form.txtTerminal->setPlainText("ATI\nATE0\nAT+CSQ");
    // The cursor is at the start, yet the last line, not the cursor's line, is the one sent.
    form.txtTerminal->moveCursor(QTextCursor::Start);
    QTest::keyClick(form.txtTerminal, Qt::Key_Return);

    EXPECT_EQ(fake().calls(), QStringList{"SendCommand(AT+CSQ)"});
    // The reply follows, and the key itself then starts a new line at the end.
    EXPECT_EQ(form.txtTerminal->toPlainText(), "ATI\nATE0\nAT+CSQ\n+CSQ: 20,99\nOK\n");
    EXPECT_TRUE(form.txtTerminal->isEnabled());
    EXPECT_TRUE(dialogs.boxes().empty());
}

TEST_F(PhoneLink, TerminalShowsTheLibrarysErrorAndSendsNothingForAnEmptyLine)
{
    frmMain& form = sendWindow();
    // The last argument is the value SendCommand returns on this failure.
    fake().script("SendCommand", FakeSmsLibrary::failed(3, "The phone answered ERROR while running AT+FOO.", ""));
    form.txtTerminal->setPlainText("AT+FOO");
    form.txtTerminal->moveCursor(QTextCursor::End);
    QTest::keyClick(form.txtTerminal, Qt::Key_Return);
    ASSERT_EQ(dialogs.boxes().size(), 1u);
    EXPECT_EQ(dialogs.last().text, "The phone answered ERROR while running AT+FOO.");
    EXPECT_EQ(dialogs.last().icon, MsgIcon::None);
    // On failure, only the Return's newline is added. The error appears in a box with no icon, not
    // in the terminal.
    EXPECT_EQ(form.txtTerminal->toPlainText(), "AT+FOO\n");

    // Now the last line is empty; other keys only type.
    QTest::keyClick(form.txtTerminal, Qt::Key_Return);
    QTest::keyClicks(form.txtTerminal, "AT");
    // Return on an empty last line sends nothing, and typing never sends.
    EXPECT_EQ(fake().callsOf("SendCommand"), 1);
    EXPECT_EQ(form.txtTerminal->toPlainText(), "AT+FOO\n\nAT");
    EXPECT_EQ(dialogs.boxes().size(), 1u);
}

}  // namespace
