/*
 * Drives the contact editing window through its buttons, lists and grid against a real phonebook
 * table, then checks what the table holds, what the window shows and which message boxes it
 * raised. Each test seeds rows with add, opens the window with open, acts as the operator would,
 * and reads results back through stored, grid, frames and the recorded dialogs. Message boxes are
 * recorded rather than shown. Queued answers are used in order by the window's questions, and with
 * none queued the questions in these tests go ahead. A second fixture makes the database refuse
 * chosen changes through a trigger, to check that failures are reported and leave the table and
 * the window consistent.
 */
#include "KestaTest.h"
#include "WidgetLists.h"

#include "forms/Forms.h"
#include "app/KestaSMS.h"
#include "controls/button/KestaButton.h"
#include "db/Database.h"
#include "phonebook/Edit_entry.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

namespace {

using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

// One smstable record as the tests compare it; the defaulted equality lets EXPECT_EQ compare whole
// rows and vectors of rows field by field.
struct Row {
    int id;
    QString name;
    QString mobile;
    QString group;
    bool operator==(const Row&) const = default;
};

// gtest finds this overload by argument-dependent lookup and uses it to print a Row readably in
// failure messages.
void PrintTo(const Row& r, std::ostream* os)
{
    *os << "{" << r.id << ", " << r.name.toStdString() << ", " << r.mobile.toStdString() << ", "
        << r.group.toStdString() << "}";
}

// Fixture for one Edit_entry window, built on the sql, sqlRows and dialogs members of KestaTest;
// the helpers read widgets straight through the window's members, so renaming a widget breaks them
// at compile time.
class EditEntryTest : public KestaTest {
protected:
    void add(int id, const QString& name, const QString& mobile, const QString& group)
    {
        // Inserts a contact with an explicit id, binding id, name, mobile and group in that order;
        // the column name is quoted because it holds a space, and f1 is the column every group
        // check below reads back.
        sql(QStringLiteral(R"(insert into smstable (id, name, "Mobile number", f1) values (?, ?, ?, ?))"),
            {id, name, mobile, group});
    }

    // Reads the whole table back ordered by id, so stored()[i] is the row with the (i+1)-th
    // smallest id and stored().back() the largest.
    std::vector<Row> stored()
    {
        std::vector<Row> rows;
        for (const QVariantList& r : sqlRows(QStringLiteral(R"(select id, name, "Mobile number", f1 from smstable order by id)")))
            rows.push_back(Row{r[0].toInt(), r[1].toString(), r[2].toString(), r[3].toString()});
        return rows;
    }

    // Shows the window through Forms; a later Forms::find returns this same object until the
    // window is closed or unloaded.
    Edit_entry& open() { return Forms::show<Edit_entry>(); }

    // The operator picks an entry of a choose-only list.
    static void choose(QComboBox* combo, const QString& text) { chooseEntry(combo, text); }
    // Entries in list order; the expectations below show every group list sorted, with groups that
    // differ only in case listed once.
    static QStringList entries(const QComboBox* combo) { return entriesOf(combo); }
    static QStringList entries(const QListWidget* list) { return entriesOf(list); }
    // Ticks the List1 entry with that text, marking its group for deletion by KestaButton3.
    static void tick(QListWidget* list, const QString& text) { tickEntry(list, text); }

    // The grid as the operator reads it, header row first.
    static QList<QStringList> grid(const Edit_entry& w)
    {
        QList<QStringList> rows;
        // Row 0 is the header row, so a grid with only the header has Rows() == 1 and a group of
        // two contacts gives three rows.
        for (int r = 0; r < w.MSFlexGrid1->Rows(); ++r)
            rows << QStringList{w.MSFlexGrid1->TextMatrix(r, 0), w.MSFlexGrid1->TextMatrix(r, 1),
                                w.MSFlexGrid1->TextMatrix(r, 2)};
        return rows;
    }

    // Sets the current row and then raises Click directly, which loads whatever row is current;
    // unlike the mouse clicks used elsewhere, this needs no screen position for the row.
    static void clickRow(Edit_entry& w, int row)
    {
        w.MSFlexGrid1->setRow(row);
        emit w.MSFlexGrid1->Click();
    }

    // Every group list but List1 (which most operations leave as it was).
    static std::vector<QComboBox*> combos(const Edit_entry& w)
    {
        return {w.Combo1, w.Combo2, w.Combo3, w.Combo4, w.Combo5};
    }

    // Fills the name and mobile boxes of the new-contact frame without pressing Save, so each test
    // decides when Command2 runs.
    static void typeNew(Edit_entry& w, const QString& name, const QString& mobile)
    {
        w.txtUnicode1->setText(name);
        w.txtmobile->setText(mobile);
    }

    static QStringList frames(const Edit_entry& w)
    {
        QStringList shown;
        for (const auto& [name, frame] : std::initializer_list<std::pair<const char*, QGroupBox*>>{
                 {"Frame1", w.Frame1}, {"Frame2", w.Frame2}, {"Frame3", w.Frame3}, {"Frame4", w.Frame4},
                 {"Frame5", w.Frame5}}) {
            // isHidden reads only the frame's own hidden state, not its parents', so the result
            // does not depend on whether the window itself is on screen; names come out in Frame1
            // to Frame5 order.
            if (!frame->isHidden())
                shown << QString::fromLatin1(name);
        }
        return shown;
    }
};

TEST_F(EditEntryTest, LoadsWithItsFramesListsAndCounters)
{
    add(1, "Amy", "1", "Work");
    add(2, "Bob", "2", "Family");
    // Same group as Amy's apart from letter case; the lists below still hold only two entries.
    add(3, "Cy", "3", "work");
    Edit_entry& w = open();

    EXPECT_EQ(w.windowTitle(), QStringLiteral("Add & Edit Entry"));
    // Only the group chooser frame and the new-contact frame start shown; the grid stays hidden
    // until a group is chosen.
    EXPECT_EQ(frames(w), (QStringList{"Frame1", "Frame2"}));
    EXPECT_EQ(w.Frame1->title(), QStringLiteral("Select Group && Mobile Number"));
    EXPECT_TRUE(w.MSFlexGrid1->isHidden());
    EXPECT_FALSE(w.Combo2->isHidden());
    EXPECT_TRUE(w.txt_grp->isHidden());
    for (QComboBox* combo : combos(w)) {
        EXPECT_EQ(entries(combo), (QStringList{"Family", "Work"}));
        EXPECT_EQ(combo->currentIndex(), -1);
        EXPECT_EQ(combo->currentText(), QString());
    }
    EXPECT_EQ(entries(w.List1), (QStringList{"Family", "Work"}));
    for (int i = 0; i < w.List1->count(); ++i)
        EXPECT_EQ(w.List1->item(i)->checkState(), Qt::Unchecked);
    // Both name counters start at 50, the characters left in an empty name.
    EXPECT_EQ(w.txtMsgLength->text(), QStringLiteral("50"));
    EXPECT_EQ(w.txtMsgLength1->text(), QStringLiteral("50"));
    // No group is shown yet, so no ids are held for grid rows.
    EXPECT_TRUE(w.RowIds.empty());
    EXPECT_TRUE(w.cmd_search->isEnabled());
    EXPECT_TRUE(dialogs.boxes().empty());
}

TEST_F(EditEntryTest, TheMenuCommandShowsTheWindowInsideTheMainWindowAndKeepsItsState)
{
    add(1, "Amy", "1", "Work");
    KestaSMS& main = Forms::show<KestaSMS>();
    ASSERT_TRUE(main.mnuview_edit->isEnabled());
    main.mnuview_edit->trigger();
    Edit_entry* w = Forms::find<Edit_entry>();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->subWindow(), nullptr);
    EXPECT_EQ(main.mdiArea->activeSubWindow(), w->subWindow());
    EXPECT_TRUE(w->subWindow()->isMaximized());
    // Restored, it keeps the size it was made at, 11820 x 7740 twips.
    w->subWindow()->showNormal();
    EXPECT_EQ(w->size(), QSize(788, 516));
    w->subWindow()->showMaximized();

