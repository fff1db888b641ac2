#include "office/XlsxFile.h"

#include "office/BoundedXml.h"
#include "office/ColumnCells.h"
#include "office/NumberFormats.h"
#include "office/ReadMeter.h"
#include "office/Workbook.h"
#include "office/ZipArchive.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryFile>
#include <QXmlStreamReader>

#include <xlsxwriter.h>

#include <algorithm>
#include <bitset>
#include <cmath>
#include <limits>
#include <vector>

namespace office {

namespace {

bool isAsciiHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

// What a part may unpack to: generous for a sheet of a million rows, small
// against a zip bomb.
constexpr qint64 kMaxPartBytes = 256LL * 1024 * 1024;
// A part relates to its sheets and a few parts more.
constexpr qint64 kMaxRelationships = 2LL * kMaxSheets;
// Far longer than the ids writers give ("rId7").
constexpr qsizetype kMaxIdLength = 255;
// Far more number formats than a spreadsheet program lets a workbook have.
constexpr qsizetype kMaxCustomFormats = 65536;

[[noreturn]] void damaged(const QString& part, const QString& why)
{
    throw Error(QStringLiteral("The .xlsx workbook cannot be read: %1 (%2).").arg(why, part));
}

// The open package and the read's meter.
struct Package {
    const ZipArchive& zip;
    ReadMeter& meter;
};

// One XML part of the package, read as a stream.
class Part {
public:
    Part(const Package& package, const QString& name) : meter_(package.meter), name_(name)
    {
        if (std::unique_ptr<QIODevice> entry = package.zip.open(name, kMaxPartBytes)) {
            device_ = std::make_unique<BoundedXml>(std::move(entry));
            xml.setDevice(device_.get());
        }
    }

    bool exists() const { return device_ != nullptr; }
    const QString& name() const { return name_; }

    // Call after reading: a cancelled read, a device or an XML error throws.
    void check() const
    {
        meter_.check();
        if (!xml.hasError())
            return;
        if (!device_->errorString().isEmpty() && device_->errorString() != QLatin1String("Unknown error"))
            damaged(name_, device_->errorString());
        damaged(name_, xml.errorString());
    }

    QXmlStreamReader xml;

private:
    ReadMeter& meter_;
    QString name_;
    std::unique_ptr<QIODevice> device_;
};

QStringView attribute(const QXmlStreamAttributes& attributes, QLatin1StringView name)
{
    for (const QXmlStreamAttribute& a : attributes) {
        if (a.name() == name)
            return a.value();
    }
    return {};
}

// A relationship id is r:id in either the transitional or the strict namespace.
QStringView relationshipId(const QXmlStreamReader& xml)
{
    for (const QXmlStreamAttribute& a : xml.attributes()) {
        if (a.name() == QLatin1String("id") && a.namespaceUri().endsWith(QLatin1String("relationships")))
            return a.value();
    }
    return {};
}

// Characters XML cannot carry travel as _xHHHH_ (four hex digits); a text that
// itself looks like one has its "_" written as _x005F_.
bool isEscapeAt(QStringView text, qsizetype i)
{
    if (i + 6 >= text.size() || text.at(i) != u'_' || text.at(i + 1) != u'x' || text.at(i + 6) != u'_')
        return false;
    for (qsizetype k = i + 2; k < i + 6; ++k) {
        if (!isAsciiHexDigit(text.at(k)))
            return false;
    }
    return true;
}

QString unescape(QString text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isEscapeAt(text, i)) {
            out.append(QChar(QStringView(text).sliced(i + 2, 4).toUShort(nullptr, 16)));
            i += 6;
            continue;
        }
        out.append(text.at(i));
    }
    return out;
}

// The writer escapes the characters XML cannot carry, but not a text that only looks escaped.
QString escapeLookalikes(const QString& text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size() + 12);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isEscapeAt(text, i))
            out.append(QLatin1String("_x005F"));
        out.append(text.at(i));
    }
    return out;
}

QString folderOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash + 1);
}

QString relsOf(const QString& part)
{
    return folderOf(part) + QStringLiteral("_rels/") + part.mid(folderOf(part).size()) + QStringLiteral(".rels");
}

// Hands each relationship of `source` to a part inside the package to `keep`
// (id, type, the part's name), in the order listed; `keep` holds on to what it needs.
template <class Keep>
void readRelationships(const Package& package, const QString& source, Keep&& keep)
{
    Part part(package, relsOf(source));
    if (!part.exists())
        return;
    qint64 count = 0;
    while (!part.xml.atEnd()) {
        if (part.xml.readNext() != QXmlStreamReader::StartElement || part.xml.name() != QLatin1String("Relationship"))
            continue;
        if (++count > kMaxRelationships)
            damaged(part.name(), QStringLiteral("it lists more than %1 relationships").arg(kMaxRelationships));
        const QXmlStreamAttributes attributes = part.xml.attributes();
        if (attribute(attributes, QLatin1String("TargetMode")) == QLatin1String("External"))
            continue;
        QString target = attribute(attributes, QLatin1String("Target")).toString();
        target = target.startsWith(QLatin1Char('/')) ? target.mid(1) : folderOf(source) + target;
        target = QDir::cleanPath(target);
        if (target.startsWith(QLatin1String("../")))
            continue;
        keep(attribute(attributes, QLatin1String("Id")), attribute(attributes, QLatin1String("Type")), target);
    }
    part.check();
}

