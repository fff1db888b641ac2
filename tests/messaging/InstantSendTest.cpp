/*
 * Exercises the instant-message path of the send window. Each test loads the window through the
 * fixture, types the text and number, ticks the instant box and clicks send. It then checks the
 * boxes shown, the fake phone library's call log, the counter table and whether a progress window
 * opened. The instant helper clears the fake's log last, so only the calls made by the send are
 * counted. The cases cover the order of the input checks, result boxes that quote the library's
 * own words, a shutdown that runs before the result box, and a chosen group that wins over the
 * instant box.
 */
#include "SendFixture.h"

#include "controls/button/KestaButton.h"
#include "platform/ShutdownCommand.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>

namespace {

using platform::MsgButtons;
using platform::MsgIcon;

class InstantSend : public SendTest {
protected:
    // Ticks the instant box and then calls its click handler itself, so the window reacts as it
    // would to an operator's click. The log is cleared after all this arranging.
    frmMain& instant(const QString& number, const QString& text = "Hello")
    {
        frmMain& w = load();
        w.txtUnicode->setText(text);
        w.chkim->setChecked(true);
        w.chkim_Click();
        w.txtimno->setText(number);
        fake().clearLog();
        return w;
    }
    static void send(frmMain& w) { emit w.cmdSendMsg->Click(); }
};

TEST_F(InstantSend, ChecksComeInOrderAndSendNothing)
{
    // arrange returns the prepared window; message and icon describe the single box the send must
    // show for that case.
    struct Case {
        const char* name;
        std::function<frmMain&()> arrange;
        QString message;
        MsgIcon icon;
    };
    const QString invalid = "Please enter valid mobile no to send Instant SMS";
    const std::vector<Case> cases = {
        {"no phone",
         [this]() -> frmMain& {
             // Text and number are both empty here too, so getting the connection box proves the
             // phone is checked before anything typed.
             frmMain& w = instant("", "");
             fake().script("Connect", FakeSmsLibrary::failed(1, "no phone", false));
             return w;
         },
         "Please connect mobile phone first to send sms.", MsgIcon::Critical},
        {"blank message", [this]() -> frmMain& { return instant("01234567890", "  "); },
         "Please Enter SMS to send", MsgIcon::None},
        {"neither group nor instant box",
         [this]() -> frmMain& {
             frmMain& w = instant("01234567890");
             w.chkim->setChecked(false);
             return w;
         },
         "Please Select Group or Select Instant SMS", MsgIcon::None},
        {"too short", [this]() -> frmMain& { return instant("  123456789  "); }, invalid, MsgIcon::Critical},
        {"not a number", [this]() -> frmMain& { return instant("0123456789x"); }, invalid, MsgIcon::Critical},
        {"empty", [this]() -> frmMain& { return instant(""); }, invalid, MsgIcon::Critical},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        // Set to 1 before each case, so the 0 checked below shows the send cleared it even when a
        // check stopped it early.
        Module1::StopSending = 1;
        frmMain& w = c.arrange();
        send(w);
        EXPECT_EQ(Module1::StopSending, 0);
        ASSERT_EQ(dialogs.boxes().size(), 1u);
        EXPECT_EQ(dialogs.last().text, c.message);
        EXPECT_EQ(dialogs.last().icon, c.icon);
        EXPECT_EQ(dialogs.last().buttons, MsgButtons::OK);
        EXPECT_EQ(dialogs.last().title, platform::defaultTitle());
        EXPECT_EQ(fake().callsOf("SendSms"), 0);
        // Connect is called once in every case, including the input failures, so the phone is
        // reached even when nothing is sent.
        EXPECT_EQ(fake().callsOf("Connect"), 1);
        EXPECT_FALSE(Forms::isLoaded<frmSMSSend>());
        // Unloaded so the next case loads a fresh window.
        Forms::unload<frmMain>();
    }
}

TEST_F(InstantSend, SendsTheNumberAsTypedAndShowsTheResult)
{
    struct Case {
        bool sent;
        QString box;
    };
    for (const Case& c :
         {Case{true, "Massege Sent to  01234567890"}, Case{false, "Sendig Failed to  01234567890"}}) {
        SCOPED_TRACE(c.box.toStdString());
        dialogs.clear();
        // The leading space is kept: the log shows two spaces after the comma, so the number goes
        // to the library as typed.
        frmMain& w = instant(" 01234567890", "Hi there");
        // The delivery-report box, the failed frame and its entry are set up so the checks below
        // can show two things. The report flag reaches SendSms as true, and the instant send
        // leaves that frame and list alone.
        w.chkDeliveryReport->setChecked(true);
        w.Frame1->show();
        w.List3->addItem("0799");
        outcomes({c.sent});
        send(w);
        EXPECT_EQ(fake().log(), (QStringList{"Connect()", "BaudRate=9600", "FlowControl=0", "DataCoding=7",
                                             "Concatenate=true",
                                             "SendSms(Hi there,  01234567890, true, false)", "LastError"}));
        ASSERT_EQ(dialogs.boxes().size(), 1u);
        EXPECT_EQ(dialogs.last().text, c.box);
        EXPECT_EQ(dialogs.last().icon, MsgIcon::Information);
        EXPECT_EQ(sqlValue("select count(*) from sms_counter").toInt(), 0);
        EXPECT_FALSE(Forms::isLoaded<frmSMSSend>());
        EXPECT_FALSE(w.Frame1->isHidden());
        EXPECT_EQ(w.List3->count(), 1);
        Forms::unload<frmMain>();
    }
}

TEST_F(InstantSend, AMessageThatMayHaveGoneOutSaysSoInTheLibrarysWords)
{
    const QString why = "The phone on COM5 gave no reply within 30 seconds after it took the message to "
                        "01234567890, so it may have been sent; it is not sent again: check whether it arrived "
                        "before sending it once more.";
    frmMain& w = instant("01234567890");
    // Code 10024 is scripted as the failure; the box puts the library's text, word for word, after
    // a fixed prefix.
    fake().script("SendSms", FakeSmsLibrary::failed(10024, why));
    send(w);
    ASSERT_EQ(dialogs.boxes().size(), 1u);
    EXPECT_EQ(dialogs.last().text, "Possibly Sent to 01234567890 - may have been sent: " + why);
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Information);
}

