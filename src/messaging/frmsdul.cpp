// The scheduler window: the alarm, the countdown and the log-off or shut-down
// choice. A fired schedule runs the send window's own send inside its tick.

#include "messaging/frmsdul.h"

#include "app/Module1.h"
#include "forms/Forms.h"
#include "forms/WindowParts.h"
#include "messaging/frmMain.h"
#include "phone/SmsLibrary.h"
#include "phone/frmautodetect.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/NumericText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTime>
#include <QTimer>

#include <cmath>
#include <optional>

using platform::MsgBox;
using platform::MsgButtons;
using platform::MsgIcon;
using namespace ui;

namespace {

const QString kNotScheduled = QStringLiteral("Not Scheduled");
const QString kStartsAfter = QStringLiteral("Sending SMS will Start After ");

QStringList twoDigits(int last)
{
    QStringList items;
    for (int i = 0; i <= last; ++i)
        items << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
    return items;
}

// The clock as the alarm compares it: whole seconds.
QDateTime nowToTheSecond()
{
    QDateTime now = platform::now();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    return now;
}

// The system's general form: its short date and its time with seconds.
QString generalDateTime(const QDateTime& when)
{
    const QLocale locale = QLocale::system();
    // The long time form ends in the time zone, which the alarm does not show.
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b\\s*"));
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.replace(zone, QStringLiteral(" "));
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(when.time(), timeFormat.trimmed());
}

// A typed count of hours or minutes: a number rounded to the nearest whole one
// (halves to the even one), within 0..last; nullopt for anything else.
std::optional<qint16> wholeNumberUpTo(const QString& text, int last)
{
    const std::optional<double> value = platform::NumericValue(text);
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    double whole = std::round(*value);
    if (std::fabs(*value - std::trunc(*value)) == 0.5)
        whole = 2.0 * std::round(*value / 2.0);
    if (whole < 0 || whole > last)
        return std::nullopt;
    return qint16(whole);
}

// A schedule that falls due waits until it can send: while a send, a resend, a
// port scan or an exchange with the phone is under way, or a box is up (a send
// must not start inside a box's event loop), or the program ends.
bool mustWait()
{
    return frmMain::sending() || frmautodetect::scanning() || SmsLibrary::exchanging() || platform::boxUp() ||
           Forms::ending();
}

// Set while the operator's own command shows the window.
bool operatorOpens = false;

void enable(std::initializer_list<QWidget*> inputs, bool on)
{
    for (QWidget* input : inputs)
        input->setEnabled(on);
}

}  // namespace

