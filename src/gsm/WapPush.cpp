#include "gsm/WapPush.h"

#include "gsm/Errors.h"

#include <array>

namespace gsm {

namespace {

// WBXML global tokens and the tokens of the SI 1.0 code page.
constexpr char kEnd = 0x01, kInlineString = 0x03, kOpaque = char(0xC3);
constexpr char kTagSi = 0x45;          // <si> with content
constexpr char kTagIndication = char(0xC6);  // <indication> with attributes and content
constexpr char kAttrCreated = 0x0A, kAttrExpires = 0x10;

struct Prefix {
    const char* text;
    char token;
};
constexpr std::array<Prefix, 4> kHrefPrefixes = {{
    {"https://www.", 0x0F}, {"https://", 0x0E}, {"http://www.", 0x0D}, {"http://", 0x0C}}};
constexpr std::array<Prefix, 4> kValueTokens = {{
    {".com/", char(0x85)}, {".edu/", char(0x86)}, {".net/", char(0x87)}, {".org/", char(0x88)}}};

QByteArray inlineString(const QByteArray& utf8)
{
    return kInlineString + utf8 + '\0';
}

// An attribute value with the well-known domain endings as single tokens.
QByteArray attributeValue(QByteArray rest)
{
    QByteArray out;
    while (!rest.isEmpty()) {
        qsizetype best = -1;
        const Prefix* found = nullptr;
        for (const auto& t : kValueTokens) {
            const qsizetype at = rest.indexOf(t.text);
            if (at >= 0 && (best < 0 || at < best)) {
                best = at;
                found = &t;
            }
        }
        if (!found) {
            out += inlineString(rest);
            break;
        }
        if (best > 0)
            out += inlineString(rest.left(best));
        out += found->token;
        rest = rest.mid(best + qsizetype(qstrlen(found->text)));
    }
    return out;
}

// Date as packed digits YYYYMMDDhhmmss, trailing zero octets left out.
QByteArray wbxmlDate(const QDateTime& t)
{
    const QByteArray digits = t.toUTC().toString("yyyyMMddhhmmss").toLatin1();
    QByteArray octets = QByteArray::fromHex(digits);
    while (!octets.isEmpty() && octets.back() == '\0')
        octets.chop(1);
    QByteArray out;
    out += kOpaque;
    out += char(octets.size());
    return out + octets;
}

}  // namespace

std::optional<QDateTime> wapPushExpiry(const QString& expiry, const QDateTime& now, bool* ok)
{
    if (ok)
        *ok = true;
    const QString e = expiry.trimmed();
    if (e.isEmpty())
        return std::nullopt;
    bool numberOk = false;
    const int n = e.left(e.size() - 1).trimmed().toInt(&numberOk);
    const QChar unit = e.back().toUpper();
    if (!numberOk || n <= 0 || n > 10000) {
        if (ok)
            *ok = false;
        return std::nullopt;
    }
    if (unit == 'H')
        return now.addSecs(qint64(n) * 3600);
    if (unit == 'D')
        return now.addDays(n);
    if (unit == 'W')
        return now.addDays(qint64(n) * 7);
    if (unit == 'M')
        return now.addMonths(n);
    if (ok)
        *ok = false;
    return std::nullopt;
}

QByteArray encodeServiceIndication(const ServiceIndication& si)
{
    QByteArray out = QByteArray::fromRawData("\x02\x05\x6A\x00", 4);  // WBXML 1.2, SI 1.0, UTF-8, no string table
    out += kTagSi;
    out += kTagIndication;

    const QByteArray href = si.href.trimmed().toUtf8();
    char hrefToken = 0x0B;
    QByteArray rest = href;
    for (const auto& p : kHrefPrefixes) {
        if (href.startsWith(p.text)) {
            hrefToken = p.token;
            rest = href.mid(qsizetype(qstrlen(p.text)));
            break;
        }
    }
    out += hrefToken;
    out += attributeValue(rest);

    out += char(0x06 + qBound(0, si.action, 2));  // signal-low / -medium / -high
    if (si.created) {
        out += kAttrCreated;
        out += wbxmlDate(*si.created);
    }
    if (si.expires) {
        out += kAttrExpires;
        out += wbxmlDate(*si.expires);
    }
    out += kEnd;  // attributes of <indication>
    if (!si.text.isEmpty())
        out += inlineString(si.text.toUtf8());
    out += kEnd;  // </indication>
    out += kEnd;  // </si>
    return out;
}

QByteArray wspPush(const QByteArray& serviceIndication, quint8 transactionId)
{
    // Push PDU, one header octet: content type application/vnd.wap.sic (0x2E).
    QByteArray out;
    out += char(transactionId);
    out += char(0x06);
    out += char(0x01);
    out += char(0xAE);
    return out + serviceIndication;
}

QByteArray wapPushHeader()
{
    return QByteArray::fromRawData("\x05\x04\x0B\x84\x23\xF0", 6);
}

Encoded encodeWapPush(const ServiceIndication& si, const QString& number,
                      const MessageOptions& options, quint8 transactionId)
{
    if (si.href.trimmed().isEmpty()) {
        Encoded e;
        e.error = InvalidWapPush;
        e.errorText = "The WAP push has no address to open.";
        return e;
    }
    return encodeBinary(wapPushHeader(), wspPush(encodeServiceIndication(si), transactionId),
                        number, options);
}

}  // namespace gsm
