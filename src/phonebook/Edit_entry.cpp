/*
 * The hand-kept phonebook screen: picking a group in Combo1 fills the grid, and a click on a grid
 * row loads that contact into the edit frame, where Save and Delete act on editedId_. The add,
 * merge and group-deletion frames share one place on the form, and the buttons that open one hide
 * the others. Every change goes to the database through db calls, and the combos, group list and
 * grid are then refilled from it so that they show what it now holds. Two hidden boxes count the
 * characters left in each name box, and a key press warns once that count is used up.
 */
#include "phonebook/Edit_entry.h"

#include "forms/Forms.h"
#include "forms/WindowParts.h"

#include "controls/button/KestaButton.h"
#include "db/Database.h"
#include "db/FoldCase.h"
#include "db/Statements.h"
#include "db/Transaction.h"
#include "phonebook/FlexGrid.h"
#include "phonebook/Search.h"
#include "platform/Dialogs.h"
#include "platform/NumericText.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>

#include <algorithm>

using platform::MsgAnswer;
using platform::MsgBox;
using platform::MsgButtons;
using platform::MsgIcon;
using namespace ui;

namespace {

// The title for this screen's message boxes.
const QString kTitle = platform::defaultTitle();
// The name length the counters start from. A name of 50 characters leaves 0, and the next typed
// character brings the warning.
constexpr int kNameLimit = 50;
// The typing limit of both name boxes. It is well above kNameLimit, so the warning appears and
// typing can still go on up to 160 characters.
constexpr int kNameBoxLength = 160;

// Group names are one group when the database says so: it ignores letter
// case in every script.
bool sameGroup(const QString& a, const QString& b)
{
    // compareFolded returns 0 for equal names, so "friends" and "Friends" count as one group.
    return db::compareFolded(a, b) == 0;
}

// True for a key that types a character: Tab, Delete, Backspace, Enter and
// the like type none.
bool typesACharacter(const QKeyEvent* key)
{
    // Code points rather than UTF-16 units, so a character outside the basic plane is one
    // character. Modifier keys type no text, and an empty list gives false.
    const QList<uint> typed = key->text().toUcs4();
    return !typed.isEmpty() && std::all_of(typed.begin(), typed.end(), [](uint c) { return QChar::isPrint(c); });
}

}  // namespace

// ---- ContactGrid --------------------------------------------------------------------

ContactGrid::ContactGrid(QWidget* parent) : QTableWidget(parent)
{
    // Whole rows are selected, so a click anywhere in a row makes that contact current.
    setUpPhonebookGrid(*this, QAbstractItemView::SelectRows);
    // Mouse clicks go to the viewport, not the table itself, so the viewport is what is watched.
    viewport()->installEventFilter(this);
}

int ContactGrid::Row() const
{
    // currentRow is -1 with nothing current, which maps to 0, the header. Table row 0 maps to grid
    // row 1.
    const int row = currentRow();
    return row < 0 ? 0 : row + 1;
}

void ContactGrid::setRow(int row)
{
    // Row 0 (the header) and rows past the last contact are ignored. With 3 contacts, Rows() is 4,
    // so only rows 1 to 3 are accepted.
    if (row >= 1 && row < Rows())
        setCurrentCell(row - 1, 0);
}

QString ContactGrid::TextMatrix(int row, int col) const
{
    // Grid row 0 reads the header labels, and any other row reads table row row - 1. A missing
    // cell reads as a null string.
    const QTableWidgetItem* cell = row == 0 ? horizontalHeaderItem(col) : item(row - 1, col);
    return cell ? cell->text() : QString();
}

bool ContactGrid::eventFilter(QObject* watched, QEvent* event)
{
    // Raised on release, once a click on a row has made it current. The header
    // and the empty space below the rows hold no contact to open.
    if (watched == viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* click = static_cast<QMouseEvent*>(event);
        // indexAt is invalid over the empty space below the last row. The header is a separate
        // widget, so clicks on it never reach this filter.
        if (click->button() == Qt::LeftButton && indexAt(click->position().toPoint()).isValid())
            emit Click();
    }
    // The event is passed on, not consumed, so the table still handles the click.
    return QTableWidget::eventFilter(watched, event);
}

// ---- Edit_entry ---------------------------------------------------------------------

