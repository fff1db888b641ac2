/*
 * Checks the progress window a send opens: the pause button and its flag, and whether a window
 * left open keeps its state into the next batch. It also checks that the newest result line is
 * scrolled into view and that the pause button holds the focus. The last test checks how the
 * window reads, and which buttons are enabled, once a batch ends. Most tests build a group through
 * the fixture, script the fake library's outcomes and hook code into chosen sends with duringSend.
 */
#include "SendFixture.h"

#include "controls/button/KestaButton.h"

#include <QApplication>
#include <QGroupBox>
#include <QProgressBar>
#include <QTest>

namespace {

class ProgressWindow : public SendTest {
protected:
    static void send(frmMain& w) { emit w.cmdSendMsg->Click(); }
};

TEST_F(ProgressWindow, PauseAndResumeOnlyFlipTheFlag)
{
    frmSMSSend& p = Forms::show<frmSMSSend>();
    EXPECT_TRUE(p.keepsFocus());
    EXPECT_TRUE(p.isWindow());
    EXPECT_TRUE(p.Frame1->isHidden());
    // Called directly: the first press clears SendingRunning and turns the caption to Resume; the
    // second press restores both.
    p.CommandButton1_Click();
    EXPECT_EQ(Module1::SendingRunning, 0);
    EXPECT_EQ(p.CommandButton1->Caption(), "Resume");
    EXPECT_EQ(p.ProgressBar2->minimum(), 1);
    EXPECT_EQ(p.ProgressBar2->maximum(), 1000);
    p.CommandButton1_Click();
    EXPECT_EQ(Module1::SendingRunning, 1);
    EXPECT_EQ(p.CommandButton1->Caption(), "Pause");
    EXPECT_TRUE(p.ProgressBar2->isHidden());
}

TEST_F(ProgressWindow, AWindowLeftOpenKeepsItsStateAndAClosedOneStartsAfresh)
{
    frmMain& w = groupOf(1);
    emit w.cmdSendMsg->Click();
    ASSERT_FALSE(progress()->Frame2->isHidden());

    bool panelDuringNext = false;
    // The second batch starts with the window still open, so the panel shown by the first is still
    // visible during its first message.
    duringSend(1, [&] { panelDuringNext = !progress()->Frame2->isHidden(); });
    emit w.cmdSendMsg->Click();
    EXPECT_TRUE(panelDuringNext);

    Module1::StopSending = 0;
    // Closing sets StopSending and re-enables the send window. Once deletes are flushed the window
    // is gone, and the next batch opens a new one with the panel hidden.
    emit progress()->cmdclose->Click();
    EXPECT_EQ(Module1::StopSending, 1);
    EXPECT_TRUE(w.isEnabled());
    flushDeletes();
    EXPECT_EQ(progress(), nullptr);
    duringSend(1, [&] { panelDuringNext = !progress()->Frame2->isHidden(); });
    emit w.cmdSendMsg->Click();
    EXPECT_FALSE(panelDuringNext);
}

// The program's event loop runs while the phone works on each message, as the
// library lets it: the line of the message before is in view by then, whatever
// the selection (after failures it is an earlier line).
TEST_F(ProgressWindow, TheNewestLineStaysInViewDuringTheBatch)
{
    frmMain& w = groupOf(14);
    QList<bool> inView;
    // Every message after the first is refused. While each refusal is in progress, the test waits
    // up to ten seconds for the last line to lie inside the viewport: thirteen waits, all expected
    // true.
    FakeSmsLibrary::Outcome refused = FakeSmsLibrary::failed(31, "no answer");
    refused.during = [&inView] {
        const QListWidget* list = progress()->List3;
        inView << QTest::qWaitFor(
            [list] {
                const QRect newest = list->visualItemRect(list->item(list->count() - 1));
                return list->viewport()->rect().contains(newest);
            },
            10000);
    };
    fake().setDefault("SendSms", refused);
    fake().script("SendSms", FakeSmsLibrary::ok());
    send(w);
    EXPECT_EQ(inView, QList<bool>(13, true));
    // The selection stays on the first row, so it is not the selection that brings the newest line
    // into view.
    EXPECT_EQ(progress()->List3->currentRow(), 0);
}

TEST_F(ProgressWindow, PauseHasTheFocusSoSpacePausesTheBatch)
{
    frmMain& w = groupOf(4);
    QWidget* focused = nullptr;
    // During the third message the space key goes to whatever has the focus. The pause question
    // comes after three sends, and the Yes answer lets the fourth go out.
    duringSend(3, [&focused] {
        ASSERT_TRUE(QTest::qWaitForWindowActive(progress(), 10000));
        focused = QApplication::focusWidget();
        QTest::keyClick(focused, Qt::Key_Space);
    });
    dialogs.answer(platform::MsgAnswer::Yes);
    QList<int> sentWhenAsked;
    dialogs.onBox = [&](const ScriptedDialogs::Box&) { sentWhenAsked << fake().callsOf("SendSms"); };
    send(w);
    EXPECT_EQ(focused, progress()->CommandButton1);
    EXPECT_EQ(dialogs.texts(), QStringList{"Message Seneding is paused. Do you want to resume ?"});
    EXPECT_EQ(sentWhenAsked, QList<int>{3});
    EXPECT_EQ(sentTo().size(), 4);
}

TEST_F(ProgressWindow, AfterTheBatchItSaysHowItEndedAndOnlyCloseIsLeft)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString heading;
    };
    const std::vector<Case> cases = {
        {"to its end", [] {}, "Sending Messages to Team Group has ended"},
        {"stopped by an error", [this] {
             FakeSmsLibrary::Outcome broken = FakeSmsLibrary::failed(1, "port gone");
             // An outcome that throws stops the batch, and the heading then says stopped instead
             // of ended.
             broken.throws = true;
             fake().script("SendSms", broken);
         },
         "Sending Messages to Team Group was stopped"},
    };
    frmMain& w = groupOf(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList during;
        duringSend(1, [&during] {
            during << progress()->Frame1->title()
                   << QString::number(progress()->CommandButton1->isEnabled())
                   << QString::number(progress()->cmdclose->isEnabled());
        });
        c.arrange();
        send(w);
        // While sending, pause is enabled and close is not; afterwards it is the other way round.
        EXPECT_EQ(during, (QStringList{"Sending Messages to Team Group, Please wait...", "1", "0"}));
        EXPECT_EQ(progress()->Frame1->title(), c.heading);
        EXPECT_FALSE(progress()->CommandButton1->isEnabled());
        EXPECT_TRUE(progress()->cmdclose->isEnabled());
        Forms::unload<frmSMSSend>();
    }
}

}  // namespace
