/*
 * Builds SMS-SUBMIT PDUs from text or binary data and reads them back. encodeSms checks the coding
 * option and the numbers, picks an alphabet with codingFor, cuts the text with splitText, and
 * gives each part a concatenation header when there are several. It then packs each part's user
 * data and hands it to buildSubmit, which lays out the TPDU fields behind the service-centre
 * field. encodeBinary takes the same path for one 8-bit message. decodeSubmit walks the octets in
 * the same order with bounds-checked readers and undoes the header, alphabet and packing choices
 * made here.
 */
#include "gsm/Pdu.h"

#include "gsm/Errors.h"
#include "gsm/Gsm7.h"

namespace gsm {

namespace {

// The concatenation header costs 6 octets with its length octet, which is 7 septets after one fill
// bit. So a part holds 160-7=153 septets, 140-6=134 octets, or 134/2=67 UCS2 units.
constexpr int kSingleSeptets = 160, kPartSeptets = 153;
constexpr int kSingleOctets = 140, kPartOctets = 134;
constexpr int kSingleUnits = 70, kPartUnits = 67;

// Packs two digits per octet with the first digit in the low nibble, and pads an odd count with
// 0xF in the high nibble: "12345" gives 0x21 0x43 0xF5.
QByteArray semiOctets(const QString& digits)
{
    QByteArray out;
    for (int i = 0; i < digits.size(); i += 2) {
        const int lo = digits[i].unicode() - '0';
        const int hi = i + 1 < digits.size() ? digits[i + 1].unicode() - '0' : 0xF;
        out.append(char((hi << 4) | lo));
    }
    return out;
}

// Reads at most `count` nibbles, low nibble of each octet first. It stops early at a 0xF filler or
// at the end of `bcd`, and maps nibbles 10 to 14 to * # a b c.
QString digitsOf(const QByteArray& bcd, int count)
{
    QString out;
    for (int i = 0; i < count && i / 2 < bcd.size(); ++i) {
        const int nibble = (quint8(bcd[i / 2]) >> ((i % 2) * 4)) & 0xF;
        if (nibble == 0xF)
            break;
        out.append(nibble < 10 ? QChar('0' + nibble) : QChar("*#abc"[nibble - 10]));
    }
    return out;
}

quint8 typeOf(const Address& a) { return a.international ? 0x91 : 0x81; }

// Without a service centre the field is a single zero length octet. Otherwise the length counts
// the type octet plus the BCD octets: 11 digits give 6 octets, so the length is 7.
QByteArray smscField(const Address* smsc)
{
    if (!smsc)
        return QByteArray(1, '\0');
    const QByteArray bcd = semiOctets(smsc->digits);
    QByteArray out;
    out.append(char(bcd.size() + 1));
    out.append(char(typeOf(*smsc)));
    out.append(bcd);
    return out;
}

// IEI 0x00 with length 3, then the reference, the total part count and this part's 1-based number.
// encodeSms keeps the total at 255 or below so it fits one octet.
QByteArray concatHeader(quint8 reference, int total, int sequence)
{
    return QByteArray::fromRawData("\x00\x03", 2) + char(reference) + char(total) + char(sequence);
}

// Writes each UTF-16 unit big-endian, high byte first; a surrogate pair goes out as its two units.
QByteArray ucs2Bytes(const QString& text)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    for (QChar c : text) {
        out.append(char(c.unicode() >> 8));
        out.append(char(c.unicode() & 0xFF));
    }
    return out;
}

// The message after the service-centre field; `udl` counts septets for 7-bit user data.
SubmitPdu buildSubmit(const Address& to, const Address* smsc, const MessageOptions& options,
                      quint8 dcs, const QByteArray& udh, const QByteArray& ud, int udl)
{
    // The low bits 01 mark SMS-SUBMIT, 0x10 adds a one-octet relative validity period, 0x20 asks
    // for a status report, and 0x40 says the user data opens with a header; decodeSubmit reads the
    // same flags.
    quint8 first = 0x01;  // SMS-SUBMIT
    if (options.validity)
        first |= 0x10;  // relative validity period
    if (options.statusReport)
        first |= 0x20;
    if (!udh.isEmpty())
        first |= 0x40;

    QByteArray tpdu;
    tpdu.append(char(first));
    tpdu.append('\0');  // message reference: the modem assigns it
    // The destination length counts digits, unlike the service-centre length, which counts octets.
    tpdu.append(char(to.digits.size()));
    tpdu.append(char(typeOf(to)));
    tpdu.append(semiOctets(to.digits));
    tpdu.append('\0');  // protocol identifier: plain message
    tpdu.append(char(dcs));
    if (options.validity)
        tpdu.append(char(*options.validity));
    // For 7-bit data udl counts septets including the header's, so it can exceed ud.size().
    tpdu.append(char(udl));
    tpdu.append(ud);

    SubmitPdu pdu;
    pdu.bytes = smscField(smsc) + tpdu;
    pdu.tpduLength = int(tpdu.size());
    return pdu;
}

Encoded failure(int code, const QString& text)
{
    Encoded e;
    e.error = code;
    e.errorText = text;
    return e;
}

// Common checks of a send; fills `to` and `smsc`.
std::optional<Encoded> checkAddresses(const QString& number, const MessageOptions& options,
                                      Address& to, std::optional<Address>& smsc)
{
    // Returns a failed Encoded for the caller to pass straight back, or nullopt when the numbers
    // parse. A blank SMSC option leaves `smsc` empty.
    QString reason;
    auto parsed = parseNumber(number, &reason);
    if (!parsed)
        return failure(InvalidNumber, reason);
    to = *parsed;
    if (!options.smsc.trimmed().isEmpty()) {
        smsc = parseNumber(options.smsc, &reason, "service centre number");
        if (!smsc)
            return failure(InvalidSetting, reason);
    }
    return std::nullopt;
}

}  // namespace

