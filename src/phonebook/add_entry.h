#pragma once

#include "forms/Form.h"

#include <QString>
#include <QStringList>

class KestaButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;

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
    // Reads one vCard file and lists its mobile numbers; returns an empty text.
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
    QListWidget* listvcf;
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
    // Parallel to listvcf: entry i's name and number.
    QStringList VcfNames;
    QStringList VcfNumbers;

private:
    void showFrame(QGroupBox* shown);
    // Groups made, merged or emptied elsewhere, or by an import here: the three
    // group lists are read again, keeping what the operator chose, ticked and typed.
    void phonebookChanged();

    // The .vcf files of the last scan that could not be read whole, each with its reason.
    QStringList unreadVcf_;
};