    // A choice made before the second trigger must survive it, showing the window was not made
    // again.
    choose(w->Combo1, "Work");
    main.mnuview_edit->trigger();
    EXPECT_EQ(Forms::find<Edit_entry>(), w);
    EXPECT_EQ(w->Combo1->currentText(), QStringLiteral("Work"));

    w->close();
    // Runs the pending deletion of the closed window, so the next trigger cannot find and reuse it
    // and must build a fresh one.
    flushDeletes();
    main.mnuview_edit->trigger();
    EXPECT_EQ(Forms::find<Edit_entry>()->Combo1->currentIndex(), -1);
}

TEST_F(EditEntryTest, GridListsTheGroupByNameNumberedWithItsIds)
{
    add(1, "Zed", "+91 555", "Work");
    add(2, "amy", "111", "Work");
    add(3, "Bob", "222", "Work");
    add(4, "Cy", "333", "Family");
    Edit_entry& w = open();
    choose(w.Combo1, "Work");

    EXPECT_FALSE(w.MSFlexGrid1->isHidden());
    EXPECT_EQ(grid(w), (QList<QStringList>{{"SrNo.", "Name", "Mobile"},
                                           {"1", "amy", "111"},
                                           {"2", "Bob", "222"},
                                           {"3", "Zed", "+91 555"}}));
    // RowIds holds one id per grid row with zeros at both ends: index 0 for the header, then amy's
    // 2, Bob's 3 and Zed's 1 in grid order, then a trailing 0; grid row r belongs to the contact
    // with id RowIds[r]. Names sort without regard to case: amy, Bob, Zed.
    EXPECT_EQ(w.RowIds, (std::vector<qint32>{0, 2, 3, 1, 0}));
    EXPECT_EQ(w.MSFlexGrid1->columnWidth(0), 53);
    EXPECT_EQ(w.MSFlexGrid1->columnWidth(1), 200);
    EXPECT_EQ(w.MSFlexGrid1->columnWidth(2), 133);
    EXPECT_EQ(w.MSFlexGrid1->width(), 413);

    // A real click on the third contact loads it into the edit frame.
    QApplication::processEvents();
    // The events processed just before let the grid lay out its rows, so this rectangle is a real
    // position for the mouse. Table item row 2 is the third contact; the grid counts its header as
    // row 0, so the same row reads as Row() == 3, and RowIds[3] is 1, Zed's id.
    const QRect cell = w.MSFlexGrid1->visualItemRect(w.MSFlexGrid1->item(2, 1));
    QTest::mouseClick(w.MSFlexGrid1->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(w.MSFlexGrid1->Row(), 3);
    // Loading a contact adds the edit frame Frame4 and fills its name, mobile and group boxes from
    // the stored row.
    EXPECT_EQ(frames(w), (QStringList{"Frame1", "Frame2", "Frame4"}));
    EXPECT_EQ(w.txtUnicode->text(), QStringLiteral("Zed"));
    EXPECT_EQ(w.Text3->text(), QStringLiteral("+91 555"));
    EXPECT_EQ(w.Combo5->currentText(), QStringLiteral("Work"));

    // Another group replaces the rows and their ids.
    choose(w.Combo1, "Family");
    EXPECT_EQ(grid(w), (QList<QStringList>{{"SrNo.", "Name", "Mobile"}, {"1", "Cy", "333"}}));
    // Family has one contact, id 4, so the ids become the header zero, 4 and the trailing zero.
    EXPECT_EQ(w.RowIds, (std::vector<qint32>{0, 4, 0}));
}

TEST_F(EditEntryTest, SaveChecksComeInOrderAndStoreNothing)
{
    add(1, "Amy", "1", "Work");
    struct Case {
        const char* name;
        const char* mobile;
        bool addGroup;  // "Add Group" clicked, its box left empty
        const char* expected;
        MsgIcon icon;
    };
    // Cases follow the order of the checks: an empty name is reported before a bad mobile, a
    // mobile that does not read as a number before a blank one, and a blank mobile before a
    // missing group, which is reported even when Add Group was clicked but its box left empty.
    // Only the blank-mobile message carries no icon.
    const Case cases[] = {
        {"", "", false, "Please insert name", MsgIcon::Information},
        {"", "98x", false, "Please insert name", MsgIcon::Information},
        {"Bob", "98765x3210", false, "Invalid Mobile Number (Please enter only 10 digit)", MsgIcon::Information},
        {"Bob", "abc", true, "Invalid Mobile Number (Please enter only 10 digit)", MsgIcon::Information},
        {"Bob", "", true, "Blank Mobile Number is not allowed", MsgIcon::None},
        {"Bob", "9876543210", false, "Please Select Group", MsgIcon::Information},
        {"Bob", "9876543210", true, "Please Select Group", MsgIcon::Information},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Each case gets a fresh window, so a group box opened by Command4 does not carry into the
        // next case.
        Forms::unload<Edit_entry>();
        Edit_entry& w = open();
        if (c.addGroup)
            w.Command4->click();
        typeNew(w, c.name, c.mobile);
        dialogs.clear();
        w.Command2->click();
        // Exactly one box per refused save: the checks stop at the first failure.
        ASSERT_EQ(dialogs.boxes().size(), 1u);
        EXPECT_EQ(dialogs.last().text, QString::fromLatin1(c.expected));
        EXPECT_EQ(dialogs.last().icon, c.icon);
        EXPECT_EQ(dialogs.last().buttons, MsgButtons::OK);
        EXPECT_EQ(dialogs.last().title, QStringLiteral("KestaSMS"));
        // Only the seeded Amy row remains, and the typed text stays in the boxes for the operator
        // to correct.
        EXPECT_EQ(stored().size(), 1u);
        EXPECT_EQ(w.txtUnicode1->text(), QString::fromLatin1(c.name));
        EXPECT_EQ(w.txtmobile->text(), QString::fromLatin1(c.mobile));
        EXPECT_EQ(w.txt_grp->isHidden(), !c.addGroup);
    }
}

TEST_F(EditEntryTest, NumbersThatReadAsNumbersAreStoredAsTyped)
{
    add(1, "Amy", "1", "Work");
    Edit_entry& w = open();
    // Surrounding spaces, a plus sign, 24 digits, a minus sign and exponent notation each pass the
    // mobile check and are stored exactly as typed, spaces included.
    const QStringList numbers{" 9876543210 ", "+919876543210", "123456789012345678901234", "-5", "1.5e3"};
    for (const QString& number : numbers) {
        choose(w.Combo2, "Work");
        typeNew(w, "N" + number, number);
        w.Command2->click();
        EXPECT_EQ(dialogs.last().text, QStringLiteral("Contact saved successfully")) << number.toStdString();
    }
    const std::vector<Row> rows = stored();
    ASSERT_EQ(rows.size(), 1u + numbers.size());
    for (int i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(rows[std::size_t(i) + 1], (Row{i + 2, "N" + numbers[i], numbers[i], "Work"}));
}

TEST_F(EditEntryTest, FirstContactOfAnEmptyTableGoesIntoANewGroupWithIdOne)
{
    // With an empty table every list starts empty, so a new group is the only way to save; the
    // first id given is 1.
    Edit_entry& w = open();
    for (QComboBox* combo : combos(w))
        EXPECT_EQ(combo->count(), 0);
    EXPECT_EQ(w.List1->count(), 0);

    w.Command4->click();
    EXPECT_FALSE(w.txt_grp->isHidden());
    // Add Group swaps the group chooser Combo2 for the free-text box txt_grp.
    EXPECT_TRUE(w.Combo2->isHidden());
    typeNew(w, "Amy", "9876543210");
    w.txt_grp->setText("Friends");
    w.Command2->click();

    EXPECT_EQ(stored(), (std::vector<Row>{{1, "Amy", "9876543210", "Friends"}}));
    ASSERT_EQ(dialogs.boxes().size(), 1u);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("Contact saved successfully"));
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Information);
    for (QComboBox* combo : combos(w))
        EXPECT_EQ(entries(combo), QStringList{"Friends"});
    // After the refill the new group is chosen in Combo2, while the other combos come back with
    // nothing chosen.
    EXPECT_EQ(w.Combo2->currentText(), QStringLiteral("Friends"));
    EXPECT_EQ(w.Combo1->currentIndex(), -1);
    EXPECT_EQ(w.Combo5->currentText(), QString());
    EXPECT_EQ(w.List1->count(), 0);  // filled again only by a group deletion
    // After the save the group box is hidden and emptied again and Combo2 returns, ready for the
    // next contact.
    EXPECT_TRUE(w.txt_grp->isHidden());
    EXPECT_EQ(w.txt_grp->text(), QString());
    EXPECT_FALSE(w.Combo2->isHidden());
    EXPECT_EQ(w.txtUnicode1->text(), QString());
    EXPECT_EQ(w.txtmobile->text(), QString());
}

