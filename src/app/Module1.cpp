#include "app/Module1.h"

#include "forms/Forms.h"
#include "forms/Pictures.h"
#include "app/welcome.h"
#include "db/Database.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/ShutdownCommand.h"
#include "platform/SingleInstance.h"

#include <QApplication>
#include <QDir>
#include <QAbstractItemView>
#include <QScrollBar>
#include <QTimer>

#include <memory>

namespace Module1 {

quint8 SendingRunning = 0;
qint16 StopSending = 0;
QString ShutdownMode;
QStringList DetectedPorts;

namespace {

QString& lockPath()
{
    static QString path = platform::SingleInstance::defaultLockPath();
    return path;
}

std::unique_ptr<platform::SingleInstance>& instanceLock()
{
    static std::unique_ptr<platform::SingleInstance> lock;
    return lock;
}

}  // namespace

QSqlDatabase DbConnection()
{
    return db::connection();
}

std::optional<int> Main()
{
    // Boxes show it too.
    QApplication::setWindowIcon(Pictures::programIcon());
    welcome* splash = nullptr;
    try {
        // Its load handler loads the main window, which refuses a second copy.
        splash = &Forms::get<welcome>();
    } catch (const EndProgram& end) {
        return end.code;
    }
    splash->show();
    SendingRunning = 1;
    const QString path = QDir(platform::programFolder()).filePath(QLatin1String(db::kFileName));
    if (const auto error = db::open(path)) {
        platform::MsgBox(QStringLiteral("KestaSMS cannot start: its database could not be opened.\n\nError %1: %2")
                             .arg(error->number)
                             .arg(error->description),
                         platform::MsgButtons::OK, platform::MsgIcon::Critical);
        return 1;
    }
    // Only now do the splash's seconds count: a tick inside one of the boxes
    // above would unload the splash under them and show the main window.
    splash->Timer1->start();
    return std::nullopt;
}

bool RunShutdownCommand(const QString& mode, QString* why)
{
    const platform::ShutdownStart start = platform::startShutdownCommand(mode);
    if (why && start == platform::ShutdownStart::NoSession)
        *why = QStringLiteral("Log-off is not possible: the login session KestaSMS runs in could not be found.");
    else if (why && start != platform::ShutdownStart::Started)
        *why = QStringLiteral("The log-off or shut-down command could not be started.");
    return start == platform::ShutdownStart::Started;
}

void SetListHorizontalExtent(QAbstractItemView* list, int width)
{
    list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // An extent wider than the list keeps its bar: a bar that came and went with the
    // range would resize the view, which resets the range, which hides the bar, endlessly.
    const bool wider = width > list->width();
    list->setHorizontalScrollBarPolicy(wider ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    list->setProperty("kestaHorizontalExtent", wider ? width : 0);
    QScrollBar* bar = list->horizontalScrollBar();
    // The view recomputes its range from the items whenever they change; widen it again each time.
    auto widen = [list, bar] {
        const int extent = list->property("kestaHorizontalExtent").toInt();
        const int needed = extent - list->viewport()->width();
        if (needed > bar->maximum())
            bar->setRange(bar->minimum(), needed);
    };
    if (!list->property("kestaHorizontalExtentHooked").toBool()) {
        list->setProperty("kestaHorizontalExtentHooked", true);
        QObject::connect(bar, &QScrollBar::rangeChanged, list, widen, Qt::QueuedConnection);
    }
    widen();
}

void setInstanceLockPath(const QString& path)
{
    releaseInstanceLock();
    lockPath() = path;
}

bool acquireInstanceLock()
{
    if (!instanceLock())
        instanceLock() = std::make_unique<platform::SingleInstance>(lockPath());
    return instanceLock()->tryAcquire();
}

void releaseInstanceLock()
{
    instanceLock().reset();
}

void resetSharedState()
{
    SendingRunning = 0;
    StopSending = 0;
    ShutdownMode.clear();
    DetectedPorts.clear();
}

}  // namespace Module1
