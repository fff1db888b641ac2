#pragma once

// .xlsx files (Office Open XML): read from the zip container with Qt's XML
// reader, written through libxlsxwriter.

#include "office/Sheet.h"

#include <QString>

namespace office {

class ColumnCells;
class ReadMeter;

// The cells of the sheet the workbook marks active (else its first worksheet),
// those of the columns `cells` wants only; the sheet is streamed, and of its
// shared texts only those the kept cells name are read. Progress is counted in
// bytes unpacked.
void readXlsx(const QString& path, ColumnCells& cells, ReadMeter& meter);
// The bytes of an .xlsx file of one sheet, "Sheet1".
QByteArray xlsxBytes(const Sheet& sheet);

}  // namespace office