std::optional<Address> parseNumber(const QString& number, QString* reason, const QString& what)
{
    // Only one leading "+" is stripped, so inner blanks, dashes or a second "+" fail the digit
    // check. " +35840123 " passes as international, but "+358 40 123" is refused.
    const QString n = number.trimmed();
    Address a;
    QString digits = n;
    if (digits.startsWith('+')) {
        a.international = true;
        digits.remove(0, 1);
    }
    auto fail = [&](const QString& why) -> std::optional<Address> {
        if (reason)
            *reason = why;
        return std::nullopt;
    };
    if (digits.isEmpty())
        return fail(QString("The %1 \"%2\" holds no digits.").arg(what, n));
    for (QChar c : digits)
        if (c < '0' || c > '9')
            return fail(QString("The %1 \"%2\" may hold only digits after an optional \"+\".").arg(what, n));
    if (digits.size() > 20)
        return fail(QString("The %1 \"%2\" is longer than 20 digits.").arg(what, n));
    a.digits = digits;
    return a;
}

std::optional<quint8> parseValidity(const QString& period, QString* reason)
{
    const QString p = period.trimmed();
    int split = 0;
    while (split < p.size() && p[split].isDigit())
        ++split;
    // The leading digits are the count, and the first two characters after them, lowercased, are
    // the unit: "12 hours" reads as 12 and "ho".
    const QString unit = p.mid(split).trimmed().left(2).toLower();
    bool ok = false;
    const qint64 count = p.left(split).toLongLong(&ok);
    static const QList<QPair<QString, qint64>> units = {
        {"mi", 1}, {"ho", 60}, {"da", 1440}, {"we", 10080}};
    qint64 perUnit = 0;
    for (const auto& u : units)
        if (u.first == unit)
            perUnit = u.second;
    // Fails on a missing or zero count, a count too large for toLongLong, an unknown unit, or a
    // unit shorter than two characters.
    if (!ok || count <= 0 || perUnit == 0 || p.mid(split).trimmed().size() < 2) {
        if (reason)
            *reason = QString("The validity period \"%1\" is not a whole number followed by Min, Hour, Day or Week.").arg(p);
        return std::nullopt;
    }
    // Capping the count at a million keeps the product small, and anything that large lands in the
    // top band anyway.
    const qint64 minutes = qMin<qint64>(count, 1'000'000) * perUnit;
    auto up = [](qint64 a, qint64 b) { return (a + b - 1) / b; };
    // Four bands of the octet, each rounding up: 5-minute steps up to 143, half-hours after 12
    // hours up to 167, days from 168, and weeks from 197. For example 30Mi gives 5, 12Ho gives
    // 143, 1Da gives 167, 2We (14 days) gives 180, 31Da (5 weeks) gives 197, and 63We or more
    // gives 255.
    if (minutes <= 720)
        return quint8(qMax<qint64>(up(minutes, 5) - 1, 0));
    if (minutes <= 1440)
        return quint8(143 + up(minutes - 720, 30));
    if (const qint64 days = up(minutes, 1440); days <= 30)
        return quint8(166 + days);
    return quint8(qMin<qint64>(192 + up(minutes, 10080), 255));
}

