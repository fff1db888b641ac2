#pragma once

// .xls files: the compound file and its Workbook stream, read and written.

#include "office/Sheet.h"

#include <QString>

namespace office {

// The cells of the sheet the workbook marks active (else its first worksheet).
Sheet readXls(const QString& path);
// The bytes of an .xls file of one sheet, "Sheet1".
QByteArray xlsBytes(const Sheet& sheet);

}  // namespace office
