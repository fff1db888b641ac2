// How much memory the Excel import takes, measured as the process's peak resident
// size during one import: a workbook of a million rows, and small workbooks made
// to unpack into far more than they hold (many cells, many shared texts, long texts).
// The workbooks are made by a child process, so that making them costs the
// measuring process nothing.

#include "BenchSupport.h"

#include "controls/button/KestaButton.h"
#include "db/Database.h"
#include "forms/Forms.h"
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

int makeWorkbooks(const QString& dir)
{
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

// The peak resident size so far, in MB; resetPeak() starts it again from the present size.
double peakMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
    return -1;
}

void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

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
        resetPeak();
        state.ResumeTiming();
        window.Command1->click();
        peak = std::max(peak, peakMB());
    }
    QSqlQuery count(db::connection());
    count.exec(QStringLiteral("select count(*) from smstable"));
    state.counters["peak_MB"] = peak;
    state.counters["file_MB"] = double(bytes) / (1024 * 1024);
    state.counters["stored"] = count.next() ? count.value(0).toDouble() : -1;
    state.SetLabel(dialogs.lastMessage.left(120).replace(QLatin1Char('\n'), QLatin1Char(' ')).toStdString());
}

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
