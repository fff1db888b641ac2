#include "platform/ShutdownCommand.h"

#include <QProcess>

#include <unistd.h>

namespace platform {

namespace {
DetachedLauncher& launcher()
{
    static DetachedLauncher current;
    return current;
}
}  // namespace

void setDetachedLauncher(DetachedLauncher l)
{
    launcher() = std::move(l);
}

bool shutdownCommandFor(const QString& mode, QString& program, QStringList& arguments)
{
    if (mode == QLatin1String("l")) {
        // Ending the login session closes every program in it at once.
        program = QStringLiteral("loginctl");
        const QString session = qEnvironmentVariable("XDG_SESSION_ID");
        if (!session.isEmpty())
            arguments = {QStringLiteral("terminate-session"), session};
        else
            arguments = {QStringLiteral("terminate-user"), QString::number(::getuid())};
        return true;
    }
    if (mode == QLatin1String("s")) {
        program = QStringLiteral("systemctl");
        arguments = {QStringLiteral("poweroff"), QStringLiteral("--ignore-inhibitors")};
        return true;
    }
    return false;
}

bool startShutdownCommand(const QString& mode)
{
    QString program;
    QStringList arguments;
    if (!shutdownCommandFor(mode, program, arguments))
        return false;
    if (launcher())
        return launcher()(program, arguments);
    return QProcess::startDetached(program, arguments);
}

}  // namespace platform
