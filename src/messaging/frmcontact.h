#pragma once

#include "forms/Form.h"

#include <array>

class KestaButton;
class QGroupBox;
class QLabel;

// "Contact Us": the supplier's address, numbers and e-mail, and a button that
// opens the supplier's web page in the desktop's browser.
class frmcontact : public Form {
    Q_OBJECT
public:
    frmcontact();

    void btnsite_Click();

    QGroupBox* Frame1;
    // The address's first three lines; Label5 holds its last two (0, 1), the
    // second number (2) and the e-mail address (3).
    QLabel* Label9;
    QLabel* Label8;
    QLabel* Label10;
    std::array<QLabel*, 4> Label5{};
    QLabel* Label2;
    QLabel* Label6;
    QLabel* Label4;
    QLabel* Label3;
    QLabel* Label1;
    QLabel* Image1;
    KestaButton* btnsite;
};
