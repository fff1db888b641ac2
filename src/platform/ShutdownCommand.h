#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace platform {

// Starts a program without waiting for it; false when it could not be started.
using DetachedLauncher = std::function<bool(const QString& program, const QStringList& arguments)>;

// Tests replace the launcher so nothing is ever logged off or shut down; empty restores the real one.
void setDetachedLauncher(DetachedLauncher launcher);

// The command line that logs the user off ("l") or powers the machine off ("s"),
// forcing programs to close and acting at once. False for any other mode.
bool shutdownCommandFor(const QString& mode, QString& program, QStringList& arguments);

// Starts that command detached. False when the mode is unknown or the command could not be started.
bool startShutdownCommand(const QString& mode);

}  // namespace platform
