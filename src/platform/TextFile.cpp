#include "platform/TextFile.h"

#include "platform/RegularFile.h"

#include <QStringDecoder>



namespace platform {

namespace {

enum class ByteOrder { Little, Big };

// Two bytes per character; a trailing odd byte is dropped. nullopt when a
// surrogate is left unpaired: such bytes are no UTF-16.
std::optional<QString> fromUtf16(const QByteArray& bytes, qsizetype start, ByteOrder order)
{
    QString text;
    text.reserve((bytes.size() - start) / 2);
    for (qsizetype i = start; i + 1 < bytes.size(); i += 2) {
        const quint8 first = quint8(bytes[i]);
        const quint8 second = quint8(bytes[i + 1]);
        text.append(QChar(char16_t(order == ByteOrder::Little ? first | (second << 8) : (first << 8) | second)));
    }
    if (!text.isValidUtf16())
        return std::nullopt;
    return text;
}

// UTF-16 without a mark: its zero bytes (the high half of every blank, digit and
// Latin letter) sit on one side of the pairs; a stray zero in 8-bit text or
// the zeros of a binary file do not.
std::optional<ByteOrder> marklessUtf16(const QByteArray& bytes)
{
    if (bytes.size() < 2 || bytes.size() % 2 != 0)
        return std::nullopt;
    qsizetype evenZeros = 0;
    qsizetype oddZeros = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == 0)
            ++(i % 2 == 0 ? evenZeros : oddZeros);
    }
    // A character such as U+4E00 puts the odd zero on the other side.
    if (oddZeros > 0 && oddZeros >= 8 * evenZeros)
        return ByteOrder::Little;
    if (evenZeros > 0 && evenZeros >= 8 * oddZeros)
        return ByteOrder::Big;
    return std::nullopt;
}

// 0x80..0x9F; the five bytes Windows leaves undefined keep their own code points.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString fromWindows1252(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const quint8 b = quint8(c);
        text.append(QChar(b >= 0x80 && b < 0xA0 ? kWindows1252High[b - 0x80] : char16_t(b)));
    }
    return text;
}

std::optional<QString> fromValidUtf8(QByteArrayView bytes)
{
    // Keep any further mark as a character: only the leading one is dropped, by the caller.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString fromEightBit(const QByteArray& bytes)
{
    QByteArrayView rest(bytes);
    if (rest.startsWith("\xEF\xBB\xBF"))
        rest = rest.sliced(3);
    if (std::optional<QString> text = fromValidUtf8(rest))
        return *text;
    return fromWindows1252(rest);
}

std::optional<QString> decode(const QByteArray& bytes)
{
    const auto startsWith = [&bytes](quint8 first, quint8 second) {
        return bytes.size() >= 2 && quint8(bytes[0]) == first && quint8(bytes[1]) == second;
    };
    if (startsWith(0xFF, 0xFE))
        return fromUtf16(bytes, 2, ByteOrder::Little);
    if (startsWith(0xFE, 0xFF))
        return fromUtf16(bytes, 2, ByteOrder::Big);
    if (const std::optional<ByteOrder> order = marklessUtf16(bytes)) {
        if (std::optional<QString> text = fromUtf16(bytes, 0, *order))
            return text;
    }
    return fromEightBit(bytes);
}

}  // namespace

std::optional<QString> decodeText(const QByteArray& bytes)
{
    std::optional<QString> text = decode(bytes);
    if (!text || text->contains(QChar(0)))
        return std::nullopt;
    return text;
}

std::optional<QString> readTextFile(const QString& path, QString* error)
{
    const auto refuse = [error](const QString& reason) -> std::optional<QString> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    const FileBytes file = readRegularFile(path, kMaxTextFileBytes);
    switch (file.outcome) {
    case FileBytes::Failed:
        return refuse(file.error);
    case FileBytes::NotRegular:
        return refuse(QStringLiteral("it is not an ordinary file (it may be a pipe, a device or a folder)."));
    case FileBytes::TooLarge:
        return refuse(QStringLiteral("it holds %1 bytes, and a message file may hold at most 1 MB (%2 bytes).")
                          .arg(file.size)
                          .arg(kMaxTextFileBytes));
    case FileBytes::Read:
        break;
    }
    std::optional<QString> text = decodeText(file.bytes);
    if (!text)
        return refuse(QStringLiteral("it holds NUL characters, so it is not a text file."));
    return text;
}

}  // namespace platform
