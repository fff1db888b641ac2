// A batch from the send window through the real phone library to the
// simulated modem, attached as ports/com5 in the test's program folder.
#include "KestaTest.h"
#include "ModemSimulator.h"

#include "forms/Forms.h"
#include "app/Module1.h"
#include "controls/button/KestaButton.h"
#include "messaging/MessageEditor.h"
#include "messaging/frmMain.h"
#include "messaging/frmSMSSend.h"
#include "phone/SmsLibrary.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>

#include <functional>
#include <vector>

namespace {

// Fixture: the modem simulator is started and linked as ports/com5 under the program folder, and
// the settings table is pointed at COM5, so the send window's port reaches the simulator.
// SendingRunning is set to 1 so sending is not paused.
class SendThroughModem : public KestaTest {
protected:
    void SetUp() override
    {
        KestaTest::SetUp();
        // An empty factory is installed before any window exists; the tests below count messages
        // at the simulator, not calls logged by a scripted library.
        setSmsLibraryFactory({});
        Module1::SendingRunning = 1;
        QString error;
        // ASSERT inside SetUp ends the test before any window is made if the simulator cannot
        // start; its error text is printed.
        ASSERT_TRUE(sim.start(&error)) << error.toStdString();
        ASSERT_TRUE(sim.linkAs(QDir(programFolder()).filePath("ports/com5"), &error)) << error.toStdString();
        sql("update settings set port = 'COM5'");
    }

    // Pads the member to two digits: member 5 gives "+447700900005" and member 17 gives
    // "+447700900017", so the numbers sort and compare as plain strings.
    static QString number(int member)
    {
        return QStringLiteral("+4477009000%1").arg(member, 2, 10, QLatin1Char('0'));
    }

    // Members go into group 'Staff' as "Member 01", "Member 02" and so on. Retry "0" and timeout
    // "2" are applied before choosing the group, so a failing number costs one short try.
    // setCurrentIndex never emits activated, because Qt emits that only for user choices, so it is
    // emitted by hand to make the window load the group.
    frmMain& window(int members, const QString& text)
    {
        for (int i = 1; i <= members; ++i)
            sql(R"(insert into smstable (id, name, "Mobile number", f1) values (?, ?, ?, 'Staff'))",
                {i, QStringLiteral("Member %1").arg(i, 2, 10, QLatin1Char('0')), number(i)});
        frmMain& w = Forms::get<frmMain>();
        // As the operator would: one try per message, a short wait for the phone.
        w.txtSMSRetry->setText("0");
        w.txtTimeout->setText("2");
        emit w.cmdApplySettings->Click();
        w.txtUnicode->setText(text);
        w.Combo1->setCurrentIndex(w.Combo1->findText("Staff"));
        emit w.Combo1->activated(w.Combo1->currentIndex());
        return w;
    }

    // Recipients in the order the simulator received them. The "+" is put back for international
    // numbers so the list compares with number().
    QStringList received() const
    {
        QStringList numbers;
        for (const modemsim::Message& m : sim.messages())
            numbers << (m.pdu.recipient.international ? "+" : "") + m.pdu.recipient.digits;
        return numbers;
    }

    modemsim::ModemSimulator sim;
};

// Of 22 members, 5 and 17 fail, so 20 arrive in order and one sms_counter row holds counter 20
// with the two failures joined by a comma. Row 4 of the progress list is member 5 because rows are
// zero-based, one per member, in sending order. The failures wait in Frame1's List3 until Command3
// resends them.
TEST_F(SendThroughModem, ABatchWithTwoFailuresIsRecordedAndTheFailuresResent)
{
    // Only the keys matter here: both numbers are made to fail at the simulator.
    sim.config().failures.insert(number(5), {38, -1});
    sim.config().failures.insert(number(17), {42, -1});
    frmMain& w = window(22, "Staff meeting moved to 10:30");
    emit w.cmdSendMsg->Click();

    EXPECT_TRUE(dialogs.boxes().empty()) << dialogs.texts().join("|").toStdString();
    QStringList expected;
    for (int i = 1; i <= 22; ++i) {
        if (i != 5 && i != 17)
            expected << number(i);
    }
    EXPECT_EQ(received(), expected);
    for (const modemsim::Message& m : sim.messages())
        EXPECT_EQ(m.pdu.text, "Staff meeting moved to 10:30");
    const QList<QVariantList> rows = sqlRows("select counter, not_sent, msg, grp from sms_counter");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0],
              (QVariantList{20, number(5) + "," + number(17), "Staff meeting moved to 10:30", "Staff"}));
    frmSMSSend* progress = Forms::find<frmSMSSend>();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->List3->count(), 22);
    EXPECT_EQ(progress->List3->item(4)->text(), "Not Sent to... " + number(5) + " ( Member 05 )");
    EXPECT_FALSE(w.Frame1->isHidden());
    ASSERT_EQ(w.List3->count(), 2);

    // The network takes them now.
    sim.config().failures.clear();
    emit w.Command3->Click();
    EXPECT_EQ(received().mid(20), (QStringList{number(5), number(17)}));
    // The resend writes its own record with counter 2, and "-" in not_sent because nothing failed.
    EXPECT_EQ(sqlRows("select counter, not_sent from sms_counter order by id").last(),
              (QVariantList{2, "-"}));
    EXPECT_TRUE(w.Frame1->isHidden());
    EXPECT_EQ(dialogs.texts(), QStringList{"Message sent successfully."});
}

