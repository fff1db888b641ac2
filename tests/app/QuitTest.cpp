// Exit while the phone is asked: the program's own event loop runs, the real
// phone library talks to the simulated modem on ports/com5, and the process's
// quit is real. A message the phone has gets its answer; any other wait for
// the phone ends at once. Nothing more is started, no window goes while a
// handler of its own runs, and the loop ends with status 0. Closing the window
// that asked ends its own wait as quickly, without a box.
#include "KestaTest.h"
#include "ModemSimulator.h"

#include "app/KestaSMS.h"
#include "app/Module1.h"
#include "controls/button/KestaButton.h"
#include "forms/Forms.h"
#include "messaging/MessageEditor.h"
#include "messaging/frmMain.h"
#include "phone/GsmSmsLibrary.h"
#include "phone/SmsLibrary.h"
#include "phone/frmModemInfo.h"
#include "phone/frmautodetect.h"
#include "phone/frmdetect.h"
#include "platform/SingleInstance.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {

// An answer that never comes while a test runs.
constexpr int kNever = 600000;
// "SMS Timeout" at its maximum.
constexpr int kLongestTimeout = 60;
// How soon the program ends once a wait without a message of ours is cut
// short: far below the time-out, yet reached on a busy machine.
constexpr qint64 kPromptlyMs = 10000;

enum class Quit { Exit, CloseBox };

class QuitTest : public KestaTest {
protected:
    void SetUp() override
    {
        KestaTest::SetUp();
        setSmsLibraryFactory({});
        frmautodetect::setPortTest([](qint32 n) { return n == 5; });
        Module1::SendingRunning = 1;
        QString error;
        ASSERT_TRUE(sim.start(&error)) << error.toStdString();
        ASSERT_TRUE(sim.linkAs(QDir(programFolder()).filePath("ports/com5"), &error)) << error.toStdString();
        sql("update settings set port = 'COM5'");
    }

    void TearDown() override
    {
        KestaTest::TearDown();
        frmautodetect::setPortTest({});
        setSmsLibraryFactory({});
    }

    // The send window's library waits up to 60 s from the start, its connect on opening included.
    static void longestTimeoutFromTheStart()
    {
        setSmsLibraryFactory([] {
            auto library = std::make_unique<GsmSmsLibrary>();
            library->setTimeout(kLongestTimeout);
            return library;
        });
    }

    // The program as the operator has it: the main window with the send window open in it.
    frmMain& sendWindow(int interval = 0, int timeout = 5)
    {
        main = &Forms::show<KestaSMS>();
        main->mnuNewSMS->trigger();
        frmMain& w = *Forms::find<frmMain>();
        w.txtSMSRetry->setText("0");
        w.txtTimeout->setText(QString::number(timeout));
        w.txtSMSDelay->setText(QString::number(interval));
        emit w.cmdApplySettings->Click();
        return w;
    }

    // The operator presses `button` in the running program and chooses Exit once
    // the modem has been asked `command` (a command line, or "PDU" for a
    // message) for the `nth` time, while its answer is still on the way.
    // Returns the status the event loop ended with.
    int exitWhileAsked(KestaButton* button, const QString& command, int nth = 1)
    {
        return quitWhileAsked([button] { emit button->Click(); }, command, nth, Quit::Exit);
    }

    // The operator does `press` in the running program and ends it by `quit`
    // once the modem has been asked `command` for the `nth` time from now.
    // `quitTook` is how long the program took to end from then. A window
    // destroyed before the handler `press` ran had returned was used after it
    // was freed.
    int quitWhileAsked(const std::function<void()>& press, const QString& command, int nth, Quit quit)
    {
        QObject::connect(&sim, &modemsim::ModemSimulator::received, main, [this, command, nth, quit](const QString& line) {
            const bool asked = line == command || line.startsWith(command + QLatin1Char(' '));
            if (asked && ++askedTimes == nth) {
                exitChosen = true;
                QTimer::singleShot(150, main, [this, quit] {
                    boxesBeforeQuit = dialogs.boxes().size();
                    for (Form* window : Forms::loaded())
                        QObject::connect(window, &QObject::destroyed, [this] {
                            destroyedWhileRunning = destroyedWhileRunning || !handlerReturned;
                        });
                    sinceQuit.start();
                    if (quit == Quit::Exit)
                        main->mnuExit->trigger();
                    else
                        main->close();
                });
            }
        });
        QTimer::singleShot(0, main, [this, press] {
            press();
            handlerReturned = true;
        });
        // A program that does not end by itself is ended here, and fails.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(30000);
        const int status = QApplication::exec();
        quitTook = sinceQuit.isValid() ? sinceQuit.elapsed() : -1;
        return status;
    }

