#pragma once

#include "forms/Form.h"

class KestaButton;
class QGroupBox;
class QListWidget;
class QTimer;
class TwipsBar;

// Automatic detection: scans the serial ports for phones (through
// frmautodetect), lists each one found as " <model> on COMn" and connects the
// one the operator picks, saving its port. It keeps itself in front.
class frmdetect : public Form {
    Q_OBJECT
public:
    frmdetect();

    static const QString kStartCaption;
    static const QString kStopCaption;

    void Form_Load() override;
    void Form_Unload() override;

    void btnstartdf_Click();
    void btnsf_Click();
    void lstdf_DblClick();
    void btnclose_Click();
    void progresstimer_Timer();
    void rsttimer_Timer();

    QGroupBox* frmad;
    QListWidget* lstdf;
    KestaButton* btnstartdf;
    KestaButton* btnsf;
    KestaButton* btnclose;
    QListWidget* List1;  // existing ports, in scan order; outside the visible area
    TwipsBar* progressbar;
    QTimer* rsttimer;
    QTimer* progresstimer;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
