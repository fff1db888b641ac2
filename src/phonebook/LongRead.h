#pragma once

// A long read of a file the operator chose (a workbook, a folder of vCards):
// it runs on a worker thread while the window waits behind a progress box,
// so the window repaints and the operator can cancel. The read touches no
// widget and no database; what it gives is stored by the window afterwards.

#include "office/ReadProgress.h"

#include <QString>

#include <functional>

class Form;

enum class LongReadEnd {
    Done,
    // By the operator, or because the window was unloaded or the program
    // ends meanwhile: whatever the read gave is to be dropped.
    Cancelled,
};

// Runs `read` on a worker thread and returns once it has ended; an error it
// throws is thrown here (unless the read was cancelled). `boxText` names what
// is read. `read` should watch `progress.cancelled` and report how far it got.
LongReadEnd readWhileWaiting(Form& window, const QString& boxText, office::ReadProgress& progress,
                             const std::function<void()>& read);
