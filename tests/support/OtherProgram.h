#pragma once

// Another program on the same database file: a plain SQLite connection of its
// own, with nothing the program registers on its connection, as the stock
// sqlite3 tool has.

#include <QString>
#include <QStringList>

#include <thread>

struct sqlite3;

class OtherProgram {
public:
    explicit OtherProgram(const QString& path);
    ~OtherProgram();
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    // Runs statements; empty on success, else SQLite's message.
    QString run(const QString& sql);
    // The first column of each row; a failure reads as one row "error: <message>".
    QStringList rows(const QString& sql);

    // Holds the write lock until release(); readers of a write-ahead log go on.
    void lockForWriting() { run(QStringLiteral("BEGIN IMMEDIATE")); }
    // Holds every lock of a rollback-journal file: readers wait too.
    void lockExclusively() { run(QStringLiteral("BEGIN EXCLUSIVE")); }
    void release() { run(QStringLiteral("ROLLBACK")); }

    // Writes for a moment from a connection of its own: returns once it holds
    // the write lock, which it lets go after `milliseconds`.
    void holdWriteLockFor(int milliseconds);

private:
    QString path_;
    sqlite3* db_ = nullptr;
    std::thread holder_;
};
