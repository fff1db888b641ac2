// Exit while the phone is asked: the program's own event loop runs, the real
// phone library talks to the simulated modem on ports/com5, and the process's
// quit is real. Whatever the phone is asked gets its answer, nothing more is
// started, no window goes while a handler of its own runs, and the loop ends
// with status 0.
#include "KestaTest.h"
#include "ModemSimulator.h"

#include "app/KestaSMS.h"
#include "app/Module1.h"
#include "controls/button/KestaButton.h"
#include "forms/Forms.h"
#include "messaging/MessageEditor.h"
#include "messaging/frmMain.h"
#include "phone/SmsLibrary.h"
#include "phone/frmModemInfo.h"
#include "phone/frmautodetect.h"
#include "phone/frmdetect.h"
#include "platform/SingleInstance.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {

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
    }

    // The program as the operator has it: the main window with the send window open in it.
    frmMain& sendWindow(int interval = 0)
    {
        main = &Forms::show<KestaSMS>();
        main->mnuNewSMS->trigger();
        frmMain& w = *Forms::find<frmMain>();
        w.txtSMSRetry->setText("0");
        w.txtTimeout->setText("5");
        w.txtSMSDelay->setText(QString::number(interval));
        emit w.cmdApplySettings->Click();
        return w;
    }

    // The operator presses `button` in the running program and chooses Exit once
    // the modem has been asked `command` (a command line, or "PDU" for a
    // message) for the `nth` time, while its answer is still on the way.
    // `window` is the window whose handler the button runs. Returns the status
    // the event loop ended with.
    int exitWhileAsked(KestaButton* button, Form* window, const QString& command, int nth = 1)
    {
        QObject::connect(&sim, &modemsim::ModemSimulator::received, main, [this, command, nth](const QString& line) {
            const bool asked = line == command || line.startsWith(command + QLatin1Char(' '));
            if (asked && ++askedTimes == nth) {
                exitChosen = true;
                QTimer::singleShot(150, main, [this] { main->mnuExit->trigger(); });
            }
        });
        // Destroyed before its handler returned: used after it was freed.
        QObject::connect(window, &QObject::destroyed, [this] { destroyedWhileRunning = !handlerReturned; });
        QTimer::singleShot(0, button, [this, button] {
            emit button->Click();
            handlerReturned = true;
        });
        // A program that does not end by itself is ended here, and fails.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(30000);
        return QApplication::exec();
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
    frmMain& batchReady(int interval = 0)
    {
        for (int i = 1; i <= 4; ++i)
            sql(R"(insert into smstable (id, name, "Mobile number", f1) values (?, ?, ?, 'Staff'))",
                {i, QStringLiteral("Member %1").arg(i), QStringLiteral("+44770090000%1").arg(i)});
        frmMain& w = sendWindow(interval);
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
};

TEST_F(QuitTest, ExitDuringABatchRecordsTheMessageWithThePhoneAndSendsNoMore)
{
    sim.config().sendDelayMs = 800;
    frmMain& w = batchReady();

    const int status = exitWhileAsked(w.cmdSendMsg, &w, QStringLiteral("PDU"), 2);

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

    const int status = exitWhileAsked(w.cmdSendMsg, &w, QStringLiteral("PDU"), 1);

    expectEndedCleanly(status);
    EXPECT_EQ(sim.messages().size(), 1);
    EXPECT_EQ(sqlRows("select counter, not_sent from sms_counter"), (QList<QVariantList>{{1, "-"}}));
    // Without waiting for the interval to end.
    EXPECT_LT(sinceStart.elapsed(), 4000);
}

TEST_F(QuitTest, ExitDuringADetectionScanLetsThePortItProbesAnswer)
{
    frmMain& w = sendWindow();
    // "Detect Phones" closes the open link first, so the scan connects afresh.
    emit w.btnsa->Click();
    frmdetect& detect = *Forms::find<frmdetect>();
    // The connect's first question, which puts the phone's answers in words.
    sim.config().slowAnswers.insert("ATV1", 600);
    const int status = exitWhileAsked(detect.btnstartdf, &detect, QStringLiteral("ATV1"));

    expectEndedCleanly(status);
    // The phone on the port being probed answered, and was set up as a connect
    // does: its model was read once for the send window, once for the scan.
    EXPECT_EQ(sim.commands().count(QStringLiteral("AT+CGMM")), 2) << sim.commands().join(' ').toStdString();
}

TEST_F(QuitTest, ExitWhileModemInformationFillsWaitsForTheAnswerAndAsksNoMore)
{
    sim.config().slowAnswers.insert("AT+CGSN", 800);
    frmMain& w = sendWindow();
    // What the IMEI box is given.
    QString imei;
    QObject::connect(&sim, &modemsim::ModemSimulator::received, [&](const QString& line) {
        if (frmModemInfo* info = Forms::find<frmModemInfo>(); info && line == "AT+CGSN")
            QObject::connect(info->txtIMEI, &QLineEdit::textChanged, [&](const QString& text) { imei = text; });
    });
    const int status = exitWhileAsked(w.cmdModemInformation, &w, QStringLiteral("AT+CGSN"));

    expectEndedCleanly(status);
    EXPECT_EQ(imei, sim.config().imei);
    EXPECT_FALSE(sim.commands().contains(QStringLiteral("AT+CIMI"))) << sim.commands().join(' ').toStdString();
}

TEST_F(QuitTest, ExitAfterABusyPhoneRunsNoHandlerOfTheWindowsItClosed)
{
    quitAfterTheBusyBox([this] { main->mnuExit->trigger(); });
}

TEST_F(QuitTest, TheCloseBoxAfterABusyPhoneRunsNoHandlerOfTheWindowsItClosed)
{
    quitAfterTheBusyBox([this] { main->close(); });
}

}  // namespace
