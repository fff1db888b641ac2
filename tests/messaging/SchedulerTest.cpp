#include "SendWindowFixture.h"
#include "SlowInserts.h"
#include "VcfListing.h"

#include "app/KestaSMS.h"
#include "app/Module1.h"
#include "controls/button/KestaButton.h"
#include "messaging/MessageEditor.h"
#include "messaging/frmsdul.h"
#include "phonebook/add_entry.h"
#include "platform/Clock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

namespace {

using platform::MsgButtons;
using platform::MsgIcon;

const QString kNotScheduled = "Not Scheduled";

class SchedulerTest : public SendWindowTest {
protected:
    void SetUp() override
    {
        SendWindowTest::SetUp();
        Module1::SendingRunning = 1;
        platform::setClock([this] { return clock; });
    }

    void TearDown() override
    {
        SendWindowTest::TearDown();
        platform::setClock({});
    }

    // A send window ready to send "Hello" to one typed number.
    frmMain& instantSend()
    {
        frmMain& w = load();
        w.txtUnicode->setText("Hello");
        w.chkim->setChecked(true);
        w.chkim_Click();
        w.txtimno->setText("01234567890");
        // When each send happened, by the test's clock.
        FakeSmsLibrary::Outcome recorded;
        recorded.during = [this] { sentAt << clock; };
        fake().setDefault("SendSms", recorded);
        return w;
    }

    // The scheduler as the operator first sees it: loaded, then activated.
    frmsdul& open()
    {
        frmsdul& s = Forms::show<frmsdul>();
        s.Form_Activate();
        dialogs.clear();
        return s;
    }

    // The alarm check as its timer would run it, every 500 ms of the clock.
    void alarmTicks(frmsdul& s, int ticks)
    {
        for (int i = 0; i < ticks; ++i) {
            clock = clock.addMSecs(500);
            if (s.tmralarm->isActive())
                s.tmralarm_Timer();
        }
    }

    // The countdown ticked with hours and minutes typed in.
    static void armCountdown(frmsdul& s, const QString& hours, const QString& minutes)
    {
        s.cmbhr->setEditText(hours);
        s.cmbmnts->setEditText(minutes);
        s.chktmr->setChecked(true);
    }

    // One countdown tick, when its timer runs.
    static void countdownTick(frmsdul& s)
    {
        if (s.tmrtmr->isActive())
            s.tmrtmr_Timer();
    }

    static std::vector<bool> enabled(const frmsdul& s)
    {
        return {s.chksdl->isEnabled(), s.chktmr->isEnabled(), s.dtpkr->isEnabled(), s.cmbhr->isEnabled(),
                s.cmbmnts->isEnabled()};
    }

