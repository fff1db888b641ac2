#pragma once

#include "forms/Form.h"
#include "phonebook/VcfList.h"

#include <QString>
#include <QStringList>

class KestaButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QRadioButton;

namespace office {
struct ReadProgress;
}

// "Import External Data": contacts from an Excel workbook into one group,
// chosen groups out to a new workbook, and contacts from a folder of vCard files.
class add_entry : public Form {
    Q_OBJECT
public:
    add_entry();

    void Form_Load() override;

    void Option1_Click();
    void Option2_Click();
    void Option3_Click();

    // Excel import
    void Command2_Click();
    void Command1_Click();

    // Excel export
    void KestaButton2_Click();

    // vCard folder import
    void Command3_Click();
    // Reads one vCard file and adds its mobile numbers to the scan's entries;
    // returns an empty text. The scan runs it on a worker thread.
    QString readvcf(const QString& filepath);
    void listvcf_DblClick();
    void Combo2_Click();
    void Check1_Click();
    void txtnewgrp_Change();
    void btnvcf_Click();

    QGroupBox* Frame2;
    QRadioButton* Option1;
    QRadioButton* Option2;
    QRadioButton* Option3;

    QGroupBox* Frame_import;
    QLabel* Label3;
    QLabel* Label1;
    QLineEdit* Text1;
    QLabel* Label2;
    QLineEdit* text2;
    QLabel* Label4;
    QLineEdit* Text3;
    QLabel* lblPhoneNo;
    QComboBox* Combo1;
    QLineEdit* Text4;
    KestaButton* Command2;
    KestaButton* Command1;

    QGroupBox* frame_export;
    QLabel* Label9;
    QListWidget* List1;
    KestaButton* KestaButton2;

    QGroupBox* frame_vcf;
    KestaButton* Command3;
    QListView* listvcf;
    KestaButton* btnvcf;
    QGroupBox* framevcf;
    QLabel* Label5;
    QComboBox* Combo2;
    QLabel* Label6;
    QCheckBox* Check1;
    QLineEdit* txtnewgrp;

    // The contact being read from a vCard file, and the number of its telephone line.
    QString nam;
    QString numbur;
    // Entry i of listvcf, counted from 0: its name and number, whether it is ticked.
    QString VcfNames(qsizetype index) const;
    QString VcfNumbers(qsizetype index) const;
    qsizetype vcfCount() const;
    bool vcfTicked(qsizetype index) const;

private:
    void showFrame(QGroupBox* shown);
    // Groups made, merged or emptied elsewhere, or by an import here: the three
    // group lists are read again, keeping what the operator chose, ticked and typed.
    void phonebookChanged();

    VcfListModel* vcfList_;
    // The folder the listed entries were read from.
    QString vcfFolder_;
    // What the scan under way has read so far, how far it got, and the .vcf
    // files it could not read whole, each with its reason. Only the scan's
    // worker thread touches them while it runs.
    VcfEntries scanned_;
    office::ReadProgress* scanProgress_ = nullptr;
    QStringList unreadVcf_;
};
