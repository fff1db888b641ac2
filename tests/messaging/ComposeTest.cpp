/*
 * Drives the compose window frmMain through the SendWindowTest fixture. Each test puts contacts
 * and stored templates in the database, loads the form, and clicks or types into widgets while the
 * fixture logs message boxes in dialogs. The tests cover how picking a group fills List2, the
 * range boxes, labCount and the GroupMembers array. They also cover how the instant-number box and
 * the group choice cancel each other, and how txtMsgLength counts down from 160 and when it warns.
 * Template saving and recall, and what each mode button shows and enables, are checked too.
 */
#include "SendWindowFixture.h"

#include "controls/button/KestaButton.h"
#include "messaging/MessageEditor.h"

#include <QCheckBox>
#include <QDate>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

using platform::MsgIcon;

// Shares the fixture and adds items, which returns a list widget's row texts in order so a whole
// list compares in one assertion.
class Compose : public SendWindowTest {
protected:
    QStringList items(const QListWidget* list) const
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }
};

TEST_F(Compose, ChoosingAGroupListsItsMembersByNameAllTickedWithTheWholeRange)
{
    // Contacts go in from Jo back to Abel with ids 70009 down to 70000, so the list must come out
    // sorted by name. Zed sits in another group and must not appear.
    const QStringList names{"Abel", "Bea", "Cyd", "Dora", "Eli", "Fay", "Gus", "Hal", "Ida", "Jo"};
    // Ids beyond 16 bits, inserted out of name order.
    for (int i = 9; i >= 0; --i)
        addContact(70000 + i, names[i], QStringLiteral("07%1").arg(i), "Team");
    addContact(5, "Zed", "0999", "Other");
    frmMain& form = load();

    pick(form.Combo1, "Team");
    ASSERT_EQ(form.List2->count(), 10);
    // Rows read " n.) name  (mobile)" numbered from 1; the mobiles built as 07 plus the index show
    // as 070 to 079.
    EXPECT_EQ(form.List2->item(0)->text(), " 1.) Abel  (070)");
    EXPECT_EQ(form.List2->item(9)->text(), " 10.) Jo  (079)");
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(form.List2->item(i)->checkState(), Qt::Checked) << i;
    // The range boxes span 1 to the member count, and labCount shows the total.
    EXPECT_EQ(form.frm_txt->text(), "1");
    EXPECT_EQ(form.to_txt->text(), "10");
    EXPECT_EQ(form.labCount->text(), "10");

    // The array holds the ten members in list order plus two trailing empty records, twelve in
    // all; the one-member group below gives three and the empty group two.
    ASSERT_EQ(form.GroupMembers.size(), 12u);
    const MemberRecord& last = form.GroupMembers[9];
    EXPECT_EQ(last.id, 70009);
    EXPECT_EQ(last.name, "Jo");
    EXPECT_EQ(last.mobile, "079");
    EXPECT_EQ(last.group, "Team");
    for (std::size_t i : {10u, 11u}) {
        EXPECT_EQ(form.GroupMembers[i].id, 0);
        EXPECT_TRUE(form.GroupMembers[i].name.isEmpty() && form.GroupMembers[i].mobile.isEmpty() &&
                    form.GroupMembers[i].group.isEmpty());
    }

    // Another group replaces the list and the array.
    pick(form.Combo1, "Other");
    EXPECT_EQ(items(form.List2), QStringList{" 1.) Zed  (0999)"});
    EXPECT_EQ(form.GroupMembers.size(), 3u);
    EXPECT_EQ(form.GroupMembers[0].id, 5);
}

TEST_F(Compose, AMemberWithoutNameOrNumberListsAsEmptyText)
{
    // QVariant() stores NULL name and mobile, which must turn into empty text, leaving only the
    // numbering and brackets.
    addContact(1, QVariant(), QVariant(), "Team");
    frmMain& form = load();
    pick(form.Combo1, "Team");
    EXPECT_EQ(items(form.List2), QStringList{" 1.)   ()"});
    EXPECT_TRUE(form.GroupMembers[0].name.isEmpty());
    EXPECT_TRUE(form.GroupMembers[0].mobile.isEmpty());
}

