#pragma once

// Reading a file that may turn out to be anything: only a regular file is
// read, so a FIFO or a device never blocks us, and a file is read whole only
// up to a sane size; larger ones are read piece by piece.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

namespace platform {

struct FileBytes {
    enum Outcome { Read, NotRegular, TooLarge, Failed };
    Outcome outcome = Failed;
    QByteArray bytes;  // when Read
    qint64 size = 0;   // the file's size, when it is a regular file
    QString error;     // when Failed
};

FileBytes readRegularFile(const QString& path, qint64 maxBytes);

// Hands a regular file of any size to `piece` in order, a few kilobytes at a
// time. Read when every byte was handed over; Failed (with `error`) when it
// could not be opened or reading stopped part-way; NotRegular for anything else.
FileBytes::Outcome readRegularFileInPieces(const QString& path, const std::function<void(QByteArrayView)>& piece,
                                           QString* error);

}  // namespace platform
