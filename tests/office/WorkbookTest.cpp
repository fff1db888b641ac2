// The workbook layer: cell references and number texts, .xls and .xlsx files
// written and read back (checked by independent readers), files as other
// programs write them, and damaged files that must never crash a reader.

#include "office/Biff8.h"
#include "office/ColumnCells.h"
#include "office/CompoundFile.h"
#include "office/NumberFormats.h"
#include "office/Workbook.h"

#include "WorkbookFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>
#include <zip.h>

#include <cstring>
#include <limits>
#include <optional>

#include <unistd.h>

// Lets GoogleTest print a QString as quoted UTF-8 when an EXPECT_EQ on QString values fails,
// instead of dumping raw bytes.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using office::Sheet;
using office::Workbook;

// One cell as a test compares it: 1-based row and column plus the text the sheet shows. Numbers
// are texts here too, so a reader's numbers go through office::numberText first.
struct Cell {
    int row;
    int column;
    QString text;
    // Defaulted equality lets whole vectors of cells be compared with a single EXPECT_EQ.
    bool operator==(const Cell&) const = default;
};

// Prints a cell as a reference and its text, for example B3="Kai", so a failing comparison names
// the cell.
void PrintTo(const Cell& c, std::ostream* os)
{
    *os << office::columnLetters(c.column).toStdString() << c.row << "=\"" << c.text.toStdString() << '"';
}

// Flattens a sheet into Cell values in the order sheet.cells() yields them. The expected lists in
// the tests are written row by row, left to right, and must match that order.
std::vector<Cell> cellsOf(const Sheet& sheet)
{
    std::vector<Cell> cells;
    for (const auto& [key, text] : sheet.cells())
        cells.push_back(Cell{Sheet::rowOf(key), Sheet::columnOf(key), text});
    return cells;
}

// Prefers /usr/bin/python3, otherwise searches PATH. An empty result means no interpreter, which
// runTool turns into a skip.
QString python()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStandardPaths::findExecutable(QStringLiteral("python3"));
}

// Runs workbook_tool.py. Its output, or nullopt with the reason in `skip` when
// python3 or one of its modules is missing.
std::optional<QByteArray> runTool(const QStringList& args, QString* skip)
{
    // A missing interpreter is a skip, not a failure, so these tests still run on machines without
    // python3.
    if (python().isEmpty()) {
        *skip = QStringLiteral("python3 is not installed");
        return std::nullopt;
    }
    QProcess tool;
    // KESTA_WORKBOOK_TOOL is a compile-time definition that gives the script's path; the caller's
    // arguments follow it.
    tool.start(python(), QStringList{QStringLiteral(KESTA_WORKBOOK_TOOL)} + args);
    // After two minutes the test fails, but an empty output is returned rather than nullopt. The
    // caller goes on, parses no JSON and fails its comparisons, rather than skipping quietly.
    if (!tool.waitForFinished(120000)) {
        ADD_FAILURE() << "workbook_tool.py did not finish";
        return QByteArray();
    }
    // Exit code 3 is the script's way of reporting that a module it needs is missing; its stderr
    // becomes the skip reason.
    if (tool.exitCode() == 3) {
        *skip = QString::fromUtf8(tool.readAllStandardError()).trimmed();
        return std::nullopt;
    }
    // Any other non-zero exit fails the test with the script's stderr, but the output is still
    // returned to the caller.
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    return tool.readAllStandardOutput();
}

// What the external reader reports: sheet names in order, the active sheet's index, and that
// sheet's cells.
struct Independent {
    QStringList sheets;
    // -1 stays when the JSON has no "active" value.
    int active = -1;
    std::vector<Cell> cells;
};

// What xlrd (.xls) or openpyxl (.xlsx) finds; numbers become texts as a sheet shows them.
std::optional<Independent> readIndependently(const QString& path, QString* skip)
{
    const std::optional<QByteArray> out = runTool({QStringLiteral("read"), path}, skip);
    if (!out)
        return std::nullopt;
    // The expected JSON is an object with "sheets" (names), "active" (an index) and "cells" (each
    // an array of row, column and value).
    const QJsonObject json = QJsonDocument::fromJson(*out).object();
    Independent found;
    for (const QJsonValue& name : json.value(QLatin1String("sheets")).toArray())
        found.sheets << name.toString();
    found.active = json.value(QLatin1String("active")).toInt(-1);
    for (const QJsonValue& value : json.value(QLatin1String("cells")).toArray()) {
        const QJsonArray cell = value.toArray();
        // A value is either a string or a number. Numbers go through numberText, so 9876543210.0
        // compares as "9876543210", just as this code's own reader shows it.
        const QJsonValue v = cell.at(2);
        found.cells.push_back(
            Cell{cell.at(0).toInt(), cell.at(1).toInt(), v.isString() ? v.toString() : office::numberText(v.toDouble())});
    }
    return found;
}

using Entry = ZipEntry;