    QDateTime clock{QDate(2026, 1, 5), QTime(10, 0, 0, 250)};
    QList<QDateTime> sentAt;
};

TEST_F(SchedulerTest, ScheduleButtonMakesTheSendsChecksInOrderAndSendsNothing)
{
    addContact(1, "Ann", "0711111111", "Team");
    struct Case {
        const char* name;
        std::function<void(frmMain&)> arrange;
        QString refusal;  // empty: the scheduler opens
        MsgIcon icon;
    };
    const QString invalid = "Please enter valid mobile no to send Instant SMS";
    const std::vector<Case> cases = {
        {"no phone", [this](frmMain&) { fake().script("Connect", FakeSmsLibrary::failed(1, "none", false)); },
         "Please connect mobile phone first to send sms.", MsgIcon::Critical},
        {"blank message", [](frmMain& w) { w.txtUnicode->setText("   "); }, "Please Enter SMS to send",
         MsgIcon::None},
        {"neither group nor instant box", [](frmMain& w) { w.chkim->setChecked(false); },
         "Please Select Group or Select Instant SMS", MsgIcon::None},
        {"nine digits", [](frmMain& w) { w.txtimno->setText(" 123456789 "); }, invalid, MsgIcon::Critical},
        {"letters", [](frmMain& w) { w.txtimno->setText("0123456789x"); }, invalid, MsgIcon::Critical},
        {"valid instant number", [](frmMain&) {}, QString(), MsgIcon::None},
        {"a group wins over a bad instant number",
         [this](frmMain& w) {
             pick(w.Combo1, "Team");
             w.chkim->setChecked(true);
             w.txtimno->setText("x");
         },
         QString(), MsgIcon::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frmMain& w = instantSend();
        c.arrange(w);
        fake().clearLog();
        dialogs.clear();
        emit w.btnsd->Click();
        EXPECT_EQ(fake().calls(), QStringList{"Connect()"});
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(dialogs.boxes().empty());
            ASSERT_TRUE(Forms::isLoaded<frmsdul>());
            EXPECT_TRUE(Forms::find<frmsdul>()->isVisible());
        } else {
            ASSERT_EQ(dialogs.boxes().size(), 1u);
            EXPECT_EQ(dialogs.last().text, c.refusal);
            EXPECT_EQ(dialogs.last().icon, c.icon);
            EXPECT_EQ(dialogs.last().buttons, MsgButtons::OK);
            EXPECT_EQ(dialogs.last().title, platform::defaultTitle());
            EXPECT_FALSE(Forms::isLoaded<frmsdul>());
        }
        EXPECT_EQ(Module1::StopSending, 1);  // as the send window's load left it
        Forms::unload<frmsdul>();
        Forms::unload<frmMain>();
    }
}

TEST_F(SchedulerTest, LoadAndActivationShowTheHowToAndPutThePickerAtNow)
{
    frmsdul& s = Forms::show<frmsdul>();
    EXPECT_EQ(s.Text1->toPlainText(), "1. Go to file->Send SMS. Connect Phone \n"
                                      "2. Write SMS or select Template \n"
                                      "3. Select Group to send sms or select Instant SMS \n"
                                      "4. Select Shutdown option if required \n"
                                      "5. Select Alarm / Timer and that's it....\n");
    EXPECT_EQ(s.cmbhr->currentText(), "01");
    EXPECT_EQ(s.cmbhr->count(), 13);
    EXPECT_EQ(s.cmbhr->itemText(12), "12");
    EXPECT_EQ(s.cmbmnts->currentText(), "00");
    EXPECT_EQ(s.cmbmnts->count(), 60);
    EXPECT_EQ(s.cmbmnts->itemText(59), "59");
    EXPECT_EQ(s.cmbhr->completer(), nullptr);
    EXPECT_EQ(s.cmbmnts->completer(), nullptr);
    EXPECT_EQ(s.lblsdul->text(), kNotScheduled);
    EXPECT_EQ(s.dtpkr->displayFormat(), "dd/MM/yy hh:mm:ss AP");

    s.Form_Activate();
    ASSERT_EQ(dialogs.boxes().size(), 1u);
    EXPECT_EQ(dialogs.last().text, "To use scheduler first follow the steps \n\n1. go to file->Send SMS\n"
                                   "2. Connect Phone\n3. Select Template or Write SMS\n"
                                   "4. Select Group to send SMS or select Instant SMS");
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Information);
    const QDateTime now(QDate(2026, 1, 5), QTime(10, 0, 0));
    EXPECT_EQ(s.dtpkr->dateTime(), now);
    EXPECT_EQ(s.dtpkr->minimumDateTime(), now);
    EXPECT_FALSE(s.tmralarm->isActive());
    EXPECT_FALSE(s.tmrtmr->isActive());
}

TEST_F(SchedulerTest, AlarmIsRefusedForATimeNotInTheFuture)
{
    frmsdul& s = open();
    // Unchanged after opening, then the same value a second later.
    for (int wait : {0, 1000}) {
        SCOPED_TRACE(wait);
        clock = clock.addMSecs(wait);
        dialogs.clear();
        s.chksdl->setChecked(true);
        ASSERT_EQ(dialogs.boxes().size(), 1u);
        EXPECT_EQ(dialogs.last().text, "Please Enter Future Time/Date");
        EXPECT_EQ(dialogs.last().icon, MsgIcon::Information);
        EXPECT_FALSE(s.chksdl->isChecked());
        EXPECT_FALSE(s.tmralarm->isActive());
        EXPECT_EQ(s.lblsdul->text(), kNotScheduled);
        EXPECT_EQ(enabled(s), (std::vector<bool>{true, true, true, true, true}));
    }
}

