// The search by number: matches walked newest first, the edit of the one shown
// and the history of batches its group was sent.

#include "KestaTest.h"
#include "WidgetLists.h"

#include "app/KestaSMS.h"
#include "controls/button/KestaButton.h"
#include "forms/Forms.h"
#include "phonebook/Edit_entry.h"
#include "phonebook/FlexGrid.h"
#include "phonebook/Search.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

using platform::MsgButtons;
using platform::MsgIcon;

// Fixture that fills the contact table `smstable` and the batch table `sms_counter` directly with
// SQL, opens the search window the way a user would, and reads back its text boxes, position label
// and history grid.
class SearchTest : public KestaTest {
protected:
    // `mobile` is a QVariant so a contact can be stored with no number at all, as Eve is in the
    // first test; the group goes into column `f1`.
    void add(int id, const QString& name, const QVariant& mobile, const QString& group)
    {
        sql(QStringLiteral(R"(insert into smstable (id, name, "Mobile number", f1) values (?, ?, ?, ?))"),
            {id, name, mobile, group});
    }

    // Each batch row has status 1 and the date in ISO form. `not_sent` holds the comma-separated
    // numbers the batch failed to reach, or "-", and may be null. The history grid reads `msg`,
    // `grp` and `not_sent`.
    void addBatch(const QDate& date, const QString& group, const QVariant& msg, const QVariant& notSent)
    {
        sql(QStringLiteral("insert into sms_counter (date, status, counter, frm_counter, msg, grp, not_sent, "
                           "sms_reset_id) values (?, 1, 1, 0, ?, ?, ?, 1)"),
            {date.toString(Qt::ISODate), msg, group, notSent});
    }

    // Opens the window through its menu command, answering the prompt.
    Search& open(const std::optional<QString>& typed)
    {
        // The answer is queued before the menu command runs because the prompt is asked while the
        // window opens. `std::nullopt` answers as if the prompt were cancelled.
        dialogs.answerInput(typed);
        KestaSMS& main = Forms::show<KestaSMS>();
        main.mnufind->trigger();
        // Returns the window found after the command without checking it. The cancelled and
        // refused cases still expect a window here, only with its result frame hidden.
        return *Forms::find<Search>();
    }

    // Name, mobile, group and position, in the order each expected list is written.
    static QStringList shown(const Search& w)
    {
        return {w.text2->text(), w.Text3->text(), w.Combo5->currentText(), w.Label2->text()};
    }

    // Row 0 is the grid's header, so every expected history starts with "Sr No", "Date",
    // "Message".
    static QList<QStringList> history(const Search& w)
    {
        QList<QStringList> rows;
        for (int r = 0; r < w.MSFlexGrid1->Rows(); ++r)
            rows << QStringList{w.MSFlexGrid1->TextMatrix(r, 0), w.MSFlexGrid1->TextMatrix(r, 1),
                                w.MSFlexGrid1->TextMatrix(r, 2)};
        return rows;
    }
};

// With "12345" typed, Amy (+919876512345), Bob (0712345) and Cy (12345) end in those digits. Ann's
// 12346 differs, Dee's 2345 is too short and Eve has no number. That makes three matches.
TEST_F(SearchTest, FindsByTheLastDigitsAndWalksFromTheNewestMatch)
{
    add(3, "Amy", "+919876512345", "Work");
    add(5, "Ann", "12346", "Work");
    add(8, "Bob", "0712345", "Family");
    add(12, "Cy", "12345", "Work");
    add(14, "Dee", "2345", "Work");  // shorter than the text
    add(15, "Eve", QVariant(), "Work");
    Search& w = open(QStringLiteral("12345"));

    ASSERT_EQ(dialogs.boxes().size(), 1u);
    EXPECT_EQ(dialogs.last().kind, ScriptedDialogs::Kind::Input);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("Please Enter Mobile number to search"));
    EXPECT_EQ(dialogs.last().title, QStringLiteral("Search Number..."));
    EXPECT_EQ(dialogs.last().defaultText, QString());

    EXPECT_EQ(w.windowTitle(), QStringLiteral("Search Result"));
    ASSERT_NE(w.subWindow(), nullptr);
    EXPECT_EQ(Forms::find<KestaSMS>()->mdiArea->activeSubWindow(), w.subWindow());
    EXPECT_EQ(w.txt_number->text(), QStringLiteral("12345"));
    // The ids are held in ascending order followed by a 0. The walk starts at the last id, 12, as
    // position 1, and "Next" goes to 8 and then 3 before wrapping back to 12.
    EXPECT_EQ(w.FoundIds, (std::vector<qint32>{3, 8, 12, 0}));
    EXPECT_FALSE(w.Frame4->isHidden());
    EXPECT_TRUE(w.Frame1->isHidden());
    EXPECT_EQ(w.Label1->text(), QStringLiteral("Total Records Found : 3"));
    // Two entries are listed, Work and Family, one per distinct group rather than one per contact.
    EXPECT_EQ(w.Combo5->count(), 2);  // every group, to choose from
    EXPECT_EQ(shown(w), (QStringList{"Cy", "12345", "Work", "1"}));

    w.Command3->click();
    EXPECT_EQ(shown(w), (QStringList{"Bob", "0712345", "Family", "2"}));
    w.Command3->click();
    EXPECT_EQ(shown(w), (QStringList{"Amy", "+919876512345", "Work", "3"}));
    w.Command3->click();
    EXPECT_EQ(shown(w), (QStringList{"Cy", "12345", "Work", "1"}));
    EXPECT_EQ(dialogs.boxes().size(), 1u);

    // Showing it again only brings it forward: no prompt, no new search.
    Forms::find<KestaSMS>()->mnufind->trigger();
    EXPECT_EQ(Forms::find<Search>(), &w);
    EXPECT_EQ(dialogs.boxes().size(), 1u);
}

