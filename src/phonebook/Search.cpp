/*
 * Builds the "Search Result" child window. On load it asks for a number, finds the contacts whose
 * number ends in it, and shows the matches one at a time in an edit frame. FoundIds and the
 * position text in Label2 together pick the match. shownContact turns that position into an index
 * into FoundIds and reloads the contact by id, so Next, Edit and SMS Detail each work on a fresh
 * copy. SMS Detail fills the grid with the batches sent to the contact's group, leaving out those
 * whose failure list names its mobile.
 */
#include "phonebook/Search.h"

#include "forms/Forms.h"
#include "forms/WindowParts.h"

#include "controls/button/KestaButton.h"
#include "db/Changes.h"
#include "phonebook/FlexGrid.h"
#include "platform/Dialogs.h"
#include "platform/NumericText.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

using platform::MsgBox;
using platform::MsgButtons;
using platform::MsgIcon;
using namespace ui;

namespace {

// For example, a message of 200 characters gives rows of 64, 64 and 72 characters.
constexpr qsizetype kPieceLength = 64;

// A message in the rows of the history: 64 characters a row, the third row
// taking all the rest.
QStringList messageRows(const QString& msg)
{
    if (msg.size() <= kPieceLength)
        return {msg};
    if (msg.size() <= 2 * kPieceLength)
        return {msg.left(kPieceLength), msg.mid(kPieceLength)};
    return {msg.left(kPieceLength), msg.mid(kPieceLength, kPieceLength), msg.mid(2 * kPieceLength)};
}

// The numbers a batch failed for. A last piece of one character is no number:
// so "-", the value of a batch without failures, yields none.
QStringList failedNumbers(const QString& notSent)
{
    QStringList pieces = notSent.split(QLatin1Char(','));
    // split always returns at least one piece, so last() has something to read. "-" gives ["-"],
    // which is dropped. "111,222," ends in an empty piece, which is dropped too.
    if (pieces.last().size() < 2)
        pieces.removeLast();
    return pieces;
}

}  // namespace

Search::Search() : Form(Kind::Child)
{
    setWindowTitle(QStringLiteral("Search Result"));

    Label3 = label(this, QStringLiteral("Enter Mobile Number to Search :"), twips(240, 270, 3000, 315));
    txt_number = textBox(this, twips(3300, 225, 2700, 345));
    Command1 = button(this, "Command1", QStringLiteral("Search"), twips(6180, 150, 1320, 495));

    Frame4 = frame(this, QStringLiteral("Edit Selected Entry"), twips(3600, 840, 6300, 3000));
    lblPhoneNo[5] = label(Frame4, QStringLiteral("Name:"), twips(240, 400, 1000, 315));
    text2 = textBox(Frame4, twips(1320, 360, 3600, 345));
    lblPhoneNo[7] = label(Frame4, QStringLiteral("Mobile:"), twips(240, 880, 1000, 315));
    Text3 = textBox(Frame4, twips(1320, 840, 3600, 345));
    lblPhoneNo[8] = label(Frame4, QStringLiteral("Group:"), twips(240, 1360, 1000, 315));
    Combo5 = comboBox(Frame4, twips(1320, 1320, 3600, 345), true);
    Label1 = label(Frame4, QString(), twips(240, 1860, 3600, 315));
    Label2 = label(Frame4, QString(), twips(5040, 1860, 900, 315));
    Command3 = button(Frame4, "Command3", QStringLiteral("Next"), twips(240, 2340, 1320, 495));
    Command9 = button(Frame4, "Command9", QStringLiteral("Edit"), twips(1740, 2340, 1320, 495));
    Command2 = button(Frame4, "Command2", QStringLiteral("SMS Detail"), twips(3240, 2340, 1320, 495));
    Command10 = button(Frame4, "Command10", QStringLiteral("Close"), twips(4740, 2340, 1320, 495));
    Frame4->hide();

    Frame1 = frame(this, QStringLiteral("Messege Sent to This user"), twips(120, 3960, 9780, 3480));
    MSFlexGrid1 = new FlexGrid(Frame1);
    MSFlexGrid1->setGeometry(twips(120, 300, 9500, 2460));
    Command4 = button(Frame1, "Command4", QStringLiteral("Close"), twips(120, 2880, 1320, 495));
    Frame1->hide();

    handle(Command1, &KestaButton::Click, &Search::Command1_Click);
    handle(Command3, &KestaButton::Click, &Search::Command3_Click);
    handle(Command9, &KestaButton::Click, &Search::Command9_Click);
    handle(Command2, &KestaButton::Click, &Search::Command2_Click);
    handle(Command4, &KestaButton::Click, &Search::Command4_Click);
    handle(Command10, &KestaButton::Click, &Search::Command10_Click);
    // This keeps the group combo current when contacts change in another window.
    handle(&db::Changes::instance(), &db::Changes::contactsChanged, &Search::phonebookChanged);
}