TEST_F(EditEntryTest, NewGroupRefillsTheListsAndANameOfAnExistingGroupJoinsIt)
{
    add(1, "Amy", "1", "Work");
    add(2, "Bob", "2", "Zoo");
    Edit_entry& w = open();
    choose(w.Combo1, "Work");
    // Choices made before the save, to show that the refill clears them.
    choose(w.Combo3, "Zoo");
    w.Command4->click();
    typeNew(w, "Cy", "3");
    w.txt_grp->setText("Family");
    w.Command2->click();
    for (QComboBox* combo : combos(w))
        EXPECT_EQ(entries(combo), (QStringList{"Family", "Work", "Zoo"}));
    EXPECT_EQ(w.Combo2->currentText(), QStringLiteral("Family"));
    EXPECT_EQ(w.Combo1->currentIndex(), -1);
    EXPECT_EQ(w.Combo3->currentIndex(), -1);
    // A save does not refill List1, so Family is missing from it.
    EXPECT_EQ(entries(w.List1), (QStringList{"Work", "Zoo"}));
    // The grid keeps the group it showed; with nothing chosen the next refresh shows no contact.
    EXPECT_EQ(w.MSFlexGrid1->Rows(), 2);
    // Command10 refreshes the grid from Combo1, which the refill left empty, so only the header
    // row remains.
    w.Command10->click();
    EXPECT_EQ(w.MSFlexGrid1->Rows(), 1);

    // Typing an existing group's name (as the database compares names) joins that group.
    w.Command4->click();
    typeNew(w, "Dee", "4");
    // Stored with the typed spelling, yet Combo2 gains no entry and selects the existing Work at
    // index 1, so the lists still hold three groups.
    w.txt_grp->setText("wORK");
    w.Command2->click();
    EXPECT_EQ(stored().back(), (Row{4, "Dee", "4", "wORK"}));
    EXPECT_EQ(w.Combo2->count(), 3);
    EXPECT_EQ(w.Combo2->currentIndex(), 1);
    EXPECT_EQ(w.Combo2->currentText().toLower(), QStringLiteral("work"));

    // Letter case is ignored in every script, not only in A-Z.
    add(5, "Eve", "5", QString::fromUtf8("ÉMILE"));
    w.Command4->click();
    typeNew(w, "Fay", "6");
    w.txt_grp->setText(QString::fromUtf8("émile"));
    w.Command2->click();
    // Four entries, not five: the lower-case émile matched the stored ÉMILE instead of adding a
    // group, and Combo2 selects the stored spelling.
    EXPECT_EQ(w.Combo2->count(), 4);
    EXPECT_EQ(w.Combo2->currentText(), QString::fromUtf8("ÉMILE"));
}

