#pragma once

// A change whose transaction stays open while window events run: a
// many-contact import stores in slices, and the window repaints between them.
// A statement from anywhere else meanwhile (a timer, a window reading its
// lists again) would join the change and be rolled back with it, or read rows
// that may yet be rolled back. So while a change is open, every statement but
// its own is refused as it is prepared, with db::Error numbered
// ChangeUnderWay: loudly, never silently joining it.

struct sqlite3;

namespace db {

class OpenChange {
public:
    // Installs the refusal on the shared connection (called when it opens).
    static void watch(sqlite3* handle);

    // The change is open from here to the end of the scope.
    OpenChange();
    ~OpenChange();
    OpenChange(const OpenChange&) = delete;
    OpenChange& operator=(const OpenChange&) = delete;

    // A step of the change itself: its statements run. Opened outside a
    // change it has no effect, so a change can begin inside one.
    class Own {
    public:
        Own();
        ~Own();
        Own(const Own&) = delete;
        Own& operator=(const Own&) = delete;
    };
};

}  // namespace db