// The typed ten digits match the end of "+919876543210", but not Bob's 9876543211, whose last
// digit differs.
TEST_F(SearchTest, TenDigitsFindANumberStoredWithAPrefixAndASingleMatchStaysPut)
{
    add(1, "Amy", "+919876543210", "Work");
    add(2, "Bob", "9876543211", "Work");
    Search& w = open(QStringLiteral("9876543210"));
    EXPECT_EQ(w.Label1->text(), QStringLiteral("Total Records Found : 1"));
    EXPECT_EQ(shown(w), (QStringList{"Amy", "+919876543210", "Work", "1"}));

    // Changed boxes are read back from the table by "Next".
    w.text2->setText("typed");
    w.Command3->click();
    EXPECT_EQ(shown(w), (QStringList{"Amy", "+919876543210", "Work", "1"}));
}

// A cancelled or empty prompt ends quietly with one box, the prompt. Letters, or digits that no
// number ends with, add a critical OK box. Every case leaves the ids as just {0} and the result
// frame hidden.
TEST_F(SearchTest, NothingToShowForAnEmptyRefusedOrUnknownNumber)
{
    add(1, "Amy", "9876543210", "Work");
    struct Case {
        const char* name;
        std::optional<QString> typed;
        const char* message;  // nullptr: no box
        const char* title;
    };
    const Case cases[] = {
        {"cancelled", std::nullopt, nullptr, nullptr},
        {"empty", QString(), nullptr, nullptr},
        {"letters", QStringLiteral("98abc"), "Invalid Number Entered.", "Input Error"},
        {"unknown", QStringLiteral("555"), "Number not found", "Search Result"},
        {"longer than every number", QStringLiteral("19876543210"), "Number not found", "Search Result"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh window, since showing an existing one only brings it forward
        // without prompting again.
        Forms::unload<Search>();
        flushDeletes();
        // Clearing here makes the box count cover only this case's prompt and message.
        dialogs.clear();
        Search& w = open(c.typed);
        if (c.message) {
            ASSERT_EQ(dialogs.boxes().size(), 2u);
            EXPECT_EQ(dialogs.last().text, QString::fromLatin1(c.message));
            EXPECT_EQ(dialogs.last().title, QString::fromLatin1(c.title));
            EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
            EXPECT_EQ(dialogs.last().buttons, MsgButtons::OK);
        } else {
            EXPECT_EQ(dialogs.boxes().size(), 1u);
        }
        EXPECT_TRUE(w.Frame4->isHidden());
        EXPECT_EQ(w.FoundIds, std::vector<qint32>{0});
        EXPECT_EQ(w.txt_number->text(), c.typed.value_or(QString()));
    }
}

// `Command2` opens the history frame (`Frame1`). `Command1` searches again on whatever is now in
// `txt_number`, which hides both frames before showing any new result.
TEST_F(SearchTest, TheSearchButtonSearchesAnewAndHidesBothFrames)
{
    add(1, "Amy", "9876543210", "Work");
    add(2, "Bob", "1111111111", "Work");
    Search& w = open(QStringLiteral("3210"));
    w.Command2->click();
    ASSERT_FALSE(w.Frame1->isHidden());

    w.txt_number->setText("1111");
    w.Command1->click();
    EXPECT_TRUE(w.Frame1->isHidden());
    EXPECT_EQ(shown(w), (QStringList{"Bob", "1111111111", "Work", "1"}));
    EXPECT_EQ(w.FoundIds, (std::vector<qint32>{2, 0}));

    w.txt_number->setText("x");
    w.Command1->click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("Invalid Number Entered."));
    EXPECT_TRUE(w.Frame4->isHidden());
    EXPECT_EQ(w.FoundIds, std::vector<qint32>{0});
}

