/*
 * Reads and writes the sector-based compound container that holds an .xls Workbook stream. Reader
 * checks the header, then loads only the part of the FAT that covers sectors the file really has.
 * stream(name) walks the root's directory tree to a stream entry of that name, compared
 * case-insensitively. A short stream is copied out of the mini stream into a MemorySource; a long
 * one becomes a SectorSource that reads its sectors lazily through a 64 KB cache. Every chain walk
 * refuses loops and sectors outside the file, and long walks call ReadMeter::check. compoundFile
 * writes one padded stream followed by its FAT, DIFAT and a one-sector directory.
 */
#include "office/CompoundFile.h"

#include "office/ReadMeter.h"
#include "office/Workbook.h"

#include <QBuffer>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace office {

namespace {

constexpr quint32 kFree = 0xFFFFFFFF;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFatSector = 0xFFFFFFFD;
constexpr quint32 kDifatSector = 0xFFFFFFFC;
// Has the same value as kFree, but marks an empty left, right or child link in a directory entry.
constexpr quint32 kNoStream = 0xFFFFFFFF;
constexpr int kHeaderSize = 512;
constexpr int kHeaderDifat = 109;
constexpr int kEntrySize = 128;
// A stream shorter than this lives in the mini stream. The reader also requires the header to
// state exactly this cutoff.
constexpr quint32 kMiniCutoff = 4096;
const QByteArray kSignature = QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");

[[noreturn]] void damaged(const char* what)
{
    throw Error(QStringLiteral("The workbook file is damaged (%1).").arg(QLatin1String(what)));
}

void readAt(QIODevice& device, qint64 at, char* out, qint64 n)
{
    // A negative position, a read past the device's end, a failed seek or a short read all throw.
    if (at < 0 || n < 0 || at + n > device.size() || !device.seek(at) || device.read(out, n) != n)
        damaged("read past the end");
}

quint32 u32(const char* at)
{
    return qFromLittleEndian<quint32>(at);
}

quint16 u16(const char* at)
{
    return qFromLittleEndian<quint16>(at);
}

// A stream whose sectors are listed in order, read where they lie. Records are
// read a few bytes at a time, so some sectors are kept at hand, and neighbouring
// sectors are read at once.
class SectorSource : public ByteSource {
public:
    SectorSource(QIODevice& device, int sectorSize, std::vector<quint32> sectors, qint64 size)
        : device_(device), sectorSize_(sectorSize), sectors_(std::move(sectors)),
          size_(std::min(size, qint64(sectors_.size()) * sectorSize))
    {
    }

    qint64 size() const override { return size_; }

    void read(qint64 at, char* out, qint64 n) override
    {
        if (at < 0 || n < 0 || at + n > size_)
            damaged("read past the end of a stream");
        while (n > 0) {
            if (at < cacheAt_ || at >= cacheAt_ + cache_.size())
                fill(at);
            const qint64 k = std::min(n, cacheAt_ + cache_.size() - at);
            std::memcpy(out, cache_.constData() + (at - cacheAt_), std::size_t(k));
            at += k;
            out += k;
            n -= k;
        }
    }

private:
    static constexpr qint64 kCacheBytes = 64 * 1024;

    void fill(qint64 at)
    {
        // The window starts on a sector boundary. For example, with 512-byte sectors, at = 70,000
        // gives first = 136, cacheAt_ = 69,632 and room for 128 sectors (16 with 4096-byte
        // sectors).
        const std::size_t first = std::size_t(at / sectorSize_);
        const std::size_t end = std::min(sectors_.size(), first + std::size_t(kCacheBytes / sectorSize_));
        cacheAt_ = qint64(first) * sectorSize_;
        cache_.resize(qint64(end - first) * sectorSize_);
        for (std::size_t i = first; i < end;) {
            std::size_t j = i + 1;
            // Runs of consecutive sector numbers are read in one call. For example, 10, 11, 12, 40
            // takes two reads.
            while (j < end && sectors_[j] == sectors_[j - 1] + 1)
                ++j;
            // Sector n starts at (n + 1) * sector size: the header fills the first one.
            readAt(device_, (qint64(sectors_[i]) + 1) * sectorSize_, cache_.data() + qint64(i - first) * sectorSize_,
                   qint64(j - i) * sectorSize_);
            i = j;
        }
    }