TEST_F(SchedulerTest, AlarmFiresOnceInItsSecondAndLeavesTheWindowReadyForTheNext)
{
    instantSend();
    frmsdul& s = open();
    const QDateTime alarm(QDate(2026, 1, 5), QTime(10, 1, 0));
    s.dtpkr->setDateTime(alarm);
    s.chksdl->setChecked(true);
    EXPECT_TRUE(dialogs.boxes().empty());
    EXPECT_TRUE(s.lblsdul->text().startsWith("Sending SMS Will Start at "));
    EXPECT_TRUE(s.lblsdul->text().contains(":01:00")) << s.lblsdul->text().toStdString();
    EXPECT_TRUE(s.tmralarm->isActive());
    EXPECT_EQ(enabled(s), (std::vector<bool>{true, false, false, false, false}));

    // Coming back to the window shows the how-to again and keeps the armed time.
    s.Form_Activate();
    EXPECT_EQ(dialogs.boxes().size(), 1u);
    EXPECT_EQ(s.dtpkr->dateTime(), alarm);

    alarmTicks(s, 118);  // to 10:00:59.250
    EXPECT_TRUE(sentAt.isEmpty());
    EXPECT_TRUE(s.tmralarm->isActive());
    alarmTicks(s, 10);  // through 10:01:04.250
    ASSERT_EQ(sentAt.size(), 1);
    EXPECT_EQ(sentAt[0], QDateTime(QDate(2026, 1, 5), QTime(10, 1, 0, 250)));
    EXPECT_EQ(s.lblsdul->text(), kNotScheduled);
    EXPECT_FALSE(s.tmralarm->isActive());
    EXPECT_FALSE(s.chksdl->isChecked());
    EXPECT_EQ(enabled(s), (std::vector<bool>{true, true, true, true, true}));

    // The next schedule is one tick away.
    dialogs.clear();
    s.dtpkr->setDateTime(QDateTime(QDate(2026, 1, 5), QTime(10, 2, 0)));
    s.chksdl->setChecked(true);
    EXPECT_TRUE(dialogs.boxes().empty());
    EXPECT_TRUE(s.tmralarm->isActive());
    alarmTicks(s, 120);
    EXPECT_EQ(sentAt.size(), 2);
}

TEST_F(SchedulerTest, CountdownCountsDownOnItsLabelAndFiresOnTheTickAfterZero)
{
    struct Case {
        QString hours, minutes;
        QString armed, afterOneTick;
        int firingTick;
    };
    const QString after = "Sending SMS will Start After ";
    for (const Case& c : {
             Case{"00", "01", after + "00:01:00", after + "00:00:59", 61},
             Case{"01", "00", after + "01:00:00", after + "00:59:59", 3601},
             Case{"00", "00", after + "00:00:00", kNotScheduled, 1},
             // A decimal is rounded, halves to the even number: 2.5 hours count as 2.
             Case{"2.5", "0", after + "2.5:0:00", after + "01:59:59", 7201},
         }) {
        SCOPED_TRACE((c.hours + ":" + c.minutes).toStdString());
        sentAt.clear();
        instantSend();
        frmsdul& s = open();
        s.cmbhr->setEditText(c.hours);
        s.cmbmnts->setEditText(c.minutes);
        s.chktmr->setChecked(true);
        EXPECT_TRUE(dialogs.boxes().empty());
        EXPECT_EQ(s.lblsdul->text(), c.armed);
        EXPECT_TRUE(s.tmrtmr->isActive());
        EXPECT_EQ(enabled(s), (std::vector<bool>{false, true, false, false, false}));

        countdownTick(s);
        EXPECT_EQ(s.lblsdul->text(), c.afterOneTick);
        for (int tick = 2; tick < c.firingTick; ++tick)
            countdownTick(s);
        if (c.firingTick > 1) {
            EXPECT_EQ(s.lblsdul->text(), after + "00:00:00");
            EXPECT_TRUE(sentAt.isEmpty());
            countdownTick(s);
        }
        EXPECT_EQ(sentAt.size(), 1);
        EXPECT_EQ(s.lblsdul->text(), kNotScheduled);
        EXPECT_FALSE(s.tmrtmr->isActive());
        // Ready for the next schedule.
        EXPECT_FALSE(s.chktmr->isChecked());
        EXPECT_EQ(enabled(s), (std::vector<bool>{true, true, true, true, true}));
        Forms::unload<frmsdul>();
        Forms::unload<frmMain>();
    }
}

