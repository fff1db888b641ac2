#include "office/Biff8.h"

#include "office/ColumnCells.h"
#include "office/CompoundFile.h"
#include "office/NumberFormats.h"
#include "office/ReadMeter.h"
#include "office/Workbook.h"

#include <QHash>
#include <QStringDecoder>

#include <QtEndian>

#include <algorithm>
#include <bitset>
#include <cstring>
#include <numeric>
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
    kLabel = 0x0204,
    kRString = 0x00D6,
    kFormat = 0x041E,
    kFormatBiff5 = 0x001E,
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

// ---- reading ------------------------------------------------------------------------------

namespace {

[[noreturn]] void damagedRecord(quint16 type)
{
    throw Error(QStringLiteral("The .xls workbook cannot be read: it is damaged (record %1).")
                    .arg(type, 4, 16, QLatin1Char('0')));
}

// One record's data, read with bounds checks: reading past its end means the file is damaged.
class Fields {
public:
    Fields(quint16 type, const char* data, int size) : type_(type), data_(data), size_(size) {}

    int size() const { return size_; }
    int left() const { return size_ - at_; }
    void seek(int at)
    {
        if (at > size_)
            damagedRecord(type_);
        at_ = at;
    }
    quint8 u8()
    {
        need(1);
        return quint8(data_[at_++]);
    }
    quint16 u16()
    {
        need(2);
        const quint16 v = qFromLittleEndian<quint16>(data_ + at_);
        at_ += 2;
        return v;
    }
    quint32 u32()
    {
        need(4);
        const quint32 v = qFromLittleEndian<quint32>(data_ + at_);
        at_ += 4;
        return v;
    }
    double f64()
    {
        need(8);
        const quint64 bits = qFromLittleEndian<quint64>(data_ + at_);
        at_ += 8;
        double v = 0;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    // A text whose length takes `lengthBytes`; BIFF8 texts carry a flags byte
    // (wide characters, formatting runs, phonetic block), BIFF5 texts are 8-bit.
    QString text(int lengthBytes, bool biff8, const QByteArray* codepage)
    {
        const int length = lengthBytes == 1 ? u8() : u16();
        if (!biff8) {
            need(length);
            const QByteArrayView bytes(data_ + at_, length);
            at_ += length;
            if (codepage) {
                QStringDecoder decoder(codepage->constData());
                if (decoder.isValid())
                    return decoder(bytes);
            }
            return QString::fromLatin1(bytes);
        }
        const quint8 flags = u8();
        if (flags & 0x08)
            u16();
        if (flags & 0x04)
            u32();
        const int width = flags & 1 ? 2 : 1;
        need(qint64(length) * width);
        QString out(length, Qt::Uninitialized);
        for (int i = 0; i < length; ++i)
            out[i] = QChar(width == 2 ? qFromLittleEndian<quint16>(data_ + at_ + 2 * i) : quint8(data_[at_ + i]));
        at_ += length * width;
        return out;
    }

private:
    void need(qint64 n) const
    {
        if (at_ + n > size_)
            damagedRecord(type_);
    }

    quint16 type_;
    const char* data_;
    int size_;
    int at_ = 0;
};

// Walks records from a place in the stream, each counted as work done. A
// sheet's records run from its BOF to its own EOF; charts inside it bring BOF/EOF
// pairs of their own.
class Records {
public:
    Records(ByteSource& stream, qint64 at, ReadMeter& meter)
        : stream_(stream), meter_(meter), at_(at), data_(kMaxRecordData, Qt::Uninitialized)
    {
    }

    // False after the EOF that ends the substream; a stream that ends before it is damaged.
    bool next()
    {
        if (done_)
            return false;
        if (at_ + 4 > stream_.size())
            damagedRecord(kEof);
        char head[4];
        stream_.read(at_, head, 4);
        type = qFromLittleEndian<quint16>(head);
        size = qFromLittleEndian<quint16>(head + 2);
        if (size > kMaxRecordData || at_ + 4 + size > stream_.size())
            damagedRecord(type);
        stream_.read(at_ + 4, data_.data(), size);
        start = at_;
        at_ += 4 + size;
        meter_.advance(4 + size);
        if (type == kBof)
            ++depth_;
        else if (type == kEof && --depth_ <= 0)
            done_ = true;
        return true;
    }

