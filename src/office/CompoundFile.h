#pragma once

// The compound file that holds an .xls workbook: a small file system of
// sectors in one file. Reads one named stream; writes a file of one stream.

#include <QByteArray>
#include <QString>

#include <optional>

namespace office {

// The stream of that name (letter case ignored) from the root storage of a
// compound file; nullopt when there is none. A damaged file throws office::Error.
std::optional<QByteArray> compoundStream(const QByteArray& file, const QString& name);

// A compound file (512-byte sectors) holding one stream in its root storage.
// Streams shorter than 4096 bytes are padded with zeros, so the file needs no
// mini stream; record formats read past the padding as after their end.
QByteArray compoundFile(const QString& name, QByteArray stream);

}  // namespace office