TEST_F(SchedulerTest, CountdownRefusesHoursAndMinutesThatAreNoClockTime)
{
    frmsdul& s = open();
    for (const auto& [hours, minutes] : std::vector<std::pair<QString, QString>>{
             {"", "00"}, {"one", "00"}, {"-1", "00"}, {"24", "00"}, {"01", "60"}, {"01", "-0.6"}, {"01", "1e9"}}) {
        SCOPED_TRACE((hours + ":" + minutes).toStdString());
        dialogs.clear();
        s.cmbhr->setEditText(hours);
        s.cmbmnts->setEditText(minutes);
        s.chktmr->setChecked(true);
        ASSERT_EQ(dialogs.boxes().size(), 1u);
        EXPECT_EQ(dialogs.last().text, "Please enter Hours from 00 to 23 and Minutes from 00 to 59.");
        EXPECT_FALSE(s.chktmr->isChecked());
        EXPECT_FALSE(s.tmrtmr->isActive());
        EXPECT_EQ(s.lblsdul->text(), kNotScheduled);
        EXPECT_EQ(enabled(s), (std::vector<bool>{true, true, true, true, true}));
    }
}

TEST_F(SchedulerTest, TheTimerStopsBeforeTheSendAndTicksWaitWhileTheThreadIsBusy)
{
    frmMain& w = instantSend();
    frmsdul& s = open();
    armCountdown(s, "00", "00");

    {
        // An exchange with the phone in progress: the tick does nothing.
        FakeSmsLibrary::Outcome asking;
        asking.during = [&] { countdownTick(s); };
        fake().script("Connect", asking);
        w.objsms->Connect();
        EXPECT_TRUE(sentAt.isEmpty());
        EXPECT_TRUE(s.tmrtmr->isActive());
    }
    {
        // So does a box that is up.
        QDialog box;
        box.setModal(true);
        box.show();
        countdownTick(s);
        EXPECT_TRUE(sentAt.isEmpty());
        EXPECT_TRUE(s.tmrtmr->isActive());
    }

    // The send window is disabled by a window of its own: the send runs all the same.
    w.setEnabled(false);
    bool runningDuringSend = true;
    FakeSmsLibrary::Outcome inside;
    inside.during = [&] {
        sentAt << clock;
        runningDuringSend = s.tmrtmr->isActive();
        s.tmrtmr_Timer();  // a tick inside the send's boxes starts nothing
    };
    fake().script("SendSms", inside);
    countdownTick(s);
    EXPECT_EQ(sentAt.size(), 1);
    EXPECT_FALSE(runningDuringSend);
}

TEST_F(SchedulerTest, AScheduleFallingDueWhileABoxIsUpSendsOnceTheBoxCloses)
{
    instantSend();
    frmsdul& s = open();
    s.dtpkr->setDateTime(QDateTime(QDate(2026, 1, 5), QTime(10, 0, 2)));
    s.chksdl->setChecked(true);
    {
        auto box = std::make_unique<QDialog>();
        box->setModal(true);
        box->show();
        alarmTicks(s, 10);  // the alarm's second comes and goes
        EXPECT_TRUE(sentAt.isEmpty());
        EXPECT_TRUE(s.tmralarm->isActive());
    }
    alarmTicks(s, 1);
    EXPECT_EQ(sentAt.size(), 1);
    EXPECT_EQ(s.lblsdul->text(), kNotScheduled);
    s.chksdl->setChecked(false);

    // The countdown counts on behind a box and sends when it closes.
    armCountdown(s, "00", "01");
    {
        auto box = std::make_unique<QDialog>();
        box->setModal(true);
        box->show();
        for (int tick = 0; tick < 90; ++tick)
            countdownTick(s);
        EXPECT_EQ(s.lblsdul->text(), "Sending SMS will Start After 00:00:00");
        EXPECT_EQ(sentAt.size(), 1);
    }
    countdownTick(s);
    EXPECT_EQ(sentAt.size(), 2);
    EXPECT_FALSE(s.tmrtmr->isActive());
}

