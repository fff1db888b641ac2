#pragma once

// Text files: the text of a .txt file chosen to become the message, and files of
// any size read line by line.

#include "platform/RegularFile.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>

namespace platform {

// The most a message file may hold: far more than any message, and little
// enough to read at once without the window stalling.
inline constexpr qint64 kMaxTextFileBytes = 1024 * 1024;

// The text of a message file. Bytes starting FF FE are UTF-16LE, FE FF
// UTF-16BE (the mark dropped, a trailing odd byte too, a surrogate left
// unpaired read as U+FFFD). UTF-16 without a mark
// is known by its zero bytes (every blank, digit and Latin letter has one, all
// on the same side of each pair). Other bytes are UTF-8 when they are valid
// UTF-8, else Windows-1252 (files made on older Windows machines); a UTF-8
// byte-order mark is dropped rather than read as three characters. nullopt
// when the text holds NUL characters: such a file is no text.
std::optional<QString> decodeText(const QByteArray& bytes);

// Reads a whole message file and decodes it as above. Only an ordinary file of
// at most kMaxTextFileBytes is read; a pipe, a device or a folder is refused
// without waiting on it. nullopt when it cannot be read (the reason, in words
// that follow "Can not read the file ...: ", in `error`).
std::optional<QString> readTextFile(const QString& path, QString* error = nullptr);

// Reads a text file of any size line by line, holding one line at a time. Lines end
// at CR LF, CR or LF. A line longer than `maxLineChars` is given cut to that length,
// with `cut` set. Bytes are read as by decodeText, told from the first few kilobytes
// (UTF-16 without a mark needs zero bytes in most of its characters there), except
// that 8-bit text is UTF-8 or Windows-1252 line by line, and what is no text (a NUL,
// half of a surrogate pair) becomes U+FFFD. Outcomes as readRegularFileInPieces;
// the lines read before a failure have been given. With `bytesRead`, the bytes
// read are added to it as the reading goes (another thread may watch it).
FileBytes::Outcome readTextLines(const QString& path, qsizetype maxLineChars,
                                 const std::function<void(const QString& line, bool cut)>& line, QString* error,
                                 std::atomic<qint64>* bytesRead = nullptr);

}  // namespace platform
