/*
 * Holds every query the program makes: contacts in smstable, sending batches in sms_counter with
 * side tables of failed and maybe-sent numbers, counter resets, message templates and the settings
 * row. Statement prepares on the shared connection, binds positional values and hands the executed
 * query to Rows. Rows throws on a read error, so each function returns complete results or throws
 * through throwError. Full passes over contacts use Pass on the raw sqlite3 handle instead.
 * ContactBatch keeps a transaction open across calls under an OpenChange, marking its own
 * statements with OpenChange::Own so the connection's authorizer lets them prepare.
 */
#include "db/Statements.h"

#include "db/Changes.h"
#include "db/Database.h"
#include "db/FoldCase.h"
#include "db/Handle.h"
#include "db/OpenChange.h"
#include "db/Transaction.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <algorithm>
#include <limits>
#include <new>
#include <optional>
#include <utility>

namespace db {

namespace {

// Names and texts that ignore letter case (group names, the template duplicate
// test) compare with "collate foldcase": full Unicode case folding, registered
// on the connection. The schema's NOCASE folds A-Z only and stays for the
// stock sqlite3 tool, which knows no other.

// The rows of a statement that ran. A read that fails part way (a damaged
// page, a lock) throws like a failed statement rather than ending the loop,
// so no list ever comes back short.
class Rows {
public:
    explicit Rows(QSqlQuery query) : query_(std::move(query)) {}

    bool next()
    {
        if (query_.next())
            return true;
        // QSqlQuery::next returns false both at the end of the rows and on failure; only a set
        // error means the read broke off.
        if (query_.lastError().isValid())
            throwError(query_.lastError());
        return false;
    }
    QVariant value(int column) const { return query_.value(column); }
    int numRowsAffected() const { return query_.numRowsAffected(); }
    QVariant lastInsertId() const { return query_.lastInsertId(); }

private:
    QSqlQuery query_;
};

// A text is stored as text, even an empty one that was never set: Qt binds a
// null QString as NULL, and no column the lists read may be left null.
QVariant boundValue(const QVariant& value)
{
    // Only a null QString changes. An empty non-null text and every other type pass unchanged, and
    // a typeless QVariant() stays NULL, which is how dateValue and optionalValue still bind NULL.
    if (value.typeId() == QMetaType::QString && value.toString().isNull())
        return QVariant(QStringLiteral(""));
    return value;
}

// Prepares a statement on the shared connection, binds positional values and runs it.
class Statement {
public:
    // Forward-only stops Qt from keeping rows for scrolling back. While an OpenChange is open
    // outside its own steps, the authorizer refuses the statement here, so the error surfaces from
    // prepare.
    explicit Statement(const QString& sql) : query_(connection())
    {
        query_.setForwardOnly(true);
        if (!query_.prepare(sql))
            throwError(query_.lastError());
    }

    Statement& bind(const QVariant& value)
    {
        query_.addBindValue(boundValue(value));
        return *this;
    }

