#pragma once

// Tells the open windows that the phonebook or the templates changed, whichever
// step or window changed them: raised by the database connection itself once
// a change to smstable or sent_items is committed, so no writer has to announce
// its writes.

#include <QObject>

struct sqlite3;

namespace db {

class Changes : public QObject {
    Q_OBJECT
public:
    static Changes& instance();

    // Counts the committed changes, at once: a window compares it with the
    // count it last read at to know whether what it shows is still current.
    quint64 contactsVersion() const { return contactsVersion_; }
    quint64 templatesVersion() const { return templatesVersion_; }

    // Watches the shared connection's writes (called when it opens).
    void watch(sqlite3* handle);

    // While one is held (a many-contact import), the signals wait until the
    // last is released; the versions still count every commit.
    class Hold {
    public:
        Hold();
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
    };

signals:
    // Emitted from the event loop, once for any number of commits before it:
    // a listener never runs inside the step that wrote.
    void contactsChanged();
    void templatesChanged();

private:
    Changes() = default;
    enum Table : unsigned { Contacts = 1, Templates = 2 };
    static void rowChanged(void* self, int operation, const char* database, const char* table, long long rowid);
    static int committing(void* self);
    static void rolledBack(void* self);
    void post();
    void deliver();

    unsigned written_ = 0;    // changed in the open transaction
    unsigned committed_ = 0;  // committed, not yet told
    bool posted_ = false;
    int holds_ = 0;
    quint64 contactsVersion_ = 0;
    quint64 templatesVersion_ = 0;
};

}  // namespace db
