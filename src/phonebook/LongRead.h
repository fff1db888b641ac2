#pragma once

// A long read of a file the operator chose (a workbook, a folder of vCards):
// it runs on a worker thread while the window waits behind a progress box,
// so the window repaints and the operator can cancel. The read touches no
// widget and no database; what it gives is stored by the window afterwards,
// as a long store: on the window thread, which the database connection
// belongs to, a slice at a time behind a progress box of its own.

#include "office/ReadProgress.h"

#include <QString>

#include <functional>

class Form;

namespace db {
class ContactBatch;
}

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

// How far a long store got: done of total, in the units the box names.
struct StoreProgress {
    qint64 done = 0;
    qint64 total = 0;
};

// Calls `addNext` until it returns false, then finishes `batch`: all the
// contacts it added are stored, in one change. Between slices of a few
// hundredths of a second the window's events run: it repaints, the box's
// Cancel is heard, timers fire (and find a box up). Cancelled by the operator,
// or because the window was unloaded or the program ends meanwhile: the batch
// is rolled back at once, and nothing is stored. An error thrown by `addNext`
// or the commit is thrown here, the batch rolled back. `unit` names what
// `progress` counts ("rows").
LongReadEnd storeWhileWaiting(Form& window, const QString& boxText, const QString& unit, db::ContactBatch& batch,
                              StoreProgress& progress, const std::function<bool()>& addNext);