    // Hands the executed query over, so its rows outlive this (spent) statement.
    Rows run()
    {
        if (!query_.exec())
            throwError(query_.lastError());
        // The query is moved out, leaving this Statement spent; each Statement runs once.
        return Rows(std::move(query_));
    }

private:
    QSqlQuery query_;
};

QVariant dateValue(const QDate& date)
{
    // A valid date is stored as "yyyy-MM-dd" text, so text order matches date order for `between`
    // and `order by date`. An invalid date is stored as NULL.
    return date.isValid() ? QVariant(date.toString(Qt::ISODate)) : QVariant();
}

QDate readDate(const QVariant& value)
{
    // NULL or text that is not an ISO date gives an invalid QDate.
    return QDate::fromString(value.toString(), Qt::ISODate);
}

std::optional<qint32> optionalInt(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toInt();
}

QVariant optionalValue(const std::optional<qint32>& value)
{
    return value ? QVariant(*value) : QVariant();
}

// The order must match the indexes readContact reads: 0 id, 1 name, 2 mobile, 3 group. "Mobile
// number" is quoted because the column name holds a space.
const QString kContactColumns = QStringLiteral(R"(id, name, "Mobile number", f1)");

Contact readContact(const Rows& q)
{
    return Contact{q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()};
}

std::vector<Contact> readContacts(Rows q)
{
    std::vector<Contact> contacts;
    while (q.next())
        contacts.push_back(readContact(q));
    return contacts;
}

// The last column tells whether failed numbers wait beside the record (see addBatchFailure).
const QString kBatchColumns = QStringLiteral(
    "id, date, status, counter, frm_counter, msg, grp, not_sent, sms_reset_id, "
    "exists (select 1 from sms_counter_not_sent k where k.batch_id = sms_counter.id)");

// A record's not_sent with the failed numbers kept beside it appended.
QString withKeptFailures(qint32 id, const QString& notSent)
{
    // "-" stands for no numbers. Example: notSent "0701" with kept "0702" and "0703" gives
    // "0701,0702,0703". With nothing kept, "-" stays "-". This runs its own query while the
    // caller's rows are still open.
    QStringList numbers;
    if (notSent != QLatin1String("-"))
        numbers << notSent;
    Rows q = Statement(QStringLiteral("select number from sms_counter_not_sent where batch_id = ? order by id"))
                 .bind(id)
                 .run();
    while (q.next())
        numbers << q.value(0).toString();
    return numbers.isEmpty() ? QStringLiteral("-") : numbers.join(QLatin1Char(','));
}

Batch readBatch(const Rows& q)
{
    Batch b;
    b.id = q.value(0).toInt();
    b.date = readDate(q.value(1));
    b.status = q.value(2).toInt();
    b.counter = q.value(3).toInt();
    b.frmCounter = q.value(4).toInt();
    b.msg = q.value(5).toString();
    b.grp = q.value(6).toString();
    // A NULL column reads as "-", the same as the column's default.
    b.notSent = q.value(7).isNull() ? QStringLiteral("-") : q.value(7).toString();
    b.smsResetId = optionalInt(q.value(8));
    // Column 9 is the exists(...) flag from kBatchColumns, so the extra query runs only for
    // records that have kept failures.
    if (q.value(9).toBool())
        b.notSent = withKeptFailures(b.id, b.notSent);
    return b;
}

std::vector<Batch> readBatches(Rows q)
{
    std::vector<Batch> batches;
    while (q.next())
        batches.push_back(readBatch(q));
    return batches;
}

std::optional<Batch> firstBatch(Rows q)
{
    if (!q.next())
        return std::nullopt;
    return readBatch(q);
}

Reset readReset(const Rows& q)
{
    return Reset{q.value(0).toInt(), readDate(q.value(1)), q.value(2).toInt()};
}

Template readTemplate(const Rows& q)
{
    return Template{q.value(0).toInt(), q.value(1).toString(), readDate(q.value(2))};
}

qint32 insertedId(const Rows& q)
{
    return q.lastInsertId().toInt();
}

}  // namespace

// ---- smstable ------------------------------------------------------------------

QStringList groupList()
{
    // One step along the index per group, not a pass over every contact: each
    // step takes the next name after the last, in the index's NOCASE order.
    Rows q = Statement(QStringLiteral(
                           "with recursive g(f1) as ("
                           "select (select f1 from smstable where f1 is not null order by f1 limit 1) "
                           "union all select (select f1 from smstable where f1 > g.f1 order by f1 limit 1) "
                           "from g where g.f1 is not null) "
                           "select f1 from g where f1 is not null"))
                 .run();
    // The recursive query can return names that differ only in non-ASCII case, such as "ÉTÉ" and
    // "été", because NOCASE treats them as different.
    QStringList groups;
    while (q.next())
        groups << q.value(0).toString();
    // NOCASE folds A-Z only: names that are the same with every letter's case folded are one group.
    const auto before = [](const QString& a, const QString& b) { return compareFolded(a, b) < 0; };
    const auto same = [](const QString& a, const QString& b) { return compareFolded(a, b) == 0; };
    // stable_sort puts names that fold alike next to each other while keeping their NOCASE order.
    // unique then keeps the first of each run, so "ÉTÉ" and "été" become one entry.
    std::stable_sort(groups.begin(), groups.end(), before);
    groups.erase(std::unique(groups.begin(), groups.end(), same), groups.end());
    return groups;
}

std::vector<Contact> contactsOfGroup(const QString& group, ContactOrder order)
{
    QString orderBy;
    switch (order) {
    case ContactOrder::ByName: orderBy = QStringLiteral("name, id"); break;
    case ContactOrder::ByIdDescending: orderBy = QStringLiteral("id desc"); break;
    case ContactOrder::ByGroup: orderBy = QStringLiteral("f1, id"); break;
    }
    // The foldcase match returns every spelling that groupList merged into one group, so the list
    // shown for a group holds all its contacts.
    Statement s(QStringLiteral("select %1 from smstable where f1 = ? collate foldcase order by %2")
                    .arg(kContactColumns, orderBy));
    return readContacts(s.bind(group).run());
}

std::vector<Contact> allContacts()
{
    return readContacts(Statement(QStringLiteral("select %1 from smstable order by id").arg(kContactColumns)).run());
}

std::vector<Contact> allContactsNewestFirst()
{
    return readContacts(
        Statement(QStringLiteral("select %1 from smstable order by id desc").arg(kContactColumns)).run());
}

std::optional<Contact> contactById(qint32 id)
{
    Statement s(QStringLiteral("select %1 from smstable where id = ?").arg(kContactColumns));
    Rows q = s.bind(id).run();
    if (!q.next())
        return std::nullopt;
    return readContact(q);
}

std::vector<Contact> contactsExcept(qint32 id)
{
    Statement s(QStringLiteral("select %1 from smstable where id <> ? order by id").arg(kContactColumns));
    return readContacts(s.bind(id).run());
}

namespace {

// A pass over every contact, read through SQLite itself: Qt copies each value
// into a variant and a string of its own, which costs more than the row.
class Pass {
public:
    // Both failures throw db errors: a closed or non-SQLite connection throws at once, and a
    // failed prepare throws through fail with SQLite's own message.
    explicit Pass(const char* sql) : handle_(sqliteHandle(connection()))
    {
        if (!handle_)
            throw Error(OtherFailure, QStringLiteral("The database is not open."));
        if (sqlite3_prepare_v2(handle_, sql, -1, &statement_, nullptr) != SQLITE_OK)
            fail();
    }
    ~Pass() { sqlite3_finalize(statement_); }
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    // A read that fails part way throws, as Rows does.
    bool next()
    {
        const int result = sqlite3_step(statement_);
        if (result == SQLITE_ROW)
            return true;
        if (result != SQLITE_DONE)
            fail();
        return false;
    }
    qint32 integer(int column) const { return sqlite3_column_int(statement_, column); }
    // Lasts until the next step; null for a missing value. Reading another
    // column of the same row leaves it as it is.
    QStringView text(int column) const
    {
        // NULL gives a null view, while empty text gives a non-null empty view, so callers can
        // tell the two apart.
        if (sqlite3_column_type(statement_, column) == SQLITE_NULL)
            return {};
        // The value is converted to UTF-16. A null result for a column that is not NULL means the
        // conversion ran out of memory.
        const auto* units = static_cast<const char16_t*>(sqlite3_column_text16(statement_, column));
        if (!units)
            throw std::bad_alloc();
        // bytes16 is read after text16, so it counts the converted form. Halving it gives UTF-16
        // units, for example 10 bytes for 5 units.
        return QStringView(units, sqlite3_column_bytes16(statement_, column) / 2);
    }

private:
    [[noreturn]] void fail() const
    {
        // SQLite's message and extended code are wrapped as a statement QSqlError, so callers
        // handle the same kind of error as from Qt's queries.
        throwError(QSqlError(QString(), QString::fromUtf8(sqlite3_errmsg(handle_)), QSqlError::StatementError,
                             QString::number(sqlite3_extended_errcode(handle_))));
    }

