#pragma once

// .xls files: the compound file and its Workbook stream, read and written.

#include "office/Sheet.h"

#include <QString>

namespace office {

// The cells of the sheet the workbook marks active (else its first worksheet).
Sheet readXls(const QString& path);
// One sheet, "Sheet1"; the file appears whole or not at all.
void writeXls(const QString& path, const Sheet& sheet);

}  // namespace office