void Search::Form_Load()
{
    // A cancelled input box gives an empty number, and SearchNumber treats that as no search.
    EnteredNumber = platform::dialogs()
                        .inputBox(QStringLiteral("Please Enter Mobile number to search"),
                                  QStringLiteral("Search Number..."))
                        .value_or(QString());
    Combo5->addItems(db::groupList());
    // No group is chosen until a match puts its group into the edit text.
    Combo5->setCurrentIndex(-1);
    SearchNumber(EnteredNumber);
    txt_number->setText(EnteredNumber);
}

void Search::phonebookChanged()
{
    if (!isUnloaded())
        refillGroups(Combo5, db::groupList());
}

// ---- the search and the match shown -----------------------------------------------------

void Search::SearchNumber(const QString& number)
{
    Frame4->hide();
    // A lone spare 0 stands for no matches. shownContact then sees n = 0 and finds no contact, so
    // Next, Edit and SMS Detail find nothing before a search succeeds.
    FoundIds.assign(1, 0);
    if (number.isEmpty())
        return;
    if (!platform::IsNumeric(number)) {
        MsgBox(QStringLiteral("Invalid Number Entered."), MsgButtons::OK, MsgIcon::Critical,
               QStringLiteral("Input Error"));
        return;
    }
    const std::vector<db::Contact> matches = db::contactsWithNumberEnding(number);
    if (matches.empty()) {
        MsgBox(QStringLiteral("Number not found"), MsgButtons::OK, MsgIcon::Critical,
               QStringLiteral("Search Result"));
        return;
    }
    FoundIds.clear();
    for (const db::Contact& c : matches)
        FoundIds.push_back(c.id);
    // The trailing 0 keeps size - 1 equal to the number of matches.
    FoundIds.push_back(0);
    Frame4->show();
    // The last match is the one position 1 stands for in shownContact, so it is shown first, in
    // step with Label2 being set to 1.
    showContact(matches.back());
    Label1->setText(QStringLiteral("Total Records Found : ") + QString::number(matches.size()));
    Label2->setText(QStringLiteral("1"));
}

std::optional<db::Contact> Search::shownContact() const
{
    const qint64 n = qint64(FoundIds.size()) - 1;
    // Position p maps to index n - p. With 3 matches, p = 1 gives index 2, the last id, and p = 3
    // gives index 0. A Label2 text that is not a number reads as 0 and gives index 3, which falls
    // outside.
    const qint64 index = n - Label2->text().toLongLong();
    if (index < 0 || index >= n)
        return std::nullopt;
    return db::contactById(FoundIds[std::size_t(index)]);
}

void Search::showContact(const db::Contact& contact)
{
    Combo5->setEditText(contact.group);
    text2->setText(contact.name);
    Text3->setText(contact.mobile);
}

void Search::Command1_Click()
{
    SearchNumber(txt_number->text());
    Frame1->hide();
}

