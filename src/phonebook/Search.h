#pragma once

#include "forms/Form.h"

#include "db/Statements.h"

#include <QStringList>

#include <map>
#include <optional>
#include <vector>

class FlexGrid;
class KestaButton;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

// "Search Result": the contacts whose number ends in the digits asked for,
// newest first, one at a time; the one shown can be edited, and its "SMS
// Detail" lists the batches its group was sent that did not fail for it.
class Search : public Form {
    Q_OBJECT
public:
    Search();

    void Form_Load() override;
    void Command1_Click();
    void Command3_Click();
    void Command9_Click();
    void Command2_Click();
    void Command4_Click();
    void Command10_Click();

    QLabel* Label3;
    QLineEdit* txt_number;
    KestaButton* Command1;

    QGroupBox* Frame4;
    std::map<int, QLabel*> lblPhoneNo;  // indexes 5, 7 and 8
    QLineEdit* text2;
    QLineEdit* Text3;
    QComboBox* Combo5;
    QLabel* Label1;
    QLabel* Label2;
    KestaButton* Command3;
    KestaButton* Command9;
    KestaButton* Command2;
    KestaButton* Command10;

    QGroupBox* Frame1;
    FlexGrid* MSFlexGrid1;
    KestaButton* Command4;

    QString EnteredNumber;
    // The matches' ids in rising order, then one spare 0; position k (1 = the
    // newest match) stands for entry size - 1 - k.
    std::vector<qint32> FoundIds;
    QStringList NotSentList;

private:
    // Groups made, merged or emptied elsewhere: the group list is read again,
    // keeping the group shown.
    void phonebookChanged();
    void SearchNumber(const QString& number);
    std::optional<db::Contact> shownContact() const;
    void showContact(const db::Contact& contact);
};