TEST_F(EditEntryTest, SavesIntoAnExistingGroupKeepItChosenAndTakeTheNextIdEachTime)
{
    // Ids 3 and 7 with a gap: the next id is one past the largest, not the first free one.
    add(3, "Amy", "1", "Work");
    add(7, "Bob", "2", "Work");
    Edit_entry& w = open();
    choose(w.Combo1, "Work");
    choose(w.Combo2, "Work");
    // Lists are not read again by a save into an existing group.
    add(5, "Cy", "3", "Later");

    typeNew(w, "Dee", "4");
    w.Command2->click();
    typeNew(w, "Eve", "5");
    w.Command2->click();
    EXPECT_EQ(dialogs.texts(), (QStringList{"Contact saved successfully", "Contact saved successfully"}));
    // The saves get 8 then 9; the row with id 5 added meanwhile fills no gap and does not appear
    // in Combo1.
    EXPECT_EQ(stored().back(), (Row{9, "Eve", "5", "Work"}));
    EXPECT_EQ(stored()[stored().size() - 2], (Row{8, "Dee", "4", "Work"}));
    EXPECT_EQ(w.Combo2->currentText(), QStringLiteral("Work"));
    EXPECT_EQ(w.Combo1->currentText(), QStringLiteral("Work"));
    EXPECT_EQ(entries(w.Combo1), (QStringList{"Work"}));
    // Header plus the two contacts shown when Work was chosen; the two new ones appear only after
    // a refresh.
    EXPECT_EQ(w.MSFlexGrid1->Rows(), 3);  // the grid is not refreshed by a save

    // The id of a deleted last contact is given again.
    sql("delete from smstable where id = 9");
    typeNew(w, "Fay", "6");
    w.Command2->click();
    // With 9 gone the largest id is 8 again, so 9 is given once more.
    EXPECT_EQ(stored().back(), (Row{9, "Fay", "6", "Work"}));
}

TEST_F(EditEntryTest, TheLastIdIsGivenThenASaveIsRefusedAndStoresNothing)
{
    // 2147483647 is the largest signed 32-bit value; one save takes it, and the next has no id
    // left, so it is refused with a Critical box, nothing is stored and the typed name is kept.
    add(2147483646, "Amy", "1", "Work");
    Edit_entry& w = open();
    choose(w.Combo2, "Work");
    typeNew(w, "Bob", "2");
    w.Command2->click();
    EXPECT_EQ(stored().back(), (Row{2147483647, "Bob", "2", "Work"}));

    dialogs.clear();
    typeNew(w, "Cy", "3");
    w.Command2->click();
    ASSERT_EQ(dialogs.boxes().size(), 1u);
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
    EXPECT_TRUE(dialogs.last().text.contains("No contact id is left: ids end at 2147483647")) << dialogs.last().text.toStdString();
    EXPECT_EQ(stored().size(), 2u);
    EXPECT_EQ(w.txtUnicode1->text(), QStringLiteral("Cy"));
}

TEST_F(EditEntryTest, NameCountersAndTheFiftyCharacterWarning)
{
    // A stored 60-character name, loaded later to show a name that already exceeds the limit.
    add(1, QString(60, QLatin1Char('n')), "1", "Work");
    Edit_entry& w = open();

    QTest::keyClicks(w.txtUnicode1, QString(50, QLatin1Char('a')));
    // The counter is 50 minus the length, so 50 letters leave 0 and raise nothing.
    EXPECT_EQ(w.txtMsgLength1->text(), QStringLiteral("0"));
    EXPECT_TRUE(dialogs.boxes().empty());
    QTest::keyClick(w.txtUnicode1, Qt::Key_B);
    ASSERT_EQ(dialogs.boxes().size(), 1u);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("Only 50 Characters allowed in Name"));
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
    EXPECT_EQ(w.txtUnicode1->text().size(), 51);  // the key is taken all the same
    // 51 characters give 50 - 51 = -1.
    EXPECT_EQ(w.txtMsgLength1->text(), QStringLiteral("-1"));
    QTest::keyClick(w.txtUnicode1, Qt::Key_C);
    EXPECT_EQ(dialogs.boxes().size(), 2u);
    QTest::keyClick(w.txtUnicode1, Qt::Key_Left);  // types nothing
    EXPECT_EQ(dialogs.boxes().size(), 2u);

    // A long name is stored whole.
    choose(w.Combo2, "Work");
    w.txtmobile->setText("2");
    const QString name = w.txtUnicode1->text();
    w.Command2->click();
    EXPECT_EQ(stored().back().name, name);
    EXPECT_EQ(w.txtMsgLength1->text(), QStringLiteral("50"));  // the box was emptied

    // Loading a 60-character name: the counter goes to -10 without a word; the first key warns.
    choose(w.Combo1, "Work");
    dialogs.clear();
    clickRow(w, 2);  // the 60 n's sort after the a's
    ASSERT_EQ(w.txtUnicode->text().size(), 60);
    // 60 characters give 50 - 60 = -10; loading sets the counter without warning.
    EXPECT_EQ(w.txtMsgLength->text(), QStringLiteral("-10"));
    EXPECT_TRUE(dialogs.boxes().empty());
    QTest::keyClick(w.txtUnicode, Qt::Key_X);
    EXPECT_EQ(dialogs.texts(), QStringList{"Only 50 Characters allowed in Name"});
    EXPECT_EQ(w.txtUnicode->text().size(), 61);
}

TEST_F(EditEntryTest, ANameLongerThanTheBoxIsSavedWholeUnlessTheOperatorChangedIt)
{
    // Imports keep names of any length.
    for (const int length : {161, 200, 40000}) {
        SCOPED_TRACE(length);
        sql("delete from smstable");
        // Five characters of prefix, length - 9 x's and four of suffix give exactly length
        // characters, e.g. 161 in the first pass, all above the box's 160-character limit.
        const QString name = QStringLiteral("Name ") + QString(length - 9, QLatin1Char('x')) + QStringLiteral(" end");
        add(1, name, "111", "Work");
        add(2, "Amy", "222", "Family");
        Edit_entry& w = open();
        choose(w.Combo1, "Work");
        clickRow(w, 1);
        EXPECT_EQ(w.txtUnicode->text(), name);

        // Saved only to move it to another group.
        w.Combo5->setEditText("Family");
        // Only the group changes; the full name still in the box is written back unshortened.
        w.Command9->click();
        EXPECT_EQ(stored()[0], (Row{1, name, "111", "Family"}));

        // The box takes no more typing; what the operator deletes is gone.
        choose(w.Combo1, "Family");
        clickRow(w, 2);
        // A key at the limit types nothing, leaving the long name unchanged.
        QTest::keyClick(w.txtUnicode, Qt::Key_X);
        EXPECT_EQ(w.txtUnicode->text(), name);
        QTest::keyClick(w.txtUnicode, Qt::Key_Backspace);
        w.Command9->click();
        // Backspace removed the last character and the update stored that shorter name.
        EXPECT_EQ(stored()[0], (Row{1, name.chopped(1), "111", "Family"}));

        // The next contact loaded has the box's own limit again.
        clickRow(w, 1);
        w.txtUnicode->setText(QString(170, QLatin1Char('a')));
        // Amy, loaded from row 1, brings back the box's limit, so 170 letters are cut to 160.
        EXPECT_EQ(w.txtUnicode->text().size(), 160);
        // Unloaded so the next length starts with a fresh window over a freshly emptied table.
        Forms::unload<Edit_entry>();
    }
}

