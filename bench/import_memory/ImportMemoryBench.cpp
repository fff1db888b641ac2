// How much memory the Excel import takes, measured as the process's peak resident
// size during one import: a workbook of a million rows, and small workbooks made
// to unpack into far more than they hold (many cells, many shared texts, long texts).
// Then the readers alone, as the window runs them, on hostile files: lists a file
// repeats millions of times (sheets, relationships, cell formats, empty cells, zip
// entries), .xls files that send a reader over one sheet again and again or round a
// looping sector chain, and a valid .xls of 200 MB. Each is refused with its reason
// or read, in well under 200 MB. The workbooks are made by a child process, so that
// making them costs the measuring process nothing.

#include "BenchSupport.h"

#include "controls/button/KestaButton.h"
#include "db/Database.h"
#include "forms/Forms.h"
#include "office/Biff8.h"
#include "office/CompoundFile.h"
#include "office/ReadProgress.h"
#include "office/Workbook.h"
#include "phonebook/add_entry.h"
#include "platform/Dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QSqlQuery>
#include <QtEndian>

#include <benchmark/benchmark.h>
#include <zip.h>

#include <cstdio>
#include <cstring>


namespace {

constexpr int kMillion = 1000000;
// Each hostile part unpacks to a little less than the most a part may unpack to.
constexpr qsizetype kHostileXml = 250LL * 1024 * 1024;

AnsweringDialogs dialogs;
QString folder;

// ---- making the workbooks (in the child) ----------------------------------------------------

const QByteArray kMain = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

QByteArray relationships(const QByteArray& body)
{
    return "<?xml version=\"1.0\"?><Relationships "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
           body + "</Relationships>";
}

// A workbook of one sheet and, when given, a shared-string table.
bool writeWorkbook(const QString& path, const QByteArray& sheet, const QByteArray& strings = QByteArray())
{
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    QByteArray bookRels = "<Relationship Id=\"rId1\" Type=\"" + rel + "worksheet\" Target=\"worksheets/sheet1.xml\"/>";
    if (!strings.isEmpty())
        bookRels += "<Relationship Id=\"rId2\" Type=\"" + rel + "sharedStrings\" Target=\"sharedStrings.xml\"/>";
    const std::vector<std::pair<const char*, QByteArray>> parts{
        {"_rels/.rels",
         relationships("<Relationship Id=\"rId1\" Type=\"" + rel + "officeDocument\" Target=\"xl/workbook.xml\"/>")},
        {"xl/workbook.xml", "<?xml version=\"1.0\"?><workbook " + kMain +
                                "><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels", relationships(bookRels)},
        {"xl/worksheets/sheet1.xml", sheet},
        {"xl/sharedStrings.xml", strings},
    };
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return false;
    for (const auto& [name, data] : parts) {
        if (data.isEmpty())
            continue;
        zip_source_t* source = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        if (zip_file_add(archive, name, source, 0) < 0)
            return false;
    }
    return zip_close(archive) == 0;
}

QByteArray sheetXml(const QByteArray& rows)
{
    return "<?xml version=\"1.0\"?><worksheet " + kMain + "><sheetData>" + rows + "</sheetData></worksheet>";
}

// Rows of cells without their references, one shared text in each: what a 0.5 MB sheet can hold.
QByteArray manyCells()
{
    const QByteArray cell = "<c t=\"s\"><v>0</v></c>";
    QByteArray row = "<row>";
    for (int i = 0; i < 16384; ++i)
        row += cell;
    row += "</row>";
    QByteArray rows;
    rows.reserve(kHostileXml);
    while (rows.size() + row.size() < kHostileXml)
        rows += row;
    return rows;
}

// Millions of shared texts, of which the sheet names one.
QByteArray manyStrings()
{
    QByteArray xml = "<?xml version=\"1.0\"?><sst " + kMain + ">";
    xml.reserve(kHostileXml);
    while (xml.size() < kHostileXml)
        xml += "<si><t>x</t></si>";
    return xml + "</sst>";
}

// The two columns full of the longest texts a cell holds.
QByteArray longTexts()
{
    const QByteArray text(32767, 'x');
    QByteArray rows;
    rows.reserve(kHostileXml);
    for (int row = 1; rows.size() < kHostileXml - 2 * text.size() - 200; ++row) {
        const QByteArray r = QByteArray::number(row);
        rows += "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c><c r=\"B" + r +
                "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c></row>";
    }
    return rows;
}

// ---- hostile files (in the child) ----------------------------------------------------------

const QByteArray kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

QByteArray repeated(const QByteArray& piece, qsizetype bytes)
{
    QByteArray out;
    out.reserve(bytes + piece.size());
    while (out.size() + piece.size() <= bytes)
        out += piece;
    return out;
}

// Any part of a workbook of one good sheet replaced.
bool writeParts(const QString& path, std::vector<std::pair<const char*, QByteArray>> replaced)
{
    const QByteArray sheet = sheetXml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Amy</t></is></c>"
                                      "<c r=\"B1\"><v>9876543210</v></c></row>");
    std::vector<std::pair<const char*, QByteArray>> parts{
        {"_rels/.rels",
         relationships("<Relationship Id=\"rId1\" Type=\"" + kRel + "officeDocument\" Target=\"xl/workbook.xml\"/>")},
        {"xl/workbook.xml", "<?xml version=\"1.0\"?><workbook " + kMain +
                                "><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         relationships("<Relationship Id=\"rId1\" Type=\"" + kRel + "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                       "<Relationship Id=\"rId2\" Type=\"" + kRel + "styles\" Target=\"styles.xml\"/>")},
        {"xl/worksheets/sheet1.xml", sheet},
        {"xl/styles.xml", "<?xml version=\"1.0\"?><styleSheet " + kMain + "/>"},
    };
    for (auto& [name, data] : replaced) {
        for (auto& part : parts) {
            if (std::strcmp(part.first, name) == 0)
                part.second = std::move(data);
        }
    }
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return false;
    for (const auto& [name, data] : parts) {
        zip_source_t* source = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        if (zip_file_add(archive, name, source, 0) < 0)
            return false;
    }
    return zip_close(archive) == 0;
}