    sqlite3* handle_;
    sqlite3_stmt* statement_ = nullptr;
};

}  // namespace

// Each mobile view is valid only during its callback, since the next step overwrites it.
void forEachContactNumber(const std::function<void(qint32 id, QStringView mobile)>& row)
{
    Pass pass(R"(select id, "Mobile number" from smstable order by id)");
    while (pass.next())
        row(pass.integer(0), pass.text(1));
}

// `wanted` is asked before any text is read, so skipped rows never have their texts converted.
void forEachContact(const std::function<bool(qint32 id)>& wanted,
                    const std::function<void(qint32 id, QStringView name, QStringView mobile, QStringView group)>& row)
{
    Pass pass(R"(select id, name, "Mobile number", f1 from smstable order by id)");
    while (pass.next()) {
        const qint32 id = pass.integer(0);
        if (wanted(id))
            row(id, pass.text(1), pass.text(2), pass.text(3));
    }
}

std::vector<Contact> contactsWithNumberEnding(const QString& tail)
{
    // substr counts characters from the right, as whole characters (not halves of
    // a pair); the comparison is exact whatever the column's collation.
    Statement s(QStringLiteral(R"(select %1 from smstable where substr("Mobile number", ?) = ? collate binary )"
                               "order by id")
                    .arg(kContactColumns));
    // A negative start makes substr count from the end: tail "1234" gives substr(column, -4).
    // toUcs4 counts code points, matching SQLite's character count even for characters outside the
    // BMP.
    return readContacts(s.bind(-int(tail.toUcs4().size())).bind(tail).run());
}

namespace {

constexpr qint64 kLastId = std::numeric_limits<qint32>::max();

// `some`: ids were left, only too few for everything to be stored.
Error noIdLeft(bool some = false)
{
    return Error(NoIdLeft, (some ? QStringLiteral("Too few contact ids are left to store them all: ids end at %1. "
                                                  "Nothing was stored.")
                                 : QStringLiteral("No contact id is left: ids end at %1, and that one is in use. "
                                                  "Nothing was stored."))
                               .arg(kLastId));
}

}  // namespace

qint32 nextContactId()
{
    Rows q = Statement(QStringLiteral("select id from smstable order by id desc limit 1")).run();
    // The arithmetic is done in 64 bits so that +1 cannot overflow. An empty table gives 1, and
    // highest id 41 gives 42. When the highest id is the qint32 maximum, next exceeds kLastId and
    // the call throws.
    const qint64 next = q.next() ? q.value(0).toLongLong() + 1 : 1;
    if (next > kLastId)
        throw noIdLeft();
    return qint32(next);
}

void addContact(const Contact& c)
{
    // The id is the caller's, usually taken from nextContactId.
    Statement(QStringLiteral(R"(insert into smstable (id, name, "Mobile number", f1) values (?, ?, ?, ?))"))
        .bind(c.id)
        .bind(c.name)
        .bind(c.mobile)
        .bind(c.group)
        .run();
}

struct ContactBatch::Inserts {
    // The windows read the phonebook again once, when the batch is over.
    Changes::Hold oneChange;

