/*
 * Exercises group sending from the send window through the fake SMS library. Each test builds a
 * group, scripts the library's outcome per call, clicks Send, and checks what reached the library,
 * the progress window, the failed-numbers frame, the dialogs and the batch's sms_counter record.
 * The tests cover range checks and clamping, ticked members, message types and settings, pause,
 * closing, exiting and unloading mid-batch, records that cannot be written while another program
 * holds the database, and the shutdown or log-off after a batch. An outcome's before and during
 * callbacks, and duringSend, run code at a chosen send, so state can be read or changed at exact
 * points of the batch.
 */
#include "OtherProgram.h"
#include "SendFixture.h"
#include "SlowInserts.h"
#include "VcfListing.h"

#include "app/KestaSMS.h"
#include "controls/button/KestaButton.h"
#include "db/Database.h"
#include "db/Statements.h"
#include "phonebook/add_entry.h"
#include "platform/ShutdownCommand.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>

#include <algorithm>

namespace {

using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

// Adds a Send click helper and a per-case reset for the table-driven tests to the send fixture.
class GroupSend : public SendTest {
protected:
    static void send(frmMain& w) { emit w.cmdSendMsg->Click(); }
    // Each case of a table starts with no members, no record, no box seen and no window open.
    void freshCase()
    {
        sql("delete from smstable");
        sql("delete from sms_counter");
        dialogs.clear();
        Forms::unload<frmSMSSend>();
        Forms::unload<frmMain>();
    }
};

TEST_F(GroupSend, RangeTwoToFourOfFiveSendsThoseMembersAndRecordsTheBatch)
{
    frmMain& w = groupOf(5);
    // Members 2 to 4 of five, so three messages, seen by the library in that order.
    range(w, "2", "4");
    QStringList linesBeforeSend;
    QStringList recipientLines;
    // The default outcome, built by an immediately called lambda, notes the progress lines each
    // time the phone has a message. It also checks that neither the send window nor Close can be
    // used meanwhile.
    fake().setDefault("SendSms", [&] {
        FakeSmsLibrary::Outcome o;
        o.during = [&] {
            linesBeforeSend << progress()->Label10->text();
            recipientLines << progress()->labTo->text();
            EXPECT_FALSE(w.isEnabled());
            EXPECT_FALSE(progress()->cmdclose->isEnabled());
        };
        return o;
    }());
    send(w);

    EXPECT_TRUE(dialogs.boxes().empty()) << dialogs.texts().join("|").toStdString();
    EXPECT_EQ(sentTo(), (QStringList{number(2), number(3), number(4)}));
    // Per message: the settings, the send, then its outcome.
    EXPECT_EQ(fake().log().mid(0, 6),
              (QStringList{"Connect()", "Concatenate=false", "DataCoding=7", "ValidityPeriod=1Da",
                           "SendSms(Hello, " + number(2) + ", false, false)", "LastError"}));
    // Recipients holds only the members of the range, in order: three, from member 2 to id 4.
    ASSERT_EQ(w.Recipients.size(), 3u);
    EXPECT_EQ(w.Recipients[0].name, "Member 2");
    EXPECT_EQ(w.Recipients[2].id, 4);

    frmSMSSend* p = progress();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->windowTitle(), "Sending Messages......");
    EXPECT_EQ(p->Frame1->title(), "Sending Messages to Team Group has ended");
    EXPECT_EQ(p->Label8->text(), "Hello");
    // Each line is read while its message is with the phone, so it counts only the outcomes before
    // it: message k shows Sent= k - 1. After the batch the line reads Sent= 3.
    EXPECT_EQ(linesBeforeSend, (QStringList{"Sending 1 of Total: 3 Messages (Sent= 0 Failed=0 )",
                                            "Sending 2 of Total: 3 Messages (Sent= 1 Failed=0 )",
                                            "Sending 3 of Total: 3 Messages (Sent= 2 Failed=0 )"}));
    EXPECT_EQ(recipientLines.last(), "Sending Message to : Member 4");
    EXPECT_EQ(p->Label10->text(), "Sending 3 of Total: 3 Messages (Sent= 3 Failed=0 )");
    EXPECT_EQ(p->ProgressBar1->maximum(), 3);
    EXPECT_EQ(p->ProgressBar1->value(), 3);
    EXPECT_EQ(items(p->List3).first(), "Successfully Sent to " + number(2) + " ( Member 2 )");
    // The last of the three success lines is selected.
    EXPECT_EQ(p->List3->currentRow(), 2);
    EXPECT_FALSE(p->Frame2->isHidden());
    EXPECT_EQ(p->Label1->text(), "SMS  Sent Successfully");
    EXPECT_TRUE(p->cmdclose->isEnabled());

    EXPECT_TRUE(w.isEnabled());
    EXPECT_TRUE(w.Frame1->isHidden());
    // '3 / 3' and the counter label 3 come from the three messages sent; the phone field keeps the
    // last number.
    EXPECT_EQ(w.Label1->text(), "3 / 3");
    EXPECT_EQ(w.Label8->text(), "Hello");
    EXPECT_EQ(w.txtPhoneNo->text(), number(4));
    EXPECT_EQ(w.Label2->text(), "3");

    // One record for the whole batch: counter 3, '-' for no failure, and the newest period's id.
    const QList<QVariantList> rows = sqlRows(
        "select date, status, counter, frm_counter, msg, grp, not_sent, sms_reset_id from sms_counter");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0], (QVariantList{QDate::currentDate().toString(Qt::ISODate), 1, 3, 0, "Hello", "Team",
                                     "-", sqlValue("select max(id) from sms_reset")}));
}

