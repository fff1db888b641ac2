#include "phonebook/LongRead.h"

#include "forms/Forms.h"
#include "platform/Dialogs.h"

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
