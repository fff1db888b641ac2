#include "office/ZipArchive.h"

#include "office/Workbook.h"

#include <QFile>

#include <zip.h>

namespace office {

namespace {

class EntryDevice : public QIODevice {
public:
    EntryDevice(zip_file_t* file, qint64 limit) : file_(file), limit_(limit) { QIODevice::open(ReadOnly); }
    ~EntryDevice() override { zip_fclose(file_); }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (failed_)
            return -1;
        const zip_int64_t n = zip_fread(file_, data, zip_uint64_t(maxSize));
        if (n < 0)
            return fail(QString::fromUtf8(zip_error_strerror(zip_file_get_error(file_))));
        total_ += n;
        if (total_ > limit_)
            return fail(QStringLiteral("a part of the workbook unpacks to more than %1 MB").arg(limit_ >> 20));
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
    qint64 total_ = 0;
    bool failed_ = false;
};

}  // namespace

ZipArchive::ZipArchive(const QString& path)
{
    int code = 0;
    zip_ = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!zip_) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString why = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        throw Error(QStringLiteral("The .xlsx workbook cannot be read: %1.").arg(why));
    }
}

ZipArchive::~ZipArchive()
{
    zip_discard(zip_);
}

bool ZipArchive::contains(const QString& name) const
{
    return zip_name_locate(zip_, name.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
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
        throw Error(QStringLiteral("The .xlsx workbook cannot be read: a part of it unpacks to more than %1 MB (%2).")
                        .arg(limit >> 20)
                        .arg(name));
    zip_file_t* file = zip_fopen_index(zip_, zip_uint64_t(index), 0);
    if (!file)
        throw Error(QStringLiteral("The .xlsx workbook cannot be read: %1 (%2).")
                        .arg(QString::fromUtf8(zip_error_strerror(zip_get_error(zip_))), name));
    return std::make_unique<EntryDevice>(file, limit);
}

}  // namespace office
