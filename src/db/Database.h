#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <optional>
#include <stdexcept>

namespace db {

// The database file's name in the program's folder.
inline constexpr const char* kFileName = "vndlsms.dll";
// Qt's name for the one shared connection.
inline constexpr const char* kConnectionName = "DbConnection";

// What is wrong with the database file, as the operator is told: why it could
// not be opened, and why a read or write failed later. One list, so a number
// means the same at start-up and while the program runs.
enum ErrorNumber {
    FileNotFound = 1,
    NotADatabase = 2,    // an empty file included
    MissingTable = 3,
    CannotOpen = 4,
    Damaged = 5,
    Locked = 6,          // another program holds it
    ReadOnlyFile = 7,    // or a file SQLite keeps beside it
    ReadOnlyFolder = 8,  // its journal cannot be made beside it
    DiskFull = 9,
    NoIdLeft = 10,       // contact ids end at 2147483647
    OtherFailure = 11,   // SQLite's own message says which
    ChangeUnderWay = 12,  // refused while an import stores its contacts (see OpenChange)
};

// How long a statement waits for another program's lock before it fails.
inline constexpr int kBusyTimeoutMs = 5000;

struct OpenError {
    int number = 0;
    QString description;
};

// Opens the shared connection on an existing database file. Never creates a file:
// a missing file, a file that is not a database, a damaged one, one without the
// program's tables, one another program holds, and one that cannot be written
// (the file, a file beside it, or the folder its journal goes to) are each a
// failed open, which leaves nothing behind. Once open, every change is in the
// file itself when its statement returns (a file in write-ahead-log mode is
// brought back to a rollback journal).
std::optional<OpenError> open(const QString& path);
void close();
bool isOpen();

// The lock wait of the shared connection and of later opens (tests shorten it).
void setBusyTimeout(int milliseconds);

// The shared connection (DbConnection).
QSqlDatabase connection();

// Why the program must not write a file the operator chose (an export) at
// `path`: it is the open database file or one SQLite keeps beside it
// (-journal, -wal, -shm), known by what the file is after following links,
// whatever it is named; a file not there yet, by its name in its real folder.
// nullopt when it is none of them.
std::optional<QString> databaseFileAt(const QString& path);

// A failed statement: the operation stops and the window tells the operator.
// Its number is one of ErrorNumber; its description names the cause, or
// gives SQLite's own message.
class Error : public std::runtime_error {
public:
    Error(int number, const QString& description);
    int number() const { return number_; }
    QString description() const { return QString::fromStdString(what()); }

private:
    int number_;
};

// Throws a failed statement's error as db::Error.
[[noreturn]] void throwError(const QSqlError& error);

// A failed statement's reason in words: what the driver was doing, then
// SQLite's own message ("Unable to execute statement: disk I/O error").
QString reasonOf(const QSqlError& error);

// Runs a statement without values (BEGIN, COMMIT ...) on the shared
// connection; throws db::Error. A failed COMMIT keeps its reason this way,
// which QSqlDatabase::commit() drops.
void execute(const QString& statement);

}  // namespace db
