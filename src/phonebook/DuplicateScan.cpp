#include "phonebook/DuplicateScan.h"

#include "db/Statements.h"

#include <QHash>
#include <QStringView>

#include <algorithm>

namespace {

constexpr qsizetype kKeyLength = 10;
constexpr qint32 kNone = -1;

// The end of a number that decides whether two numbers are one, held in place.
struct NumberEnd {
    quint8 size = 0;
    char16_t units[kKeyLength] = {};

    explicit NumberEnd(QStringView mobile)
    {
        const QStringView end = mobile.right(kKeyLength);
        size = quint8(end.size());
        std::copy(end.utf16(), end.utf16() + end.size(), units);
    }
    bool operator==(const NumberEnd& other) const
    {
        return size == other.size && std::equal(units, units + size, other.units);
    }
};

size_t qHash(const NumberEnd& end, size_t seed = 0)
{
    return qHashBits(end.units, end.size * sizeof(char16_t), seed);
}

}  // namespace

std::vector<Duplicate> findDuplicates()
{
    // First read: ids and numbers only. Each contact (by its row in id order)
    // links to the next one with its number; the first with a number starts a block.
    std::vector<qint32> ids;
    std::vector<qint32> next;
    std::vector<bool> first;
    {
        QHash<NumberEnd, qint32> last;
        db::forEachContactNumber([&](qint32 id, const QString& mobile) {
            const qint32 row = qint32(ids.size());
            ids.push_back(id);
            next.push_back(kNone);
            first.push_back(false);
            if (mobile.isNull())
                return;
            const NumberEnd end(mobile);
            const auto found = last.find(end);
            if (found == last.end()) {
                first.back() = true;
                last.insert(end, row);
            } else {
                next[std::size_t(found.value())] = row;
                found.value() = row;
            }
        });
    }

    // The place in the list of each row that is listed.
    std::vector<qint32> slotOfRow(ids.size(), kNone);
    qint32 listedCount = 0;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (!first[i] || next[i] == kNone)
            continue;
        for (qint32 row = qint32(i); row != kNone; row = next[std::size_t(row)])
            slotOfRow[std::size_t(row)] = listedCount++;
    }
    std::vector<Duplicate> listed(static_cast<std::size_t>(listedCount));
    if (listedCount == 0)
        return listed;

    // Second read, in the same order: only the listed contacts are kept.
    std::size_t row = 0;
    db::forEachContact([&](const db::Contact& c) {
        const std::size_t at = row++;
        if (at >= ids.size() || ids[at] != c.id || slotOfRow[at] == kNone)
            return;
        listed[std::size_t(slotOfRow[at])] = Duplicate{c.id, c.name, c.mobile.right(kKeyLength), c.group};
    });
    return listed;
}
