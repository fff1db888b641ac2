#include "office/Biff8.h"

#include "office/Workbook.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_map>

namespace office {

namespace {

enum Record : quint16 {
    kEof = 0x000A,
    kContinue = 0x003C,
    kWindow1 = 0x003D,
    kCodepage = 0x0042,
    kFont = 0x0031,
    kBoundSheet = 0x0085,
    kXf = 0x00E0,
    kSst = 0x00FC,
    kLabelSst = 0x00FD,
    kExtSst = 0x00FF,
    kDimensions = 0x0200,
    kWindow2 = 0x023E,
    kStyle = 0x0293,
    kBof = 0x0809,
    kFilePass = 0x002F,
    kFormula = 0x0006,
    kBoolErr = 0x0205,
    kString = 0x0207,
};
constexpr int kMaxRecordData = 8224;

class Stream {
public:
    QByteArray bytes;

    qint64 record(quint16 type, const QByteArray& data)
    {
        const qint64 at = bytes.size();
        u16(type);
        u16(quint16(data.size()));
        bytes.append(data);
        return at;
    }

    void u8(quint8 v) { bytes.append(char(v)); }
    void u16(quint16 v) { append(v); }
    void u32(quint32 v) { append(v); }

private:
    template <class T>
    void append(T v)
    {
        char b[sizeof(T)];
        qToLittleEndian(v, b);
        bytes.append(b, sizeof(T));
    }
};

struct Data {
    QByteArray bytes;
    Data& u8(quint8 v)
    {
        bytes.append(char(v));
        return *this;
    }
    Data& u16(quint16 v)
    {
        char b[2];
        qToLittleEndian(v, b);
        bytes.append(b, 2);
        return *this;
    }
    Data& u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        bytes.append(b, 4);
        return *this;
    }
};

bool needsWideChars(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0xFF; });
}

void appendChars(QByteArray& out, QStringView chars, bool wide)
{
    for (const QChar c : chars) {
        out.append(char(c.unicode() & 0xFF));
        if (wide)
            out.append(char(c.unicode() >> 8));
    }
}

QByteArray bof(quint16 type)
{
    // BIFF8, build and year of the version that introduced it, lowest version 6.
    return Data().u16(0x0600).u16(type).u16(0x0DBB).u16(0x07CC).u32(0).u32(0x06).bytes;
}

void writeGlobalsHead(Stream& s, int active)
{
    s.record(kBof, bof(0x0005));
    s.record(kCodepage, Data().u16(1200).bytes);  // texts are UTF-16
    s.record(kWindow1, Data()
                           .u16(0x0168)
                           .u16(0x001E)
                           .u16(0x3C00)
                           .u16(0x2400)
                           .u16(0x0038)  // scroll bars and sheet tabs shown
                           .u16(quint16(active))
                           .u16(0)
                           .u16(1)
                           .u16(0x0258)
                           .bytes);
    // Four fonts: readers expect indexes 0 to 3 (there is never a font 4).
    for (int i = 0; i < 4; ++i) {
        Data font;
        font.u16(200).u16(0).u16(0x7FFF).u16(400).u16(0).u8(0).u8(0).u8(0).u8(0);
        font.u8(5).u8(0);
        font.bytes.append("Arial");
        s.record(kFont, font.bytes);
    }
    // Fifteen style formats and the one cell format every cell uses (15).
    for (int i = 0; i < 16; ++i) {
        const bool style = i < 15;
        Data xf;
        xf.u16(0).u16(0);
        xf.u16(style ? 0xFFF5 : 0x0001);  // locked; a style without parent, or a cell of style 0
        xf.u8(0x20).u8(0).u8(0);          // general alignment, bottom
        xf.u8(style && i > 0 ? 0xF4 : 0x00);
        xf.u32(0).u32(0).u16(0x20C0);  // no borders, automatic pattern colours
        s.record(kXf, xf.bytes);
    }
    s.record(kStyle, Data().u16(0x8000).u8(0).u8(0xFF).bytes);  // "Normal", built in, on format 0
}

// The shared string table: each distinct text once, split over CONTINUE
// records where it outgrows one; a text's own header never splits.
struct StringTable {
    std::vector<QString> texts;
    std::unordered_map<QString, quint32> index;
    quint32 uses = 0;

    quint32 add(const QString& text)
    {
        ++uses;
        const auto [found, inserted] = index.try_emplace(text, quint32(texts.size()));
        if (inserted)
            texts.push_back(text);
        return found->second;
    }

