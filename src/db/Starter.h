#pragma once

#include <QDate>
#include <QString>

namespace db {

// Makes a new, empty database file with the program's tables, the one settings
// row (port "COM1") and one counter reset dated `today`, so a newcomer can send
// at once. Refuses to touch an existing file. Empty result on success, else the reason.
QString createStarterDatabase(const QString& path, const QDate& today = QDate::currentDate());

}  // namespace db
