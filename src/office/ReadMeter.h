#pragma once

// The readers' side of ReadProgress: counts the work done against an estimate of
// the work there is, and ends the read once the caller has cancelled it. Owned by
// one read; only the ReadProgress it reports to is shared with another thread.

#include "office/ReadProgress.h"

#include <algorithm>

namespace office {

class ReadMeter {
public:
    explicit ReadMeter(ReadProgress* progress = nullptr) : progress_(progress) {}

    // The work there is, as now estimated; never less than what is done.
    void setTotal(qint64 total)
    {
        total_ = std::max(total, done_);
        publish();
    }
    void addTotal(qint64 more) { setTotal(total_ + more); }

    // Work done.
    void count(qint64 n)
    {
        done_ += n;
        total_ = std::max(total_, done_);
        publish();
    }
    // The same, then throws ReadCancelled once the caller has cancelled the read.
    void advance(qint64 n)
    {
        count(n);
        check();
    }

    bool cancelled() const { return progress_ && progress_->cancelled.load(std::memory_order_relaxed); }
    void check() const
    {
        if (cancelled())
            throw ReadCancelled();
    }

    // The read is over: all there was is done.
    void finish()
    {
        total_ = done_;
        publish();
    }

    qint64 done() const { return done_; }

private:
    // Total first: a reader of `done` then `total` never sees done past total.
    void publish()
    {
        if (!progress_)
            return;
        progress_->total.store(total_, std::memory_order_relaxed);
        progress_->done.store(done_, std::memory_order_release);
    }

    ReadProgress* progress_;
    qint64 done_ = 0;
    qint64 total_ = 0;
};

}  // namespace office
