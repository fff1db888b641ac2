#pragma once

// Letter case as the program ignores it: full Unicode case folding, so "ПРИВЕТ"
// and "привет", "Émile" and "émile", "STRASSE" and "straße" are one text.

#include <QString>
#include <QStringView>

class QSqlDatabase;

namespace db {

// The collation statements name where case must not matter ("... = ? collate foldcase").
// It lives on the connection only: the file's own schema keeps SQLite's NOCASE,
// so the stock sqlite3 tool reads and writes it as before.
inline constexpr const char* kFoldCaseCollation = "foldcase";

// Texts ordered by their folded characters, as the collation orders them:
// negative when a comes first, 0 when they are the same text but for case.
int compareFolded(QStringView a, QStringView b);

// Registers the collation on an open connection; false when that cannot be done.
bool registerFoldCase(const QSqlDatabase& database);

}  // namespace db