Coding codingFor(const QString& text, int dataCoding)
{
    // 16 always means UCS2. 8 stays 8-bit only while every character fits Latin-1, because the
    // parts are later sent through toLatin1. Any other value tries the GSM alphabet and falls back
    // to UCS2 when gsm7::encode gives no result.
    if (dataCoding == 16)
        return Coding::Ucs2;
    if (dataCoding == 8) {
        for (QChar c : text)
            if (c.unicode() > 0xFF)
                return Coding::Ucs2;
        return Coding::Data8;
    }
    return gsm7::encode(text) ? Coding::Gsm7 : Coding::Ucs2;
}

QStringList splitText(const QString& text, Coding coding)
{
    QStringList parts;
    if (coding == Coding::Gsm7) {
        int total = 0;
        for (QChar c : text)
            total += gsm7::septetsOf(c);
        if (total <= kSingleSeptets)
            return {text};
        QString current;
        int used = 0;
        // Greedy fill: a part closes as soon as the next character would pass 153 septets. A
        // character is never divided, so all the septets septetsOf reports for it move to the next
        // part together. A text of up to 160 septets, the empty text included, comes back as one
        // part.
        for (QChar c : text) {
            const int s = gsm7::septetsOf(c);
            if (used + s > kPartSeptets) {
                parts.append(current);
                current.clear();
                used = 0;
            }
            current.append(c);
            used += s;
        }
        parts.append(current);
        return parts;
    }
    // Data8 and UCS2 count UTF-16 units of the QString. For example, 300 units of UCS2 text give
    // parts of 67, 67, 67, 67 and 32.
    const int single = coding == Coding::Data8 ? kSingleOctets : kSingleUnits;
    const int per = coding == Coding::Data8 ? kPartOctets : kPartUnits;
    if (text.size() <= single)
        return {text};
    for (int at = 0; at < text.size();) {
        int take = qMin<int>(per, text.size() - at);
        // A full UCS2 part that ends on a high surrogate hands that unit to the next part, so this
        // part holds 66 units and the pair stays whole.
        if (coding == Coding::Ucs2 && take == per && text[at + take - 1].isHighSurrogate())
            --take;
        parts.append(text.mid(at, take));
        at += take;
    }
    return parts;
}

quint8 dataCodingScheme(Coding coding, bool flash)
{
    // These are the alphabet bits 2-3 of a general-coding DCS: 00 is 7-bit, 01 is 8-bit and 10 is
    // UCS2.
    const quint8 alphabet = coding == Coding::Gsm7 ? 0x00 : coding == Coding::Data8 ? 0x04 : 0x08;
    return flash ? quint8(0x10 | alphabet) : alphabet;  // 0x10: class given, class 0
}

