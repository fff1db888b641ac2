/*
 * Wraps a QTableWidget so callers address it in grid rows. Row 0 is the horizontal header, and
 * grid row r is table row r - 1. row_ and col_ hold the current cell in grid terms. currentMoved
 * keeps them in step with Qt's currentCellChanged and puts each move between LeaveCell and
 * EnterCell. setRows and Clear block signals and set row_ and col_ themselves, so resizing or
 * emptying the grid fires no handler.
 */
#include "phonebook/FlexGrid.h"

#include <QHeaderView>
#include <QSignalBlocker>

FlexGrid::FlexGrid(QWidget* parent) : QTableWidget(parent)
{
    verticalHeader()->hide();
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setStretchLastSection(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    connect(this, &QTableWidget::currentCellChanged, this,
            [this](int row, int col, int, int) { currentMoved(row, col); });
}

void FlexGrid::currentMoved(int row, int col)
{
    // This is tested before row_ and col_ change, so a LeaveCell handler still reads the cell
    // being left.
    if (row_ >= 1 && col_ >= 0)
        emit LeaveCell();
    // Qt passes -1 when no cell is current, which maps to grid row 0 and column -1, so EnterCell
    // does not fire for it. For example, table row 2 becomes grid row 3.
    row_ = row < 0 ? 0 : row + 1;
    col_ = row < 0 ? -1 : col;
    if (row_ >= 1 && col_ >= 0)
        emit EnterCell();
}

void FlexGrid::setRows(int rows)
{
    // Rows that go take no cell handler with them: their cells are gone.
    const QSignalBlocker quiet(this);
    // Asking for one grid row or fewer keeps only the header and leaves no table rows.
    setRowCount(qMax(0, rows - 1));
    row_ = currentRow() < 0 ? 0 : currentRow() + 1;
    col_ = currentRow() < 0 ? -1 : currentColumn();
}

void FlexGrid::Clear()
{
    const QSignalBlocker quiet(this);
    clear();  // no cell is current afterwards
    row_ = 0;
    col_ = -1;
}

QString FlexGrid::TextMatrix(int row, int col) const
{
    // Row 0 reads the header item. A cell never written reads as an empty string.
    const QTableWidgetItem* cell = row == 0 ? horizontalHeaderItem(col) : item(row - 1, col);
    return cell ? cell->text() : QString();
}

void FlexGrid::setTextMatrix(int row, int col, const QString& text)
{
    // Writes outside the current rows and columns are dropped without notice, so the grid must be
    // sized before it is filled.
    if (row < 0 || row >= Rows() || col < 0 || col >= columnCount())
        return;
    if (row == 0) {
        setHorizontalHeaderItem(col, new QTableWidgetItem(text));
        return;
    }
    if (QTableWidgetItem* cell = item(row - 1, col))
        cell->setText(text);
    else
        setItem(row - 1, col, new QTableWidgetItem(text));
}

void FlexGrid::setCurrent(int row, int col)
{
    if (row >= 1 && row < Rows())
        setCurrentCell(row - 1, col);
}

QRect FlexGrid::cellRect(int row, int col) const
{
    return row >= 1 ? visualRect(model()->index(row - 1, col)) : QRect();
}
