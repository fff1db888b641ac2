#pragma once

#include "forms/Form.h"

class QGroupBox;
class QLabel;

// "Supported Mobile Phones": the phone models known to work, by maker.
class frmsupportphones : public Form {
    Q_OBJECT
public:
    frmsupportphones();

    // What a label shows of its caption: "&" marks an access key and is not
    // shown, "&&" shows one "&".
    static QString shownCaption(const QString& caption);

    QGroupBox* frmback;
    QGroupBox* Frame2;
    QLabel* Label1;
    QGroupBox* Frame1;
    QLabel* Image1;
    QLabel* lblnokia;
    QGroupBox* frmbacksony;
    QLabel* Image2;
    QLabel* lblsony;
    QGroupBox* frmbackother;
    QLabel* lblother;
};
