#pragma once

// What the button asks of the window that holds it, beyond Qt's own widget services:
// whether the windows are being designed rather than run, timers that belong to a
// window and call a free function, and the window under the mouse.

class QWidget;

namespace ButtonHost {

// False while the program runs; tests turn it on to see the design-time messages.
bool designMode();
void setDesignMode(bool on);

// A timer of `window` known by `id`: every `milliseconds` it calls `proc` with the
// window and the id. Starting an id that runs restarts it; the timer dies with its window.
using TimerProc = void (*)(QWidget* window, int id);
void setWindowTimer(QWidget* window, int id, int milliseconds, TimerProc proc);
void killWindowTimer(QWidget* window, int id);
bool windowTimerRuns(QWidget* window, int id);

// The innermost widget under the mouse pointer, if it is one of the program's.
QWidget* windowUnderCursor();

}  // namespace ButtonHost