// A workbook laid out the way spreadsheet programs write them: shared texts with
// rich runs and phonetic readings, inline texts, formulas with cached values,
// dates, rows and cells without their numbers, and the second sheet active.
std::vector<Entry> spreadsheetProgramParts(const QByteArray& activeTab)
{
    // activeTab is pasted into the attribute unchecked, so "1" selects Contacts (zero-based) and
    // "7" names no sheet. The two worksheet relationships use a relative target and an absolute
    // one. Each cell's s attribute indexes cellXfs: 1 uses built-in format 14, 2 uses 164, 3 uses
    // 165, 4 uses 22 and 5 uses 166.
    return {
        {"[Content_Types].xml",
         "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/xl/workbook.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
         "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
         "<Override PartName=\"/xl/worksheets/sheet2.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
         "<Override PartName=\"/xl/sharedStrings.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
         "<Override PartName=\"/xl/styles.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/></Types>"},
        {"_rels/.rels", relationships({{"officeDocument", "xl/workbook.xml"}})},
        {"xl/workbook.xml",
         "<?xml version=\"1.0\"?><workbook " + kMain +
             "><workbookPr/><bookViews><workbookView activeTab=\"" + activeTab +
             "\"/></bookViews><sheets><sheet name=\"Notes\" sheetId=\"1\" r:id=\"rId1\"/>"
             "<sheet name=\"Contacts\" sheetId=\"2\" r:id=\"rId2\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         relationships({{"worksheet", "worksheets/sheet1.xml"},
                        {"worksheet", "/xl/worksheets/sheet2.xml"},
                        {"sharedStrings", "sharedStrings.xml"},
                        {"styles", "styles.xml"}})},
        {"xl/sharedStrings.xml",
         "<?xml version=\"1.0\"?><sst " + kMain +
             " count=\"4\" uniqueCount=\"4\"><si><t>Name</t></si>"
             "<si><r><t>Ra</t></r><r><rPr><b/></rPr><t>vi</t></r><rPh sb=\"0\" eb=\"1\"><t>ラ</t></rPh></si>"
             "<si><t xml:space=\"preserve\"> 09876543210 </t></si><si><t>line_x000D_break</t></si></sst>"},
        {"xl/styles.xml",
         "<?xml version=\"1.0\"?><styleSheet " + kMain +
             "><numFmts count=\"3\"><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy;@\"/>"
             "<numFmt numFmtId=\"165\" formatCode=\"&quot;Tel &quot;0\"/>"
             "<numFmt numFmtId=\"166\" formatCode=\"hh:mm\"/></numFmts>"
             "<cellStyleXfs count=\"1\"><xf numFmtId=\"14\"/></cellStyleXfs>"
             "<cellXfs count=\"6\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/>"
             "<xf numFmtId=\"165\"/><xf numFmtId=\"22\"/><xf numFmtId=\"166\"/></cellXfs></styleSheet>"},
        {"xl/worksheets/sheet1.xml",
         "<?xml version=\"1.0\"?><worksheet " + kMain +
             "><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>not the active sheet</t></is></c></row>"
             "</sheetData></worksheet>"},
        {"xl/worksheets/sheet2.xml",
         "<?xml version=\"1.0\"?><worksheet " + kMain +
             "><dimension ref=\"A1:AA9\"/><sheetData>"
             "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>Mobile</t></is></c></row>"
             "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c><c r=\"B2\"><v>9876543210</v></c></row>"
             "<row r=\"3\"><c r=\"A3\" t=\"str\"><f>\"Ka\"&amp;\"i\"</f><v>Kai</v></c>"
             "<c r=\"B3\"><f>B2*100</f><v>987654321000</v></c></row>"
             "<row><c t=\"inlineStr\"><is><r><t>Lee</t></r></is></c><c t=\"s\"><v>2</v></c></row>"
             "<row r=\"5\"><c r=\"B5\" s=\"3\"><v>9.87654321E+9</v></c></row>"
             "<row r=\"7\"><c r=\"A7\" s=\"1\"><v>45356</v></c><c r=\"B7\" s=\"4\"><v>45356.5</v></c>"
             "<c r=\"C7\" s=\"5\"><v>0.75</v></c><c r=\"D7\" s=\"2\"><v>45356</v></c></row>"
             "<row r=\"8\"><c r=\"A8\" t=\"b\"><v>1</v></c><c r=\"B8\" t=\"e\"><v>#N/A</v></c>"
             "<c r=\"C8\" t=\"s\"><v>3</v></c><c r=\"D8\"><v>1.5</v></c><c r=\"E8\"><v></v></c></row>"
             "<row r=\"9\" spans=\"1:27\" ht=\"20\" customHeight=\"1\">"
             "<c r=\"AA9\" t=\"inlineStr\"><is><t>far column</t></is></c></row>"
             "</sheetData></worksheet>"},
    };
}

// Texts that stress the string table: non-Latin-1 letters, Latin-1 letters, texts
// longer than one record (plain and wide), and enough of them to need several records.
Sheet stressSheet()
{
    // 9 header and early cells, 1,496 generated rows of three cells each, and AA7: 4,498 cells in
    // all.
    Sheet sheet;
    sheet.set(1, 1, QStringLiteral("Name"));
    sheet.set(1, 2, QStringLiteral("Group"));
    sheet.set(1, 3, QStringLiteral("Mobile Number"));
    sheet.set(2, 1, QStringLiteral("Zoë Ångström"));
    sheet.set(2, 2, QStringLiteral("नमस्ते"));
    sheet.set(2, 3, QStringLiteral("+919876543210"));
    // 9,000 one-byte characters and 5,000 Devanagari characters, each more than one record holds,
    // test how texts continue across records.
    sheet.set(3, 1, QString(9000, QLatin1Char('x')));
    sheet.set(3, 2, QString(5000, QChar(0x0928)));
    sheet.set(3, 3, QStringLiteral("09876543210"));
    for (int row = 4; row < 1500; ++row) {
        sheet.set(row, 1, QStringLiteral("Contact %1 ü").arg(row));
        // Every seventh row holds a Cyrillic group name and the rest a Latin one, so the
        // shared-text table mixes repeated and distinct texts.
        sheet.set(row, 2, row % 7 ? QStringLiteral("Friends") : QStringLiteral("Семья"));
        // The row number is zero-padded to five digits, so row 4 gives "9876500004".
        sheet.set(row, 3, QStringLiteral("98765%1").arg(row, 5, 10, QLatin1Char('0')));
    }
    // Row 7 already has columns 1 to 3. Column 27 adds a two-letter column and a gap in the row.
    sheet.set(7, 27, QStringLiteral("AA7"));
    return sheet;
}

