#include "db/Statements.h"

#include "db/Database.h"
#include "db/Transaction.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace db {

namespace {

[[noreturn]] void raise(const QSqlError& error)
{
    bool numeric = false;
    const int number = error.nativeErrorCode().toInt(&numeric);
    throw Error(numeric && number != 0 ? number : -1, error.text());
}

// A row loop that stopped on an error has not read every row.
void checkEnd(const QSqlQuery& q)
{
    if (q.lastError().isValid())
        raise(q.lastError());
}

// Prepares a statement on the shared connection, binds positional values and runs it.
class Statement {
public:
    explicit Statement(const QString& sql) : query_(connection())
    {
        query_.setForwardOnly(true);
        if (!query_.prepare(sql))
            fail();
    }

    Statement& bind(const QVariant& value)
    {
        query_.addBindValue(value);
        return *this;
    }

    // Hands the executed query over, so its rows outlive this (spent) statement.
    QSqlQuery run()
    {
        if (!query_.exec())
            fail();
        return std::move(query_);
    }

private:
    [[noreturn]] void fail() { raise(query_.lastError()); }

    QSqlQuery query_;
};

QVariant dateValue(const QDate& date)
{
    return date.isValid() ? QVariant(date.toString(Qt::ISODate)) : QVariant();
}

QDate readDate(const QVariant& value)
{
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

const QString kContactColumns = QStringLiteral(R"(id, name, "Mobile number", f1)");

Contact readContact(const QSqlQuery& q)
{
    return Contact{q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()};
}

std::vector<Contact> readContacts(QSqlQuery q)
{
    std::vector<Contact> contacts;
    while (q.next())
        contacts.push_back(readContact(q));
    checkEnd(q);
    return contacts;
}

const QString kBatchColumns =
    QStringLiteral("id, date, status, counter, frm_counter, msg, grp, not_sent, sms_reset_id");

Batch readBatch(const QSqlQuery& q)
{
    Batch b;
    b.id = q.value(0).toInt();
    b.date = readDate(q.value(1));
    b.status = q.value(2).toInt();
    b.counter = q.value(3).toInt();
    b.frmCounter = q.value(4).toInt();
    b.msg = q.value(5).toString();
    b.grp = q.value(6).toString();
    b.notSent = q.value(7).isNull() ? QStringLiteral("-") : q.value(7).toString();
    b.smsResetId = optionalInt(q.value(8));
    return b;
}

std::vector<Batch> readBatches(QSqlQuery q)
{
    std::vector<Batch> batches;
    while (q.next())
        batches.push_back(readBatch(q));
    checkEnd(q);
    return batches;
}

std::optional<Batch> firstBatch(QSqlQuery q)
{
    if (!q.next())
        return std::nullopt;
    return readBatch(q);
}

Reset readReset(const QSqlQuery& q)
{
    return Reset{q.value(0).toInt(), readDate(q.value(1)), q.value(2).toInt()};
}

Template readTemplate(const QSqlQuery& q)
{
    return Template{q.value(0).toInt(), q.value(1).toString(), readDate(q.value(2))};
}

qint32 insertedId(const QSqlQuery& q)
{
    return q.lastInsertId().toInt();
}

}  // namespace

// ---- smstable ------------------------------------------------------------------

QStringList groupList()
{
    QSqlQuery q = Statement(QStringLiteral("select distinct f1 from smstable order by f1")).run();
    QStringList groups;
    while (q.next())
        groups << q.value(0).toString();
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
    Statement s(QStringLiteral("select %1 from smstable where f1 = ? order by %2").arg(kContactColumns, orderBy));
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
    QSqlQuery q = s.bind(id).run();
    if (!q.next())
        return std::nullopt;
    return readContact(q);
}

std::vector<Contact> contactsExcept(qint32 id)
{
    Statement s(QStringLiteral("select %1 from smstable where id <> ? order by id").arg(kContactColumns));
    return readContacts(s.bind(id).run());
}

void forEachContact(const std::function<void(const Contact& contact)>& row)
{
    QSqlQuery q = Statement(QStringLiteral("select %1 from smstable order by id").arg(kContactColumns)).run();
    while (q.next())
        row(readContact(q));
    checkEnd(q);
}

void forEachContactNumber(const std::function<void(qint32 id, const QString& mobile)>& row)
{
    QSqlQuery q = Statement(QStringLiteral(R"(select id, "Mobile number" from smstable order by id)")).run();
    while (q.next())
        row(q.value(0).toInt(), q.value(1).isNull() ? QString() : q.value(1).toString());
    checkEnd(q);
}

std::vector<Contact> contactsWithNumberEnding(const QString& tail)
{
    // substr counts characters from the right, as whole characters (not halves of
    // a pair); the comparison is exact whatever the column's collation.
    Statement s(QStringLiteral(R"(select %1 from smstable where substr("Mobile number", ?) = ? collate binary )"
                               "order by id")
                    .arg(kContactColumns));
    return readContacts(s.bind(-int(tail.toUcs4().size())).bind(tail).run());
}

qint32 nextContactId()
{
    QSqlQuery q = Statement(QStringLiteral("select id from smstable order by id desc limit 1")).run();
    return q.next() ? q.value(0).toInt() + 1 : 1;
}

void addContact(const Contact& c)
{
    Statement(QStringLiteral(R"(insert into smstable (id, name, "Mobile number", f1) values (?, ?, ?, ?))"))
        .bind(c.id)
        .bind(c.name)
        .bind(c.mobile)
        .bind(c.group)
        .run();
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

void deleteContact(qint32 id)
{
    Statement(QStringLiteral("delete from smstable where id = ?")).bind(id).run();
}

void deleteContacts(const std::vector<qint32>& ids)
{
    Transaction all;
    QSqlQuery q(connection());
    if (!q.prepare(QStringLiteral("delete from smstable where id = ?")))
        raise(q.lastError());
    for (const qint32 id : ids) {
        q.bindValue(0, id);
        if (!q.exec())
            raise(q.lastError());
    }
    all.commit();
}

int deleteGroup(const QString& group)
{
    return Statement(QStringLiteral("delete from smstable where f1 = ?")).bind(group).run().numRowsAffected();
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
    sql = b.notSent ? sql.arg(QStringLiteral(", not_sent"), QStringLiteral(", ?")) : sql.arg(QString(), QString());
    Statement s(sql);
    s.bind(dateValue(b.date)).bind(b.counter).bind(b.msg).bind(b.grp).bind(optionalValue(b.smsResetId));
    if (b.notSent)
        s.bind(*b.notSent);
    return insertedId(s.run());
}

void updateBatch(qint32 id, qint32 counter, const QString& notSent)
{
    Statement(QStringLiteral("update sms_counter set counter = ?, not_sent = ? where id = ?"))
        .bind(counter)
        .bind(notSent)
        .bind(id)
        .run();
}

std::optional<qint64> periodSum(qint32 resetId)
{
    Statement s(QStringLiteral("select sum(counter) from sms_counter where sms_reset_id = ?"));
    QSqlQuery q = s.bind(resetId).run();
    if (!q.next() || q.value(0).isNull())
        return std::nullopt;
    return q.value(0).toLongLong();
}

std::optional<qint64> currentPeriodSum()
{
    const std::optional<Reset> reset = newestReset();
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
        QStringLiteral("select %1 from sms_counter where grp = ? order by date desc, id desc").arg(kBatchColumns));
    return readBatches(s.bind(group).run());
}

void deleteBatch(qint32 id)
{
    Statement(QStringLiteral("delete from sms_counter where id = ?")).bind(id).run();
}

void deleteBatchesOfPeriod(qint32 resetId)
{
    Statement(QStringLiteral("delete from sms_counter where sms_reset_id = ?")).bind(resetId).run();
}

void countBatchSuccess(qint32 id)
{
    Statement(QStringLiteral("update sms_counter set counter = coalesce(counter, 0) + 1 where id = ?")).bind(id).run();
}

void addBatchFailure(qint32 id, const QString& number)
{
    Statement(QStringLiteral("update sms_counter set not_sent = case when not_sent is null or not_sent = '-' "
                             "then ? else not_sent || ',' || ? end where id = ?"))
        .bind(number)
        .bind(number)
        .bind(id)
        .run();
}

// ---- sms_reset ----------------------------------------------------------------------

std::optional<Reset> newestReset()
{
    QSqlQuery q =
        Statement(QStringLiteral("select id, date, counter_id from sms_reset order by id desc limit 1")).run();
    if (!q.next())
        return std::nullopt;
    return readReset(q);
}

std::vector<Reset> allResets()
{
    QSqlQuery q = Statement(QStringLiteral("select id, date, counter_id from sms_reset order by id")).run();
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
    QSqlQuery q = Statement(QStringLiteral("select txt_msg from sent_items order by id desc")).run();
    QStringList texts;
    while (q.next())
        texts << q.value(0).toString();
    return texts;
}

std::vector<Template> templates()
{
    QSqlQuery q = Statement(QStringLiteral("select id, txt_msg, date from sent_items order by id desc")).run();
    std::vector<Template> list;
    while (q.next())
        list.push_back(readTemplate(q));
    return list;
}

bool templateExists(const QString& text)
{
    Statement s(QStringLiteral("select 1 from sent_items where txt_msg = ? limit 1"));
    return s.bind(text).run().next();
}

std::optional<Template> templateById(qint32 id)
{
    Statement s(QStringLiteral("select id, txt_msg, date from sent_items where id = ?"));
    QSqlQuery q = s.bind(id).run();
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
    QSqlQuery q = Statement(QStringLiteral("select port from settings limit 1")).run();
    if (!q.next())
        throw Error(-1, QStringLiteral("The settings table has no row."));
    return q.value(0).toString();
}

void setSettingsPort(const QString& port)
{
    // The table holds exactly one row; a database without it is not repaired here.
    QSqlQuery q = Statement(QStringLiteral("update settings set port = ?")).bind(port).run();
    if (q.numRowsAffected() < 1)
        throw Error(-1, QStringLiteral("The settings table has no row."));
}

}  // namespace db