Edit_entry::Edit_entry() : Form(Kind::Child)
{
    setWindowTitle(QStringLiteral("Add & Edit Entry"));
    // Its size when the operator restores it from maximised: all its frames in view.
    resize(tw(11820), tw(7740));

    Command1 = button(this, "Command1", QStringLiteral("Add New Contact"), twips(120, 480, 2100, 600));
    Command5 = button(this, "Command5", QStringLiteral("Merge Groups"), twips(2340, 480, 2100, 600));
    KestaButton2 = button(this, "KestaButton2", QStringLiteral("Delete Groups"), twips(4560, 480, 2100, 600));
    cmd_search = button(this, "cmd_search", QStringLiteral("Search Number"), twips(6780, 480, 2100, 600));

    Frame1 = frame(this, QStringLiteral("Select Group && Mobile Number"), twips(120, 1320, 6420, 6300));
    Label1 = label(Frame1, QStringLiteral("Select Group:"), twips(120, 360, 1200, 315));
    Combo1 = comboBox(Frame1, twips(1500, 330, 3600, 315), false);
    // The grid stays hidden until Combo1_Click fills it for a group.
    MSFlexGrid1 = new ContactGrid(Frame1);
    MSFlexGrid1->setGeometry(twips(105, 840, 6200, 5325));
    MSFlexGrid1->hide();

    Frame4 = frame(this, QStringLiteral("Edit Selected Contact"), twips(6600, 1320, 5100, 3360));
    label(Frame4, QStringLiteral("Name:"), twips(120, 400, 1700, 315));
    txtUnicode = textBox(Frame4, twips(1860, 360, 3060, 345));
    txtUnicode->setMaxLength(kNameBoxLength);
    label(Frame4, QStringLiteral("Mobile:"), twips(120, 880, 1700, 315));
    Text3 = textBox(Frame4, twips(1860, 840, 3060, 345));
    label(Frame4, QStringLiteral("Transfer to Group:"), twips(120, 1360, 1700, 315));
    Combo5 = comboBox(Frame4, twips(1860, 1320, 3060, 345), true);
    Command9 = button(Frame4, "Command9", QStringLiteral("Save"), twips(360, 2160, 1320, 600));
    Command6 = button(Frame4, "Command6", QStringLiteral("Delete"), twips(1860, 2160, 1320, 600));
    Command10 = button(Frame4, "Command10", QStringLiteral("Close"), twips(3360, 2160, 1320, 600));
    // The hidden counter of characters left for the edit frame's name box. txtUnicode_Change keeps
    // it current, and txtUnicode_KeyPress reads it.
    txtMsgLength = textBox(Frame4, twips(120, 2880, 600, 315));
    txtMsgLength->setText(QString::number(kNameLimit));
    txtMsgLength->hide();
    Frame4->hide();

    // The add, merge and delete-group frames all take this same rectangle.
    const QRect lowerRight = twips(6600, 4800, 5100, 2820);
    Frame2 = frame(this, QStringLiteral("Add New Entry"), lowerRight);
    label(Frame2, QStringLiteral("Name:"), twips(120, 400, 1000, 315));
    txtUnicode1 = textBox(Frame2, twips(1140, 360, 3780, 345));
    txtUnicode1->setMaxLength(kNameBoxLength);
    label(Frame2, QStringLiteral("Mobile:"), twips(120, 880, 1000, 315));
    txtmobile = textBox(Frame2, twips(1140, 840, 3780, 345));
    label(Frame2, QStringLiteral("Group:"), twips(120, 1360, 1000, 315));
    Combo2 = comboBox(Frame2, twips(1140, 1320, 2400, 345), false);
    // The new-group box lies exactly over Combo2. Command4 shows it in Combo2's place, and saving
    // or closing puts Combo2 back.
    txt_grp = textBox(Frame2, Combo2->geometry());
    txt_grp->hide();
    Command4 = button(Frame2, "Command4", QStringLiteral("Add Group"), twips(3660, 1290, 1260, 420));
    Command2 = button(Frame2, "Command2", QStringLiteral("Save"), twips(1140, 1980, 1500, 600));
    Command3 = button(Frame2, "Command3", QStringLiteral("Close"), twips(2820, 1980, 1500, 600));
    txtMsgLength1 = textBox(Frame2, twips(120, 2400, 600, 315));
    txtMsgLength1->setText(QString::number(kNameLimit));
    txtMsgLength1->hide();

    Frame3 = frame(this, QStringLiteral("Merge Group"), lowerRight);
    label(Frame3, QStringLiteral("From Group:"), twips(120, 460, 1300, 315));
    Combo3 = comboBox(Frame3, twips(1500, 420, 3420, 345), false);
    label(Frame3, QStringLiteral("To Group:"), twips(120, 1060, 1300, 315));
    Combo4 = comboBox(Frame3, twips(1500, 1020, 3420, 345), false);
    Command7 = button(Frame3, "Command7", QStringLiteral("Merge"), twips(1140, 1800, 1500, 600));
    Command8 = button(Frame3, "Command8", QStringLiteral("Cancel"), twips(2820, 1800, 1500, 600));
    Frame3->hide();

    Frame5 = frame(this, QStringLiteral("Delete Selected Contact"), lowerRight);
    List1 = new QListWidget(Frame5);
    List1->setGeometry(twips(120, 300, 3240, 2400));
    KestaButton3 = button(Frame5, "KestaButton3", QStringLiteral("Delete"), twips(3540, 300, 1380, 600));
    KestaButton1 = button(Frame5, "KestaButton1", QStringLiteral("Close"), twips(3540, 1020, 1380, 600));
    Frame5->hide();

    // Each control's signal is tied to its handler on this form.
    handle(Combo1, &QComboBox::activated, &Edit_entry::Combo1_Click);
    handle(MSFlexGrid1, &ContactGrid::Click, &Edit_entry::MSFlexGrid1_Click);
    handle(Command1, &KestaButton::Click, &Edit_entry::Command1_Click);
    handle(Command2, &KestaButton::Click, &Edit_entry::Command2_Click);
    handle(Command3, &KestaButton::Click, &Edit_entry::Command3_Click);
    handle(Command4, &KestaButton::Click, &Edit_entry::Command4_Click);
    handle(Command5, &KestaButton::Click, &Edit_entry::Command5_Click);
    handle(Command6, &KestaButton::Click, &Edit_entry::Command6_Click);
    handle(Command7, &KestaButton::Click, &Edit_entry::Command7_Click);
    handle(Command8, &KestaButton::Click, &Edit_entry::Command8_Click);
    handle(Command9, &KestaButton::Click, &Edit_entry::Command9_Click);
    handle(Command10, &KestaButton::Click, &Edit_entry::Command10_Click);
    handle(KestaButton1, &KestaButton::Click, &Edit_entry::KestaButton1_Click);
    handle(KestaButton2, &KestaButton::Click, &Edit_entry::KestaButton2_Click);
    handle(KestaButton3, &KestaButton::Click, &Edit_entry::KestaButton3_Click);
    handle(cmd_search, &KestaButton::Click, &Edit_entry::cmd_search_Click);
    handle(txtUnicode, &QLineEdit::textChanged, &Edit_entry::txtUnicode_Change);
    handle(txtUnicode1, &QLineEdit::textChanged, &Edit_entry::txtUnicode1_Change);
    // Key presses in both name boxes reach eventFilter before the box takes them, which lets the
    // counter be read before the new character is counted.
    txtUnicode->installEventFilter(this);
    txtUnicode1->installEventFilter(this);
}