    void expectEndedCleanly(int status)
    {
        EXPECT_TRUE(exitChosen);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(handlerReturned);
        EXPECT_FALSE(destroyedWhileRunning);
        EXPECT_TRUE(Forms::loaded().empty());
        // A new copy may start.
        platform::SingleInstance next(QDir(programFolder()).filePath(QStringLiteral("kestasms.lock")));
        EXPECT_TRUE(next.tryAcquire());
    }

    // The send window, with the group "Staff" of four members chosen and a message written.
    frmMain& batchReady(int interval = 0, int timeout = 5)
    {
        for (int i = 1; i <= 4; ++i)
            sql(R"(insert into smstable (id, name, "Mobile number", f1) values (?, ?, ?, 'Staff'))",
                {i, QStringLiteral("Member %1").arg(i), QStringLiteral("+44770090000%1").arg(i)});
        frmMain& w = sendWindow(interval, timeout);
        w.txtUnicode->setText("Closing early today");
        w.Combo1->setCurrentIndex(w.Combo1->findText("Staff"));
        emit w.Combo1->activated(w.Combo1->currentIndex());
        return w;
    }

    // The send window opens and connects a slow phone; "Send SMS" pressed
    // meanwhile says the phone is busy. Once the connect has ended, the
    // operator edits "Select Port:" and, with the focus still there, `quit`
    // ends the program, which ends cleanly.
    void quitAfterTheBusyBox(const std::function<void()>& quit)
    {
        sim.config().slowAnswers.insert("ATV1", 1500);
        main = &Forms::show<KestaSMS>();
        EXPECT_TRUE(QTest::qWaitForWindowActive(main));
        QTimer::singleShot(0, main, [this, quit] {
            QTimer::singleShot(300, main, [] {
                if (frmMain* w = Forms::find<frmMain>())
                    emit w->cmdSendMsg->Click();
            });
            main->mnuNewSMS->trigger();
            frmMain* w = Forms::find<frmMain>();
            ASSERT_NE(w, nullptr);
            EXPECT_TRUE(QTest::qWaitFor([w] { return w->lblphone->text().startsWith("Connected To : "); }, 20000));
            EXPECT_TRUE(dialogs.texts().filter("The phone is busy").size() == 1) << dialogs.texts().join('|').toStdString();
            w->cboPort->setFocus();
            EXPECT_TRUE(QTest::qWaitFor([w] { return w->cboPort->hasFocus(); }, 10000));
            // The operator types another port, one of the list's.
            w->cboPort->lineEdit()->selectAll();
            QTest::keyClicks(w->cboPort->lineEdit(), "COM7");
            EXPECT_EQ(w->cboPort->currentText(), "COM7");
            EXPECT_NE(w->cboPort->itemText(w->cboPort->currentIndex()), "COM7");
            exitChosen = true;
            quit();
        });
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(60000);
        EXPECT_EQ(QApplication::exec(), 0);
        EXPECT_TRUE(exitChosen);
        EXPECT_TRUE(Forms::loaded().empty());
    }

    modemsim::ModemSimulator sim;
    KestaSMS* main = nullptr;
    int askedTimes = 0;
    bool exitChosen = false;
    bool handlerReturned = false;
    bool destroyedWhileRunning = false;
    QElapsedTimer sinceQuit;
    qint64 quitTook = -1;
    std::size_t boxesBeforeQuit = 0;
};

TEST_F(QuitTest, ExitDuringABatchRecordsTheMessageWithThePhoneAndSendsNoMore)
{
    sim.config().sendDelayMs = 800;
    frmMain& w = batchReady();

    const int status = exitWhileAsked(w.cmdSendMsg, QStringLiteral("PDU"), 2);

    expectEndedCleanly(status);
    // The second message was with the phone as Exit was chosen: it got its
    // answer and counts as sent; the third was never started.
    EXPECT_EQ(sim.messages().size(), 2);
    EXPECT_EQ(sqlRows("select counter, not_sent from sms_counter"), (QList<QVariantList>{{2, "-"}}));
}

TEST_F(QuitTest, ExitDuringTheIntervalSendsNoMore)
{
    // The first message is answered at once; Exit comes while the 5 s between messages run.
    frmMain& w = batchReady(5);
    QElapsedTimer sinceStart;
    sinceStart.start();

    const int status = exitWhileAsked(w.cmdSendMsg, QStringLiteral("PDU"), 1);

    expectEndedCleanly(status);
    EXPECT_EQ(sim.messages().size(), 1);
    EXPECT_EQ(sqlRows("select counter, not_sent from sms_counter"), (QList<QVariantList>{{1, "-"}}));
    // Without waiting for the interval to end.
    EXPECT_LT(sinceStart.elapsed(), 4000);
}

