/*
 * Tests for the template window, which lists sent_items newest first and keeps TemplateIds with
 * the ids in list order. The operator chooses an entry by click or arrow key, then saves it anew,
 * edits it, deletes it or cancels. Each action ends with one OK-only box and a cleared choice. The
 * clock is fixed, so a new template's stored date is known. Changes made to the table from
 * elsewhere reach the window through posted events, which the tests deliver with sendPostedEvents.
 */
#include "KestaTest.h"

#include "controls/button/KestaButton.h"
#include "forms/Forms.h"
#include "messaging/MessageEditor.h"
#include "messaging/frm_template.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QLabel>
#include <QFocusEvent>
#include <QListWidget>
#include <QTest>

namespace {

using platform::MsgIcon;

// Three templates get ids 1 to 3, dated 2 to 4 January, so the list shows them as 3, 2, 1.
class TemplateWindowTest : public KestaTest {
protected:
    void SetUp() override
    {
        KestaTest::SetUp();
        // Fixed at 14 February 2026, so a new template is stored with date "2026-02-14".
        platform::setClock([] { return QDateTime(QDate(2026, 2, 14), QTime(9, 30)); });
        // Three templates, the newest last.
        add("Meeting at nine", "2026-01-02");
        add("Offer ends today", "2026-01-03");
        add("Welcome aboard", "2026-01-04");
    }

    void TearDown() override
    {
        KestaTest::TearDown();
        // The real clock is put back after the base teardown has run.
        platform::setClock({});
    }

    void add(const QString& text, const QString& date)
    {
        sql("insert into sent_items (txt_msg, date) values (?, ?)", {text, date});
    }

    QList<QVariantList> stored() { return sqlRows("select id, txt_msg, date from sent_items order by id"); }

    // Boxes raised while showing are dropped, so each test counts only its own.
    frm_template& open()
    {
        frm_template& w = Forms::show<frm_template>();
        dialogs.clear();
        return w;
    }

    // The operator clicks list entry `row`.
    static void choose(frm_template& w, int row)
    {
        // setCurrentRow alone never emits itemClicked, so both steps are done, as a mouse click
        // would highlight and then signal.
        w.List1->setCurrentRow(row);
        emit w.List1->itemClicked(w.List1->item(row));
    }

    static QStringList entries(const frm_template& w)
    {
        QStringList texts;
        for (int i = 0; i < w.List1->count(); ++i)
            texts << w.List1->item(i)->text();
        return texts;
    }

    // Nothing chosen, a fresh list, an empty editor.
    static void expectNothingChosen(const frm_template& w)
    {
        EXPECT_EQ(w.SelectedIndex, -1);
        EXPECT_FALSE(w.cmdedit->isEnabled());
        EXPECT_FALSE(w.cmddelete->isEnabled());
    }

    // Exactly one box, OK only, with the default title.
    void expectBox(const QString& text, MsgIcon icon)
    {
        ASSERT_EQ(dialogs.boxes().size(), 1u);
        EXPECT_EQ(dialogs.last().text, text);
        EXPECT_EQ(dialogs.last().icon, icon);
        EXPECT_EQ(dialogs.last().buttons, platform::MsgButtons::OK);
        EXPECT_EQ(dialogs.last().title, platform::defaultTitle());
    }
};

// TemplateIds holds the ids in list order, then two zeros; an empty table gives {0, 0}. The stored
// date "2026-01-03" is shown as day/month/two-digit year, "03/01/26".
TEST_F(TemplateWindowTest, ListsNewestFirstAndChoosingShowsTextAndDate)
{
    frm_template& w = open();
    EXPECT_EQ(w.windowTitle(), "Add,Edit & View Template");
    EXPECT_EQ(entries(w), (QStringList{"Welcome aboard", "Offer ends today", "Meeting at nine"}));
    EXPECT_EQ(w.TemplateIds, (std::vector<qint32>{3, 2, 1, 0, 0}));
    expectNothingChosen(w);
    EXPECT_TRUE(w.txtUnicode->Text().isEmpty());
    EXPECT_EQ(w.txtUnicode->maxLength(), 160);

    choose(w, 1);
    EXPECT_EQ(w.SelectedIndex, 1);
    EXPECT_EQ(w.txtUnicode->Text(), "Offer ends today");
    EXPECT_EQ(w.labTo->text(), "Date of Creation: 03/01/26");
    EXPECT_TRUE(w.cmdedit->isEnabled());
    EXPECT_TRUE(w.cmddelete->isEnabled());

    // Cancel forgets the choice; the highlight and the date stay.
    w.cmdcancel_Click();
    expectNothingChosen(w);
    EXPECT_TRUE(w.txtUnicode->Text().isEmpty());
    EXPECT_EQ(w.List1->currentRow(), 1);
    EXPECT_EQ(w.labTo->text(), "Date of Creation: 03/01/26");
    // The highlighted entry can be chosen again.
    choose(w, 1);
    EXPECT_EQ(w.SelectedIndex, 1);
}

// Focus arriving by Tab only moves focus. A Down arrow moves the current row and chooses it, just
// as a click does.
TEST_F(TemplateWindowTest, TheListTakingTheFocusChoosesNothingAndTheArrowKeysChoose)
{
    frm_template& w = open();
    QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w.List1, &focusIn);
    expectNothingChosen(w);

