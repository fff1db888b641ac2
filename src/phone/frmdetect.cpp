#include "phone/frmdetect.h"

#include "forms/Forms.h"
#include "app/Module1.h"
#include "forms/WindowParts.h"
#include "controls/button/KestaButton.h"
#include "db/Database.h"
#include "db/Statements.h"
#include "messaging/frmMain.h"
#include "phone/SmsLibrary.h"
#include "phone/TwipsBar.h"
#include "phone/frmautodetect.h"
#include "platform/Dialogs.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QTimer>

using platform::MsgBox;
using platform::MsgButtons;
using platform::MsgIcon;
using namespace ui;

const QString frmdetect::kStartCaption = QStringLiteral("Start Auto Detect Connected Phones");
const QString frmdetect::kStopCaption = QStringLiteral("Stop AutoDetecting");

namespace {
constexpr int kBarRestart = 3000;
constexpr int kBarStep = 25;
constexpr int kBarStart = 10;
}  // namespace

frmdetect::frmdetect() : Form(Kind::TopLevel)
{
    // An empty title bar: left empty, the title would be replaced by the program's name.
    setWindowTitle(QStringLiteral(" "));
    setFixedSize(tw(7200), tw(4560));
    setKeepsFocus(true);

    frmad = frame(this, QStringLiteral("Automaticaly Detected Phones"), twips(120, 120, 6960, 3660));
    lstdf = listBox(frmad, twips(240, 360, 6480, 2040));
    lstdf->setSelectionMode(QAbstractItemView::SingleSelection);
    lstdf->setEnabled(false);
    progressbar = new TwipsBar(frmad, QColor(0, 0, 160), 240, 2520, 135, 180);
    progressbar->hide();
    btnstartdf = button(frmad, "btnstartdf", kStartCaption, twips(240, 2850, 3600, 570));
    btnsf = button(frmad, "btnsf", QStringLiteral("Connect To Selected Phone"), twips(3960, 2850, 2760, 570));
    btnsf->hide();
    btnclose = button(this, "btnclose", QStringLiteral("Close Me"), twips(5640, 3900, 1440, 450));
    // Holds the port names; the operator never sees it.
    List1 = listBox(this, twips(8000, 120, 1200, 1200));

    rsttimer = new QTimer(this);
    rsttimer->setInterval(3000);
    progresstimer = new QTimer(this);
    progresstimer->setInterval(1);

    handle(btnstartdf, &KestaButton::Click, &frmdetect::btnstartdf_Click);
    handle(btnsf, &KestaButton::Click, &frmdetect::btnsf_Click);
    handle(btnclose, &KestaButton::Click, &frmdetect::btnclose_Click);
    handle(rsttimer, &QTimer::timeout, &frmdetect::rsttimer_Timer);
    handle(progresstimer, &QTimer::timeout, &frmdetect::progresstimer_Timer);
    lstdf->viewport()->installEventFilter(this);
}

bool frmdetect::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lstdf->viewport() && event->type() == QEvent::MouseButtonDblClick)
        runGuarded([this] { lstdf_DblClick(); });
    return Form::eventFilter(watched, event);
}

void frmdetect::Form_Load()
{
    // A scan stopped in an earlier window may still wait for its last port.
    btnstartdf->setEnabled(!frmautodetect::scanning());
}

void frmdetect::Form_Unload()
{
    rsttimer->stop();
    progresstimer->stop();
    Forms::unload<frmautodetect>();
}

void frmdetect::btnstartdf_Click()
{
    BusyScope busy(this);
    rsttimer->start();
    btnsf->hide();
    try {
        if (btnstartdf->Caption() != kStopCaption) {
            progresstimer->start();
            progressbar->show();
            btnstartdf->setCaption(kStopCaption);
            lstdf->addItem(QStringLiteral("Please Wait !..."));
            lstdf->addItem(QStringLiteral("It may take few minutes"));
            Forms::get<frmautodetect>();
        } else {
            progresstimer->stop();
            rsttimer->stop();
            progressbar->hide();
            progressbar->setWidth(kBarStart);
            btnstartdf->setCaption(kStartCaption);
            lstdf->clear();
            Forms::unload<frmautodetect>();
            // The port being probed still holds the library for a moment.
            if (frmautodetect::scanning())
                btnstartdf->setEnabled(false);
        }
    } catch (...) {
        // A scan cut short leaves the window scanning; the retry timer takes it up.
    }
}

void frmdetect::rsttimer_Timer()
{
    // Ticks that come while a scan waits on a port, or while the program ends, start no scan.
    if (frmautodetect::scanning() || Forms::ending())
        return;
    BusyScope busy(this);
    try {
        if (frmautodetect* scan = Forms::find<frmautodetect>())
            scan->Form_Load();
        else
            Forms::get<frmautodetect>();
    } catch (...) {
        // Cut short again: the next tick tries again, without a box each time.
    }
}

void frmdetect::progresstimer_Timer()
{
    if (progressbar->Width() <= kBarRestart)
        progressbar->setWidth(progressbar->Width() + kBarStep);
    else
        progressbar->setWidth(kBarStart);
}

void frmdetect::btnsf_Click()
{
    BusyScope busy(this);
    const QList<QListWidgetItem*> chosen = lstdf->selectedItems();
    if (chosen.isEmpty()) {
        MsgBox(QStringLiteral("Plese select mobile phone from above list"), MsgButtons::OK, MsgIcon::Critical);
        return;
    }
    const int entry = lstdf->row(chosen.first());

    frmMain& main = Forms::get<frmMain>();
    BusyScope link(&main);
    try {
        main.objsms->Disconnect();
    } catch (...) {
        // Nothing may have been connected; the connect goes ahead.
    }
    main.lblphone->setText(QStringLiteral("No Mobile Connected"));

    const QString port = Module1::DetectedPorts.value(entry);
    main.objsms->setPort(port);
    // Closing either window, or Exit, while the phone is asked cancels the connect.
    const auto wanted = [&] { return !isUnloaded() && !main.isUnloaded() && !Forms::ending(); };
    const bool connected = [&] {
        const SmsLibrary::GoAheadScope asking(*main.objsms, wanted);
        return main.objsms->Connect();
    }();
    // No box holds the program's end, or speaks for a window closed.
    if (!wanted())
        return;
    if (!connected) {
        MsgBox(QStringLiteral("error connecting phone. Please use another phone or Try connecting manually "
                              "using serial port settings."),
               MsgButtons::OK, MsgIcon::Critical);
        return;
    }
    hide();
    try {
        MsgBox(main.objsms->Model() + QStringLiteral(" is connected successfully. Now you can start sending SMS"),
               MsgButtons::OK, MsgIcon::Information);
        main.lblphone->setText(QStringLiteral("Connected To : ") + main.objsms->Model());
        try {
            db::setSettingsPort(port);
        } catch (const db::Error& error) {
            // The phone is connected all the same; only the saving failed.
            MsgBox(QStringLiteral("%1 is connected, but its port %2 could not be saved for the next time the "
                                  "send window opens.\n\nError %3: %4")
                       .arg(main.objsms->Model(), port)
                       .arg(error.number())
                       .arg(error.description()),
                   MsgButtons::OK, MsgIcon::Critical);
        }
    } catch (...) {
        // The reason is shown over the window, which stays open for another try.
        if (!isUnloaded())
            show();
        throw;
    }
    Forms::unload(this);
}

void frmdetect::lstdf_DblClick()
{
    btnsf_Click();
}

void frmdetect::btnclose_Click()
{
    Forms::unload(this);
}
