// The counter window: the send records of a date range by reset period, with
// subtotals and a total, the counter's reset, and deletion of records and periods.

#include "messaging/sms_counter.h"

#include "controls/button/KestaButton.h"
#include "db/Statements.h"
#include "db/Transaction.h"
#include "forms/WindowParts.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/NumericText.h"

#include <QDateEdit>
#include <QEvent>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>

using platform::MsgAnswer;
using platform::MsgBox;
using platform::MsgButtons;
using platform::MsgIcon;
using namespace ui;

namespace {

const QString kTitle = platform::defaultTitle();
// Two-digit years: the pickers, the grid's date column and the detail frame all use this same
// format.
const QString kDateFormat = QStringLiteral("dd/MM/yy");
// Colours as the grid keeps them: red in the lowest byte, then green, then blue.
const QColor kRed(255, 0, 0);    // 255
const QColor kBlue(0, 0, 255);   // 16711680
// In the report, columns 1 and 2 both hold the group and are merged into one cell, so only three
// headings show.
constexpr int kColumns = 4;

QDateEdit* datePicker(QWidget* parent, int x, int y)
{
    auto* picker = place(new QDateEdit(parent), x, y, 110, 24);
    picker->setDisplayFormat(kDateFormat);
    // The popup lets the operator pick a date from a calendar as well as typing it.
    picker->setCalendarPopup(true);
    return picker;
}

void invalidSelection()
{
    MsgBox(QStringLiteral("Invalid Selection"), MsgButtons::OK, MsgIcon::Critical, kTitle);
}

// Negative rows, rows past the end of the vectors, and rows that hold no record all give 0.
// Callers read 0 as "nothing here".
qint32 entryAt(const std::vector<qint32>& ids, int row)
{
    return row >= 0 && std::size_t(row) < ids.size() ? ids[std::size_t(row)] : 0;
}

}  // namespace

// ---- CounterGrid ----------------------------------------------------------------------

// The grid's fixed row: row 0 drawn above the cells, where it stays while they
// scroll, with its merged cells drawn as one.
class CounterGrid::FixedRow : public QHeaderView {
public:
    explicit FixedRow(CounterGrid* grid) : QHeaderView(Qt::Horizontal, grid), grid_(grid)
    {
        setSectionsClickable(false);
        setHighlightSections(false);
        setStretchLastSection(false);
        // The columns keep the widths the window gives them, as when the row was a row of cells.
        setSectionResizeMode(QHeaderView::Fixed);
    }

    // As high as a row of cells.
    QSize sizeHint() const override
    {
        QSize size = QHeaderView::sizeHint();
        // The header takes the table's default row height, so the fixed row looks like the hidden
        // row 0 it stands for.
        size.setHeight(grid_->verticalHeader()->defaultSectionSize());
        return size;
    }

protected:
    // Row 0 is hidden in the table, and this header paints its text instead. Each section is drawn
    // across the whole span its column belongs to.
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        // The whole merged cell, whichever of its columns is repainted.
        int first = 0, last = 0;
        // This walks row 0's spans from the left until one contains logicalIndex. With spans
        // [0..2] and [3], index 1 gives first 0 and last 2.
        for (int col = 0; col < grid_->columnCount(); col += std::max(1, grid_->columnSpan(0, col))) {
            first = col;
            last = col + std::max(1, grid_->columnSpan(0, col)) - 1;
            if (logicalIndex <= last)
                break;
        }
        const int left = sectionViewportPosition(first);
        const int right = sectionViewportPosition(last) + sectionSize(last);
        QStyleOptionHeader option;
        initStyleOption(&option);
        option.rect = QRect(left, rect.top(), right - left, rect.height());
        option.section = first;
        // The text is read from the hidden row 0 items, not from the header's own model data, so
        // setTextMatrix(0, …) is what changes it.
        option.text = grid_->TextMatrix(0, first);
        option.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        option.position = QStyleOptionHeader::Middle;
        style()->drawControl(QStyle::CE_Header, &option, painter, this);
    }

private:
    CounterGrid* grid_;
};

CounterGrid::CounterGrid(QWidget* parent) : QTableWidget(parent)
{
    setHorizontalHeader(new FixedRow(this));
    verticalHeader()->hide();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    setColumnCount(kColumns);
    viewport()->installEventFilter(this);
    // The header draws from row 0's items, so any model change that starts in row 0 must repaint
    // it.
    connect(model(), &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& topLeft) {
        if (topLeft.row() == 0)
            horizontalHeader()->viewport()->update();
    });
}

