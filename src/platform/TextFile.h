#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform {

// The text of a message file. Bytes starting FF FE are UTF-16LE (the mark
// dropped, a trailing odd byte too). Other bytes are UTF-8 when they are valid
// UTF-8, else Windows-1252 (files made on older Windows machines). A UTF-8
// byte-order mark is dropped rather than read as three characters.
QString decodeText(const QByteArray& bytes);

// Reads a whole file and decodes it as above; nullopt when it cannot be read
// (the reason in `error`).
std::optional<QString> readTextFile(const QString& path, QString* error = nullptr);

}  // namespace platform