TEST_F(SearchTest, EditChecksTheBoxesThenSavesTheMatchShownAsTyped)
{
    add(3, "Amy", "+919876543210", "Work");
    add(8, "Bob", "09876543210", "Work");
    Search& w = open(QStringLiteral("9876543210"));
    // The search shows the highest id, 8, first, so one "Next" reaches contact 3 at position 2.
    w.Command3->click();  // position 2: contact 3
    ASSERT_EQ(shown(w), (QStringList{"Amy", "+919876543210", "Work", "2"}));

    struct Case {
        const char* name;
        const char* mobile;
        const char* group;
        const char* message;
    };
    const Case refused[] = {
        {"", "1", "Work", "Blank Value is not allowed"},
        {"Amy", "", "Work", "Blank Value is not allowed"},
        {"Amy", "1", "", "Blank Value is not allowed"},
        {"Amy", "12a", "Work", "Mobile Number Should Be Numeric"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.message);
        w.text2->setText(c.name);
        w.Text3->setText(c.mobile);
        w.Combo5->setEditText(c.group);
        dialogs.clear();
        // `Command9` saves. Each refused case shows a single plain box under the default title and
        // leaves the stored number of contact 3 unchanged.
        w.Command9->click();
        ASSERT_EQ(dialogs.boxes().size(), 1u);
        EXPECT_EQ(dialogs.last().text, QString::fromLatin1(c.message));
        EXPECT_EQ(dialogs.last().icon, MsgIcon::None);
        EXPECT_EQ(dialogs.last().title, platform::defaultTitle());
        EXPECT_EQ(sqlValue(R"(select "Mobile number" from smstable where id = 3)").toString(),
                  QStringLiteral("+919876543210"));
    }

    w.text2->setText(" Amy B ");
    w.Text3->setText(" 5551234 ");
    w.Combo5->setEditText("Friends");
    dialogs.clear();
    w.Command9->click();
    ASSERT_EQ(dialogs.boxes().size(), 1u);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("Record Update Sucessfully"));
    EXPECT_EQ(dialogs.last().icon, MsgIcon::None);
    EXPECT_EQ(dialogs.last().title, platform::defaultTitle());
    // The save keeps the boxes' text as typed, spaces included, and changes only the contact
    // shown. Row 8 stays as it was.
    EXPECT_EQ(
        sqlRows(R"(select id, name, "Mobile number", f1 from smstable order by id)"),
        (QList<QVariantList>{{3, " Amy B ", " 5551234 ", "Friends"}, {8, "Bob", "09876543210", "Work"}}));
    // The matches stay as they were until the next search; the group list lists the new group.
    EXPECT_EQ(w.FoundIds, (std::vector<qint32>{3, 8, 0}));
    EXPECT_EQ(w.Label1->text(), QStringLiteral("Total Records Found : 2"));
    // The group list is checked only after posted events have been delivered.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(entriesOf(w.Combo5), (QStringList{"Friends", "Work"}));
    EXPECT_EQ(w.Combo5->currentText(), QStringLiteral("Friends"));
    w.Command3->click();
    EXPECT_EQ(shown(w), (QStringList{"Bob", "09876543210", "Work", "1"}));
}

// The search's group list is rebuilt from the phonebook when other windows change it. Home
// disappears once its only contact is deleted, while the text typed into the box survives the
// rebuild.
TEST_F(SearchTest, TheGroupListFollowsThePhonebookAndKeepsWhatTheBoxShows)
{
    add(3, "Amy", "9876543210", "Work");
    add(4, "Bob", "5550000000", "Home");
    Search& w = open(QStringLiteral("9876543210"));
    ASSERT_EQ(entriesOf(w.Combo5), (QStringList{"Home", "Work"}));
    w.Combo5->setEditText("Typed");

    // Made, emptied and renamed in other windows.
    Edit_entry& manage = Forms::show<Edit_entry>();
    manage.txtUnicode1->setText("Cy");
    manage.txtmobile->setText("5551112222");
    manage.Command4->click();
    manage.txt_grp->setText("Alpha");
    manage.Command2->click();
    sql("delete from smstable where f1 = 'Home'");
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(entriesOf(w.Combo5), (QStringList{"Alpha", "Work"}));
    EXPECT_EQ(w.Combo5->currentText(), QStringLiteral("Typed"));
    EXPECT_EQ(shown(w), (QStringList{"Amy", "9876543210", "Typed", "1"}));
}