void Search::Command3_Click()
{
    const qint64 n = qint64(FoundIds.size()) - 1;
    const qint64 p = Label2->text().toLongLong();
    // Next wraps from the last position back to 1: with n = 3, position 3 goes to 1. A position
    // read as 0 moves to 1.
    Label2->setText(QString::number(p == n ? 1 : p + 1));
    // A contact deleted since the search leaves the boxes as they were.
    if (const std::optional<db::Contact> contact = shownContact())
        showContact(*contact);
}

void Search::Command9_Click()
{
    // All three boxes must hold text before anything is written.
    if (Combo5->currentText().isEmpty() || text2->text().isEmpty() || Text3->text().isEmpty()) {
        MsgBox(QStringLiteral("Blank Value is not allowed"), MsgButtons::OK, MsgIcon::None);
        return;
    }
    if (!platform::IsNumeric(Text3->text())) {
        MsgBox(QStringLiteral("Mobile Number Should Be Numeric"), MsgButtons::OK, MsgIcon::None);
        return;
    }
    // The contact is reloaded by id and its three fields are overwritten. A contact deleted since
    // the search is not written, and no message is shown.
    if (std::optional<db::Contact> contact = shownContact()) {
        contact->group = Combo5->currentText();
        contact->name = text2->text();
        contact->mobile = Text3->text();
        db::updateContact(*contact);
        MsgBox(QStringLiteral("Record Update Sucessfully"), MsgButtons::OK, MsgIcon::None);
    }
}

void Search::Command10_Click()
{
    // Close unloads the whole window, not just the edit frame.
    Forms::unload(this);
}

// ---- the history of the contact shown ----------------------------------------------------

void Search::Command2_Click()
{
    Frame1->show();
    // Clear also empties the header cells, so the header is written again below after the grid is
    // resized.
    MSFlexGrid1->Clear();
    MSFlexGrid1->setColumnCount(3);
    // Setting one grid row keeps only the header, which drops the rows of any earlier history.
    MSFlexGrid1->setRows(1);
    MSFlexGrid1->setTextMatrix(0, 0, QStringLiteral("Sr No"));
    MSFlexGrid1->setTextMatrix(0, 1, QStringLiteral("Date"));
    MSFlexGrid1->setTextMatrix(0, 2, QStringLiteral("Message"));
    MSFlexGrid1->setColumnWidth(0, tw(1000));
    MSFlexGrid1->setColumnWidth(1, tw(1500));
    MSFlexGrid1->setColumnWidth(2, tw(6500));
    MSFlexGrid1->resize(tw(9500), MSFlexGrid1->height());

    // r is the next free grid row. Each batch may take up to three message rows, so the grid is
    // first given 3 rows per batch plus the header.
    int r = 1;
    // A contact deleted since the search has no history to show.
    if (const std::optional<db::Contact> contact = shownContact()) {
        const std::vector<db::Batch> batches = db::batchesOfGroup(contact->group);
        MSFlexGrid1->setRows(3 * int(batches.size()) + 1);
        for (const db::Batch& batch : batches) {
            NotSentList = failedNumbers(batch.notSent);
            // The failure list is compared with the stored mobile as exact text. A batch that
            // failed for this number is skipped and takes no rows.
            if (NotSentList.contains(contact->mobile))
                continue;
            // Sr No is the grid row, not a count of batches. After a message of three rows, the
            // next number jumps from 1 to 4.
            MSFlexGrid1->setTextMatrix(r, 0, QString::number(r));
            MSFlexGrid1->setTextMatrix(r, 1, batch.date.toString(QStringLiteral("dd/MM/yy")));
            for (const QString& piece : messageRows(batch.msg))
                MSFlexGrid1->setTextMatrix(r++, 2, piece);
        }
    }
    // This cuts the grid to grid rows 0 to r and drops the room reserved for skipped batches and
    // short messages.
    MSFlexGrid1->setRows(r + 1);
}

void Search::Command4_Click()
{
    Frame1->hide();
}