Encoded encodeSms(const QString& text, const QString& number, const MessageOptions& options,
                  quint8 reference)
{
    if (options.dataCoding != 7 && options.dataCoding != 8 && options.dataCoding != 16)
        return failure(InvalidSetting, QString("The data coding must be 7, 8 or 16, not %1.").arg(options.dataCoding));
    Address to;
    std::optional<Address> smsc;
    if (auto bad = checkAddresses(number, options, to, smsc))
        return *bad;

    Encoded result;
    result.coding = codingFor(text, options.dataCoding);
    const QStringList parts = splitText(text, result.coding);
    if (parts.size() > 1 && !options.concatenate)
        return failure(TooLong, QString("The message needs %1 SMS and concatenation of long messages is off.").arg(parts.size()));
    // The total and the sequence number are single octets, so more than 255 parts cannot be
    // numbered.
    if (parts.size() > 255)
        return failure(TooLong, "The message is too long even for 255 concatenated SMS.");

    const quint8 dcs = dataCodingScheme(result.coding, options.flash);
    for (int i = 0; i < parts.size(); ++i) {
        QByteArray udh;
        if (parts.size() > 1)
            udh = concatHeader(reference, int(parts.size()), i + 1);
        // The header length octet goes in front of the header. A single part has neither a header
        // nor the 0x40 flag.
        const QByteArray header = udh.isEmpty() ? QByteArray() : char(udh.size()) + udh;
        QByteArray ud;
        int udl = 0;
        switch (result.coding) {
        case Coding::Gsm7: {
            // This cannot be empty: codingFor chose Gsm7 only because gsm7::encode succeeded on
            // the whole text.
            const QByteArray septets = *gsm7::encode(parts[i]);
            const int headerBits = int(header.size()) * 8;
            // The fill bits align the text to a septet boundary after the header. A 6-octet header
            // is 48 bits, so it takes 1 fill bit, 7 header septets and udl = 7 + septets; with no
            // header the fill is 0.
            const int fill = (7 - headerBits % 7) % 7;
            ud = header + gsm7::pack(septets, fill);
            udl = (headerBits + fill) / 7 + int(septets.size());
            break;
        }
        case Coding::Data8:
            ud = header + parts[i].toLatin1();
            // For 8-bit and UCS2 data udl counts octets, header included.
            udl = int(ud.size());
            break;
        case Coding::Ucs2:
            ud = header + ucs2Bytes(parts[i]);
            udl = int(ud.size());
            break;
        }
        // Every part carries the same address, options and reference; only its header and user
        // data differ.
        result.parts.append(buildSubmit(to, smsc ? &*smsc : nullptr, options, dcs, udh, ud, udl));
    }
    return result;
}

Encoded encodeBinary(const QByteArray& udh, const QByteArray& data, const QString& number,
                     const MessageOptions& options)
{
    Address to;
    std::optional<Address> smsc;
    if (auto bad = checkAddresses(number, options, to, smsc))
        return *bad;
    // The header length octet counts toward the 140-octet limit, so a 6-octet port header leaves
    // room for 133 octets of data.
    const QByteArray ud = (udh.isEmpty() ? QByteArray() : char(udh.size()) + udh) + data;
    if (ud.size() > kSingleOctets)
        return failure(TooLong, QString("The message takes %1 octets; one SMS holds 140.").arg(ud.size()));
    Encoded result;
    result.coding = Coding::Data8;
    result.parts.append(buildSubmit(to, smsc ? &*smsc : nullptr, options,
                                    dataCodingScheme(Coding::Data8, options.flash), udh, ud,
                                    int(ud.size())));
    return result;
}

