/*
 * Keeps the cells of the wanted columns as small records in read order. Each text is copied once
 * as UTF-8 into 1 MB blocks and found again by a 64-bit offset. A shared cell keeps only its
 * shared-text number, which is filled in when setSharedText is called for an entry of
 * sharedIndexes(). The first query (cell, lastRow, toSheet, finish) sorts the records by row and
 * then column, and later lookups use binary search. The calls go in this order: set cells, list
 * the shared indexes and give their texts, finish, then query.
 */
#include "office/ColumnCells.h"

#include "office/Workbook.h"

#include <algorithm>
#include <cstring>
#include <tuple>

namespace office {

namespace {

// Texts are kept in blocks of this size; a cell's text (at most 32,767
// characters, three bytes each at most) always fits one.
constexpr qint64 kBlockBytes = 1024 * 1024;

[[noreturn]] void twoCellsAt(int row, int column)
{
    throw Error(QStringLiteral("The workbook cannot be read: it is damaged (two cells at %1%2).")
                    .arg(columnLetters(column))
                    .arg(row));
}

}  // namespace

ColumnCells::ColumnCells(std::vector<int> columns, qint64 maxTextBytes)
    : columns_(std::move(columns)), placed_(columns_.size()), maxTextBytes_(maxTextBytes)
{
}

ColumnCells::ColumnCells(ColumnCells&&) noexcept = default;
ColumnCells& ColumnCells::operator=(ColumnCells&&) noexcept = default;
ColumnCells::~ColumnCells() = default;

bool ColumnCells::wants(int column) const
{
    return columns_.empty() || std::find(columns_.begin(), columns_.end(), column) != columns_.end();
}

ColumnCells::TextRef ColumnCells::keep(QStringView text)
{
    if (text.size() > kMaxCellText)
        ++cut_;
    // kMaxCellText counts UTF-16 units, so the cut text is at most three UTF-8 bytes per unit and
    // fits in one block.
    const QByteArray utf8 = text.left(kMaxCellText).toUtf8();
    kept_ += utf8.size();
    // The total is checked before any copy, so the text that crosses the bound allocates nothing.
    if (kept_ > maxTextBytes_)
        throw Error(QStringLiteral("The workbook holds more text in the columns read than can be imported at once "
                                   "(more than %1 MB).")
                        .arg(maxTextBytes_ >> 20));
    // A text that does not fit what is left of the current block starts a new block and leaves
    // that tail unused. No text ever spans two blocks, and textOf relies on this.
    if (blocks_.empty() || blockUsed_ + utf8.size() > kBlockBytes) {
        blocks_.push_back(std::unique_ptr<char[]>(new char[std::size_t(kBlockBytes)]));  // left unfilled
        blockUsed_ = 0;
    }
    TextRef ref;
    // For example, block index 2 with 100 bytes used gives at = 2 × 1,048,576 + 100 = 2,097,252.
    // textOf divides by the block size to get back block 2 and offset 100.
    ref.at = quint64(blocks_.size() - 1) * kBlockBytes + quint64(blockUsed_);
    ref.bytes = quint32(utf8.size());
    ref.given = true;
    std::memcpy(blocks_.back().get() + blockUsed_, utf8.constData(), std::size_t(utf8.size()));
    blockUsed_ += utf8.size();
    return ref;
}

QString ColumnCells::textOf(const TextRef& ref) const
{
    // An empty kept text, or a given empty shared text (TextRef{} with given set), reads as a null
    // QString.
    if (ref.bytes == 0)
        return QString();
    return QString::fromUtf8(blocks_[ref.at / kBlockBytes].get() + ref.at % kBlockBytes, qsizetype(ref.bytes));
}

void ColumnCells::place(int row, int column)
{
    // When every column is wanted, placed_ has no rows to index, so nothing is marked here.
    if (columns_.empty())
        return;  // every column: finish() finds two cells at one place among those kept
    const auto at = std::find(columns_.begin(), columns_.end(), column);
    // setText and setShared call wants() first, so find always succeeds here.
    std::vector<quint64>& rows = placed_[std::size_t(at - columns_.begin())];
    // For example, row 130 is word 2, bit 2 (130 % 64). The vector grows only as far as the
    // highest row seen.
    const std::size_t word = std::size_t(row) / 64;
    const quint64 bit = quint64(1) << (row % 64);
    if (word >= rows.size())
        rows.resize(word + 1);
    if (rows[word] & bit)
        twoCellsAt(row, column);
    rows[word] |= bit;
}

void ColumnCells::setText(int row, int column, QStringView text)
{
    if (!wants(column))
        return;
    place(row, column);
    // An empty cell is still marked as placed, so a later cell at the same place is refused, but
    // it stores no record.
    if (text.isEmpty())
        return;
    texts_.push_back(keep(text));
    cells_.push_back(Cell{quint32(row), quint16(column), false, quint32(texts_.size() - 1)});
    settled_ = false;
}

void ColumnCells::setShared(int row, int column, quint32 index)
{
    if (!wants(column))
        return;
    place(row, column);
    cells_.push_back(Cell{quint32(row), quint16(column), true, index});
    settled_ = false;
    // A new shared number makes the listed indexes stale, and the next sharedIndexes() rebuilds
    // them.
    sharedListed_ = false;
}

const std::vector<quint32>& ColumnCells::sharedIndexes()
{
    if (!sharedListed_) {
        sharedIndexes_.clear();
        for (const Cell& c : cells_) {
            if (c.shared)
                sharedIndexes_.push_back(c.ref);
        }
        std::sort(sharedIndexes_.begin(), sharedIndexes_.end());
        sharedIndexes_.erase(std::unique(sharedIndexes_.begin(), sharedIndexes_.end()), sharedIndexes_.end());
        sharedIndexes_.shrink_to_fit();
        // Rebuilding the list discards every shared text already given. setShared calls must
        // therefore all come before the setSharedText calls.
        sharedTexts_.assign(sharedIndexes_.size(), TextRef{});
        sharedListed_ = true;
    }
    return sharedIndexes_;
}

void ColumnCells::setSharedText(quint32 index, QStringView text)
{
    // Makes sure the list is current. A number that no kept cell names is ignored.
    sharedIndexes();
    const auto found = std::lower_bound(sharedIndexes_.begin(), sharedIndexes_.end(), index);
    if (found == sharedIndexes_.end() || *found != index)
        return;
    TextRef ref = text.isEmpty() ? TextRef{} : keep(text);
    // given is set even for an empty text, so missingShared does not report it.
    ref.given = true;
    sharedTexts_[std::size_t(found - sharedIndexes_.begin())] = ref;
}

std::optional<quint32> ColumnCells::missingShared() const
{
    for (std::size_t i = 0; i < sharedTexts_.size(); ++i) {
        if (!sharedTexts_[i].given)
            return sharedIndexes_[i];
    }
    return std::nullopt;
}

void ColumnCells::settle() const
{
    if (settled_)
        return;
    // The stable sort keeps two cells at one place next to each other in read order, which is what
    // finish's adjacent_find needs.
    std::stable_sort(cells_.begin(), cells_.end(),
                     [](const Cell& a, const Cell& b) { return std::tie(a.row, a.column) < std::tie(b.row, b.column); });
    settled_ = true;
}

void ColumnCells::finish()
{
    settle();
    const auto same = std::adjacent_find(cells_.begin(), cells_.end(), [](const Cell& a, const Cell& b) {
        return a.row == b.row && a.column == b.column;
    });
    if (same != cells_.end())
        twoCellsAt(int(same->row), int(same->column));
}

QString ColumnCells::cell(int row, int column) const
{
    settle();
    const Cell wanted{quint32(row), quint16(column), false, 0};
    const auto found = std::lower_bound(cells_.begin(), cells_.end(), wanted, [](const Cell& a, const Cell& b) {
        return std::tie(a.row, a.column) < std::tie(b.row, b.column);
    });
    if (found == cells_.end() || found->row != quint32(row) || found->column != quint16(column))
        return QString();
    if (!found->shared)
        return textOf(texts_[found->ref]);
    // If sharedIndexes() was never called after the cells were set, the list is empty and a shared
    // cell reads as empty.
    const auto index = std::lower_bound(sharedIndexes_.begin(), sharedIndexes_.end(), found->ref);
    if (index == sharedIndexes_.end() || *index != found->ref)
        return QString();
    return textOf(sharedTexts_[std::size_t(index - sharedIndexes_.begin())]);
}

int ColumnCells::lastRow() const
{
    settle();
    return cells_.empty() ? 0 : int(cells_.back().row);
}

Sheet ColumnCells::toSheet() const
{
    settle();
    Sheet sheet;
    for (const Cell& c : cells_)
        sheet.set(int(c.row), int(c.column), cell(int(c.row), int(c.column)));
    return sheet;
}

}  // namespace office