void Edit_entry::Form_Load()
{
    const QStringList groups = db::groupList();
    // The same group list fills all five combos and the checkable delete list.
    fillCombos(groups);
    fillList1(groups);
    // The counters are reset to the full limit for the empty boxes.
    txtMsgLength->setText(QString::number(kNameLimit));
    txtMsgLength1->setText(QString::number(kNameLimit));
}

bool Edit_entry::eventFilter(QObject* watched, QEvent* event)
{
    // The key is taken after the warning all the same.
    if (event->type() == QEvent::KeyPress && typesACharacter(static_cast<QKeyEvent*>(event))) {
        // Only the name boxes are handled here. Both run the same check against their own counter.
        if (watched == txtUnicode)
            runGuarded([this] { txtUnicode_KeyPress(); });
        else if (watched == txtUnicode1)
            runGuarded([this] { txtUnicode1_KeyPress(); });
    }
    // Returning the base result lets the box go on to receive the key.
    return Form::eventFilter(watched, event);
}

void Edit_entry::fillCombos(const QStringList& groups)
{
    // Setting the index to -1 leaves each combo with no group chosen, so the checks that refuse
    // blank values need a real choice.
    for (QComboBox* combo : {Combo1, Combo2, Combo3, Combo4, Combo5}) {
        combo->clear();
        combo->addItems(groups);
        combo->setCurrentIndex(-1);
    }
}

void Edit_entry::fillList1(const QStringList& groups)
{
    List1->clear();
    for (const QString& group : groups) {
        // Made whole before it joins the list, so the list fills in linear time.
        auto* entry = new QListWidgetItem(group);
        entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
        entry->setCheckState(Qt::Unchecked);
        List1->addItem(entry);
    }
}