TEST_F(EditEntryTest, OnlyKeysThatTypeACharacterBringTheNameWarning)
{
    add(1, "Amy", "111", "Work");
    Edit_entry& w = open();
    choose(w.Combo1, "Work");
    clickRow(w, 1);
    // Keys that move, delete, submit or cancel but insert no character; none may warn, even on a
    // name already past 50.
    const Qt::Key quiet[] = {Qt::Key_Tab,   Qt::Key_Backtab, Qt::Key_Delete, Qt::Key_Backspace, Qt::Key_Escape,
                             Qt::Key_Return, Qt::Key_Enter,  Qt::Key_Left,   Qt::Key_Home,      Qt::Key_F2};
    for (QLineEdit* name : {w.txtUnicode1, w.txtUnicode}) {
        // Far beyond 50, so the keys that delete leave it beyond.
        name->setText(QString(60, QLatin1Char('a')));
        dialogs.clear();
        for (const Qt::Key key : quiet)
            QTest::keyClick(name, key);
        EXPECT_TRUE(dialogs.boxes().empty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        // Space inserts a character, so it warns.
        QTest::keyClick(name, Qt::Key_Space);
        EXPECT_EQ(dialogs.texts(), QStringList{"Only 50 Characters allowed in Name"});
    }
}

TEST_F(EditEntryTest, UpdateChecksThenStoresAndTypingANewGroupMovesTheContact)
{
    add(1, "Amy", "111", "Work");
    add(2, "Bob", "222", "Work");
    Edit_entry& w = open();
    choose(w.Combo1, "Work");
    clickRow(w, 2);

    struct Case {
        const char* group;
        const char* mobile;
        const char* name;
        const char* expected;
    };
    // Each refusal shows one Critical box and leaves Bob's stored row untouched; a blank group,
    // mobile or name all give the same message.
    const Case refused[] = {
        {"", "222", "Bob", "Blank Value is not allowed"},
        {"Work", "", "Bob", "Blank Value is not allowed"},
        {"Work", "222", "", "Blank Value is not allowed"},
        {"Work", "22b", "Bob", "Please Enter Valid Mobile Number"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.expected);
        w.Combo5->setEditText(c.group);
        w.Text3->setText(c.mobile);
        w.txtUnicode->setText(c.name);
        dialogs.clear();
        w.Command9->click();
        ASSERT_EQ(dialogs.boxes().size(), 1u);
        EXPECT_EQ(dialogs.last().text, QString::fromLatin1(c.expected));
        EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
        EXPECT_EQ(stored()[1], (Row{2, "Bob", "222", "Work"}));
    }

    w.Combo5->setEditText("Family");
    // Surrounding spaces and a plus sign pass and are stored as typed.
    w.Text3->setText(" +4420 ");
    w.txtUnicode->setText("Robert");
    dialogs.clear();
    w.Command9->click();
    EXPECT_EQ(dialogs.texts(), QStringList{"Updated Sucessfully"});
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Information);
    EXPECT_EQ(stored()[1], (Row{2, "Robert", " +4420 ", "Family"}));
    // An update refreshes the grid: Robert has left Work, so only Amy remains.
    EXPECT_EQ(grid(w), (QList<QStringList>{{"SrNo.", "Name", "Mobile"}, {"1", "Amy", "111"}}));
    EXPECT_EQ(entries(w.Combo1), QStringList{"Work"});  // lists are not read again
}

TEST_F(EditEntryTest, AGroupTypedForTransferIsTakenAsTypedNeverCompleted)
{
    add(1, "Amy", "111", "Work");
    add(2, "Bob", "222", "Family");
    Edit_entry& w = open();
    choose(w.Combo1, "Work");
    clickRow(w, 1);
    // Typed as the operator types: into the box that has the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.Combo5->setFocus();
    w.Combo5->lineEdit()->selectAll();
    QTest::keyClicks(w.Combo5, "Fa");
    // The two typed letters stay as they are although Family begins with them, and the update
    // stores Fa as a new group.
    EXPECT_EQ(w.Combo5->currentText(), QStringLiteral("Fa"));
    w.Command9->click();
    EXPECT_EQ(stored(), (std::vector<Row>{{1, "Amy", "111", "Fa"}, {2, "Bob", "222", "Family"}}));
}

TEST_F(EditEntryTest, SaveAndDeleteActOnTheLoadedContactWhenTheRowsHaveMoved)
{
    add(1, "Amy", "111", "Work");
    add(2, "Bob", "222", "Work");
    add(3, "Cy", "333", "Work");
    Edit_entry& w = open();
    choose(w.Combo1, "Work");
    clickRow(w, 3);
    w.txtUnicode->setText("Aaron");
    w.Command9->click();
    // The refresh sorts Aaron first; row 3 now holds Bob.
    EXPECT_EQ(w.MSFlexGrid1->TextMatrix(3, 1), QStringLiteral("Bob"));
    w.Text3->setText("999");
    // This update goes to the contact loaded earlier, id 3, not to the row now at 3, so Bob keeps
    // his number.
    w.Command9->click();
    EXPECT_EQ(stored(), (std::vector<Row>{{1, "Amy", "111", "Work"}, {2, "Bob", "222", "Work"},
                                          {3, "Aaron", "999", "Work"}}));

    // Moving the current row with the keyboard does not load another contact.
    w.MSFlexGrid1->setFocus();
    // Keyboard navigation changes Row() but raises no Click, so the loaded contact stays Aaron.
    w.MSFlexGrid1->setRow(1);
    QTest::keyClick(w.MSFlexGrid1, Qt::Key_Down);
    EXPECT_EQ(w.MSFlexGrid1->Row(), 2);
    dialogs.answer(MsgAnswer::Yes);
    w.Command6->click();
    // The question names the loaded contact, not Bob in the current row; the last box is the
    // outcome.
    EXPECT_EQ(dialogs.texts().at(dialogs.texts().size() - 2), QStringLiteral("Are you sure you want to delete Aaron ?"));
    EXPECT_EQ(stored(), (std::vector<Row>{{1, "Amy", "111", "Work"}, {2, "Bob", "222", "Work"}}));

    // Saving the deleted contact's values stores nothing anywhere.
    dialogs.clear();
    w.Command9->click();
    // No box at all: the update finds no row with the deleted id and says nothing.
    EXPECT_TRUE(dialogs.boxes().empty());
    EXPECT_EQ(stored(), (std::vector<Row>{{1, "Amy", "111", "Work"}, {2, "Bob", "222", "Work"}}));
}

