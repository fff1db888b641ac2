#pragma once

#include "forms/Form.h"

#include <optional>
#include <vector>

class FlexGrid;
class KestaButton;
class QCheckBox;
class QLabel;

// "Delete Duplicate Mobile number entry": every number that two or more
// contacts share, listed anew when the window comes to the front after the
// phonebook changed, with a "Delete" mark per row and a button that deletes
// the marked contacts.
class frm_duplicate : public Form {
    Q_OBJECT
public:
    frm_duplicate();

    void Form_Activate() override;
    void ListDuplicates();
    void MSFlexGrid1_EnterCell();
    void MSFlexGrid1_LeaveCell();
    void Command1_Click();

    QLabel* lblwait;
    FlexGrid* MSFlexGrid1;
    // The "Delete" cell's editor, laid over the current cell of that column.
    QCheckBox* text2;
    KestaButton* Command1;

    // The contact id of each grid row; entry 0 stands for the header row.
    std::vector<qint32> RowIds;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool onDeleteCell() const;
    // The phonebook's count of changes at the last scan; none before the first.
    std::optional<quint64> scannedVersion_;
    void keepMark();
};