// ---- the grid and the edit frame -------------------------------------------------------

void Edit_entry::Combo1_Click()
{
    // clear() also drops the header labels, so the columns and labels are set up again on every
    // refresh.
    MSFlexGrid1->clear();
    MSFlexGrid1->setRowCount(0);
    MSFlexGrid1->setColumnCount(3);
    MSFlexGrid1->setHorizontalHeaderLabels({QStringLiteral("SrNo."), QStringLiteral("Name"), QStringLiteral("Mobile")});
    MSFlexGrid1->setColumnWidth(0, tw(800));
    MSFlexGrid1->setColumnWidth(1, tw(3000));
    MSFlexGrid1->setColumnWidth(2, tw(2000));
    MSFlexGrid1->resize(tw(6200), MSFlexGrid1->height());

    // The group's contacts ordered by name. The grid's order follows this on every refresh.
    const std::vector<db::Contact> contacts = db::contactsOfGroup(Combo1->currentText(), db::ContactOrder::ByName);
    const int n = int(contacts.size());
    MSFlexGrid1->setRowCount(n);
    // n + 2 entries. With 3 contacts there are 5: ids go in entries 1 to 3, and entries 0 and 4
    // stay 0.
    RowIds.assign(std::size_t(n) + 2, 0);
    for (int r = 1; r <= n; ++r) {
        const db::Contact& c = contacts[std::size_t(r - 1)];
        // Column 0 numbers the rows from 1, which matches grid row r.
        MSFlexGrid1->setItem(r - 1, 0, new QTableWidgetItem(QString::number(r)));
        MSFlexGrid1->setItem(r - 1, 1, new QTableWidgetItem(c.name));
        MSFlexGrid1->setItem(r - 1, 2, new QTableWidgetItem(c.mobile));
        RowIds[std::size_t(r)] = c.id;
    }
    MSFlexGrid1->show();
}

void Edit_entry::MSFlexGrid1_Click()
{
    Frame4->show();
    Combo5->setEditText(QString());
    txtUnicode->clear();
    txtUnicode->setMaxLength(kNameBoxLength);
    Text3->clear();

    const int row = MSFlexGrid1->Row();
    // A header row or an out-of-range row gives id 0, which the grid never stores for a contact.
    editedId_ = row >= 0 && std::size_t(row) < RowIds.size() ? RowIds[std::size_t(row)] : 0;
    // When no contact is found, the frame stays open with blank boxes.
    if (const std::optional<db::Contact> contact = db::contactById(editedId_)) {
        Combo5->setEditText(contact->group);
        // The box's limit is for typing: a longer name (an import keeps any length)
        // is shown and saved whole, and the box takes no more than it holds.
        txtUnicode->setMaxLength(std::max(kNameBoxLength, int(contact->name.size())));
        txtUnicode->setText(contact->name);
        Text3->setText(contact->mobile);
    }
}

void Edit_entry::Command9_Click()
{
    // Group, mobile and name must all be filled before a save.
    if (Combo5->currentText().isEmpty() || Text3->text().isEmpty() || txtUnicode->text().isEmpty()) {
        MsgBox(QStringLiteral("Blank Value is not allowed"), MsgButtons::OK, MsgIcon::Critical);
        return;
    }
    if (!platform::IsNumeric(Text3->text())) {
        MsgBox(QStringLiteral("Please Enter Valid Mobile Number"), MsgButtons::OK, MsgIcon::Critical);
        return;
    }
    // The contact is read again by id and only the edited fields are overwritten. If it is gone,
    // nothing is saved and no message is shown.
    if (std::optional<db::Contact> contact = db::contactById(editedId_)) {
        contact->group = Combo5->currentText();
        contact->name = txtUnicode->text();
        contact->mobile = Text3->text();
        db::updateContact(*contact);
        MsgBox(QStringLiteral("Updated Sucessfully"), MsgButtons::OK, MsgIcon::Information, kTitle);
    }
    // The grid is refilled from the database. A contact moved to another group drops out of the
    // list shown.
    Combo1_Click();
}

