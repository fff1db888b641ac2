#include "office/CompoundFile.h"

#include "office/Workbook.h"

#include <QtEndian>

#include <vector>

namespace office {

namespace {

constexpr quint32 kFree = 0xFFFFFFFF;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFatSector = 0xFFFFFFFD;
constexpr quint32 kDifatSector = 0xFFFFFFFC;
constexpr quint32 kNoStream = 0xFFFFFFFF;
constexpr int kHeaderSize = 512;
constexpr int kHeaderDifat = 109;
constexpr int kEntrySize = 128;
constexpr quint32 kMiniCutoff = 4096;
const QByteArray kSignature = QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");

[[noreturn]] void damaged(const char* what)
{
    throw Error(QStringLiteral("The workbook file is damaged (%1).").arg(QLatin1String(what)));
}

quint32 u32(const QByteArray& bytes, qint64 at)
{
    if (at < 0 || at + 4 > bytes.size())
        damaged("read past the end");
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint16 u16(const QByteArray& bytes, qint64 at)
{
    if (at < 0 || at + 2 > bytes.size())
        damaged("read past the end");
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

class Reader {
public:
    explicit Reader(const QByteArray& file) : file_(file)
    {
        if (file_.size() < kHeaderSize || !file_.startsWith(kSignature))
            damaged("no compound file header");
        const int shift = u16(file_, 30);
        if (shift != 9 && shift != 12)
            damaged("sector size");
        sectorSize_ = 1 << shift;
        const int miniShift = u16(file_, 32);
        if (miniShift != 6)
            damaged("mini sector size");
        // Sector n starts at (n + 1) * sector size: the header fills the first one.
        sectorCount_ = quint32(std::max<qint64>(0, (file_.size() - 1) / sectorSize_));
        readFat();
        miniCutoff_ = u32(file_, 56);
        firstMiniFat_ = u32(file_, 60);
        firstDirectory_ = u32(file_, 48);
    }

    std::optional<QByteArray> stream(const QString& name)
    {
        const QByteArray directory = chain(firstDirectory_, fat_, sectorSize_, nullptr);
        const qint64 entries = directory.size() / kEntrySize;
        if (entries < 1 || directory.at(66) != 5)
            damaged("no root entry");
        // The root's children form a tree; walk it instead of trusting every entry in the table.
        std::vector<quint32> pending{u32(directory, 76)};
        std::vector<bool> seen(std::size_t(entries), false);
        while (!pending.empty()) {
            const quint32 id = pending.back();
            pending.pop_back();
            if (id == kNoStream)
                continue;
            if (id >= quint64(entries) || seen[id])
                damaged("directory tree");
            seen[id] = true;
            const qint64 at = qint64(id) * kEntrySize;
            pending.push_back(u32(directory, at + 68));
            pending.push_back(u32(directory, at + 72));
            const int nameBytes = u16(directory, at + 64);
            if (nameBytes < 2 || nameBytes > 64 || nameBytes % 2 != 0)
                continue;
            QString entryName;
            for (int i = 0; i + 2 < nameBytes; i += 2)
                entryName.append(QChar(u16(directory, at + i)));
            if (directory.at(at + 66) != 2 || entryName.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            const quint32 start = u32(directory, at + 116);
            quint64 size = u32(directory, at + 120);
            if (sectorSize_ == 4096)
                size |= quint64(u32(directory, at + 124)) << 32;
            if (size > quint64(file_.size()))
                damaged("stream size");
            QByteArray data = size < miniCutoff_ ? miniStream(directory, start, qint64(size))
                                                 : chain(start, fat_, sectorSize_, nullptr, qint64(size));
            if (quint64(data.size()) < size)
                damaged("stream shorter than stated");
            data.truncate(qint64(size));
            return data;
        }
        return std::nullopt;
    }

private:
    const char* sector(quint32 id) const
    {
        const qint64 at = qint64(id + 1) * sectorSize_;
        if (id >= sectorCount_ || at + sectorSize_ > file_.size())
            damaged("sector outside the file");
        return file_.constData() + at;
    }

    void readFat()
    {
        const quint32 fatSectors = u32(file_, 44);
        if (fatSectors > sectorCount_)
            damaged("FAT size");
        std::vector<quint32> fatIds;
        for (int i = 0; i < kHeaderDifat && fatIds.size() < fatSectors; ++i)
            fatIds.push_back(u32(file_, 76 + 4 * i));
        quint32 difat = u32(file_, 68);
        const int perSector = sectorSize_ / 4 - 1;
        quint32 guard = 0;
        while (fatIds.size() < fatSectors && difat != kEndOfChain && difat != kFree) {
            if (++guard > sectorCount_)
                damaged("DIFAT loop");
            const char* s = sector(difat);
            for (int i = 0; i < perSector && fatIds.size() < fatSectors; ++i)
                fatIds.push_back(qFromLittleEndian<quint32>(s + 4 * i));
            difat = qFromLittleEndian<quint32>(s + 4 * perSector);
        }
        if (fatIds.size() < fatSectors)
            damaged("FAT incomplete");
        fat_.reserve(fatIds.size() * std::size_t(sectorSize_ / 4));
        for (const quint32 id : fatIds) {
            const char* s = sector(id);
            for (int i = 0; i < sectorSize_ / 4; ++i)
                fat_.push_back(qFromLittleEndian<quint32>(s + 4 * i));
        }
    }

    // Follows a chain of sectors through `table`, reading each from `source`
    // (the file, or the mini stream when given). Stops after `limit` bytes.
    QByteArray chain(quint32 start, const std::vector<quint32>& table, int unit, const QByteArray* source,
                     qint64 limit = -1) const
    {
        QByteArray data;
        quint32 id = start;
        // A sector comes once in a chain at most, so a loop ends before it outgrows its source.
        const qint64 maxSteps = source ? source->size() / unit : qint64(sectorCount_);
        qint64 steps = 0;
        while (id != kEndOfChain && (limit < 0 || data.size() < limit)) {
            if (id >= table.size() || ++steps > maxSteps)
                damaged("sector chain");
            if (source) {
                const qint64 at = qint64(id) * unit;
                if (at + unit > source->size())
                    damaged("mini sector outside the mini stream");
                data.append(source->constData() + at, unit);
            } else {
                data.append(sector(id), unit);
            }
            id = table[id];
        }
        return data;
    }

    QByteArray miniStream(const QByteArray& directory, quint32 start, qint64 size) const
    {
        if (size == 0)
            return QByteArray();
        const quint32 rootStart = u32(directory, 116);
        const quint64 rootSize = u32(directory, 120);
        if (rootSize > quint64(file_.size()))
            damaged("mini stream size");
        const QByteArray mini = chain(rootStart, fat_, sectorSize_, nullptr, qint64(rootSize));
        const QByteArray miniFatBytes = chain(firstMiniFat_, fat_, sectorSize_, nullptr);
        std::vector<quint32> miniFat(std::size_t(miniFatBytes.size() / 4));
        for (std::size_t i = 0; i < miniFat.size(); ++i)
            miniFat[i] = qFromLittleEndian<quint32>(miniFatBytes.constData() + 4 * i);
        return chain(start, miniFat, 64, &mini, size);
    }

    const QByteArray& file_;
    int sectorSize_ = 512;
    quint32 sectorCount_ = 0;
    quint32 miniCutoff_ = kMiniCutoff;
    quint32 firstMiniFat_ = kEndOfChain;
    quint32 firstDirectory_ = kEndOfChain;
    std::vector<quint32> fat_;
};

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

std::optional<QByteArray> compoundStream(const QByteArray& file, const QString& name)
{
    return Reader(file).stream(name);
}

QByteArray compoundFile(const QString& name, QByteArray stream)
{
    constexpr int kSector = 512;
    constexpr quint32 kPerFat = kSector / 4;
    constexpr quint32 kPerDifat = kSector / 4 - 1;
    if (stream.size() < qint64(kMiniCutoff))
        stream.append(QByteArray(kMiniCutoff - stream.size(), '\0'));
    if (stream.size() > 0x7FFFFE00)
        throw Error(QStringLiteral("The workbook is too large for an .xls file."));
    const quint32 streamSize = quint32(stream.size());
    const quint32 streamSectors = quint32((stream.size() + kSector - 1) / kSector);
    stream.append(QByteArray(qint64(streamSectors) * kSector - stream.size(), '\0'));

    // The FAT must also list its own sectors and those of the DIFAT that lists it.
    quint32 fatSectors = 0;
    quint32 difatSectors = 0;
    for (;;) {
        const quint32 sectors = streamSectors + 1 + fatSectors + difatSectors;
        const quint32 needFat = (sectors + kPerFat - 1) / kPerFat;
        const quint32 needDifat = needFat > quint32(kHeaderDifat) ? (needFat - kHeaderDifat + kPerDifat - 1) / kPerDifat : 0;
        if (needFat == fatSectors && needDifat == difatSectors)
            break;
        fatSectors = needFat;
        difatSectors = needDifat;
    }
    const quint32 firstFat = streamSectors;
    const quint32 firstDifat = firstFat + fatSectors;
    const quint32 directorySector = firstDifat + difatSectors;

    QByteArray header(kHeaderSize, '\0');
    header.replace(0, 8, kSignature);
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
        put32(difat, d * kSector + 4 * kPerDifat, d + 1 < difatSectors ? firstDifat + d + 1 : kEndOfChain);
    }

    QByteArray directory(kSector, '\0');
    for (int i = 0; i < kSector / kEntrySize; ++i) {
        put32(directory, i * kEntrySize + 68, kNoStream);
        put32(directory, i * kEntrySize + 72, kNoStream);
        put32(directory, i * kEntrySize + 76, kNoStream);
    }
    putEntry(directory, 0, QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
    putEntry(directory, 1, name, 2, kNoStream, 0, streamSize);

    QByteArray file;
    file.reserve(header.size() + stream.size() + fat.size() + difat.size() + directory.size());
    file.append(header).append(stream).append(fat).append(difat).append(directory);
    return file;
}

}  // namespace office
