#include "SendFixture.h"

#include "controls/button/KestaButton.h"

#include <QGroupBox>
#include <QProgressBar>

namespace {

class ProgressWindow : public SendTest {};

TEST_F(ProgressWindow, PauseAndResumeOnlyFlipTheFlag)
{
    frmSMSSend& p = Forms::show<frmSMSSend>();
    EXPECT_TRUE(p.keepsFocus());
    EXPECT_TRUE(p.isWindow());
    EXPECT_TRUE(p.Frame1->isHidden());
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
    duringSend(1, [&] { panelDuringNext = !progress()->Frame2->isHidden(); });
    emit w.cmdSendMsg->Click();
    EXPECT_TRUE(panelDuringNext);

    Module1::StopSending = 0;
    emit progress()->cmdclose->Click();
    EXPECT_EQ(Module1::StopSending, 1);
    EXPECT_TRUE(w.isEnabled());
    flushDeletes();
    EXPECT_EQ(progress(), nullptr);
    duringSend(1, [&] { panelDuringNext = !progress()->Frame2->isHidden(); });
    emit w.cmdSendMsg->Click();
    EXPECT_FALSE(panelDuringNext);
}

}  // namespace
