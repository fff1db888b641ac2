#include "platform/TextFile.h"

#include "platform/RegularFile.h"

#include <QStringDecoder>

#include <algorithm>
#include <type_traits>
#include <utility>

namespace platform {

namespace {

enum class ByteOrder { Little, Big };
// A file that says it is UTF-16 (its mark) is read as such, a half of a surrogate pair
// that has lost its other half becoming U+FFFD; a guess that meets one was wrong.
enum class Unpaired { Replace, Refuse };

// Two bytes per character; a trailing odd byte is dropped.
std::optional<QString> fromUtf16(const QByteArray& bytes, qsizetype start, ByteOrder order, Unpaired unpaired)
{
    QString text((bytes.size() - start) / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const quint8 first = quint8(bytes[start + 2 * i]);
        const quint8 second = quint8(bytes[start + 2 * i + 1]);
        text[i] = QChar(char16_t(order == ByteOrder::Little ? first | (second << 8) : (first << 8) | second));
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool paired = c.isHighSurrogate() ? i + 1 < text.size() && text.at(i + 1).isLowSurrogate()
                                                : !c.isLowSurrogate();
        if (paired) {
            i += c.isHighSurrogate() ? 1 : 0;
            continue;
        }
        if (unpaired == Unpaired::Refuse)
            return std::nullopt;
        text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

// UTF-16 without a mark: its zero bytes (the high half of every blank, digit and
// Latin letter) sit on one side of the pairs; a stray zero in 8-bit text or
// the zeros of a binary file do not. At least `minZeros` of them must be there.
std::optional<ByteOrder> marklessUtf16(QByteArrayView bytes, qsizetype minZeros)
{
    qsizetype evenZeros = 0;
    qsizetype oddZeros = 0;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        evenZeros += bytes[i] == 0 ? 1 : 0;
        oddZeros += bytes[i + 1] == 0 ? 1 : 0;
    }
    minZeros = std::max<qsizetype>(minZeros, 1);
    // A character such as U+4E00 puts the odd zero on the other side.
    if (oddZeros >= minZeros && oddZeros >= 8 * evenZeros)
        return ByteOrder::Little;
    if (evenZeros >= minZeros && evenZeros >= 8 * oddZeros)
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

QString fromEightBit(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    if (std::optional<QString> text = fromValidUtf8(bytes))
        return *text;
    return fromWindows1252(bytes);
}

// Splits a stream of characters or bytes into lines ending at CR LF, CR or LF,
// keeping at most `most` units of a line.
template <class Line>
class LineSplitter {
public:
    using Unit = std::remove_cvref_t<decltype(std::declval<Line>().at(0))>;

    LineSplitter(qsizetype most, std::function<void(const Line&, bool)> done) : most_(most), done_(std::move(done)) {}

    void add(Unit u)
    {
        if (std::exchange(afterCr_, false) && u == Unit('\n'))
            return;
        if (u == Unit('\r') || u == Unit('\n')) {
            afterCr_ = u == Unit('\r');
            end();
            return;
        }
        if (line_.size() < most_)
            line_.append(u);
        else
            cut_ = true;
    }

    // The last line, when the file does not end with a line end.
    void finish()
    {
        if (!line_.isEmpty() || cut_)
            end();
    }

private:
    void end()
    {
        done_(line_, std::exchange(cut_, false));
        line_.clear();
    }

    qsizetype most_;
    std::function<void(const Line&, bool)> done_;
    Line line_;
    bool cut_ = false;
    bool afterCr_ = false;
};

// A NUL is no text character: it is shown as the replacement character.
QString withoutNul(QString text)
{
    if (text.contains(QChar(0)))
        text.replace(QChar(0), QChar::ReplacementCharacter);
    return text;
}

std::optional<QString> decode(const QByteArray& bytes)
{
    const auto startsWith = [&bytes](quint8 first, quint8 second) {
        return bytes.size() >= 2 && quint8(bytes[0]) == first && quint8(bytes[1]) == second;
    };
    if (startsWith(0xFF, 0xFE))
        return fromUtf16(bytes, 2, ByteOrder::Little, Unpaired::Replace);
    if (startsWith(0xFE, 0xFF))
        return fromUtf16(bytes, 2, ByteOrder::Big, Unpaired::Replace);
    if (bytes.size() % 2 != 0)
        return fromEightBit(bytes);
    if (const std::optional<ByteOrder> order = marklessUtf16(bytes, 1)) {
        if (std::optional<QString> text = fromUtf16(bytes, 0, *order, Unpaired::Refuse))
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

FileBytes::Outcome readTextLines(const QString& path, qsizetype maxLineChars,
                                 const std::function<void(const QString& line, bool cut)>& line, QString* error,
                                 std::atomic<qint64>* bytesRead)
{
    // What the first piece tells: a mark, or the zero bytes of UTF-16 in most of its characters.
    constexpr qsizetype kHead = 4096;
    QByteArray head;
    std::optional<ByteOrder> utf16;
    bool decided = false;

    // UTF-16: two bytes to a unit, a surrogate pair kept together or replaced.
    LineSplitter<QString> units(maxLineChars, [&](const QString& text, bool cut) {
        line(withoutNul(text), cut);
    });
    std::optional<quint8> oddByte;
    std::optional<char16_t> high;
    const auto unit = [&](char16_t u) {
        if (high && QChar::isLowSurrogate(u)) {
            units.add(QChar(*std::exchange(high, std::nullopt)));
            units.add(QChar(u));
            return;
        }
        if (std::exchange(high, std::nullopt))
            units.add(QChar::ReplacementCharacter);
        if (QChar::isHighSurrogate(u))
            high = u;
        else
            units.add(QChar::isLowSurrogate(u) ? QChar(QChar::ReplacementCharacter) : QChar(u));
    };
    // 8-bit text: each line UTF-8 when it is valid UTF-8, else Windows-1252; room
    // is kept for a line's characters at up to four bytes each.
    LineSplitter<QByteArray> bytes(4 * maxLineChars, [&](const QByteArray& raw, bool cut) {
        // Most lines are plain ASCII, the same in every 8-bit encoding.
        const bool ascii = std::all_of(raw.begin(), raw.end(), [](char c) { return quint8(c) < 0x80; });
        QString text = withoutNul(ascii ? QString::fromLatin1(raw) : fromEightBit(raw));
        if (text.size() > maxLineChars) {
            text.truncate(maxLineChars);
            cut = true;
        }
        line(text, cut);
    });

    const auto feed = [&](QByteArrayView piece) {
        if (!utf16) {
            for (const char b : piece)
                bytes.add(b);
            return;
        }
        for (const char c : piece) {
            const quint8 b = quint8(c);
            if (!oddByte) {
                oddByte = b;
                continue;
            }
            const quint8 first = *std::exchange(oddByte, std::nullopt);
            unit(char16_t(*utf16 == ByteOrder::Little ? first | (b << 8) : (first << 8) | b));
        }
    };
    const auto decide = [&] {
        decided = true;
        QByteArrayView rest(head);
        if (rest.startsWith("\xFF\xFE"))
            utf16 = ByteOrder::Little;
        else if (rest.startsWith("\xFE\xFF"))
            utf16 = ByteOrder::Big;
        else
            utf16 = marklessUtf16(rest, rest.size() / 8);
        if (rest.startsWith("\xFF\xFE") || rest.startsWith("\xFE\xFF"))
            rest = rest.sliced(2);
        else if (rest.startsWith("\xEF\xBB\xBF"))
            rest = rest.sliced(3);
        feed(rest);
        head.clear();
    };

    const FileBytes::Outcome outcome = readRegularFileInPieces(
        path,
        [&](QByteArrayView piece) {
            if (bytesRead)
                bytesRead->fetch_add(piece.size(), std::memory_order_relaxed);
            if (decided) {
                feed(piece);
                return;
            }
            head.append(piece);
            if (head.size() >= kHead)
                decide();
        },
        error);
    if (!decided)
        decide();
    if (utf16) {
        if (high)
            units.add(QChar::ReplacementCharacter);
        units.finish();
    } else {
        bytes.finish();
    }
    return outcome;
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