// The simulator drops the link after four messages, so members 5 to 10 fail and one record lists
// all six. The batch still ends: the progress close button and the window are enabled again.
TEST_F(SendThroughModem, ALinkLostMidBatchFailsTheRestAndKeepsThemForResending)
{
    sim.config().dropAfter = 4;
    frmMain& w = window(10, "Reminder");
    emit w.cmdSendMsg->Click();

    EXPECT_EQ(received().size(), 4);
    QStringList rest;
    for (int i = 5; i <= 10; ++i)
        rest << number(i);
    EXPECT_EQ(sqlRows("select counter, not_sent from sms_counter"),
              (QList<QVariantList>{{4, rest.join(",")}}));
    // The batch still reached its end: the failed numbers wait in the frame.
    EXPECT_TRUE(Forms::find<frmSMSSend>()->cmdclose->isEnabled());
    EXPECT_TRUE(w.isEnabled());
    // The fifth was with the phone when the line went dead: it may have gone
    // out, says so, and is resent only if the operator ticks it.
    ASSERT_EQ(w.List3->count(), rest.size());
    const QListWidgetItem* inFlight = w.List3->item(0);
    EXPECT_TRUE(inFlight->text().startsWith(number(5) + " - ")) << inFlight->text().toStdString();
    EXPECT_TRUE(inFlight->text().contains("may have been sent")) << inFlight->text().toStdString();
    EXPECT_EQ(inFlight->checkState(), Qt::Unchecked);
    // The loop starts at 1 because rest[0] is the in-flight number, whose line carries the extra
    // "may have been sent" text.
    for (int i = 1; i < w.List3->count(); ++i) {
        EXPECT_EQ(w.List3->item(i)->text(), rest[i]);
        EXPECT_EQ(w.List3->item(i)->checkState(), Qt::Checked);
    }
}

// The first message reaches the modem but its outcome is lost, and member 3 fails. Counter is
// therefore 1 (only member 2 was confirmed), while not_sent names members 1 and 3. Re-send sends
// only the ticked member 3, so member 1 arrives once.
TEST_F(SendThroughModem, AMessageWhoseOutcomeNeverCameIsListedAsPossiblySentAndNotResent)
{
    // The first message goes out, but the phone never says so.
    sim.config().lostOutcomes = 1;
    sim.config().failures.insert(number(3), {1, -1});
    frmMain& w = window(3, "Gate code changed");
    emit w.cmdSendMsg->Click();

    EXPECT_EQ(received(), (QStringList{number(1), number(2)}));
    EXPECT_EQ(sqlRows("select counter, not_sent from sms_counter"),
              (QList<QVariantList>{{1, number(1) + "," + number(3)}}));
    const QString line = Forms::find<frmSMSSend>()->List3->item(0)->text();
    EXPECT_TRUE(line.startsWith("Possibly Sent to " + number(1) + " ( Member 01 ) - ")) << line.toStdString();
    EXPECT_TRUE(line.contains("may have been sent")) << line.toStdString();
    ASSERT_EQ(w.List3->count(), 2);
    EXPECT_EQ(w.List3->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(w.List3->item(1)->text(), number(3));
    EXPECT_EQ(w.List3->item(1)->checkState(), Qt::Checked);

    // Re-send leaves the first alone: it reaches the modem once only.
    sim.config().failures.clear();
    emit w.Command3->Click();
    EXPECT_EQ(received(), (QStringList{number(1), number(2), number(3)}));
}

// The same failed send is followed by two ways of losing the phone. In both, Re-send reports 0 of
// 1 and tells the operator to press Open first.
TEST_F(SendThroughModem, ResendWithoutAConnectedPhoneSaysToOpenIt)
{
    struct Case {
        const char* name;
        std::function<void(frmMain&)> disconnect;
    };
    const std::vector<Case> cases = {
        {"link closed", [](frmMain& w) { emit w.cmdCloseCOMPort->Click(); }},
        {"phone pulled out", [this](frmMain&) { sim.hangUp(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so each pass starts with only the two members that window() inserts.
        sql("delete from smstable");
        sim.config().failures.insert(number(2), {1, -1});
        frmMain& w = window(2, "Reminder");
        emit w.cmdSendMsg->Click();
        ASSERT_EQ(w.List3->count(), 1);
        c.disconnect(w);
        // Boxes from the send are dropped, leaving only the Re-send message to compare.
        dialogs.clear();
        emit w.Command3->Click();
        EXPECT_EQ(dialogs.texts(), QStringList{"Message sent to 0 of 1 numbers; sending failed to 1.\n\nThe phone "
                                               "is not connected: press \"Open\" to connect it, then \"Re-send\"."});
        // Both windows are unloaded so the next case loads fresh ones.
        Forms::unload<frmSMSSend>();
        Forms::unload<frmMain>();
    }
}

// The simulated SIM asks for a PIN. Open and Send each give one box that ends with the same
// advice, because the window has no PIN field.
TEST_F(SendThroughModem, ASimThatWantsItsPinSaysWhatCanBeDoneWithoutAPinBox)
{
    sim.config().pin = "1234";
    frmMain& w = window(1, "Hello");
    const QString advice = "This window has no box for the PIN: enter the PIN in a phone, or have it entered once "
                           "with kesta-send --port COM5 --pin <PIN> --info. Then connect again.";
    emit w.cmdOpenCOMPort->Click();
    emit w.cmdSendMsg->Click();
    const QStringList texts = dialogs.texts();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[0].startsWith("Error: The SIM card asks for its PIN")) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].endsWith("\n\n" + advice)) << texts[0].toStdString();
    EXPECT_TRUE(texts[1].startsWith("Please connect mobile phone first to send sms.\n\nThe SIM card asks for its PIN"))
        << texts[1].toStdString();
    EXPECT_TRUE(texts[1].endsWith("\n\n" + advice)) << texts[1].toStdString();
    // Zero attempts: neither click ever sent a PIN to the SIM.
    EXPECT_EQ(sim.pinAttempts(), 0);
}

}  // namespace