TEST_F(QuitTest, ExitWhileAnInstantMessageWaitsOutTheIntervalSendsNothingMore)
{
    frmMain& w = sendWindow(60, kLongestTimeout);
    w.chkim->setChecked(true);
    w.chkim_Click();
    w.txtimno->setText("+447700900001");
    w.txtUnicode->setText("Closing early today");
    emit w.cmdSendMsg->Click();
    ASSERT_EQ(sim.messages().size(), 1);
    ASSERT_EQ(dialogs.texts(), QStringList{"Massege Sent to +447700900001"});

    // The next waits for the 60 s between messages; Exit comes once it has connected.
    const int status = exitWhileAsked(w.cmdSendMsg, QStringLiteral("ATV1"));

    expectEndedCleanly(status);
    EXPECT_LT(quitTook, kPromptlyMs);
    EXPECT_EQ(sim.messages().size(), 1);
    EXPECT_EQ(dialogs.boxes().size(), boxesBeforeQuit) << dialogs.texts().join('|').toStdString();
}

// What the operator starts that waits for a phone that never answers, with
// "SMS Timeout" at its 60 s maximum.
enum class Work { ActivationConnect, Open, SendSmsConnect, DetectionScan, ModemInfoBattery, ModemInfoImei };

struct NeverAnswered {
    const char* name;
    Work work;
    Quit quit;
};

void PrintTo(const NeverAnswered& c, std::ostream* os)
{
    *os << c.name;
}

class QuitWhileNeverAnswered : public QuitTest, public ::testing::WithParamInterface<NeverAnswered> {
protected:
    // Brings the program to where the operator starts the work; returns what
    // he then does, and in `asked` the command the phone never answers.
    std::function<void()> arrange(Work work, QString& asked)
    {
        asked = QStringLiteral("ATQ0");  // a connect's first question
        switch (work) {
        case Work::ActivationConnect:
            // The send window connects as it first opens, before its settings can be applied.
            longestTimeoutFromTheStart();
            sim.config().firstReplyDelayMs = kNever;
            main = &Forms::show<KestaSMS>();
            return [this] { main->mnuNewSMS->trigger(); };
        case Work::Open:
            sendWindow(0, kLongestTimeout);
            sim.config().slowAnswers.insert("ATQ0", kNever);
            return [] { emit Forms::find<frmMain>()->cmdOpenCOMPort->Click(); };
        case Work::SendSmsConnect:
            batchReady(0, kLongestTimeout);
            sim.config().slowAnswers.insert("ATQ0", kNever);
            return [] { emit Forms::find<frmMain>()->cmdSendMsg->Click(); };
        case Work::DetectionScan: {
            frmMain& w = sendWindow(0, kLongestTimeout);
            // "Detect Phones" asks whether to let the connected phone go (OK), then opens the detection window.
            emit w.btnsa->Click();
            sim.config().slowAnswers.insert("ATQ0", kNever);
            return [] { emit Forms::find<frmdetect>()->btnstartdf->Click(); };
        }
        case Work::ModemInfoBattery:
        case Work::ModemInfoImei:
            sendWindow(0, kLongestTimeout);
            asked = work == Work::ModemInfoBattery ? QStringLiteral("AT+CBC") : QStringLiteral("AT+CGSN");
            sim.config().slowAnswers.insert(asked.toLatin1(), kNever);
            return [] { emit Forms::find<frmMain>()->cmdModemInformation->Click(); };
        }
        return {};
    }
};

