// The send window follows the phonebook and the templates while it is open:
// the group list, the chosen group's members with the operator's range and
// ticks, and the template list; a running batch keeps the recipients it built.

#include "SendFixture.h"
#include "WidgetLists.h"

#include "controls/button/KestaButton.h"
#include "forms/WindowParts.h"
#include "messaging/frm_template.h"
#include "phonebook/Edit_entry.h"
#include "phonebook/FlexGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>

#include <functional>

namespace {

using platform::MsgAnswer;

// Fixture whose helpers build a group called Team, read the member list and send. SetUp settles
// once, so notices left from the base setup are not delivered in the middle of a test.
class ListRefresh : public SendTest {
protected:
    void SetUp() override
    {
        SendTest::SetUp();
        settle();
    }

    // Lets the notices of committed changes through, as the event loop does.
    static void settle() { QCoreApplication::sendPostedEvents(); }

    // Members named as given (the list shows them in name order), numbered 1, 2 ... in that order.
    frmMain& team(const QStringList& names)
    {
        // Ids and numbers follow the order of the names given, so a caller passing sorted names
        // gets position i holding id i.
        for (int i = 0; i < names.size(); ++i)
            addContact(i + 1, names.at(i), number(i + 1), QStringLiteral("Team"));
        frmMain& w = chosen();
        // Settled so the additions' notices arrive now rather than during the test's own change.
        settle();
        return w;
    }

    // The members listed, by name.
    static QStringList names(const frmMain& w)
    {
        QStringList listed;
        // Only List2's count of GroupMembers entries is read. The vector holds two more entries
        // than the list has rows, as the checks further down show.
        for (int i = 0; i < w.List2->count(); ++i)
            listed << w.GroupMembers[std::size_t(i)].name;
        return listed;
    }

