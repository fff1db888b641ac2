#include "db/Transaction.h"

#include "db/Database.h"

#include <QSqlError>

namespace db {

namespace {

[[noreturn]] void fail(const QSqlError& error)
{
    bool numeric = false;
    const int number = error.nativeErrorCode().toInt(&numeric);
    throw Error(numeric && number != 0 ? number : -1, error.text());
}

}  // namespace

Transaction::Transaction()
{
    QSqlDatabase database = connection();
    if (!database.transaction())
        fail(database.lastError());
    open_ = true;
}

Transaction::~Transaction()
{
    if (open_)
        connection().rollback();
}

void Transaction::commit()
{
    QSqlDatabase database = connection();
    if (!database.commit()) {
        const QSqlError error = database.lastError();
        database.rollback();
        open_ = false;
        fail(error);
    }
    open_ = false;
}

}  // namespace db