TEST_F(EditEntryTest, DeleteAsksFirstThenChecksAndKeepsTheEditFrame)
{
    add(1, "Amy", "111", "Work");
    Edit_entry& w = open();
    choose(w.Combo1, "Work");
    clickRow(w, 1);

    // Answering No stops before any check and deletes nothing.
    dialogs.answer(MsgAnswer::No);
    w.Command6->click();
    EXPECT_EQ(dialogs.texts(), QStringList{"Are you sure you want to delete Amy ?"});
    EXPECT_EQ(dialogs.last().buttons, MsgButtons::YesNo);
    EXPECT_EQ(dialogs.last().icon, MsgIcon::None);
    EXPECT_EQ(stored().size(), 1u);

    w.Text3->clear();
    dialogs.clear();
    dialogs.answer(MsgAnswer::Yes);
    w.Command6->click();
    // With Yes, the blank mobile is caught only after the question, so the question always comes
    // first.
    EXPECT_EQ(dialogs.texts(), (QStringList{"Are you sure you want to delete Amy ?", "Blank Value is not allowed"}));
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
    w.Text3->setText("1a");
    dialogs.answer(MsgAnswer::Yes);
    w.Command6->click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("Please Enter Valid Mobile Number"));
    EXPECT_EQ(stored().size(), 1u);

    w.Text3->setText("111");
    dialogs.clear();
    dialogs.answer(MsgAnswer::Yes);
    w.Command6->click();
    EXPECT_EQ(dialogs.texts(), (QStringList{"Are you sure you want to delete Amy ?", "Deleted Sucessfully"}));
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Information);
    EXPECT_TRUE(stored().empty());
    EXPECT_EQ(grid(w), (QList<QStringList>{{"SrNo.", "Name", "Mobile"}}));
    // Only the header zero and the trailing zero remain.
    EXPECT_EQ(w.RowIds, (std::vector<qint32>{0, 0}));
    EXPECT_FALSE(w.Frame4->isHidden());
    // The edit frame keeps the deleted contact's values, which is what makes the second deletion
    // below possible.
    EXPECT_EQ(w.txtUnicode->text(), QStringLiteral("Amy"));

    // Deleting it again says it is gone rather than that it was deleted.
    dialogs.clear();
    dialogs.answer(MsgAnswer::Yes);
    w.Command6->click();
    EXPECT_EQ(dialogs.texts(), (QStringList{"Are you sure you want to delete Amy ?",
                                            "This contact is no longer in the phonebook; nothing was deleted."}));
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Information);
    EXPECT_EQ(dialogs.last().title, QStringLiteral("KestaSMS"));
}

TEST_F(EditEntryTest, OnlyAClickOnAContactRowOpensTheEditFrame)
{
    add(1, "Amy", "111", "Work");
    Edit_entry& w = open();
    choose(w.Combo1, "Work");
    ContactGrid* grid = w.MSFlexGrid1;
    QHeaderView* header = grid->horizontalHeader();
    const QPoint onHeader = header->viewport()->rect().center();
    // A point 20 pixels below the only contact row, still inside the viewport, as the next
    // assertion makes sure.
    const QPoint belowTheRows(20, grid->rowViewportPosition(0) + grid->rowHeight(0) + 20);
    ASSERT_LT(belowTheRows.y(), grid->viewport()->height());

    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onHeader);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, belowTheRows);
    // Neither a header click nor one on empty space loads a contact.
    EXPECT_TRUE(w.Frame4->isHidden());

    // Two pixels into the first row lands on Amy's cells.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(20, grid->rowViewportPosition(0) + 2));
    EXPECT_FALSE(w.Frame4->isHidden());
    EXPECT_EQ(w.txtUnicode->text(), QStringLiteral("Amy"));

    // A click beside the rows leaves the contact loaded as it was.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, belowTheRows);
    EXPECT_EQ(w.txtUnicode->text(), QStringLiteral("Amy"));
    EXPECT_TRUE(dialogs.boxes().empty());
}

TEST_F(EditEntryTest, FrameButtonsShowAndHideTheSharedPlace)
{
    add(1, "Amy", "1", "Work");
    Edit_entry& w = open();
    choose(w.Combo1, "Work");

    // Command5 shows the merge frame and Command8 hides it again.
    w.Command5->click();
    EXPECT_EQ(frames(w), (QStringList{"Frame1", "Frame3"}));
    w.Command8->click();
    EXPECT_EQ(frames(w), QStringList{"Frame1"});
    // KestaButton2 shows the group deletion frame, which can stand beside the edit frame.
    w.KestaButton2->click();
    EXPECT_EQ(frames(w), (QStringList{"Frame1", "Frame5"}));
    clickRow(w, 1);
    EXPECT_EQ(frames(w), (QStringList{"Frame1", "Frame4", "Frame5"}));
    // Changes the stored name behind the window so the refresh shows in the grid.
    sql("update smstable set name = 'Ann'");
    w.Command10->click();  // hides the edit frame but not the group deletion, and refreshes the grid
    EXPECT_EQ(frames(w), (QStringList{"Frame1", "Frame5"}));
    EXPECT_EQ(w.MSFlexGrid1->TextMatrix(1, 1), QStringLiteral("Ann"));
    w.KestaButton1->click();
    EXPECT_EQ(frames(w), QStringList{"Frame1"});

    w.txtUnicode1->setText("x");
    w.txtmobile->setText("1");
    // Command1 reopens the new-contact frame and empties its boxes.
    w.Command1->click();
    EXPECT_EQ(frames(w), (QStringList{"Frame1", "Frame2"}));
    EXPECT_EQ(w.txtUnicode1->text(), QString());
    EXPECT_EQ(w.txtmobile->text(), QString());
    w.Command4->click();
    w.txt_grp->setText("New");
    // Command3 closes the new-contact frame and undoes Add Group, emptying and hiding the group
    // box.
    w.Command3->click();
    EXPECT_EQ(frames(w), QStringList{"Frame1"});
    EXPECT_TRUE(w.txt_grp->isHidden());
    EXPECT_EQ(w.txt_grp->text(), QString());
    EXPECT_FALSE(w.Combo2->isHidden());
}