// The operator imports a vCard listing while a batch waits on the phone: the
// contacts are stored in slices, the window's events running between them,
// and the batch writes its records in its own steps, never among the
// import's (none of its work runs meanwhile), so both end whole.
TEST_F(GroupSend, AnImportStoredWhileABatchWaitsOnThePhoneAndTheBatchBothEndWhole)
{
    // Five thousand contacts are stored with slowed inserts while the batch waits on the phone.
    constexpr int kContacts = 5000;
    frmMain& w = groupOf(3);
    const SlowContactInserts slow(20);
    add_entry& import = Forms::get<add_entry>();
    dialogs.answerFile(writeVcfListing(programFolder(), "listing", kContacts));
    import.Command3->click();
    import.Combo2->setEditText("Imported");
    dialogs.clear();

    std::vector<int> batchStepsWhileStoring;
    // Each poll of a 'Storing' box notes how many batch steps the fake has run. If every note is
    // the same, no batch step ran while the import was storing.
    dialogs.onPoll = [&](const ScriptedDialogs::Box& box) {
        if (box.text.startsWith("Storing"))
            batchStepsWhileStoring.push_back(fake().idleTasksRun);
    };
    // The import starts while the phone has the second message.
    duringSend(2, [&] { emit import.btnvcf->Click(); });
    send(w);
    dialogs.onPoll = {};

    const ScriptedDialogs::Box& box = dialogs.progressBoxes().back();
    ASSERT_TRUE(box.text.startsWith("Storing")) << box.text.toStdString();
    // A done count strictly between zero and the total shows the box was polled part way through
    // the store.
    EXPECT_TRUE(std::any_of(box.done.begin(), box.done.end(),
                            [](qint64 done) { return done > 0 && done < kContacts; }));
    ASSERT_FALSE(batchStepsWhileStoring.empty());
    EXPECT_EQ(std::count(batchStepsWhileStoring.begin(), batchStepsWhileStoring.end(), batchStepsWhileStoring[0]),
              qsizetype(batchStepsWhileStoring.size()));
    EXPECT_EQ(dialogs.texts(), QStringList{QString::number(kContacts) +
                                           " Contacts Imported successfully to [ Imported ] Group"});
    EXPECT_EQ(sqlValue("select count(*) from smstable where f1 = 'Imported'").toInt(), kContacts);
    EXPECT_EQ(sentTo(), (QStringList{number(1), number(2), number(3)}));
    EXPECT_EQ(records(), (QList<QPair<int, QString>>{{3, "-"}}));
    EXPECT_EQ(progress()->Label1->text(), "SMS  Sent Successfully");
}

TEST_F(GroupSend, UntickedMembersAreSkipped)
{
    frmMain& w = groupOf(5);
    // Index 2 is member 3. It is skipped, and the progress bar counts only the four ticked
    // members.
    tick(w.List2, 2, false);
    send(w);
    EXPECT_EQ(sentTo(), (QStringList{number(1), number(2), number(4), number(5)}));
    EXPECT_EQ(progress()->ProgressBar1->maximum(), 4);
}

TEST_F(GroupSend, RangesOutsideTheListAreClampedToIt)
{
    struct Case {
        QString from, to;
        QStringList members;
    };
    // From and To are clamped to 1 and the group size. Fractions 1.5 to 3.7 give members 2 and 3,
    // and spaces around a number are ignored.
    const std::vector<Case> cases = {
        {"-3", "2", {"1", "2"}},
        {"4", "99", {"4", "5"}},
        {"1.5", "3.7", {"2", "3"}},
        {" 2 ", "2", {"2"}},
    };
    frmMain& w = groupOf(5);
    for (const Case& c : cases) {
        SCOPED_TRACE((c.from + ".." + c.to).toStdString());
        // Clearing the log first means only this case's sends are compared, although the window is
        // reused.
        fake().clearLog();
        range(w, c.from, c.to);
        send(w);
        QStringList expected;
        for (const QString& m : c.members)
            expected << number(m.toInt());
        EXPECT_EQ(sentTo(), expected);
        EXPECT_TRUE(dialogs.boxes().empty());
    }
}

TEST_F(GroupSend, BadRangesAreRefusedAndLeaveTheProgressWindowUp)
{
    struct Case {
        QString from, to, message;
    };
    const QString notCorrect = "To & From value is not correct";
    // Zero, text, empty, blank and a To of zero all give the one message; only From above To has
    // its own.
    const std::vector<Case> cases = {
        {"0", "5", notCorrect},  {"x", "5", notCorrect},
        {"1", "", notCorrect},   {"1", "0", notCorrect},
        {"  ", "3", notCorrect}, {"3", "2", "FROM value can not be bigger than To value"},
    };
    frmMain& w = groupOf(5);
    for (const Case& c : cases) {
        SCOPED_TRACE((c.from + ".." + c.to).toStdString());
        dialogs.clear();
        range(w, c.from, c.to);
        send(w);
        ASSERT_EQ(dialogs.boxes().size(), 1u);
        EXPECT_EQ(dialogs.last().text, c.message);
        EXPECT_EQ(dialogs.last().title, "KestaSMS");
        EXPECT_EQ(dialogs.last().icon, MsgIcon::Information);
        EXPECT_TRUE(sentTo().isEmpty());
        // The send window stays disabled while the stopped progress window is up, with Pause off
        // and Close on.
        EXPECT_FALSE(w.isEnabled());
        ASSERT_NE(progress(), nullptr);
        // Close is the way out, as is the title-bar close box; either gives the send window back.
        EXPECT_TRUE(progress()->cmdclose->isEnabled());
        EXPECT_FALSE(progress()->CommandButton1->isEnabled());
        EXPECT_EQ(progress()->Frame1->title(), "Sending Messages to Team Group was stopped");
        progress()->close();
        // After flushDeletes the closed window is gone, progress() finds none, and the send window
        // is enabled again.
        flushDeletes();
        EXPECT_EQ(progress(), nullptr);
        EXPECT_TRUE(w.isEnabled());
    }
    // No refused range writes a record.
    EXPECT_EQ(sqlValue("select count(*) from sms_counter").toInt(), 0);
}

TEST_F(GroupSend, ARangeWithoutTickedMembersSendsAndRecordsNothing)
{
    frmMain& w = groupOf(3);
    // Member 2 is unticked and the range is member 2 alone, so nothing is sent and no Recipients
    // are kept.
    tick(w.List2, 1, false);
    range(w, "2", "2");
    send(w);
    EXPECT_TRUE(sentTo().isEmpty());
    ASSERT_EQ(dialogs.boxes().size(), 1u);
    EXPECT_EQ(dialogs.last().text, "No member is ticked in the range From 2 To 2. Nothing was sent.");
    EXPECT_EQ(sqlValue("select count(*) from sms_counter").toInt(), 0);
    EXPECT_TRUE(w.Recipients.empty());

    // An empty group as well.
    addContact(9, "Solo", "0799999999", "Other");
    Forms::unload<frmMain>();
    // The window is reloaded after Solo is added so group Other can be picked; the contacts are
    // then deleted, so that group shows no members.
    frmMain& again = load();
    again.txtUnicode->setText("Hi");
    sql("delete from smstable");
    pick(again.Combo1, "Other");
    ASSERT_EQ(again.List2->count(), 0);
    range(again, "1", "3");
    send(again);
    // No send call is made for a group with no members, and no record is written.
    EXPECT_EQ(FakeSmsLibrary::latest()->callsOf("SendSms"), 0);
    EXPECT_EQ(sqlValue("select count(*) from sms_counter").toInt(), 0);
}