struct WorkbookInfo {
    std::vector<QString> sheetIds;  // relationship ids in tab order
    int activeTab = 0;
    bool date1904 = false;
};

WorkbookInfo readWorkbook(const Package& package, const QString& name)
{
    WorkbookInfo info;
    Part part(package, name);
    if (!part.exists())
        damaged(name, QStringLiteral("the workbook part is missing"));
    bool sawView = false;
    while (!part.xml.atEnd()) {
        if (part.xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView element = part.xml.name();
        if (element == QLatin1String("sheet")) {
            if (info.sheetIds.size() == std::size_t(kMaxSheets))
                damaged(name, QStringLiteral("it lists more than %1 sheets").arg(kMaxSheets));
            const QStringView id = relationshipId(part.xml);
            if (id.size() > kMaxIdLength)
                damaged(name, QStringLiteral("a sheet's relationship id is longer than %1 characters").arg(kMaxIdLength));
            info.sheetIds.push_back(id.toString());
        } else if (element == QLatin1String("workbookView") && !sawView) {
            sawView = true;
            info.activeTab = attribute(part.xml.attributes(), QLatin1String("activeTab")).toInt();
        } else if (element == QLatin1String("workbookPr")) {
            const QStringView d = attribute(part.xml.attributes(), QLatin1String("date1904"));
            info.date1904 = d == QLatin1String("1") || d == QLatin1String("true");
        }
    }
    part.check();
    return info;
}

// The parts of the workbook the import reads, from its relationships.
struct WorkbookParts {
    QString sheet;  // the active worksheet, else the first
    QString styles;
    QString sharedStrings;
};

WorkbookParts readWorkbookParts(const Package& package, const QString& workbook, const WorkbookInfo& info)
{
    // The tab of each sheet's relationship id: the first tab that names it.
    QHash<QString, int> tabOf;
    tabOf.reserve(qsizetype(info.sheetIds.size()));
    for (std::size_t i = 0; i < info.sheetIds.size(); ++i) {
        if (!tabOf.contains(info.sheetIds[i]))
            tabOf.insert(info.sheetIds[i], int(i));
    }
    WorkbookParts parts;
    QString active;
    QString first;
    int firstTab = std::numeric_limits<int>::max();
    readRelationships(package, workbook, [&](QStringView id, QStringView type, const QString& target) {
        if (type.endsWith(QLatin1String("/worksheet"))) {
            const auto tab = tabOf.constFind(id.toString());
            if (tab == tabOf.cend())
                return;
            if (*tab == info.activeTab && active.isEmpty())
                active = target;
            if (*tab < firstTab) {
                firstTab = *tab;
                first = target;
            }
        } else if (type.endsWith(QLatin1String("/styles")) && parts.styles.isEmpty()) {
            parts.styles = target;
        } else if (type.endsWith(QLatin1String("/sharedStrings")) && parts.sharedStrings.isEmpty()) {
            parts.sharedStrings = target;
        }
    });
    parts.sheet = active.isEmpty() ? first : active;
    return parts;
}

// The text of a string element (shared or inline): its runs joined, without the
// phonetic readings shown above East Asian text, and no longer than a cell holds
// (however many runs it has). Reads to the element's end.
QString richText(QXmlStreamReader& xml, QLatin1StringView element)
{
    QString text;
    int phonetic = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == QLatin1String("rPh")) {
                ++phonetic;
            } else if (xml.name() == QLatin1String("t") && phonetic == 0) {
                const QString run = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                // Room for the escapes that unescaping shortens.
                text += QStringView(run).left(std::max<qsizetype>(0, 7 * kMaxCellText - text.size()));
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            else if (xml.name() == element)
                break;
        }
    }
    return text;
}

