/*
 * Registers a SQL function on the shared connection that sleeps for the current micros_, plus a
 * temporary trigger that calls it after each row inserted into smstable. The destructor drops the
 * trigger.
 */
#include "SlowInserts.h"

#include "db/Database.h"
#include "db/Handle.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <gtest/gtest.h>

namespace {

void pause(sqlite3_context* context, int, sqlite3_value**)
{
    // The atomic is read on every row, so setMicros takes effect from the next inserted row, even
    // in the middle of a store.
    const int micros = static_cast<const std::atomic<int>*>(sqlite3_user_data(context))->load();
    if (micros > 0)
        QThread::usleep(micros);
    sqlite3_result_null(context);
}

void run(const QString& statement)
{
    QSqlQuery q(db::connection());
    EXPECT_TRUE(q.exec(statement)) << q.lastError().text().toStdString();
}

}  // namespace

SlowContactInserts::SlowContactInserts(int micros) : micros_(micros)
{
    // The function's user data is &micros_, so the object must outlive every insert that fires the
    // trigger.
    EXPECT_EQ(sqlite3_create_function(db::sqliteHandle(db::connection()), "kesta_test_pause", 0, SQLITE_UTF8,
                                      &micros_, &pause, nullptr, nullptr),
              SQLITE_OK);
    run(QStringLiteral("create temp trigger kesta_test_slowly after insert on smstable "
                       "begin select kesta_test_pause(); end"));
}

SlowContactInserts::~SlowContactInserts()
{
    run(QStringLiteral("drop trigger temp.kesta_test_slowly"));
}
