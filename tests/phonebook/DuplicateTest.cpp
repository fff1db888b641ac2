// The duplicate finder: which contacts it lists, the "Delete" marks and the
// deletion of the marked contacts.

#include "KestaTest.h"

#include "app/KestaSMS.h"
#include "controls/button/KestaButton.h"
#include "db/Statements.h"
#include "forms/Forms.h"
#include "phonebook/DuplicateScan.h"
#include "phonebook/Edit_entry.h"
#include "phonebook/FlexGrid.h"
#include "phonebook/frm_duplicate.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <map>
#include <random>

namespace {

using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

// One contact row for add(). A null mobile is stored as SQL NULL, not as an empty string.
struct Stored {
    int id;
    const char* name;
    const char* mobile;  // nullptr: missing
    const char* group;
};

class DuplicateTest : public KestaTest {
protected:
    void add(int id, const QString& name, const QVariant& mobile, const QString& group)
    {
        // The group goes into column f1.
        sql(QStringLiteral(R"(insert into smstable (id, name, "Mobile number", f1) values (?, ?, ?, ?))"),
            {id, name, mobile, group});
    }

    void add(std::initializer_list<Stored> contacts)
    {
        for (const Stored& c : contacts)
            add(c.id, c.name, c.mobile ? QVariant(QString::fromLatin1(c.mobile)) : QVariant(), c.group);
    }

    frm_duplicate& open()
    {
        KestaSMS& main = Forms::show<KestaSMS>();
        // mnuEditGroup opens the duplicate finder window.
        main.mnuEditGroup->trigger();
        return *Forms::find<frm_duplicate>();
    }

    QList<int> storedIds()
    {
        QList<int> ids;
        for (const QVariantList& row : sqlRows("select id from smstable order by id"))
            ids << row[0].toInt();
        return ids;
    }

    // The listed rows below the header, as the operator reads them.
    static QList<QStringList> listed(const frm_duplicate& w)
    {
        QList<QStringList> rows;
        // Starts at row 1, skipping the header row.
        for (int r = 1; r < w.MSFlexGrid1->Rows(); ++r)
            rows << QStringList{w.MSFlexGrid1->TextMatrix(r, 0), w.MSFlexGrid1->TextMatrix(r, 1),
                                w.MSFlexGrid1->TextMatrix(r, 2), w.MSFlexGrid1->TextMatrix(r, 3)};
        return rows;
    }

    static QStringList marks(const frm_duplicate& w)
    {
        QStringList column;
        for (int r = 1; r < w.MSFlexGrid1->Rows(); ++r)
            column << w.MSFlexGrid1->TextMatrix(r, 3);
        return column;
    }

    // The operator ticks (or unticks) the "Delete" cell of a row and moves on to another cell.
    static void mark(frm_duplicate& w, int row, bool ticked)
    {
        // Moving onto the "Delete" cell (column 3) shows the check box there.
        w.MSFlexGrid1->setCurrent(row, 3);
        w.text2->setChecked(ticked);
        // Leaving for column 0 writes the box's state into the cell.
        w.MSFlexGrid1->setCurrent(row, 0);
    }
};

TEST_F(DuplicateTest, ListsOneBlockPerSharedNumberByItsLastTenCharacters)
{
    struct Case {
        const char* name;
        std::initializer_list<Stored> contacts;
        QList<QStringList> rows;
    };
    const Case cases[] = {
        {"no shared number", {{1, "A", "9876543210", "G"}, {2, "B", "9876543211", "G"}}, {}},
        {"ids 4, 9, 12 in one block, listed once",
         {{4, "A", "9876543210", "G"},
          {5, "B", "1111111111", "G"},
          {9, "C", "9876543210", "G"},
          {12, "D", "9876543210", "G"}},
         {{"A 4", "9876543210", "G", ""}, {"C 9", "9876543210", "G", ""}, {"D 12", "9876543210", "G", ""}}},
        {"a plus sign and country code or a leading zero before ten digits",
         {{1, "A", "+919876543210", "G"}, {2, "B", "9876543210", "G"}, {3, "C", "09876543210", "G"}},
         {{"A 1", "9876543210", "G", ""}, {"B 2", "9876543210", "G", ""}, {"C 3", "9876543210", "G", ""}}},
        {"short numbers are compared whole", {{1, "A", "12345", "G"}, {2, "B", "012345", "G"}}, {}},
        {"different groups",
         {{1, "A", "5551234567", "Work"}, {2, "B", "5551234567", "Home"}},
         {{"A 1", "5551234567", "Work", ""}, {"B 2", "5551234567", "Home", ""}}},
        {"blocks in the order of their first contact",
         {{2, "A", "2222222222", "G"},
          {3, "B", "3333333333", "G"},
          {5, "C", "+12222222222", "G"},
          {7, "D", "3333333333", "G"},
          {8, "E", "3333333333", "G"}},
         {{"A 2", "2222222222", "G", ""},
          {"C 5", "2222222222", "G", ""},
          {"B 3", "3333333333", "G", ""},
          {"D 7", "3333333333", "G", ""},
          {"E 8", "3333333333", "G", ""}}},
        {"a missing number is nobody's duplicate", {{1, "A", nullptr, "G"}, {2, "B", nullptr, "G"}}, {}},
    };
    // Each case starts from an empty table and a newly loaded window, so its list comes from a
    // fresh scan.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sql("delete from smstable");
        add(c.contacts);
        Forms::unload<frm_duplicate>();
        flushDeletes();
        frm_duplicate& w = open();
        EXPECT_EQ(listed(w), c.rows);
        // RowIds holds one id per grid row, with 0 for the header row.
        EXPECT_EQ(w.RowIds.size(), std::size_t(c.rows.size()) + 1);
        EXPECT_EQ(w.RowIds.front(), 0);
    }
}