TEST_F(Compose, AGroupWithoutMembersShowsZeroesAndTwoEmptyEntries)
{
    addContact(1, "Ann", "0711", "Team");
    addContact(2, "Bob", "0722", "Gone");
    frmMain& form = load();
    pick(form.Combo1, "Team");
    // The window already listed Gone as a choice, so picking it now finds no rows.
    sql("delete from smstable where f1 = 'Gone'");  // emptied after the window listed it

    pick(form.Combo1, "Gone");
    EXPECT_EQ(form.List2->count(), 0);
    EXPECT_EQ(form.frm_txt->text(), "0");
    EXPECT_EQ(form.to_txt->text(), "0");
    EXPECT_EQ(form.labCount->text(), "0");
    ASSERT_EQ(form.GroupMembers.size(), 2u);
    EXPECT_EQ(form.GroupMembers[0].id, 0);
    EXPECT_EQ(form.GroupMembers[1].id, 0);
}

TEST_F(Compose, InstantBoxAndGroupChoiceExcludeEachOther)
{
    addContact(1, "Ann", "0711", "Team");
    frmMain& form = load();

    pick(form.Combo1, "Team");
    // Ticking the instant box clears the group choice and everything it filled, and shows and
    // enables the number box. The members array is left at two empty records.
    form.chkim->click();
    EXPECT_TRUE(form.chkim->isChecked());
    EXPECT_EQ(form.Combo1->currentIndex(), -1);
    EXPECT_EQ(form.List2->count(), 0);
    EXPECT_EQ(form.frm_txt->text(), "0");
    EXPECT_EQ(form.to_txt->text(), "0");
    EXPECT_EQ(form.labCount->text(), "0");
    EXPECT_EQ(form.GroupMembers.size(), 2u);
    EXPECT_FALSE(form.txtimno->isHidden());
    EXPECT_TRUE(form.txtimno->isEnabled());

    form.txtimno->setText("07700900123");
    // Picking a group again unticks the box and hides and disables the number box, but keeps the
    // number typed into it.
    pick(form.Combo1, "Team");
    EXPECT_FALSE(form.chkim->isChecked());
    EXPECT_TRUE(form.txtimno->isHidden());
    EXPECT_FALSE(form.txtimno->isEnabled());
    EXPECT_EQ(form.txtimno->text(), "07700900123");
    EXPECT_EQ(form.List2->count(), 1);

    // Without a group, ticking and unticking only shows and hides the number box.
    form.chkim->click();
    form.chkim->click();
    EXPECT_FALSE(form.chkim->isChecked());
    EXPECT_TRUE(form.txtimno->isHidden());
    form.chkim->click();
    EXPECT_TRUE(form.chkim->isChecked());
    EXPECT_FALSE(form.txtimno->isHidden());
}

TEST_F(Compose, CounterWarnsOnEveryKeyOnceTheMessageIsFullYetTakesTheKey)
{
    frmMain& form = load();
    // 159 characters leave 1 of 160.
    form.txtUnicode->setText(QString(159, 'a'));
    EXPECT_EQ(form.txtMsgLength->text(), "1");
    QTest::keyClick(form.txtUnicode, Qt::Key_End, Qt::ControlModifier);

    QTest::keyClick(form.txtUnicode, 'b');
    EXPECT_EQ(form.txtMsgLength->text(), "0");
    EXPECT_TRUE(dialogs.boxes().empty());

    // Once the count is 0, every further key raises the same critical box, Return and Backspace
    // included. The character is not added, but Backspace still deletes, bringing the count back
    // to 1.
    QTest::keyClick(form.txtUnicode, 'c');
    ASSERT_EQ(dialogs.boxes().size(), 1u);
    EXPECT_EQ(dialogs.last().text, "End of SMS Size");
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
    EXPECT_EQ(dialogs.last().title, "KestaSMS");
    EXPECT_EQ(form.txtUnicode->Text().length(), 160);  // full: the character is not added
    EXPECT_EQ(form.txtMsgLength->text(), "0");

    QTest::keyClick(form.txtUnicode, Qt::Key_Return);
    EXPECT_EQ(dialogs.boxes().size(), 2u);
    EXPECT_EQ(form.txtUnicode->Text().length(), 160);

    QTest::keyClick(form.txtUnicode, Qt::Key_Backspace);
    EXPECT_EQ(dialogs.boxes().size(), 3u);
    EXPECT_EQ(form.txtUnicode->Text(), QString(159, 'a'));
    EXPECT_EQ(form.txtMsgLength->text(), "1");
}

