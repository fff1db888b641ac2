#pragma once

#include "forms/Form.h"

class KestaButton;
class QGroupBox;
class QLabel;
class QLineEdit;
class TwipsBar;

// "Modem Information": what the phone library reports about the connected
// phone, with its battery level as a bar. It keeps itself in front until closed.
class frmModemInfo : public Form {
    Q_OBJECT
public:
    frmModemInfo();

    // The bar's full width stands for 100 %.
    static constexpr int kBarTwips = 2385;
    // The bar's width for a battery level: level x 23.85 twips, rounded half to
    // even, levels outside 0..100 held to the bar.
    static int barWidth(int level);

    void Form_Load() override;
    void Form_Unload() override;
    void cmdclose_Click();

    QGroupBox* Frame1;
    QLabel* lblIMEI;
    QLineEdit* txtIMEI;
    QLabel* lblIMSI;
    QLineEdit* txtIMSI;
    QLabel* lblManufacturer;
    QLineEdit* txtManufacturer;
    QLabel* lblModel;
    QLineEdit* txtModel;
    QLabel* lblFirmware;
    QLineEdit* txtFirmware;
    QLabel* lblSignalStrength;
    QLineEdit* txtSignalStrength;
    QLabel* lblNetworkInfo;
    QLineEdit* txtNetworkInfo;
    QLabel* lblSMSSupported;
    QLineEdit* txtSMSSupported;
    QLineEdit* txtBatteryLevel;
    QLabel* lblBatterLevel;
    QLabel* Label1;
    TwipsBar* scroll;
    QLabel* percent;
    KestaButton* cmdclose;
};
