#include "platform/ShutdownCommand.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace platform {

namespace {

DetachedLauncher& launcher()
{
    static DetachedLauncher current;
    return current;
}

SessionLookup& sessionLookup()
{
    static SessionLookup current;
    return current;
}

// Session names are letters and digits only, as the session manager makes them;
// anything else (an option, a path) is not passed on.
bool validSession(const QString& id)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9]+$"));
    return name.match(id).hasMatch();
}

QString ownLoginSession()
{
    if (sessionLookup())
        return sessionLookup()();
    QFile groups(QStringLiteral("/proc/self/cgroup"));
    // A small text the kernel makes; read in one go, as the session manager reads it.
    const QByteArray text = groups.open(QIODevice::ReadOnly) ? groups.read(64 * 1024) : QByteArray();
    return loginSessionFrom(text, qEnvironmentVariable("XDG_SESSION_ID"));
}

// The command for a mode; Started when there is one.
ShutdownStart commandFor(const QString& mode, QString& program, QStringList& arguments)
{
    if (mode == QLatin1String("l")) {
        // Ending the login session closes every program in it at once.
        const QString session = ownLoginSession();
        if (session.isEmpty())
            return ShutdownStart::NoSession;
        program = QStringLiteral("loginctl");
        arguments = {QStringLiteral("terminate-session"), session};
        return ShutdownStart::Started;
    }
    if (mode == QLatin1String("s")) {
        program = QStringLiteral("systemctl");
        arguments = {QStringLiteral("poweroff"), QStringLiteral("--ignore-inhibitors")};
        return ShutdownStart::Started;
    }
    return ShutdownStart::UnknownMode;
}

}  // namespace

void setDetachedLauncher(DetachedLauncher l)
{
    launcher() = std::move(l);
}

void setSessionLookup(SessionLookup lookup)
{
    sessionLookup() = std::move(lookup);
}

QString loginSessionFrom(const QByteArray& controlGroups, const QString& variable)
{
    static const QRegularExpression scope(QStringLiteral("/session-([^/]+)\\.scope(?:/|$)"));
    for (const QByteArray& line : controlGroups.split('\n')) {
        // "hierarchy:controllers:path"; the path may itself hold colons.
        const int second = line.indexOf(':', line.indexOf(':') + 1);
        if (second < 0)
            continue;
        const QRegularExpressionMatch match = scope.match(QString::fromUtf8(line.mid(second + 1)));
        if (match.hasMatch() && validSession(match.captured(1)))
            return match.captured(1);
    }
    return validSession(variable) ? variable : QString();
}

ShutdownStart startShutdownCommand(const QString& mode)
{
    QString program;
    QStringList arguments;
    if (const ShutdownStart found = commandFor(mode, program, arguments); found != ShutdownStart::Started)
        return found;
    const bool started = launcher() ? launcher()(program, arguments) : QProcess::startDetached(program, arguments);
    return started ? ShutdownStart::Started : ShutdownStart::NotStarted;
}

}  // namespace platform
