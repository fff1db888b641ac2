#include "office/Sheet.h"

#include <algorithm>

namespace office {

QString Sheet::cell(int row, int column) const
{
    const auto found = cells_.find(key(row, column));
    return found == cells_.end() ? QString() : found->second;
}

void Sheet::set(int row, int column, const QString& text)
{
    if (text.isEmpty()) {
        cells_.erase(key(row, column));
        return;
    }
    // Cells mostly come in order, so the end is the usual place.
    const quint64 k = key(row, column);
    if (!cells_.empty() && cells_.rbegin()->first < k)
        cells_.emplace_hint(cells_.end(), k, text);
    else
        cells_[k] = text;
    lastColumn_ = std::max(lastColumn_, column);
}

int Sheet::lastRow() const
{
    return cells_.empty() ? 0 : rowOf(cells_.rbegin()->first);
}

int Sheet::lastColumn() const
{
    // Kept as a high-water mark: emptying a cell never shrinks it, which only
    // makes a written sheet's stated size a little larger than needed.
    return cells_.empty() ? 0 : lastColumn_;
}

}  // namespace office
