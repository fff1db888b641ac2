#pragma once

// What the button asks of the window that holds it, beyond Qt's own widget services:
// whether the windows are being designed rather than run, timers that belong to a
// window and call a free function, the window under the mouse, and what its events
// and its window's colour look like to the button.

#include "controls/button/ButtonColors.h"

#include <Qt>

class QPoint;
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

// The innermost widget under the mouse pointer, or under a point of the screen, if it is
// one of the program's.
QWidget* windowUnderCursor();
QWidget* windowAt(const QPoint& global);

// The shift state events carry: 1 Shift, 2 Ctrl, 4 Alt.
int shiftState(Qt::KeyboardModifiers modifiers);

// The colour a window is filled with, as a stored colour.
OleColor backColour(const QWidget* window);

}  // namespace ButtonHost