// The shared texts the cells named, read in one pass that builds no other text
// and ends once the last one named has come.
void readSharedStrings(const Package& package, const QString& name, ColumnCells& cells)
{
    const std::vector<quint32>& wanted = cells.sharedIndexes();
    if (wanted.empty())
        return;
    if (!name.isEmpty()) {
        Part part(package, name);
        std::size_t next = 0;
        quint32 index = 0;
        while (part.exists() && next < wanted.size() && !part.xml.atEnd()) {
            if (part.xml.readNext() != QXmlStreamReader::StartElement || part.xml.name() != QLatin1String("si"))
                continue;
            if (index == wanted[next]) {
                cells.setSharedText(index, unescape(richText(part.xml, QLatin1String("si"))));
                ++next;
            } else {
                part.xml.skipCurrentElement();
            }
            if (index == std::numeric_limits<quint32>::max())
                break;
            ++index;
        }
        if (part.exists())
            part.check();
    }
    if (cells.missingShared())
        damaged(name.isEmpty() ? QStringLiteral("xl/sharedStrings.xml") : name,
                QStringLiteral("a cell names a shared text that does not exist"));
}

// The date kind of each cell format, by its index.
std::vector<DateKind> readStyles(const Package& package, const QString& name)
{
    std::vector<DateKind> kinds;
    if (name.isEmpty())
        return kinds;
    Part part(package, name);
    if (!part.exists())
        return kinds;
    QHash<int, DateKind> custom;
    bool inCellFormats = false;
    while (!part.xml.atEnd()) {
        const QXmlStreamReader::TokenType token = part.xml.readNext();
        if (token == QXmlStreamReader::EndElement && part.xml.name() == QLatin1String("cellXfs"))
            inCellFormats = false;
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QStringView element = part.xml.name();
        if (element == QLatin1String("numFmt")) {
            custom.insert(attribute(part.xml.attributes(), QLatin1String("numFmtId")).toInt(),
                          formatKind(attribute(part.xml.attributes(), QLatin1String("formatCode")).toString()));
            if (custom.size() > kMaxCustomFormats)
                damaged(name, QStringLiteral("it holds more than %1 number formats").arg(kMaxCustomFormats));
        } else if (element == QLatin1String("cellXfs")) {
            inCellFormats = true;
        } else if (element == QLatin1String("xf") && inCellFormats) {
            if (kinds.size() == std::size_t(kMaxCellFormats))
                damaged(name, QStringLiteral("it holds more than %1 cell formats").arg(kMaxCellFormats));
            const int id = attribute(part.xml.attributes(), QLatin1String("numFmtId")).toInt();
            kinds.push_back(custom.contains(id) ? custom.value(id) : builtInKind(id));
        }
    }
    part.check();
    return kinds;
}

struct SheetContext {
    const std::vector<DateKind>& styles;
    bool date1904;
};

// The text a cell that is no shared text shows.
QString cellValue(QStringView type, const QString& value, int style, const SheetContext& context)
{
    if (type == QLatin1String("b"))
        return value.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (type == QLatin1String("str") || type == QLatin1String("e") || type == QLatin1String("inlineStr"))
        return unescape(value);
    if (type == QLatin1String("d")) {
        const QDateTime at = QDateTime::fromString(value, Qt::ISODate);
        if (!at.isValid())
            return value;
        return at.time() == QTime(0, 0) ? at.date().toString(Qt::ISODate)
                                        : at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    if (value.isEmpty())
        return QString();
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok)
        return value;
    const DateKind kind =
        style >= 0 && std::size_t(style) < context.styles.size() ? context.styles[std::size_t(style)] : DateKind::None;
    return kind == DateKind::None ? numberText(number) : dateText(number, kind, context.date1904);
}

// The places of the cells of one row as they come: no place holds two cells.
class RowPlaces {
public:
    // False when the place already held a cell.
    bool take(int row, int column)
    {
        if (row != row_) {
            for (const quint16 c : taken_)
                seen_.reset(c);
            taken_.clear();
            row_ = row;
        }
        if (seen_.test(std::size_t(column)))
            return false;
        seen_.set(std::size_t(column));
        taken_.push_back(quint16(column));
        return true;
    }

private:
    int row_ = 0;
    std::bitset<kMaxColumns + 1> seen_;
    std::vector<quint16> taken_;
};