// A little under what a part may unpack to.
constexpr qsizetype kPart = 252LL * 1024 * 1024;

QByteArray manySheets()
{
    return "<?xml version=\"1.0\"?><workbook " + kMain + "><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/>" +
           repeated("<sheet/>", kPart) + "</sheets></workbook>";
}

QByteArray emptyCellsAtOnePlace()
{
    return sheetXml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Amy</t></is></c></row><row r=\"2\">" +
                    repeated("<c r=\"A2\"/>", kPart) + "</row>");
}

// Every row of the sheet with an empty cell in each of the two columns read.
QByteArray emptyCellsEverywhere()
{
    QByteArray rows = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Amy</t></is></c></row>";
    for (int row = 2; row <= 1048576; ++row) {
        const QByteArray r = QByteArray::number(row);
        rows += "<row r=\"" + r + "\"><c r=\"A" + r + "\"/><c r=\"B" + r + "\"/></row>";
    }
    return sheetXml(rows);
}

// Millions of relationships, each of its own: about 14 MB zipped.
QByteArray manyRelationships()
{
    QByteArray body = "<Relationship Id=\"rId1\" Type=\"" + kRel + "worksheet\" Target=\"worksheets/sheet1.xml\"/>";
    body.reserve(kPart);
    for (int id = 2; body.size() < kPart - 64; ++id)
        body += "<Relationship Id=\"r" + QByteArray::number(id) + "\" Type=\"t\" Target=\"t\"/>";
    return relationships(body);
}

QByteArray manyCellFormats()
{
    return "<?xml version=\"1.0\"?><styleSheet " + kMain + "><cellXfs>" + repeated("<xf numFmtId=\"14\"/>", kPart) +
           "</cellXfs></styleSheet>";
}