TEST_F(DuplicateTest, OpensWithItsHeaderAndHidesThePleaseWaitLabel)
{
    add({{4, "A", "9876543210", "G"}, {9, "C", "9876543210", "G"}});
    frm_duplicate& w = open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Delete Duplicate Mobile number entry"));
    ASSERT_NE(w.subWindow(), nullptr);
    EXPECT_TRUE(w.subWindow()->isMaximized());
    EXPECT_EQ(w.lblwait->text(), QStringLiteral("Please Wait !"));
    EXPECT_TRUE(w.lblwait->isHidden());
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(w.MSFlexGrid1->TextMatrix(0, c),
                  (QStringList{"Name", "Mobile No.", "Group", "Delete"}).at(c));
    // Column widths and the grid width are fixed values, checked exactly.
    EXPECT_EQ(w.MSFlexGrid1->columnWidth(0), 233);
    EXPECT_EQ(w.MSFlexGrid1->columnWidth(1), 166);
    EXPECT_EQ(w.MSFlexGrid1->columnWidth(2), 166);
    EXPECT_EQ(w.MSFlexGrid1->width(), 666);
    // Row 1 is contact 4 and row 2 is contact 9.
    EXPECT_EQ(w.RowIds, (std::vector<qint32>{0, 4, 9}));
    EXPECT_TRUE(w.text2->isHidden());
    EXPECT_TRUE(dialogs.boxes().empty());
}

TEST_F(DuplicateTest, TheCheckBoxLiesOverTheDeleteCellAndIsWrittenOnLeavingIt)
{
    add({{1, "A", "9876543210", "G"}, {2, "B", "9876543210", "G"}, {3, "C", "9876543210", "G"}});
    frm_duplicate& w = open();

    w.MSFlexGrid1->setCurrent(2, 3);
    EXPECT_FALSE(w.text2->isHidden());
    EXPECT_EQ(w.text2->geometry(), w.MSFlexGrid1->cellRect(2, 3));
    // The box lives in the grid's viewport, so it scrolls with the cells it covers.
    EXPECT_EQ(w.text2->parentWidget(), w.MSFlexGrid1->viewport());
    EXPECT_EQ(w.text2->window()->focusWidget(), w.text2);
    EXPECT_FALSE(w.text2->isChecked());

    w.text2->setChecked(true);
    w.MSFlexGrid1->setCurrent(2, 1);  // another column hides it
    EXPECT_TRUE(w.text2->isHidden());
    // Leaving the cell writes "1" into row 2. Rows never marked stay "".
    EXPECT_EQ(marks(w), (QStringList{"", "1", ""}));

    // Back on the marked cell the box shows the mark; taken off, it writes "0".
    w.MSFlexGrid1->setCurrent(2, 3);
    EXPECT_TRUE(w.text2->isChecked());
    w.text2->setChecked(false);
    w.MSFlexGrid1->setCurrent(1, 3);  // straight onto another "Delete" cell
    // Unticking writes "0", not "", so a taken-off mark differs from a row never marked.
    EXPECT_EQ(marks(w), (QStringList{"", "0", ""}));
    EXPECT_FALSE(w.text2->isHidden());
    EXPECT_EQ(w.text2->geometry(), w.MSFlexGrid1->cellRect(1, 3));

    // A row never marked shows an empty box, whatever the row left before showed.
    w.text2->setChecked(true);
    w.MSFlexGrid1->setCurrent(3, 3);
    // Row 1 got its "1" on leaving. Row 3 shows an unticked box even though the box was ticked for
    // row 1.
    EXPECT_FALSE(w.text2->isChecked());
    EXPECT_EQ(marks(w), (QStringList{"1", "0", ""}));

    // From the keyboard: space ticks, an arrow key moves on and writes the mark.
    QTest::keyClick(w.text2, Qt::Key_Space);
    QTest::keyClick(w.text2, Qt::Key_Up);
    EXPECT_EQ(w.MSFlexGrid1->Row(), 2);
    // Space ticked row 3. Up moved to row 2 and wrote row 3's "1".
    EXPECT_EQ(marks(w), (QStringList{"1", "0", "1"}));
    EXPECT_EQ(w.text2->geometry(), w.MSFlexGrid1->cellRect(2, 3));

    // With the mouse: a click anywhere in the cell's box ticks it, not only on its square.
    w.MSFlexGrid1->setCurrent(3, 3);
    QTest::mouseClick(w.text2, Qt::LeftButton, {}, w.text2->rect().center());
    // Row 3 held "1", so the box opened ticked, and the click at its centre unticks it.
    EXPECT_FALSE(w.text2->isChecked());
}