    static void send(frmMain& w) { emit w.cmdSendMsg->Click(); }
};

TEST_F(ListRefresh, ANumberChangedAndAContactDeletedInManageMobileNumbersAreNotSentTo)
{
    QStringList twelve;
    for (int i = 1; i <= 12; ++i)
        twelve << QStringLiteral("M%1").arg(i, 2, 10, QLatin1Char('0'));
    frmMain& w = team(twelve);
    // The range covers M10 and M11, the two members changed below.
    range(w, "10", "11");

    Edit_entry& manage = Forms::show<Edit_entry>();
    chooseEntry(manage.Combo1, "Team");
    // Grid row 10 holds M10, whose number is changed. Row 11 holds M11, which is deleted once the
    // confirmation is answered Yes.
    manage.MSFlexGrid1->setRow(10);
    emit manage.MSFlexGrid1->Click();
    manage.Text3->setText("0799999999");
    manage.Command9->click();
    manage.MSFlexGrid1->setRow(11);
    emit manage.MSFlexGrid1->Click();
    dialogs.answer(MsgAnswer::Yes);
    manage.Command6->click();
    ASSERT_EQ(dialogs.texts(), (QStringList{"Updated Sucessfully", "Are you sure you want to delete M11 ?",
                                            "Deleted Sucessfully"}));
    settle();

    // After the notices arrive, M11 is gone and M12 moves up to position 11. The range, which held
    // M10 and M11, shrinks to M10 alone.
    EXPECT_EQ(w.List2->count(), 11);
    EXPECT_EQ(w.List2->item(9)->text(), " 10.) M10  (0799999999)");
    EXPECT_EQ(w.List2->item(10)->text(), " 11.) M12  (" + number(12) + ")");
    EXPECT_EQ(w.labCount->text(), "11");
    EXPECT_EQ(w.frm_txt->text(), "10");
    EXPECT_EQ(w.to_txt->text(), "10");
    dialogs.clear();
    send(w);
    EXPECT_TRUE(dialogs.boxes().empty()) << dialogs.texts().join("|").toStdString();
    // The send uses M10's new number and nothing of the deleted M11, and shows no box.
    EXPECT_EQ(sentTo(), QStringList{"0799999999"});
}

TEST_F(ListRefresh, TheRangeAndTicksStayOnTheMembersTheyHeld)
{
    // from and to are the typed range, unticked lists the members cleared before the change, and
    // change edits the database directly. The remaining fields are the list, ticks and range
    // expected once the notices arrive.
    struct Case {
        const char* what;
        QString from, to;
        QStringList unticked;
        std::function<void()> change;
        QStringList listed;
        QList<bool> ticks;
        QString newFrom, newTo;
    };
    // Members A..F have ids 1..6.
    const Case cases[] = {
        {"a member deleted before the range", "3", "4", {"E"}, [] { db::deleteContact(2); },
         {"A", "C", "D", "E", "F"}, {true, true, true, false, true}, "2", "3"},
        {"a member added inside the range is ticked", "2", "4", {"A"},
         [] { db::addContact({7, "Bb", "07001", "Team"}); },
         {"A", "B", "Bb", "C", "D", "E", "F"}, {false, true, true, true, true, true, true}, "2", "5"},
        {"a member added after the range stays out of it", "2", "4", {},
         [] { db::addContact({7, "Ee", "07001", "Team"}); },
         {"A", "B", "C", "D", "E", "Ee", "F"}, {true, true, true, true, true, true, true}, "2", "4"},
        {"the whole group grows at both ends", "1", "6", {"C"},
         [] {
             db::addContact({7, "0", "07001", "Team"});
             db::addContact({8, "Z", "07002", "Team"});
         },
         {"0", "A", "B", "C", "D", "E", "F", "Z"}, {true, true, true, false, true, true, true, true}, "1", "8"},
        {"a member moved to another group", "5", "6", {}, [] { db::setContactGroup(5, "Other"); },
         {"A", "B", "C", "D", "F"}, {true, true, true, true, true}, "5", "5"},
        {"every member of the range deleted", "3", "4", {}, [] { db::deleteContacts({3, 4}); },
         {"A", "B", "E", "F"}, {true, true, true, true}, "0", "0"},
        {"a member renamed into the range from outside", "2", "4", {},
         [] { db::updateContact({6, "Bz", number(6), "Team"}); },
         {"A", "B", "Bz", "C", "D", "E"}, {true, true, true, true, true, true}, "0", "0"},
        {"a renamed member of the range stays in it", "2", "4", {},
         [] { db::updateContact({3, "Dz", number(3), "Team"}); },
         {"A", "B", "D", "Dz", "E", "F"}, {true, true, true, true, true, true}, "2", "4"},
        {"a range typed as no positions stays as typed", "2.5", "x", {}, [] { db::deleteContact(1); },
         {"B", "C", "D", "E", "F"}, {true, true, true, true, true}, "2.5", "x"},
    };
    // Worked example, first case: range 3..4 holds C and D. Deleting B moves them to positions 2
    // and 3, so the range becomes 2..3, and E stays unticked at its new position 4. A range whose
    // members all go, or one entered by a renamed outsider, falls back to 0..0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The table is emptied and the window unloaded, so each case starts with ids 1..6 and a
        // freshly built list.
        sql("delete from smstable");
        Forms::unload<frmMain>();
        frmMain& w = team({"A", "B", "C", "D", "E", "F"});
        range(w, c.from, c.to);
        for (const QString& name : c.unticked)
            tick(w.List2, int(names(w).indexOf(name)), false);

        c.change();
        EXPECT_EQ(names(w).size(), 6);  // not while the step that changed it runs
        settle();

        EXPECT_EQ(names(w), c.listed);
        EXPECT_EQ(ticks(w.List2), c.ticks);
        EXPECT_EQ(w.frm_txt->text(), c.newFrom);
        EXPECT_EQ(w.to_txt->text(), c.newTo);
        EXPECT_EQ(w.labCount->text(), QString::number(c.listed.size()));
        EXPECT_EQ(w.Combo1->currentText(), "Team");
        // Two entries beyond the rows, as the names helper relies on.
        ASSERT_EQ(w.GroupMembers.size(), std::size_t(c.listed.size()) + 2);
        for (int i = 0; i < c.listed.size(); ++i)
            EXPECT_TRUE(w.List2->item(i)->text().startsWith(QStringLiteral(" %1.) %2  (").arg(i + 1).arg(c.listed[i])));
    }
}

