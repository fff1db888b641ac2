#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace platform {

// Starts a program without waiting for it; false when it could not be started.
using DetachedLauncher = std::function<bool(const QString& program, const QStringList& arguments)>;

// Tests replace the launcher so nothing is ever logged off or shut down; empty restores the real one.
void setDetachedLauncher(DetachedLauncher launcher);

// The login session the program runs in, as the session manager names it: the
// session its control group lies in (a line of /proc/self/cgroup ending in
// ".../session-<id>.scope"), else `variable` (XDG_SESSION_ID). Empty when neither
// names a valid session.
QString loginSessionFrom(const QByteArray& controlGroups, const QString& variable);

// Where the program's own session is found; tests give their own, empty restores the real one.
using SessionLookup = std::function<QString()>;
void setSessionLookup(SessionLookup lookup);

enum class ShutdownStart { Started, UnknownMode, NoSession, NotStarted };

// Starts, without waiting for it, the command that logs the program's own
// session off ("l") or powers the machine off ("s"), forcing programs to close
// and acting at once. Log-off has no command when that session cannot be found:
// ending every session of the user instead would close more than the program's.
ShutdownStart startShutdownCommand(const QString& mode);

}  // namespace platform
