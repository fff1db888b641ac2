#pragma once

// .xlsx files (Office Open XML): read from the zip container with Qt's XML
// reader, written through libxlsxwriter.

#include "office/Sheet.h"

#include <QString>

namespace office {

// The cells of the sheet the workbook marks active (else its first worksheet).
Sheet readXlsx(const QString& path);
// One sheet, "Sheet1"; the file appears whole or not at all.
void writeXlsx(const QString& path, const Sheet& sheet);

}  // namespace office
