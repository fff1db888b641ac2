#include "phonebook/frm_duplicate.h"

#include "forms/WindowParts.h"

#include "controls/button/KestaButton.h"
#include "db/Changes.h"
#include "db/Statements.h"
#include "phonebook/DuplicateScan.h"
#include "phonebook/FlexGrid.h"
#include "platform/Dialogs.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>

using platform::MsgAnswer;
using platform::MsgBox;
using platform::MsgButtons;
using platform::MsgIcon;
using namespace ui;

namespace {

constexpr int kDeleteCol = 3;
const QString kMarked = QStringLiteral("1");
const QString kUnmarked = QStringLiteral("0");

// The "Delete" cell's editor: it covers the cell, and a click anywhere on it
// ticks or unticks it, not only a click on its small square.
class CellCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

}  // namespace

frm_duplicate::frm_duplicate() : Form(Kind::Child)
{
    setWindowTitle(QStringLiteral("Delete Duplicate Mobile number entry"));

    lblwait = label(this, QStringLiteral("Please Wait !"), twips(120, 120, 3000, 315));
    MSFlexGrid1 = new FlexGrid(this);
    MSFlexGrid1->setGeometry(twips(120, 480, 10000, 5400));
    MSFlexGrid1->setColumnCount(4);
    MSFlexGrid1->setColumnWidth(kDeleteCol, tw(1000));
    // Inside the scrolling part of the grid, so it stays over its cell when the rows scroll.
    text2 = new CellCheckBox(MSFlexGrid1->viewport());
    text2->hide();
    text2->installEventFilter(this);
    Command1 = button(this, "Command1", QStringLiteral("Delete"), twips(120, 6000, 1500, 495));

    handle(MSFlexGrid1, &FlexGrid::EnterCell, &frm_duplicate::MSFlexGrid1_EnterCell);
    handle(MSFlexGrid1, &FlexGrid::LeaveCell, &frm_duplicate::MSFlexGrid1_LeaveCell);
    handle(Command1, &KestaButton::Click, &frm_duplicate::Command1_Click);
}

void frm_duplicate::Form_Activate()
{
    // Coming back to an unchanged phonebook keeps the list and its marks.
    if (scannedVersion_ != db::Changes::instance().contactsVersion())
        ListDuplicates();
}

void frm_duplicate::ListDuplicates()
{
    const quint64 version = db::Changes::instance().contactsVersion();
    text2->hide();
    MSFlexGrid1->Clear();
    MSFlexGrid1->setRows(1);
    const QStringList header{QStringLiteral("Name"), QStringLiteral("Mobile No."), QStringLiteral("Group"),
                             QStringLiteral("Delete")};
    for (int c = 0; c < header.size(); ++c)
        MSFlexGrid1->setTextMatrix(0, c, header.at(c));
    MSFlexGrid1->setColumnWidth(0, tw(3500));
    MSFlexGrid1->setColumnWidth(1, tw(2500));
    MSFlexGrid1->setColumnWidth(2, tw(2500));
    MSFlexGrid1->resize(tw(10000), MSFlexGrid1->height());

    const std::vector<Duplicate> listed = findDuplicates();
    RowIds.assign(1, 0);
    RowIds.reserve(listed.size() + 1);
    MSFlexGrid1->setUpdatesEnabled(false);
    MSFlexGrid1->setRows(int(listed.size()) + 1);
    int r = 1;
    for (const Duplicate& d : listed) {
        RowIds.push_back(d.id);
        MSFlexGrid1->setTextMatrix(r, 0, d.name + QLatin1Char(' ') + QString::number(d.id));
        MSFlexGrid1->setTextMatrix(r, 1, d.number);
        MSFlexGrid1->setTextMatrix(r, 2, d.group);
        ++r;
    }
    MSFlexGrid1->setUpdatesEnabled(true);
    lblwait->hide();
    scannedVersion_ = version;
}

bool frm_duplicate::onDeleteCell() const
{
    return MSFlexGrid1->Col() == kDeleteCol && MSFlexGrid1->Row() >= 1;
}

void frm_duplicate::MSFlexGrid1_EnterCell()
{
    if (!onDeleteCell()) {
        text2->hide();
        return;
    }
    text2->setGeometry(MSFlexGrid1->cellRect(MSFlexGrid1->Row(), MSFlexGrid1->Col()));
    // A row never marked shows an empty box, not the state of the row left before.
    text2->setChecked(MSFlexGrid1->TextMatrix(MSFlexGrid1->Row(), kDeleteCol) == kMarked);
    text2->show();
    text2->setFocus();
}

bool frm_duplicate::eventFilter(QObject* watched, QEvent* event)
{
    // The box holds the focus while it is shown; the arrow keys still move through the grid.
    if (watched == text2 && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
            MSFlexGrid1->setFocus();
            QCoreApplication::sendEvent(MSFlexGrid1, event);
            return true;
        default:
            break;
        }
    }
    return Form::eventFilter(watched, event);
}

void frm_duplicate::MSFlexGrid1_LeaveCell()
{
    if (onDeleteCell())
        keepMark();
    text2->hide();
}

// Writes the box into the cell it lies over.
void frm_duplicate::keepMark()
{
    MSFlexGrid1->setTextMatrix(MSFlexGrid1->Row(), kDeleteCol, text2->isChecked() ? kMarked : kUnmarked);
}

void frm_duplicate::Command1_Click()
{
    // What the box over the current cell shows is what counts, left or not.
    if (!text2->isHidden() && onDeleteCell())
        keepMark();

    std::vector<qint32> marked;
    for (int r = 1; r < MSFlexGrid1->Rows(); ++r) {
        if (MSFlexGrid1->TextMatrix(r, kDeleteCol) == kMarked && std::size_t(r) < RowIds.size())
            marked.push_back(RowIds[std::size_t(r)]);
    }
    const QString count = QString::number(marked.size());
    if (MsgBox(QStringLiteral("Are You Sure Want To Delete ") + count + QStringLiteral(" Records"),
               MsgButtons::YesNo, MsgIcon::None) == MsgAnswer::No)
        return;
    db::deleteContacts(marked);
    MsgBox(count + QStringLiteral(" RECORDS DELETED SUCCESSFULLY"), MsgButtons::OK, MsgIcon::None);
    ListDuplicates();
}
