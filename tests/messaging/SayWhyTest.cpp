// A send that cannot go ahead, or cannot end as planned, tells the operator why.
#include "SendFixture.h"

#include "controls/button/KestaButton.h"
#include "phone/frmautodetect.h"
#include "phone/frmdetect.h"
#include "platform/ShutdownCommand.h"

#include <QGroupBox>

namespace {

class SayWhy : public SendTest {
protected:
    void TearDown() override
    {
        SendTest::TearDown();
        // Undoes the port test that the detection-scan case installs, after the base teardown, so
        // that later tests scan ports without port 5 being taken for a phone.
        frmautodetect::setPortTest({});
    }
};

TEST_F(SayWhy, ALogOffThatCannotStartStillEndsTheBatch)
{
    frmMain& w = groupOf(3);
    // Log-off mode makes the end of the batch try to start the log-off command, and the launcher
    // returning false makes that start fail.
    Module1::ShutdownMode = "l";
    platform::setDetachedLauncher([](const QString&, const QStringList&) { return false; });
    // The second of the three sends fails, so List3 is expected to hold only the second number.
    outcomes({true, false, true});
    emit w.cmdSendMsg->Click();

    // The failure gets its own message, yet the window, the progress window's close button and
    // both frames are still usable afterwards.
    EXPECT_EQ(dialogs.texts(), QStringList{"The log-off or shut-down command could not be started."});
    EXPECT_TRUE(w.isEnabled());
    EXPECT_TRUE(progress()->cmdclose->isEnabled());
    EXPECT_FALSE(progress()->Frame2->isHidden());
    EXPECT_FALSE(w.Frame1->isHidden());
    EXPECT_EQ(items(w.List3), QStringList{number(2)});
}

TEST_F(SayWhy, SendWhileThePhoneIsBusySaysSo)
{
    const QString connecting = "The phone is busy with another request (connecting, or reading its information). "
                               "Try again in a moment.";
    const QString scanning = "The phone is busy: automatic detection is scanning the ports for phones. Try again "
                             "once the scan has ended.";
    struct Case {
        const char* name;
        std::function<void(frmMain&, std::function<void()>)> whileBusy;  // runs the press while the phone is busy
        QString says;
    };
    const std::vector<Case> cases = {
        {"connect on activation",
         [this](frmMain& w, std::function<void()> press) {
             FakeSmsLibrary::Outcome busy;
             busy.during = std::move(press);
             // The press runs inside the scripted Connect, while activation's connect is still in
             // progress.
             fake().script("Connect", busy);
             w.Form_Activate();
         },
         connecting},
        {"detection scan",
         [this](frmMain&, std::function<void()> press) {
             // Only port 5 answers as a phone, so the scan reaches a Connect there and the press
             // happens during it.
             frmautodetect::setPortTest([](qint32 n) { return n == 5; });
             FakeSmsLibrary::Outcome busy;
             busy.during = std::move(press);
             fake().script("Connect", busy);
             emit Forms::show<frmdetect>().btnstartdf->Click();
         },
         scanning},
        {"the library refuses a second call",
         [this](frmMain&, std::function<void()> press) {
             // The library's own busy refusal is expected to be reported with the same text as a
             // connect in progress.
             fake().script("Connect", FakeSmsLibrary::failed(10012, "The phone library is still busy with another "
                                                                    "request; try again when it ends.", false));
             press();
         },
         connecting},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from no boxes and a fresh one-number group; the unloads and the table
        // delete below undo it.
        dialogs.clear();
        frmMain& w = groupOf(1);
        c.whileBusy(w, [&w] { emit w.cmdSendMsg->Click(); });
        EXPECT_EQ(dialogs.texts(), QStringList{c.says});
        EXPECT_EQ(fake().callsOf("SendSms"), 0);
        Forms::unload<frmdetect>();
        Forms::unload<frmMain>();
        sql("delete from smstable");
    }
}

TEST_F(SayWhy, SendAndResendWhileTheLastBatchEndsSaySo)
{
    frmMain& w = groupOf(3);
    // The operator closes the progress window while the second message waits
    // for the phone, and presses the buttons of the send window that came back.
    duringSend(2, [&w] {
        progress()->cmdclose_Click();
        // Closing the progress window while the second message is still out only asks the batch to
        // end, so both presses are refused.
        emit w.cmdSendMsg->Click();
        emit w.Command3->Click();
    });
    emit w.cmdSendMsg->Click();
    EXPECT_EQ(dialogs.texts(),
              (QStringList{"The last batch is still ending: it stops once the phone has answered for the message it "
                           "is sending. Press \"Send SMS\" again then.",
                           "The last batch is still ending: it stops once the phone has answered for the message it "
                           "is sending. Press \"Re-send\" again then."}));
    // The batch stops after the message in flight, so the third number is never sent.
    EXPECT_EQ(sentTo().size(), 2);
}

}  // namespace