// Streams the sheet; only the cells of the wanted columns are read into texts.
void readWorksheet(const Package& package, const QString& name, const SheetContext& context, ColumnCells& cells)
{
    Part part(package, name);
    if (!part.exists())
        damaged(name, QStringLiteral("the sheet is missing"));
    QXmlStreamReader& xml = part.xml;
    RowPlaces places;
    int row = 0;
    int column = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.name() == QLatin1String("row")) {
            // A row without its number follows the one before.
            const QStringView number = attribute(attributes, QLatin1String("r"));
            bool ok = number.isEmpty();
            row = number.isEmpty() ? row + 1 : number.toInt(&ok);
            if (!ok || row < 1 || row > kMaxRows)
                damaged(name, QStringLiteral("a row lies outside the %1 rows of a sheet").arg(kMaxRows));
            column = 0;
            continue;
        }
        if (xml.name() != QLatin1String("c"))
            continue;
        // A cell without its place follows the one before; a place that is no cell of a sheet is damage.
        const QStringView at = attribute(attributes, QLatin1String("r"));
        if (!at.isEmpty()) {
            const std::optional<CellRef> ref = parseCellRef(at);
            if (!ref)
                damaged(name, QStringLiteral("a cell's place \"%1\" is no cell of a sheet").arg(at.left(20)));
            row = ref->row;
            column = ref->column;
        } else {
            row = std::max(row, 1);
            if (++column > kMaxColumns)
                damaged(name, QStringLiteral("a row holds more than the %1 columns of a sheet").arg(kMaxColumns));
        }
        if (!places.take(row, column))
            damaged(name, QStringLiteral("it holds two cells at %1%2").arg(columnLetters(column)).arg(row));
        if (!cells.wants(column)) {
            xml.skipCurrentElement();
            continue;
        }
        const QStringView type = attribute(attributes, QLatin1String("t"));
        bool styled = false;
        const int style = attribute(attributes, QLatin1String("s")).toInt(&styled);
        QString value;
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("v"))
                value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            else if (xml.name() == QLatin1String("is"))
                value = richText(xml, QLatin1String("is"));
            else
                xml.skipCurrentElement();
        }
        if (type == QLatin1String("s")) {
            bool ok = false;
            const qlonglong index = value.toLongLong(&ok);
            if (!ok || index < 0 || index > std::numeric_limits<quint32>::max())
                damaged(name, QStringLiteral("a cell names a shared text that does not exist"));
            cells.setShared(row, column, quint32(index));
        } else {
            cells.setText(row, column, cellValue(type, value, styled ? style : 0, context));
        }
    }
    part.check();
}

}  // namespace

void readXlsx(const QString& path, ColumnCells& cells, ReadMeter& meter)
{
    const ZipArchive zip(path, &meter);
    const Package package{zip, meter};
    // Until the parts to read are known, every part counts as work to do.
    meter.setTotal(zip.declaredSizes(kMaxPartBytes));
    QString workbookName;
    readRelationships(package, QString(), [&](QStringView, QStringView type, const QString& target) {
        if (workbookName.isEmpty() && type.endsWith(QLatin1String("/officeDocument")))
            workbookName = target;
    });
    if (workbookName.isEmpty())
        workbookName = QStringLiteral("xl/workbook.xml");
    const WorkbookInfo info = readWorkbook(package, workbookName);
    const WorkbookParts parts = readWorkbookParts(package, workbookName, info);
    if (parts.sheet.isEmpty())
        damaged(workbookName, QStringLiteral("the workbook has no worksheet"));

    meter.setTotal(meter.done() + zip.declaredSize(parts.styles, kMaxPartBytes) +
                   zip.declaredSize(parts.sheet, kMaxPartBytes) + zip.declaredSize(parts.sharedStrings, kMaxPartBytes));
    // The sheet first: only the shared texts its wanted cells name are read after it.
    const std::vector<DateKind> styles = readStyles(package, parts.styles);
    readWorksheet(package, parts.sheet, SheetContext{styles, info.date1904}, cells);
    readSharedStrings(package, parts.sharedStrings, cells);
}

QByteArray xlsxBytes(const Sheet& sheet)
{
    const auto fail = [](const QString& why) {
        throw Error(QStringLiteral("The .xlsx workbook cannot be made: %1").arg(why));
    };
    // libxlsxwriter writes only to a named file.
    QTemporaryFile temporary(QDir::temp().filePath(QStringLiteral("kesta-xlsx.XXXXXX")));
    if (!temporary.open())
        fail(temporary.errorString());
    const QByteArray temporaryName = QFile::encodeName(temporary.fileName());

    lxw_workbook* workbook = workbook_new(temporaryName.constData());
    if (!workbook)
        fail(QStringLiteral("out of memory"));
    lxw_worksheet* worksheet = workbook_add_worksheet(workbook, "Sheet1");
    lxw_error error = worksheet ? LXW_NO_ERROR : LXW_ERROR_MEMORY_MALLOC_FAILED;
    for (auto cell = sheet.cells().begin(); error == LXW_NO_ERROR && cell != sheet.cells().end(); ++cell) {
        error = worksheet_write_string(worksheet, lxw_row_t(Sheet::rowOf(cell->first) - 1),
                                       lxw_col_t(Sheet::columnOf(cell->first) - 1), escapeLookalikes(cell->second).toUtf8().constData(),
                                       nullptr);
    }
    const lxw_error closed = workbook_close(workbook);
    if (error == LXW_NO_ERROR)
        error = closed;
    if (error != LXW_NO_ERROR)
        fail(QString::fromUtf8(lxw_strerror(error)));

    // The library wrote through its own handle: read what the name now holds.
    QFile written(temporary.fileName());
    if (!written.open(QIODevice::ReadOnly))
        fail(written.errorString());
    return written.readAll();
}

}  // namespace office
