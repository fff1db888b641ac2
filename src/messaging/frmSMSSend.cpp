/*
 * Displays the progress of a message batch that other code drives and fills in. The constructor
 * builds a frame, hidden at first, that holds the message, a recipient line, a result list, an
 * end-of-batch panel, a progress bar and a counts line. batchStarted and batchEnded are paired
 * through running_ and swap which of Pause and Close can be pressed, and batchEnded acts once per
 * start. Pause and Close answer through the shared Module1 flags: Pause toggles SendingRunning,
 * while Close and unloading set StopSending and hand back to the send window if one is loaded.
 */
#include "messaging/frmSMSSend.h"

#include "forms/Forms.h"
#include "app/Module1.h"
#include "forms/WindowParts.h"
#include "controls/button/KestaButton.h"
#include "messaging/frmMain.h"

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>

#include <algorithm>
#include <utility>

using namespace ui;

const QString frmSMSSend::kSentNotice = QStringLiteral("SMS  Sent Successfully");
const QString frmSMSSend::kFailuresNotice = QStringLiteral("Some SMS Not Sent");

frmSMSSend::frmSMSSend() : Form(Kind::TopLevel)
{
    setWindowTitle(QStringLiteral("Sending Messages......"));
    setFixedSize(tw(7830), tw(5430));
    setKeepsFocus(true);

    QFont caption(QStringLiteral("Trebuchet MS"));
    caption.setPointSizeF(9.75);
    caption.setBold(true);
    QFont plain = font();
    plain.setBold(false);
    // The frame's bold caption face is not for its contents.
    QFont body(QStringLiteral("Trebuchet MS"));
    body.setPointSizeF(9);
    body.setBold(false);

    Frame1 = frame(this, QStringLiteral("Sending Messages, Please wait..."), twips(120, 240, 7455, 4575));
    Frame1->setAutoFillBackground(true);
    QPalette white = Frame1->palette();
    white.setColor(QPalette::Window, Qt::white);
    Frame1->setPalette(white);
    Frame1->setFont(caption);

    Label9 = label(Frame1, QStringLiteral("The Message"), twips(240, 360, 2415, 255));
    Label9->setFont(plain);
    Label8 = label(Frame1, QString(), twips(240, 600, 6975, 855));
    Label8->setFrameShape(QFrame::Box);
    Label8->setWordWrap(true);
    Label8->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label8->setFont(body);
    Label8->setStyleSheet(QStringLiteral("color: darkblue; background: white"));
    QFont trebuchet(QStringLiteral("Trebuchet MS"));
    trebuchet.setBold(false);
    labTo = label(Frame1, QString(), twips(240, 1560, 6960, 315));
    labTo->setFont(trebuchet);
    List3 = listBox(Frame1, twips(240, 1920, 6975, 1590));
    List3->setFont(body);

    // Drawn over the list when a batch ends.
    Frame2 = place(new QFrame(Frame1), twips(1680, 1680, 3975, 855));
    Frame2->setFrameShape(QFrame::Box);
    Frame2->setAutoFillBackground(true);
    // Label1 starts with the success notice; showEndOfBatch swaps in the other one later.
    Label1 = label(Frame2, kSentNotice, twips(120, 240, 3735, 495));
    // As large as the panel takes, 18 points at most, whichever face stands in for the design's.
    QFont notice(QStringLiteral("Trebuchet MS"));
    notice.setBold(true);
    // Tries 18 points down to 9 and keeps the first size at which the wider of the two notices
    // fits the label with 4 pixels to spare and one line fits its height; if no size fits, the
    // last one set, 9 points, is kept.
    for (int points = 18; points > 8; --points) {
        notice.setPointSize(points);
        const QFontMetrics metrics(notice);
        if (std::max(metrics.horizontalAdvance(kSentNotice), metrics.horizontalAdvance(kFailuresNotice)) <=
                Label1->width() - 4 &&
            metrics.height() <= Label1->height())
            break;
    }
    Label1->setFont(notice);
    Label1->setStyleSheet(QStringLiteral("color: red"));
    Label1->setAlignment(Qt::AlignCenter);
    Frame2->hide();

    ProgressBar1 = place(new QProgressBar(Frame1), twips(240, 3600, 6975, 375));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setFont(plain);
    Label10 = label(Frame1, QString(), twips(240, 4080, 6975, 375));
    Label10->setAlignment(Qt::AlignCenter);
    QFont counts(QStringLiteral("Trebuchet MS"));
    counts.setPointSizeF(8.25);
    counts.setBold(false);
    Label10->setFont(counts);
    Label10->setStyleSheet(QStringLiteral("color: red"));
    Frame1->hide();

    // Beyond the right edge and never shown: it only counts the pause's "No" answers.
    ProgressBar2 = place(new QProgressBar(this), twips(7920, 480, 2655, 255));
    ProgressBar2->hide();

    CommandButton1 = button(this, "CommandButton1", QStringLiteral("Pause"), twips(2400, 4920, 1215, 375));
    cmdclose = button(this, "cmdclose", QStringLiteral("Close"), twips(4080, 4920, 1215, 375));

    handle(CommandButton1, &KestaButton::Click, &frmSMSSend::CommandButton1_Click);
    handle(cmdclose, &KestaButton::Click, &frmSMSSend::cmdclose_Click);
}

