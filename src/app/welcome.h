#pragma once

#include "forms/Form.h"

class QLabel;
class QTimer;

// The splash window: four one-second ticks of status texts, then the main
// window. Main starts its timer once the start-up checks are through.
class welcome : public Form {
    Q_OBJECT
public:
    welcome();

    void Form_Load() override;
    void Form_Unload() override;
    void Timer1_Timer();

    QLabel* Label1;
    QTimer* Timer1;

private:
    qint16 ticks_ = 0;
};