    QTest::keyClick(w.List1, Qt::Key_Down);
    EXPECT_EQ(w.SelectedIndex, w.List1->currentRow());
    EXPECT_EQ(w.txtUnicode->Text(), w.List1->currentItem()->text());
    EXPECT_TRUE(w.cmdedit->isEnabled());
}

// Blank text, spaces included, is refused. A text matching a stored one after trimming and
// ignoring letter case is refused too, so "  welcome ABOARD " matches "Welcome aboard".
TEST_F(TemplateWindowTest, SaveAsNewRefusesBlankAndStoredTexts)
{
    frm_template& w = open();
    for (const auto& [text, refusal] : std::vector<std::pair<QString, QString>>{
             {"", "Please enter message"},
             {"   ", "Please enter message"},
             {"  welcome ABOARD ", "Template already exist. Nothing to save"},
         }) {
        SCOPED_TRACE(text.toStdString());
        dialogs.clear();
        w.txtUnicode->setText(text);
        w.cmdnew_Click();
        expectBox(refusal, MsgIcon::Critical);
        EXPECT_EQ(stored().size(), 3);
    }
}

// The text is stored untrimmed, with the clock's date, as id 4 at the top of the list. labTo still
// shows "02/01/26", the date of row 2 ("Meeting at nine") chosen before.
TEST_F(TemplateWindowTest, SaveAsNewStoresTheTextUntrimmedWithTodaysDate)
{
    frm_template& w = open();
    choose(w, 2);
    w.txtUnicode->setText(" Sale <b>now</b> ");
    w.cmdnew_Click();
    expectBox("Template Saved Succesfully.", MsgIcon::Information);
    EXPECT_EQ(stored().last(), (QVariantList{4, " Sale <b>now</b> ", "2026-02-14"}));
    EXPECT_EQ(entries(w).first(), " Sale <b>now</b> ");
    EXPECT_EQ(w.TemplateIds, (std::vector<qint32>{4, 3, 2, 1, 0, 0}));
    expectNothingChosen(w);
    EXPECT_TRUE(w.txtUnicode->Text().isEmpty());
    EXPECT_EQ(w.labTo->text(), "Date of Creation: 02/01/26");  // of the template chosen before
}

// Edit refuses an unchanged text, a change of letter case only, and a blank text, leaving row id 2
// untouched. With nothing chosen, Edit does nothing and shows no box. A real edit keeps the id and
// the creation date, and stores the trailing space.
TEST_F(TemplateWindowTest, EditAndSaveRefusalsAndTheEdit)
{
    frm_template& w = open();
    struct Case {
        const char* name;
        QString text;
        QString refusal;
    };
    for (const Case& c : {Case{"unchanged", "Offer ends today", "Template already exist. Nothing to edit"},
                          Case{"letter case only", "OFFER ENDS TODAY", "Template already exist. Nothing to edit"},
                          Case{"blank", "  ", "Please enter message"}}) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        choose(w, 1);
        w.txtUnicode->setText(c.text);
        w.cmdedit_Click();
        expectBox(c.refusal, MsgIcon::Critical);
        EXPECT_EQ(stored()[1], (QVariantList{2, "Offer ends today", "2026-01-03"}));
    }

    // Nothing chosen: nothing happens.
    dialogs.clear();
    w.cmdcancel_Click();
    w.txtUnicode->setText("Something new");
    w.cmdedit_Click();
    EXPECT_TRUE(dialogs.boxes().empty());
    EXPECT_EQ(stored().size(), 3);

    choose(w, 1);
    w.txtUnicode->setText("Offer ends tomorrow ");
    w.cmdedit_Click();
    expectBox("Template Edited Successfully.", MsgIcon::Information);
    EXPECT_EQ(stored()[1], (QVariantList{2, "Offer ends tomorrow ", "2026-01-03"}));
    EXPECT_EQ(entries(w), (QStringList{"Welcome aboard", "Offer ends tomorrow ", "Meeting at nine"}));
    expectNothingChosen(w);
}

