/*
 * Gives buttons what they need from their host window: a process-wide design-mode flag, repeating
 * timers per window found again by an object name built from their id, the widget under a point, a
 * modifier bitmask and the window's background colour. Setting the same id again reuses its timer.
 */
#include "controls/button/ButtonHost.h"

#include <QApplication>
#include <QCursor>
#include <QTimer>
#include <QWidget>

namespace ButtonHost {

namespace {

bool& designFlag()
{
    static bool on = false;
    return on;
}

QString timerName(int id)
{
    return QStringLiteral("kb_window_timer_%1").arg(id);
}

QTimer* findTimer(QWidget* window, int id)
{
    return window ? window->findChild<QTimer*>(timerName(id), Qt::FindDirectChildrenOnly) : nullptr;
}

}  // namespace

bool designMode()
{
    return designFlag();
}

void setDesignMode(bool on)
{
    designFlag() = on;
}

void setWindowTimer(QWidget* window, int id, int milliseconds, TimerProc proc)
{
    if (!window || !proc)
        return;
    QTimer* timer = findTimer(window, id);
    if (!timer) {
        // A child of the window, so no tick can come after the window is gone.
        timer = new QTimer(window);
        timer->setObjectName(timerName(id));
    }
    // Dropping the old connection first means restarting an id replaces its proc rather than
    // calling both.
    timer->disconnect();
    QObject::connect(timer, &QTimer::timeout, window, [window, id, proc] { proc(window, id); });
    timer->start(milliseconds);
}

void killWindowTimer(QWidget* window, int id)
{
    // Stopped, not deleted: the timer's own tick may be the caller.
    if (QTimer* timer = findTimer(window, id))
        timer->stop();
}

bool windowTimerRuns(QWidget* window, int id)
{
    const QTimer* timer = findTimer(window, id);
    return timer && timer->isActive();
}

QWidget* windowUnderCursor()
{
    return windowAt(QCursor::pos());
}

QWidget* windowAt(const QPoint& global)
{
    return QApplication::widgetAt(global);
}

int shiftState(Qt::KeyboardModifiers modifiers)
{
    // Shift counts 1, Ctrl 2 and Alt 4, so Shift with Alt gives 5.
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0) |
           (modifiers & Qt::AltModifier ? 4 : 0);
}

OleColor backColour(const QWidget* window)
{
    return ButtonColors::fromQColor(window->palette().color(window->backgroundRole()));
}

}  // namespace ButtonHost
