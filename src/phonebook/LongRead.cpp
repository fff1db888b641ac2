#include "phonebook/LongRead.h"

#include "db/Statements.h"
#include "forms/Forms.h"
#include "platform/Dialogs.h"

#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <exception>
#include <thread>

namespace {

class ReadStep final : public platform::LongStep {
public:
    ReadStep(Form& window, office::ReadProgress& progress) : window_(window), progress_(progress) {}

    bool over() override
    {
        // Nothing is kept once the window is gone or the program ends, so the
        // read need not run on.
        if (window_.isUnloaded() || Forms::ending())
            cancel();
        return finished.load(std::memory_order_acquire);
    }
    qint64 done() const override { return progress_.done.load(std::memory_order_relaxed); }
    qint64 total() const override { return progress_.total.load(std::memory_order_relaxed); }
    void cancel() override { progress_.cancelled.store(true); }

    std::atomic<bool> finished{false};

private:
    Form& window_;
    office::ReadProgress& progress_;
};

// How long the window waits at most while a store runs: long enough that
// slicing costs little, short enough to repaint smoothly and hear Cancel.
constexpr qint64 kSliceMs = 25;
// Contacts stored between two looks at the clock.
constexpr int kClockEvery = 64;

class StoreStep final : public platform::LongStep {
public:
    StoreStep(Form& window, const QString& unit, db::ContactBatch& batch, StoreProgress& progress,
              const std::function<bool()>& addNext)
        : window_(window), unit_(unit), batch_(batch), progress_(progress), addNext_(addNext)
    {
    }

    bool over() override
    {
        stopIfUnwanted();
        return ended_;
    }
    qint64 done() const override { return progress_.done; }
    qint64 total() const override { return progress_.total; }
    QString unit() const override { return unit_; }
    // Too late once stored: the contacts are there, and the operator is told so.
    void cancel() override
    {
        if (ended_)
            return;
        cancelled_ = true;
        end();
    }

    // Stores for a slice of time, or to the end.
    void slice()
    {
        if (stopIfUnwanted() || ended_)
            return;
        QElapsedTimer took;
        took.start();
        try {
            for (int n = 1;; ++n) {
                if (!addNext_()) {
                    batch_.finish();
                    ended_ = true;
                    return;
                }
                if (n % kClockEvery == 0 && took.elapsed() >= kSliceMs)
                    return;
            }
        } catch (...) {
            failure_ = std::current_exception();
            end();
        }
    }

    bool cancelled() const { return cancelled_; }
    std::exception_ptr failure() const { return failure_; }

private:
    // Nothing is kept once the window is gone or the program ends.
    bool stopIfUnwanted()
    {
        if (!ended_ && (window_.isUnloaded() || Forms::ending()))
            cancel();
        return cancelled_;
    }
    // Rolled back at once: nothing that runs after this reads or joins the change.
    void end()
    {
        batch_.discard();
        ended_ = true;
    }

    Form& window_;
    QString unit_;
    db::ContactBatch& batch_;
    StoreProgress& progress_;
    const std::function<bool()>& addNext_;
    bool ended_ = false;
    bool cancelled_ = false;
    std::exception_ptr failure_;
};

}  // namespace

LongReadEnd readWhileWaiting(Form& window, const QString& boxText, office::ReadProgress& progress,
                             const std::function<void()>& read)
{
    ReadStep step(window, progress);
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            read();
        } catch (...) {
            failure = std::current_exception();
        }
        step.finished.store(true, std::memory_order_release);
    });
    try {
        platform::dialogs().progressBox(boxText, step);
    } catch (...) {
        // The worker uses what lives on this stack: it ends before the stack goes.
        step.cancel();
        worker.join();
        throw;
    }
    worker.join();
    if (progress.cancelled.load() || window.isUnloaded() || Forms::ending())
        return LongReadEnd::Cancelled;
    if (failure)
        std::rethrow_exception(failure);
    return LongReadEnd::Done;
}

LongReadEnd storeWhileWaiting(Form& window, const QString& boxText, const QString& unit, db::ContactBatch& batch,
                              StoreProgress& progress, const std::function<bool()>& addNext)
{
    StoreStep step(window, unit, batch, progress, addNext);
    // Runs in whatever event loop runs while the box is up, as often as it
    // comes round: the box's own, or one a handler running meanwhile waits in.
    QTimer slices;
    QObject::connect(&slices, &QTimer::timeout, [&] {
        step.slice();
        if (step.over())
            slices.stop();
    });
    slices.start(0);
    try {
        platform::dialogs().progressBox(boxText, step);
    } catch (...) {
        step.cancel();
        throw;
    }
    if (step.cancelled())
        return LongReadEnd::Cancelled;
    if (const std::exception_ptr failure = step.failure())
        std::rethrow_exception(failure);
    return LongReadEnd::Done;
}
