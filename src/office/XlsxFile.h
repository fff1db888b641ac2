#pragma once

// .xlsx files (Office Open XML): read from the zip container with Qt's XML
// reader, written through libxlsxwriter.

#include "office/Sheet.h"

#include <QString>

namespace office {

// The cells of the sheet the workbook marks active (else its first worksheet).
Sheet readXlsx(const QString& path);
// The bytes of an .xlsx file of one sheet, "Sheet1".
QByteArray xlsxBytes(const Sheet& sheet);

}  // namespace office
