// SMS-SUBMIT encoding, checked byte for byte against PDUs that an independent
// decoder reads back as intended (confirm_vectors.py re-checks them).
#include "gsm/Errors.h"
#include "gsm/Pdu.h"
#include "gsm/WapPush.h"

#include <gtest/gtest.h>

using namespace gsm;
using namespace Qt::StringLiterals;

namespace {

// Checks the SMS and WAP Push encoders against fixed expected PDUs, and checks the parsers for
// numbers, validity periods and push expiry. The small MessageOptions helpers build the option
// sets used by the shared case table in pduCases. That one table drives two tests. The encoding
// test compares each part's hex and its tpduLength. The decoding test feeds the expected hex to
// decodeSubmit and rebuilds the original text, number and flags. The other tests walk tables of
// inputs through parseNumber, parseValidity, encodeServiceIndication and wapPushExpiry, and check
// part counts at each coding's size limits.
MessageOptions ucs2() { MessageOptions o; o.dataCoding = 16; return o; }
MessageOptions data8() { MessageOptions o; o.dataCoding = 8; return o; }
MessageOptions flash() { MessageOptions o; o.flash = true; return o; }
MessageOptions reportOneDay() { MessageOptions o; o.statusReport = true; o.validity = 167; return o; }
MessageOptions withSmsc() { MessageOptions o; o.smsc = "+447785016005"; return o; }

// One encoding case holds the text and number as typed, the options, the concatenation reference
// passed to encodeSms, and the expected hex of each part in order; a one-element list means a
// single message with no concatenation.
struct PduCase {
    const char* name;
    QString text;
    QString number;
    MessageOptions options;
    quint8 reference;
    QList<QByteArray> expected;  // hex of each part
};

const QList<PduCase>& pduCases()
{
    // A static local is built once on first call and returned by reference, so both tests walk the
    // same cases. In the split cases a 7-bit part carries 153 septets and a UCS2 part 67 units.
    // After 152 A's, the two-septet euro no longer fits part one, so it moves whole to part two.
    // After 66 x's, the two-unit emoji likewise moves whole.
    static const QList<PduCase> cases = {
    {"7-bit with extension characters", u"Price 5\u20AC [a]{b}~^\\|"_s, "+46708251358", {}, 0,
        {"0001000B916407281553F800001C50797A5C06D53665D08617DEF83628F126B5E96D289BD70608"}},
    {"national number", u"hello"_s, "0712345678", {}, 0,
        {"0001000A817021436587000005E8329BFD06"}},
    {"exactly 160 characters: one message", QString(160, u'A'), "+15551234567", {}, 0,
        {"0001000B915155214365F70000A0C16030180C0683C16030180C0683C16030180C0683C16030180C0683C16030180C06"
             "83C16030180C0683C16030180C0683C16030180C0683C16030180C0683C16030180C0683C16030180C0683C16030180C"
             "0683C16030180C0683C16030180C0683C16030180C0683C16030180C0683C16030180C0683C16030180C0683C1603018"
             "0C0683C16030180C0683"}},
    {"161 characters: two parts", QString(161, u'A'), "+15551234567", {}, 66,
        {"0041000B915155214365F70000A005000342020182C16030180C0683C16030180C0683C16030180C0683C16030180C06"
             "83C16030180C0683C16030180C0683C16030180C0683C16030180C0683C16030180C0683C16030180C0683C16030180C"
             "0683C16030180C0683C16030180C0683C16030180C0683C16030180C0683C16030180C0683C16030180C0683C1603018"
             "0C0683C16030180C0683",
            "0041000B915155214365F700000F05000342020282C16030180C0601"}},
    {"escape pair kept whole across parts", QString(152, u'A') + u"\u20AC"_s + QString(10, u'B'), "+15551234567", {}, 9,
        {"0041000B915155214365F700009F05000309020182C16030180C0683C16030180C0683C16030180C0683C16030180C06"
             "83C16030180C0683C16030180C0683C16030180C0683C16030180C0683C16030180C0683C16030180C0683C16030180C"
             "0683C16030180C0683C16030180C0683C16030180C0683C16030180C0683C16030180C0683C16030180C0683C1603018"
             "0C0683C16030180C0601",
            "0041000B915155214365F70000130500030902023665A15028140A8542A110"}},
    {"UCS2 asked for", u"Hi"_s, "+15551234567", ucs2(), 0,
        {"0001000B915155214365F700080400480069"}},
    {"Unicode text with data coding 7 goes as UCS2", u"\u041F\u0440\u0438\u0432\u0435\u0442 \U0001F600"_s, "+15551234567", {}, 0,
        {"0001000B915155214365F7000812041F044004380432043504420020D83DDE00"}},
    {"surrogate pair kept whole across parts", QString(66, u'x') + u"\U0001F600"_s + QString(10, u'y'), "+15551234567", ucs2(), 7,
        {"0041000B915155214365F700088A05000307020100780078007800780078007800780078007800780078007800780078"
             "007800780078007800780078007800780078007800780078007800780078007800780078007800780078007800780078"
             "007800780078007800780078007800780078007800780078007800780078007800780078007800780078007800780078"
             "0078007800780078",
            "0041000B915155214365F700081E050003070202D83DDE000079007900790079007900790079007900790079"}},
    {"8-bit data", u"Ol\u00E1"_s, "+15551234567", data8(), 0,
        {"0001000B915155214365F70004034F6CE1"}},
    {"flash (class 0)", u"Alert"_s, "+15551234567", flash(), 0,
        {"0001000B915155214365F70010054176594E07"}},
    {"status report and validity 1Da", u"Report"_s, "+15551234567", reportOneDay(), 0,
        {"0031000B915155214365F70000A706D232FC2DA703"}},
    {"service centre given", u"x"_s, "447700900123", withSmsc(), 0,
        {"079144775810065001000C8144770009103200000178"}},
    };
    return cases;
}

}  // namespace