TEST_F(Compose, CounterCountsUtf16UnitsAndGoesBelowZeroForLongTextTheProgramPlaces)
{
    frmMain& form = load();
    // "Hi " is three units and the emoji two, so 160 minus 5 gives 155.
    form.txtUnicode->setText(QString::fromUtf8("Hi \xF0\x9F\x98\x80"));  // the emoji is two units
    EXPECT_EQ(form.txtMsgLength->text(), "155");

    form.txt_sptxt->setText(QString(170, 'x'));
    // Command5 joins the 170 characters, Pin and a six-character word with blanks, 181 units. The
    // counter shows 160 minus 181, that is -21, and raises no box since nothing was typed.
    form.Command5->click();
    EXPECT_EQ(form.txtUnicode->Text().length(), 170 + 1 + 3 + 1 + 6);
    EXPECT_EQ(form.txtMsgLength->text(), "-21");
    EXPECT_TRUE(dialogs.boxes().empty());
}

TEST_F(Compose, MakeMessageJoinsThePartsWithBlanks)
{
    frmMain& form = load();
    form.Command5->click();
    EXPECT_EQ(form.txtUnicode->Text(), "VV Pin Amount");
    // "VV Pin Amount" is 13 characters, leaving 147.
    EXPECT_EQ(form.txtMsgLength->text(), "147");
}

TEST_F(Compose, DoubleClickingATemplatePutsItInTheEditor)
{
    sql("insert into sent_items (txt_msg, date) values ('first', '2026-01-01'), ('second', '2026-01-02')");
    frmMain& form = Forms::show<frmMain>();
    form.txtUnicode->setText("draft");

    form.List1->clearSelection();
    // With nothing selected, the double-click handler leaves the draft as it is.
    form.List1_DblClick();
    EXPECT_EQ(form.txtUnicode->Text(), "draft");

    // Row 1 holds "first", the older template, since the list shows the newest first.
    const QRect row = form.List1->visualItemRect(form.List1->item(1));
    ASSERT_FALSE(row.isEmpty());
    // The first press of a double-click selects the line.
    QTest::mouseClick(form.List1->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(form.List1->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(form.txtUnicode->Text(), "first");
    // "first" is five characters, so the counter moves to 155.
    EXPECT_EQ(form.txtMsgLength->text(), "155");
}

TEST_F(Compose, SaveAsTemplateRefusesBlankAndStoredTextsIgnoringCaseAndSurroundingBlanks)
{
    sql("insert into sent_items (txt_msg, date) values ('Hello World', '2026-01-01'), ('  Padded  ', "
        "'2026-01-02')");
    frmMain& form = load();
    struct Case {
        QString text;
        QString refusal;  // empty: saved
        MsgIcon icon;
    };
    const std::vector<Case> cases = {
        {"", "Please enter message", MsgIcon::Information},
        {"   ", "Please enter message", MsgIcon::Information},
        {"hello WORLD", "Template already exist. Nothing to save", MsgIcon::Critical},
        {"  Hello World ", "Template already exist. Nothing to save", MsgIcon::Critical},
        // The stored text keeps its blanks; the lookup uses the trimmed editor text.
        {"Padded", "", MsgIcon::None},
    };
    // Each case clears the dialog log and compares the row count before and after, so a refusal
    // must leave the table unchanged and a save must add exactly one row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        dialogs.clear();
        const int before = sqlValue("select count(*) from sent_items").toInt();
        form.txtUnicode->setText(c.text);
        emit form.Command2->Click();
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(dialogs.boxes().empty());
            EXPECT_EQ(sqlValue("select count(*) from sent_items").toInt(), before + 1);
        } else {
            ASSERT_EQ(dialogs.boxes().size(), 1u);
            EXPECT_EQ(dialogs.last().text, c.refusal);
            EXPECT_EQ(dialogs.last().icon, c.icon);
            EXPECT_EQ(dialogs.last().title, "KestaSMS");
            EXPECT_EQ(sqlValue("select count(*) from sent_items").toInt(), before);
        }
    }
}

