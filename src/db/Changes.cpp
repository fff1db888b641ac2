/*
 * Collects SQLite's row-change reports on the shared connection as one bit per table, and when a
 * commit goes through it counts a new version for each table whose bit is set. watch hooks the
 * connection, rowChanged marks written_ and rolledBack clears it. committing moves the marks into
 * committed_ and queues one deliver, which clears them and emits the signals. Each Hold raises
 * holds_, so no emission happens until the last Hold is destroyed, and that destructor posts
 * again.
 */
#include "db/Changes.h"

#include <QMetaObject>

#include <sqlite3.h>

#include <utility>

namespace db {

Changes& Changes::instance()
{
    static Changes* changes = new Changes();  // outlives every window that listens
    return *changes;
}

void Changes::watch(sqlite3* handle)
{
    // Marks left from a transaction that never ended are dropped, so they are not counted as part
    // of this connection's first commit.
    written_ = 0;
    sqlite3_update_hook(handle, &Changes::rowChanged, this);
    sqlite3_commit_hook(handle, &Changes::committing, this);
    sqlite3_rollback_hook(handle, &Changes::rolledBack, this);
}

// SQLite calls these inside its statements: they only take note.
void Changes::rowChanged(void* self, int, const char* database, const char* table, long long)
{
    auto& changes = *static_cast<Changes*>(self);
    if (sqlite3_stricmp(database, "main") != 0)
        return;
    if (sqlite3_stricmp(table, "smstable") == 0)
        changes.written_ |= Contacts;
    else if (sqlite3_stricmp(table, "sent_items") == 0)
        changes.written_ |= Templates;
}

int Changes::committing(void* self)
{
    auto& changes = *static_cast<Changes*>(self);
    // A commit that fails after this point changed nothing; a listener that
    // reads again then finds what it shows.
    if (changes.written_ & Contacts)
        ++changes.contactsVersion_;
    if (changes.written_ & Templates)
        ++changes.templatesVersion_;
    changes.committed_ |= changes.written_;
    changes.written_ = 0;
    if (changes.committed_ != 0)
        changes.post();
    // Returning 0 lets the commit go ahead; a nonzero value would make SQLite roll it back
    // instead.
    return 0;
}

void Changes::rolledBack(void* self)
{
    static_cast<Changes*>(self)->written_ = 0;
}

void Changes::post()
{
    if (posted_ || holds_ > 0)
        return;
    posted_ = true;
    // Queued, deliver runs only once control is back in the event loop, and posted_ folds every
    // commit made until then into that one call.
    QMetaObject::invokeMethod(this, &Changes::deliver, Qt::QueuedConnection);
}

void Changes::deliver()
{
    posted_ = false;
    // A Hold taken after the post keeps the marks in committed_; releasing the last Hold posts
    // again.
    if (holds_ > 0)
        return;
    // Taken and cleared in one step, so a commit made by a listener while it handles a signal is
    // kept for a fresh post rather than lost.
    const unsigned told = std::exchange(committed_, 0u);
    if (told & Contacts)
        emit contactsChanged();
    if (told & Templates)
        emit templatesChanged();
}

Changes::Hold::Hold()
{
    ++instance().holds_;
}

Changes::Hold::~Hold()
{
    Changes& changes = instance();
    if (--changes.holds_ == 0 && changes.committed_ != 0)
        changes.post();
}

}  // namespace db
