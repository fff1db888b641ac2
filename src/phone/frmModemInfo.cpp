/*
 * Builds the Modem Information window and, on load, shows the battery level of the send window's
 * phone library as a bar. The constructor lays out read-only rows down a frame. Form_Load asks the
 * library for the level under a go-ahead that stops on exit or when either window closes. Close
 * unloads the window, and the unload re-enables the send window.
 */
#include "phone/frmModemInfo.h"

#include "forms/Forms.h"
#include "forms/WindowParts.h"
#include "controls/button/KestaButton.h"
#include "messaging/frmMain.h"
#include "phone/SmsLibrary.h"
#include "phone/TwipsBar.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

using namespace ui;

namespace {

constexpr int kLabelLeft = 240;
constexpr int kBoxLeft = 2040;
constexpr int kRowHeight = 300;
constexpr int kRowStep = 420;
// Row tops in twips: the first row is at kFirstRow and each later row is kRowStep lower. After the
// eight captioned rows, the battery row sits at 360 + 8 × 420 = 3720.
constexpr int kFirstRow = 360;

QLineEdit* readOnlyBox(QWidget* parent, int top)
{
    QLineEdit* box = textBox(parent, twips(kBoxLeft, top, 2880, kRowHeight));
    box->setReadOnly(true);
    return box;
}

}  // namespace

frmModemInfo::frmModemInfo() : Form(Kind::TopLevel)
{
    setWindowTitle(QStringLiteral("Modem Information"));
    setFixedSize(tw(5520), tw(5400));
    setKeepsFocus(true);

    Frame1 = frame(this, QStringLiteral("Modem Information"), twips(120, 120, 5280, 4440));
    int top = kFirstRow;
    // Places a caption and its box on the current row, with the caption 30 twips lower than the
    // box, then moves top down one step.
    const auto row = [&](const QString& caption, QLabel*& label, QLineEdit*& box) {
        label = ui::label(Frame1, caption, twips(kLabelLeft, top + 30, 1740, kRowHeight));
        box = readOnlyBox(Frame1, top);
        top += kRowStep;
    };
    row(QStringLiteral("IMEI:"), lblIMEI, txtIMEI);
    row(QStringLiteral("IMSI:"), lblIMSI, txtIMSI);
    row(QStringLiteral("Manufacturer:"), lblManufacturer, txtManufacturer);
    row(QStringLiteral("Model:"), lblModel, txtModel);
    row(QStringLiteral("Firmware:"), lblFirmware, txtFirmware);
    row(QStringLiteral("Signal Strength:"), lblSignalStrength, txtSignalStrength);
    row(QStringLiteral("Network Info:"), lblNetworkInfo, txtNetworkInfo);
    row(QStringLiteral("SMS Supported:"), lblSMSSupported, txtSMSSupported);

    txtBatteryLevel = readOnlyBox(Frame1, top);
    txtBatteryLevel->hide();
    lblBatterLevel = label(Frame1, QStringLiteral("Battery Level:"), twips(kLabelLeft, top + 30, 1740, kRowHeight));
    // Label1 is a sunken frame the full bar width; the green TwipsBar drawn over it shows the
    // level.
    Label1 = label(Frame1, QString(), twips(kBoxLeft, top, kBarTwips, kRowHeight));
    Label1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    scroll = new TwipsBar(Frame1, QColor(0, 160, 60), kBoxLeft, top, kBarTwips, kRowHeight);
    percent = label(Frame1, QString(), twips(kBoxLeft + kBarTwips + 90, top + 30, 780, kRowHeight));

    cmdclose = button(this, "cmdclose", QStringLiteral("Close"), twips(3960, 4740, 1440, 450));
    handle(cmdclose, &KestaButton::Click, &frmModemInfo::cmdclose_Click);
}

int frmModemInfo::barWidth(int level)
{
    const int held = qBound(0, level, 100);
    // Level 50 gives 119250, so width is 1192 with rest 50; 1192 is even, so it stays. Level 1
    // gives 2385, so width is 23 with rest 85, which rounds up to 24.
    int width = held * kBarTwips / 100;
    const int rest = held * kBarTwips % 100;
    if (rest > 50 || (rest == 50 && width % 2 != 0))
        ++width;
    return width;
}

void frmModemInfo::Form_Load()
{
    frmMain& main = Forms::get<frmMain>();
    SmsLibrary& objsms = *main.objsms;
    // Each use asks the phone again, as the level may change in between.
    // Exit, or closing either window, ends the answer awaited and asks nothing more.
    const auto stopped = [&] { return Forms::ending() || isUnloaded() || main.isUnloaded(); };
    const SmsLibrary::GoAheadScope asking(objsms, [&] { return !stopped(); });
    // A level of 0 leaves the bar hidden, as does a stop during this first ask.
    if (objsms.BatteryLevel() == 0 || stopped()) {
        scroll->hide();
        return;
    }
    scroll->setWidth(barWidth(objsms.BatteryLevel()));
    // The percent text asks the phone a third time, and is skipped once stopped.
    if (!stopped())
        percent->setText(QString::number(objsms.BatteryLevel()) + QStringLiteral(" %"));
}

void frmModemInfo::Form_Unload()
{
    // A send window loaded only to be enabled would outlive the exit's unload of every window.
    if (frmMain* main = Forms::find<frmMain>())
        main->setEnabled(true);
}

void frmModemInfo::cmdclose_Click()
{
    Forms::unload(this);
}
