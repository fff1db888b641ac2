#pragma once

// .xls files: read through FreeXL, written as a compound file of our own.

#include "office/Sheet.h"

#include <QString>

namespace office {

// The cells of the sheet the workbook marks active (else its first worksheet).
Sheet readXls(const QString& path);
// One sheet, "Sheet1"; the file appears whole or not at all.
void writeXls(const QString& path, const Sheet& sheet);

}  // namespace office