    // The current record's data, until the next record is read.
    Fields fields() const { return Fields(type, data_.constData(), size); }
    // The next record's type, without moving; 0 at the stream's end.
    quint16 peek() const { return typeAt(stream_, at_); }
    // Where the current record ends.
    qint64 end() const { return at_; }

    static quint16 typeAt(ByteSource& stream, qint64 at)
    {
        if (at + 4 > stream.size())
            return 0;
        char type[2];
        stream.read(at, type, 2);
        return qFromLittleEndian<quint16>(type);
    }

    quint16 type = 0;
    quint16 size = 0;
    qint64 start = 0;

private:
    ByteSource& stream_;
    ReadMeter& meter_;
    qint64 at_;
    QByteArray data_;
    int depth_ = 0;
    bool done_ = false;
};

// The shared texts the kept cells name, from the table at `at` up to text `last`,
// the last one the sheet names (a table that ends before it is damaged). Its texts
// run on through CONTINUE records, and a text's characters may continue in the next
// record after a flags byte of their own.
void readSharedTexts(ByteSource& stream, qint64 at, quint32 last, ColumnCells& cells, ReadMeter& meter)
{
    Records records(stream, at, meter);
    records.next();
    struct Cursor {
        Records& records;
        Fields current;

        bool nextRecord()
        {
            if (records.peek() != kContinue || !records.next())
                return false;
            current = records.fields();
            return true;
        }
        void needData()
        {
            while (current.left() == 0) {
                if (!nextRecord())
                    damagedRecord(kSst);
            }
        }
        quint8 u8()
        {
            needData();
            return current.u8();
        }
        quint16 u16() { return quint16(u8() | (u8() << 8)); }
        quint32 u32() { return quint32(u16()) | (quint32(u16()) << 16); }
        void skip(qint64 n)
        {
            while (n > 0) {
                needData();
                const int k = int(std::min<qint64>(n, current.left()));
                current.seek(current.size() - current.left() + k);
                n -= k;
            }
        }
    } cursor{records, records.fields()};

    cursor.u32();  // the count of cells naming the texts
    const quint32 unique = cursor.u32();
    const std::vector<quint32>& wanted = cells.sharedIndexes();
    std::size_t next = 0;
    for (quint32 i = 0;; ++i) {
        // A cell names a text the table lacks.
        if (i >= unique || (cursor.current.left() == 0 && records.peek() != kContinue))
            damagedRecord(kLabelSst);
        const bool keep = next < wanted.size() && wanted[next] == i;
        const quint16 length = cursor.u16();
        quint8 flags = cursor.u8();
        const quint16 runs = flags & 0x08 ? cursor.u16() : 0;
        const quint32 phonetic = flags & 0x04 ? cursor.u32() : 0;
        QString text;
        if (keep)
            text.reserve(length);
        for (int n = 0; n < length;) {
            if (cursor.current.left() == 0) {
                if (!cursor.nextRecord())
                    damagedRecord(kSst);
                flags = cursor.current.u8();
                continue;
            }
            const char16_t c = flags & 1 ? cursor.u16() : cursor.u8();
            if (keep)
                text.append(QChar(c));
            ++n;
        }
        cursor.skip(qint64(runs) * 4 + phonetic);
        if (keep) {
            cells.setSharedText(i, text);
            ++next;
        }
        if (i == last)
            return;
    }
}

// An RK number: a 30-bit integer or the high bits of a double, perhaps divided by 100.
double rkNumber(quint32 rk)
{
    double value = 0;
    if (rk & 2) {
        value = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFC) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return rk & 1 ? value / 100 : value;
}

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

struct Globals {
    bool biff8 = true;
    bool date1904 = false;
    std::optional<QByteArray> codepage;  // of BIFF5 texts
    // The shared string table: where it lies (read once the sheet has named its
    // texts), and the counts it states.
    std::optional<qint64> sstAt;
    qint64 sstEnd = 0;
    quint32 sstReferences = 0;  // the count of cells naming its texts
    quint32 sstUnique = 0;
    std::vector<DateKind> cellFormats;  // by XF index
    QHash<int, DateKind> customFormats;
    struct Tab {
        quint32 offset;
        quint8 kind;  // 0 worksheet, 1 macro sheet, 2 chart, 6 module
        bool worksheet() const { return kind == 0; }
    };
    std::vector<Tab> tabs;
    int active = 0;
};

[[noreturn]] void tooMany(int most, const char* what)
{
    throw Error(QStringLiteral("The .xls workbook cannot be read: it lists more than %1 %2.")
                    .arg(most)
                    .arg(QLatin1String(what)));
}

Globals readGlobals(ByteSource& stream, qint64* end, ReadMeter& meter)
{
    Globals g;
    Records records(stream, 0, meter);
    if (!records.next() || records.type != kBof)
        throw Error(QStringLiteral("The .xls workbook cannot be read: it holds no workbook."));
    Fields bof = records.fields();
    const quint16 version = bof.u16();
    if (version != 0x0600 && version != 0x0500)
        throw Error(QStringLiteral("The .xls workbook cannot be read: it is from a spreadsheet version before 1995."));
    g.biff8 = version == 0x0600;
    std::vector<int> xfFormats;
    while (records.next() && records.type != kEof) {
        Fields f = records.fields();
        switch (records.type) {
        case kFilePass:
            throw Error(QStringLiteral("The .xls workbook cannot be read: it is protected by a password."));
        case kCodepage:
            if (!g.biff8) {
                const quint16 page = f.u16();
                if (page != 1200 && page != 367)  // UTF-16, ASCII
                    g.codepage = (page == 10000 ? QByteArray("macintosh") : "windows-" + QByteArray::number(page));
            }
            break;
        case 0x0022: g.date1904 = f.u16() == 1; break;  // DATEMODE
        case kWindow1:
            f.seek(10);
            g.active = f.u16();
            break;
        case kFormat:
        case kFormatBiff5: {
            const int id = f.u16();
            g.customFormats.insert(id, formatKind(f.text(g.biff8 ? 2 : 1, g.biff8, nullptr)));
            break;
        }
        case kXf:
            if (xfFormats.size() == std::size_t(kMaxCellFormats))
                tooMany(kMaxCellFormats, "cell formats");
            f.u16();
            xfFormats.push_back(f.u16());
            break;
        case kBoundSheet: {
            if (g.tabs.size() == std::size_t(kMaxSheets))
                tooMany(kMaxSheets, "sheets");
            const quint32 offset = f.u32();
            f.u8();
            const quint8 kind = f.u8();
            f.text(1, g.biff8, g.codepage ? &*g.codepage : nullptr);  // its name, which nothing needs
            g.tabs.push_back({offset, kind});
            break;
        }
        case kSst:
            if (g.biff8) {
                g.sstAt = records.start;
                g.sstEnd = records.end();
                g.sstReferences = f.u32();
                g.sstUnique = f.u32();
            }
            break;
        case kContinue:
            if (g.sstAt && records.start == g.sstEnd)
                g.sstEnd = records.end();
            break;
        default: break;
        }
    }
    for (const int id : xfFormats)
        g.cellFormats.push_back(g.customFormats.contains(id) ? g.customFormats.value(id) : builtInKind(id));
    *end = records.end();
    return g;
}

struct Substream {
    bool shown = false;     // the sheet in the window
    bool selected = false;  // one of the sheets selected
    quint32 sharedTextCells = 0;
    qint64 end = 0;
};

// Walks a tab's substream from its BOF to its EOF: its BOF must say the kind of
// sheet the tab says, and the substream must be whole.
Substream checkSubstream(ByteSource& stream, const Globals::Tab& tab, ReadMeter& meter)
{
    quint16 expected = 0;
    switch (tab.kind) {
    case 0: expected = 0x0010; break;
    case 1: expected = 0x0040; break;
    case 2: expected = 0x0020; break;
    case 6: expected = 0x0006; break;
    default: damagedRecord(kBoundSheet);
    }
    Records records(stream, tab.offset, meter);
    if (!records.next() || records.type != kBof)
        damagedRecord(kBoundSheet);
    Fields bof = records.fields();
    bof.u16();
    if (bof.u16() != expected)
        damagedRecord(kBoundSheet);
    Substream found;
    int depth = 1;
    while (records.next()) {
        depth += records.type == kBof ? 1 : records.type == kEof ? -1 : 0;
        if (records.type == kWindow2 && depth == 1 && records.size >= 2) {
            const quint16 flags = records.fields().u16();
            found.shown = flags & 0x0400;
            found.selected = flags & 0x0200;
        }
        found.sharedTextCells += records.type == kLabelSst ? 1 : 0;
    }
    found.end = records.end();
    return found;
}

struct ActiveTab {
    const Globals::Tab* tab;
    qint64 end;  // of its substream
};

// Checks what can be checked across the substreams, and returns the sheet shown
// when the workbook was saved: the one its window names, unless another sheet
// says it is the one shown (then the file contradicts itself). A window that names
// no worksheet leaves the one that says it is shown, else the first.
ActiveTab activeTab(ByteSource& stream, const Globals& g, qint64 globalsEnd, ReadMeter& meter)
{
    // Each substream is walked once, in the order they lie: two entries naming
    // one sheet, or a sheet that begins inside another, are damage.
    std::vector<std::size_t> byOffset(g.tabs.size());
    std::iota(byOffset.begin(), byOffset.end(), std::size_t(0));
    std::stable_sort(byOffset.begin(), byOffset.end(),
                     [&](std::size_t a, std::size_t b) { return g.tabs[a].offset < g.tabs[b].offset; });
    std::vector<Substream> substreams(g.tabs.size());
    qint64 end = globalsEnd;
    for (const std::size_t i : byOffset) {
        if (g.tabs[i].offset < end)
            damagedRecord(kBoundSheet);
        substreams[i] = checkSubstream(stream, g.tabs[i], meter);
        end = substreams[i].end;
    }

    // Every sheet that follows the globals is listed by them: a lost entry would hide a sheet.
    for (qint64 at = globalsEnd; Records::typeAt(stream, at) == kBof;) {
        const auto listed = std::lower_bound(byOffset.begin(), byOffset.end(), at,
                                             [&](std::size_t i, qint64 offset) { return g.tabs[i].offset < offset; });
        if (listed == byOffset.end() || g.tabs[*listed].offset != at)
            damagedRecord(kBoundSheet);
        at = substreams[*listed].end;
    }
    // The shared-text table states how many cells name its texts; a cell record lost
    // to damage leaves one fewer. (Some writers state the number of texts instead.)
    quint32 sharedTextCells = 0;
    for (const Substream& s : substreams)
        sharedTextCells += s.sharedTextCells;
    const quint32 stated = g.sstReferences;
    if (g.biff8 && stated != 0 && sharedTextCells != stated && !(stated == g.sstUnique && sharedTextCells > stated))
        damagedRecord(kSst);

    // The sheet in the window; writers that do not mark it mark it selected.
    const bool anyShown = std::any_of(substreams.begin(), substreams.end(), [](const Substream& s) { return s.shown; });
    std::vector<bool> shown;
    for (const Substream& s : substreams)
        shown.push_back(anyShown ? s.shown : s.selected);
    const auto worksheetShown = [&](std::size_t i) { return g.tabs[i].worksheet() && shown[i]; };
    std::optional<std::size_t> saysShown;
    for (std::size_t i = 0; i < g.tabs.size(); ++i) {
        if (worksheetShown(i))
            saysShown = saysShown ? saysShown : i;
    }
    const auto chosen = [&](std::size_t i) { return ActiveTab{&g.tabs[i], substreams[i].end}; };
    if (g.active >= 0 && std::size_t(g.active) < g.tabs.size() && g.tabs[std::size_t(g.active)].worksheet()) {
        if (saysShown && !shown[std::size_t(g.active)])
            damagedRecord(kWindow1);
        return chosen(std::size_t(g.active));
    }
    if (saysShown)
        return chosen(*saysShown);
    for (std::size_t i = 0; i < g.tabs.size(); ++i) {
        if (g.tabs[i].worksheet())
            return chosen(i);
    }
    throw Error(QStringLiteral("The .xls workbook cannot be read: it holds no worksheet."));
}

// The place a sheet's DIMENSIONS record gives its cells: first row and column, and one past the last.
struct Bounds {
    quint32 firstRow = 0;
    quint32 endRow = 0;
    quint16 firstColumn = 0;
    quint16 endColumn = 0;
    bool contains(int row, int column) const
    {
        return quint32(row) >= firstRow && quint32(row) < endRow && column >= firstColumn && column < endColumn;
    }
};

}  // namespace

void biffActiveSheet(ByteSource& stream, ColumnCells& cells, ReadMeter& meter)
{
    // The stream is walked once whole; the active sheet and the shared texts, at most as much again.
    meter.setTotal(meter.done() + 2 * stream.size());
    qint64 globalsEnd = 0;
    const Globals g = readGlobals(stream, &globalsEnd, meter);
    const ActiveTab active = activeTab(stream, g, globalsEnd, meter);
    const Globals::Tab* tab = active.tab;
    meter.setTotal(meter.done() + (active.end - tab->offset) + (g.sstAt ? g.sstEnd - *g.sstAt : 0));

    // A cell outside the sheet's stated size, or a second cell at one place, is damage.
    std::optional<Bounds> bounds;
    std::vector<std::bitset<kBiff8MaxColumns>> taken;  // by row, as far as rows have come
    quint16 type = 0;
    const auto place = [&](int row, int column) {
        if (column >= kBiff8MaxColumns || (bounds && !bounds->contains(row, column)))
            damagedRecord(type);
        if (std::size_t(row) >= taken.size())
            taken.resize(std::size_t(row) + 1);
        if (taken[std::size_t(row)].test(std::size_t(column)))
            damagedRecord(type);
        taken[std::size_t(row)].set(std::size_t(column));
    };
    // Records of a fixed size have exactly it; those of texts end with them.
    const auto ended = [&](const Fields& f) {
        if (f.left() != 0)
            damagedRecord(type);
    };
    const QByteArray* codepage = g.codepage ? &*g.codepage : nullptr;
    const auto put = [&](int row, int column, const QString& text) {
        if (!text.isEmpty())
            cells.setText(row + 1, column + 1, text);
    };
    const auto number = [&](double value, quint16 xf) {
        const DateKind kind = xf < g.cellFormats.size() ? g.cellFormats[xf] : DateKind::None;
        return kind == DateKind::None ? numberText(value) : dateText(value, kind, g.date1904);
    };

    // The last shared text a cell of the sheet names, in any column.
    std::optional<quint32> lastShared;

    Records records(stream, tab->offset, meter);
    if (!records.next() || records.type != kBof)
        damagedRecord(records.type);
    // A formula whose text result comes in the next record.
    bool awaitingString = false;
    int stringRow = 0;
    int stringColumn = 0;
    int depth = 1;
    while (records.next()) {
        Fields f = records.fields();
        type = records.type;
        // A chart or other object's own substream inside the sheet holds no cells of it.
        depth += type == kBof ? 1 : type == kEof ? -1 : 0;
        if (depth > 1 || type == kEof)
            continue;
        if (type == kString) {
            const QString text = f.text(2, g.biff8, codepage);
            ended(f);
            if (awaitingString)
                put(stringRow, stringColumn, text);
            awaitingString = false;
            continue;
        }
        awaitingString = false;
        switch (type) {
        case kDimensions: {
            Bounds b;
            b.firstRow = g.biff8 ? f.u32() : f.u16();
            b.endRow = g.biff8 ? f.u32() : f.u16();
            b.firstColumn = f.u16();
            b.endColumn = f.u16();
            // All zero is what a writer that never counted its cells leaves.
            if (b.firstRow || b.endRow || b.firstColumn || b.endColumn)
                bounds = b;
            break;
        }
        case kLabelSst: {
            const int row = f.u16();
            const int column = f.u16();
            f.u16();
            const quint32 index = f.u32();
            ended(f);
            if (!g.sstAt)
                damagedRecord(type);
            place(row, column);
            lastShared = std::max(lastShared.value_or(0), index);
            cells.setShared(row + 1, column + 1, index);
            break;
        }
        case kLabel:
        case kRString: {
            const int row = f.u16();
            const int column = f.u16();
            f.u16();
            const QString text = f.text(2, g.biff8, codepage);
            if (type == kLabel)
                ended(f);
            place(row, column);
            put(row, column, text);
            break;
        }
        case 0x0203: {  // NUMBER
            const int row = f.u16();
            const int column = f.u16();
            const quint16 xf = f.u16();
            const double value = f.f64();
            ended(f);
            place(row, column);
            put(row, column, number(value, xf));
            break;
        }
        case 0x027E: {  // RK
            const int row = f.u16();
            const int column = f.u16();
            const quint16 xf = f.u16();
            const quint32 rk = f.u32();
            ended(f);
            place(row, column);
            put(row, column, number(rkNumber(rk), xf));
            break;
        }
        case 0x00BD: {  // MULRK: several RK cells of one row, then the last one's column
            const int row = f.u16();
            const int first = f.u16();
            const int count = (f.size() - 6) / 6;
            if (count < 1 || f.size() != 6 + 6 * count)
                damagedRecord(type);
            for (int column = first; column < first + count; ++column) {
                const quint16 xf = f.u16();
                const quint32 rk = f.u32();
                place(row, column);
                put(row, column, number(rkNumber(rk), xf));
            }
            if (f.u16() != first + count - 1)
                damagedRecord(type);
            break;
        }
        case kBoolErr: {
            const int row = f.u16();
            const int column = f.u16();
            f.u16();
            const quint8 value = f.u8();
            const quint8 isError = f.u8();
            ended(f);
            place(row, column);
            put(row, column, isError ? errorText(value) : (value ? QStringLiteral("TRUE") : QStringLiteral("FALSE")));
            break;
        }
        case kFormula: {
            const int row = f.u16();
            const int column = f.u16();
            const quint16 xf = f.u16();
            if (f.size() < 22)
                damagedRecord(type);
            Fields formula = f;
            formula.seek(20);
            if (formula.u16() > formula.left())
                damagedRecord(type);
            place(row, column);
            Fields value = f;
            const double result = f.f64();
            f.seek(12);
            if (f.u16() != 0xFFFF) {
                put(row, column, number(result, xf));
                break;
            }
            const quint8 kind = value.u8();
            value.u8();
            const quint8 detail = value.u8();
            if (kind == 0) {
                awaitingString = true;
                stringRow = row;
                stringColumn = column;
            }
            else if (kind == 1)
                put(row, column, detail ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
            else if (kind == 2)
                put(row, column, errorText(detail));
            break;
        }
        default: break;
        }
    }
    if (lastShared)
        readSharedTexts(stream, *g.sstAt, *lastShared, cells, meter);
}

void biffActiveSheet(const QByteArray& stream, ColumnCells& cells)
{
    MemorySource source(stream);
    ReadMeter meter;
    biffActiveSheet(source, cells, meter);
}

}  // namespace office