int CounterGrid::Row() const
{
    // When there is no current cell, the result is 0 instead of -1. Row 0 holds no record ids, so
    // callers find nothing there.
    return std::max(currentRow(), 0);
}

int CounterGrid::Col() const
{
    return std::max(currentColumn(), 0);
}

QString CounterGrid::TextMatrix(int row, int col) const
{
    const QTableWidgetItem* cell = item(row, col);
    return cell ? cell->text() : QString();
}

void CounterGrid::setTextMatrix(int row, int col, const QString& text)
{
    // Each call makes a new item; QTableWidget::setItem deletes the one it replaces.
    auto* cell = new QTableWidgetItem(text);
    if (row == 0) {
        // The fixed row: a header, never chosen.
        cell->setFlags(Qt::ItemIsEnabled);
        // The button colour makes row-0 cells look like the header. Leaving out
        // Qt::ItemIsSelectable keeps them from ever being chosen.
        cell->setBackground(palette().button());
    }
    setItem(row, col, cell);
}

void CounterGrid::setCellBackColor(int row, int col, const QColor& colour)
{
    if (QTableWidgetItem* cell = item(row, col))
        cell->setBackground(colour);
}

void CounterGrid::setCellForeColor(int row, int col, const QColor& colour)
{
    if (QTableWidgetItem* cell = item(row, col))
        cell->setForeground(colour);
}

void CounterGrid::MergeRow(int row)
{
    int start = 0;
    // The loop runs to columnCount inclusive so that the last run is closed too. Texts A,B,B,C
    // give one span over columns 1–2. Cells that are both empty compare equal and merge.
    for (int col = 1; col <= columnCount(); ++col) {
        if (col < columnCount() && TextMatrix(row, col) == TextMatrix(row, start))
            continue;
        if (col - start > 1)
            setSpan(row, start, 1, col - start);
        start = col;
    }
    if (row == 0)
        horizontalHeader()->viewport()->update();
}

void CounterGrid::reset(int rows)
{
    // Spans are cleared first; otherwise old merges would stay on the rows being reused.
    clearSpans();
    clearContents();
    // Dropping to zero rows discards every old item before the new size is set.
    setRowCount(0);
    setRowCount(rows);
    // Row 0 shows as the fixed row only.
    if (rows > 0)
        setRowHidden(0, true);
    horizontalHeader()->viewport()->update();
}

bool CounterGrid::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Only mouse events on the cells' viewport are filtered. Events to the fixed row and
    // everywhere else pass through.
    if (watched == viewport() && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                                  type == QEvent::MouseButtonDblClick)) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex at = indexAt(mouse->position().toPoint());
        // The header row and the space below the rows choose nothing.
        if (!at.isValid() || at.row() == 0)
            return true;
        if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
            // By the time of the release, the press has already made the clicked cell current, so
            // Click handlers read its Row() and Col().
            const bool handled = QTableWidget::eventFilter(watched, event);
            emit Click();
            return handled;
        }
    }
    return QTableWidget::eventFilter(watched, event);
}

// ---- sms_counter ----------------------------------------------------------------------

