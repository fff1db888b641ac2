#pragma once

#include "forms/Form.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QTimer;

// "Schedule Automatic SMS Sending": starts the send prepared in the send window
// at a chosen second (the alarm) or after a countdown, and holds the log-off and
// shut-down choice that the next send carries out when it ends.
class frmsdul : public Form {
    Q_OBJECT
public:
    frmsdul();

    void Form_Load() override;
    void Form_Unload() override;
    void Form_Activate() override;
    // Shows the window because the operator asked for it: its activation tells how to use it.
    static void showAtOperatorsRequest();

    void chksdl_Click();
    void chktmr_Click();
    void chklf_Click();
    void chksd_Click();
    void tmralarm_Timer();
    void tmrtmr_Timer();

    // What is left of the countdown.
    qint16 CountdownHours = 0;
    qint16 CountdownMinutes = 0;
    qint16 CountdownSeconds = 0;

    QGroupBox* Frame1;
    QGroupBox* Frame5;
    QPlainTextEdit* Text1;

    QGroupBox* Frame4;
    QCheckBox* chktmr;
    QLabel* Label1;
    QComboBox* cmbhr;
    QLabel* Label2;
    QComboBox* cmbmnts;

    QGroupBox* Frame3;
    QCheckBox* chksdl;
    QDateTimeEdit* dtpkr;

    QGroupBox* Frame2;
    QCheckBox* chklf;
    QCheckBox* chksd;

    QLabel* Label3;
    QLabel* lblsdul;

    QLabel* Image1;
    QLabel* Image2;
    QLabel* Image3;
    QLabel* Image4;
    QLabel* Image5;
    QLabel* Image6;

    QTimer* tmrtmr;
    QTimer* tmralarm;

private:
    void shutdownBoxClicked(QCheckBox* box, QCheckBox* other, const QString& letter);
    // The picker starts at the activation's second, unless the alarm is armed.
    void pickerToNow();
    // Runs the send the operator prepared, inside the tick that fired; `box`
    // is the one that armed the schedule.
    void fire(QTimer* timer, QCheckBox* box);
};
