#pragma once

// The cells of one worksheet as texts, addressed by row and column from 1;
// an empty cell is simply not there.

#include <QString>

#include <map>

namespace office {

// The largest sheet a workbook may hold (.xlsx; .xls holds less).
inline constexpr int kMaxRows = 1048576;
inline constexpr int kMaxColumns = 16384;
// The longest text a cell holds.
inline constexpr int kMaxCellText = 32767;
// The most sheets a workbook lists (.xls numbers them in 16 bits), and the most
// cell formats a spreadsheet program lets one hold.
inline constexpr int kMaxSheets = 65535;
inline constexpr int kMaxCellFormats = 65490;

class Sheet {
public:
    // Row-major order: row * kMaxColumns + (column - 1).
    using Cells = std::map<quint64, QString>;

    QString cell(int row, int column) const;
    // An empty text empties the cell. Row and column must lie inside the sheet.
    void set(int row, int column, const QString& text);

    const Cells& cells() const { return cells_; }
    static int rowOf(quint64 key) { return int(key / kMaxColumns); }
    static int columnOf(quint64 key) { return int(key % kMaxColumns) + 1; }
    // The last row and column holding a cell; 0 in an empty sheet.
    int lastRow() const;
    int lastColumn() const;

private:
    static quint64 key(int row, int column) { return quint64(row) * kMaxColumns + quint64(column - 1); }

    Cells cells_;
    int lastColumn_ = 0;
};

}  // namespace office
