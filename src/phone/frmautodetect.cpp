#include "phone/frmautodetect.h"

#include "forms/Forms.h"
#include "app/Module1.h"
#include "controls/button/KestaButton.h"
#include "messaging/frmMain.h"
#include "phone/PortTest.h"
#include "phone/SmsLibrary.h"
#include "phone/TwipsBar.h"
#include "phone/frmdetect.h"

#include <QListWidget>
#include <QTimer>

namespace {

// COM1 is never probed.
constexpr qint32 kFirstPort = 2;
constexpr qint32 kLastPort = 255;

frmautodetect::PortTest& portTest()
{
    static frmautodetect::PortTest test;
    return test;
}

int& running()
{
    static int scans = 0;
    return scans;
}

// Counts a scan as running; once none is, a start button held back for a
// stopped scan still waiting on its port is given back.
class RunningScan {
public:
    RunningScan() { ++running(); }
    ~RunningScan()
    {
        if (--running() == 0) {
            if (frmdetect* window = Forms::find<frmdetect>())
                window->btnstartdf->setEnabled(true);
        }
    }
    RunningScan(const RunningScan&) = delete;
    RunningScan& operator=(const RunningScan&) = delete;
};

}  // namespace

frmautodetect::frmautodetect() : Form(Kind::TopLevel) {}

bool frmautodetect::scanning()
{
    return running() > 0;
}

void frmautodetect::setPortTest(PortTest test)
{
    portTest() = std::move(test);
}

bool frmautodetect::PortExists(qint32 portNumber) const
{
    if (portNumber <= 0)
        return false;
    return portTest() ? portTest()(portNumber) : phone::portExists(portNumber);
}

void frmautodetect::Form_Load()
{
    // Stopping, or closing either window, while the library waits on a port
    // must not destroy what this scan still uses.
    BusyScope self(this);
    const RunningScan counted;
    frmdetect& window = Forms::get<frmdetect>();
    BusyScope shown(&window);
    // Stopped, either window closed, or the program ending.
    const auto stopped = [&] { return isUnloaded() || window.isUnloaded() || Forms::ending(); };

    window.List1->clear();
    for (qint32 n = kFirstPort; n <= kLastPort; ++n) {
        if (PortExists(n))
            window.List1->addItem(QStringLiteral("COM%1").arg(n));
    }

    window.lstdf->clear();
    Module1::DetectedPorts = QStringList{QString()};

    bool found = false;
    const int ports = window.List1->count();
    for (int i = 0; i < ports; ++i) {
        if (stopped()) {
            if (!isUnloaded())
                Forms::unload(this);
            return;
        }
        const QString port = window.List1->item(i)->text();
        frmMain& main = Forms::get<frmMain>();
        BusyScope link(&main);
        SmsLibrary& objsms = *main.objsms;
        objsms.setPort(port);
        const bool answered = [&] {
            // Stop, closing either window, or Exit ends the wait on the port at once.
            const SmsLibrary::GoAheadScope asking(objsms, [&] { return !stopped() && !main.isUnloaded(); });
            return objsms.Connect();
        }();
        if (stopped() || main.isUnloaded()) {
            // A send window closed meanwhile leaves the scan cut short: the retry
            // timer scans again with a new one.
            if (answered)
                objsms.Disconnect();
            if (!isUnloaded())
                Forms::unload(this);
            return;
        }
        if (!answered)
            continue;
        window.lstdf->addItem(QLatin1Char(' ') + objsms.Model() + QStringLiteral(" on ") + port);
        const int entry = window.lstdf->count() - 1;
        while (Module1::DetectedPorts.size() <= entry)
            Module1::DetectedPorts.append(QString());
        Module1::DetectedPorts[entry] = port;
        objsms.Disconnect();
        window.lstdf->setEnabled(true);
        found = true;
    }

    if (found) {
        window.progressbar->hide();
        window.btnsf->show();
    } else {
        window.lstdf->addItem(QStringLiteral("NO Phones Connected"));
    }

    window.btnstartdf->setEnabled(true);
    window.progressbar->hide();
    window.progressbar->setWidth(10);
    window.btnstartdf->setCaption(frmdetect::kStartCaption);
    window.progresstimer->stop();
    window.rsttimer->stop();
    Forms::unload(this);
}
