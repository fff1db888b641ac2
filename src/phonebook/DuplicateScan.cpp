#include "phonebook/DuplicateScan.h"

#include "db/Statements.h"

#include <QHash>
#include <QStringView>

#include <algorithm>

namespace {

constexpr qsizetype kKeyLength = 10;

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
    QString text() const { return QString(reinterpret_cast<const QChar*>(units), size); }
    bool operator==(const NumberEnd& other) const
    {
        return size == other.size && std::equal(units, units + size, other.units);
    }
};

size_t qHash(const NumberEnd& end, size_t seed = 0)
{
    return qHashBits(end.units, end.size * sizeof(char16_t), seed);
}

constexpr qint32 kNone = -1;

}  // namespace

std::vector<Duplicate> findDuplicates()
{
    // First read: ids and number ends only. Each contact links to the next one
    // with its number; the first with a number starts a block.
    std::vector<qint32> ids;
    std::vector<NumberEnd> ends;
    std::vector<qint32> next;
    std::vector<bool> first;
    {
        QHash<NumberEnd, qint32> last;
        db::forEachContactNumber([&](qint32 id, const QString& mobile) {
            const qint32 row = qint32(ids.size());
            ids.push_back(id);
            ends.emplace_back(mobile);
            next.push_back(kNone);
            first.push_back(false);
            if (mobile.isNull())
                return;
            const auto found = last.find(ends.back());
            if (found == last.end()) {
                first.back() = true;
                last.insert(ends.back(), row);
            } else {
                next[std::size_t(found.value())] = row;
                found.value() = row;
            }
        });
    }

    std::vector<Duplicate> listed;
    QHash<qint32, std::size_t> slotOf;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (!first[i] || next[i] == kNone)
            continue;
        for (qint32 row = qint32(i); row != kNone; row = next[std::size_t(row)]) {
            slotOf.insert(ids[std::size_t(row)], listed.size());
            listed.push_back(Duplicate{ids[std::size_t(row)], QString(), ends[std::size_t(row)].text(), QString()});
        }
    }
    if (listed.empty())
        return listed;

    // Second read: the names and groups of the listed contacts alone are kept.
    db::forEachContactName([&](qint32 id, const QString& name, const QString& group) {
        if (const auto slot = slotOf.constFind(id); slot != slotOf.cend()) {
            listed[*slot].name = name;
            listed[*slot].group = group;
        }
    });
    return listed;
}