// Closing the window by any route tells the send window the batch is over and sets StopSending to
// 1 for the sending code to read.
void frmSMSSend::Form_Unload()
{
    // A send window the program already unloaded stays unloaded.
    if (frmMain* sendWindow = Forms::find<frmMain>())
        sendWindow->backFromBatch();
    Module1::StopSending = 1;
}

void frmSMSSend::CommandButton1_Click()
{
    // A SendingRunning of 1 means running, so this branch pauses: the caption offers Resume, and
    // ProgressBar2 gets the range 1..1000 that runPauseIndicator walks.
    if (Module1::SendingRunning == 1) {
        CommandButton1->setCaption(QStringLiteral("Resume"));
        ProgressBar2->setMaximum(1000);
        ProgressBar2->setMinimum(1);
        Module1::SendingRunning = 0;
    } else {
        // Any value of SendingRunning other than 1 counts as paused, so this branch resumes and
        // sets it back to 1.
        CommandButton1->setCaption(QStringLiteral("Pause"));
        ProgressBar2->hide();
        Module1::SendingRunning = 1;
    }
}

void frmSMSSend::cmdclose_Click()
{
    if (frmMain* sendWindow = Forms::find<frmMain>())
        sendWindow->backFromBatch();
    Module1::StopSending = 1;
    Forms::unload(this);
}

void frmSMSSend::batchStarted(const QString& what)
{
    // Kept for batchEnded, which builds the closing title from it, so "Sending Messages to Team
    // Group" becomes "Sending Messages to Team Group has ended".
    batch_ = what;
    running_ = true;
    Frame1->setTitle(what + QStringLiteral(", Please wait..."));
    cmdclose->setEnabled(false);
    CommandButton1->setEnabled(true);
    // Space pauses.
    CommandButton1->setFocus();
}

void frmSMSSend::batchEnded(bool finished)
{
    // Told once: an error after its end steps does not make a finished batch a stopped one.
    if (isUnloaded() || !std::exchange(running_, false))
        return;
    Frame1->setTitle(batch_ + (finished ? QStringLiteral(" has ended") : QStringLiteral(" was stopped")));
    // Close first: the focus leaves Pause for it.
    cmdclose->setEnabled(true);
    CommandButton1->setEnabled(false);
}

void frmSMSSend::runPauseIndicator()
{
    // Walks ProgressBar2 from 2 up to its maximum, which is 999 updates with the 1000 that a pause
    // sets; the bar is never shown, so none of this is seen.
    for (int step = 2; step <= ProgressBar2->maximum(); ++step)
        ProgressBar2->setValue(step);
}

void frmSMSSend::showEndOfBatch(bool failures)
{
    // Only the text changes; the panel keeps the font size that the constructor fitted to both
    // notices.
    Label1->setText(failures ? kFailuresNotice : kSentNotice);
    Frame2->show();
}
