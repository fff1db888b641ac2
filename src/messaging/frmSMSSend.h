#pragma once

#include "forms/Form.h"

class KestaButton;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;

// The progress window of a group send or a resend: the message, the number
// being served, one line per result, the counts, Pause/Resume and Close. It
// holds no data and starts nothing; the sends fill it. It stays in front of
// the program while it is open.
class frmSMSSend : public Form {
    Q_OBJECT
public:
    frmSMSSend();

    void Form_Unload() override;

    void CommandButton1_Click();
    void cmdclose_Click();

    // A batch starts: `what` it does ("Sending Messages to Team Group") heads
    // the window while it runs, Pause has the focus and Close waits.
    void batchStarted(const QString& what);
    // It ended: `finished` after its last message, else stopped early. The
    // window says so, and Close is what is left to press.
    void batchEnded(bool finished);
    // One run of the pause indicator, for each "No" to the question whether to resume.
    void runPauseIndicator();
    // The end-of-batch panel; a batch with failures is not announced as a success.
    void showEndOfBatch(bool failures);
    static const QString kSentNotice;
    static const QString kFailuresNotice;

    QGroupBox* Frame1;
    QLabel* Label9;
    QLabel* Label8;
    QLabel* labTo;
    QListWidget* List3;
    QFrame* Frame2;
    QLabel* Label1;
    QProgressBar* ProgressBar1;
    QLabel* Label10;
    QProgressBar* ProgressBar2;
    KestaButton* CommandButton1;
    KestaButton* cmdclose;

private:
    QString batch_;
    bool running_ = false;
};
