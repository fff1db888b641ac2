#pragma once

// Damage inside an index that the quick check passes over: an entry changed,
// missing or left over makes the lists that walk the index (groups, members
// by name, batches by period or date) show wrong rows or none.

#include <QSqlError>
#include <QStringList>

#include <optional>

class QSqlDatabase;

namespace db {

struct IndexCheck {
    QStringList problems;             // what does not match, in words; empty when all do
    std::optional<QSqlError> failed;  // a read that failed; the check is then incomplete
};

// Compares each index of these tables with its table, entry for row: the
// rowid and the indexed values, as stored. Two scans per index, no lookups,
// so a large phonebook is checked in about the time it takes to read it.
IndexCheck checkIndexes(const QSqlDatabase& database, const QStringList& tables);

}  // namespace db
