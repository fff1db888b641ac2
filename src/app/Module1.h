#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

class QAbstractItemView;

// State several windows share, and the few shared procedures. Plain data:
// only the window thread touches it.
namespace Module1 {

// 1 while a group send may go on, 0 while it is paused.
extern quint8 SendingRunning;
// Not 0: leave the group send before its next recipient.
extern qint16 StopSending;
// Set by the scheduler: "" nothing, "l" log off, "s" shut down, after the next send.
extern QString ShutdownMode;
// Ports of the phones automatic detection found.
extern QStringList DetectedPorts;

// The one database connection, opened by Main.
QSqlDatabase DbConnection();

// Thrown to end the program at once (no unload handler runs); Main returns its code.
struct EndProgram {
    int code;
};

// Starts the program: splash, the second-copy refusal, the database. Returns
// nothing when the event loop should run, else the exit code (the reason was shown).
std::optional<int> Main();

// Starts the log-off ("l") or shut-down ("s") command without waiting for it.
// False when it could not be started (or the mode is neither); `why` then says
// so in words for the operator.
bool RunShutdownCommand(const QString& mode, QString* why = nullptr);

// Gives a list a horizontal scroll range of at least `width` pixels.
void SetListHorizontalExtent(QAbstractItemView* list, int width);

// Where the lock that refuses a second copy lives (tests use a folder of their own).
void setInstanceLockPath(const QString& path);
// True when this process is the only running copy; it then keeps the lock until it ends.
bool acquireInstanceLock();
void releaseInstanceLock();

// Back to the start values (tests).
void resetSharedState();

}  // namespace Module1
