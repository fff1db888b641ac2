/*
 * Groups statements on the shared connection into one BEGIN…COMMIT change, rolling it back in the
 * destructor unless commit ran, and also rolling back when COMMIT itself fails.
 */
#include "db/Transaction.h"

#include "db/Database.h"

#include <QSqlQuery>

namespace db {

Transaction::Transaction()
{
    execute(QStringLiteral("BEGIN"));
    open_ = true;
}

Transaction::~Transaction()
{
    if (open_)
        QSqlQuery(connection()).exec(QStringLiteral("ROLLBACK"));
}

void Transaction::commit()
{
    // Cleared before COMMIT, so the destructor never issues a second ROLLBACK, whether COMMIT
    // succeeds or throws.
    open_ = false;
    try {
        execute(QStringLiteral("COMMIT"));
    } catch (const Error&) {
        QSqlQuery(connection()).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

}  // namespace db
