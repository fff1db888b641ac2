#pragma once

#include <atomic>

// While one lives, each contact stored through the shared connection takes
// at least `micros` more (a temporary trigger): a long store then runs over
// several of the window's slices however fast the machine is.
class SlowContactInserts {
public:
    explicit SlowContactInserts(int micros);
    ~SlowContactInserts();
    SlowContactInserts(const SlowContactInserts&) = delete;
    SlowContactInserts& operator=(const SlowContactInserts&) = delete;

    // 0: no slower than usual from now on.
    void setMicros(int micros) { micros_ = micros; }

private:
    std::atomic<int> micros_;
};
