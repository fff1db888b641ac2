#include "platform/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

FileBytes readRegularFile(const QString& path, qint64 maxBytes)
{
    FileBytes result;
    // Opened without waiting, so a FIFO found here does not hang the program; checked
    // on the open file, so nothing can swap the file between the test and the read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        result.error = QString::fromLocal8Bit(std::strerror(errno));
        return result;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        result.error = QString::fromLocal8Bit(std::strerror(errno));
    } else if (!S_ISREG(info.st_mode)) {
        result.outcome = FileBytes::NotRegular;
    } else if (result.size = info.st_size; info.st_size > maxBytes) {
        result.outcome = FileBytes::TooLarge;
    } else {
        result.bytes.resize(qsizetype(info.st_size));
        qint64 done = 0;
        while (done < result.bytes.size()) {
            const ssize_t n = ::read(fd, result.bytes.data() + done, std::size_t(result.bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                result.error = QString::fromLocal8Bit(std::strerror(errno));
                break;
            }
            if (n == 0)
                break;  // the file shrank meanwhile: what is there is what it holds
            done += n;
        }
        if (result.error.isEmpty()) {
            result.bytes.truncate(done);
            result.outcome = FileBytes::Read;
        } else {
            result.bytes.clear();
        }
    }
    ::close(fd);
    return result;
}

}  // namespace platform