// Walked newest first, Work batches are kept unless the number appears among their failures. The 8
// Jan "work" row counts despite its case, and its null list acts as "-". The 3 Jan list has only
// other numbers, since neither "9876543210" nor the number with an extra 0 equals it. The 9 Jan
// lone failure takes no serial number, while the 7, 5 and 4 Jan list failures leave gaps, so the
// kept rows read 1, 2, 4 and 7.
TEST_F(SearchTest, HistoryListsTheGroupsBatchesThatDidNotFailForTheNumber)
{
    const QString number = QStringLiteral("+919876543210");
    add(1, "Amy", number, "Work");
    const QString m64(64, 'a');
    const QString m65 = QString(64, 'b') + "B";
    const QString m150 = QString(64, 'c') + QString(64, 'd') + QString(22, 'e');
    addBatch(QDate(2026, 1, 10), "Work", m64, "-");
    addBatch(QDate(2026, 1, 9), "Work", number, number);  // failed alone
    addBatch(QDate(2026, 1, 8), "work", m65, QVariant());  // the same group; a missing list counts as "-"
    addBatch(QDate(2026, 1, 7), "Work", "first", number + ",+15550001");
    addBatch(QDate(2026, 1, 6), "Work", m150, "+15550001,+15550002");
    addBatch(QDate(2026, 1, 5), "Work", "middle", "+15550001," + number + ",+15550002");
    addBatch(QDate(2026, 1, 4), "Work", "last", "+15550001," + number);
    addBatch(QDate(2026, 1, 3), "Work", QVariant(), "9876543210," + number + "0");  // other numbers
    addBatch(QDate(2026, 1, 2), "Home", "other group", "-");
    Search& w = open(number);

    // What was typed into the boxes does not count: the stored contact does.
    w.Text3->setText("555");
    w.Combo5->setEditText("Home");
    w.Command2->click();
    EXPECT_FALSE(w.Frame1->isHidden());
    // Messages are split into 64-character rows with blank serial and date cells, so 150
    // characters become 64, 64 and 22. A null message gives one empty row, dates show as dd/MM/yy,
    // and the grid ends with one empty row.
    EXPECT_EQ(history(w), (QList<QStringList>{{"Sr No", "Date", "Message"},
                                              {"1", "10/01/26", m64},
                                              {"2", "08/01/26", m65.left(64)},
                                              {"", "", "B"},
                                              {"4", "06/01/26", m150.left(64)},
                                              {"", "", QString(64, 'd')},
                                              {"", "", QString(22, 'e')},
                                              {"7", "03/01/26", ""},
                                              {"", "", ""}}));
    // The column widths are fixed at 66, 100 and 433, and the grid at 633.
    EXPECT_EQ(w.MSFlexGrid1->columnWidth(0), 66);
    EXPECT_EQ(w.MSFlexGrid1->columnWidth(1), 100);
    EXPECT_EQ(w.MSFlexGrid1->columnWidth(2), 433);
    EXPECT_EQ(w.MSFlexGrid1->width(), 633);

    // `Command4` hides the history frame again.
    w.Command4->click();
    EXPECT_TRUE(w.Frame1->isHidden());
}

// The one Work batch failed only for this number, so nothing is kept. Later, the "-" batch would
// qualify but is still not listed once the contact is gone.
TEST_F(SearchTest, HistoryOfAGroupWithoutBatchesIsTheHeaderAndOneEmptyRow)
{
    add(1, "Amy", "12345", "Work");
    addBatch(QDate(2026, 1, 10), "Work", "to everyone else", "12345");
    Search& w = open(QStringLiteral("12345"));
    w.Command2->click();
    EXPECT_EQ(history(w), (QList<QStringList>{{"Sr No", "Date", "Message"}, {"", "", ""}}));

    // A contact deleted since the search has no history either.
    sql("delete from smstable");
    addBatch(QDate(2026, 1, 11), "Work", "hello", "-");
    w.Command2->click();
    EXPECT_EQ(history(w), (QList<QStringList>{{"Sr No", "Date", "Message"}, {"", "", ""}}));
}

// The contact window's search button opens the search window as the active subwindow of the main
// window's MDI area. `Command10` unloads it, so the next opening prompts again.
TEST_F(SearchTest, TheContactWindowOpensItAndCloseUnloadsIt)
{
    add(1, "Amy", "12345", "Work");
    Forms::show<KestaSMS>();
    Edit_entry& contacts = Forms::show<Edit_entry>();
    dialogs.answerInput(QStringLiteral("12345"));
    contacts.cmd_search->click();
    Search* w = Forms::find<Search>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Forms::find<KestaSMS>()->mdiArea->activeSubWindow(), w->subWindow());
    EXPECT_EQ(w->Label1->text(), QStringLiteral("Total Records Found : 1"));

    w->Command10->click();
    EXPECT_EQ(Forms::find<Search>(), nullptr);
    flushDeletes();
    // Opened again, it asks again.
    dialogs.clear();
    contacts.cmd_search->click();
    ASSERT_NE(Forms::find<Search>(), nullptr);
    EXPECT_EQ(dialogs.boxes().size(), 1u);
    EXPECT_EQ(dialogs.last().kind, ScriptedDialogs::Kind::Input);
}

}  // namespace
