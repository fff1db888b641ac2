/*
 * Tests sending again to the numbers left in the send window's failed list. The failed helper
 * builds that list by hand with chosen ticks, and Command3 starts the resend. Each resend is a
 * batch of its own, with a progress window, a summary box and a row in the counter table. The
 * tests check what reaches the fake library, the progress lines, how numbers that fail again
 * return to the list, and the record written or the box when it cannot be. They also cover what
 * happens with nothing ticked, how focus and window order come back afterwards, and which closings
 * stop a resend.
 */
#include "OtherProgram.h"
#include "SendFixture.h"

#include "app/KestaSMS.h"
#include "controls/button/KestaButton.h"
#include "db/Database.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QTest>

namespace {

using platform::MsgIcon;

class Resend : public SendTest {
protected:
    // The failed frame as a batch leaves it, with some entries unticked.
    frmMain& failed(const QStringList& numbers, const QList<bool>& ticked, const QString& text = "Hello")
    {
        // One contact, so a group can be chosen. Label8 gets other text so a test can see it
        // replaced by the text being resent.
        addContact(1, "Ann", "0711111111", "Team");
        frmMain& w = chosen(text);
        w.Label8->setText("the failed batch's text");
        w.Frame1->show();
        for (int i = 0; i < numbers.size(); ++i) {
            auto* item = new QListWidgetItem(numbers[i], w.List3);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // Entries past the end of ticked default to ticked, so an empty list ticks them all.
            item->setCheckState(ticked.value(i, true) ? Qt::Checked : Qt::Unchecked);
        }
        return w;
    }
    static void resend(frmMain& w) { emit w.Command3->Click(); }

    QList<QVariantList> rows()
    {
        // Counter rows in insertion order: sent count, numbers not sent ("-" when none), text,
        // group and the reset row they belong to.
        return sqlRows("select counter, not_sent, msg, grp, sms_reset_id from sms_counter order by id");
    }
};

TEST_F(Resend, SendsTheTickedNumbersAsABatchOfItsOwn)
{
    frmMain& w = failed({"0711111111", "0722222222", "0733333333"}, {true, false, true});
    Module1::SendingRunning = 0;  // a pause does not hold a resend
    Module1::ShutdownMode = "s";
    QStringList lines;
    // Built by a lambda called at once. Every send records the progress line as it stands and
    // checks that the send window is disabled.
    fake().setDefault("SendSms", [&] {
        FakeSmsLibrary::Outcome o;
        o.during = [&] {
            lines << progress()->Label10->text();
            EXPECT_FALSE(w.isEnabled());
        };
        return o;
    }());
    // What the closing box says is in the record already.
    QStringList recordAsked;
    // Each box records the newest counter row at the moment it appears, showing the row is written
    // before the box.
    dialogs.onBox = [&](const ScriptedDialogs::Box&) { recordAsked << newestRecord(); };
    resend(w);
    dialogs.onBox = {};
    EXPECT_EQ(recordAsked, QStringList{"2 -"});

    // Each message gets its own settings, then SendSms without a delivery report, then LastError.
    // The unticked 0722222222 is never sent.
    EXPECT_EQ(fake().log(), (QStringList{"Concatenate=false", "DataCoding=7", "ValidityPeriod=1Da",
                                         "SendSms(Hello, 0711111111, false, false)", "LastError",
                                         "Concatenate=false", "DataCoding=7", "ValidityPeriod=1Da",
                                         "SendSms(Hello, 0733333333, false, false)", "LastError"}));
    frmSMSSend* p = progress();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Frame1->title(), "Resending Failed Messages to Team Group has ended");
    // The line is written after each result, never before a send; it counts the ticked numbers only.
    EXPECT_EQ(lines, (QStringList{"", "Sending 1 of Total: 2 Messages (Sent= 1 Failed=0 )"}));
    EXPECT_EQ(p->Label10->text(), "Sending 2 of Total: 2 Messages (Sent= 2 Failed=0 )");
    EXPECT_EQ(p->ProgressBar1->maximum(), 2);
    EXPECT_EQ(p->ProgressBar1->value(), 2);
    EXPECT_EQ(items(p->List3),
              (QStringList{"Successfully Sent to 0711111111", "Successfully Sent to 0733333333"}));
    EXPECT_TRUE(p->Frame2->isHidden());
    EXPECT_TRUE(p->cmdclose->isEnabled());
    EXPECT_EQ(dialogs.texts(), QStringList{"Message sent successfully."});
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Information);
    EXPECT_EQ(dialogs.last().title, "KestaSMS");
    // A shutdown mode is set, yet this resend starts no command.
    EXPECT_TRUE(startedCommands.isEmpty());
    // The send window's labels take the resend's counts.
    EXPECT_EQ(w.Label1->text(), "2 / 2");
    EXPECT_EQ(w.Label2->text(), "2");
    EXPECT_TRUE(w.isEnabled());
    // The unticked number was not resolved: it waits in the list, unticked.
    EXPECT_FALSE(w.Frame1->isHidden());
    EXPECT_EQ(items(w.List3), QStringList{"0722222222"});
    EXPECT_EQ(ticks(w.List3), QList<bool>{false});
    // One row: two sent, none left, the resent text, the group, and the newest reset id.
    EXPECT_EQ(rows(),
              (QList<QVariantList>{{2, "-", "Hello", "Team", sqlValue("select max(id) from sms_reset")}}));
}

