#include "office/ZipArchive.h"

#include "office/ReadMeter.h"
#include "office/Workbook.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <zip.h>

#include <optional>

namespace office {

namespace {

[[noreturn]] void unreadable(const QString& why)
{
    throw Error(QStringLiteral("The .xlsx workbook cannot be read: %1.").arg(why));
}

// The library's own texts name a damaged size or place field "No such file" or
// "Invalid argument": the operator is told what is wrong with the file instead.
QString why(const zip_error_t* error)
{
    switch (zip_error_code_zip(error)) {
    case ZIP_ER_NOENT:
    case ZIP_ER_INVAL:
    case ZIP_ER_INCONS: return QStringLiteral("its table of contents is damaged (a size or place it gives is wrong)");
    case ZIP_ER_NOZIP: return QStringLiteral("it is not a zip archive, or the end of its table of contents is damaged");
    case ZIP_ER_EOF: return QStringLiteral("it is cut short");
    case ZIP_ER_CRC: return QStringLiteral("a part of it is damaged (its checksum does not match)");
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA: return QStringLiteral("a part of it is damaged (its packed data cannot be unpacked)");
    case ZIP_ER_COMPNOTSUPP: return QStringLiteral("a part of it is packed in a way this program cannot unpack");
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD: return QStringLiteral("it is encrypted");
    case ZIP_ER_MULTIDISK: return QStringLiteral("it is split over several files");
    case ZIP_ER_MEMORY: return QStringLiteral("there is not enough memory");
    default: return QString::fromUtf8(zip_error_strerror(const_cast<zip_error_t*>(error)));
    }
}

// The number of entries the archive's end record states (its 64-bit form where
// that is used); nullopt when the end cannot be found, which the library then reports.
std::optional<quint64> statedEntries(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 22)
        return std::nullopt;
    // The end record, then at most a 64 KB comment.
    const qint64 tail = std::min<qint64>(file.size(), 22 + 65535);
    if (!file.seek(file.size() - tail))
        return std::nullopt;
    const QByteArray end = file.read(tail);
    const qsizetype at = end.lastIndexOf(QByteArrayLiteral("PK\x05\x06"));
    if (at < 0 || at + 22 > end.size())
        return std::nullopt;
    const quint16 entries = qFromLittleEndian<quint16>(end.constData() + at + 10);
    if (entries != 0xFFFF)
        return entries;
    // The 64-bit end record, found through its locator just before the end record.
    if (at < 20 || !end.mid(at - 20, 4).startsWith(QByteArrayLiteral("PK\x06\x07")))
        return entries;
    const quint64 end64 = qFromLittleEndian<quint64>(end.constData() + at - 20 + 8);
    if (end64 > quint64(file.size()) || !file.seek(qint64(end64)))
        return std::nullopt;
    const QByteArray record = file.read(56);
    if (record.size() < 56 || !record.startsWith(QByteArrayLiteral("PK\x06\x06")))
        return std::nullopt;
    return qFromLittleEndian<quint64>(record.constData() + 32);
}

class EntryDevice : public QIODevice {
public:
    EntryDevice(zip_file_t* file, qint64 limit, ReadMeter* meter) : file_(file), limit_(limit), meter_(meter)
    {
        QIODevice::open(ReadOnly);
    }
    ~EntryDevice() override { zip_fclose(file_); }

    bool isSequential() const override { return true; }

protected:
    // The XML reader calls this: a cancelled read fails the device rather than
    // throw through the reader, and whoever reads the part then ends the read.
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (failed_)
            return -1;
        if (meter_ && meter_->cancelled())
            return fail(ReadCancelled().message());
        const zip_int64_t n = zip_fread(file_, data, zip_uint64_t(maxSize));
        if (n < 0)
            return fail(why(zip_file_get_error(file_)));
        total_ += n;
        if (total_ > limit_)
            return fail(QStringLiteral("a part of the workbook unpacks to more than %1 MB").arg(limit_ >> 20));
        if (meter_)
            meter_->count(n);
        return n;
    }

    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 fail(const QString& why)
    {
        failed_ = true;
        setErrorString(why);
        return -1;
    }

    zip_file_t* file_;
    qint64 limit_;
    ReadMeter* meter_;
    qint64 total_ = 0;
    bool failed_ = false;
};

}  // namespace

ZipArchive::ZipArchive(const QString& path, ReadMeter* meter) : meter_(meter)
{
    const std::optional<quint64> entries = statedEntries(path);
    if (entries && *entries > quint64(kMaxEntries))
        unreadable(QStringLiteral("it holds more than %1 parts, far more than any workbook").arg(kMaxEntries));
    int code = 0;
    zip_ = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!zip_) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        // "No such file" from a file that is there names a damaged field.
        const QString reason = code == ZIP_ER_NOENT && !QFileInfo::exists(path)
                                   ? QStringLiteral("the file is no longer there")
                                   : why(&error);
        zip_error_fini(&error);
        unreadable(reason);
    }
    if (meter_)
        meter_->check();
}

ZipArchive::~ZipArchive()
{
    zip_discard(zip_);
}

bool ZipArchive::contains(const QString& name) const
{
    return zip_name_locate(zip_, name.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
}

qint64 ZipArchive::declaredSize(const QString& name, qint64 limit) const
{
    const zip_int64_t index = zip_name_locate(zip_, name.toUtf8().constData(), ZIP_FL_NOCASE);
    zip_stat_t stat;
    if (index < 0 || zip_stat_index(zip_, zip_uint64_t(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        return 0;
    return qint64(std::min<zip_uint64_t>(stat.size, zip_uint64_t(limit)));
}

qint64 ZipArchive::declaredSizes(qint64 limit) const
{
    qint64 sum = 0;
    const zip_int64_t entries = zip_get_num_entries(zip_, 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(zip_, zip_uint64_t(i), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE))
            sum += qint64(std::min<zip_uint64_t>(stat.size, zip_uint64_t(limit)));
    }
    return sum;
}

std::unique_ptr<QIODevice> ZipArchive::open(const QString& name, qint64 limit) const
{
    const zip_int64_t index = zip_name_locate(zip_, name.toUtf8().constData(), ZIP_FL_NOCASE);
    if (index < 0)
        return nullptr;
    // A part that says it is too large is refused before a byte is unpacked; one
    // that says less than it holds is cut off while it streams in.
    zip_stat_t stat;
    if (zip_stat_index(zip_, zip_uint64_t(index), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) &&
        stat.size > zip_uint64_t(limit))
        unreadable(QStringLiteral("a part of it unpacks to more than %1 MB (%2)").arg(limit >> 20).arg(name));
    zip_file_t* file = zip_fopen_index(zip_, zip_uint64_t(index), 0);
    if (!file)
        unreadable(QStringLiteral("%1 (%2)").arg(why(zip_get_error(zip_)), name));
    return std::make_unique<EntryDevice>(file, limit, meter_);
}

}  // namespace office