// Each test gets its own temporary directory, which is removed with the fixture, so file names can
// repeat across tests.
class WorkbookTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir_.filePath(name); }

    // Copies the sheet cell by cell into a fresh Workbook, saves it and opens it again. The suffix
    // of `name` decides the format, and the tests use ".XLSX" to show that case does not matter.
    Workbook saveAndOpen(const Sheet& sheet, const QString& name)
    {
        Workbook book;
        for (const auto& [key, text] : sheet.cells())
            book.setCell(Sheet::rowOf(key), Sheet::columnOf(key), text);
        book.saveAs(path(name));
        return Workbook::open(path(name));
    }

private:
    QTemporaryDir dir_;
};

TEST(CellReference, ColumnLettersAndRowsOfEveryCellAndNothingElse)
{
    struct Case {
        const char* ref;
        int row;  // 0: names no cell
        int column;
    };
    // Row 0 marks a reference that must be refused: column past XFD, row 0 or past 1,048,576,
    // digits first, non-ASCII or full-width letters, spaces, and $ anchors.
    const Case cases[] = {
        {"A1", 1, 1},          {"aa7", 7, 27},        {"Z3", 3, 26},         {"AZ10", 10, 52},
        {"XFD1048576", 1048576, 16384},               {"XFE1", 0, 0},        {"A0", 0, 0},
        {"A1048577", 0, 0},    {"1A", 0, 0},          {"", 0, 0},            {"A", 0, 0},
        {"AAAA1", 0, 0},       {"A1B", 0, 0},         {"Ä1", 0, 0},          {"Ａ1", 0, 0},
        {" A1", 0, 0},         {"A 1", 0, 0},         {"$A$1", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ref);
        const std::optional<office::CellRef> ref = office::parseCellRef(QString::fromUtf8(c.ref));
        ASSERT_EQ(ref.has_value(), c.row != 0);
        if (ref) {
            EXPECT_EQ(ref->row, c.row);
            EXPECT_EQ(ref->column, c.column);
            // Round trip of the column: "aa7" upper-cased without its digits is "AA", which
            // columnLetters(27) must give back.
            EXPECT_EQ(office::columnLetters(c.column), QString::fromUtf8(c.ref).toUpper().remove(QRegularExpression("[0-9]")));
        }
    }
    // The same rules hold through the Workbook API, which throws office::Error rather than
    // returning nothing.
    Workbook book;
    EXPECT_THROW(book.cell(QStringLiteral("1A")), office::Error);
    EXPECT_THROW(book.setCell(QStringLiteral("XFE1"), QStringLiteral("x")), office::Error);
    // A text one character over office::kMaxCellText is refused when it is set, not when the file
    // is saved.
    EXPECT_THROW(book.setCell(1, 1, QString(office::kMaxCellText + 1, QLatin1Char('x'))), office::Error);
}