TEST_F(Resend, TheSendWindowComesBackToTheFrontWithTheFocusOnTheButtonUsed)
{
    addContact(1, "Member 1", number(1), "Team");
    addContact(2, "Member 2", number(2), "Team");
    KestaSMS& main = Forms::show<KestaSMS>();
    main.mnuview_edit->trigger();
    main.mnuNewSMS->trigger();
    frmMain& w = chosen();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    ASSERT_EQ(main.mdiArea->activeSubWindow(), w.subWindow());
    // start is the button pressed; arrange scripts the outcomes for that case.
    struct Case {
        const char* name;
        KestaButton* start;
        std::function<void()> arrange;
        bool stop;              // the progress window is closed during the first message
        KestaButton* focused;  // where the focus is once the operator is back
    };
    // Sends across the cases: the batch reaches 1 and fails on 2, and the first resend fails on 2
    // again. The second resend sends 2, and the stopped batch sends 1 before stopping.
    const std::vector<Case> cases = {
        {"a batch", w.cmdSendMsg, [this] { outcomes({true, false}); }, false, w.cmdSendMsg},
        {"a resend that fails again", w.Command3, [this] { outcomes({false}); }, false, w.Command3},
        // The failed frame closes with "Re-send" in it.
        {"a resend that sends all", w.Command3, [] {}, false, w.cmdSendMsg},
        {"a batch stopped", w.cmdSendMsg, [this] { duringSend(1, [] { emit progress()->cmdclose->Click(); }); },
         true, w.cmdSendMsg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // Pressed as the operator presses it: the button takes the focus.
        c.start->setFocus();
        emit c.start->Click();
        if (!c.stop) {
            // The progress window keeps the focus it took meanwhile.
            EXPECT_EQ(QApplication::activeWindow(), progress());
            // The operator closes the progress window and is back in the main window.
            emit progress()->cmdclose->Click();
        }
        // The main window is activated as the operator would do it. The focus must then settle on
        // the expected button and still be there 50 ms later, with the send window on top of its
        // siblings.
        main.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == c.focused; }, 10000))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
        QTest::qWait(50);
        EXPECT_EQ(QApplication::focusWidget(), c.focused);
        EXPECT_EQ(main.mdiArea->activeSubWindow(), w.subWindow());
        EXPECT_EQ(main.mdiArea->subWindowList(QMdiArea::StackingOrder).last(), w.subWindow());
    }
    EXPECT_EQ(sentTo(), (QStringList{number(1), number(2), number(2), number(2), number(1)}));
}