TEST_F(GroupSend, RecordsOfMixedOutcomesAndTheFailedFrame)
{
    struct Case {
        const char* name;
        std::vector<bool> sent;
        int counter;
        QString notSent;
        int selectedAfter;  // the progress list's selection at the end
    };
    // counter is the number sent, and notSent the failed numbers joined by commas, '-' when none.
    // In every case the selected progress row is counter - 1, which is -1 when nothing went out.
    const std::vector<Case> cases = {
        {"only the first sent", {true, false, false}, 1, number(2) + "," + number(3), 0},
        {"only the first failed", {false, true}, 1, number(1), 0},
        {"failures between successes", {true, false, true, false}, 2, number(2) + "," + number(4), 1},
        {"none failed", {true, true}, 2, "-", 1},
        {"all failed", {false, false}, 0, number(1) + "," + number(2), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCase();
        frmMain& w = groupOf(int(c.sent.size()));
        // One scripted outcome per member, in order.
        for (bool ok : c.sent)
            outcomes({ok});
        send(w);
        EXPECT_EQ(records(), (QList<QPair<int, QString>>{{c.counter, c.notSent}}));
        EXPECT_EQ(progress()->List3->currentRow(), c.selectedAfter);
        const int failed = int(std::count(c.sent.begin(), c.sent.end(), false));
        if (failed == 0) {
            EXPECT_TRUE(w.Frame1->isHidden());
            EXPECT_EQ(w.List3->count(), 0);
            EXPECT_EQ(progress()->Label1->text(), "SMS  Sent Successfully");
        } else {
            EXPECT_FALSE(w.Frame1->isHidden());
            EXPECT_EQ(items(w.List3), c.notSent.split(","));
            EXPECT_EQ(ticks(w.List3), QList<bool>(failed, true));
            EXPECT_EQ(progress()->Label1->text(), "Some SMS Not Sent");
            // The first failure is member 2 when the first message went out, and member 1
            // otherwise.
            EXPECT_TRUE(items(progress()->List3)
                            .contains("Not Sent to... " + number(c.sent[0] ? 2 : 1) + " ( Member " +
                                      QString::number(c.sent[0] ? 2 : 1) + " )"));
        }
        EXPECT_TRUE(dialogs.boxes().empty());
    }
}

TEST_F(GroupSend, EachOutcomeIsRecordedWhileThePhoneWorksOnTheNextMessage)
{
    frmMain& w = groupOf(4);
    // The record as the next send call begins, and once the phone has that message.
    QStringList asCalled;
    QStringList withThePhone;
    for (int k = 1; k <= 4; ++k) {
        // The third fails before the phone has it (no prompt): it has no wait to record in.
        FakeSmsLibrary::Outcome o = k == 3 ? FakeSmsLibrary::failed(10018, "no prompt") : FakeSmsLibrary::ok();
        // With waits false the outcome comes back without a wait on the phone.
        o.waits = k != 3;
        o.before = [&] { asCalled << newestRecord(); };
        o.during = [&] { withThePhone << newestRecord(); };
        fake().script("SendSms", o);
    }
    send(w);
    // Outcome 1 is written while the phone has message 2. Message 3 fails with no wait, so outcome
    // 2 is written before call 4 and outcome 3 during its wait. Outcome 4 is written at the end,
    // giving 3 sent and member 3 failed.
    EXPECT_EQ(asCalled, (QStringList{"none", "none", "1 -", "2 -"}));
    EXPECT_EQ(withThePhone, (QStringList{"none", "1 -", "1 -", "2 " + number(3)}));
    EXPECT_EQ(fake().idleTasksRun, 3);
    EXPECT_EQ(records(), (QList<QPair<int, QString>>{{3, number(3)}}));
    EXPECT_EQ(w.Label2->text(), "3");
}

TEST_F(GroupSend, WhatWaitsIsRecordedBeforeTheBatchAsksOrEnds)
{
    struct Case {
        const char* name;
        int members;
        std::function<void(frmMain&)> arrange;
        QString seen;  // the record when the operator is asked, or the log-off starts
    };
    // seen holds the record at the one moment the operator is asked or the log-off command is
    // launched, when every earlier outcome must already be written.
    const std::vector<Case> cases = {
        {"the pause question", 3,
         [this](frmMain&) {
             duringSend(2, [] { progress()->CommandButton1_Click(); });
             dialogs.answer(MsgAnswer::Yes);
         },
         "2 -"},
        {"a WAP push too long", 2,
         [this](frmMain& w) {
             // The first push fits and the second does not, so the refusal box comes after one
             // message.
             w.optWapPush->setChecked(true);
             fake().script("WapPushFits", FakeSmsLibrary::ok(1));
             fake().script("WapPushFits", FakeSmsLibrary::ok(0));
         },
         "1 -"},
        {"the log-off after a batch of one", 1, [](frmMain&) { Module1::ShutdownMode = "l"; }, "1 -"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCase();
        // The mode is cleared so that only the log-off case launches a command.
        Module1::ShutdownMode.clear();
        frmMain& w = groupOf(c.members);
        c.arrange(w);
        QStringList seen;
        dialogs.onBox = [&](const ScriptedDialogs::Box&) { seen << newestRecord(); };
        // The launcher notes the record and returns true, as for a started command.
        platform::setDetachedLauncher([&](const QString&, const QStringList&) {
            seen << newestRecord();
            return true;
        });
        send(w);
        dialogs.onBox = {};
        EXPECT_EQ(seen, QStringList{c.seen});
    }
}

TEST_F(GroupSend, AMessageThatMayHaveGoneOutSaysSoAndIsResentOnlyWhenTicked)
{
    const QString noReply = "The phone on COM5 gave no reply within 30 seconds after it took the message to " +
                            number(2) + ", so it may have been sent; it is not sent again: check whether it "
                                        "arrived before sending it once more.";
    const QString lostAfter = "The link to the phone on COM5 was lost after it took part 2 of 2 to " + number(3) +
                              ", so it may have been sent; it is not sent again.";
    frmMain& w = groupOf(5);
    fake().script("SendSms", FakeSmsLibrary::ok());
    fake().script("SendSms", FakeSmsLibrary::failed(10024, noReply));
    // Members 2 and 3 report no reply or a link lost after the phone took the message, and are
    // listed as possibly sent. Member 4's error has the same code as member 3's, but the link was
    // lost before the phone took it, so it is a plain failure.
    fake().script("SendSms", FakeSmsLibrary::failed(10008, lostAfter));
    // Lost before the phone took the message: nothing went out.
    fake().script("SendSms", FakeSmsLibrary::failed(10008, "The link to the phone on COM5 was lost while "
                                                           "sending the message to " + number(4) + "."));
    fake().script("SendSms", FakeSmsLibrary::failed(1, "Message refused (error 1): Unassigned (unknown) number"));
    send(w);

    // The number and what may have become of it first, however narrow the window; the reason in full after
    // it and as the line's tip.
    EXPECT_EQ(items(progress()->List3),
              (QStringList{"Successfully Sent to " + number(1) + " ( Member 1 )",
                           "Possibly Sent to " + number(2) + " ( Member 2 ) - may have been sent: " + noReply,
                           "Possibly Sent to " + number(3) + " ( Member 3 ) - may have been sent: " + lostAfter,
                           "Not Sent to... " + number(4) + " ( Member 4 )",
                           "Not Sent to... " + number(5) + " ( Member 5 )"}));
    // The full reason is also the line's tooltip.
    EXPECT_EQ(progress()->List3->item(1)->toolTip(), noReply);
    // The record lists them with the failures, and marks those that may have been sent.
    EXPECT_EQ(records(), (QList<QPair<int, QString>>{
                             {1, QStringList{number(2), number(3), number(4), number(5)}.join(",")}}));
    // Only members 2 and 3 are marked possibly sent, in send order.
    EXPECT_EQ(sqlRows("select number from sms_counter_maybe_sent order by id"),
              (QList<QVariantList>{{number(2)}, {number(3)}}));
    const QStringList unresolved{number(2) + " - may have been sent: " + noReply,
                                 number(3) + " - may have been sent: " + lostAfter};
    EXPECT_EQ(items(w.List3), (unresolved + QStringList{number(4), number(5)}));
    // Possibly sent numbers are listed first and unticked; plain failures follow, ticked.
    EXPECT_EQ(ticks(w.List3), (QList<bool>{false, false, true, true}));
    EXPECT_EQ(w.List3->item(0)->toolTip(), noReply);

    // They wait in the list, unticked, until the operator has checked with the recipients.
    fake().clearLog();
    // Resending sends only the ticked numbers; the two unresolved ones stay listed and unticked.
    emit w.Command3->Click();
    EXPECT_EQ(sentTo(), (QStringList{number(4), number(5)}));
    EXPECT_FALSE(w.Frame1->isHidden());
    EXPECT_EQ(items(w.List3), unresolved);
    EXPECT_EQ(ticks(w.List3), (QList<bool>{false, false}));
}

TEST_F(GroupSend, StoredNumbersAreSentTrimmedAndListedAsStored)
{
    // Stored numbers keep their surrounding spaces, a one-digit number, and text that is no
    // number.
    addContact(1, "Ann", "  0711111111 ", "Team");
    addContact(2, "Bob", "5", "Team");
    addContact(3, "Cid", "abc", "Team");
    frmMain& w = chosen();
    outcomes({false, false, false});
    send(w);
    EXPECT_EQ(sentTo(), (QStringList{"0711111111", "5", "abc"}));
    // The progress line shows the number as stored, spaces included, although the library got it
    // trimmed.
    EXPECT_EQ(items(progress()->List3).first(), "Not Sent to...   0711111111  ( Ann )");
    // The record holds the trimmed numbers.
    EXPECT_EQ(records().first().second, "0711111111,5,abc");
    // A number below 10 is listed unticked; text that is no number stays ticked.
    EXPECT_EQ(items(w.List3), (QStringList{"0711111111", "5", "abc"}));
    EXPECT_EQ(ticks(w.List3), (QList<bool>{true, false, true}));
}

TEST_F(GroupSend, TheFailedFrameIsRefilledFromTheBatchAlone)
{
    frmMain& w = groupOf(2);
    outcomes({false, true});
    send(w);
    // The first batch fails member 1. The second, all sent, empties and hides the frame rather
    // than keeping the old failure.
    ASSERT_EQ(items(w.List3), QStringList{number(1)});
    outcomes({true, true});
    send(w);
    EXPECT_TRUE(w.Frame1->isHidden());
    EXPECT_EQ(w.List3->count(), 0);
    EXPECT_EQ(records().size(), 2);
    // The counter label is the period's total: 1 from the first batch plus 2 from the second.
    EXPECT_EQ(w.Label2->text(), "3");
}

TEST_F(GroupSend, MessageTypesAndSettingsReachTheLibrary)
{
    // The group is chosen with Unicode text, but the plain text field is set and Normal chosen, so
    // SendSms gets the plain text.
    frmMain& w = groupOf(2, "Unicode text");
    w.txtMessage->setText("Plain text");
    w.chkConcatenate->setChecked(true);
    w.chkDeliveryReport->setChecked(true);
    w.chkAlert->setChecked(true);
    w.txtValidityPeriod->setText("12");
    w.cboValidity->setCurrentText("Hour");

    w.optNormal->setChecked(true);
    range(w, "1", "1");
    send(w);
    // The connect call is left out, leaving the one send of the range 1 to 1.
    EXPECT_EQ(fake().calls().mid(1), QStringList{"SendSms(Plain text, " + number(1) + ", true, true)"});
    // Settings come from the form: concatenate on, and validity 12 with unit Hour written as
    // '12Ho'.
    EXPECT_EQ(fake().sets(), (QStringList{"Concatenate=true", "DataCoding=7", "ValidityPeriod=12Ho"}));

    // The progress window is unloaded and the log cleared before the WAP push batch.
    Forms::unload<frmSMSSend>();
    fake().clearLog();
    w.optWapPush->setChecked(true);
    w.chkCreatedOn->setChecked(true);
    w.cboAction->setCurrentIndex(2);
    w.chkExpiryTime->setChecked(true);
    w.txtExpiryTime->setText("2");
    w.cboExpiryTime->setCurrentText("Week");
    w.txtWapPushUrl->setText("http://example.com/");
    range(w, "1", "2");
    // The first push fits and the second does not.
    fake().script("WapPushFits", FakeSmsLibrary::ok(1));
    fake().script("WapPushFits", FakeSmsLibrary::ok(0));
    send(w);
    // Per push the log shows the settings, the WAP push options, the prepare call, the fit check,
    // the send and its error read; then the next push's settings begin.
    EXPECT_EQ(fake().log().mid(1, 11),
              (QStringList{"Concatenate=true", "DataCoding=7", "ValidityPeriod=12Ho", "WapPushCreated=true",
                           "WapPushAction=2", "WapPushExpiry=2W",
                           "PrepareWapPush(" + number(1) + ", Plain text, http://example.com/, true, false)",
                           "WapPushFits", "SendWapPush()", "LastError", "Concatenate=true"}));
    // The second push does not fit: the batch ends there, without its end steps; the
    // progress window can be closed, which gives the send window back.
    EXPECT_EQ(fake().callsOf("SendWapPush"), 1);
    ASSERT_EQ(dialogs.boxes().size(), 1u);
    EXPECT_EQ(dialogs.last().text,
              "Can not send the message since Wap Push message exceeds permissible length.");
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Information);
    EXPECT_EQ(dialogs.last().title, "KestaSMS");
    EXPECT_TRUE(progress()->Frame2->isHidden());
    EXPECT_TRUE(progress()->cmdclose->isEnabled());
    EXPECT_FALSE(w.isEnabled());
    EXPECT_EQ(records().last(), qMakePair(1, QString("-")));
}

TEST_F(GroupSend, PauseAsksBeforeTheNextRecipientUntilYes)
{
    frmMain& w = groupOf(3);
    // Pause is pressed while the first message is with the phone.
    duringSend(1, [] { progress()->CommandButton1_Click(); });
    dialogs.answer(MsgAnswer::No);
    dialogs.answer(MsgAnswer::Yes);
    QList<int> sentWhileAsked;
    // The count of SendSms calls is 1 each time the question shows: the answer No asks again
    // before any further send, and Yes resumes.
    dialogs.onBox = [&](const ScriptedDialogs::Box&) { sentWhileAsked << fake().callsOf("SendSms"); };
    send(w);

    ASSERT_EQ(dialogs.boxes().size(), 2u);
    EXPECT_EQ(dialogs.boxes()[0].text, "Message Seneding is paused. Do you want to resume ?");
    EXPECT_EQ(dialogs.boxes()[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(dialogs.boxes()[0].icon, MsgIcon::None);
    EXPECT_EQ(sentWhileAsked, (QList<int>{1, 1}));
    EXPECT_EQ(sentTo().size(), 3);
    // After the resume the running flag is 1 and the button caption is Pause again.
    EXPECT_EQ(Module1::SendingRunning, 1);
    EXPECT_EQ(progress()->CommandButton1->Caption(), "Pause");
    EXPECT_EQ(records().first().first, 3);
}

TEST_F(GroupSend, PauseThenResumeBeforeTheNextRecipientAsksNothing)
{
    frmMain& w = groupOf(2);
    duringSend(1, [] {
        progress()->CommandButton1_Click();
        // Pressing Pause twice resumes before the next recipient, so no question is shown.
        progress()->CommandButton1_Click();
    });
    send(w);
    EXPECT_TRUE(dialogs.boxes().empty());
    EXPECT_EQ(sentTo().size(), 2);
}

TEST_F(GroupSend, ClosingTheProgressWindowStopsBeforeTheNextRecipient)
{
    struct Case {
        const char* name;
        int closeDuring;  // which send
        int members;
        std::function<void()> close;
    };
    // closeDuring names the send the close happens in. 0 marks the case that closes from the pause
    // question, which is asked after send 2.
    const std::vector<Case> cases = {
        {"Close button", 2, 4, [] { progress()->cmdclose_Click(); }},
        {"title-bar close box", 2, 4, [] { progress()->close(); }},
        {"during the last message", 3, 3, [] { progress()->close(); }},
        {"while the pause question is up", 0, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sql("delete from smstable");
        sql("delete from sms_counter");
        Forms::unload<frmMain>();
        startedCommands.clear();
        // Shutdown mode is set, yet no command may start once the batch is stopped.
        Module1::ShutdownMode = "s";
        frmMain& w = groupOf(c.members);
        if (c.close) {
            duringSend(c.closeDuring, c.close);
        } else {
            duringSend(2, [] { progress()->CommandButton1_Click(); });
            dialogs.answer(MsgAnswer::Yes);
            // The box hook closes the progress window while the pause question shows.
            dialogs.onBox = [](const ScriptedDialogs::Box&) { progress()->close(); };
        }
        send(w);
        dialogs.onBox = {};
        flushDeletes();

        // Sends stop after the one under way: closing in send 2 of 4 leaves 2, in the last of 3
        // leaves 3, and from the question after send 2 leaves 2.
        EXPECT_EQ(sentTo().size(), std::min(c.closeDuring ? c.closeDuring : 2, c.members));
        // The message under way when the window closed is recorded, and counted in the total.
        EXPECT_EQ(records().first().first, sentTo().size());
        EXPECT_EQ(w.Label2->text(), QString::number(sentTo().size()));
        EXPECT_TRUE(startedCommands.isEmpty());
        EXPECT_EQ(progress(), nullptr);
        EXPECT_TRUE(w.isEnabled());
        EXPECT_EQ(Module1::StopSending, 1);
    }
}

TEST_F(GroupSend, ClosingMidBatchListsItsFailuresAPossiblySentOneAsSuchAndTheNewTotal)
{
    // An earlier batch of this counter period.
    sql("insert into sms_counter (date, status, counter, frm_counter, msg, grp, sms_reset_id) "
        "values ('2026-01-01', 1, 7, 0, 'old', 'Old', (select max(id) from sms_reset))");
    frmMain& w = groupOf(5);
    // The counter label sums the period, so the older batch shows 7 before sending.
    ASSERT_EQ(w.Label2->text(), "7");
    const QString noReply = "The phone on COM5 gave no reply within 30 seconds after it took the message to " +
                            number(3) + ", so it may have been sent; it is not sent again.";
    fake().script("SendSms", FakeSmsLibrary::ok());
    fake().script("SendSms", FakeSmsLibrary::failed(1, "Message refused (error 1): Unassigned (unknown) number"));
    // The operator closes the progress window while the phone has the third, whose answer never comes.
    FakeSmsLibrary::Outcome third = FakeSmsLibrary::failed(10024, noReply);
    third.during = [] { progress()->cmdclose_Click(); };
    fake().script("SendSms", third);
    send(w);

    EXPECT_EQ(sentTo().size(), 3);
    EXPECT_FALSE(w.Frame1->isHidden());
    // Member 2 was refused and is ticked. Member 3, whose answer never came, is listed with its
    // reason and unticked.
    EXPECT_EQ(items(w.List3), (QStringList{number(2), number(3) + " - may have been sent: " + noReply}));
    EXPECT_EQ(ticks(w.List3), (QList<bool>{true, false}));
    // Only member 1 went out, so the period total rises from 7 to 8.
    EXPECT_EQ(w.Label2->text(), "8");
    EXPECT_EQ(sqlRows("select number from sms_counter_maybe_sent"), (QList<QVariantList>{{number(3)}}));
}

TEST_F(GroupSend, CloseDuringTheIntervalHoldsTheNextMessageBack)
{
    frmMain& w = groupOf(3);
    Module1::ShutdownMode = "s";
    // With an SMS interval set, the close in the second call's before hook holds that message
    // back.
    fake().smsInterval = 5;
    fake().script("SendSms", FakeSmsLibrary::ok());
    FakeSmsLibrary::Outcome second;
    second.before = [] { progress()->cmdclose_Click(); };
    fake().script("SendSms", second);
    send(w);
    flushDeletes();
    // The second message never reached the phone: neither sent nor failed.
    EXPECT_EQ(sentTo(), (QStringList{number(1), number(2)}));
    // The held-back message counts neither as sent nor as failed: counter 1, '-'.
    EXPECT_EQ(records(), (QList<QPair<int, QString>>{{1, "-"}}));
    EXPECT_TRUE(w.Frame1->isHidden());
    EXPECT_TRUE(w.isEnabled());
    EXPECT_TRUE(startedCommands.isEmpty());
    EXPECT_TRUE(dialogs.boxes().empty());
}

TEST_F(GroupSend, CloseDuringTheLastMessageStillEndsTheBatch)
{
    frmMain& w = groupOf(3);
    Module1::ShutdownMode = "s";
    // Member 1 fails and member 2 goes out.
    outcomes({false, true});
    duringSend(1, [] { progress()->cmdclose_Click(); });
    send(w);
    EXPECT_EQ(sentTo().size(), 3);
    // All three calls are made and recorded despite the close: 2 sent, member 1 failed.
    EXPECT_EQ(records(), (QList<QPair<int, QString>>{{2, number(1)}}));
    // The failure is offered for resending; only the log-off or shut-down is left out.
    EXPECT_FALSE(w.Frame1->isHidden());
    EXPECT_EQ(items(w.List3), QStringList{number(1)});
    EXPECT_TRUE(w.isEnabled());
    EXPECT_TRUE(startedCommands.isEmpty());
}

TEST_F(GroupSend, ARecordThatCannotBeWrittenStopsTheBatchAndSaysWhichMessages)
{
    // The third message's outcome waits to be written while the phone works on the
    // fourth; another program takes the database during the third.
    const QString third = "The message to " + number(3) + " (Member 3) was sent, but it could not be recorded.";
    const QString fourth = "The message to " + number(4) + " (Member 4) was sent, but it could not be recorded.";
    struct Case {
        const char* name;
        bool thirdSent;
        int interval;         // SMS Interval: the record is written before its wait
        bool fourthWaits;     // false: the fourth fails before the phone has it
        QStringList says;     // one line per outcome not recorded
        QStringList notSent;
        QString line;         // the progress line left
        bool fourthHeldBack;  // never went to the phone
    };
    const std::vector<Case> cases = {
        {"it went out, and the next was with the phone already", true, 0, true, {third, fourth},
         {number(2), number(5)}, "Sending 4 of Total: 5 Messages (Sent= 3 Failed=1 )", false},
        {"it failed, and the next was with the phone already", false, 0, true,
         {"Sending to " + number(3) + " (Member 3) failed, and that could not be recorded.", fourth},
         {number(2), number(3), number(5)}, "Sending 4 of Total: 5 Messages (Sent= 2 Failed=2 )", false},
        {"the next is held back in the interval", true, 1, true, {third}, {number(2), number(4), number(5)},
         "Sending 4 of Total: 5 Messages (Sent= 2 Failed=1 )", true},
        {"the next failed before the phone had it", true, 0, false,
         {third, "Sending to " + number(4) + " (Member 4) failed, and that could not be recorded."},
         {number(2), number(4), number(5)}, "Sending 4 of Total: 5 Messages (Sent= 2 Failed=2 )", false},
    };
    // A short busy timeout, so the held lock ends a write attempt quickly.
    db::setBusyTimeout(100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sql("delete from smstable");
        sql("delete from sms_counter");
        dialogs.clear();
        startedCommands.clear();
        Forms::unload<frmSMSSend>();
        Forms::unload<frmMain>();
        Module1::ShutdownMode = "s";
        frmMain& w = groupOf(5);
        fake().smsInterval = c.interval;
        OtherProgram other(databasePath());
        // Member 1 goes out and member 2 fails; both outcomes are written before the lock.
        outcomes({true, false});
        FakeSmsLibrary::Outcome thirdSend =
            c.thirdSent ? FakeSmsLibrary::ok() : FakeSmsLibrary::failed(31, "no answer");
        // The other program takes the database while the phone has the third message. So outcome 3
        // cannot be written, nor outcome 4 when the fourth was with the phone.
        thirdSend.during = [&other] { other.lockForWriting(); };
        fake().script("SendSms", thirdSend);
        bool fourthWent = false;
        FakeSmsLibrary::Outcome fourthSend =
            c.fourthWaits ? FakeSmsLibrary::ok() : FakeSmsLibrary::failed(10018, "no prompt");
        fourthSend.waits = c.fourthWaits;
        fourthSend.during = [&fourthWent] { fourthWent = true; };
        fake().script("SendSms", fourthSend);
        send(w);
        other.release();

        // Four calls in every case. In the interval case the fourth call is held back and never
        // reaches the phone.
        EXPECT_EQ(sentTo(), (QStringList{number(1), number(2), number(3), number(4)}));
        EXPECT_EQ(fourthWent, !c.fourthHeldBack);
        ASSERT_EQ(dialogs.boxes().size(), 1u);
        // A lock reads as a lock, under its own number.
        EXPECT_TRUE(dialogs.last().text.startsWith(c.says.join("\n") + "\n\nError 6: The database file '" +
                                                   databasePath() + "' is locked by another program."))
            << dialogs.last().text.toStdString();
        EXPECT_TRUE(dialogs.last().text.endsWith("Sending has stopped. The numbers not sent are listed for resending."));
        EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
        EXPECT_EQ(dialogs.last().title, "KestaSMS");
        // Both windows are usable again, the batch not announced as done.
        EXPECT_TRUE(w.isEnabled());
        EXPECT_TRUE(progress()->cmdclose->isEnabled());
        EXPECT_TRUE(progress()->Frame2->isHidden());
        EXPECT_EQ(progress()->Label10->text(), c.line);
        // One progress line per outcome that reached the phone: three when the fourth was held
        // back.
        EXPECT_EQ(progress()->List3->count(), c.fourthHeldBack ? 3 : 4);
        EXPECT_TRUE(startedCommands.isEmpty());
        EXPECT_FALSE(w.Frame1->isHidden());
        // Numbers not sent: member 2's failure, member 3 when it failed, member 4 when it did not
        // go out, and member 5, never tried.
        EXPECT_EQ(items(w.List3), c.notSent);
        // The record holds the first two messages exactly, and nothing of the others.
        const std::optional<db::Batch> batch = db::newestBatch();
        ASSERT_TRUE(batch);
        EXPECT_EQ(batch->counter, 1);
        EXPECT_EQ(batch->notSent, number(2));
    }
    // What the stopped batch kept beside its record is in its text after the next start.
    db::close();
    openDatabase();
    // After reopening, the record still reads counter 1 with member 2 failed.
    EXPECT_EQ(records(), (QList<QPair<int, QString>>{{1, number(2)}}));
}

TEST_F(GroupSend, ARecordThatCannotBeWrittenAsTheProgramEndsSaysNothingIsListed)
{
    db::setBusyTimeout(100);
    Forms::get<KestaSMS>();
    frmMain& w = groupOf(4);
    OtherProgram other(databasePath());
    // The operator chooses Exit while the phone has the second message, as another program takes the database.
    duringSend(2, [&other] {
        other.lockForWriting();
        Forms::find<KestaSMS>()->mnuExit_Click();
    });
    int later = 0;
    FakeSmsLibrary::Outcome counted;
    counted.during = [&later] { ++later; };
    fake().setDefault("SendSms", counted);
    send(w);
    other.release();

    // No further send happens after Exit.
    EXPECT_EQ(later, 0);
    ASSERT_EQ(dialogs.boxes().size(), 1u);
    EXPECT_TRUE(dialogs.last().text.startsWith("The message to " + number(2) +
                                               " (Member 2) was sent, but it could not be recorded.\n\n"))
        << dialogs.last().text.toStdString();
    EXPECT_TRUE(dialogs.last().text.endsWith(
        "Sending has stopped, and KestaSMS is closing: the numbers not sent are not listed for resending."))
        << dialogs.last().text.toStdString();
    // Every window is unloaded.
    EXPECT_TRUE(Forms::loaded().empty());
    // The record keeps the first message only.
    EXPECT_EQ(records(), (QList<QPair<int, QString>>{{1, "-"}}));
}

TEST_F(GroupSend, ALockWhileThePhoneHasTheNextMessageIsWaitedOutAfterItsAnswer)
{
    db::setBusyTimeout(100);
    frmMain& w = groupOf(4);
    OtherProgram other(databasePath());
    // Taken during the second message, given back while the phone has the third.
    duringSend(2, [&other] { other.lockForWriting(); });
    FakeSmsLibrary::Outcome third = FakeSmsLibrary::failed(31, "no answer");
    third.during = [&other] { other.release(); };
    fake().script("SendSms", third);
    send(w);
    EXPECT_TRUE(dialogs.boxes().empty()) << dialogs.texts().join("|").toStdString();
    EXPECT_EQ(sentTo().size(), 4);
    // Outcomes 2 and 3 are written once the lock is given back, so the record ends whole: 3 sent,
    // member 3 failed, and no box.
    EXPECT_EQ(records(), (QList<QPair<int, QString>>{{3, number(3)}}));
    EXPECT_FALSE(progress()->Frame2->isHidden());
}

TEST_F(GroupSend, AShortLockByAnotherProgramIsWaitedOut)
{
    frmMain& w = groupOf(3);
    OtherProgram other(databasePath());
    // The other program holds the lock for a while during the second message; the write waits it
    // out without a box.
    duringSend(2, [&other] { other.holdWriteLockFor(1500); });
    send(w);
    EXPECT_TRUE(dialogs.boxes().empty()) << dialogs.texts().join("|").toStdString();
    EXPECT_EQ(records(), (QList<QPair<int, QString>>{{3, "-"}}));
}

TEST_F(GroupSend, UnloadingTheSendWindowOrExitingMidBatchSendsNothingMore)
{
    struct Case {
        const char* name;
        std::function<void()> leave;
    };
    // Three ways to leave mid-batch: closing or unloading the send window, or Exit from the main
    // window.
    const std::vector<Case> cases = {
        {"send window closed", [] { Forms::find<frmMain>()->close(); }},
        {"send window unloaded", [] { Forms::unload<frmMain>(); }},
        {"program exit", [] { Forms::find<KestaSMS>()->mnuExit_Click(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sql("delete from smstable");
        sql("delete from sms_counter");
        startedCommands.clear();
        Module1::ShutdownMode = "l";
        Forms::get<KestaSMS>();
        frmMain& w = groupOf(4);
        duringSend(2, c.leave);
        // Sends after the two scripted ones; the library may be gone when the send returns.
        int later = 0;
        FakeSmsLibrary::Outcome counted;
        counted.during = [&later] { ++later; };
        fake().setDefault("SendSms", counted);
        send(w);
        EXPECT_EQ(later, 0);
        // Both messages, the second under way when leaving, are recorded.
        EXPECT_EQ(records().first().first, 2);
        EXPECT_TRUE(startedCommands.isEmpty());
        EXPECT_FALSE(Forms::isLoaded<frmMain>());
        // The progress window, when still open, can be closed, and gives no send window back by closing.
        if (progress()) {
            EXPECT_TRUE(progress()->cmdclose->isEnabled());
        }
        Forms::unload<frmSMSSend>();
        EXPECT_FALSE(Forms::isLoaded<frmMain>());
        flushDeletes();
        // No library instance outlives the batch.
        EXPECT_EQ(FakeSmsLibrary::alive(), 0);
        // Remaining forms are unloaded and the instance lock released, so the next case starts
        // with nothing loaded.
        for (Form* form : Forms::loaded())
            Forms::unload(form);
        flushDeletes();
        Module1::releaseInstanceLock();
    }
}

TEST_F(GroupSend, AWindowClosedWhileThePhoneIsAskedSendsNothing)
{
    frmMain& w = groupOf(2);
    FakeSmsLibrary* lib = &fake();
    FakeSmsLibrary::Outcome closing = FakeSmsLibrary::ok(true);
    closing.during = [] { Forms::unload<frmMain>(); };
    // The send window is unloaded while Connect runs.
    lib->script("Connect", closing);
    send(w);
    EXPECT_EQ(lib->callsOf("SendSms"), 0);
    EXPECT_FALSE(Forms::isLoaded<frmSMSSend>());
    EXPECT_TRUE(dialogs.boxes().empty());
}

TEST_F(GroupSend, ShutdownRunsAfterTheLastMessageBeforeTheRefill)
{
    frmMain& w = groupOf(2);
    Module1::ShutdownMode = "s";
    outcomes({true, false});
    QStringList seen;
    platform::setDetachedLauncher([&](const QString& program, const QStringList& args) {
        // Captures the state when the shutdown command starts: both sends made, the failed frame
        // not yet filled, Close still off.
        seen << QString("sent %1, frame %2, close %3")
                    .arg(fake().callsOf("SendSms"))
                    .arg(w.List3->count())
                    .arg(progress()->cmdclose->isEnabled());
        startedCommands << (QStringList{program} + args).join(' ');
        return true;
    });
    send(w);
    EXPECT_EQ(seen, QStringList{"sent 2, frame 0, close 0"});
    EXPECT_EQ(startedCommands.size(), 1);
    // The frame is filled after the command, with member 2.
    EXPECT_EQ(w.List3->count(), 1);
}

TEST_F(GroupSend, LogOffWithoutASessionOfItsOwnSaysSoAndTheBatchEndsAsUsual)
{
    frmMain& w = groupOf(2);
    Module1::ShutdownMode = "l";
    // An empty session name makes log-off impossible.
    platform::setSessionLookup([] { return QString(); });
    outcomes({true, false});
    send(w);
    EXPECT_TRUE(startedCommands.isEmpty());
    EXPECT_EQ(dialogs.texts(),
              QStringList{"Log-off is not possible: the login session KestaSMS runs in could not be found."});
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
    EXPECT_TRUE(w.isEnabled());
    EXPECT_TRUE(progress()->cmdclose->isEnabled());
    EXPECT_EQ(items(w.List3), QStringList{number(2)});
}

TEST_F(GroupSend, AnErrorFromTheLibraryEndsTheBatchSilently)
{
    frmMain& w = groupOf(3);
    outcomes({true});
    FakeSmsLibrary::Outcome broken = FakeSmsLibrary::failed(1, "port gone");
    // The second send throws rather than returning an outcome.
    broken.throws = true;
    fake().script("SendSms", broken);
    send(w);
    EXPECT_TRUE(dialogs.boxes().empty());
    EXPECT_EQ(sentTo().size(), 2);
    // Only the first outcome is recorded; the send window stays disabled and the end frame is not
    // shown.
    EXPECT_EQ(records(), (QList<QPair<int, QString>>{{1, "-"}}));
    EXPECT_FALSE(w.isEnabled());
    EXPECT_TRUE(progress()->Frame2->isHidden());
}

TEST_F(GroupSend, CountsGoPast16Bits)
{
    frmMain& w = groupOf(2);
    // The stored counter set to 32767 mid-batch ends at 32768. So the second outcome is added to
    // the stored value, and the count goes past 16 bits.
    duringSend(2, [this] { sql("update sms_counter set counter = 32767"); });
    send(w);
    EXPECT_EQ(records().first().first, 32768);
    EXPECT_FALSE(progress()->Frame2->isHidden());
}

TEST_F(GroupSend, TheBatchKeepsToItsOwnRecord)
{
    frmMain& w = groupOf(3);
    sql("insert into sms_counter (date, status, counter, frm_counter, msg, grp, sms_reset_id) "
        "values ('2026-01-01', 1, 7, 0, 'old', 'Old', 1)");
    // The counter window deletes this batch's record while the second message waits.
    duringSend(2, [this] { sql("delete from sms_counter where msg = 'Hello'"); });
    send(w);
    // The batch neither writes into the older record nor brings its own back: only the old row,
    // counter 7, remains.
    EXPECT_EQ(records(), (QList<QPair<int, QString>>{{7, "-"}}));
}

TEST_F(GroupSend, NoSecondBatchStartsInsideARunningOne)
{
    frmMain& w = groupOf(2);
    duringSend(1, [&] {
        // Send and resend clicked inside a running batch start nothing: one connect, two sends,
        // one record.
        w.cmdSendMsg_Click();
        w.Command3_Click();
    });
    send(w);
    EXPECT_EQ(fake().callsOf("Connect"), 1);
    EXPECT_EQ(sentTo().size(), 2);
    EXPECT_EQ(records().size(), 1);
}

}  // namespace