TEST_F(InstantSend, ShutdownRunsBeforeTheResultBox)
{
    Module1::ShutdownMode = "l";
    frmMain& w = instant("+4477001234");
    int boxesBefore = -1;
    // The launcher is replaced by one that notes how many boxes existed when it ran. Zero means
    // the shutdown command starts before the result box appears.
    platform::setDetachedLauncher([&](const QString&, const QStringList&) {
        boxesBefore = int(dialogs.boxes().size());
        startedCommands << "started";
        return true;
    });
    send(w);
    EXPECT_EQ(boxesBefore, 0);
    EXPECT_EQ(startedCommands, QStringList{"started"});
    EXPECT_EQ(dialogs.texts(), QStringList{"Massege Sent to +4477001234"});
}

TEST_F(InstantSend, LogOffWithoutASessionOfItsOwnSaysSoAndEndsNothing)
{
    Module1::ShutdownMode = "l";
    // An empty session makes log-off impossible. A Critical box says so first, no command starts,
    // and the result box still follows.
    platform::setSessionLookup([] { return QString(); });
    frmMain& w = instant("+4477001234");
    send(w);
    EXPECT_TRUE(startedCommands.isEmpty());
    EXPECT_EQ(dialogs.texts(),
              (QStringList{"Log-off is not possible: the login session KestaSMS runs in could not be found.",
                           "Massege Sent to +4477001234"}));
    EXPECT_EQ(dialogs.boxes().front().icon, MsgIcon::Critical);
}

TEST_F(InstantSend, AChosenGroupTakesPrecedenceOverTheInstantBox)
{
    addContact(1, "Ann", "0711111111", "Team");
    frmMain& w = load();
    w.txtUnicode->setText("Hi");
    pick(w.Combo1, "Team");
    // Only code can tick the box without clearing the group.
    w.chkim->setChecked(true);
    w.txtimno->setText("01234567890");
    send(w);
    // Only the group member gets the message, and a progress window opens, which the instant sends
    // above never do.
    EXPECT_EQ(sentTo(), QStringList{"0711111111"});
    EXPECT_TRUE(Forms::isLoaded<frmSMSSend>());
}

}  // namespace