TEST_F(Resend, OtherChildWindowsStayBehindTheDisabledSendWindowWhileABatchRuns)
{
    for (int i = 1; i <= 3; ++i)
        addContact(i, QString("Member %1").arg(i), number(i), "Team");
    KestaSMS& main = Forms::show<KestaSMS>();
    main.mnuEditGroup->trigger();  // made first: the first to take a focus left nowhere
    main.mnuNewSMS->trigger();
    frmMain& w = chosen();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    QList<QMdiSubWindow*> inFront;
    // During the second message the main window is activated. The send window stays the active
    // child then and after the batch, although another child was opened first.
    duringSend(2, [&] {
        // The operator clicks into the main window while the batch runs.
        main.activateWindow();
        QTest::qWait(50);
        inFront << main.mdiArea->activeSubWindow();
    });
    w.cmdSendMsg->setFocus();
    emit w.cmdSendMsg->Click();
    inFront << main.mdiArea->activeSubWindow();
    EXPECT_EQ(inFront, (QList<QMdiSubWindow*>{w.subWindow(), w.subWindow()}));
    EXPECT_EQ(sentTo().size(), 3);
}

TEST_F(Resend, NumbersThatFailAgainComeBackTickedInTheirPlaces)
{
    // Second number unticked. Scripted: 0711 fails, 0733 gets the may-have-been-sent failure, and
    // 0744 succeeds.
    frmMain& w = failed({"0711111111", "0722222222", "0733333333", "0744444444"}, {true, false, true, true});
    const QString noReply = "The phone on COM5 gave no reply after it took the message, so it may have been sent.";
    outcomes({false});
    fake().script("SendSms", FakeSmsLibrary::failed(10024, noReply));
    outcomes({true});
    resend(w);
    EXPECT_EQ(items(progress()->List3),
              (QStringList{"Not Sent to... 0711111111", "Possibly Sent to 0733333333 - may have been sent: " + noReply,
                           "Successfully Sent to 0744444444"}));
    EXPECT_EQ(progress()->Label10->text(), "Sending 3 of Total: 3 Messages (Sent= 1 Failed=2 )");
    // Failures are not reported as a success.
    EXPECT_EQ(dialogs.texts(), QStringList{"Message sent to 1 of 3 numbers; sending failed to 2."});
    EXPECT_FALSE(w.Frame1->isHidden());
    // 0711 comes back ticked in its place and 0722 stays unticked. 0733 comes back unticked with
    // the library's reason attached, and 0744, now sent, leaves the list.
    EXPECT_EQ(items(w.List3),
              (QStringList{"0711111111", "0722222222", "0733333333 - may have been sent: " + noReply}));
    EXPECT_EQ(ticks(w.List3), (QList<bool>{true, false, false}));
    EXPECT_EQ(records(), (QList<QPair<int, QString>>{{1, "0711111111,0733333333"}}));
}

TEST_F(Resend, ARecordThatCannotBeWrittenStopsItAndSaysWhichMessages)
{
    frmMain& w = failed({"0711111111", "0722222222", "0733333333", "0744444444"}, {true, true, true, false});
    // A short busy timeout and another connection holding a write lock during the second message
    // make the recording of that message fail.
    db::setBusyTimeout(100);
    OtherProgram other(databasePath());
    outcomes({false});
    FakeSmsLibrary::Outcome second = FakeSmsLibrary::ok();
    second.during = [&other] { other.lockForWriting(); };
    fake().script("SendSms", second);
    resend(w);
    other.release();

    // The third was with the phone when the second's outcome could not be written.
    EXPECT_EQ(sentTo(), (QStringList{"0711111111", "0722222222", "0733333333"}));
    ASSERT_EQ(dialogs.boxes().size(), 1u);
    // The box names each sent message that was not recorded, the second and the third.
    EXPECT_TRUE(dialogs.last().text.startsWith("The message to 0722222222 was sent, but it could not be recorded.\n"
                                               "The message to 0733333333 was sent, but it could not be recorded.\n\n"))
        << dialogs.last().text.toStdString();
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
    EXPECT_TRUE(w.isEnabled());
    EXPECT_TRUE(progress()->cmdclose->isEnabled());
    // Not sent: the failure, and the unticked number as it was.
    EXPECT_EQ(items(w.List3), (QStringList{"0711111111", "0744444444"}));
    EXPECT_EQ(ticks(w.List3), (QList<bool>{true, false}));
    // Only the first message's row is recorded: none sent, with 0711 not sent.
    EXPECT_EQ(records(), (QList<QPair<int, QString>>{{0, "0711111111"}}));
}

