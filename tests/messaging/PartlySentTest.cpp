// A long message that stopped after some of its parts went out, as the phone
// library reports it: shown as possibly sent in the library's words, kept with
// the failed numbers, and never ticked for resending.
#include "SendFixture.h"

#include "controls/button/KestaButton.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>

namespace {

using platform::MsgIcon;

class PartlySent : public SendTest {
protected:
    static void send(frmMain& w) { emit w.cmdSendMsg->Click(); }
    // The library's text for a three-part message cut off after two parts, naming the number it
    // was going to.
    static QString why(const QString& to)
    {
        return "Only 2 of 3 parts were sent to " + to + ", so the message is partly sent; it is not sent again, "
               "since that would repeat the parts that went out. Message refused (error 42): Network congested "
               "(while sending part 3 of 3 to " + to + ").";
    }
    // The error code the fake returns for a partly sent message.
    static constexpr int kPartlySent = 10027;
};

TEST_F(PartlySent, InABatchItIsListedAsPossiblySentAndNotResentUnlessTicked)
{
    frmMain& w = groupOf(3);
    // Three members: the first goes out, the second is partly sent and the third is refused
    // outright.
    fake().script("SendSms", FakeSmsLibrary::ok());
    fake().script("SendSms", FakeSmsLibrary::failed(kPartlySent, why(number(2))));
    fake().script("SendSms", FakeSmsLibrary::failed(1, "Message refused (error 1): Unassigned (unknown) number"));
    send(w);

    const QStringList lines = items(progress()->List3);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[1].contains("Possibly Sent")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(number(2) + " ( Member 2 )")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(why(number(2)))) << lines[1].toStdString();
    // The record keeps it with the failed numbers.
    EXPECT_EQ(records(), (QList<QPair<int, QString>>{{1, number(2) + "," + number(3)}}));
    // The failed list keeps both numbers but leaves the partly sent one unticked. Only the refused
    // number goes out in the resend that follows.
    ASSERT_EQ(w.List3->count(), 2);
    EXPECT_TRUE(w.List3->item(0)->text().contains(why(number(2)))) << w.List3->item(0)->text().toStdString();
    EXPECT_EQ(ticks(w.List3), (QList<bool>{false, true}));

    fake().clearLog();
    emit w.Command3->Click();
    EXPECT_EQ(sentTo(), QStringList{number(3)});
}

TEST_F(PartlySent, AnInstantMessageSaysHowManyPartsWent)
{
    // Set up as an instant send, with the same reason scripted for the single number; the box must
    // quote it in full.
    frmMain& w = load();
    w.txtUnicode->setText("Hello");
    w.chkim->setChecked(true);
    w.chkim_Click();
    w.txtimno->setText("01234567890");
    fake().script("SendSms", FakeSmsLibrary::failed(kPartlySent, why("01234567890")));
    send(w);
    ASSERT_EQ(dialogs.boxes().size(), 1u);
    EXPECT_TRUE(dialogs.last().text.contains("Possibly Sent")) << dialogs.last().text.toStdString();
    EXPECT_TRUE(dialogs.last().text.contains(why("01234567890"))) << dialogs.last().text.toStdString();
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Information);
}

}  // namespace