TEST_P(QuitWhileNeverAnswered, EndsTheWaitAtOnceWithoutABoxAndTheProgramWithIt)
{
    QString asked;
    const std::function<void()> press = arrange(GetParam().work, asked);
    ASSERT_TRUE(press);

    const int status = quitWhileAsked(press, asked, 1, GetParam().quit);

    expectEndedCleanly(status);
    EXPECT_GE(quitTook, 0);
    EXPECT_LT(quitTook, kPromptlyMs);
    // No box says that the phone did not answer.
    EXPECT_EQ(dialogs.boxes().size(), boxesBeforeQuit) << dialogs.texts().join('|').toStdString();
    EXPECT_TRUE(sim.messages().isEmpty());
    EXPECT_EQ(sqlValue("select count(*) from sms_counter").toInt(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Waits, QuitWhileNeverAnswered,
    ::testing::Values(NeverAnswered{"ExitWhileTheSendWindowConnectsAsItOpens", Work::ActivationConnect, Quit::Exit},
                      NeverAnswered{"CloseBoxWhileTheSendWindowConnectsAsItOpens", Work::ActivationConnect, Quit::CloseBox},
                      NeverAnswered{"ExitWhileOpenConnects", Work::Open, Quit::Exit},
                      NeverAnswered{"ExitWhileSendSmsConnectsBeforeTheBatch", Work::SendSmsConnect, Quit::Exit},
                      NeverAnswered{"ExitDuringTheDetectionScan", Work::DetectionScan, Quit::Exit},
                      NeverAnswered{"CloseBoxDuringTheDetectionScan", Work::DetectionScan, Quit::CloseBox},
                      NeverAnswered{"ExitWhileModemInformationAsksTheBattery", Work::ModemInfoBattery, Quit::Exit},
                      NeverAnswered{"ExitWhileModemInformationAsksTheImei", Work::ModemInfoImei, Quit::Exit},
                      NeverAnswered{"CloseBoxWhileModemInformationAsksTheImei", Work::ModemInfoImei, Quit::CloseBox}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QuitTest, ExitAfterABusyPhoneRunsNoHandlerOfTheWindowsItClosed)
{
    quitAfterTheBusyBox([this] { main->mnuExit->trigger(); });
}

TEST_F(QuitTest, TheCloseBoxAfterABusyPhoneRunsNoHandlerOfTheWindowsItClosed)
{
    quitAfterTheBusyBox([this] { main->close(); });
}

// The operator closes a window once the modem has been asked `command`, by
// `close`; `sinceClosed` runs from then.
class ClosingWhileAsked : public QuitTest {
protected:
    void closeWhenAsked(const QString& command, const std::function<void()>& close)
    {
        QObject::connect(&sim, &modemsim::ModemSimulator::received, &sim, [this, command, close](const QString& line) {
            if (line != command || sinceClosed.isValid())
                return;
            QTimer::singleShot(150, &sim, [this, close] {
                sinceClosed.start();
                close();
            });
        });
    }

    QElapsedTimer sinceClosed;
};

TEST_F(ClosingWhileAsked, TheSendWindowWhileItConnectsAsItOpens)
{
    longestTimeoutFromTheStart();
    sim.config().firstReplyDelayMs = kNever;
    main = &Forms::show<KestaSMS>();
    closeWhenAsked("ATQ0", [] { Forms::find<frmMain>()->close(); });
    // Opening the window connects the phone; the menu command returns once that has ended.
    main->mnuNewSMS->trigger();

    ASSERT_TRUE(sinceClosed.isValid());
    EXPECT_LT(sinceClosed.elapsed(), kPromptlyMs);
    EXPECT_FALSE(SmsLibrary::exchanging());
    EXPECT_FALSE(Forms::isLoaded<frmMain>());
    EXPECT_TRUE(dialogs.boxes().empty()) << dialogs.texts().join('|').toStdString();
}

TEST_F(ClosingWhileAsked, TheModemInformationWindowWhileTheImeiIsAsked)
{
    frmMain& w = sendWindow(0, kLongestTimeout);
    ASSERT_EQ(w.lblphone->text(), "Connected To : KM-100");
    sim.config().slowAnswers.insert("AT+CGSN", 4000);
    closeWhenAsked("AT+CGSN", [] { Forms::find<frmModemInfo>()->close(); });
    emit w.cmdModemInformation->Click();

    ASSERT_TRUE(sinceClosed.isValid());
    EXPECT_LT(sinceClosed.elapsed(), 2000);  // not even the IMEI's own answer was awaited
    EXPECT_FALSE(Forms::isLoaded<frmModemInfo>());
    EXPECT_FALSE(sim.commands().contains("AT+CIMI")) << sim.commands().join(' ').toStdString();
    EXPECT_TRUE(dialogs.boxes().empty()) << dialogs.texts().join('|').toStdString();

    // The link stays open, and each answer goes to its own question once the IMEI's has come.
    sim.config().slowAnswers.clear();
    emit w.cmdModemInformation->Click();
    frmModemInfo& info = *Forms::find<frmModemInfo>();
    EXPECT_EQ(info.txtIMEI->text(), sim.config().imei);
    EXPECT_EQ(info.txtIMSI->text(), sim.config().imsi);
    EXPECT_EQ(info.txtModel->text(), "KM-100");
    EXPECT_EQ(info.windowTitle(), "Modem Information");
}

}  // namespace