frmsdul::frmsdul() : Form(Kind::Child)
{
    setWindowTitle(QStringLiteral("Schedule Automatic SMS Sending"));

    Frame1 = frame(this, QStringLiteral("SMS Scheduler"), 10, 10, 760, 430);

    Frame5 = frame(Frame1, QStringLiteral("How to use Scheduler"), 15, 25, 730, 125);
    Text1 = place(new QPlainTextEdit(Frame5), 10, 22, 630, 93);
    Image1 = picture(Frame5, QStringLiteral("phone-message"), 652, 34, 64);
    Text1->setReadOnly(true);

    Frame4 = frame(Frame1, QStringLiteral("Timer"), 15, 160, 360, 120);
    chktmr = checkBox(Frame4, QStringLiteral("Start Sending SMS after the Time Selected Below"), 10, 28, 340);
    Label1 = label(Frame4, QStringLiteral("Hours :"), 10, 70, 60);
    cmbhr = comboBox(Frame4, QRect(72, 68, 64, 24), true);
    cmbhr->addItems(twoDigits(12));
    cmbhr->setEditText(QStringLiteral("01"));
    Label2 = label(Frame4, QStringLiteral("Minuts :"), 160, 70, 60);
    cmbmnts = comboBox(Frame4, QRect(222, 68, 64, 24), true);
    cmbmnts->addItems(twoDigits(59));
    cmbmnts->setEditText(QStringLiteral("00"));
    Image2 = picture(Frame4, QStringLiteral("hourglass"), 298, 58, 48);

    Frame3 = frame(Frame1, QStringLiteral("Alarm"), 385, 160, 360, 120);
    chksdl = checkBox(Frame3, QStringLiteral("Start Sending SMS at Time selected Below"), 10, 28, 340);
    dtpkr = place(new QDateTimeEdit(Frame3), 10, 68, 220, 24);
    dtpkr->setDisplayFormat(QStringLiteral("dd/MM/yy hh:mm:ss AP"));
    dtpkr->setCalendarPopup(true);
    Image3 = picture(Frame3, QStringLiteral("alarm-clock"), 298, 58, 48);

    Frame2 = frame(Frame1, QStringLiteral("System Shutdown Options"), 15, 290, 730, 70);
    chklf = checkBox(Frame2, QStringLiteral("LogOff Computer When finished Sending"), 10, 30, 310);
    Image4 = picture(Frame2, QStringLiteral("log-off"), 326, 26, 32);
    chksd = checkBox(Frame2, QStringLiteral("Shutdown Computer When finished Sending."), 370, 30, 310);
    Image5 = picture(Frame2, QStringLiteral("power"), 686, 26, 32);

    Label3 = label(Frame1, QStringLiteral("Current Schedule : "), 15, 380, 130);
    lblsdul = label(Frame1, kNotScheduled, 150, 380, 545);
    Image6 = picture(Frame1, QStringLiteral("calendar"), 702, 370, 40);

    tmrtmr = new QTimer(this);
    tmrtmr->setInterval(1000);
    tmralarm = new QTimer(this);
    tmralarm->setInterval(500);

    // A box's handler runs whenever its value changes, from the operator or from code.
    handle(chksdl, &QCheckBox::toggled, &frmsdul::chksdl_Click);
    handle(chktmr, &QCheckBox::toggled, &frmsdul::chktmr_Click);
    handle(chklf, &QCheckBox::toggled, &frmsdul::chklf_Click);
    handle(chksd, &QCheckBox::toggled, &frmsdul::chksd_Click);
    handle(tmralarm, &QTimer::timeout, &frmsdul::tmralarm_Timer);
    handle(tmrtmr, &QTimer::timeout, &frmsdul::tmrtmr_Timer);
}

void frmsdul::Form_Load()
{
    Text1->setPlainText(QStringLiteral("1. Go to file->Send SMS. Connect Phone \n"
                                       "2. Write SMS or select Template \n"
                                       "3. Select Group to send sms or select Instant SMS \n"
                                       "4. Select Shutdown option if required \n"
                                       "5. Select Alarm / Timer and that's it....\n"));
    // The choice outlives the window: show the one still in force.
    const QSignalBlocker quietLogOff(chklf);
    const QSignalBlocker quietShutdown(chksd);
    chklf->setChecked(Module1::ShutdownMode == QLatin1String("l"));
    chksd->setChecked(Module1::ShutdownMode == QLatin1String("s"));
}

void frmsdul::Form_Unload()
{
    // Until the window is destroyed a pending tick could still come; a closed window schedules nothing.
    tmrtmr->stop();
    tmralarm->stop();
}

void frmsdul::showAtOperatorsRequest()
{
    operatorOpens = true;
    frmsdul& scheduler = Forms::show<frmsdul>();
    operatorOpens = false;
    scheduler.setFocus();
}

void frmsdul::Form_Activate()
{
    // The how-to is for the operator who turns to this window: by its command,
    // or by clicking or switching to it himself (no handler of any window runs
    // then). Not while it fires or is busy, nor when a window that closed or
    // was disabled handed it the activation.
    const bool operators = operatorOpens || Forms::handlersRunning() == 0;
    if (!operators || isBusy() || Forms::ending())
        return pickerToNow();
    BusyScope busy(this);
    MsgBox(QStringLiteral("To use scheduler first follow the steps \n\n"
                          "1. go to file->Send SMS\n"
                          "2. Connect Phone\n"
                          "3. Select Template or Write SMS\n"
                          "4. Select Group to send SMS or select Instant SMS"),
           MsgButtons::OK, MsgIcon::Information);
    pickerToNow();
}

void frmsdul::pickerToNow()
{
    if (isUnloaded() || tmralarm->isActive())
        return;
    const QDateTime now = nowToTheSecond();
    dtpkr->setMinimumDateTime(now);
    dtpkr->setDateTime(now);
}

// ---- the alarm -----------------------------------------------------------------------

