/*
 * Stores the results of a vCard scan compactly and shows them in a list view. keep copies each
 * text into char16_t blocks of 1M characters and returns its place as one offset across all
 * blocks. add keeps each run of equal names once and packs the number's offset, name index, length
 * and tick into an Entry. The model builds a row's display text from these only when asked, and
 * lets the tick be toggled.
 */
#include "phonebook/VcfList.h"

#include <algorithm>
#include <cstring>

namespace {

// Texts never straddle two blocks; a line is cut far shorter than a block.
constexpr qsizetype kBlockChars = qsizetype(1) << 20;

}  // namespace

VcfEntries::Text VcfEntries::keep(const QString& text)
{
    // A text longer than a block is cut to kBlockChars characters.
    const qsizetype length = std::min(text.size(), kBlockChars);
    // A text that does not fit in what is left of the last block starts a new block, and the rest
    // of the old block stays unused.
    if (blocks_.empty() || used_ + length > kBlockChars) {
        // Left unfilled: only the part written to takes memory.
        blocks_.push_back(std::unique_ptr<char16_t[]>(new char16_t[std::size_t(kBlockChars)]));
        used_ = 0;
    }
    std::memcpy(blocks_.back().get() + used_, text.utf16(), std::size_t(length) * sizeof(char16_t));
    // For example, with kBlockChars = 1048576, a text placed in block index 2 at used_ 10 gets at
    // = 2097162.
    const Text kept{quint64(blocks_.size() - 1) * quint64(kBlockChars) + quint64(used_), quint32(length)};
    used_ += length;
    return kept;
}

QString VcfEntries::textOf(quint64 at, quint32 length) const
{
    // Division and remainder undo keep's offset: 2097162 goes back to block 2, position 10.
    const char16_t* block = blocks_[std::size_t(at / quint64(kBlockChars))].get();
    return QString(reinterpret_cast<const QChar*>(block + at % quint64(kBlockChars)), qsizetype(length));
}

void VcfEntries::add(const QString& name, const QString& number)
{
    // Only consecutive equal names share one Text. A name seen earlier, but not in the entry just
    // before, is stored again.
    if (names_.empty() || name != lastName_) {
        names_.push_back(keep(name));
        lastName_ = name;
    }
    const Text kept = keep(number);
    // Every new entry starts ticked. numberLength has 31 bits, enough for any text keep can
    // return.
    entries_.push_back(Entry{kept.at, quint32(names_.size() - 1), kept.length, 1});
}

QString VcfEntries::name(qsizetype index) const
{
    const Text& text = names_[entries_[std::size_t(index)].name];
    return textOf(text.at, text.length);
}

QString VcfEntries::number(qsizetype index) const
{
    const Entry& entry = entries_[std::size_t(index)];
    return textOf(entry.number, entry.numberLength);
}

void VcfListModel::replace(VcfEntries entries)
{
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
}

int VcfListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(entries_.size());
}

QVariant VcfListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= entries_.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        // This text is built from the blocks on every call, and nothing is cached per row.
        return entries_.name(index.row()) + QStringLiteral("---->") + entries_.number(index.row());
    case Qt::CheckStateRole:
        return entries_.ticked(index.row()) ? Qt::Checked : Qt::Unchecked;
    default:
        return {};
    }
}

bool VcfListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= entries_.size())
        return false;
    // Any value other than Qt::Checked, PartiallyChecked included, clears the tick.
    entries_.setTicked(index.row(), value.toInt() == Qt::Checked);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags VcfListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}
