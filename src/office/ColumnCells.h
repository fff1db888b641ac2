#pragma once

// The cells of some columns of a sheet, kept compactly: an import reads two
// columns of what may be a million rows. Texts are kept once each as UTF-8, a
// shared text once however many cells name it, and their total is bounded, so a
// small workbook made to unpack into far more than it holds is refused with a
// clear reason instead of taking all the memory there is. Empty cells take
// nothing, and no place holds two cells, so what is kept never outgrows a
// sheet's columns, however often a file repeats a cell.

#include "office/Sheet.h"

#include <QString>
#include <QStringView>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace office {

class ColumnCells {
public:
    // The most text kept, as UTF-8: a million rows of long names fit well.
    static constexpr qint64 kMaxTextBytes = 128LL * 1024 * 1024;

    // Keeps the cells of `columns` (from 1; a few: each costs a bit per row of
    // the sheet), or of every column when there are none.
    explicit ColumnCells(std::vector<int> columns = {}, qint64 maxTextBytes = kMaxTextBytes);
    ColumnCells(ColumnCells&&) noexcept;
    ColumnCells& operator=(ColumnCells&&) noexcept;
    ~ColumnCells();

    bool wants(int column) const;

    // A cell of a wanted column; an empty text is a cell with nothing in it.
    // Throws office::Error past the bound, and for a second cell at a place
    // (no writer puts two there: the file is damaged).
    void setText(int row, int column, QStringView text);
    // A cell whose text is shared text number `index`, given later to setSharedText.
    void setShared(int row, int column, quint32 index);

    // The shared texts the cells name, ascending, each once.
    const std::vector<quint32>& sharedIndexes();
    // The text of one of sharedIndexes(); the first missing one, once all given.
    void setSharedText(quint32 index, QStringView text);
    std::optional<quint32> missingShared() const;

    // The end of the read: throws office::Error when two cells of a sheet read
    // whole shared a place.
    void finish();

    // After reading.
    QString cell(int row, int column) const;
    // The last row holding a cell of a wanted column; 0 when none does.
    int lastRow() const;
    // How many texts were longer than a cell holds (kMaxCellText), and kept cut to that.
    int cutTexts() const { return cut_; }
    Sheet toSheet() const;

private:
    struct Cell {
        quint32 row;
        quint16 column;
        bool shared;
        quint32 ref;  // a shared text's number, or an index into texts_
    };
    struct TextRef {
        quint64 at = 0;
        quint32 bytes = 0;
        bool given = false;
    };

    TextRef keep(QStringView text);
    QString textOf(const TextRef& ref) const;
    void place(int row, int column);
    void settle() const;

    std::vector<int> columns_;
    // The places that held a cell, a bit per row for each of columns_.
    std::vector<std::vector<quint64>> placed_;
    qint64 maxTextBytes_;
    qint64 kept_ = 0;
    int cut_ = 0;
    // Cells in the order read until settled: then sorted by place.
    mutable std::deque<Cell> cells_;
    mutable bool settled_ = true;
    std::deque<TextRef> texts_;
    std::vector<quint32> sharedIndexes_;
    std::vector<TextRef> sharedTexts_;  // parallel to sharedIndexes_
    bool sharedListed_ = false;
    std::vector<std::unique_ptr<char[]>> blocks_;
    qint64 blockUsed_ = 0;
};

}  // namespace office