// Row id 3 vanishes under the chosen entry. Edit then reports that nothing was edited, rereads the
// list, and clears the choice.
TEST_F(TemplateWindowTest, EditOfATemplateDeletedMeanwhileSaysSo)
{
    frm_template& w = open();
    choose(w, 0);
    sql("delete from sent_items where id = 3");
    w.txtUnicode->setText("Welcome back");
    w.cmdedit_Click();
    expectBox("This template is no longer stored; nothing was edited.", MsgIcon::Critical);
    EXPECT_EQ(stored().size(), 2);
    EXPECT_EQ(entries(w), (QStringList{"Offer ends today", "Meeting at nine"}));
    expectNothingChosen(w);
}

// With nothing chosen, Delete does nothing. With a choice, the row goes at once, with no question
// asked, and a box without an icon follows.
TEST_F(TemplateWindowTest, DeleteRemovesTheChosenTemplateWithoutAsking)
{
    frm_template& w = open();
    w.cmddelete_Click();  // nothing chosen
    EXPECT_TRUE(dialogs.boxes().empty());
    EXPECT_EQ(stored().size(), 3);

    choose(w, 0);
    w.cmddelete_Click();
    expectBox("Template Deleted", MsgIcon::None);
    EXPECT_EQ(entries(w), (QStringList{"Offer ends today", "Meeting at nine"}));
    EXPECT_EQ(sqlValue("select count(*) from sent_items where id = 3").toInt(), 0);
    expectNothingChosen(w);
}

// When templates change elsewhere, the choice follows its id: id 2 moves to row 2 once a newer row
// appears. The typed text stays, and a later Edit still applies to id 2.
TEST_F(TemplateWindowTest, TemplatesChangedElsewhereAreListedKeepingTheChoiceAndTheTypedText)
{
    frm_template& w = open();
    choose(w, 1);  // "Offer ends today", id 2
    w.txtUnicode->setText("Offer ends tomorrow");

    // Saved in the send window, which keeps its own list.
    add("Happy new year", "2026-01-05");
    // Delivers the posted notice of the table change, so the window rereads its list within the
    // test.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(entries(w), (QStringList{"Happy new year", "Welcome aboard", "Offer ends today", "Meeting at nine"}));
    EXPECT_EQ(w.SelectedIndex, 2);
    EXPECT_EQ(w.TemplateIds, (std::vector<qint32>{4, 3, 2, 1, 0, 0}));
    EXPECT_EQ(w.List1->currentRow(), 2);
    EXPECT_EQ(w.txtUnicode->Text(), QStringLiteral("Offer ends tomorrow"));
    EXPECT_TRUE(w.cmdedit->isEnabled());
    dialogs.clear();
    w.cmdedit_Click();
    expectBox("Template Edited Successfully.", MsgIcon::Information);
    EXPECT_EQ(stored()[1], (QVariantList{2, "Offer ends tomorrow", "2026-01-03"}));

    // The chosen one deleted elsewhere: nothing is chosen, and the text stays to be saved anew.
    choose(w, 3);
    w.txtUnicode->setText("Meeting at ten");
    // The chosen template, id 1, is deleted elsewhere; after the reread nothing is chosen and the
    // typed text is left to save as new.
    sql("delete from sent_items where id = 1");
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(entries(w), (QStringList{"Happy new year", "Welcome aboard", "Offer ends tomorrow"}));
    expectNothingChosen(w);
    EXPECT_EQ(w.txtUnicode->Text(), QStringLiteral("Meeting at ten"));
    EXPECT_EQ(dialogs.boxes().size(), 1u);  // the edit's; reading the list again shows none
}

// With no rows, the list is empty and TemplateIds is just the two zeros. Saving a new template
// still lists it.
TEST_F(TemplateWindowTest, AnEmptyTableGivesAnEmptyListAndSavingStillWorks)
{
    sql("delete from sent_items");
    frm_template& w = open();
    EXPECT_EQ(w.List1->count(), 0);
    EXPECT_EQ(w.TemplateIds, (std::vector<qint32>{0, 0}));
    w.txtUnicode->setText("First");
    w.cmdnew_Click();
    EXPECT_EQ(entries(w), QStringList{"First"});
}

}  // namespace