TEST_F(DuplicateTest, DeleteAsksWithTheCountDeletesTheMarkedRowsAndListsAnew)
{
    add({{1, "A", "1111111111", "G"},
         {2, "B", "2222222222", "G"},
         {3, "C", "1111111111", "G"},
         {4, "D", "2222222222", "G"},
         {5, "E", "+12222222222", "G"}});
    frm_duplicate& w = open();
    // Two blocks: 1111111111 holds contacts 1 and 3, and 2222222222 holds contacts 2, 4 and 5. The
    // "+12222222222" ends in the same ten characters.
    ASSERT_EQ(w.RowIds, (std::vector<qint32>{0, 1, 3, 2, 4, 5}));

    // No: nothing deleted, the marks stay.
    mark(w, 2, true);
    dialogs.answer(MsgAnswer::No);
    w.Command1->click();
    ASSERT_EQ(dialogs.boxes().size(), 1u);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("Are You Sure Want To Delete 1 Records"));
    EXPECT_EQ(dialogs.last().buttons, MsgButtons::YesNo);
    EXPECT_EQ(dialogs.last().icon, MsgIcon::None);
    EXPECT_EQ(dialogs.last().title, platform::defaultTitle());
    EXPECT_EQ(storedIds(), (QList<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(marks(w), (QStringList{"", "1", "", "", ""}));

    // Yes: contact 3 goes, which leaves 1111111111 to contact 1 alone; the whole
    // block of 2222222222 goes too, the box still over its last cell counting.
    mark(w, 3, true);
    mark(w, 4, true);
    // The box is ticked on row 5 without leaving the cell, and is still counted.
    w.MSFlexGrid1->setCurrent(5, 3);
    w.text2->setChecked(true);
    dialogs.clear();
    w.Command1->click();
    EXPECT_EQ(dialogs.texts(),
              (QStringList{"Are You Sure Want To Delete 4 Records", "4 RECORDS DELETED SUCCESSFULLY"}));
    EXPECT_EQ(dialogs.last().buttons, MsgButtons::OK);
    EXPECT_EQ(dialogs.last().icon, MsgIcon::None);
    EXPECT_EQ(dialogs.last().title, platform::defaultTitle());
    EXPECT_EQ(storedIds(), (QList<int>{1}));
    EXPECT_EQ(listed(w), QList<QStringList>{});
    // Only contact 1 is left, with no duplicate, so a fresh scan lists nothing and hides the box.
    EXPECT_EQ(w.RowIds, std::vector<qint32>{0});
    EXPECT_TRUE(w.text2->isHidden());
}

TEST_F(DuplicateTest, DeleteWithNothingMarkedAsksForZeroAndScansAgain)
{
    add({{1, "A", "1111111111", "G"}, {2, "B", "1111111111", "G"}});
    frm_duplicate& w = open();
    // Added after the window opened. The delete's scan afterwards shows it, even though nothing
    // was marked.
    add(3, "C", "1111111111", "G");
    w.Command1->click();
    EXPECT_EQ(dialogs.texts(),
              (QStringList{"Are You Sure Want To Delete 0 Records", "0 RECORDS DELETED SUCCESSFULLY"}));
    EXPECT_EQ(storedIds(), (QList<int>{1, 2, 3}));
    EXPECT_EQ(w.RowIds, (std::vector<qint32>{0, 1, 2, 3}));
}

TEST_F(DuplicateTest, AFailedDeletionDeletesNoneOfTheMarkedContacts)
{
    add({{1, "A", "1111111111", "G"}, {2, "B", "1111111111", "G"}});
    frm_duplicate& w = open();
    // The trigger aborts deleting contact 2.
    sql("create trigger keep_two before delete on smstable when old.id = 2 begin select raise(abort, "
        "'locked'); end");
    mark(w, 1, true);
    mark(w, 2, true);
    w.Command1->click();
    ASSERT_EQ(dialogs.boxes().size(), 2u);
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("locked")));
    // Contact 1 is kept too, so the marked deletions are applied together or not at all.
    EXPECT_EQ(storedIds(), (QList<int>{1, 2}));
    // The marks survive the failure.
    EXPECT_EQ(marks(w), (QStringList{"1", "1"}));
}

