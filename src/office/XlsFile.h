#pragma once

// .xls files: the compound file and its Workbook stream, read and written.

#include "office/Sheet.h"

#include <QString>

namespace office {

class ColumnCells;

// The cells of the sheet the workbook marks active (else its first worksheet),
// those of the columns `cells` wants only.
void readXls(const QString& path, ColumnCells& cells);
// The bytes of an .xls file of one sheet, "Sheet1".
QByteArray xlsBytes(const Sheet& sheet);

}  // namespace office