sms_counter::sms_counter() : Form(Kind::Child)
{
    setWindowTitle(QStringLiteral("SMS COUNTER"));

    lblPhoneNo[0] = label(this, QStringLiteral("From:"), 10, 12, 40);
    DTPicker1 = datePicker(this, 52, 10);
    lblPhoneNo[1] = label(this, QStringLiteral("To:"), 180, 12, 30);
    DTPicker2 = datePicker(this, 212, 10);
    Command1 = button(this, "Command1", QStringLiteral("Show Detail"), 340, 7, 140, 30);
    Command2 = button(this, "Command2", QStringLiteral("Reset sent Counter now!"), 10, 44, 220, 30);
    KestaButton1 = button(this, "KestaButton1", QStringLiteral("Delete Selected Details"), 240, 44, 220, 30);
    // This button reads the per-row ids that Command1_Click fills, so it stays disabled until a
    // report has been listed.
    KestaButton1->setEnabled(false);
    Label6 = label(this, QString(), 10, 84, 460, 22);

    MSFlexGrid1 = place(new CounterGrid(this), 10, 112, tw(5000), 320);
    // Five rows, with row 0 hidden behind the fixed row, until the first report sizes the grid to
    // its records.
    MSFlexGrid1->reset(5);

    Frame1 = frame(this, QStringLiteral("Message Detail"), 390, 112, 380, 330);
    Label9 = label(Frame1, QStringLiteral("The Message"), 10, 22, 200);
    Label8 = label(Frame1, QString(), 10, 42, 360, 50);
    Label8->setWordWrap(true);
    Label8->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1 = label(Frame1, QStringLiteral("Group:-"), 10, 96, 70);
    lbl_grp = label(Frame1, QString(), 80, 96, 290);
    Label2 = label(Frame1, QStringLiteral("Date:-"), 10, 118, 70);
    lbl_date = label(Frame1, QString(), 80, 118, 290);
    Frame2 = frame(Frame1, QStringLiteral("Sent Details"), 10, 140, 360, 56);
    Label3 = label(Frame2, QStringLiteral("Sucessfully:-"), 10, 24, 85);
    lbl_suc = label(Frame2, QString(), 95, 24, 40);
    Label4 = label(Frame2, QStringLiteral("Failed:-"), 140, 24, 55);
    lbl_fail = label(Frame2, QString(), 195, 24, 40);
    Label5 = label(Frame2, QStringLiteral("Total:-"), 240, 24, 50);
    lbl_tot = label(Frame2, QString(), 290, 24, 60);
    labTo = label(Frame1, QStringLiteral(" Unable to Send to the following receipients "), 10, 204, 360);
    List3 = listBox(Frame1, 10, 226, 250, 94);
    KestaButton2 = button(Frame1, "KestaButton2", QStringLiteral("Delete"), 270, 226, 100, 30);
    Command4 = button(Frame1, "Command4", QStringLiteral("Close"), 270, 266, 100, 30);
    // The frame stays hidden until a record row is clicked.
    Frame1->hide();

    handle(Command1, &KestaButton::Click, &sms_counter::Command1_Click);
    handle(Command2, &KestaButton::Click, &sms_counter::Command2_Click);
    handle(MSFlexGrid1, &CounterGrid::Click, &sms_counter::MSFlexGrid1_Click);
    handle(KestaButton2, &KestaButton::Click, &sms_counter::KestaButton2_Click);
    handle(KestaButton1, &KestaButton::Click, &sms_counter::KestaButton1_Click);
    handle(Command4, &KestaButton::Click, &sms_counter::Command4_Click);
}

void sms_counter::Form_Load()
{
    DTPicker1->setDate(platform::today());
    DTPicker2->setDate(platform::today());
    for (int col = 0; col < kColumns; ++col)
        MSFlexGrid1->setColumnWidth(col, tw(1200));
    MSFlexGrid1->resize(tw(5000), MSFlexGrid1->height());
    const QStringList header{QStringLiteral("Date"), QStringLiteral("From"), QStringLiteral("To"),
                             QStringLiteral("Total")};
    for (int col = 0; col < kColumns; ++col)
        MSFlexGrid1->setTextMatrix(0, col, header[col]);
    showCounterLabel();
}

void sms_counter::showCounterLabel()
{
    const std::optional<db::Reset> reset = db::newestReset();
    // With no reset stored, listing stays disabled until Command2_Click adds one.
    if (!reset) {
        Label6->setText(QStringLiteral("RESET THE COUNTER"));
        Command1->setEnabled(false);
        return;
    }
    const std::optional<qint64> sum = db::periodSum(reset->id);
    // A missing sum, as opposed to 0, is shown as "No Messages Send".
    Label6->setText(sum ? QStringLiteral("Sent SMS since last reset :  ") + QString::number(*sum)
                        : QStringLiteral("No Messages Send"));
}

// ---- the report -----------------------------------------------------------------------