TEST_F(DuplicateTest, ComingBackToTheWindowScansAgainAndDropsTheMarks)
{
    add({{1, "A", "1111111111", "G"}, {2, "B", "1111111111", "G"}});
    frm_duplicate& w = open();
    mark(w, 1, true);
    ASSERT_EQ(marks(w), (QStringList{"1", ""}));

    KestaSMS& main = *Forms::find<KestaSMS>();
    main.mnuview_edit->trigger();
    // "+11111111111" ends in 1111111111, so C joins the block, in its own group H.
    add(3, "C", "+11111111111", "H");
    main.mnuEditGroup->trigger();
    // The same window is brought forward and rescanned, not loaded anew.
    EXPECT_EQ(Forms::find<frm_duplicate>(), &w);
    EXPECT_EQ(main.mdiArea->activeSubWindow(), w.subWindow());
    EXPECT_EQ(listed(w), (QList<QStringList>{{"A 1", "1111111111", "G", ""},
                                             {"B 2", "1111111111", "G", ""},
                                             {"C 3", "1111111111", "H", ""}}));
}

TEST_F(DuplicateTest, ComingBackWithoutAChangeKeepsTheListAndTheMarks)
{
    add({{1, "A", "1111111111", "G"}, {2, "B", "1111111111", "G"}});
    frm_duplicate& w = open();
    mark(w, 2, true);
    // Drawn over by the scan: any scan shows it again.
    w.MSFlexGrid1->setTextMatrix(1, 2, "not scanned");

    KestaSMS& main = *Forms::find<KestaSMS>();
    main.mnuview_edit->trigger();
    // A change in another table does not count as a contact change, so no rescan happens.
    sql("insert into sent_items (txt_msg, date) values ('Hi', '2026-01-05')");  // no contact changed
    main.mnuEditGroup->trigger();
    ASSERT_EQ(main.mdiArea->activeSubWindow(), w.subWindow());
    // The marker and the mark are both still there, so nothing was rescanned.
    EXPECT_EQ(listed(w), (QList<QStringList>{{"A 1", "1111111111", "not scanned", ""},
                                             {"B 2", "1111111111", "G", "1"}}));

    // A contact changed meanwhile, in any window or by any import: scanned again.
    main.mnuview_edit->trigger();
    // Contact 2 now has a number of its own, so the rescan finds no block.
    db::updateContact({2, "B", "2222222222", "G"});
    main.mnuEditGroup->trigger();
    EXPECT_EQ(listed(w), QList<QStringList>{});
}

// The straightforward way, one query per contact: for each contact whose number
// is not listed yet, every other contact read again and compared.
std::vector<qint32> listedOneQueryPerContact()
{
    std::vector<qint32> ids;
    // Holds the key of every listed row, so a contact whose number is already in a block is
    // skipped and each block is listed once.
    QStringList keys;  // column "Mobile No." of the rows listed so far
    for (const db::Contact& c : db::allContacts()) {
        if (c.mobile.isNull())
            continue;
        const QString key = c.mobile.right(10);
        if (keys.contains(key))
            continue;
        bool first = true;
        for (const db::Contact& o : db::contactsExcept(c.id)) {
            if (o.mobile.isNull() || o.mobile.right(10) != key)
                continue;
            // The first match lists c itself, then the others follow in the order contactsExcept
            // returns them.
            if (first) {
                ids.push_back(c.id);
                keys << key;
                first = false;
            }
            ids.push_back(o.id);
            keys << key;
        }
    }
    return ids;
}