// An import stores its contacts in slices behind a box, the window's events
// running between them: a schedule falling due then finds the box up, waits
// for the contacts to be stored, and fires at its own timer's next tick after.
TEST_F(SchedulerTest, AScheduleFallingDueWhileAnImportStoresSendsOnceTheContactsAreStored)
{
    constexpr int kContacts = 5000;
    const QString listed = writeVcfListing(programFolder(), "listing", kContacts);
    const SlowContactInserts slow(20);
    for (const bool alarm : {true, false}) {
        SCOPED_TRACE(alarm ? "the alarm" : "the countdown");
        sentAt.clear();
        sql("delete from smstable");
        instantSend();
        frmsdul& s = open();
        if (alarm) {
            s.dtpkr->setDateTime(clock.addSecs(2));
            s.chksdl->setChecked(true);
        } else {
            armCountdown(s, "00", "01");
        }
        QTimer* timer = alarm ? s.tmralarm : s.tmrtmr;
        add_entry& w = Forms::show<add_entry>();
        dialogs.answerFile(listed);
        w.Command3->click();
        w.Combo2->setEditText("Imported");

        bool fellDue = false;
        std::optional<qsizetype> sentWhileStoring;
        dialogs.onPoll = [&](const ScriptedDialogs::Box& box) {
            if (fellDue || !box.text.startsWith("Storing") || box.done.empty() || box.done.back() == 0 ||
                box.done.back() == box.total)
                return;
            fellDue = true;
            // The schedule's moment comes, and its timer ticks, as the contacts are stored.
            if (alarm) {
                clock = clock.addSecs(5);
                s.tmralarm_Timer();
            } else {
                s.CountdownHours = s.CountdownMinutes = s.CountdownSeconds = 0;
                s.tmrtmr_Timer();
            }
            sentWhileStoring = sentAt.size();
            EXPECT_TRUE(timer->isActive());
        };
        dialogs.clear();
        w.btnvcf->click();
        dialogs.onPoll = {};

        EXPECT_TRUE(fellDue);
        EXPECT_EQ(sentWhileStoring, std::optional<qsizetype>(0));
        EXPECT_EQ(sqlValue("select count(*) from smstable where f1 = 'Imported'").toInt(), kContacts);
        EXPECT_EQ(dialogs.texts().value(0), QString::number(kContacts) + " Contacts Imported successfully to [ "
                                                                         "Imported ] Group");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !sentAt.isEmpty(); }, 30000));
        EXPECT_EQ(sentAt.size(), 1);
        EXPECT_FALSE(timer->isActive());
        EXPECT_EQ(s.lblsdul->text(), kNotScheduled);
        for (Form* form : Forms::loaded())
            Forms::unload(form);
        flushDeletes();
    }
}

TEST_F(SchedulerTest, ClosingTheWindowEndsAPendingSchedule)
{
    frmsdul& s = open();
    armCountdown(s, "00", "00");
    QPointer<QTimer> countdown = s.tmrtmr;
    Forms::unload<frmsdul>();
    ASSERT_TRUE(countdown);  // destroyed later, with the window
    EXPECT_FALSE(countdown->isActive());
}