TEST_F(EditEntryTest, MergeAsksWithTheCountAndRefillsTheListsWhateverTheAnswer)
{
    add(1, "Amy", "1", "Work");
    add(2, "Bob", "2", "Work");
    add(3, "Cy", "3", "Family");
    Edit_entry& w = open();
    w.Command5->click();

    choose(w.Combo3, "Work");
    // Only the source is chosen, so the merge is refused before any question.
    w.Command7->click();
    EXPECT_EQ(dialogs.texts(), QStringList{"Please Select Group"});
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
    EXPECT_EQ(w.Combo3->currentText(), QStringLiteral("Work"));  // choices kept

    choose(w.Combo4, "Family");
    choose(w.Combo1, "Work");
    dialogs.clear();
    dialogs.answer(MsgAnswer::No);
    w.Command7->click();
    // 2 is the number of contacts in Work, the group chosen in Combo3; the merge moves Combo3's
    // contacts into Combo4's group.
    EXPECT_EQ(dialogs.texts(), QStringList{"Are you sure you want to merge 2 no. Of Records ?"});
    EXPECT_EQ(dialogs.last().buttons, MsgButtons::YesNo);
    EXPECT_EQ(stored()[0].group, QStringLiteral("Work"));
    // Even after No, every combo is refilled with nothing chosen.
    for (QComboBox* combo : combos(w))
        EXPECT_EQ(combo->currentIndex(), -1);

    // Into itself: every contact is rewritten with the same group.
    choose(w.Combo3, "Family");
    choose(w.Combo4, "Family");
    dialogs.clear();
    w.Command7->click();
    // Family holds only Cy, so the count is 1.
    EXPECT_EQ(dialogs.texts(), (QStringList{"Are you sure you want to merge 1 no. Of Records ?",
                                            "Group Merged Succesfully"}));
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Information);
    EXPECT_EQ(stored()[2].group, QStringLiteral("Family"));

    choose(w.Combo3, "Work");
    choose(w.Combo4, "Family");
    w.Command7->click();
    EXPECT_EQ(stored(), (std::vector<Row>{{1, "Amy", "1", "Family"}, {2, "Bob", "2", "Family"},
                                          {3, "Cy", "3", "Family"}}));
    for (QComboBox* combo : combos(w)) {
        EXPECT_EQ(entries(combo), QStringList{"Family"});
        EXPECT_EQ(combo->currentIndex(), -1);
    }
    EXPECT_EQ(entries(w.List1), (QStringList{"Family", "Work"}));  // not read again
    EXPECT_EQ(w.MSFlexGrid1->Rows(), 3);                             // nor the grid
}

TEST_F(EditEntryTest, MergeOfAGroupEmptiedMeanwhileNamesNoRecords)
{
    add(1, "Amy", "1", "Work");
    add(2, "Bob", "2", "Family");
    Edit_entry& w = open();
    choose(w.Combo1, "Work");
    clickRow(w, 1);
    w.Combo5->setEditText("Family");
    w.Command9->click();  // Work is now empty but still listed
    ASSERT_EQ(entries(w.Combo3), (QStringList{"Family", "Work"}));

    choose(w.Combo3, "Work");
    choose(w.Combo4, "Family");
    dialogs.clear();
    w.Command7->click();
    // Work has no contacts left, so the question names 0 records and the merge still reports
    // success; the refill then drops Work from Combo3.
    EXPECT_EQ(dialogs.texts(), (QStringList{"Are you sure you want to merge 0 no. Of Records ?",
                                            "Group Merged Succesfully"}));
    EXPECT_EQ(entries(w.Combo3), QStringList{"Family"});

    // List1 still lists Work: deleting it deletes nothing and the list is read again.
    tick(w.List1, "Work");
    w.KestaButton3->click();
    EXPECT_EQ(stored().size(), 2u);
    // List1 is read again after a group deletion and now lacks Work.
    EXPECT_EQ(entries(w.List1), QStringList{"Family"});
}

TEST_F(EditEntryTest, GroupDeletionAsksPerTickedGroupAndRefillsEveryList)
{
    add(1, "Amy", "1", "A");
    add(2, "Bob", "2", "B");
    add(3, "Cy", "3", "C");
    add(4, "Dee", "4", "C");
    Edit_entry& w = open();
    choose(w.Combo1, "C");
    w.KestaButton2->click();

    w.KestaButton3->click();  // nothing ticked
    EXPECT_TRUE(dialogs.boxes().empty());
    EXPECT_EQ(stored().size(), 4u);
    // Even with nothing ticked the combos are refilled, clearing Combo1's choice.
    EXPECT_EQ(w.Combo1->currentIndex(), -1);

    tick(w.List1, "A");
    tick(w.List1, "C");
    // Answers are used one per question in order: No for A, Yes for C.
    dialogs.answer(MsgAnswer::No);
    dialogs.answer(MsgAnswer::Yes);
    w.KestaButton3->click();
    EXPECT_EQ(dialogs.texts(), (QStringList{"Are you sure you want to delete the group : A ? ",
                                            "Are you sure you want to delete the group : C ? "}));
    EXPECT_EQ(dialogs.last().buttons, MsgButtons::YesNo);
    EXPECT_EQ(dialogs.last().icon, MsgIcon::None);
    // Only C's two contacts are gone.
    EXPECT_EQ(stored(), (std::vector<Row>{{1, "Amy", "1", "A"}, {2, "Bob", "2", "B"}}));
    for (QComboBox* combo : combos(w)) {
        EXPECT_EQ(entries(combo), (QStringList{"A", "B"}));
        EXPECT_EQ(combo->currentIndex(), -1);
    }
    EXPECT_EQ(entries(w.List1), (QStringList{"A", "B"}));
    for (int i = 0; i < w.List1->count(); ++i)
        EXPECT_EQ(w.List1->item(i)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(w.Frame5->isHidden());

    // The grid still shows the deleted group; a click on one of its rows finds nothing.
    EXPECT_EQ(grid(w), (QList<QStringList>{{"SrNo.", "Name", "Mobile"}, {"1", "Cy", "3"}, {"2", "Dee", "4"}}));
    // Row 2 maps to Dee, whose row is gone, so the edit boxes come up empty and an update meets
    // the blank check.
    clickRow(w, 2);
    EXPECT_EQ(w.txtUnicode->text(), QString());
    dialogs.clear();
    w.Command9->click();
    EXPECT_EQ(dialogs.texts(), QStringList{"Blank Value is not allowed"});
}

// ---- failures of the database ------------------------------------------------------------

class EditEntryFailureTest : public EditEntryTest {
protected:
    // Makes the database refuse a kind of change, as a full disk or a damaged file would.
    void refuse(const QString& when)
    {
        // Every matching statement aborts with this message, which the window is expected to show;
        // the trigger has a fixed name, so allow must run before refuse is called again.
        sql(QStringLiteral("create trigger refuse %1 begin select raise(abort, 'disk I/O error'); end").arg(when));
    }
    // Drops the trigger so later changes succeed again.
    void allow() { sql(QStringLiteral("drop trigger refuse")); }

    void expectOneErrorBox()
    {
        // The texts are joined into the failure message so an unexpected extra box can be seen.
        ASSERT_EQ(dialogs.boxes().size(), 1u) << dialogs.texts().join(" | ").toStdString();
        EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
        EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("disk I/O error")))
            << dialogs.last().text.toStdString();
    }
};

