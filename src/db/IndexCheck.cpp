#include "db/IndexCheck.h"

#include "db/Handle.h"

#include <QSqlQuery>

#include <utility>
#include <vector>

namespace db {

namespace {

// The rows' fingerprint: the sum of a hash of each row's values. A sum does not
// depend on the order, so the table's rows and the index's entries, read each
// in their own order, give the same sum (and count) when they agree.
struct Fingerprint {
    quint64 sum = 0;
};

quint64 fnv(quint64 hash, const void* bytes, std::size_t length)
{
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < length; ++i)
        hash = (hash ^ p[i]) * 0x100000001b3ULL;
    return hash;
}

// Spreads a row's hash over all 64 bits before it is summed.
quint64 mix(quint64 x)
{
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

void step(sqlite3_context* context, int count, sqlite3_value** values)
{
    auto* print = static_cast<Fingerprint*>(sqlite3_aggregate_context(context, sizeof(Fingerprint)));
    if (!print)
        return sqlite3_result_error_nomem(context);
    quint64 hash = 0xcbf29ce484222325ULL;
    for (int i = 0; i < count; ++i) {
        const unsigned char type = static_cast<unsigned char>(sqlite3_value_type(values[i]));
        hash = fnv(hash, &type, 1);
        switch (type) {
        case SQLITE_INTEGER: {
            const sqlite3_int64 v = sqlite3_value_int64(values[i]);
            hash = fnv(hash, &v, sizeof v);
            break;
        }
        case SQLITE_FLOAT: {
            const double v = sqlite3_value_double(values[i]);
            hash = fnv(hash, &v, sizeof v);
            break;
        }
        case SQLITE_NULL: break;
        default: {  // text (in the file's own encoding) and blobs, byte for byte
            const void* bytes = sqlite3_value_blob(values[i]);
            const int length = sqlite3_value_bytes(values[i]);
            hash = fnv(hash, &length, sizeof length);
            hash = fnv(hash, bytes, std::size_t(length));
            break;
        }
        }
    }
    print->sum += mix(hash);
}

void final(sqlite3_context* context)
{
    const auto* print = static_cast<Fingerprint*>(sqlite3_aggregate_context(context, 0));
    sqlite3_result_int64(context, print ? sqlite3_int64(print->sum) : 0);
}

constexpr const char* kFunction = "kesta_rows";

QString quoted(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

struct Index {
    QString name;
    QStringList columns;  // quoted; empty when the index holds expressions or only some rows
};

// The table's indexes; false (with `error` set) when they cannot be read.
bool indexesOf(const QSqlDatabase& database, const QString& table, std::vector<Index>& indexes,
               std::optional<QSqlError>& error)
{
    QSqlQuery list(database);
    list.setForwardOnly(true);
    list.prepare(QStringLiteral("select name, partial from pragma_index_list(?)"));
    list.addBindValue(table);
    std::vector<std::pair<QString, bool>> found;
    if (list.exec()) {
        while (list.next())
            found.emplace_back(list.value(0).toString(), list.value(1).toBool());
    }
    if (list.lastError().isValid()) {
        error = list.lastError();
        return false;
    }
    for (const auto& [name, partial] : found) {
        QSqlQuery info(database);
        info.setForwardOnly(true);
        info.prepare(QStringLiteral("select cid, name from pragma_index_xinfo(?) where key = 1 order by seqno"));
        info.addBindValue(name);
        Index index{name, {}};
        bool plain = !partial;
        if (info.exec()) {
            while (info.next()) {
                plain = plain && info.value(0).toInt() >= 0;
                index.columns << quoted(info.value(1).toString());
            }
        }
        if (info.lastError().isValid()) {
            error = info.lastError();
            return false;
        }
        if (!plain)
            index.columns.clear();
        indexes.push_back(index);
    }
    return true;
}

// Count and fingerprint of one read; nullopt (with `error` set) when it fails.
std::optional<std::pair<qint64, qint64>> fingerprint(const QSqlDatabase& database, const QString& sql,
                                                      std::optional<QSqlError>& error)
{
    QSqlQuery q(database);
    q.setForwardOnly(true);
    if (q.exec(sql) && q.next())
        return std::pair{q.value(0).toLongLong(), q.value(1).toLongLong()};
    error = q.lastError();
    return std::nullopt;
}

// An index of expressions or of only some rows is left to SQLite's own check
// of its table, which is slower; what it finds wrong, in its words.
QStringList tableProblems(const QSqlDatabase& database, const QString& table, std::optional<QSqlError>& error)
{
    QSqlQuery q(database);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("select * from pragma_integrity_check(?)"));
    q.addBindValue(table);
    QStringList said;
    if (q.exec()) {
        while (q.next())
            said << q.value(0).toString();
    }
    if (q.lastError().isValid())
        error = q.lastError();
    return said == QStringList{QStringLiteral("ok")} ? QStringList() : said;
}

}  // namespace

IndexCheck checkIndexes(const QSqlDatabase& database, const QStringList& tables)
{
    IndexCheck result;
    sqlite3* handle = sqliteHandle(database);
    if (!handle || sqlite3_create_function_v2(handle, kFunction, -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                              nullptr, step, final, nullptr) != SQLITE_OK) {
        result.failed = QSqlError(QStringLiteral("the indexes cannot be checked"), QString(),
                                  QSqlError::ConnectionError);
        return result;
    }
    for (const QString& table : tables) {
        std::vector<Index> indexes;
        if (!indexesOf(database, table, indexes, result.failed))
            return result;
        bool tableChecked = false;
        for (const Index& index : indexes) {
            if (index.columns.isEmpty()) {
                if (!std::exchange(tableChecked, true))
                    result.problems << tableProblems(database, table, result.failed);
                if (result.failed)
                    return result;
                continue;
            }
            const QString values = QStringLiteral("count(*), %1(rowid, %2)")
                                       .arg(QLatin1String(kFunction), index.columns.join(QLatin1Char(',')));
            // NOT INDEXED reads the rows themselves; INDEXED BY only the index's entries.
            const auto rows = fingerprint(
                database, QStringLiteral("select %1 from %2 not indexed").arg(values, quoted(table)), result.failed);
            if (!rows)
                return result;
            const auto entries = fingerprint(
                database, QStringLiteral("select %1 from %2 indexed by %3").arg(values, quoted(table), quoted(index.name)),
                result.failed);
            if (!entries)
                return result;
            if (*rows != *entries)
                result.problems << QStringLiteral("the index %1 does not match its table").arg(index.name);
        }
    }
    return result;
}

}  // namespace db
