#pragma once

// The window of a box: a title bar with a close button only, and a fixed size.
// A box minimised out of sight would leave the program waiting for an answer
// nobody can give.

class QWidget;

namespace platform {

// Called as a box shows, before the window system has it: fixes its size, and
// tells the window manager what the flags alone do not tell every one.
void readyBoxWindow(QWidget* box);

}  // namespace platform