TEST_F(EditEntryFailureTest, ASaveTheFileRefusesIsReportedAndTheWindowStaysUsable)
{
    add(1, "Amy", "1", "Work");
    Edit_entry& w = open();
    w.Command4->click();
    typeNew(w, "Bob", "2");
    w.txt_grp->setText("New");

    // Another program holds the file's write lock.
    {
        // A second connection, under its own name, to the same database file.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(databasePath());
        ASSERT_TRUE(other.open());
        QSqlQuery lock(other);
        // begin immediate takes the write lock at once, so the window's insert fails as locked.
        ASSERT_TRUE(lock.exec(QStringLiteral("begin immediate")));
        w.Command2->click();
        ASSERT_EQ(dialogs.boxes().size(), 1u);
        EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
        EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("locked"))) << dialogs.last().text.toStdString();
        // Releases the lock before the connection closes.
        lock.exec(QStringLiteral("rollback"));
        other.close();
    }
    // Runs only after other and lock have gone out of scope, as Qt wants no live handles when a
    // connection is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    EXPECT_EQ(stored().size(), 1u);
    EXPECT_EQ(w.txtUnicode1->text(), QStringLiteral("Bob"));
    EXPECT_EQ(w.txt_grp->text(), QStringLiteral("New"));
    // The failed save keeps everything typed, including the open group box, so the same click can
    // simply be repeated.
    EXPECT_FALSE(w.txt_grp->isHidden());
    // The lists are not refilled after the failure.
    EXPECT_EQ(entries(w.Combo1), QStringList{"Work"});

    dialogs.clear();
    w.Command2->click();
    EXPECT_EQ(dialogs.texts(), QStringList{"Contact saved successfully"});
    EXPECT_EQ(stored().back(), (Row{2, "Bob", "2", "New"}));
}

TEST_F(EditEntryFailureTest, AFailedUpdateOrDeleteIsNotReportedAsDone)
{
    add(1, "Amy", "1", "Work");
    Edit_entry& w = open();
    choose(w.Combo1, "Work");
    clickRow(w, 1);

    refuse("before update on smstable");
    w.txtUnicode->setText("Ann");
    w.Command9->click();
    expectOneErrorBox();
    EXPECT_EQ(stored()[0].name, QStringLiteral("Amy"));
    allow();

    refuse("before delete on smstable");
    dialogs.clear();
    dialogs.answer(MsgAnswer::Yes);
    w.Command6->click();
    // Two boxes, the question and then the error; no success message.
    EXPECT_EQ(dialogs.boxes().size(), 2u);
    EXPECT_FALSE(dialogs.texts().contains(QStringLiteral("Deleted Sucessfully")));
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
    EXPECT_EQ(stored().size(), 1u);
}

TEST_F(EditEntryFailureTest, AMergeThatFailsPartWayMovesNoContact)
{
    add(1, "Amy", "1", "Work");
    add(2, "Bob", "2", "Work");
    add(3, "Cy", "3", "Work");
    add(4, "Dee", "4", "Family");
    Edit_entry& w = open();
    // Only the update of id 3 is refused, so any updates the merge made before it must be undone
    // for the checks below to pass.
    refuse("before update on smstable when old.id = 3");
    choose(w.Combo3, "Work");
    choose(w.Combo4, "Family");
    dialogs.answer(MsgAnswer::Yes);
    w.Command7->click();
    EXPECT_EQ(dialogs.boxes().size(), 2u);
    EXPECT_FALSE(dialogs.texts().contains(QStringLiteral("Group Merged Succesfully")));
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("disk I/O error")));
    // Every Work contact is still in Work.
    for (const Row& r : stored())
        EXPECT_EQ(r.group, r.id == 4 ? QStringLiteral("Family") : QStringLiteral("Work")) << r.id;

    allow();
    dialogs.clear();
    // After allow the same choices merge all three; the refill leaves only Family.
    w.Command7->click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("Group Merged Succesfully"));
    EXPECT_EQ(entries(w.Combo1), QStringList{"Family"});
}

TEST_F(EditEntryFailureTest, AGroupDeletionThatFailsSaysWhichGroupsWentAndWhichStayed)
{
    add(1, "Amy", "1", "A");
    add(2, "Bob", "2", "B");
    add(3, "Cy", "3", "C");
    Edit_entry& w = open();
    // Only rows of group B are refused.
    refuse("before delete on smstable when old.f1 = 'B'");
    tick(w.List1, "A");
    tick(w.List1, "B");
    tick(w.List1, "C");
    w.KestaButton3->click();
    // A was deleted, B failed, C was not asked about.
    ASSERT_EQ(dialogs.boxes().size(), 3u);
    const QString report = dialogs.last().text;
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
    EXPECT_TRUE(report.contains(QStringLiteral("\"B\" could not be deleted"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("Deleted before the error: A."))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("disk I/O error")));
    EXPECT_EQ(stored(), (std::vector<Row>{{2, "Bob", "2", "B"}, {3, "Cy", "3", "C"}}));
    // A's deletion stands, and List1 and the combos are refilled with what is left.
    EXPECT_EQ(entries(w.List1), (QStringList{"B", "C"}));
    EXPECT_EQ(entries(w.Combo1), (QStringList{"B", "C"}));
}

}  // namespace