    QIODevice& device_;
    int sectorSize_;
    std::vector<quint32> sectors_;
    qint64 size_;
    QByteArray cache_;
    qint64 cacheAt_ = 0;
};

}  // namespace

void MemorySource::read(qint64 at, char* out, qint64 n)
{
    if (at < 0 || n < 0 || at + n > bytes_.size())
        damaged("read past the end of a stream");
    std::memcpy(out, bytes_.constData() + at, std::size_t(n));
}

class CompoundFile::Reader {
public:
    Reader(QIODevice& device, ReadMeter* meter) : device_(device), meter_(meter)
    {
        char header[kHeaderSize];
        if (device_.size() < kHeaderSize)
            damaged("no compound file header");
        readAt(device_, 0, header, kHeaderSize);
        if (QByteArrayView(header, 8) != kSignature)
            damaged("no compound file header");
        // Shift 9 gives 512-byte sectors and 12 gives 4096. Nothing else is accepted.
        const int shift = u16(header + 30);
        if (shift != 9 && shift != 12)
            damaged("sector size");
        sectorSize_ = 1 << shift;
        // A mini sector shift of 6 means 64-byte mini sectors, which miniStream assumes.
        if (u16(header + 32) != 6)
            damaged("mini sector size");
        if (u32(header + 56) != kMiniCutoff)
            damaged("mini stream cutoff");
        // Sector n starts at (n + 1) * sector size: the header fills the first one.
        sectorCount_ = quint32(std::min<qint64>(std::max<qint64>(0, (device_.size() - 1) / sectorSize_), kFree));
        readFat(header);
        firstMiniFat_ = u32(header + 60);
        firstDirectory_ = u32(header + 48);
    }

