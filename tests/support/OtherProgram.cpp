/*
 * Opens a second SQLite connection to the same file. Its busy timeout is never set, so a lock held
 * elsewhere makes its statements fail at once with SQLite's message. run() executes statement
 * text, and rows() steps a prepared statement. holdWriteLockFor() runs a separate thread with a
 * connection of its own, and the destructor joins that thread before closing the main connection.
 */
#include "OtherProgram.h"

#include <QFile>

#include <sqlite3.h>

#include <chrono>
#include <future>

OtherProgram::OtherProgram(const QString& path) : path_(path)
{
    // Without SQLITE_OPEN_CREATE the file must already exist.
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
}

OtherProgram::~OtherProgram()
{
    // Joined first, so the holder thread has rolled back and closed its connection before this one
    // closes.
    if (holder_.joinable())
        holder_.join();
    sqlite3_close(db_);
}

QString OtherProgram::run(const QString& sql)
{
    char* message = nullptr;
    // sqlite3_exec runs each statement in the text in turn and stops at the first error.
    if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &message) == SQLITE_OK)
        return QString();
    // The message may be null on failure, so the connection's last error is used instead.
    // sqlite3_free accepts null.
    const QString error = QString::fromUtf8(message ? message : sqlite3_errmsg(db_));
    sqlite3_free(message);
    return error;
}

QStringList OtherProgram::rows(const QString& sql)
{
    QStringList result;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
        return {QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db_))};
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW)
        result << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    // Rows read before the failure are kept, and the error row comes after them: two rows, then a
    // lock, gives {first, second, "error: <message>"}.
    if (step != SQLITE_DONE)
        result << QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db_));
    sqlite3_finalize(statement);
    return result;
}

void OtherProgram::holdWriteLockFor(int milliseconds)
{
    // The caller waits on this future, so by the time holdWriteLockFor returns, BEGIN IMMEDIATE
    // has already run in the thread.
    std::promise<void> holding;
    std::future<void> held = holding.get_future();
    holder_ = std::thread([path = QFile::encodeName(path_), milliseconds, holding = std::move(holding)]() mutable {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        // Lets the thread wait up to ten seconds for a lock held elsewhere before beginning.
        sqlite3_busy_timeout(db, 10000);
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        holding.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    });
    held.wait();
}