// A zip of 200,000 empty entries (about 16 MB): what the zip library lists before anything is read.
bool writeManyParts(const QString& path)
{
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return false;
    for (int i = 0; i < 200000; ++i) {
        zip_source_t* source = zip_source_buffer(archive, "", 0, 0);
        const zip_int64_t index = zip_file_add(archive, QByteArray::number(i, 36).constData(), source, 0);
        if (index < 0)
            return false;
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    return zip_close(archive) == 0;
}

QByteArray biffRecord(quint16 type, const QByteArray& data)
{
    QByteArray r(4, '\0');
    qToLittleEndian(type, r.data());
    qToLittleEndian(quint16(data.size()), r.data() + 2);
    return r + data;
}

qsizetype findRecord(const QByteArray& stream, quint16 type)
{
    for (qsizetype at = 0; at + 4 <= stream.size(); at += 4 + qFromLittleEndian<quint16>(stream.constData() + at + 2)) {
        if (qFromLittleEndian<quint16>(stream.constData() + at) == type)
            return at;
    }
    return -1;
}

// A stream of one sheet: `rows` contacts, then number cells in the rows and
// columns given (from 0), before the sheet's window record.
QByteArray contactsWithNumbers(int rows, int firstRow, int endRow, int firstColumn, int endColumn)
{
    office::Sheet sheet;
    for (int row = 1; row <= rows; ++row) {
        sheet.set(row, 1, QStringLiteral("Contact %1").arg(row));
        sheet.set(row, 2, QStringLiteral("+9198765%1").arg(row % 100000, 5, 10, QLatin1Char('0')));
    }
    // The sheet's stated size then covers the number cells.
    sheet.set(std::max(rows, endRow), 256, QStringLiteral("last cell"));
    QByteArray stream = office::biff8Workbook({{QStringLiteral("Sheet1"), &sheet}});
    QByteArray numbers;
    numbers.reserve(qsizetype(endRow - firstRow) * (endColumn - firstColumn) * 18);
    QByteArray data(14, '\0');
    for (int row = firstRow; row < endRow; ++row) {
        for (int column = firstColumn; column < endColumn; ++column) {
            const double value = double(row) * column;
            quint64 bits = 0;
            std::memcpy(&bits, &value, sizeof bits);
            qToLittleEndian(quint16(row), data.data());
            qToLittleEndian(quint16(column), data.data() + 2);
            qToLittleEndian(quint16(15), data.data() + 4);
            qToLittleEndian(bits, data.data() + 6);
            numbers += biffRecord(0x0203, data);
        }
    }
    stream.insert(findRecord(stream, 0x023E), numbers);
    return stream;
}

// A sheet's entry copied so that 60,000 entries name it, and the sheet made long
// with number cells: about 4.6 MB. Each entry walked the whole sheet.
QByteArray entriesNamingOneSheet()
{
    QByteArray stream = contactsWithNumbers(10, 10, 1110, 2, 202);
    const qsizetype entryAt = findRecord(stream, 0x0085);
    const QByteArray entry = stream.mid(entryAt, 4 + qFromLittleEndian<quint16>(stream.constData() + entryAt + 2));
    QByteArray copies;
    for (int i = 1; i < 60000; ++i)
        copies += entry;
    stream.insert(entryAt, copies);
    // Every entry's place moves on by the copies.
    for (qsizetype at = entryAt; at < entryAt + copies.size() + entry.size(); at += entry.size())
        qToLittleEndian(qFromLittleEndian<quint32>(stream.constData() + at + 4) + quint32(copies.size()), stream.data() + at + 4);
    return office::compoundFile(QStringLiteral("Workbook"), stream);
}

// The Workbook stream's last sector leads back to its first, and it says it fills the file.
QByteArray loopingChain()
{
    QByteArray file = office::compoundFile(QStringLiteral("Workbook"), contactsWithNumbers(50000, 0, 0, 0, 0));
    const qsizetype directory = file.size() - 512;
    const quint32 sectors = (qFromLittleEndian<quint32>(file.constData() + directory + 128 + 120) + 511) / 512;
    qToLittleEndian(quint32(0), file.data() + (qsizetype(sectors) + 1) * 512 + 4 * (sectors - 1));
    qToLittleEndian(quint32(file.size() - 512), file.data() + directory + 128 + 120);
    return file;
}

// A valid workbook of 200 MB: 65,536 contacts, and number cells in 170 columns
// more of every row.
QByteArray largeXls()
{
    return office::compoundFile(QStringLiteral("Workbook"), contactsWithNumbers(65536, 0, 65536, 2, 172));
}

// A shared-text table of millions of one-letter texts (a file of about 16 MB), of
// which the sheet names two.
QByteArray manySharedTexts()
{
    office::Sheet sheet;
    sheet.set(1, 1, QStringLiteral("Amy"));
    sheet.set(1, 2, QStringLiteral("9876543210"));
    QByteArray stream = office::biff8Workbook({{QStringLiteral("Sheet1"), &sheet}});
    constexpr quint32 kTexts = 3900000;
    const auto text = [](const QByteArray& latin1) {
        QByteArray t(3, '\0');
        qToLittleEndian(quint16(latin1.size()), t.data());
        return t + latin1;
    };
    // Records of at most 8,224 bytes, each ending between two texts.
    QByteArray counts(8, '\0');
    qToLittleEndian(quint32(2), counts.data());
    qToLittleEndian(kTexts + 2, counts.data() + 4);
    QByteArray table = biffRecord(0x00FC, counts + text("Amy") + text("9876543210"));
    const QByteArray full = repeated(text("x"), 8224);
    for (quint32 left = kTexts; left > 0;) {
        const quint32 n = std::min<quint32>(left, 8224 / 4);
        table += biffRecord(0x003C, full.left(4 * n));
        left -= n;
    }
    const qsizetype sst = findRecord(stream, 0x00FC);
    const qsizetype old = findRecord(stream, 0x00FF) - sst;
    stream.replace(sst, old, table);
    // The sheet moves on by what the table grew.
    const qsizetype entry = findRecord(stream, 0x0085);
    qToLittleEndian(qFromLittleEndian<quint32>(stream.constData() + entry + 4) + quint32(table.size() - old),
                    stream.data() + entry + 4);
    return office::compoundFile(QStringLiteral("Workbook"), stream);
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool makeHostileFiles(const QString& dir)
{
    const auto at = [&](const char* name) { return QDir(dir).filePath(QString::fromLatin1(name)); };
    return writeParts(at("sheets.xlsx"), {{"xl/workbook.xml", manySheets()}}) &&
           writeParts(at("emptycells.xlsx"), {{"xl/worksheets/sheet1.xml", emptyCellsAtOnePlace()}}) &&
           writeParts(at("both.xlsx"),
                      {{"xl/workbook.xml", manySheets()}, {"xl/worksheets/sheet1.xml", emptyCellsAtOnePlace()}}) &&
           writeParts(at("relationships.xlsx"), {{"xl/_rels/workbook.xml.rels", manyRelationships()}}) &&
           writeParts(at("cellformats.xlsx"), {{"xl/styles.xml", manyCellFormats()}}) &&
           writeParts(at("emptyeverywhere.xlsx"), {{"xl/worksheets/sheet1.xml", emptyCellsEverywhere()}}) &&
           writeManyParts(at("parts.xlsx")) && writeBytes(at("entries.xls"), entriesNamingOneSheet()) &&
           writeBytes(at("loop.xls"), loopingChain()) && writeBytes(at("large.xls"), largeXls()) &&
           writeBytes(at("sharedtexts.xls"), manySharedTexts());
}

int makeWorkbooks(const QString& dir)
{
    if (!makeHostileFiles(dir))
        return 1;
    office::Workbook million;
    for (int row = 1; row <= kMillion; ++row) {
        million.setCell(row, 1, QStringLiteral("Contact %1").arg(row));
        million.setCell(row, 2, QStringLiteral("+9198765%1").arg(row % 100000, 5, 10, QLatin1Char('0')));
    }
    million.saveAs(QDir(dir).filePath(QStringLiteral("million.xlsx")));
    const QByteArray oneCell = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>";
    const bool ok =
        writeWorkbook(QDir(dir).filePath(QStringLiteral("cells.xlsx")), sheetXml(manyCells()),
                      "<?xml version=\"1.0\"?><sst " + kMain + "><si><t>Amy</t></si></sst>") &&
        writeWorkbook(QDir(dir).filePath(QStringLiteral("strings.xlsx")), sheetXml(oneCell), manyStrings()) &&
        writeWorkbook(QDir(dir).filePath(QStringLiteral("longtexts.xlsx")), sheetXml(longTexts()));
    return ok ? 0 : 1;
}

// ---- measuring ------------------------------------------------------------------------------

void import(benchmark::State& state, const QString& name)
{
    dialogs.path = QDir(folder).filePath(name);
    const qint64 bytes = QFileInfo(dialogs.path).size();
    add_entry& window = Forms::get<add_entry>();
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QSqlQuery(db::connection()).exec(QStringLiteral("delete from smstable"));
        window.Command2->click();
        window.Text4->setText(QStringLiteral("Imported"));
        resetPeakResident();
        state.ResumeTiming();
        window.Command1->click();
        peak = std::max(peak, peakResidentMB());
    }
    QSqlQuery count(db::connection());
    count.exec(QStringLiteral("select count(*) from smstable"));
    state.counters["peak_MB"] = peak;
    state.counters["file_MB"] = double(bytes) / (1024 * 1024);
    state.counters["stored"] = count.next() ? count.value(0).toDouble() : -1;
    state.SetLabel(dialogs.lastMessage.left(120).replace(QLatin1Char('\n'), QLatin1Char(' ')).toStdString());
}

// The two columns read as the window reads them, with its progress.
void readHostile(benchmark::State& state, const char* name)
{
    const QString path = QDir(folder).filePath(QString::fromLatin1(name));
    double peak = 0;
    QString outcome;
    for (auto _ : state) {
        state.PauseTiming();
        resetPeakResident();
        state.ResumeTiming();
        office::ReadProgress progress;
        try {
            const office::ColumnCells cells = office::readColumns(path, {1, 2}, &progress);
            outcome = QStringLiteral("read, A1 \"%1\"").arg(cells.cell(1, 1));
        } catch (const office::Error& error) {
            outcome = error.message();
        }
        peak = std::max(peak, peakResidentMB());
    }
    state.counters["peak_MB"] = peak;
    state.counters["file_MB"] = double(QFileInfo(path).size()) / (1024 * 1024);
    state.SetLabel(outcome.left(140).toStdString());
}

#define HOSTILE(bench, file)                                          \
    void bench(benchmark::State& state) { readHostile(state, file); } \
    BENCHMARK(bench)->Unit(benchmark::kMillisecond)->Iterations(1);

HOSTILE(BM_ReadManySheets, "sheets.xlsx")
HOSTILE(BM_ReadEmptyCellsAtOnePlace, "emptycells.xlsx")
HOSTILE(BM_ReadManySheetsAndEmptyCells, "both.xlsx")
HOSTILE(BM_ReadManyRelationships, "relationships.xlsx")
HOSTILE(BM_ReadManyCellFormats, "cellformats.xlsx")
HOSTILE(BM_ReadEmptyCellsEverywhere, "emptyeverywhere.xlsx")
HOSTILE(BM_ReadManyZipEntries, "parts.xlsx")
HOSTILE(BM_ReadEntriesNamingOneSheet, "entries.xls")
HOSTILE(BM_ReadLoopingSectorChain, "loop.xls")
HOSTILE(BM_ReadLargeXls, "large.xls")
HOSTILE(BM_ReadManySharedTextsXls, "sharedtexts.xls")

void BM_ImportMillionRows(benchmark::State& state)
{
    import(state, QStringLiteral("million.xlsx"));
}
BENCHMARK(BM_ImportMillionRows)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ImportManyCells(benchmark::State& state)
{
    import(state, QStringLiteral("cells.xlsx"));
}
BENCHMARK(BM_ImportManyCells)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ImportManySharedTexts(benchmark::State& state)
{
    import(state, QStringLiteral("strings.xlsx"));
}
BENCHMARK(BM_ImportManySharedTexts)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ImportLongTexts(benchmark::State& state)
{
    import(state, QStringLiteral("longtexts.xlsx"));
}
BENCHMARK(BM_ImportLongTexts)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--make") == 0) {
        QCoreApplication app(argc, argv);
        return makeWorkbooks(QString::fromLocal8Bit(argv[2]));
    }
    return runBenchProgram(
        argc, argv,
        [](const QString& programFolder) {
            folder = programFolder;
            QProcess maker;
            maker.setProcessChannelMode(QProcess::ForwardedChannels);
            maker.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--make"), programFolder});
            if (!maker.waitForFinished(-1) || maker.exitCode() != 0) {
                std::fprintf(stderr, "the workbooks could not be made\n");
                return false;
            }
            platform::setDialogs(&dialogs);
            return true;
        },
        [] {
            Forms::unload<add_entry>();
            platform::setDialogs(nullptr);
        });
}