TEST_F(SchedulerTest, ShutdownBoxesSetTheModeAndAtMostOneIsTicked)
{
    struct Case {
        const char* name;
        QString before;                 // the mode in force when the window loads
        std::function<void(frmsdul&)> act;
        bool logOff, shutdown;
        QString mode;
    };
    const std::vector<Case> cases = {
        {"log off", "", [](frmsdul& s) { s.chklf->setChecked(true); }, true, false, "l"},
        {"shut down", "", [](frmsdul& s) { s.chksd->setChecked(true); }, false, true, "s"},
        {"log off over shut down", "s", [](frmsdul& s) { s.chklf->setChecked(true); }, true, false, "l"},
        {"shut down over log off", "l", [](frmsdul& s) { s.chksd->setChecked(true); }, false, true, "s"},
        {"unticking", "s", [](frmsdul& s) { s.chksd->setChecked(false); }, false, false, ""},
        {"reopened shows the mode in force", "l", [](frmsdul&) {}, true, false, "l"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Module1::ShutdownMode = c.before;
        frmsdul& s = open();
        c.act(s);
        EXPECT_EQ(s.chklf->isChecked(), c.logOff);
        EXPECT_EQ(s.chksd->isChecked(), c.shutdown);
        EXPECT_EQ(Module1::ShutdownMode, c.mode);
        Forms::unload<frmsdul>();
        EXPECT_EQ(Module1::ShutdownMode, c.mode);  // outlives the window
    }
}

// The program's own timers and event loop run, on the real clock.
class SchedulerRunning : public SchedulerTest {
protected:
    void SetUp() override
    {
        SchedulerTest::SetUp();
        platform::setClock({});
    }

    // The send window ready to send to one number; each send is timed and ends the run.
    frmMain& readyToSend()
    {
        frmMain& w = instantSend();
        FakeSmsLibrary::Outcome recorded;
        recorded.during = [this] {
            sent << QDateTime::currentDateTime();
            QTimer::singleShot(0, &loop, &QEventLoop::quit);
        };
        fake().setDefault("SendSms", recorded);
        return w;
    }

    // Runs an event loop until a send ends it, or `ms` have passed.
    void runFor(int ms)
    {
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }

    // The send window's "Open" box stays up this long, running its own event loop.
    void openBoxStaysUp(int ms)
    {
        dialogs.onBox = [this, ms](const ScriptedDialogs::Box& box) {
            const bool open = box.text.startsWith("Connected to");
            dialogs.stayUpMs = open ? ms : 0;
            if (open)
                boxUpAt = QDateTime::currentDateTime();
        };
    }

    // Pressing `button` starts work whose `slowCall` holds the phone, events
    // running meanwhile as the library lets them, until `answered` holds. The
    // schedule is armed once the phone is busy, so it falls due during the
    // work however slow the machine.
    void busyPhone(KestaButton* button, const QString& slowCall, std::function<void()> arm,
                   std::function<bool()> answered)
    {
        FakeSmsLibrary::Outcome slow;
        slow.during = [this, arm, answered] {
            arm();
            EXPECT_TRUE(QTest::qWaitFor(answered, 20000));
            workEnded = QDateTime::currentDateTime();
        };
        fake().script(slowCall, slow);
        QTimer::singleShot(100, button, [button] { emit button->Click(); });
    }

    // The schedule armed by `box` sent once, after the work, and not again
    // ticks later; the window is ready for the next.
    void expectFiredOnceAfterTheWork(const frmsdul& s, const QTimer* timer, const QCheckBox* box)
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !sent.isEmpty(); }, 30000));
        ASSERT_TRUE(workEnded.isValid());
        EXPECT_GE(workEnded.msecsTo(sent[0]), 0);
        QTest::qWait(2200);
        EXPECT_EQ(sent.size(), 1);
        EXPECT_EQ(s.lblsdul->text(), kNotScheduled);
        EXPECT_FALSE(timer->isActive());
        EXPECT_FALSE(box->isChecked());
        EXPECT_EQ(enabled(s), (std::vector<bool>{true, true, true, true, true}));
        workEnded = QDateTime();
    }

    QEventLoop loop;
    QList<QDateTime> sent;
    QDateTime boxUpAt;
    QDateTime workEnded;
};

TEST_F(SchedulerRunning, ABoxUpAtTheDueSecondHoldsTheAlarmOnlyUntilItCloses)
{
    frmMain& w = readyToSend();
    frmsdul& s = open();
    QDateTime due = QDateTime::currentDateTime().addSecs(2);
    due.setTime(QTime(due.time().hour(), due.time().minute(), due.time().second()));
    s.dtpkr->setDateTime(due);
    s.chksdl->setChecked(true);
    ASSERT_TRUE(s.tmralarm->isActive());

    // The operator presses "Open" just before; its box is up as the second comes and goes.
    openBoxStaysUp(2500);
    QTimer::singleShot(200, &w, [&w] { emit w.cmdOpenCOMPort->Click(); });
    runFor(8000);

    ASSERT_EQ(sent.size(), 1);
    ASSERT_TRUE(boxUpAt.isValid());
    EXPECT_GE(boxUpAt.msecsTo(sent[0]), 2500);  // once the box closed, not inside it
    EXPECT_EQ(s.lblsdul->text(), kNotScheduled);
}

TEST_F(SchedulerRunning, TheCountdownCountsOnBehindABox)
{
    frmMain& w = readyToSend();
    frmsdul& s = open();
    armCountdown(s, "00", "01");

    openBoxStaysUp(2500);
    QTimer::singleShot(100, &w, [&w] { emit w.cmdOpenCOMPort->Click(); });
    // Still inside the box: the countdown has gone on.
    std::optional<int> minutesLeft;
    QTimer::singleShot(2400, &s, [&] { minutesLeft = s.CountdownMinutes; });
    runFor(2800);

    ASSERT_TRUE(minutesLeft);
    EXPECT_EQ(*minutesLeft, 0);
    EXPECT_TRUE(sent.isEmpty());
}

