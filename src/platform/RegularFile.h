#pragma once

// Reading a file that may turn out to be anything: only a regular file of
// sane size is read, so a FIFO, a device or a huge file never blocks or floods us.

#include <QByteArray>
#include <QString>

namespace platform {

struct FileBytes {
    enum Outcome { Read, NotRegular, TooLarge, Failed };
    Outcome outcome = Failed;
    QByteArray bytes;  // when Read
    qint64 size = 0;   // the file's size, when it is a regular file
    QString error;     // when Failed
};

FileBytes readRegularFile(const QString& path, qint64 maxBytes);

}  // namespace platform