TEST_F(Compose, SaveAsTemplateStoresTheFullTextTodayAndRefillsTheList)
{
    sql("insert into sent_items (txt_msg, date) values ('old', '2026-01-01')");
    frmMain& form = load();
    form.txtUnicode->setText(" Sale ends\nat six ");
    emit form.Command2->Click();
    // The newest row by id is the one just saved. Its text keeps the blanks and line break
    // untrimmed, and its date is today's in ISO form.
    const auto rows = sqlRows("select txt_msg, date from sent_items order by id desc limit 1");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0].toString(), " Sale ends\nat six ");
    EXPECT_EQ(rows[0][1].toString(), QDate::currentDate().toString(Qt::ISODate));
    // List1 is refilled, with the new template first.
    EXPECT_EQ(items(form.List1), (QStringList{" Sale ends\nat six ", "old"}));
}

TEST_F(Compose, ModeButtonsSwitchEditorsAndSettings)
{
    frmMain& form = load();
    struct Case {
        QRadioButton* option;
        bool plainEditor;
        QString encoding;
        bool wapPush;
    };
    // The cases run in turn on one form, so each click must undo what the previous mode set. Only
    // Unicode mode swaps txtMessage for txtUnicode and the open-file button. Only WAP push enables
    // its parameter frame and disables the encoding, alert and concatenate controls.
    const std::vector<Case> cases = {
        {form.optNormal, true, "7-bit GSM Alphabet", false},
        {form.optWapPush, true, "7-bit GSM Alphabet", true},
        {form.optUnicode, false, "16-bit Unicode(UCS2)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option->text().toStdString());
        c.option->click();
        EXPECT_EQ(!form.txtMessage->isHidden(), c.plainEditor);
        EXPECT_EQ(!form.txtUnicode->isHidden(), !c.plainEditor);
        EXPECT_EQ(!form.cmdOpenUnicodeFile->isHidden(), !c.plainEditor);
        EXPECT_EQ(form.cboCharacter->currentText(), c.encoding);
        EXPECT_EQ(form.frameWapPushPara->isEnabled(), c.wapPush);
        for (QWidget* w : std::initializer_list<QWidget*>{form.lblEncoding, form.cboCharacter, form.chkAlert,
                                                          form.chkConcatenate})
            EXPECT_EQ(w->isEnabled(), !c.wapPush);
    }
}

TEST_F(Compose, PlainEditorCountsItsOwnText)
{
    frmMain& form = load();
    form.optNormal->click();
    // In plain mode the counter follows txtMessage, so "abc" leaves 157.
    form.txtMessage->setText("abc");
    EXPECT_EQ(form.txtMsgLength->text(), "157");
}

TEST_F(Compose, CancelHidesTheFailedNumbersFrame)
{
    frmMain& form = load();
    form.Frame1->show();
    // Frame1 is shown by hand first, so the test can see Cancel hide it.
    emit form.Command4->Click();
    EXPECT_TRUE(form.Frame1->isHidden());
}

}  // namespace