TEST(Pdu, EncodesEachCaseByteForByte)
{
    for (const PduCase& c : pduCases()) {
        SCOPED_TRACE(c.name);
        const Encoded e = encodeSms(c.text, c.number, c.options, c.reference);
        ASSERT_TRUE(e.ok()) << e.errorText.toStdString();
        // ASSERT rather than EXPECT, so a wrong part count ends the test before the loop below
        // indexes c.expected out of range.
        ASSERT_EQ(e.parts.size(), c.expected.size());
        for (int i = 0; i < e.parts.size(); ++i) {
            EXPECT_EQ(e.parts[i].hex(), c.expected[i]) << "part " << i + 1;
            // AT+CMGS counts the octets after the service-centre field.
            const QByteArray bytes = QByteArray::fromHex(c.expected[i]);
            // bytes[0] is the length of the service-centre field that follows it, so that field
            // and its length octet are dropped; with a leading 0 only one octet is removed. The
            // quint8 cast keeps a length of 128 or more from turning negative.
            EXPECT_EQ(e.parts[i].tpduLength, bytes.size() - 1 - quint8(bytes[0]));
        }
    }
}

// The simulator reads messages with the decoder: it must give back what was meant.
TEST(Pdu, DecoderReadsEachCaseBack)
{
    for (const PduCase& c : pduCases()) {
        SCOPED_TRACE(c.name);
        QString text;
        QByteArray data;
        // Each part is decoded on its own and its text or data appended in order, so the split
        // points must vanish once the parts are joined.
        for (const QByteArray& hex : c.expected) {
            const auto d = decodeSubmit(QByteArray::fromHex(hex));
            ASSERT_TRUE(d.has_value());
            // The decoder keeps the plus sign as a flag, so it is put back before comparing with
            // the number as typed.
            EXPECT_EQ((d->recipient.international ? "+" : "") + d->recipient.digits, c.number);
            EXPECT_EQ(d->flash, c.options.flash);
            EXPECT_EQ(d->statusReport, c.options.statusReport);
            EXPECT_EQ(d->validity, c.options.validity);
            // Single messages carry no concatenation header, so their total is expected as 0
            // rather than 1.
            EXPECT_EQ(d->concatTotal, c.expected.size() > 1 ? c.expected.size() : 0);
            text += d->text;
            data += d->data;
        }
        // 8-bit cases come back as raw octets in data and are read as Latin-1, so U+00E1
        // round-trips as one octet; the other codings come back as text.
        EXPECT_EQ(data.isEmpty() ? text : QString::fromLatin1(data), c.text);
    }
}