    std::unique_ptr<ByteSource> stream(const QString& name)
    {
        // The directory chain has no stated size, so it runs to its end of chain.
        SectorSource directory(device_, sectorSize_, chain(firstDirectory_), std::numeric_limits<qint64>::max());
        const qint64 entries = directory.size() / kEntrySize;
        if (entries < 1)
            damaged("no root entry");
        char root[kEntrySize];
        directory.read(0, root, kEntrySize);
        // Entry type 5 marks the root storage.
        if (root[66] != 5)
            damaged("no root entry");
        // The root's children form a tree; walk it instead of trusting every entry in the table.
        std::vector<quint32> pending{u32(root + 76)};
        std::vector<bool> seen(std::size_t(entries), false);
        while (!pending.empty()) {
            const quint32 id = pending.back();
            pending.pop_back();
            if (id == kNoStream)
                continue;
            // An id visited twice means a cycle or a shared node, and the file is refused.
            if (id >= quint64(entries) || seen[id])
                damaged("directory tree");
            seen[id] = true;
            check();
            char entry[kEntrySize];
            directory.read(qint64(id) * kEntrySize, entry, kEntrySize);
            pending.push_back(u32(entry + 68));
            pending.push_back(u32(entry + 72));
            const int nameBytes = u16(entry + 64);
            // The stated name length counts the terminating null. An entry with an unusable length
            // is skipped, but its siblings are already queued.
            if (nameBytes < 2 || nameBytes > 64 || nameBytes % 2 != 0)
                continue;
            QString entryName;
            // i + 2 < nameBytes drops the null. For example, "Workbook" has nameBytes 18, so
            // characters are read at i = 0 to 14.
            for (int i = 0; i + 2 < nameBytes; i += 2)
                entryName.append(QChar(u16(entry + i)));
            if (entry[66] != 2 || entryName.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            const quint32 start = u32(entry + 116);
            quint64 size = u32(entry + 120);
            // Only files with 4096-byte sectors have their upper 32 size bits read.
            if (sectorSize_ == 4096)
                size |= quint64(u32(entry + 124)) << 32;
            // A size larger than the whole file is refused before anything is allocated for it.
            if (size > quint64(device_.size()))
                damaged("stream size");
            if (size < kMiniCutoff)
                return std::make_unique<MemorySource>(miniStream(root, start, qint64(size)));
            // The chain is read only as far as the size needs. For example, 10,000 bytes with
            // 512-byte sectors takes 20 sectors.
            std::vector<quint32> sectors = chain(start, (qint64(size) + sectorSize_ - 1) / sectorSize_);
            if (quint64(sectors.size()) * quint64(sectorSize_) < size)
                damaged("stream shorter than stated");
            return std::make_unique<SectorSource>(device_, sectorSize_, std::move(sectors), qint64(size));
        }
        // No stream entry of that name among the root's children.
        return nullptr;
    }

private:
    void check() const
    {
        if (meter_)
            meter_->check();
    }

    std::vector<quint32> sector(quint32 id)
    {
        if (id >= sectorCount_)
            damaged("sector outside the file");
        std::vector<quint32> entries(std::size_t(sectorSize_ / 4));
        // Sector id lies one sector further on because the header takes the first slot.
        readAt(device_, (qint64(id) + 1) * sectorSize_, reinterpret_cast<char*>(entries.data()), sectorSize_);
        for (quint32& e : entries)
            e = qFromLittleEndian(e);
        return entries;
    }

    // Only the part of the FAT that covers the file's own sectors: an entry past
    // them names a sector no chain may use.
    void readFat(const char* header)
    {
        const quint32 fatSectors = u32(header + 44);
        if (fatSectors > sectorCount_)
            damaged("FAT size");
        const quint32 perSector = quint32(sectorSize_ / 4);
        // For example, 1,000 sectors at 128 entries per FAT sector need 8 FAT sectors, even when
        // the header states more.
        const quint32 needed = std::min(fatSectors, (sectorCount_ + perSector - 1) / perSector);
        std::vector<quint32> fatIds;
        // The header itself lists the first 109 FAT sector ids, from offset 76.
        for (int i = 0; i < kHeaderDifat && fatIds.size() < needed; ++i)
            fatIds.push_back(u32(header + 76 + 4 * i));
        quint32 difat = u32(header + 68);
        quint32 guard = 0;
        while (fatIds.size() < needed && difat != kEndOfChain && difat != kFree) {
            // The DIFAT walk takes at most as many steps as the file has sectors, so a looping
            // DIFAT chain ends.
            if (++guard > sectorCount_)
                damaged("DIFAT loop");
            check();
            const std::vector<quint32> s = sector(difat);
            for (quint32 i = 0; i + 1 < perSector && fatIds.size() < needed; ++i)
                fatIds.push_back(s[i]);
            // The last entry of each DIFAT sector links to the next DIFAT sector.
            difat = s[perSector - 1];
        }
        if (fatIds.size() < needed)
            damaged("FAT incomplete");
        fat_.reserve(std::min<std::size_t>(std::size_t(needed) * perSector, sectorCount_));
        for (const quint32 id : fatIds) {
            check();
            const std::vector<quint32> s = sector(id);
            // Stopping at sectorCount_ means any id at or past it fails chain's bounds check.
            for (quint32 i = 0; i < perSector && fat_.size() < sectorCount_; ++i)
                fat_.push_back(s[i]);
        }
    }

    // The sectors of a chain in order, at most `most` of them. A sector that
    // comes twice would make the chain loop: the file is damaged.
    std::vector<quint32> chain(quint32 start, qint64 most = std::numeric_limits<qint64>::max())
    {
        std::vector<quint32> sectors;
        std::vector<bool> seen(fat_.size(), false);
        // fat_[id] is read only after the bounds check in the body, and the walk stops after
        // `most` sectors.
        for (quint32 id = start; id != kEndOfChain && qint64(sectors.size()) < most; id = fat_[id]) {
            if (id >= fat_.size())
                damaged("sector chain");
            if (seen[id])
                damaged("a sector chain loops");
            seen[id] = true;
            sectors.push_back(id);
            // Long chains call the meter every 4,096 sectors.
            if (sectors.size() % 4096 == 0)
                check();
        }
        return sectors;
    }

    // A stream shorter than the cutoff lives in 64-byte sectors inside the root's stream.
    QByteArray miniStream(const char* root, quint32 start, qint64 size)
    {
        if (size == 0)
            return QByteArray();
        const quint64 rootSize = u32(root + 120);
        if (rootSize > quint64(device_.size()))
            damaged("mini stream size");
        // The mini stream is stored in ordinary sectors, from the root entry's start sector
        // (offset 116) for the root's stated size.
        SectorSource mini(device_, sectorSize_, chain(u32(root + 116), (qint64(rootSize) + sectorSize_ - 1) / sectorSize_),
                          qint64(rootSize));
        SectorSource miniFat(device_, sectorSize_, chain(firstMiniFat_), std::numeric_limits<qint64>::max());
        QByteArray data;
        std::vector<quint32> seen;
        // Each mini id is a 64-byte slice at id × 64 in the mini stream, and its next link is the
        // 4 bytes at id × 4 in the mini FAT. Because size is below 4,096, the loop runs at most 64
        // times, so the linear search of `seen` stays short.
        for (quint32 id = start; data.size() < size;) {
            if (id == kEndOfChain)
                damaged("stream shorter than stated");
            if (qint64(id) >= miniFat.size() / 4)
                damaged("sector chain");
            if (std::find(seen.begin(), seen.end(), id) != seen.end())
                damaged("a sector chain loops");
            seen.push_back(id);
            const qint64 at = qint64(id) * 64;
            if (at + 64 > mini.size())
                damaged("mini sector outside the mini stream");
            char bytes[64];
            mini.read(at, bytes, 64);
            data.append(bytes, 64);
            char next[4];
            miniFat.read(qint64(id) * 4, next, 4);
            id = u32(next);
        }
        // Drops the unused tail of the last 64-byte mini sector.
        data.truncate(size);
        return data;
    }

    QIODevice& device_;
    ReadMeter* meter_;
    int sectorSize_ = 512;
    quint32 sectorCount_ = 0;
    quint32 firstMiniFat_ = kEndOfChain;
    quint32 firstDirectory_ = kEndOfChain;
    std::vector<quint32> fat_;
};

CompoundFile::CompoundFile(QIODevice& device, ReadMeter* meter) : reader_(std::make_unique<Reader>(device, meter)) {}

CompoundFile::~CompoundFile() = default;

std::unique_ptr<ByteSource> CompoundFile::stream(const QString& name)
{
    return reader_->stream(name);
}

std::optional<QByteArray> compoundStream(const QByteArray& file, const QString& name)
{
    QBuffer buffer;
    buffer.setData(file);
    buffer.open(QIODevice::ReadOnly);
    // The stream reads from `buffer`, which is local, so its bytes are copied out in full before
    // returning.
    const std::unique_ptr<ByteSource> stream = CompoundFile(buffer).stream(name);
    if (!stream)
        return std::nullopt;
    QByteArray bytes(stream->size(), Qt::Uninitialized);
    stream->read(0, bytes.data(), bytes.size());
    return bytes;
}

namespace {

void put16(QByteArray& bytes, qint64 at, quint16 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

void put32(QByteArray& bytes, qint64 at, quint32 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

void putEntry(QByteArray& dir, int index, const QString& name, quint8 type, quint32 child, quint32 start,
              quint32 size)
{
    const qint64 at = qint64(index) * kEntrySize;
    for (int i = 0; i < name.size(); ++i)
        put16(dir, at + 2 * i, name.at(i).unicode());
    // The stated length counts a terminating UTF-16 null: (size + 1) × 2 bytes.
    put16(dir, at + 64, quint16((name.size() + 1) * 2));
    dir[at + 66] = char(type);
    dir[at + 67] = 1;  // black
    put32(dir, at + 68, kNoStream);
    put32(dir, at + 72, kNoStream);
    put32(dir, at + 76, child);
    put32(dir, at + 116, start);
    put32(dir, at + 120, size);
}

}  // namespace

QByteArray compoundFile(const QString& name, QByteArray stream)
{
    constexpr int kSector = 512;
    constexpr quint32 kPerFat = kSector / 4;
    constexpr quint32 kPerDifat = kSector / 4 - 1;
    // Padding to the cutoff keeps the stream out of the mini stream. No mini FAT is written, and
    // the header's mini FAT start is set to end of chain.
    if (stream.size() < qint64(kMiniCutoff))
        stream.append(QByteArray(kMiniCutoff - stream.size(), '\0'));
    if (stream.size() > 0x7FFFFE00)
        throw Error(QStringLiteral("The workbook is too large for an .xls file."));
    const quint32 streamSize = quint32(stream.size());
    // For example, 5,000 bytes make 10 sectors, and the stream is padded to 5,120 bytes.
    const quint32 streamSectors = quint32((stream.size() + kSector - 1) / kSector);
    stream.append(QByteArray(qint64(streamSectors) * kSector - stream.size(), '\0'));

    // The FAT must also list its own sectors and those of the DIFAT that lists it.
    quint32 fatSectors = 0;
    quint32 difatSectors = 0;
    // Repeats until the FAT and DIFAT counts stop changing, since adding their own sectors can
    // need more of them. For example, 10 stream sectors plus the directory make 11, needing 1 FAT
    // sector; 12 still need 1, so the loop stops.
    for (;;) {
        const quint32 sectors = streamSectors + 1 + fatSectors + difatSectors;
        const quint32 needFat = (sectors + kPerFat - 1) / kPerFat;
        // The header lists 109 FAT sectors; each DIFAT sector lists 127 more and links to the next
        // in its last slot.
        const quint32 needDifat = needFat > quint32(kHeaderDifat) ? (needFat - kHeaderDifat + kPerDifat - 1) / kPerDifat : 0;
        if (needFat == fatSectors && needDifat == difatSectors)
            break;
        fatSectors = needFat;
        difatSectors = needDifat;
    }
    // The file lays out the stream sectors from 0, then the FAT, the DIFAT and the single
    // directory sector.
    const quint32 firstFat = streamSectors;
    const quint32 firstDifat = firstFat + fatSectors;
    const quint32 directorySector = firstDifat + difatSectors;

    QByteArray header(kHeaderSize, '\0');
    header.replace(0, 8, kSignature);
    // These header fields state format version 3, byte order 0xFFFE, 512-byte sectors (shift 9)
    // and 64-byte mini sectors (shift 6).
    put16(header, 24, 0x003E);
    put16(header, 26, 3);
    put16(header, 28, 0xFFFE);
    put16(header, 30, 9);
    put16(header, 32, 6);
    put32(header, 44, fatSectors);
    put32(header, 48, directorySector);
    put32(header, 56, kMiniCutoff);
    put32(header, 60, kEndOfChain);
    put32(header, 68, difatSectors ? firstDifat : kEndOfChain);
    put32(header, 72, difatSectors);
    for (int i = 0; i < kHeaderDifat; ++i)
        put32(header, 76 + 4 * i, quint32(i) < fatSectors ? firstFat + quint32(i) : kFree);

    // Filling with 0xFF leaves every entry not set below as kFree.
    QByteArray fat(qint64(fatSectors) * kSector, '\xFF');
    for (quint32 i = 0; i < streamSectors; ++i)
        put32(fat, 4 * i, i + 1 < streamSectors ? i + 1 : kEndOfChain);
    for (quint32 i = 0; i < fatSectors; ++i)
        put32(fat, 4 * (firstFat + i), kFatSector);
    for (quint32 i = 0; i < difatSectors; ++i)
        put32(fat, 4 * (firstDifat + i), kDifatSector);
    put32(fat, 4 * directorySector, kEndOfChain);

    QByteArray difat(qint64(difatSectors) * kSector, '\xFF');
    for (quint32 d = 0; d < difatSectors; ++d) {
        for (quint32 i = 0; i < kPerDifat; ++i) {
            const quint32 listed = kHeaderDifat + d * kPerDifat + i;
            if (listed < fatSectors)
                put32(difat, d * kSector + 4 * i, firstFat + listed);
        }
        // The last slot of each DIFAT sector links to the next one, or ends the chain.
        put32(difat, d * kSector + 4 * kPerDifat, d + 1 < difatSectors ? firstDifat + d + 1 : kEndOfChain);
    }

    QByteArray directory(kSector, '\0');
    // All four entries of the directory sector get empty links, so entries 2 and 3 stay unused
    // (type 0).
    for (int i = 0; i < kSector / kEntrySize; ++i) {
        put32(directory, i * kEntrySize + 68, kNoStream);
        put32(directory, i * kEntrySize + 72, kNoStream);
        put32(directory, i * kEntrySize + 76, kNoStream);
    }
    // The root entry has entry 1 as its only child and no mini stream: start at end of chain, size
    // 0.
    putEntry(directory, 0, QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
    putEntry(directory, 1, name, 2, kNoStream, 0, streamSize);

    QByteArray file;
    file.reserve(header.size() + stream.size() + fat.size() + difat.size() + directory.size());
    // The header comes first, so stream sector 0 sits at offset 512, as (n + 1) × sector size
    // requires.
    file.append(header).append(stream).append(fat).append(difat).append(directory);
    return file;
}

}  // namespace office