    void write(Stream& s) const
    {
        const quint32 perBucket = std::max<quint32>(8, quint32(texts.size() / 128 + 1));
        Data ext;
        ext.u16(quint16(perBucket));

        quint16 type = kSst;
        QByteArray data = Data().u32(uses).u32(quint32(texts.size())).bytes;
        const auto flush = [&] {
            s.record(type, data);
            type = kContinue;
            data.clear();
        };
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const QString& text = texts[i];
            const bool wide = needsWideChars(text);
            const int charSize = wide ? 2 : 1;
            if (data.size() + 3 + charSize > kMaxRecordData)
                flush();
            if (i % perBucket == 0) {
                const qint64 offsetInRecord = 4 + data.size();
                ext.u32(quint32(s.bytes.size() + offsetInRecord)).u16(quint16(offsetInRecord)).u16(0);
            }
            char head[3];
            qToLittleEndian(quint16(text.size()), head);
            head[2] = wide ? 1 : 0;
            data.append(head, 3);
            qsizetype done = 0;
            for (;;) {
                const qsizetype room = (kMaxRecordData - data.size()) / charSize;
                const qsizetype n = std::min(room, text.size() - done);
                appendChars(data, QStringView(text).sliced(done, n), wide);
                done += n;
                if (done == text.size())
                    break;
                flush();
                data.append(char(wide ? 1 : 0));  // a continued text repeats its width flag
            }
        }
        flush();
        s.record(kExtSst, ext.bytes);
    }
};

QByteArray sheetStream(const Sheet& sheet, bool active, StringTable& strings)
{
    Stream s;
    s.record(kBof, bof(0x0010));
    // First used row and column, and one past the last (from 0).
    s.record(kDimensions, Data().u32(0).u32(quint32(sheet.lastRow())).u16(0).u16(quint16(sheet.lastColumn())).u16(0).bytes);
    for (const auto& [key, text] : sheet.cells()) {
        const quint32 isst = strings.add(text);
        s.record(kLabelSst, Data()
                                .u16(quint16(Sheet::rowOf(key) - 1))
                                .u16(quint16(Sheet::columnOf(key) - 1))
                                .u16(15)
                                .u32(isst)
                                .bytes);
    }
    // Grid lines, headings, zeros, outline symbols; the active sheet is selected and shown.
    s.record(kWindow2, Data().u16(active ? 0x06B6 : 0x00B6).u16(0).u16(0).u16(0x40).u16(0).u16(0).u16(0).u32(0).bytes);
    s.record(kEof, QByteArray());
    return s.bytes;
}

}  // namespace

QByteArray biff8Workbook(const std::vector<NamedSheet>& sheets, int active)
{
    for (const NamedSheet& named : sheets) {
        if (named.sheet->lastRow() > kBiff8MaxRows || named.sheet->lastColumn() > kBiff8MaxColumns)
            throw Error(QStringLiteral("An .xls workbook holds at most %1 rows and %2 columns in a sheet; "
                                       "this one needs %3 rows and %4 columns. Save it as .xlsx instead.")
                            .arg(kBiff8MaxRows)
                            .arg(kBiff8MaxColumns)
                            .arg(named.sheet->lastRow())
                            .arg(named.sheet->lastColumn()));
    }

    StringTable strings;
    std::vector<QByteArray> bodies;
    for (std::size_t i = 0; i < sheets.size(); ++i)
        bodies.push_back(sheetStream(*sheets[i].sheet, int(i) == active, strings));

    Stream globals;
    writeGlobalsHead(globals, active);
    std::vector<qint64> positions;
    for (const NamedSheet& named : sheets) {
        Data sheet;
        sheet.u32(0).u8(0).u8(0);  // its place is filled in below; visible worksheet
        const QString name = named.name.left(31);
        const bool wide = needsWideChars(name);
        sheet.u8(quint8(name.size())).u8(wide ? 1 : 0);
        appendChars(sheet.bytes, name, wide);
        positions.push_back(globals.record(kBoundSheet, sheet.bytes) + 4);
    }
    strings.write(globals);
    globals.record(kEof, QByteArray());

    qint64 at = globals.bytes.size();
    QByteArray stream = globals.bytes;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        qToLittleEndian(quint32(at), stream.data() + positions[i]);
        at += bodies[i].size();
    }
    for (const QByteArray& body : bodies)
        stream.append(body);
    return stream;
}