void Edit_entry::Command6_Click()
{
    // The confirmation comes before the checks, so a blank or non-numeric box is reported only
    // after Yes.
    if (MsgBox(QStringLiteral("Are you sure you want to delete ") + txtUnicode->text() + QStringLiteral(" ?"),
               MsgButtons::YesNo, MsgIcon::None) == MsgAnswer::No)
        return;
    if (Combo5->currentText().isEmpty() || Text3->text().isEmpty() || txtUnicode->text().isEmpty()) {
        MsgBox(QStringLiteral("Blank Value is not allowed"), MsgButtons::OK, MsgIcon::Critical, kTitle);
        return;
    }
    if (!platform::IsNumeric(Text3->text())) {
        MsgBox(QStringLiteral("Please Enter Valid Mobile Number"), MsgButtons::OK, MsgIcon::Critical, kTitle);
        return;
    }
    // deleteContact returns how many contacts it removed. 0 means another action has already
    // deleted this one.
    if (db::deleteContact(editedId_) == 0)
        MsgBox(QStringLiteral("This contact is no longer in the phonebook; nothing was deleted."), MsgButtons::OK,
               MsgIcon::Information, kTitle);
    else
        MsgBox(QStringLiteral("Deleted Sucessfully"), MsgButtons::OK, MsgIcon::Information, kTitle);
    Combo1_Click();
}

void Edit_entry::Command10_Click()
{
    Frame4->hide();
    Frame2->hide();
    Frame3->hide();
    // Refilling the grid also hides nothing further: the grid stays shown for Combo1's current
    // group.
    Combo1_Click();
}

// ---- the add frame --------------------------------------------------------------------

void Edit_entry::Command1_Click()
{
    // Opening the add frame closes the merge and delete-group frames that share its place.
    Frame2->show();
    Frame3->hide();
    Frame5->hide();
    txtUnicode1->clear();
    txtmobile->clear();
}

void Edit_entry::Command4_Click()
{
    // Switches the group entry from choosing an existing group to typing a new one.
    txt_grp->show();
    txt_grp->clear();
    Combo2->hide();
}

void Edit_entry::Command2_Click()
{
    if (txtUnicode1->text().isEmpty()) {
        MsgBox(QStringLiteral("Please insert name"), MsgButtons::OK, MsgIcon::Information, kTitle);
        return;
    }
    // A non-numeric mobile is refused first. An empty one passes this check and is refused by the
    // next.
    if (!txtmobile->text().isEmpty() && !platform::IsNumeric(txtmobile->text())) {
        MsgBox(QStringLiteral("Invalid Mobile Number (Please enter only 10 digit)"), MsgButtons::OK,
               MsgIcon::Information, kTitle);
        return;
    }
    if (txtmobile->text().isEmpty()) {
        MsgBox(QStringLiteral("Blank Mobile Number is not allowed"), MsgButtons::OK, MsgIcon::None);
        return;
    }
    // The visible box decides where the group comes from: the typed name, or the combo's choice.
    const bool newGroup = !txt_grp->isHidden();
    const QString group = newGroup ? txt_grp->text() : Combo2->currentText();
    if (group.isEmpty()) {
        MsgBox(QStringLiteral("Please Select Group"), MsgButtons::OK, MsgIcon::Information, kTitle);
        return;
    }

    // The new contact takes its id from nextContactId.
    db::addContact(db::Contact{db::nextContactId(), txtUnicode1->text(), txtmobile->text(), group});

    txtUnicode1->clear();
    txtmobile->clear();
    // A new group changes the group list, so every combo is refilled. This also clears the choice
    // in Combo1 and the other combos.
    if (newGroup) {
        const QStringList groups = db::groupList();
        fillCombos(groups);
        for (int i = 0; i < groups.size(); ++i) {
            // The typed name is matched without regard to letter case. Typing "friends" selects an
            // existing "Friends" entry in Combo2.
            if (sameGroup(groups.at(i), txt_grp->text())) {
                Combo2->setCurrentIndex(i);
                break;
            }
        }
    }
    txt_grp->clear();
    txt_grp->hide();
    Combo2->show();
    Combo2->setFocus();
    MsgBox(QStringLiteral("Contact saved successfully"), MsgButtons::OK, MsgIcon::Information, kTitle);
}

void Edit_entry::Command3_Click()
{
    Frame2->hide();
    Frame3->hide();
    Combo2->show();
    txt_grp->clear();
    txt_grp->hide();
}

// ---- name length ------------------------------------------------------------------------

void Edit_entry::nameCounter(QLineEdit* name, QLineEdit* counter)
{
    // Characters left: 50 minus the name's length, which goes below zero for longer names. A
    // 53-character name shows -3.
    counter->setText(QString::number(kNameLimit - name->text().size()));
}

