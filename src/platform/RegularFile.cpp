#include "platform/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString lastError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The file, opened without waiting, so a FIFO found here does not hang the program;
// checked on the open descriptor, so nothing can swap the file between the test and the read.
class OpenFile {
public:
    explicit OpenFile(const QString& path)
        : fd_(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY))
    {
        if (fd_ < 0) {
            error = lastError();
            return;
        }
        struct stat info {};
        if (::fstat(fd_, &info) != 0) {
            error = lastError();
            return;
        }
        regular = S_ISREG(info.st_mode);
        size = info.st_size;
    }
    ~OpenFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    bool opened() const { return error.isEmpty(); }

    // Bytes read into `into`, 0 at the end of the file, -1 on an error (in `error`).
    qint64 read(char* into, qint64 most)
    {
        for (;;) {
            const ssize_t n = ::read(fd_, into, std::size_t(most));
            if (n >= 0)
                return n;
            if (errno != EINTR) {
                error = lastError();
                return -1;
            }
        }
    }

    QString error;
    bool regular = false;
    qint64 size = 0;

private:
    int fd_;
};

}  // namespace

FileBytes readRegularFile(const QString& path, qint64 maxBytes)
{
    FileBytes result;
    OpenFile file(path);
    if (!file.opened()) {
        result.error = file.error;
        return result;
    }
    if (!file.regular) {
        result.outcome = FileBytes::NotRegular;
        return result;
    }
    result.size = file.size;
    if (file.size > maxBytes) {
        result.outcome = FileBytes::TooLarge;
        return result;
    }
    result.bytes.resize(qsizetype(file.size));
    qint64 done = 0;
    while (done < result.bytes.size()) {
        const qint64 n = file.read(result.bytes.data() + done, result.bytes.size() - done);
        if (n < 0) {
            result.error = file.error;
            result.bytes.clear();
            return result;
        }
        if (n == 0)
            break;  // the file shrank meanwhile: what is there is what it holds
        done += n;
    }
    result.bytes.truncate(done);
    result.outcome = FileBytes::Read;
    return result;
}

FileBytes::Outcome readRegularFileInPieces(const QString& path, const std::function<void(QByteArrayView)>& piece,
                                           QString* error)
{
    OpenFile file(path);
    if (!file.opened()) {
        *error = file.error;
        return FileBytes::Failed;
    }
    if (!file.regular)
        return FileBytes::NotRegular;
    char buffer[16 * 1024];
    for (;;) {
        const qint64 n = file.read(buffer, sizeof buffer);
        if (n < 0) {
            *error = file.error;
            return FileBytes::Failed;
        }
        if (n == 0)
            return FileBytes::Read;
        piece(QByteArrayView(buffer, n));
    }
}

}  // namespace platform
