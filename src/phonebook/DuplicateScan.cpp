#include "phonebook/DuplicateScan.h"

#include "db/Statements.h"

#include <QHashFunctions>
#include <QStringView>

#include <algorithm>
#include <bit>
#include <optional>

namespace {

constexpr qsizetype kKeyLength = 10;
constexpr qint32 kNone = -1;

// The end of a number that decides whether two numbers are one, held in place.
struct NumberEnd {
    quint8 size = 0;
    char16_t units[kKeyLength] = {};

    explicit NumberEnd(QStringView end)
    {
        size = quint8(end.size());
        std::copy(end.utf16(), end.utf16() + end.size(), units);
    }
    bool operator==(const NumberEnd& other) const
    {
        return size == other.size && std::equal(units, units + size, other.units);
    }
    bool operator<(const NumberEnd& other) const
    {
        return std::lexicographical_compare(units, units + size, other.units, other.units + other.size);
    }
};

// A number's end as one 64-bit code. An end written with digits and the few
// signs numbers are written with fits in it whole, so equal codes are equal
// ends; any other end is coded by a hash with the top bit set, and ends whose
// hashes are equal are compared.
constexpr quint64 kHashed = quint64(1) << 63;

std::optional<quint64> wholeCode(QStringView end)
{
    quint64 code = quint64(end.size());
    for (const QChar c : end) {
        const char16_t u = c.unicode();
        int digit;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (u == u'+')
            digit = 10;
        else if (u == u' ')
            digit = 11;
        else if (u == u'-')
            digit = 12;
        else if (u == u'(')
            digit = 13;
        else if (u == u')')
            digit = 14;
        else if (u == u'.')
            digit = 15;
        else
            return std::nullopt;
        code = code << 4 | quint64(digit);
    }
    return code;
}

// One contact with a number, in the order the scan sorts them.
struct Entry {
    quint64 code;
    qint32 row;       // its place in id order
    qint32 spelling;  // where a hashed end is kept whole, else kNone
};

bool before(const Entry& a, const Entry& b)
{
    return a.code != b.code ? a.code < b.code : a.row < b.row;
}

// Contacts that share an end: a run of entries, each in rising id order.
struct Block {
    qint32 begin;
    qint32 size;
};

// Puts the entries in order of their codes, each code's contacts in id order.
// The entries are first spread over partitions that fit in the processor's
// cache, then each is sorted there: the cost per contact stays the same
// however large the phonebook (one sort over all of it, or a hash of it, would
// wait for memory more and more often as it grows).
std::vector<Entry> sortedByCode(std::vector<Entry> entries)
{
    constexpr std::size_t kPerPartition = 1024;
    const int bits = int(std::bit_width(entries.size() / kPerPartition));
    // Qt's integer hash spreads codes that differ in a few bits (numbers that
    // differ in a digit) over every partition.
    const auto partitionOf = [bits](const Entry& e) {
        return bits == 0 ? std::size_t(0) : std::size_t(quint64(qHash(e.code)) >> (64 - bits));
    };
    std::vector<std::size_t> start((std::size_t(1) << bits) + 1, 0);
    for (const Entry& e : entries)
        ++start[partitionOf(e) + 1];
    for (std::size_t p = 1; p < start.size(); ++p)
        start[p] += start[p - 1];
    std::vector<Entry> sorted(entries.size());
    std::vector<std::size_t> next(start.begin(), start.end() - 1);
    // Entries come in id order, and keep it inside each partition.
    for (const Entry& e : entries)
        sorted[next[partitionOf(e)]++] = e;
    entries = {};
    for (std::size_t p = 0; p + 1 < start.size(); ++p)
        std::sort(sorted.begin() + std::ptrdiff_t(start[p]), sorted.begin() + std::ptrdiff_t(start[p + 1]), before);
    return sorted;
}

}  // namespace

std::vector<Duplicate> findDuplicates()
{
    // First read: ids and number ends only.
    std::vector<qint32> ids;
    std::vector<Entry> entries;
    std::vector<NumberEnd> spellings;
    db::forEachContactNumber([&](qint32 id, QStringView mobile) {
        const qint32 row = qint32(ids.size());
        ids.push_back(id);
        if (mobile.isNull())
            return;
        const QStringView end = mobile.right(kKeyLength);
        if (const std::optional<quint64> code = wholeCode(end)) {
            entries.push_back(Entry{*code, row, kNone});
        } else {
            entries.push_back(Entry{kHashed | qHashBits(end.utf16(), std::size_t(end.size()) * sizeof(char16_t)),
                                    row, qint32(spellings.size())});
            spellings.emplace_back(end);
        }
    });

    // The blocks of contacts that share an end, found in the sorted entries.
    // Each block is found again by its first (lowest) row.
    std::vector<Entry> sorted = sortedByCode(std::move(entries));
    std::vector<Block> blocks;
    std::vector<qint32> blockAt(ids.size(), kNone);
    const auto keep = [&](std::size_t begin, std::size_t end) {
        if (end - begin < 2)
            return;
        blockAt[std::size_t(sorted[begin].row)] = qint32(blocks.size());
        blocks.push_back(Block{qint32(begin), qint32(end - begin)});
    };
    for (std::size_t i = 0; i < sorted.size();) {
        std::size_t end = i + 1;
        while (end < sorted.size() && sorted[end].code == sorted[i].code)
            ++end;
        if (end - i >= 2 && (sorted[i].code & kHashed)) {
            // Equal hashes: the ends themselves decide.
            const auto spelled = [&](const Entry& e) -> const NumberEnd& {
                return spellings[std::size_t(e.spelling)];
            };
            std::sort(sorted.begin() + std::ptrdiff_t(i), sorted.begin() + std::ptrdiff_t(end),
                      [&](const Entry& a, const Entry& b) {
                          if (spelled(a) == spelled(b))
                              return a.row < b.row;
                          return spelled(a) < spelled(b);
                      });
            for (std::size_t j = i; j < end;) {
                std::size_t same = j + 1;
                while (same < end && spelled(sorted[same]) == spelled(sorted[j]))
                    ++same;
                keep(j, same);
                j = same;
            }
        } else {
            keep(i, end);
        }
        i = end;
    }

    // The place in the list of each row that is listed: the blocks in the order
    // of their first contact's id, each block in rising id order.
    std::vector<qint32> slotOfRow(ids.size(), kNone);
    qint32 listedCount = 0;
    for (const qint32 block : blockAt) {
        if (block == kNone)
            continue;
        const Block& b = blocks[std::size_t(block)];
        for (qint32 k = b.begin; k < b.begin + b.size; ++k)
            slotOfRow[std::size_t(sorted[std::size_t(k)].row)] = listedCount++;
    }
    std::vector<Duplicate> listed(static_cast<std::size_t>(listedCount));
    if (listedCount == 0)
        return listed;
    sorted = {};
    blockAt = {};

    // Second read, in the same order: only the listed contacts are read whole.
    // A run of contacts of one group shares one copy of its name.
    std::size_t row = 0;
    qint32 slot = kNone;
    QString group;
    db::forEachContact(
        [&](qint32 id) {
            const std::size_t at = row++;
            slot = at < ids.size() && ids[at] == id ? slotOfRow[at] : kNone;
            return slot != kNone;
        },
        [&](qint32 id, QStringView name, QStringView mobile, QStringView groupName) {
            if (groupName != group || groupName.isNull() != group.isNull())
                group = groupName.toString();
            listed[std::size_t(slot)] = Duplicate{id, name.toString(), mobile.right(kKeyLength).toString(), group};
        });
    return listed;
}