TEST_F(ListRefresh, TheGroupListFollowsAndAGroupThatIsGoneLeavesNoOneToSendTo)
{
    frmMain& w = team({"A", "B"});
    addContact(10, "Z", "0711", "Alpha");
    settle();
    // Group names are listed in sorted order, and the chosen group stays chosen when another is
    // added.
    EXPECT_EQ(entriesOf(w.Combo1), (QStringList{"Alpha", "Team"}));
    EXPECT_EQ(w.Combo1->currentText(), "Team");
    EXPECT_EQ(names(w), (QStringList{"A", "B"}));

    // Its last members moved elsewhere: the group is gone, and so are its members.
    sql("update smstable set f1 = 'Alpha' where f1 = 'Team'");
    // Changed straight through SQL, and the window still follows the change.
    settle();
    EXPECT_EQ(entriesOf(w.Combo1), QStringList{"Alpha"});
    EXPECT_EQ(w.Combo1->currentIndex(), -1);
    EXPECT_EQ(w.List2->count(), 0);
    EXPECT_EQ(w.GroupMembers.size(), 2u);
    // With no group chosen the range falls to 0..0, and the send that follows reaches nobody.
    EXPECT_EQ(w.frm_txt->text(), "0");
    EXPECT_EQ(w.to_txt->text(), "0");
    EXPECT_EQ(w.labCount->text(), "0");
    send(w);
    EXPECT_TRUE(sentTo().isEmpty());

    // An instant number typed meanwhile is left alone.
    w.chkim->click();
    w.txtimno->setText("0712345678");
    // Adding a group refreshes the combo, but the instant box and its typed number are left as
    // they were.
    addContact(11, "Y", "0722", "Beta");
    settle();
    EXPECT_EQ(entriesOf(w.Combo1), (QStringList{"Alpha", "Beta"}));
    EXPECT_TRUE(w.chkim->isChecked());
    EXPECT_EQ(w.txtimno->text(), "0712345678");
}

TEST_F(ListRefresh, ABatchKeepsTheRecipientsItBuiltAndTheListFollowsWhenItEnds)
{
    frmMain& w = team({"A", "B", "C"});
    // While the phone is reached, before the recipients are read: B goes.
    FakeSmsLibrary::Outcome connecting = FakeSmsLibrary::ok(true);
    // Runs while Connect is in progress. B is deleted and its notice let through before the batch
    // reads its recipients, so B is never sent to.
    connecting.during = [] {
        db::deleteContact(2);
        QCoreApplication::processEvents();
    };
    fake().script("Connect", connecting);
    // During the first message, C's number changes and D comes: the batch goes on with what it built.
    duringSend(1, [&] {
        db::updateContact({3, "C", "0799", "Team"});
        db::addContact({4, "D", "0788", "Team"});
        QCoreApplication::processEvents();
        EXPECT_EQ(names(w), (QStringList{"A", "C"}));
    });
    send(w);
    // C is sent to its old number, the one the batch built.
    EXPECT_EQ(sentTo(), (QStringList{number(1), number(3)}));
    EXPECT_EQ(names(w), (QStringList{"A", "C"}));

    // Once settled, the list takes in D and C's new number, with all rows ticked and the range
    // widened to 1..3.
    settle();
    EXPECT_EQ(names(w), (QStringList{"A", "C", "D"}));
    EXPECT_EQ(w.GroupMembers[1].mobile, "0799");
    EXPECT_EQ(ticks(w.List2), (QList<bool>{true, true, true}));
    EXPECT_EQ(w.frm_txt->text(), "1");
    EXPECT_EQ(w.to_txt->text(), "3");
}

TEST_F(ListRefresh, TheTemplateListFollowsTheTemplateWindowKeepingTheChosenEntry)
{
    const qint32 first = db::addTemplate("First", QDate(2026, 1, 1));
    db::addTemplate("Second", QDate(2026, 1, 2));
    frmMain& w = load();
    // Templates are listed newest first, so row 1 is First.
    ASSERT_EQ(entriesOf(w.List1), (QStringList{"Second", "First"}));
    w.List1->setCurrentRow(1);

    frm_template& templates = Forms::show<frm_template>();
    templates.List1->setCurrentRow(0);
    emit templates.List1->itemClicked(templates.List1->item(0));
    templates.txtUnicode->setText("Renamed");
    // Second is renamed to Renamed and Third is added. After settling, the selection follows First
    // down to row 2.
    templates.cmdedit->click();
    templates.txtUnicode->setText("Third");
    templates.cmdnew->click();
    settle();
    EXPECT_EQ(entriesOf(w.List1), (QStringList{"Third", "Renamed", "First"}));
    EXPECT_EQ(ui::lastSelected(w.List1), 2);

    // Deleting the selected template leaves nothing selected.
    db::deleteTemplate(first);
    settle();
    EXPECT_EQ(entriesOf(w.List1), (QStringList{"Third", "Renamed"}));
    EXPECT_EQ(ui::lastSelected(w.List1), -1);
}

}  // namespace
