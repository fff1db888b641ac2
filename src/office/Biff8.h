#pragma once

// The records of an .xls workbook (BIFF8, and BIFF5 for reading): the Workbook
// stream written from sheets of texts, and read back into the texts a sheet shows.

#include "office/Sheet.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace office {

// The most a BIFF8 sheet holds.
inline constexpr int kBiff8MaxRows = 65536;
inline constexpr int kBiff8MaxColumns = 256;

struct NamedSheet {
    QString name;
    const Sheet* sheet = nullptr;
};

// The Workbook stream of sheets whose cells are texts, `active` the sheet
// shown first. Throws office::Error when a sheet is larger than BIFF8 allows.
QByteArray biff8Workbook(const std::vector<NamedSheet>& sheets, int active = 0);

class ByteSource;
class ColumnCells;
class ReadMeter;

// The cells of the sheet the workbook marks active (else its first worksheet),
// those of the columns `cells` wants, as texts: numbers as a sheet shows them,
// dates as yyyy-MM-dd, the cached results of formulas. A damaged stream throws
// office::Error. The stream is read a record at a time, each counted by `meter`.
void biffActiveSheet(ByteSource& stream, ColumnCells& cells, ReadMeter& meter);
void biffActiveSheet(const QByteArray& stream, ColumnCells& cells);

}  // namespace office
