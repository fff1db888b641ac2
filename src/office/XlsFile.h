#pragma once

// .xls files: the compound file and its Workbook stream, read and written.

#include "office/Sheet.h"

#include <QString>

namespace office {

class ColumnCells;
class ReadMeter;

// The cells of the sheet the workbook marks active (else its first worksheet),
// those of the columns `cells` wants only. Progress is counted in bytes of the
// Workbook stream walked.
void readXls(const QString& path, ColumnCells& cells, ReadMeter& meter);
// The bytes of an .xls file of one sheet, "Sheet1".
QByteArray xlsBytes(const Sheet& sheet);

}  // namespace office