// Numbers are plain decimals, however large or small: the last ten characters of
// 1E+308 would be no number at all.
TEST(NumberText, PlainDecimalsWithFifteenSignificantDigitsAndNeverAnExponent)
{
    struct Case {
        double value;
        QString text;
    };
    // 15 significant digits, then zeros: 123456789012345678 shows as 123456789012346000, and 1/3
    // as 0.333333333333333. Negative zero shows as "0".
    const Case cases[] = {
        {9876543210.0, "9876543210"},    {919876543210.0, "919876543210"}, {999999999999999.0, "999999999999999"},
        {-42, "-42"},                    {0.0, "0"},                       {-0.0, "0"},
        {1.5, "1.5"},                    {0.1, "0.1"},                     {1e15, "1000000000000000"},
        {123456789012345678.0, "123456789012346000"},                      {1.0 / 3, "0.333333333333333"},
        {-1.5e20, "-150000000000000000000"},                               {1e-5, "0.00001"},
        {-1.5e-7, "-0.00000015"},        {123456.75, "123456.75"},
        {1e308, "1" + QString(308, u'0')},
        {-std::numeric_limits<double>::max(), "-179769313486232" + QString(294, u'0')},
        {std::numeric_limits<double>::denorm_min(), "0." + QString(323, u'0') + "494065645841247"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(office::numberText(c.value), c.text) << c.value;
}

// Day numbers as dates, and values that are no day (NaN, infinities, before the
// calendar, beyond 9999) as the number a sheet shows.
TEST(DateText, DaysOfBothCalendarsAndNumbersThatAreNoDay)
{
    struct Case {
        double serial;
        office::DateKind kind;
        bool date1904;
        const char* text;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Day 60 of the 1900 calendar is shown as 29 February 1900, and day 0 of the 1904 calendar as
    // 1 January 1904. NaN and the infinities show as #NUM!, while -1 and 3e6 show as the plain
    // numbers.
    const Case cases[] = {
        {45356, office::DateKind::Date, false, "2024-03-05"},
        {45356.5, office::DateKind::DateTime, false, "2024-03-05 12:00:00"},
        {0.75, office::DateKind::Time, false, "18:00:00"},
        {60, office::DateKind::Date, false, "1900-02-29"},
        {0, office::DateKind::Date, true, "1904-01-01"},
        {nan, office::DateKind::Date, false, "#NUM!"},
        {-nan, office::DateKind::DateTime, true, "#NUM!"},
        {inf, office::DateKind::Time, false, "#NUM!"},
        {-inf, office::DateKind::Date, false, "#NUM!"},
        {-1, office::DateKind::Date, false, "-1"},
        {3e6, office::DateKind::Date, false, "3000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(office::dateText(c.serial, c.kind, c.date1904), QString::fromLatin1(c.text)) << c.serial;
}

TEST_F(WorkbookTest, XlsWrittenReadsBackAndThroughAnIndependentReader)
{
    const Sheet sheet = stressSheet();
    const Workbook back = saveAndOpen(sheet, QStringLiteral("stress.xls"));
    // The first bytes show which container was written; the test expects different ones for .xls
    // and .xlsx.
    EXPECT_TRUE(readFile(path("stress.xls")).startsWith("\xD0\xCF\x11\xE0"));
    // Own reader first. The external one may be skipped, but this check always runs.
    EXPECT_EQ(cellsOf(back.activeSheet()), cellsOf(sheet));
    EXPECT_EQ(back.cell(QStringLiteral("AA7")), QStringLiteral("AA7"));

    QString skip;
    const std::optional<Independent> found = readIndependently(path("stress.xls"), &skip);
    if (!found)
        GTEST_SKIP() << skip.toStdString();
    // A saved book has the single sheet named Sheet1.
    EXPECT_EQ(found->sheets, QStringList{"Sheet1"});
    EXPECT_EQ(found->cells, cellsOf(sheet));
}

TEST_F(WorkbookTest, XlsxWrittenReadsBackAndThroughAnIndependentReader)
{
    const Sheet sheet = stressSheet();
    // The upper-case suffix must still give a zip package.
    const Workbook back = saveAndOpen(sheet, QStringLiteral("stress.XLSX"));
    EXPECT_TRUE(readFile(path("stress.XLSX")).startsWith("PK\x03\x04"));
    EXPECT_EQ(cellsOf(back.activeSheet()), cellsOf(sheet));

    // Copied to a lower-case name, which the independent reader wants.
    ASSERT_TRUE(QFile::copy(path("stress.XLSX"), path("stress.xlsx")));
    QString skip;
    const std::optional<Independent> found = readIndependently(path("stress.xlsx"), &skip);
    if (!found)
        GTEST_SKIP() << skip.toStdString();
    EXPECT_EQ(found->sheets, QStringList{"Sheet1"});
    EXPECT_EQ(found->cells, cellsOf(sheet));
}

// Texts that look like the escapes .xlsx uses for characters XML cannot carry are
// written escaped themselves, so they read back as written, here and elsewhere.
TEST_F(WorkbookTest, XlsxTextsThatLookEscapedReadBackAsWritten)
{
    Sheet sheet;
    // Well-formed escapes, an escaped underscore, a hex digit in lower case, too few digits, an
    // upper-case X, a non-hex digit, and doubled underscores around an escape.
    const QStringList texts{"_x0041_", "_x005F_x0041_", "Name_x00e9_", "_x12_", "_X0041_", "_x004G_", "a__x0041__b"};
    for (int row = 1; row <= texts.size(); ++row)
        sheet.set(row, 1, texts[row - 1]);
    // Tab and bell are control characters that XML 1.0 cannot carry as they are, so the writer
    // must escape them.
    sheet.set(1, 2, QStringLiteral("tab\there, bell\x07"));
    const Workbook back = saveAndOpen(sheet, QStringLiteral("escapes.xlsx"));
    EXPECT_EQ(cellsOf(back.activeSheet()), cellsOf(sheet));

    QString skip;
    const std::optional<Independent> found = readIndependently(path("escapes.xlsx"), &skip);
    if (!found)
        GTEST_SKIP() << skip.toStdString();
    // That reader leaves a control character escaped (B1) and drops every "x005F_" it
    // meets (A2), so those two cells are no test of what was written.
    const auto itCannotRead = [](const Cell& c) { return c.column == 2 || c.row == 2; };
    std::vector<Cell> expected = cellsOf(sheet);
    std::erase_if(expected, itCannotRead);
    std::vector<Cell> independent = found->cells;
    std::erase_if(independent, itCannotRead);
    EXPECT_EQ(independent, expected);
}

TEST_F(WorkbookTest, AFullXlsSheetNeedsTheExtendedSectorTableAndOneRowMoreIsRefused)
{
    // 65,536 rows of distinct texts make a Workbook stream of about 9 MB: more FAT
    // sectors than the header can list.
    Sheet sheet;
    // office::kBiff8MaxRows is the last row this format allows; A65536 below is that row.
    for (int row = 1; row <= office::kBiff8MaxRows; ++row) {
        sheet.set(row, 1, QStringLiteral("Contact number %1 of the big book, with a long name to fill it").arg(row));
        sheet.set(row, 2, QStringLiteral("+9198765%1").arg(row, 5, 10, QLatin1Char('0')));
    }
    const Workbook back = saveAndOpen(sheet, QStringLiteral("full.xls"));
    // A 512-byte FAT sector lists 128 sectors, and the header lists 109 FAT sectors. A file larger
    // than 109 × 128 × 512 = 7,143,424 bytes therefore needs the extended table.
    EXPECT_GT(QFileInfo(path("full.xls")).size(), 109LL * 128 * 512);
    EXPECT_EQ(back.activeSheet().cells().size(), sheet.cells().size());
    EXPECT_EQ(back.cell(QStringLiteral("A65536")), QStringLiteral("Contact number 65536 of the big book, with a long name to fill it"));
    EXPECT_EQ(back.cell(QStringLiteral("B40000")), QStringLiteral("+919876540000"));

    QString skip;
    const std::optional<Independent> found = readIndependently(path("full.xls"), &skip);
    if (found) {
        ASSERT_EQ(found->cells.size(), sheet.cells().size());
        // The last cell is B65536: "+9198765" followed by 65536 padded to five digits gives
        // "+919876565536".
        EXPECT_EQ(found->cells.back(), (Cell{65536, 2, "+919876565536"}));
    }

    Workbook tooLong;
    // Row 65537 is one past office::kBiff8MaxRows. Saving as .xls must throw with a message that
    // points to .xlsx.
    tooLong.setCell(QStringLiteral("A65537"), QStringLiteral("one row too many"));
    try {
        tooLong.saveAs(path("long.xls"));
        ADD_FAILURE() << "saved a sheet BIFF8 cannot hold";
    } catch (const office::Error& error) {
        EXPECT_TRUE(error.message().contains(QLatin1String(".xlsx"))) << error.what();
    }
    // A refused save leaves no file, not even a partial one.
    EXPECT_FALSE(QFile::exists(path("long.xls")));
    // The same sheet fits an .xlsx.
    tooLong.saveAs(path("long.xlsx"));
    EXPECT_EQ(Workbook::open(path("long.xlsx")).cell(QStringLiteral("A65537")), QStringLiteral("one row too many"));
    // The skip is reported only at the end, so the own-reader checks above still count when
    // python3 is missing.
    if (!found)
        GTEST_SKIP() << skip.toStdString();
}

TEST_F(WorkbookTest, XlsxAsSpreadsheetProgramsWriteIt)
{
    // writeZip builds the package straight from the fixture parts, so this code's writer plays no
    // part.
    writeZip(path("program.xlsx"), spreadsheetProgramParts("1"));
    const Workbook book = Workbook::open(path("program.xlsx"));
    // Row 6 is missing because the sheet has none, and E8 because its value is empty. B5 uses the
    // "Tel" number format, so it stays a number; A7 and D7 become dates, B7 a date and time, and
    // C7 a time.
    const std::vector<Cell> expected{
        {1, 1, "Name"},
        {1, 2, "Mobile"},
        {2, 1, "Ravi"},  // rich runs joined, the phonetic reading left out
        {2, 2, "9876543210"},
        {3, 1, "Kai"},           // a formula's cached text
        {3, 2, "987654321000"},  // and its cached number
        {4, 1, "Lee"},           // a row and cells without their numbers
        {4, 2, " 09876543210 "},
        {5, 2, "9876543210"},  // written in exponent form; its format shows no date
        {7, 1, "2024-03-05"},
        {7, 2, "2024-03-05 12:00:00"},
        {7, 3, "18:00:00"},
        {7, 4, "2024-03-05"},
        {8, 1, "TRUE"},
        {8, 2, "#N/A"},
        {8, 3, "line\rbreak"},
        {8, 4, "1.5"},
        {9, 27, "far column"},
    };
    EXPECT_EQ(cellsOf(book.activeSheet()), expected);

    QString skip;
    const std::optional<Independent> found = readIndependently(path("program.xlsx"), &skip);
    if (found) {
        EXPECT_EQ(found->active, 1);  // the fixture means what it says
    }

    // An active tab that names no sheet leaves the first one.
    writeZip(path("badtab.xlsx"), spreadsheetProgramParts("7"));
    // Index 7 is past both sheets, so the reader falls back to the first sheet, whose only cell is
    // the inline text.
    EXPECT_EQ(cellsOf(Workbook::open(path("badtab.xlsx")).activeSheet()),
              (std::vector<Cell>{{1, 1, "not the active sheet"}}));
    // As above, the skip waits until both own-reader checks have run.
    if (!found)
        GTEST_SKIP() << skip.toStdString();
}

TEST_F(WorkbookTest, XlsFromAnotherWriterIsReadFromItsActiveSheet)
{
    QString skip;
    // The external tool writes the file. Without it there is nothing to read, so the whole test is
    // skipped.
    if (!runTool({QStringLiteral("write-xls"), path("other.xls")}, &skip))
        GTEST_SKIP() << skip.toStdString();
    const Workbook book = Workbook::open(path("other.xls"));
    // Numbers come back as texts the way a sheet shows them: 12345 and -42 as plain numbers, 1.5
    // as a decimal, and a date cell as an ISO date.
    const std::vector<Cell> expected{
        {1, 1, "Name"}, {1, 2, "Mobile"},      {2, 1, "Amy"},   {2, 2, "9876543210"},
        {3, 1, "Bob"},  {3, 2, "919876543210"}, {4, 1, "Zoë"},  {4, 2, "09876543210"},
        {5, 1, "12345"}, {5, 2, "1.5"},         {6, 1, "2024-03-05"}, {6, 2, "-42"},
    };
    EXPECT_EQ(cellsOf(book.activeSheet()), expected);
}

// Cells that are no plain text or number: cached formula results (number, text,
// TRUE, error, empty text) and TRUE/FALSE and error cells.
TEST_F(WorkbookTest, XlsFormulaResultsAndTrueFalseCellsAreRead)
{
    const auto record = biffRecord;
    // Six bytes in front of every cell record: zero-based row, zero-based column, then 15. For
    // example, row 2 column 1 gives 01 00 00 00 0F 00.
    const auto cellHead = [](int row, int column) {
        QByteArray head(6, '\0');
        qToLittleEndian(quint16(row - 1), head.data());
        qToLittleEndian(quint16(column - 1), head.data() + 2);
        qToLittleEndian(quint16(15), head.data() + 4);
        return head;
    };
    // Type 0x0006 records with an eight-byte cached result, six zero bytes, then the fixed formula
    // bytes.
    const auto formula = [&](int row, int column, const QByteArray& value) {
        // Cached value, no flags, no chain, and the formula =2.
        return record(0x0006, cellHead(row, column) + value + QByteArray(6, '\0') +
                                  QByteArray::fromHex("03001e0200"));
    };
    // A result that is no number: its type, its value, and FF FF at the end.
    const auto special = [](quint8 type, quint8 value) {
        // Eight result bytes: the type in byte 0, the value in byte 2, and FF FF in bytes 6 and 7.
        // As the expected cells show, type 0 is text (its text comes in the 0x0207 record after
        // it), 1 is TRUE/FALSE, 2 is an error code, and 3 is an empty text, which gives no cell.
        QByteArray v(8, '\0');
        v[0] = char(type);
        v[2] = char(value);
        v[6] = v[7] = char(0xFF);
        return v;
    };
    // A cached number result is the double stored little-endian.
    QByteArray number(8, '\0');
    qToLittleEndian(quint64(0x42026580B7500000ULL), number.data());  // 9876543210.0
    // Rows 2 to 6 hold formulas and rows 7 and 8 hold 0x0205 cells. By the expected list, the
    // first 0x0205 cell reads FALSE and the second #N/A.
    const QByteArray records =
        formula(2, 1, number) + formula(3, 1, special(0, 0)) + record(0x0207, QByteArray::fromHex("030000") + "Kai") +
        formula(4, 1, special(1, 1)) + formula(5, 1, special(2, 0x07)) + formula(6, 1, special(3, 0)) +
        record(0x0205, cellHead(7, 1) + QByteArray::fromHex("0000")) +
        record(0x0205, cellHead(8, 1) + QByteArray::fromHex("2a01"));

    Sheet sheet;
    sheet.set(1, 1, QStringLiteral("Name"));
    sheet.set(9, 2, QStringLiteral("end"));  // the sheet's stated size covers the cells added
    // The stream is written by this code's BIFF8 writer, then spliced by hand, so the records need
    // no support in the writer.
    QByteArray stream = office::biff8Workbook({{QStringLiteral("Sheet1"), &sheet}});
    // The records go in front of the last match of these four bytes. ASSERT_GT fails both when
    // there is no match (-1) and when the match sits at position 0.
    const qsizetype window2 = stream.lastIndexOf(QByteArray("\x3E\x02\x12\x00", 4));
    ASSERT_GT(window2, 0);
    stream.insert(window2, records);
    writeFile(path("formulas.xls"), office::compoundFile(QStringLiteral("Workbook"), stream));

    // Row 6 is absent because its cached result is an empty text. The external reader must agree
    // cell for cell.
    const std::vector<Cell> expected{{1, 1, "Name"},    {2, 1, "9876543210"}, {3, 1, "Kai"},   {4, 1, "TRUE"},
                                     {5, 1, "#DIV/0!"}, {7, 1, "FALSE"},      {8, 1, "#N/A"}, {9, 2, "end"}};
    EXPECT_EQ(cellsOf(Workbook::open(path("formulas.xls")).activeSheet()), expected);
    QString skip;
    const std::optional<Independent> found = readIndependently(path("formulas.xls"), &skip);
    if (!found)
        GTEST_SKIP() << skip.toStdString();
    EXPECT_EQ(found->cells, expected);
}

TEST_F(WorkbookTest, XlsActiveTabIsReadAndOneThatNamesNoSheetLeavesTheFirst)
{
    Sheet first;
    first.set(1, 1, QStringLiteral("first"));
    Sheet second;
    second.set(1, 1, QStringLiteral("second"));
    // Active tab 1 picks the second sheet, 0 the first, and 5 (past the last sheet) falls back to
    // the first.
    for (const int active : {1, 0, 5}) {
        SCOPED_TRACE(active);
        const QByteArray stream = office::biff8Workbook(
            {{QStringLiteral("Eins"), &first}, {QStringLiteral("Zwei ü"), &second}}, active);
        writeFile(path("tabs.xls"), office::compoundFile(QStringLiteral("Workbook"), stream));
        EXPECT_EQ(Workbook::open(path("tabs.xls")).cell(QStringLiteral("A1")),
                  active == 1 ? QStringLiteral("second") : QStringLiteral("first"));
    }
}

TEST_F(WorkbookTest, WhatIsNoWorkbookSaysSo)
{
    // A comma-separated text with an .xls name, an empty .xlsx, a zip with no workbook in it, and
    // a file that does not exist. Each must throw office::Error rather than give an empty book.
    writeFile(path("notes.xls"), "Name,Mobile\r\nAmy,9876543210\r\n");
    writeFile(path("empty.xlsx"), QByteArray());
    writeFile(path("other.zip"), QByteArray());
    writeZip(path("other.zip"), {{"readme.txt", "not a workbook"}});
    for (const char* name : {"notes.xls", "empty.xlsx", "other.zip", "missing.xls"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(Workbook::open(path(QString::fromLatin1(name))), office::Error);
    }
    // A folder that does not exist makes saving fail with office::Error in both formats.
    EXPECT_THROW(Workbook().saveAs(path("no/such/folder/book.xls")), office::Error);
    EXPECT_THROW(Workbook().saveAs(path("no/such/folder/book.xlsx")), office::Error);
}

// Saving over what the operator already has: a link keeps pointing at the workbook
// it names, and a file locked against writing stays as it was.
TEST_F(WorkbookTest, SavingWritesThroughALinkAndLeavesAReadOnlyFile)
{
    Workbook book;
    book.setCell(QStringLiteral("A1"), QStringLiteral("new"));
    for (const char* suffix : {".xls", ".xlsx"}) {
        SCOPED_TRACE(suffix);
        const QString target = path(QStringLiteral("target") + QLatin1String(suffix));
        const QString link = path(QStringLiteral("link") + QLatin1String(suffix));
        writeFile(target, "old");
        // The link is made before saving. Afterwards it must still be a link, and the target must
        // hold the new workbook in place of the three bytes "old".
        ASSERT_TRUE(QFile::link(target, link));
        book.saveAs(link);
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(Workbook::open(target).cell(QStringLiteral("A1")), QStringLiteral("new"));

        // Root can write despite the mode bits, so the read-only half would throw nothing and fail
        // for no real reason.
        if (::geteuid() == 0)
            continue;  // nothing is read-only to root
        const QString locked = path(QStringLiteral("locked") + QLatin1String(suffix));
        writeFile(locked, "old");
        // Owner-read only. The save must throw, and the bytes read afterwards must still be "old".
        QFile::setPermissions(locked, QFileDevice::ReadOwner);
        EXPECT_THROW(book.saveAs(locked), office::Error);
        QFile f(locked);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("old"));
    }
}

// Truncated and bit-flipped files either read or fail with office::Error; nothing crashes.
TEST_F(WorkbookTest, DamagedFilesNeverCrashAReader)
{
    Sheet sheet;
    for (int row = 1; row <= 40; ++row) {
        sheet.set(row, 1, QStringLiteral("Name %1 ä").arg(row));
        sheet.set(row, 2, QStringLiteral("98765%1").arg(row));
    }
    saveAndOpen(sheet, QStringLiteral("base.xls"));
    // The .xlsx is written with stored, uncompressed entries, so a flipped bit falls straight on
    // XML text, not on deflate data.
    writeZip(path("base.xlsx"), spreadsheetProgramParts("1"), /*stored=*/true);
    std::vector<QByteArray> originals{readFile(path("base.xls")), readFile(path("base.xlsx"))};
    QString skip;
    // The externally written .xls is added only when the tool runs. Its absence only shrinks the
    // test.
    if (runTool({QStringLiteral("write-xls"), path("other.xls")}, &skip))
        originals.push_back(readFile(path("other.xls")));

    // A fixed seed makes every run flip the same bits, so a failure can be reproduced.
    QRandomGenerator random(20260105);
    int opened = 0;
    int refused = 0;
    // Any exception other than office::Error escapes and fails the test, and a crash ends it. Only
    // those two outcomes count as failures.
    const auto attempt = [&](const QByteArray& bytes, const QString& name) {
        writeFile(path(name), bytes);
        try {
            Workbook::open(path(name));
            ++opened;
        } catch (const office::Error&) {
            ++refused;
        }
    };
    for (std::size_t f = 0; f < originals.size(); ++f) {
        const QByteArray& original = originals[f];
        // Entry 1 is the .xlsx, and the name's suffix must match because the suffix picks the
        // reader.
        const QString name = QStringLiteral("damaged%1.%2").arg(f).arg(f == 1 ? "xlsx" : "xls");
        // About 150 prefixes per file, from empty up to one step short of whole. A 30,000-byte
        // file steps by 200: 0, 200, ..., 29,800.
        for (qsizetype length = 0; length < original.size(); length += std::max<qsizetype>(1, original.size() / 150))
            attempt(original.left(length), name);
        for (int round = 0; round < 300; ++round) {
            QByteArray bytes = original;
            // From one to eight bits flipped per round, at random positions in the whole file.
            const int flips = 1 + int(random.bounded(8));
            for (int i = 0; i < flips; ++i)
                bytes[random.bounded(int(bytes.size()))] ^= char(1 << random.bounded(8));
            attempt(bytes, name);
        }
    }
    // Both counts must be above zero: damage must sometimes be refused, and it must not always be.
    EXPECT_GT(refused, 0);
    EXPECT_GT(opened, 0);
}

// Every byte of a workbook laid out as the export writes it, one bit flipped in
// turn: the file reads with the same cells (their texts may differ), or it is
// refused as damaged. None may read with cells missing or added without a word.
TEST_F(WorkbookTest, AFlippedXlsReadsTheSameCellsOrIsRefused)
{
    Sheet sheet;
    sheet.set(1, 1, QStringLiteral("Name"));
    sheet.set(1, 2, QStringLiteral("Group"));
    sheet.set(1, 3, QStringLiteral("Mobile Number"));
    for (int row = 2; row <= 40; ++row) {
        sheet.set(row, 1, QStringLiteral("Name %1 ä").arg(row));
        sheet.set(row, 2, row % 2 ? QStringLiteral("Friends") : QStringLiteral("Work"));
        sheet.set(row, 3, QStringLiteral("98765%1").arg(row));
    }
    saveAndOpen(sheet, QStringLiteral("base.xls"));
    const QByteArray original = readFile(path("base.xls"));

    // Reads only the cell positions, straight through office::compoundStream and
    // office::biffActiveSheet, so the texts may change while the set of cells must not.
    const auto rowsOf = [](const QByteArray& file) -> std::optional<std::vector<int>> {
        try {
            std::optional<QByteArray> stream = office::compoundStream(file, QStringLiteral("Workbook"));
            if (!stream)
                return std::nullopt;
            office::ColumnCells cells;
            office::biffActiveSheet(*stream, cells);
            std::vector<int> rows;
            const Sheet read = cells.toSheet();
            for (const auto& [key, text] : read.cells())
                rows.push_back(Sheet::rowOf(key) * 10 + Sheet::columnOf(key));
            return rows;
        } catch (const office::Error&) {
            return std::nullopt;
        }
    };
    const std::optional<std::vector<int>> expected = rowsOf(original);
    ASSERT_TRUE(expected);
    // 40 rows of three cells is 120. A different count means the base file is not what the loop
    // assumes.
    ASSERT_EQ(expected->size(), 120u);
    QRandomGenerator random(20261214);
    int refused = 0;
    for (qsizetype at = 0; at < original.size(); ++at) {
        QByteArray bytes = original;
        // One random bit of exactly one byte, for every byte of the file in turn.
        bytes[at] = char(bytes[at] ^ (1 << random.bounded(8)));
        const std::optional<std::vector<int>> rows = rowsOf(bytes);
        // Refusing is allowed; reading with a different set of cells is what fails.
        if (!rows) {
            ++refused;
            continue;
        }
        // The message names the flipped byte, so a failure points to one place in the file.
        EXPECT_EQ(*rows, *expected) << "byte " << at << " of " << original.size();
    }
    EXPECT_GT(refused, 0);
}

// Sheet XML that unpacks far beyond any real sheet is refused while it streams in.
TEST_F(WorkbookTest, AZipBombIsRefused)
{
    struct Spaces {
        // 300 MB of content, produced on demand and never held in memory.
        zip_uint64_t size = 300ULL * 1024 * 1024;
        zip_uint64_t done = 0;
        zip_error_t error{};
    } spaces;
    zip_error_init(&spaces.error);
    // A libzip source callback that yields "<worksheet> " followed by spaces. OPEN resets the
    // count, so libzip can read the data again from the start.
    const auto produce = [](void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) -> zip_int64_t {
        auto* s = static_cast<Spaces*>(state);
        switch (command) {
        case ZIP_SOURCE_OPEN: s->done = 0; return 0;
        case ZIP_SOURCE_READ: {
            const zip_uint64_t n = std::min(length, s->size - s->done);
            std::memset(data, ' ', n);
            // The prefix goes only into the first buffer, and only when that buffer is longer than
            // the 12 bytes it needs.
            if (s->done == 0 && n > 12)
                std::memcpy(data, "<worksheet> ", 12);
            s->done += n;
            return zip_int64_t(n);
        }
        case ZIP_SOURCE_CLOSE: return 0;
        // Reports the full size up front, so the archive records 300 MB as the entry's unpacked
        // size.
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->size = s->size;
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR: return zip_error_to_data(&s->error, data, length);
        case ZIP_SOURCE_FREE: return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default: return -1;
        }
    };
    std::vector<Entry> parts = spreadsheetProgramParts("1");
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path("bomb.xlsx")).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(archive, nullptr);
    for (const Entry& entry : parts) {
        // Only the second sheet is the generated one. The others are buffers over `parts`, which
        // libzip does not free, so `parts` must outlive zip_close.
        zip_source_t* source = std::strcmp(entry.name, "xl/worksheets/sheet2.xml") == 0
                                   ? zip_source_function(archive, produce, &spaces)
                                   : zip_source_buffer(archive, entry.data.constData(), zip_uint64_t(entry.data.size()), 0);
        const zip_int64_t index = zip_file_add(archive, entry.name, source, 0);
        ASSERT_GE(index, 0);
        // Deflate squeezes the run of spaces to a small fraction of its size; the size check below
        // confirms it stays under 2 MB.
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
    }
    // libzip pulls the data from the sources during zip_close, so `spaces` is still in use until
    // this call returns.
    ASSERT_EQ(zip_close(archive), 0);
    zip_error_fini(&spaces.error);
    // The package stays under 2 MB on disk, so only the unpacked size can be what the reader
    // refuses.
    ASSERT_LT(QFileInfo(path("bomb.xlsx")).size(), 2 * 1024 * 1024);

    try {
        Workbook::open(path("bomb.xlsx"));
        ADD_FAILURE() << "read a sheet of 300 MB";
    } catch (const office::Error& error) {
        // The refusal must come as office::Error whose message gives the size in MB.
        EXPECT_TRUE(error.message().contains(QLatin1String("MB"))) << error.what();
    }
}

}  // namespace