std::optional<DecodedSubmit> decodeSubmit(const QByteArray& pdu, QString* reason)
{
    auto fail = [&](const QString& why) -> std::optional<DecodedSubmit> {
        if (reason)
            *reason = why;
        return std::nullopt;
    };
    int at = 0;
    // take and octet both read at `at` and advance it. take refuses a negative count or a read
    // past the end, and octet gives -1 at the end.
    auto take = [&](int n) -> std::optional<QByteArray> {
        if (n < 0 || at + n > pdu.size())
            return std::nullopt;
        QByteArray out = pdu.mid(at, n);
        at += n;
        return out;
    };
    auto octet = [&]() -> int { return at < pdu.size() ? quint8(pdu[at++]) : -1; };

    DecodedSubmit d;
    const int smscLength = octet();
    if (smscLength < 0)
        return fail("empty PDU");
    // A zero length leaves d.smsc empty. Otherwise the length includes the type octet, and the
    // digits run until a 0xF filler.
    if (smscLength > 0) {
        const int type = octet();
        auto bcd = take(smscLength - 1);
        if (!bcd)
            return fail("short service-centre field");
        d.smsc = (type == 0x91 ? "+" : "") + digitsOf(*bcd, int(bcd->size()) * 2);
    }
    const int first = octet();
    if (first < 0 || (first & 0x03) != 0x01)
        return fail("not an SMS-SUBMIT");
    d.statusReport = first & 0x20;
    octet();  // message reference
    const int digits = octet();
    const int type = octet();
    // An odd digit count ends in a half-filled octet, so 11 digits read 6 octets.
    auto bcd = take((digits + 1) / 2);
    if (digits < 0 || type < 0 || !bcd)
        return fail("short destination address");
    d.recipient.digits = digitsOf(*bcd, digits);
    // The number counts as international when its type-of-number bits are 001, as in 0x91.
    d.recipient.international = (type & 0x70) == 0x10;
    octet();  // protocol identifier
    d.dcs = quint8(octet());
    // The validity-period format 0x10 is the one-octet relative form. 0x08 and 0x18 are
    // seven-octet forms, which are skipped unread.
    switch (first & 0x18) {
    case 0x10: d.validity = quint8(octet()); break;
    case 0x08:
    case 0x18: take(7); break;
    default: break;
    }
    const int udl = octet();
    if (udl < 0)
        return fail("no user data length");
    const QByteArray ud = pdu.mid(at);

    // The 00xx groups and group 1111 give both alphabet and class, group 1110 is taken as UCS2,
    // and the rest as 7-bit. Flash mirrors dataCodingScheme: class bits 00 and, in the 00xx
    // groups, the class-present bit 0x10.
    const int group = d.dcs >> 4;
    if ((group & 0xC) == 0) {
        const int alphabet = (d.dcs >> 2) & 0x3;
        d.coding = alphabet == 1 ? Coding::Data8 : alphabet == 2 ? Coding::Ucs2 : Coding::Gsm7;
        d.flash = (d.dcs & 0x10) && (d.dcs & 0x03) == 0;
    } else if (group == 0xF) {
        d.coding = (d.dcs & 0x04) ? Coding::Data8 : Coding::Gsm7;
        d.flash = (d.dcs & 0x03) == 0;
    } else {
        d.coding = group == 0xE ? Coding::Ucs2 : Coding::Gsm7;
    }

    int headerOctets = 0;
    if (first & 0x40) {
        if (ud.isEmpty())
            return fail("header flag without header");
        // The first user-data octet counts the header octets after it, so headerOctets includes
        // that length octet itself.
        headerOctets = quint8(ud[0]) + 1;
        d.udh = ud.mid(1, headerOctets - 1);
        // Walks the header element by element as identifier, length and value. An element cut
        // short fails its size check and is skipped, and a later element overwrites an earlier
        // one. The walk stops when fewer than two octets remain.
        for (int i = 0; i + 1 < d.udh.size();) {
            const int iei = quint8(d.udh[i]), len = quint8(d.udh[i + 1]);
            const QByteArray v = d.udh.mid(i + 2, len);
            if (iei == 0x00 && v.size() == 3) {
                d.concatReference = quint8(v[0]);
                d.concatTotal = quint8(v[1]);
                d.concatSequence = quint8(v[2]);
            } else if (iei == 0x08 && v.size() == 4) {
                d.concatReference = quint8(v[0]) << 8 | quint8(v[1]);
                d.concatTotal = quint8(v[2]);
                d.concatSequence = quint8(v[3]);
            } else if (iei == 0x05 && v.size() == 4) {
                d.destinationPort = quint8(v[0]) << 8 | quint8(v[1]);
            } else if (iei == 0x04 && v.size() == 2) {
                d.destinationPort = quint8(v[0]);
            }
            i += 2 + len;
        }
    }
    // udl counts septets including the header's, so the text is udl minus the header septets,
    // unpacked after the same fill bits the encoder inserted.
    if (d.coding == Coding::Gsm7) {
        const int headerBits = headerOctets * 8;
        const int fill = (7 - headerBits % 7) % 7;
        const int headerSeptets = (headerBits + fill) / 7;
        d.text = gsm7::decode(gsm7::unpack(ud.mid(headerOctets), udl - headerSeptets, fill));
    } else {
        // udl counts octets including the header. A trailing odd octet of UCS2 is not read.
        const QByteArray body = ud.mid(headerOctets, udl - headerOctets);
        if (d.coding == Coding::Data8) {
            d.data = body;
        } else {
            for (int i = 0; i + 1 < body.size(); i += 2)
                d.text.append(QChar(char16_t(quint8(body[i]) << 8 | quint8(body[i + 1]))));
        }
    }
    return d;
}

}  // namespace gsm
