#pragma once

#include "forms/Form.h"

#include <QStringList>
#include <QTableWidget>

#include <vector>

class KestaButton;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;

// The contacts of one group, with a header row that stays in place. Grid row 0
// is that header, so contact r stands in grid row r (table row r - 1). A click
// on a contact's row raises Click.
class ContactGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit ContactGrid(QWidget* parent = nullptr);

    // Grid rows, header included.
    int Rows() const { return rowCount() + 1; }
    // The current grid row: 0 while no contact row is current.
    int Row() const;
    void setRow(int row);
    QString TextMatrix(int row, int col) const;

signals:
    void Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// "Add & Edit Entry": the phonebook kept by hand. Pick a group to list its
// contacts, click one to edit, move or delete it, add contacts to an existing
// or a new group, merge one group into another, delete whole groups.
class Edit_entry : public Form {
    Q_OBJECT
public:
    Edit_entry();

    void Form_Load() override;

    void Combo1_Click();
    void MSFlexGrid1_Click();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    void Command7_Click();
    void Command8_Click();
    void Command9_Click();
    void Command10_Click();
    void KestaButton1_Click();
    void KestaButton2_Click();
    void KestaButton3_Click();
    void cmd_search_Click();
    void txtUnicode_Change();
    void txtUnicode1_Change();
    void txtUnicode_KeyPress();
    void txtUnicode1_KeyPress();

    KestaButton* Command1;
    KestaButton* Command5;
    KestaButton* KestaButton2;
    KestaButton* cmd_search;

    QGroupBox* Frame1;
    QLabel* Label1;
    QComboBox* Combo1;
    ContactGrid* MSFlexGrid1;

    QGroupBox* Frame4;
    QLineEdit* txtUnicode;
    QLineEdit* Text3;
    QComboBox* Combo5;
    KestaButton* Command9;
    KestaButton* Command6;
    KestaButton* Command10;
    QLineEdit* txtMsgLength;

    QGroupBox* Frame2;
    QLineEdit* txtUnicode1;
    QLineEdit* txtmobile;
    QComboBox* Combo2;
    QLineEdit* txt_grp;
    KestaButton* Command4;
    KestaButton* Command2;
    KestaButton* Command3;
    QLineEdit* txtMsgLength1;

    QGroupBox* Frame3;
    QComboBox* Combo3;
    QComboBox* Combo4;
    KestaButton* Command7;
    KestaButton* Command8;

    QGroupBox* Frame5;
    QListWidget* List1;
    KestaButton* KestaButton3;
    KestaButton* KestaButton1;

    // The contact id shown in each grid row; entries 0 (header) and n + 1 stay 0.
    std::vector<qint32> RowIds;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillCombos(const QStringList& groups);
    void fillList1(const QStringList& groups);
    static void nameCounter(QLineEdit* name, QLineEdit* counter);
    static void nameWarning(QLineEdit* counter);

    // The contact loaded into the edit frame. Save and Delete act on it, not on
    // whatever row is current by then: the grid is re-sorted by every refresh
    // and the current row moves with the arrow keys.
    qint32 editedId_ = 0;
};