// The phone is busy as the schedule falls due: the schedule fires once, as
// soon as the work ends, and leaves the window ready for the next.
TEST_F(SchedulerRunning, AnAlarmDueWhileThePhoneIsBusyFiresOnceAsSoonAsTheWorkEnds)
{
    struct Case {
        const char* name;
        QString slowCall;
        KestaButton* (*button)(frmMain&);
    };
    const Case cases[] = {
        {"Modem Information", "Imei", [](frmMain& w) { return w.cmdModemInformation; }},
        {"a send started by hand", "SendSms", [](frmMain& w) { return w.cmdSendMsg; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sent.clear();
        frmMain& w = readyToSend();
        frmsdul& s = open();
        QDateTime due;
        const auto arm = [&s, &due] {
            due = QDateTime::currentDateTime().addSecs(2);
            due.setTime(QTime(due.time().hour(), due.time().minute(), due.time().second()));
            s.dtpkr->setDateTime(due);
            s.chksdl->setChecked(true);
            EXPECT_TRUE(s.tmralarm->isActive());
        };
        // The phone answers well after the due second.
        busyPhone(c.button(w), c.slowCall, arm,
                  [&due] { return QDateTime::currentDateTime() >= due.addMSecs(1500); });
        expectFiredOnceAfterTheWork(s, s.tmralarm, s.chksdl);
        for (Form* form : Forms::loaded())
            Forms::unload(form);
        flushDeletes();
    }
}

TEST_F(SchedulerRunning, ACountdownRunningOutWhileThePhoneIsBusyFiresOnceAsSoonAsTheWorkEnds)
{
    frmMain& w = readyToSend();
    frmsdul& s = open();
    const auto arm = [&s] {
        armCountdown(s, "00", "01");
        // Two seconds left, as near its end.
        s.CountdownMinutes = 0;
        s.CountdownSeconds = 2;
    };
    // The phone answers once the countdown has run out, and a tick later still.
    QElapsedTimer ranOut;
    busyPhone(w.cmdModemInformation, "Imei", arm, [&s, &ranOut] {
        if (!ranOut.isValid() && s.CountdownMinutes == 0 && s.CountdownSeconds == 0)
            ranOut.start();
        return ranOut.isValid() && ranOut.elapsed() >= 1500;
    });
    expectFiredOnceAfterTheWork(s, s.tmrtmr, s.chktmr);
}

TEST_F(SchedulerRunning, TheHowToComesOnlyWhenTheOperatorTurnsToTheScheduler)
{
    KestaSMS& main = Forms::show<KestaSMS>();
    main.mnusdul->trigger();
    frmsdul& s = *Forms::find<frmsdul>();
    main.mnuNewSMS->trigger();
    frmMain& w = readyToSend();
    const auto howTos = [this] {
        return dialogs.texts().filter(QStringLiteral("To use scheduler first follow the steps")).size();
    };
    ASSERT_EQ(howTos(), 1);  // the menu command opened it
    const auto turnToScheduler = [&s] { Forms::mdiArea()->setActiveSubWindow(s.subWindow()); };
    const auto turnToSendWindow = [&w] { Forms::mdiArea()->setActiveSubWindow(w.subWindow()); };

    // A handler of another window hands the scheduler the activation: no how-to.
    turnToSendWindow();
    FakeSmsLibrary::Outcome asking;
    asking.during = turnToScheduler;
    fake().script("Connect", asking);
    emit w.cmdOpenCOMPort->Click();
    EXPECT_EQ(howTos(), 1);

    // The operator turns to it himself: the how-to.
    turnToSendWindow();
    turnToScheduler();
    EXPECT_EQ(howTos(), 2);

    // A fired schedule activates the send window, whose phone is asked while the
    // scheduler comes back to the front: no how-to holds the send.
    turnToSendWindow();
    fake().script("Connect", asking);
    armCountdown(s, "00", "00");
    runFor(5000);
    EXPECT_EQ(sent.size(), 1);
    EXPECT_EQ(howTos(), 2);
}

}  // namespace