TEST_F(DuplicateTest, TheScanListsWhatComparingEachContactWithEveryOtherLists)
{
    std::mt19937 random(20260105);
    // Returns 0 to n-1.
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const QStringList prefixes{"", "", "0", "+91", "91", "+1 ", "x"};
    QStringList bases;
    for (int i = 0; i < 40; ++i)
        bases << QString::number(9000000000LL + qint64(random() % 1000000000u));
    // Short numbers, case variants, an empty number and a single digit test how the last ten
    // characters compare.
    bases << "12345"
          << "012345"
          << "98765ABCDE"
          << "98765abcde"
          << ""
          << "5";

    std::vector<int> ids(300);
    for (std::size_t i = 0; i < ids.size(); ++i)
        ids[i] = int(i) * 3 + 1 + pick(3);
    std::shuffle(ids.begin(), ids.end(), random);  // added out of id order
    for (const int id : ids) {
        // About one contact in 40 has no number.
        const QVariant mobile = pick(40) == 0
                                    ? QVariant()
                                    : QVariant(prefixes[pick(prefixes.size())] + bases[pick(bases.size())]);
        add(id, QStringLiteral("N%1").arg(id), mobile, QStringLiteral("G%1").arg(pick(4)));
    }

    const std::vector<qint32> expected = listedOneQueryPerContact();
    // Enough duplicates must exist for the comparison to mean something.
    ASSERT_GT(expected.size(), 100u);
    frm_duplicate& w = open();
    // The grid's ids, without the header's 0, must match the reference scan exactly, order
    // included.
    EXPECT_EQ(std::vector<qint32>(w.RowIds.begin() + 1, w.RowIds.end()), expected);
    for (int r = 1; r < w.MSFlexGrid1->Rows(); ++r) {
        const db::Contact c = *db::contactById(w.RowIds[std::size_t(r)]);
        EXPECT_EQ(w.MSFlexGrid1->TextMatrix(r, 0), c.name + " " + QString::number(c.id));
        EXPECT_EQ(w.MSFlexGrid1->TextMatrix(r, 1), c.mobile.right(10));
        EXPECT_EQ(w.MSFlexGrid1->TextMatrix(r, 2), c.group);
    }
}

TEST_F(DuplicateTest, ALargePhonebookListsWhatGroupingByNumberEndLists)
{
    // Enough contacts for the scan to sort them in several parts; ends of
    // digits and signs, of letters, of other scripts and of pairs of units.
    std::mt19937 random(20260106);
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    // The last prefix is a character outside the basic plane, two UTF-16 units long.
    const QStringList prefixes{"", "0", "+91", "(0)", "x", QString::fromUtf16(u"\U0001D7D7")};
    // right(10) counts UTF-16 units. The last end is 8 digits plus a two-unit character, 10 units
    // in all, so any prefix is cut off.
    QStringList ends{"", "5", "12-34", "98765ABCDE", "98765abcde", QString::fromUtf16(u"\u0669\u0668\u0667\u0666"),
                     QString::fromUtf16(u"12345678\U0001D7D7")};
    for (int i = 0; i < 2500; ++i)
        ends << QString::number(9000000000LL + qint64(random() % 1000000000u));
    {
        db::ContactBatch batch;
        for (int i = 0; i < 6000; ++i)
            batch.add(QStringLiteral("N%1").arg(i), prefixes[pick(prefixes.size())] + ends[pick(ends.size())],
                      QStringLiteral("G%1").arg(pick(3)));
        batch.finish();
    }
    // Every contact whose id is a multiple of 97 loses its number.
    sql(R"(update smstable set "Mobile number" = null where id % 97 = 0)");

    std::map<QString, std::vector<qint32>> byEnd;
    std::vector<QString> firstSeen;
    for (const db::Contact& c : db::allContacts()) {
        if (c.mobile.isNull())
            continue;
        std::vector<qint32>& block = byEnd[c.mobile.right(10)];
        // Blocks are ordered by the first contact that has each end.
        if (block.empty())
            firstSeen.push_back(c.mobile.right(10));
        block.push_back(c.id);
    }
    std::vector<qint32> expected;
    for (const QString& end : firstSeen) {
        // An end shared by a single contact is no block.
        if (byEnd[end].size() > 1)
            expected.insert(expected.end(), byEnd[end].begin(), byEnd[end].end());
    }
    ASSERT_GT(expected.size(), 1000u);

    std::vector<qint32> found;
    for (const Duplicate& d : findDuplicates()) {
        found.push_back(d.id);
        const db::Contact c = *db::contactById(d.id);
        // ASSERT stops at the first mismatch rather than reporting thousands of rows.
        ASSERT_EQ(d.number, c.mobile.right(10));
        ASSERT_EQ(d.name, c.name);
        ASSERT_EQ(d.group, c.group);
    }
    EXPECT_EQ(found, expected);
}

}  // namespace
