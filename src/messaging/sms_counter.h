#pragma once

#include "forms/Form.h"

#include <QTableWidget>

#include <array>
#include <vector>

class KestaButton;
class QDateEdit;
class QGroupBox;
class QLabel;
class QListWidget;

// The counter window's report grid. Row 0 is its fixed row, the heading that stays
// above the other rows while they scroll; a click on a cell below it raises Click, a
// click on the heading or outside the cells does nothing.
class CounterGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit CounterGrid(QWidget* parent = nullptr);

    // Grid rows, the header row included; the current row and column (0 when none).
    int Rows() const { return rowCount(); }
    int Row() const;
    int Col() const;
    QString TextMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString& text);
    void setCellBackColor(int row, int col, const QColor& colour);
    void setCellForeColor(int row, int col, const QColor& colour);
    // Neighbouring cells of the row that hold the same text show as one cell.
    void MergeRow(int row);
    // No text, no colours, no merged cells, and the given number of rows.
    void reset(int rows);

signals:
    void Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class FixedRow;
};

// "SMS COUNTER": how many messages went out since the last reset, the send
// records of a date range cut into reset periods, a new reset, and the deletion
// of one record or of one whole period.
class sms_counter : public Form {
    Q_OBJECT
public:
    sms_counter();

    void Form_Load() override;

    void Command1_Click();
    void Command2_Click();
    void MSFlexGrid1_Click();
    void KestaButton2_Click();
    void KestaButton1_Click();
    void Command4_Click();

    std::array<QLabel*, 2> lblPhoneNo{};
    QDateEdit* DTPicker1;
    QDateEdit* DTPicker2;
    KestaButton* Command1;
    KestaButton* Command2;
    KestaButton* KestaButton1;
    QLabel* Label6;
    CounterGrid* MSFlexGrid1;

    QGroupBox* Frame1;
    QLabel* Label9;
    QLabel* Label8;
    QLabel* Label1;
    QLabel* lbl_grp;
    QLabel* Label2;
    QLabel* lbl_date;
    QGroupBox* Frame2;
    QLabel* Label3;
    QLabel* lbl_suc;
    QLabel* Label4;
    QLabel* lbl_fail;
    QLabel* Label5;
    QLabel* lbl_tot;
    QLabel* labTo;
    QListWidget* List3;
    KestaButton* KestaButton2;
    KestaButton* Command4;

    // Per grid row of the last report: the record shown there and the reset
    // period the row belongs to; 0 where there is none.
    std::vector<qint32> RowCounterIds;
    std::vector<qint32> RowResetIds;
    // Messages sent by the records of the last report.
    qint64 GrandTotal = 0;

private:
    void showCounterLabel();

    // The record the detail frame shows; its "Delete" acts on that record, not
    // on whatever row the arrow keys have made current since.
    qint32 shownRecord_ = 0;
};