void frmsdul::chksdl_Click()
{
    if (chksdl->isChecked()) {
        if (dtpkr->dateTime() <= nowToTheSecond()) {
            MsgBox(QStringLiteral("Please Enter Future Time/Date"), MsgButtons::OK, MsgIcon::Information);
            chksdl->setChecked(false);
            return;
        }
        lblsdul->setText(QStringLiteral("Sending SMS Will Start at ") + generalDateTime(dtpkr->dateTime()));
        chktmr->setChecked(false);
        enable({dtpkr, chktmr, cmbhr, cmbmnts}, false);
        tmralarm->start();
        return;
    }
    enable({dtpkr, chktmr, cmbhr, cmbmnts}, true);
    lblsdul->setText(kNotScheduled);
    tmralarm->stop();
}

void frmsdul::tmralarm_Timer()
{
    // Due from its second on: a second that passes while the alarm must wait
    // is not lost, and the alarm fires at the first tick after.
    if (nowToTheSecond() < dtpkr->dateTime() || mustWait())
        return;
    fire(tmralarm, chksdl);
}

// ---- the countdown -------------------------------------------------------------------

void frmsdul::chktmr_Click()
{
    if (chktmr->isChecked()) {
        const std::optional<qint16> hours = wholeNumberUpTo(cmbhr->currentText(), 23);
        const std::optional<qint16> minutes = wholeNumberUpTo(cmbmnts->currentText(), 59);
        if (!hours || !minutes) {
            MsgBox(QStringLiteral("Please enter Hours from 00 to 23 and Minutes from 00 to 59."), MsgButtons::OK,
                   MsgIcon::Information);
            chktmr->setChecked(false);
            return;
        }
        lblsdul->setText(kStartsAfter + cmbhr->currentText() + QLatin1Char(':') + cmbmnts->currentText() +
                         QStringLiteral(":00"));
        chksdl->setChecked(false);
        enable({chksdl, dtpkr, cmbhr, cmbmnts}, false);
        tmrtmr->start();
        CountdownHours = *hours;
        CountdownMinutes = *minutes;
        CountdownSeconds = 0;
        return;
    }
    enable({chksdl, dtpkr, cmbhr, cmbmnts}, true);
    lblsdul->setText(kNotScheduled);
    tmrtmr->stop();
}

void frmsdul::tmrtmr_Timer()
{
    // The countdown runs on while the phone is busy or a box is up; only the send waits.
    if (CountdownSeconds == 0 && CountdownMinutes == 0 && CountdownHours == 0) {
        if (!mustWait())
            fire(tmrtmr, chktmr);
        return;
    }
    if (CountdownSeconds != 0) {
        --CountdownSeconds;
    } else if (CountdownMinutes != 0) {
        CountdownSeconds = 59;
        --CountdownMinutes;
    } else if (CountdownHours != 0) {
        CountdownMinutes = 59;
        --CountdownHours;
        CountdownSeconds = 59;
    }
    lblsdul->setText(kStartsAfter +
                     QTime(CountdownHours, CountdownMinutes, CountdownSeconds).toString(QStringLiteral("HH:mm:ss")));
}

void frmsdul::fire(QTimer* timer, QCheckBox* box)
{
    // Stopped first: the send's boxes run events, and a tick there would start a second send.
    timer->stop();
    // Left ready for the next schedule: the box unticked and the inputs usable again.
    box->setChecked(false);
    lblsdul->setText(kNotScheduled);
    BusyScope busy(this);
    // A send window that cannot take the focus (disabled by a window of its own) still sends.
    frmMain& send = Forms::show<frmMain>();
    send.setFocus();
    send.cmdSendMsg_Click();
}

// ---- log off or shut down after the send -----------------------------------------------

void frmsdul::shutdownBoxClicked(QCheckBox* box, QCheckBox* other, const QString& letter)
{
    if (box->isChecked() && other->isChecked()) {
        other->setChecked(false);
        Module1::ShutdownMode = letter;
    } else if (box->isChecked()) {
        Module1::ShutdownMode = letter;
    } else {
        Module1::ShutdownMode.clear();
    }
}

void frmsdul::chklf_Click()
{
    shutdownBoxClicked(chklf, chksd, QStringLiteral("l"));
}

void frmsdul::chksd_Click()
{
    shutdownBoxClicked(chksd, chklf, QStringLiteral("s"));
}