void sms_counter::Command1_Click()
{
    KestaButton1->setEnabled(true);
    const std::vector<db::Batch> records = db::batchesBetween(DTPicker1->date(), DTPicker2->date());
    // Records with no period count as period 0. That ties them together, and the period delete
    // refuses them.
    const auto periodOf = [](const db::Batch& b) { return b.smsResetId.value_or(0); };

    // A separator row stands wherever the period changes between consecutive records.
    int separators = 0;
    for (std::size_t i = 1; i < records.size(); ++i) {
        if (periodOf(records[i]) != periodOf(records[i - 1]))
            ++separators;
    }
    // The rows are the header, the records, the separators, then "Current Counter" and "Total".
    // Periods 3,3,5 give 1 separator and 1+3+1+2 = 7 rows.
    const int rows = 1 + int(records.size()) + separators + 2;
    MSFlexGrid1->reset(rows);
    for (int col = 0; col < kColumns; ++col)
        MSFlexGrid1->setColumnWidth(col, tw(1200));
    MSFlexGrid1->resize(tw(5500), MSFlexGrid1->height());
    // Every row starts with ids 0, so the header, the separators' record column and the closing
    // rows name nothing.
    RowCounterIds.assign(std::size_t(rows), 0);
    RowResetIds.assign(std::size_t(rows), 0);

    // The group goes into both middle columns, and MergeRow then joins them into one cell.
    const auto writeRow = [this](int r, const QString& date, const QString& group, const QString& total) {
        MSFlexGrid1->setTextMatrix(r, 0, date);
        MSFlexGrid1->setTextMatrix(r, 1, group);
        MSFlexGrid1->setTextMatrix(r, 2, group);
        MSFlexGrid1->setTextMatrix(r, 3, total);
        MSFlexGrid1->MergeRow(r);
    };
    // The caption fills columns 0–2, which merge into one cell; columns 0 and 3 are coloured.
    const auto writeSum = [&](int r, const QString& caption, qint64 sum, const QColor& colour) {
        writeRow(r, caption, caption, QString::number(sum));
        for (int col : {0, 3}) {
            MSFlexGrid1->setCellBackColor(r, col, colour);
            // Dark text would not read on the blue.
            if (colour == kBlue)
                MSFlexGrid1->setCellForeColor(r, col, Qt::white);
        }
    };

    writeRow(0, QStringLiteral("Date"), QStringLiteral("Group"), QStringLiteral("Total"));
    GrandTotal = 0;
    qint64 subtotal = 0;
    qint32 previous = 0;
    int r = 1;
    for (const db::Batch& record : records) {
        // The check r > 1 keeps the first record from opening a separator, even though previous
        // starts at 0.
        if (r > 1 && periodOf(record) != previous) {
            writeSum(r, QStringLiteral("Reset The Counter"), subtotal, kRed);
            // The separator carries the period it closes, so choosing it and deleting removes that
            // period.
            RowResetIds[std::size_t(r)] = previous;
            subtotal = 0;
            ++r;
        }
        writeRow(r, record.date.toString(kDateFormat), record.grp, QString::number(record.counter));
        RowCounterIds[std::size_t(r)] = record.id;
        RowResetIds[std::size_t(r)] = periodOf(record);
        ++r;
        subtotal += record.counter;
        GrandTotal += record.counter;
        previous = periodOf(record);
    }
    // With 3,3,5 as above, row 3 is the separator with period 3's subtotal, row 4 holds the
    // period-5 record, and row 5 shows period 5 as the current counter.
    writeSum(r, QStringLiteral("Current Counter"), subtotal, kRed);
    ++r;
    writeSum(r, QStringLiteral("Total"), GrandTotal, kBlue);
    // The Total row becomes current, so a delete pressed without choosing a row reads period 0 and
    // is refused.
    MSFlexGrid1->setCurrentCell(r, kColumns - 1);
}

void sms_counter::Command2_Click()
{
    if (MsgBox(QStringLiteral("Are You Sure want To Reset The counter"), MsgButtons::YesNo, MsgIcon::None) !=
        MsgAnswer::Yes)
        return;
    const std::optional<db::Batch> newest = db::newestBatch();
    // The new reset is linked to the newest record's id, or to 0 when there are no records yet.
    db::addReset(platform::today(), newest ? newest->id : 0);
    MsgBox(QStringLiteral("SMS COUNTER RESET"));
    // This undoes the disabling in showCounterLabel, now that a reset exists.
    Command1->setEnabled(true);
}

// ---- the detail frame -------------------------------------------------------------------