TEST_F(Resend, NothingTickedSaysSoAndKeepsTheList)
{
    // Runs twice: once with two unticked numbers, once with an empty list.
    for (const QStringList& listed : {QStringList{"0711111111", "0722222222"}, QStringList{}}) {
        SCOPED_TRACE(listed.size());
        Forms::unload<frmMain>();
        sql("delete from smstable");
        dialogs.clear();
        frmMain& w = failed(listed, {false, false});
        resend(w);
        EXPECT_EQ(fake().callsOf("SendSms"), 0);
        EXPECT_EQ(sqlValue("select count(*) from sms_counter").toInt(), 0);
        // No send, no row and no progress window. A single box says nothing was ticked, and the
        // list stays unticked.
        EXPECT_EQ(dialogs.texts(), QStringList{"No number is ticked in the list. Nothing was sent."});
        EXPECT_EQ(dialogs.last().icon, MsgIcon::Information);
        EXPECT_EQ(dialogs.last().title, "KestaSMS");
        EXPECT_FALSE(w.Frame1->isHidden());
        EXPECT_EQ(items(w.List3), listed);
        EXPECT_EQ(ticks(w.List3), QList<bool>(listed.size(), false));
        EXPECT_TRUE(w.isEnabled());
        EXPECT_EQ(progress(), nullptr);
    }
}

TEST_F(Resend, SendsTheEditedTextToTrimmedNumbers)
{
    // The number carries spaces, and the text differs from the one in Label8.
    frmMain& w = failed({"  0711111111 "}, {true}, "Edited after the batch");
    QString recipientLine;
    duringSend(1, [&] { recipientLine = progress()->labTo->text(); });
    resend(w);
    EXPECT_EQ(sentTo(), QStringList{"0711111111"});
    EXPECT_EQ(fake().calls(), QStringList{"SendSms(Edited after the batch, 0711111111, false, false)"});
    // The progress line shows the number with its spaces, while the library gets it trimmed.
    EXPECT_EQ(recipientLine, "Sending Message to :   0711111111 ");
    EXPECT_EQ(items(progress()->List3), QStringList{"Successfully Sent to 0711111111"});
    EXPECT_EQ(w.Label8->text(), "Edited after the batch");
    EXPECT_EQ(rows().first().value(2).toString(), "Edited after the batch");
}

TEST_F(Resend, ClosingTheProgressWindowDoesNotStopItButLeavingTheSendWindowDoes)
{
    {
        frmMain& w = failed({"0711111111", "0722222222", "0733333333"}, {});
        // Not even while the interval between messages runs.
        fake().smsInterval = 5;
        duringSend(1, [] { progress()->close(); });
        resend(w);
        EXPECT_EQ(sentTo().size(), 3);
        EXPECT_EQ(records(), (QList<QPair<int, QString>>{{3, "-"}}));
    }
    flushDeletes();
    Forms::unload<frmMain>();
    sql("delete from smstable");
    sql("delete from sms_counter");
    dialogs.clear();
    {
        frmMain& w = failed({"0711111111", "0722222222", "0733333333"}, {});
        // Taken before the send and used for the count afterwards.
        FakeSmsLibrary* lib = &fake();
        // Unloading the send window during the second message stops the resend after that message.
        // Two are sent, a row counts two, no box appears, and the progress window stays with close
        // enabled.
        duringSend(2, [] { Forms::unload<frmMain>(); });
        resend(w);
        EXPECT_EQ(lib->callsOf("SendSms"), 2);
        EXPECT_EQ(records(), (QList<QPair<int, QString>>{{2, "-"}}));
        EXPECT_TRUE(dialogs.boxes().empty());
        ASSERT_NE(progress(), nullptr);
        EXPECT_TRUE(progress()->cmdclose->isEnabled());
    }
    flushDeletes();
    // After pending deletes, no instance of the fake library is left alive.
    EXPECT_EQ(FakeSmsLibrary::alive(), 0);
}

}  // namespace
