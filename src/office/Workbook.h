#pragma once

// A workbook as the phonebook uses one: open a file and read its active sheet's
// cells by reference ("AA7"), or make a new one, set cells and save it as .xls
// or .xlsx. Cells are texts, as the spreadsheet shows them.

#include "office/ColumnCells.h"
#include "office/Sheet.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace office {

// A file that cannot be read or written as a workbook, or a bad cell reference.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

struct CellRef {
    int row = 0;     // from 1
    int column = 0;  // from 1 (A)
};

// "A" .. "XFD", either letter case; nullopt for anything else.
std::optional<int> columnNumber(QStringView letters);
QString columnLetters(int column);
// Column letters and a row number ("AA7"); nullopt when it names no cell.
std::optional<CellRef> parseCellRef(QStringView ref);

// A number as a plain decimal, never with an exponent: whole numbers below 10^15
// in full (9876543210, never 9.87654321E+9), others with up to 15 significant
// digits, as a sheet keeps them (1e308 is a 1 and 308 zeros, 1.5e-7 is 0.00000015).
QString numberText(double value);

struct ReadProgress;

// Only the given columns (from 1) of the active sheet, as Workbook::cell gives
// them: what an import reads, kept without the rest of a sheet of any size.
// With `progress`, the read reports how far it got and ends with ReadCancelled
// once the caller cancels it.
ColumnCells readColumns(const QString& path, const std::vector<int>& columns, ReadProgress* progress = nullptr);

class Workbook {
public:
    // A new workbook with one empty sheet.
    Workbook() = default;

    // Reads the sheet the file marks active (else its first worksheet) and
    // closes the file again. .xls (BIFF8) and .xlsx are told apart by content.
    static Workbook open(const QString& path);

    // Cells of the active sheet. A reference that names no cell throws.
    QString cell(const QString& ref) const;
    void setCell(const QString& ref, const QString& text);
    QString cell(int row, int column) const { return sheet_.cell(row, column); }
    void setCell(int row, int column, const QString& text);

    // Writes .xlsx (Office Open XML) when the name ends in .xlsx, else a BIFF8
    // .xls. The file appears whole or not at all.
    void saveAs(const QString& path) const;

    const Sheet& activeSheet() const { return sheet_; }

private:
    explicit Workbook(Sheet sheet) : sheet_(std::move(sheet)) {}

    Sheet sheet_;
};

}  // namespace office