    // Prepared once in the constructor and reused for every add.
    QSqlQuery insert{connection()};
    // While the transaction is open: events may run between two contacts.
    std::optional<OpenChange> open;
    // `added` counts rows inserted in the open transaction; `stored` counts rows already
    // committed.
    int added = 0;
    int stored = 0;
    qint64 nextId = 0;  // 0 until the first contact is added

    // Ends the transaction without keeping any of it.
    void undo()
    {
        // ROLLBACK runs under Own, so the authorizer lets it prepare while the OpenChange is still
        // open. Resetting `open` afterwards ends the change.
        if (open) {
            const OpenChange::Own own;
            QSqlQuery(connection()).exec(QStringLiteral("ROLLBACK"));
            open.reset();
        }
        // Rolled-back rows never reach `stored`.
        added = 0;
    }
};

ContactBatch::ContactBatch() : rows_(std::make_unique<Inserts>())
{
    if (!rows_->insert.prepare(QStringLiteral(R"(insert into smstable (id, name, "Mobile number", f1) values (?, ?, ?, ?))")))
        throwError(rows_->insert.lastError());
}

ContactBatch::~ContactBatch()
{
    // A batch destroyed before finish loses everything added since the last finish.
    rows_->undo();
}

void ContactBatch::add(const QString& name, const QString& mobile, const QString& group)
{
    Inserts& r = *rows_;
    // One Own covers BEGIN, nextContactId's query and the insert. Once `open` is set, a statement
    // outside such a step would be refused.
    const OpenChange::Own own;
    try {
        if (!r.open) {
            execute(QStringLiteral("BEGIN"));
            r.open.emplace();
            // The next id is read once per transaction and then counted up locally, so a slice
            // does not query for each contact.
            r.nextId = nextContactId();
        }
        // Example: with nextId equal to kLastId, that contact is stored. The next add throws
        // noIdLeft(true) and rolls back the whole slice.
        if (r.nextId > kLastId)
            throw noIdLeft(true);
        r.insert.bindValue(0, r.nextId);
        r.insert.bindValue(1, boundValue(name));
        r.insert.bindValue(2, boundValue(mobile));
        r.insert.bindValue(3, boundValue(group));
        if (!r.insert.exec())
            throwError(r.insert.lastError());
    } catch (...) {
        r.undo();
        throw;
    }
    // The counters advance only after a successful insert.
    ++r.nextId;
    ++r.added;
}

void ContactBatch::finish()
{
    Inserts& r = *rows_;
    if (!r.open)
        return;
    // finish marks the insert as done before COMMIT. It stays prepared, so later adds can run it
    // again.
    r.insert.finish();
    {
        const OpenChange::Own own;
        try {
            execute(QStringLiteral("COMMIT"));
        } catch (...) {
            r.undo();
            throw;
        }
    }
    r.open.reset();
    // `stored` accumulates across slices: 500 committed, then 300 committed, gives 800. The next
    // add begins a new transaction.
    r.stored += std::exchange(r.added, 0);
}

void ContactBatch::discard()
{
    rows_->undo();
}

int ContactBatch::stored() const
{
    return rows_->stored;
}

void updateContact(const Contact& c)
{
    Statement(QStringLiteral(R"(update smstable set name = ?, "Mobile number" = ?, f1 = ? where id = ?)"))
        .bind(c.name)
        .bind(c.mobile)
        .bind(c.group)
        .bind(c.id)
        .run();
}

int deleteContact(qint32 id)
{
    // Returns 0 when no contact has that id.
    return Statement(QStringLiteral("delete from smstable where id = ?")).bind(id).run().numRowsAffected();
}

void deleteContacts(const std::vector<qint32>& ids)
{
    // Either every listed contact is deleted or none is; an id that is not present just deletes
    // nothing.
    Transaction all;
    QSqlQuery q(connection());
    if (!q.prepare(QStringLiteral("delete from smstable where id = ?")))
        throwError(q.lastError());
    for (const qint32 id : ids) {
        q.bindValue(0, id);
        if (!q.exec())
            throwError(q.lastError());
    }
    all.commit();
}

int deleteGroup(const QString& group)
{
    // Deletes every case spelling of the group, as contactsOfGroup lists them.
    return Statement(QStringLiteral("delete from smstable where f1 = ? collate foldcase"))
        .bind(group)
        .run()
        .numRowsAffected();
}

void setContactGroup(qint32 id, const QString& group)
{
    Statement(QStringLiteral("update smstable set f1 = ? where id = ?")).bind(group).bind(id).run();
}

// ---- sms_counter -----------------------------------------------------------------

std::optional<Batch> newestBatch()
{
    Statement s(QStringLiteral("select %1 from sms_counter order by id desc limit 1").arg(kBatchColumns));
    return firstBatch(s.run());
}

qint32 addBatch(const NewBatch& b)
{
    // Leaving not_sent out lets the column's default "-" stand.
    QString sql = QStringLiteral(
        "insert into sms_counter (date, status, counter, frm_counter, msg, grp, sms_reset_id%1) "
        "values (?, 1, ?, 0, ?, ?, ?%2)");
    // arg fills %1 and %2. With notSent set, the column and a sixth placeholder are added;
    // otherwise both become empty. status 1 and frm_counter 0 are fixed in the SQL.
    sql = b.notSent ? sql.arg(QStringLiteral(", not_sent"), QStringLiteral(", ?")) : sql.arg(QString(), QString());
    Statement s(sql);
    s.bind(dateValue(b.date)).bind(b.counter).bind(b.msg).bind(b.grp).bind(optionalValue(b.smsResetId));
    if (b.notSent)
        s.bind(*b.notSent);
    return insertedId(s.run());
}

void updateBatch(qint32 id, qint32 counter, const QString& notSent)
{
    // The new list and the removal of the kept numbers are committed together, so the numbers are
    // never shown twice or lost.
    Transaction change;
    Statement(QStringLiteral("update sms_counter set counter = ?, not_sent = ? where id = ?"))
        .bind(counter)
        .bind(notSent)
        .bind(id)
        .run();
    // The whole list is given: numbers kept beside the record are part of it.
    Statement(QStringLiteral("delete from sms_counter_not_sent where batch_id = ?")).bind(id).run();
    change.commit();
}

std::optional<qint64> periodSum(qint32 resetId)
{
    Statement s(QStringLiteral("select sum(counter) from sms_counter where sms_reset_id = ?"));
    Rows q = s.bind(resetId).run();
    // sum over no rows is NULL, returned as nullopt so that "no batches" differs from a total of
    // 0.
    if (!q.next() || q.value(0).isNull())
        return std::nullopt;
    return q.value(0).toLongLong();
}

std::optional<qint64> currentPeriodSum()
{
    const std::optional<Reset> reset = newestReset();
    // With no reset, id 0 is asked for.
    return periodSum(reset ? reset->id : 0);
}

std::vector<Batch> batchesOfPeriod(qint32 resetId)
{
    Statement s(QStringLiteral("select %1 from sms_counter where sms_reset_id = ? order by id desc").arg(kBatchColumns));
    return readBatches(s.bind(resetId).run());
}

std::vector<Batch> batchesBetween(const QDate& from, const QDate& to)
{
    Statement s(
        QStringLiteral("select %1 from sms_counter where date between ? and ? order by id").arg(kBatchColumns));
    return readBatches(s.bind(dateValue(from)).bind(dateValue(to)).run());
}

std::optional<Batch> batchById(qint32 id)
{
    Statement s(QStringLiteral("select %1 from sms_counter where id = ?").arg(kBatchColumns));
    return firstBatch(s.bind(id).run());
}

std::vector<Batch> batchesOfGroup(const QString& group)
{
    Statement s(
        QStringLiteral("select %1 from sms_counter where grp = ? collate foldcase order by date desc, id desc")
            .arg(kBatchColumns));
    return readBatches(s.bind(group).run());
}

void deleteBatch(qint32 id)
{
    // The maybe-sent numbers and the record are removed in one transaction.
    Transaction change;
    Statement(QStringLiteral("delete from sms_counter_maybe_sent where batch_id = ?")).bind(id).run();
    Statement(QStringLiteral("delete from sms_counter where id = ?")).bind(id).run();
    change.commit();
}

void deleteBatchesOfPeriod(qint32 resetId)
{
    // The side rows must go first, because the subquery finds the batch ids only while the
    // sms_counter rows still exist.
    Statement(QStringLiteral("delete from sms_counter_maybe_sent where batch_id in "
                             "(select id from sms_counter where sms_reset_id = ?)"))
        .bind(resetId)
        .run();
    Statement(QStringLiteral("delete from sms_counter where sms_reset_id = ?")).bind(resetId).run();
}

void countBatchSuccess(qint32 id)
{
    // coalesce counts a NULL counter as 0, so NULL becomes 1.
    Statement(QStringLiteral("update sms_counter set counter = coalesce(counter, 0) + 1 where id = ?")).bind(id).run();
}

void addBatchFailure(qint32 id, const QString& number)
{
    // Each failure is a single insert beside the record; readBatch appends these numbers to
    // not_sent when reading.
    Statement(QStringLiteral("insert into sms_counter_not_sent (batch_id, number) values (?, ?)"))
        .bind(id)
        .bind(number)
        .run();
}

void addBatchMaybeSent(qint32 id, const QString& number)
{
    Statement(QStringLiteral("insert into sms_counter_maybe_sent (batch_id, number) values (?, ?)"))
        .bind(id)
        .bind(number)
        .run();
}

QStringList batchMaybeSent(qint32 id)
{
    Rows q = Statement(QStringLiteral("select number from sms_counter_maybe_sent where batch_id = ? order by id"))
                 .bind(id)
                 .run();
    QStringList numbers;
    while (q.next())
        numbers << q.value(0).toString();
    return numbers;
}

void joinBatchFailures(qint32 id)
{
    Transaction change;
    // When no numbers are kept for this batch, there is nothing to join.
    if (!Statement(QStringLiteral("select 1 from sms_counter_not_sent where batch_id = ? limit 1"))
             .bind(id)
             .run()
             .next())
        return;
    // A record deleted meanwhile (by the counter window) only loses its kept numbers.
    if (const std::optional<Batch> batch = batchById(id))
        Statement(QStringLiteral("update sms_counter set not_sent = ? where id = ?")).bind(batch->notSent).bind(id).run();
    // Runs even when the record is gone, so no kept numbers outlive their batch.
    Statement(QStringLiteral("delete from sms_counter_not_sent where batch_id = ?")).bind(id).run();
    change.commit();
}

void joinLeftBatchFailures()
{
    // Both side tables and their batch_id indexes are created when the file's schema lacks them.
    Statement(QStringLiteral("create table if not exists sms_counter_not_sent ("
                             "id integer primary key, batch_id integer not null, number text not null)"))
        .run();
    Statement(QStringLiteral("create index if not exists sms_counter_not_sent_batch "
                             "on sms_counter_not_sent (batch_id)"))
        .run();
    Statement(QStringLiteral("create table if not exists sms_counter_maybe_sent ("
                             "id integer primary key, batch_id integer not null, number text not null)"))
        .run();
    Statement(QStringLiteral("create index if not exists sms_counter_maybe_sent_batch "
                             "on sms_counter_maybe_sent (batch_id)"))
        .run();
    std::vector<qint32> ids;
    // The ids are collected before joining, because joinBatchFailures deletes from the table this
    // query reads.
    Rows q = Statement(QStringLiteral("select distinct batch_id from sms_counter_not_sent")).run();
    while (q.next())
        ids.push_back(q.value(0).toInt());
    for (const qint32 id : ids)
        joinBatchFailures(id);
}

// ---- sms_reset ----------------------------------------------------------------------

std::optional<Reset> newestReset()
{
    Rows q =
        Statement(QStringLiteral("select id, date, counter_id from sms_reset order by id desc limit 1")).run();
    if (!q.next())
        return std::nullopt;
    return readReset(q);
}

std::vector<Reset> allResets()
{
    Rows q = Statement(QStringLiteral("select id, date, counter_id from sms_reset order by id")).run();
    std::vector<Reset> resets;
    while (q.next())
        resets.push_back(readReset(q));
    return resets;
}

qint32 addReset(const QDate& date, qint32 counterId)
{
    Statement s(QStringLiteral("insert into sms_reset (date, counter_id) values (?, ?)"));
    return insertedId(s.bind(dateValue(date)).bind(counterId).run());
}

void deleteReset(qint32 id)
{
    Statement(QStringLiteral("delete from sms_reset where id = ?")).bind(id).run();
}

// ---- sent_items -----------------------------------------------------------------------

QStringList templateTexts()
{
    // Newest first, by id.
    Rows q = Statement(QStringLiteral("select txt_msg from sent_items order by id desc")).run();
    QStringList texts;
    while (q.next())
        texts << q.value(0).toString();
    return texts;
}

std::vector<Template> templates()
{
    Rows q = Statement(QStringLiteral("select id, txt_msg, date from sent_items order by id desc")).run();
    std::vector<Template> list;
    while (q.next())
        list.push_back(readTemplate(q));
    return list;
}

bool templateExists(const QString& text)
{
    // The duplicate test ignores case fully, so "Привет" matches a stored "привет".
    Statement s(QStringLiteral("select 1 from sent_items where txt_msg = ? collate foldcase limit 1"));
    return s.bind(text).run().next();
}

std::optional<Template> templateById(qint32 id)
{
    Statement s(QStringLiteral("select id, txt_msg, date from sent_items where id = ?"));
    Rows q = s.bind(id).run();
    if (!q.next())
        return std::nullopt;
    return readTemplate(q);
}

qint32 addTemplate(const QString& text, const QDate& date)
{
    Statement s(QStringLiteral("insert into sent_items (txt_msg, date) values (?, ?)"));
    return insertedId(s.bind(text).bind(dateValue(date)).run());
}

void updateTemplate(qint32 id, const QString& text)
{
    Statement(QStringLiteral("update sent_items set txt_msg = ? where id = ?")).bind(text).bind(id).run();
}

void deleteTemplate(qint32 id)
{
    Statement(QStringLiteral("delete from sent_items where id = ?")).bind(id).run();
}

// ---- settings ---------------------------------------------------------------------------

QString settingsPort()
{
    Rows q = Statement(QStringLiteral("select port from settings limit 1")).run();
    // A missing row is reported as an error rather than replaced with a default port.
    if (!q.next())
        throw Error(OtherFailure, QStringLiteral("The settings table has no row."));
    return q.value(0).toString();
}

void setSettingsPort(const QString& port)
{
    // The table holds exactly one row; a database without it is not repaired here.
    Rows q = Statement(QStringLiteral("update settings set port = ?")).bind(port).run();
    // No affected row means the table is empty; the update does not insert one.
    if (q.numRowsAffected() < 1)
        throw Error(OtherFailure, QStringLiteral("The settings table has no row."));
}

}  // namespace db