void Edit_entry::nameWarning(QLineEdit* counter)
{
    // The counter is read before the typed key is counted. At 49 characters it still shows 1, so
    // the 50th character brings no warning, and the 51st key, with the counter at 0, does.
    if (counter->text().toInt() < 1)
        MsgBox(QStringLiteral("Only 50 Characters allowed in Name"), MsgButtons::OK, MsgIcon::Critical, kTitle);
}

void Edit_entry::txtUnicode_Change()
{
    nameCounter(txtUnicode, txtMsgLength);
}

void Edit_entry::txtUnicode1_Change()
{
    nameCounter(txtUnicode1, txtMsgLength1);
}

void Edit_entry::txtUnicode_KeyPress()
{
    nameWarning(txtMsgLength);
}

void Edit_entry::txtUnicode1_KeyPress()
{
    nameWarning(txtMsgLength1);
}

// ---- merge and group deletion -------------------------------------------------------------

void Edit_entry::Command5_Click()
{
    Frame3->show();
    Frame2->hide();
    Frame5->hide();
}

void Edit_entry::Command8_Click()
{
    Frame3->hide();
    Frame2->hide();
}

void Edit_entry::Command7_Click()
{
    const QString from = Combo3->currentText();
    const QString to = Combo4->currentText();
    if (from.isEmpty() || to.isEmpty()) {
        MsgBox(QStringLiteral("Please Select Group"), MsgButtons::OK, MsgIcon::Critical, kTitle);
        return;
    }
    // The contacts to move are read before the question, so the count shown is the number that
    // moves.
    const std::vector<db::Contact> contacts = db::contactsOfGroup(from, db::ContactOrder::ByGroup);
    if (MsgBox(QStringLiteral("Are you sure you want to merge ") + QString::number(contacts.size()) +
                   QStringLiteral(" no. Of Records ?"),
               MsgButtons::YesNo, MsgIcon::None) == MsgAnswer::Yes) {
        // All contacts move or none does: a group is never left half-merged.
        db::Transaction merge;
        // Each contact is moved one at a time to the target group, all within the single
        // transaction.
        for (const db::Contact& c : contacts)
            db::setContactGroup(c.id, to);
        merge.commit();
        MsgBox(QStringLiteral("Group Merged Succesfully"), MsgButtons::OK, MsgIcon::Information, kTitle);
    }
    // Refilled whether or not the merge ran. An emptied source group no longer appears if the
    // group list comes only from contacts.
    fillCombos(db::groupList());
}

void Edit_entry::KestaButton2_Click()
{
    Frame5->show();
    Frame2->hide();
    Frame3->hide();
}

void Edit_entry::KestaButton1_Click()
{
    Frame5->hide();
}

void Edit_entry::KestaButton3_Click()
{
    QStringList deleted;
    // Every checked group is asked about on its own, and a No skips only that group.
    for (int i = 0; i < List1->count(); ++i) {
        const QListWidgetItem* entry = List1->item(i);
        if (entry->checkState() != Qt::Checked)
            continue;
        const QString group = entry->text();
        if (MsgBox(QStringLiteral("Are you sure you want to delete the group : ") + group + QStringLiteral(" ? "),
                   MsgButtons::YesNo, MsgIcon::None) != MsgAnswer::Yes)
            continue;
        try {
            // deleteGroup signals a failure by throwing db::Error, which ends the loop.
            db::deleteGroup(group);
        } catch (const db::Error& error) {
            // The groups answered before stay deleted; say exactly which ones did and
            // which did not, and show the lists as the database now has them.
            QString text = QStringLiteral("The group \"%1\" could not be deleted; its contacts are kept, "
                                          "and no further group was deleted.")
                               .arg(group);
            if (!deleted.isEmpty())
                text += QStringLiteral("\n\nDeleted before the error: %1.").arg(deleted.join(QStringLiteral(", ")));
            text += QStringLiteral("\n\nError %1: %2").arg(error.number()).arg(error.description());
            MsgBox(text, MsgButtons::OK, MsgIcon::Critical);
            // Stopping here leaves the later checked groups untouched.
            break;
        }
        deleted << group;
    }
    // The lists are rebuilt from the database, so deleted groups disappear and every check mark is
    // cleared.
    const QStringList groups = db::groupList();
    fillCombos(groups);
    fillList1(groups);
}

// ---- search ---------------------------------------------------------------------------

void Edit_entry::cmd_search_Click()
{
    // Forms::show returns the Search form, which then takes the focus.
    Forms::show<Search>().setFocus();
}
