#include "db/Transaction.h"

#include "db/Database.h"

#include <QSqlError>

namespace db {

Transaction::Transaction()
{
    QSqlDatabase database = connection();
    if (!database.transaction())
        throwError(database.lastError());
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
        throwError(error);
    }
    open_ = false;
}

}  // namespace db
