/*
 * Converts text to GSM 7-bit septet codes and back, and packs septets into octets or unpacks them.
 * encode looks each character up in the basic table, then the extension table, and writes an
 * extension character as the escape plus its code. decode reverses this. pack and unpack shift
 * septets across octet boundaries after optional fill bits. A sender runs encode then pack, and a
 * reader runs unpack then decode.
 */
#include "gsm/Gsm7.h"

#include <array>

namespace gsm::gsm7 {

namespace {

constexpr char16_t kEscape = 0x1B;

// Basic table: code -> character (0x1B is the escape to the extension table).
constexpr std::array<char16_t, 128> kBasic = {
    u'@',    u'\u00A3', u'$',     u'\u00A5', u'\u00E8', u'\u00E9', u'\u00F9', u'\u00EC',
    u'\u00F2', u'\u00C7', u'\n',   u'\u00D8', u'\u00F8', u'\r',     u'\u00C5', u'\u00E5',
    u'\u0394', u'_',     u'\u03A6', u'\u0393', u'\u039B', u'\u03A9', u'\u03A0', u'\u03A8',
    u'\u03A3', u'\u0398', u'\u039E', kEscape,  u'\u00C6', u'\u00E6', u'\u00DF', u'\u00C9',
    u' ',    u'!',     u'"',     u'#',     u'\u00A4', u'%',     u'&',     u'\'',
    u'(',    u')',     u'*',     u'+',     u',',     u'-',     u'.',     u'/',
    u'0',    u'1',     u'2',     u'3',     u'4',     u'5',     u'6',     u'7',
    u'8',    u'9',     u':',     u';',     u'<',     u'=',     u'>',     u'?',
    u'\u00A1', u'A',   u'B',     u'C',     u'D',     u'E',     u'F',     u'G',
    u'H',    u'I',     u'J',     u'K',     u'L',     u'M',     u'N',     u'O',
    u'P',    u'Q',     u'R',     u'S',     u'T',     u'U',     u'V',     u'W',
    u'X',    u'Y',     u'Z',     u'\u00C4', u'\u00D6', u'\u00D1', u'\u00DC', u'\u00A7',
    u'\u00BF', u'a',   u'b',     u'c',     u'd',     u'e',     u'f',     u'g',
    u'h',    u'i',     u'j',     u'k',     u'l',     u'm',     u'n',     u'o',
    u'p',    u'q',     u'r',     u's',     u't',     u'u',     u'v',     u'w',
    u'x',    u'y',     u'z',     u'\u00E4', u'\u00F6', u'\u00F1', u'\u00FC', u'\u00E0',
};

struct Extension {
    char code;
    char16_t ch;
};
constexpr std::array<Extension, 10> kExtension = {{
    {0x0A, u'\f'}, {0x14, u'^'}, {0x28, u'{'}, {0x29, u'}'}, {0x2F, u'\\'},
    {0x3C, u'['},  {0x3D, u'~'}, {0x3E, u']'}, {0x40, u'|'}, {0x65, u'\u20AC'},
}};

int basicCode(char16_t c)
{
    // kBasic holds the escape at index 0x1B, so without this check a literal U+001B in the text
    // would be written as a bare escape septet.
    if (c == kEscape)
        return -1;
    // A linear search where the first matching index wins.
    for (int i = 0; i < 128; ++i)
        if (kBasic[i] == c)
            return i;
    return -1;
}

int extensionCode(char16_t c)
{
    for (const auto& e : kExtension)
        if (e.ch == c)
            return e.code;
    return -1;
}

}  // namespace

int septetsOf(QChar c)
{
    if (basicCode(c.unicode()) >= 0)
        return 1;
    if (extensionCode(c.unicode()) >= 0)
        return 2;
    return 0;
}

std::optional<QByteArray> encode(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        // The basic table is tried first, so a character found there always costs one septet.
        if (int code = basicCode(c.unicode()); code >= 0) {
            out.append(char(code));
        } else if (int ext = extensionCode(c.unicode()); ext >= 0) {
            out.append(char(kEscape));
            out.append(char(ext));
        } else {
            return std::nullopt;
        }
    }
    return out;
}

QString decode(const QByteArray& septets)
{
    QString out;
    for (int i = 0; i < septets.size(); ++i) {
        // Masking keeps the index within the 128 entries of kBasic.
        const int code = septets[i] & 0x7F;
        // An escape as the very last septet has no code after it, and it is dropped without
        // output.
        if (code == kEscape && i + 1 < septets.size()) {
            const int next = septets[++i] & 0x7F;
            // An extension code that is not listed falls back to its basic character; for example,
            // escape then 0x41 decodes to 'A'.
            char16_t ch = kBasic[next];
            for (const auto& e : kExtension)
                if (e.code == next)
                    ch = e.ch;
            out.append(QChar(ch));
        } else if (code != kEscape) {
            out.append(QChar(kBasic[code]));
        }
    }
    return out;
}

QByteArray pack(const QByteArray& septets, int fillBits)
{
    QByteArray out;
    quint32 acc = 0;
    // bits stays below 8 before each septet is added, so acc never holds more than 14 bits.
    int bits = fillBits;
    for (char s : septets) {
        // For example, septets 0x41 0x42 with no fill give acc 0x2141, which is written as octets
        // 0x41 and then 0x21.
        acc |= quint32(s & 0x7F) << bits;
        bits += 7;
        while (bits >= 8) {
            out.append(char(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
    }
    // The last partial octet is written with its high bits left zero.
    if (bits > 0)
        out.append(char(acc & 0xFF));
    return out;
}

QByteArray unpack(const QByteArray& octets, int septetCount, int fillBits)
{
    QByteArray out;
    out.reserve(septetCount);
    for (int i = 0; i < septetCount; ++i) {
        // A septet can straddle two octets, so two octets are read and then shifted. At i=1 with
        // no fill it starts at bit 7 of octet 0.
        const int bit = fillBits + i * 7;
        const int byte = bit / 8;
        const int shift = bit % 8;
        // Octets that run short yield fewer septets than septetCount.
        if (byte >= octets.size())
            break;
        quint32 v = quint8(octets[byte]);
        if (byte + 1 < octets.size())
            v |= quint32(quint8(octets[byte + 1])) << 8;
        out.append(char((v >> shift) & 0x7F));
    }
    return out;
}

}  // namespace gsm::gsm7
