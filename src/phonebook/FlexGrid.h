#pragma once

// A grid whose row 0 is a header that stays in place, addressed the way the
// phonebook windows think of it: grid row r is table row r - 1.

#include <QRect>
#include <QTableWidget>

class FlexGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit FlexGrid(QWidget* parent = nullptr);

    // Grid rows, header included; setting them keeps the cells of the rows that stay.
    int Rows() const { return rowCount() + 1; }
    void setRows(int rows);
    // Empties every cell, header included; rows and columns stay.
    void Clear();

    QString TextMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString& text);

    // The current cell as the cell handlers see it: while LeaveCell runs, still
    // the cell being left. Row 0 while no cell is current.
    int Row() const { return row_; }
    int Col() const { return col_; }
    void setCurrent(int row, int col);
    // Where a cell stands in the viewport, the widget that scrolls with the cells.
    QRect cellRect(int row, int col) const;

signals:
    void LeaveCell();
    void EnterCell();

private:
    void currentMoved(int row, int col);

    int row_ = 0;
    int col_ = -1;
};