SheetTabs biffSheetTabs(const QByteArray& stream)
{
    SheetTabs tabs;
    qint64 at = 0;
    bool biff8 = true;
    while (at + 4 <= stream.size()) {
        const quint16 type = qFromLittleEndian<quint16>(stream.constData() + at);
        const quint16 size = qFromLittleEndian<quint16>(stream.constData() + at + 2);
        const char* data = stream.constData() + at + 4;
        if (at + 4 + size > stream.size())
            break;
        if (type == kBof && size >= 2) {
            biff8 = qFromLittleEndian<quint16>(data) == 0x0600;
        } else if (type == kWindow1 && size >= 12) {
            tabs.active = qFromLittleEndian<quint16>(data + 10);
        } else if (type == kBoundSheet && size >= 7) {
            const int length = quint8(data[6]);
            QString name;
            if (biff8 && size >= 8) {
                const bool wide = data[7] & 1;
                const int charSize = wide ? 2 : 1;
                if (8 + length * charSize > size)
                    break;
                for (int i = 0; i < length; ++i)
                    name.append(QChar(wide ? qFromLittleEndian<quint16>(data + 8 + 2 * i) : quint8(data[8 + i])));
            } else {
                if (7 + length > size)
                    break;
                name = QString::fromLatin1(data + 7, length);
            }
            tabs.names << name;
            tabs.offsets.push_back(qFromLittleEndian<quint32>(data));
        } else if (type == kEof || type == kFilePass) {
            break;
        }
        at += 4 + size;
    }
    return tabs;
}

}  // namespace office

namespace office {

namespace {

QString errorText(quint8 code)
{
    switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    default: return QStringLiteral("#N/A");
    }
}

// Walks the records of one sheet, from its BOF to its own EOF.
class SheetRecords {
public:
    SheetRecords(const QByteArray& stream, quint32 offset) : stream_(stream), at_(offset) {}

    // The next record; false at the sheet's end or where the records stop making sense.
    bool next()
    {
        if (done_ || at_ + 4 > stream_.size())
            return false;
        type = qFromLittleEndian<quint16>(stream_.constData() + at_);
        size = qFromLittleEndian<quint16>(stream_.constData() + at_ + 2);
        if (at_ + 4 + size > stream_.size())
            return false;
        data = stream_.constData() + at_ + 4;
        at_ += 4 + size;
        if (type == kBof)
            ++depth_;
        else if (type == kEof && --depth_ <= 0)
            done_ = true;
        return depth_ > 0 || type == kEof;
    }

    // An XLUnicodeString starting in the current record, continued in CONTINUE records.
    QString unicodeString()
    {
        if (size < 3)
            return QString();
        const int length = qFromLittleEndian<quint16>(data);
        bool wide = data[2] & 1;
        const char* p = data + 3;
        const char* end = data + size;
        QString text;
        text.reserve(length);
        while (text.size() < length) {
            if (p + (wide ? 2 : 1) > end) {
                // The rest is in a CONTINUE record, after a flag byte of its own.
                if (!next() || type != kContinue || size < 1)
                    break;
                wide = data[0] & 1;
                p = data + 1;
                end = data + size;
                continue;
            }
            text.append(QChar(wide ? qFromLittleEndian<quint16>(p) : quint8(*p)));
            p += wide ? 2 : 1;
        }
        return text;
    }

    quint16 type = 0;
    quint16 size = 0;
    const char* data = nullptr;

private:
    const QByteArray& stream_;
    qint64 at_;
    int depth_ = 0;
    bool done_ = false;
};

}  // namespace

std::vector<TextCell> biffValueCells(const QByteArray& stream, quint32 sheetOffset)
{
    std::vector<TextCell> cells;
    SheetRecords records(stream, sheetOffset);
    std::optional<TextCell> awaitingString;  // a formula whose text result comes in the next STRING record
    while (records.next()) {
        const char* d = records.data;
        if (records.type == kString && awaitingString) {
            awaitingString->text = records.unicodeString();
            cells.push_back(*awaitingString);
            awaitingString.reset();
            continue;
        }
        awaitingString.reset();
        if (records.size < 8 || (records.type != kFormula && records.type != kBoolErr))
            continue;
        TextCell cell{qFromLittleEndian<quint16>(d) + 1, qFromLittleEndian<quint16>(d + 2) + 1, QString()};
        if (records.type == kBoolErr) {
            cell.text = d[7] ? errorText(quint8(d[6])) : (d[6] ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
            cells.push_back(cell);
            continue;
        }
        if (records.size < 14)
            continue;
        const char* value = d + 6;
        if (qFromLittleEndian<quint16>(value + 6) != 0xFFFF) {
            const quint64 bits = qFromLittleEndian<quint64>(value);
            double number = 0;
            std::memcpy(&number, &bits, sizeof number);
            cell.text = numberText(number);
            cells.push_back(cell);
            continue;
        }
        switch (quint8(value[0])) {
        case 0: awaitingString = cell; break;
        case 1: cell.text = value[2] ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); break;
        case 2: cell.text = errorText(quint8(value[2])); break;
        default: break;  // an empty text
        }
        if (!cell.text.isEmpty())
            cells.push_back(cell);
    }
    return cells;
}

}  // namespace office