void sms_counter::MSFlexGrid1_Click()
{
    const int row = MSFlexGrid1->Row();
    // An empty cell shows nothing and keeps the frame as it was.
    if (MSFlexGrid1->TextMatrix(row, MSFlexGrid1->Col()).isEmpty())
        return;
    List3->clear();
    for (QLabel* shown : {lbl_grp, lbl_date, lbl_suc, lbl_fail, lbl_tot, Label8})
        shown->clear();
    // The frame is cleared and shown before the lookup, so a separator or closing row opens it
    // empty.
    Frame1->show();
    // Cleared first so that, when no record is found, KestaButton2_Click refuses to delete.
    shownRecord_ = 0;

    const std::optional<db::Batch> record = db::batchById(entryAt(RowCounterIds, row));
    if (!record)
        return;
    shownRecord_ = record->id;
    Label8->setText(record->msg);
    lbl_grp->setText(record->grp);
    lbl_date->setText(record->date.toString(kDateFormat));
    lbl_suc->setText(QString::number(record->counter));
    lbl_tot->setText(QString::number(record->counter));
    // A notSent of "-" leaves the failed count and the list empty.
    if (record->notSent == QLatin1String("-"))
        return;
    // An empty list names no number at all.
    const QStringList failed =
        record->notSent.isEmpty() ? QStringList() : record->notSent.split(QLatin1Char(','));
    // A number whose message may have been sent is no plain failure: it says
    // so, unticked, as the send window's failed list has it.
    QHash<QString, int> maybeSent;
    // Numbers are counted, not just collected, since the same number may appear more than once.
    for (const QString& number : db::batchMaybeSent(record->id))
        ++maybeSent[number];
    // Each entry is made whole before it joins the list, so the list fills in linear time.
    for (const QString& number : failed) {
        const auto left = maybeSent.find(number);
        // Each maybe-sent occurrence marks only one failed entry. With "123" once in maybeSent and
        // failed "123,123", only the first entry is marked and unticked.
        const bool unknown = left != maybeSent.end() && *left > 0;
        if (unknown)
            --*left;
        auto* entry = new QListWidgetItem(unknown ? number + QStringLiteral(" - may have been sent") : number);
        entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
        const std::optional<double> value = platform::NumericValue(number);
        // An entry is unticked if it may have been sent, or if it reads as a number below 10.
        // Every other entry, including one that is not numeric, starts ticked.
        entry->setCheckState(unknown || (value && *value < 10) ? Qt::Unchecked : Qt::Checked);
        List3->addItem(entry);
    }
    lbl_fail->setText(QString::number(failed.size()));
    // Total is the sent count plus the failed entries: 8 sent and 2 failed show 10.
    lbl_tot->setText(QString::number(qint64(failed.size()) + record->counter));
}

void sms_counter::KestaButton2_Click()
{
    // Only a record the frame shows, and one still stored, can be deleted.
    if (shownRecord_ == 0 || !db::batchById(shownRecord_)) {
        invalidSelection();
        return;
    }
    if (MsgBox(QStringLiteral("Are You Sure want To Delete this counter"), MsgButtons::YesNo, MsgIcon::None) !=
        MsgAnswer::Yes)
        return;
    db::deleteBatch(shownRecord_);
    MsgBox(QStringLiteral("Deleted Successfully"), MsgButtons::OK, MsgIcon::Information, kTitle);
    // The report is rebuilt for the pickers' current dates, so the deleted record's row
    // disappears.
    Command1_Click();
    Frame1->hide();
    shownRecord_ = 0;
}

void sms_counter::KestaButton1_Click()
{
    const int row = MSFlexGrid1->Row();
    // The period comes from the row's stored id. A separator row gives the period it closes.
    const qint32 period = entryAt(RowResetIds, row);
    // The header, the closing rows and records without a period name no period to delete.
    if (row == 0 || period == 0) {
        invalidSelection();
        return;
    }
    if (MsgBox(QStringLiteral("Are You Sure want To Delete the counter"), MsgButtons::YesNo, MsgIcon::None) !=
        MsgAnswer::Yes)
        return;
    {
        // The reset and its records go together or not at all.
        db::Transaction deletion;
        // Both deletes run inside the same transaction and are committed together.
        db::deleteReset(period);
        db::deleteBatchesOfPeriod(period);
        deletion.commit();
    }
    MsgBox(QStringLiteral("Deleted Successfully"), MsgButtons::OK, MsgIcon::Information, kTitle);
    // The report is rebuilt so the deleted period's rows, separator and subtotals disappear.
    Command1_Click();
}

void sms_counter::Command4_Click()
{
    Frame1->hide();
}
