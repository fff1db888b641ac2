#pragma once

// How far a long workbook read has got, and the caller's wish to stop it. The
// read may run on another thread than the window that shows its progress, so
// both sides only touch these atomics.

#include "office/Workbook.h"

#include <QtGlobal>

#include <atomic>

namespace office {

struct ReadProgress {
    // Work done and the work there is, in the reader's own units (bytes of
    // input); total is 0 while unknown.
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{0};
    // Set by the caller; the read then ends soon with ReadCancelled.
    std::atomic<bool> cancelled{false};
};

// A read that ended because the caller cancelled it: nothing of it is kept.
class ReadCancelled : public Error {
public:
    ReadCancelled() : Error(QStringLiteral("The read was cancelled.")) {}
};

}  // namespace office