TEST(Pdu, LongTextWithoutConcatenationIsRefused)
{
    MessageOptions o;
    o.concatenate = false;
    // 160 septets is the most one unconcatenated message holds; one more is refused with no parts
    // produced rather than cut short.
    EXPECT_TRUE(encodeSms(QString(160, u'A'), "+15551234567", o, 0).ok());
    const Encoded e = encodeSms(QString(161, u'A'), "+15551234567", o, 0);
    EXPECT_EQ(e.error, TooLong);
    EXPECT_TRUE(e.parts.isEmpty());
    // An extension character takes two septets, so 159 of them with one euro no longer fit.
    EXPECT_EQ(encodeSms(QString(159, u'A') + u"\u20AC"_s, "+1555", o, 0).error, TooLong);
}

TEST(Pdu, PartSizesAtTheirLimits)
{
    struct Case { const char* name; QString text; int dataCoding; qsizetype parts; };
    // Concatenation is left on, so each boundary shows up as a part count. 7-bit parts hold 153
    // septets each: 306 fills two and 307 needs a third. One UCS2 message holds 70 units and one
    // 8-bit message 140 octets. U+0416 has no Latin-1 form, so with coding 8 it is counted as
    // UCS2, and 71 units need two parts.
    const QList<Case> cases = {
        {"306 septets: two full parts", QString(306, u'a'), 7, 2},
        {"307 septets: three parts", QString(307, u'a'), 7, 3},
        {"70 UCS2 units: one message", QString(70, u'\u0416'), 16, 1},
        {"71 UCS2 units: two parts", QString(71, u'\u0416'), 16, 2},
        {"140 octets: one message", QString(140, u'a'), 8, 1},
        {"141 octets: two parts", QString(141, u'a'), 8, 2},
        {"a character outside Latin-1 with coding 8 goes as UCS2", u"\u0416"_s.repeated(71), 8, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The options are built in an immediately invoked lambda so that only dataCoding differs
        // from the defaults.
        const Encoded e = encodeSms(c.text, "+1555", [&] { MessageOptions o; o.dataCoding = c.dataCoding; return o; }(), 1);
        ASSERT_TRUE(e.ok());
        EXPECT_EQ(e.parts.size(), c.parts);
    }
}

TEST(Pdu, NumbersAsTyped)
{
    struct Case { QString typed; bool ok; QString digits; bool international; };
    // Blanks and tabs around the number are dropped. A separator inside it, a second plus, letters
    // or a bare plus are refused. Twenty digits are accepted and twenty-one refused.
    const QList<Case> cases = {
        {"+15551234567", true, "15551234567", true},
        {"  0712345678 ", true, "0712345678", false},
        {"\t+4479\t", true, "4479", true},
        {"0712-345678", false, {}, false},
        {"0712 345678", false, {}, false},
        {"++44", false, {}, false},
        {"", false, {}, false},
        {"+", false, {}, false},
        {"abc", false, {}, false},
        {QString(20, u'9'), true, QString(20, u'9'), false},
        {QString(21, u'9'), false, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        QString reason;
        const auto a = parseNumber(c.typed, &reason);
        ASSERT_EQ(a.has_value(), c.ok);
        if (a) {
            EXPECT_EQ(a->digits, c.digits);
            EXPECT_EQ(a->international, c.international);
        } else {
            // Each refusal must come with a reason that can be shown to the user.
            EXPECT_FALSE(reason.isEmpty());
        }
    }
    // encodeSms applies the same number check and reports a failure as InvalidNumber.
    EXPECT_EQ(encodeSms("x", "12a", {}, 0).error, InvalidNumber);
}

TEST(Pdu, ValidityPeriodRoundsUpToWhatTheOctetExpresses)
{
    struct Case { const char* period; int octet; };  // -1: refused
    // Each period rounds up to the next value the relative validity octet can hold. Values 0 to
    // 143 count 5 minutes each from 5, so 7Mi becomes 10 minutes, octet 1. Values 144 to 167 add
    // half hours past 12 hours, so 1Da is 24 hours, octet 167. Values 168 to 196 count days from
    // 2, and 197 to 255 weeks from 5. So 1We is 7 days, octet 173, and anything past 63 weeks
    // clamps to 255. Units ignore case and may be spelt out; zero, fractions, signs, unknown units
    // or a missing count are refused.
    const QList<Case> cases = {
        {"5Mi", 0},   {"1Mi", 0},   {"7Mi", 1},    {"1Ho", 11},  {"12Ho", 143}, {"13Ho", 145},
        {"1Da", 167}, {"1day", 167}, {"1DA", 167}, {"2Da", 168}, {"30Da", 196}, {"1We", 173},
        {"4We", 194}, {"5We", 197}, {"63We", 255}, {"900We", 255},
        {"0Da", -1},  {"Da", -1},   {"1", -1},     {"1Mo", -1},  {"-1Da", -1},  {"1.5Ho", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        const auto v = parseValidity(c.period);
        if (c.octet < 0)
            EXPECT_FALSE(v.has_value());
        else
            EXPECT_EQ(v, std::optional<quint8>(quint8(c.octet)));
    }
}

TEST(WapPush, WholeMessageByteForByte)
{
    ServiceIndication si;
    si.href = "http://www.example.com/news";
    si.text = "News";
    si.action = 2;
    // Fixed UTC times keep the created and expires fields in the expected bytes stable.
    si.created = QDateTime(QDate(2024, 5, 1), QTime(12, 30, 0), Qt::UTC);
    si.expires = QDateTime(QDate(2024, 5, 8), QTime(0, 0, 0), Qt::UTC);
    // Reference 1 is passed, but the whole push fits in a single part.
    const Encoded e = encodeWapPush(si, "+15551234567", {}, 1);
    ASSERT_TRUE(e.ok());
    ASSERT_EQ(e.parts.size(), 1);
    EXPECT_EQ(e.parts[0].hex(),
              "0041000B915155214365F700043C0605040B8423F0010601AE02056A0045C60D036578616D706C650085036E65777300"
             "080AC30620240501123010C3042024050801034E657773000101");
}

TEST(WapPush, ServiceIndicationTokens)
{
    ServiceIndication si;
    si.href = "https://shop.example.org/a";
    si.text = {};
    si.action = 0;
    // WBXML 1.2, SI 1.0, UTF-8; <si><indication href="https://" "shop.example" ".org/" "a" action=signal-low>
    EXPECT_EQ(encodeServiceIndication(si).toHex().toUpper(),
              "02056A0045C60E0373686F702E6578616D706C65008803610006010101");
    si.href = "ftp://x";
    si.text = "T";
    EXPECT_EQ(encodeServiceIndication(si).toHex().toUpper(), "02056A0045C60B036674703A2F2F780006010354000101");
}

TEST(WapPush, TooLongForOneMessage)
{
    ServiceIndication si;
    si.href = "http://example.com/";
    // A 120-character title plus the address is more than one message can carry, and the push is
    // refused rather than split.
    si.text = QString(120, u'x');
    EXPECT_EQ(encodeWapPush(si, "+1555", {}, 1).error, TooLong);
    // An empty address is refused with its own error.
    si.href.clear();
    EXPECT_EQ(encodeWapPush(si, "+1555", {}, 1).error, InvalidWapPush);
}

TEST(WapPush, ExpiryUnits)
{
    // 31 January makes a month ahead land past the end of February, so it is clamped to the last
    // day, the 29th in the leap year 2024.
    const QDateTime now(QDate(2024, 1, 31), QTime(10, 0), Qt::UTC);
    struct Case { const char* text; bool ok; std::optional<QDateTime> at; };
    // An empty text is a valid request for no expiry. Unknown units, a missing count and a zero
    // count are refused and give no time.
    const QList<Case> cases = {
        {"", true, std::nullopt},
        {"2H", true, now.addSecs(7200)},
        {"7D", true, now.addDays(7)},
        {"1W", true, now.addDays(7)},
        {"1M", true, QDateTime(QDate(2024, 2, 29), QTime(10, 0), Qt::UTC)},
        {"7X", false, std::nullopt},
        {"D", false, std::nullopt},
        {"0D", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // ok starts false, so the check proves that wapPushExpiry sets it in the accepted cases.
        bool ok = false;
        EXPECT_EQ(wapPushExpiry(c.text, now, &ok), c.at);
        EXPECT_EQ(ok, c.ok);
    }
}
