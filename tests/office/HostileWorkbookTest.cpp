// Workbooks made to cost far more than they hold, or to send a reader over the
// same contents again and again, and reads watched and cancelled from another
// thread as the window does: what a read keeps and does is bounded by the sheet,
// never by what a file repeats or claims.

#include "WorkbookFixtures.h"

#include "office/Biff8.h"
#include "office/ColumnCells.h"
#include "office/CompoundFile.h"
#include "office/ReadProgress.h"
#include "office/Sheet.h"
#include "office/Workbook.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

void PrintTo(const QString& text, std::ostream* os);

namespace {

class HostileWorkbookTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir_.filePath(name); }

    // Why reading columns A and B of the file is refused; empty when it is read.
    QString refusal(const QString& name) const
    {
        try {
            office::readColumns(path(name), {1, 2});
            return QString();
        } catch (const office::Error& error) {
            return error.message();
        }
    }

private:
    QTemporaryDir dir_;
};

QByteArray repeated(const QByteArray& piece, int times)
{
    QByteArray out;
    out.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

const QByteArray kFirstRow =
    "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Amy</t></is></c><c r=\"B1\"><v>9876543210</v></c></row>";

// Each list a reader builds stops where the format does, and a place holds one cell:
// beyond that the file is refused with the reason. Each file is otherwise a good one.
TEST_F(HostileWorkbookTest, XlsxBeyondWhatTheFormatHoldsIsRefusedWithTheReason)
{
    struct Case {
        const char* name;
        std::function<void(std::vector<ZipEntry>&)> damage;
        const char* reason;
    };
    const auto rows = [](const QByteArray& more) {
        return [more](std::vector<ZipEntry>& book) {
            entry(book, "xl/worksheets/sheet1.xml").replace("</sheetData>", more + "</sheetData>");
        };
    };
    const Case cases[] = {
        {"sheets",
         [](std::vector<ZipEntry>& book) {
             entry(book, "xl/workbook.xml").replace("</sheets>", repeated("<sheet/>", office::kMaxSheets) + "</sheets>");
         },
         "it lists more than 65535 sheets"},
        {"relationships",
         [](std::vector<ZipEntry>& book) {
             entry(book, "xl/_rels/workbook.xml.rels")
                 .replace("</Relationships>",
                          repeated("<Relationship Id=\"x\" Type=\"t\" Target=\"t\"/>", 2 * office::kMaxSheets) +
                              "</Relationships>");
         },
         "it lists more than 131070 relationships"},
        {"cell formats",
         [](std::vector<ZipEntry>& book) {
             entry(book, "xl/styles.xml")
                 .replace("</styleSheet>", "<cellXfs>" + repeated("<xf numFmtId=\"0\"/>", office::kMaxCellFormats + 1) +
                                               "</cellXfs></styleSheet>");
         },
         "it holds more than 65490 cell formats"},
        {"two empty cells at one place", rows("<row r=\"2\"><c r=\"A2\"/><c r=\"A2\"/></row>"), "two cells at A2"},
        {"two cells in a column not read", rows("<row r=\"2\"><c r=\"Z2\"/><c r=\"Z2\"/></row>"), "two cells at Z2"},
        {"a cell at its place again after other rows",
         rows("<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>Bob</t></is></c></row><row r=\"3\"><c r=\"A3\"/></row>"
              "<row r=\"2\"><c r=\"A2\"/></row>"),
         "two cells at A2"},
        {"a row past the last", rows("<row r=\"1048577\"><c t=\"inlineStr\"><is><t>Bob</t></is></c></row>"),
         "outside the 1048576 rows"},
        {"a place past the last row", rows("<row><c r=\"A1048577\" t=\"inlineStr\"><is><t>Bob</t></is></c></row>"),
         "\"A1048577\" is no cell of a sheet"},
        {"a row wider than a sheet", rows("<row r=\"2\">" + repeated("<c/>", office::kMaxColumns + 1) + "</row>"),
         "more than the 16384 columns"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ZipEntry> book = oneSheetBook(kFirstRow);
        c.damage(book);
        writeZip(path("hostile.xlsx"), book);
        EXPECT_TRUE(refusal("hostile.xlsx").contains(QLatin1String(c.reason))) << refusal("hostile.xlsx").toStdString();
    }
    // Unharmed, the same workbook reads.
    writeZip(path("good.xlsx"), oneSheetBook(kFirstRow));
    EXPECT_EQ(refusal("good.xlsx"), QString());
}

// The zip library lists every entry of an archive before the first can be read,
// which takes long and cannot be cancelled: a list longer than any workbook's is refused first.
TEST_F(HostileWorkbookTest, AnXlsxOfMorePartsThanAnyWorkbookIsRefusedBeforeTheyAreListed)
{
    std::vector<ZipEntry> book = oneSheetBook(kFirstRow);
    std::vector<QByteArray> names;
    for (int i = 0; i < 65536; ++i)
        names.push_back("media/" + QByteArray::number(i, 16));
    for (const QByteArray& name : names)
        book.push_back({name.constData(), QByteArray()});
    writeZip(path("parts.xlsx"), book, /*stored=*/true);
    EXPECT_TRUE(refusal("parts.xlsx").contains(QLatin1String("more than 65536 parts"))) << refusal("parts.xlsx").toStdString();
}

// A size field of 0xFFFFFFFF sends the zip library to a 64-bit field that is not
// there, and it says "No such file" of a file that is plainly there.
TEST_F(HostileWorkbookTest, ADamagedZipSizeFieldIsNamedAsDamage)
{
    writeZip(path("good.xlsx"), oneSheetBook(kFirstRow), /*stored=*/true);
    const QByteArray good = readFile(path("good.xlsx"));
    const qsizetype central = good.indexOf("PK\x01\x02");
    ASSERT_GT(central, 0);
    for (const int field : {20, 24}) {  // the packed and the unpacked size
        SCOPED_TRACE(field);
        QByteArray damaged = good;
        qToLittleEndian(quint32(0xFFFFFFFF), damaged.data() + central + field);
        writeFile(path("damaged.xlsx"), damaged);
        const QString why = refusal("damaged.xlsx");
        EXPECT_TRUE(why.contains(QLatin1String("its table of contents is damaged"))) << why.toStdString();
        EXPECT_FALSE(why.contains(QLatin1String("No such file"))) << why.toStdString();
    }
}

// Heap in use now, as the allocator counts it.
qint64 heapInUse()
{
    const struct mallinfo2 info = ::mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

// A cell with nothing in it is dropped as it is read: hundreds of thousands of
// them in the two columns cost a bit each, not a cell each.
TEST_F(HostileWorkbookTest, EmptyCellsTakeNothing)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer keeps its own account of the heap";
#else
    constexpr int kRows = 300000;
    QByteArray rows;
    for (int row = 1; row <= kRows; ++row) {
        const QByteArray r = QByteArray::number(row);
        rows += "<row r=\"" + r + "\"><c r=\"A" + r + "\"/><c r=\"B" + r + "\"/></row>";
    }
    rows += "<row r=\"" + QByteArray::number(kRows + 1) + "\"><c t=\"inlineStr\"><is><t>Amy</t></is></c></row>";
    writeZip(path("empty.xlsx"), oneSheetBook(rows));
    rows.clear();
    rows.squeeze();

    const qint64 before = heapInUse();
    const office::ColumnCells cells = office::readColumns(path("empty.xlsx"), {1, 2});
    EXPECT_LT(heapInUse() - before, 4LL * 1024 * 1024);
    EXPECT_EQ(cells.cell(kRows + 1, 1), QStringLiteral("Amy"));
    EXPECT_EQ(cells.cell(kRows, 1), QString());
#endif
}

// ---- .xls ----------------------------------------------------------------------------------

QByteArray sheetEntry(quint32 offset, quint8 kind, const QByteArray& name)
{
    QByteArray data(4, '\0');
    qToLittleEndian(offset, data.data());
    return biffRecord(0x0085, data + char(0) + char(kind) + char(name.size()) + char(0) + name);
}

QByteArray contactsStream()
{
    office::Sheet sheet;
    sheet.set(1, 1, QStringLiteral("Amy"));
    sheet.set(1, 2, QStringLiteral("9876543210"));
    sheet.set(2, 1, QStringLiteral("Bob"));
    sheet.set(2, 2, QStringLiteral("9876543211"));
    return office::biff8Workbook({{QStringLiteral("Contacts"), &sheet}});
}

// A record copied `times` times into the globals, just before its first copy.
QByteArray copiesOf(const QByteArray& stream, quint16 type, int times)
{
    const qsizetype at = findRecord(stream, type);
    EXPECT_GE(at, 0);
    return repeated(stream.mid(at, 4 + qFromLittleEndian<quint16>(stream.constData() + at + 2)), times);
}

// Sheet entries that name one sheet had every entry walk it whole, each time; a
// sector chain that comes back to its start read the stream over again as if it
// were longer. Each file is otherwise a good one.
TEST_F(HostileWorkbookTest, XlsThatWalksItsContentsAgainIsRefused)
{
    const QByteArray stream = contactsStream();
    // A chart's own substream inside the sheet, and an entry that names it as a sheet of its own.
    const qsizetype sheetAt = qFromLittleEndian<quint32>(stream.constData() + findRecord(stream, 0x0085) + 4);
    QByteArray chartBof(16, '\0');
    qToLittleEndian(quint16(0x0600), chartBof.data());
    qToLittleEndian(quint16(0x0020), chartBof.data() + 2);
    QByteArray withChart = stream;
    const qsizetype chartAt = sheetAt + 20;  // after the sheet's BOF
    withChart.insert(chartAt, biffRecord(0x0809, chartBof) + biffRecord(0x000A, QByteArray()));

    struct Case {
        const char* name;
        QByteArray stream;
        const char* reason;
    };
    const Case cases[] = {
        {"two entries name one sheet", insertIntoGlobals(stream, 0x0085, copiesOf(stream, 0x0085, 1)), "record 0085"},
        {"an entry names a chart inside a sheet",
         insertIntoGlobals(withChart, 0x00FC, sheetEntry(quint32(chartAt), 2, "Chart")), "record 0085"},
        {"more sheets than a workbook lists",
         insertIntoGlobals(stream, 0x0085, copiesOf(stream, 0x0085, office::kMaxSheets)), "more than 65535 sheets"},
        {"more cell formats than a workbook holds",
         insertIntoGlobals(stream, 0x00E0, copiesOf(stream, 0x00E0, office::kMaxCellFormats)),
         "more than 65490 cell formats"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path("hostile.xls"), office::compoundFile(QStringLiteral("Workbook"), c.stream));
        EXPECT_TRUE(refusal("hostile.xls").contains(QLatin1String(c.reason))) << refusal("hostile.xls").toStdString();
    }

    // The stream's last sector leads back to its first, and the stream says it fills the file.
    QByteArray file = office::compoundFile(QStringLiteral("Workbook"), stream);
    const qsizetype directory = file.size() - 512;
    const quint32 streamSectors = (qFromLittleEndian<quint32>(file.constData() + directory + 128 + 120) + 511) / 512;
    const qsizetype fat = (qsizetype(streamSectors) + 1) * 512;
    qToLittleEndian(quint32(0), file.data() + fat + 4 * (streamSectors - 1));
    qToLittleEndian(quint32(file.size() - 512), file.data() + directory + 128 + 120);
    writeFile(path("loop.xls"), file);
    EXPECT_TRUE(refusal("loop.xls").contains(QLatin1String("a sector chain loops"))) << refusal("loop.xls").toStdString();

    writeFile(path("good.xls"), office::compoundFile(QStringLiteral("Workbook"), stream));
    EXPECT_EQ(refusal("good.xls"), QString());
}

// 65,536 rows of two long texts: a Workbook stream of about 40 MB.
QByteArray bigStream()
{
    office::Sheet sheet;
    for (int row = 1; row <= office::kBiff8MaxRows; ++row) {
        sheet.set(row, 1, QStringLiteral("Contact %1 ").arg(row).leftJustified(300, QLatin1Char('n')));
        sheet.set(row, 2, QStringLiteral("+9198765%1 ").arg(row, 5, 10, QLatin1Char('0')).leftJustified(300, QLatin1Char('m')));
    }
    return office::biff8Workbook({{QStringLiteral("Contacts"), &sheet}});
}

// The process's address space now: the first of the kernel's counts, in pages.
qint64 addressSpace()
{
    std::ifstream statm("/proc/self/statm");
    qint64 pages = 0;
    statm >> pages;
    return pages * ::sysconf(_SC_PAGESIZE);
}

// The file was read into memory whole and its Workbook stream copied out of it:
// now the stream is read where it lies, so a column that keeps nothing takes next to nothing.
TEST_F(HostileWorkbookTest, AnXlsIsReadWhereItLies)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit here";
#else
    writeFile(path("big.xls"), office::compoundFile(QStringLiteral("Workbook"), bigStream()));
    ASSERT_GT(QFile(path("big.xls")).size(), 38LL * 1024 * 1024);
    ::malloc_trim(0);

    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &before), 0);
    rlimit limited = before;
    limited.rlim_cur = rlim_t(addressSpace() + 24LL * 1024 * 1024);
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &limited), 0);
    QString refused;
    std::size_t kept = 0;
    try {
        kept = office::readColumns(path("big.xls"), {3}).toSheet().cells().size();
    } catch (const std::exception& error) {
        refused = QString::fromUtf8(error.what());
    }
    ::setrlimit(RLIMIT_AS, &before);
    EXPECT_EQ(refused, QString());
    EXPECT_EQ(kept, 0u);
    // The texts themselves are there to read.
    EXPECT_EQ(office::readColumns(path("big.xls"), {2}).cell(65536, 2).left(14), QStringLiteral("+919876565536 "));
#endif
}

// ---- progress and cancelling ---------------------------------------------------------------

// A read on a worker thread, watched from this one as the window's progress box does.
struct WatchedRead {
    explicit WatchedRead(QString file, std::optional<qint64> cancelOnceDone = std::nullopt)
        : path(std::move(file)), cancelAt(cancelOnceDone)
    {
    }

    QString path;
    std::optional<qint64> cancelAt;  // once done reaches it

    office::ReadProgress progress;
    std::vector<std::pair<qint64, qint64>> seen;  // done, then total
    qint64 doneWhenCancelled = -1;
    bool cancelled = false;
    QString refused;
    QString a1;
};

// Runs the reads at once, each on a thread of its own.
void runReads(std::vector<WatchedRead*> reads)
{
    std::atomic<int> running{int(reads.size())};
    std::vector<std::thread> workers;
    for (WatchedRead* read : reads) {
        workers.emplace_back([read, &running] {
            try {
                read->a1 = office::readColumns(read->path, {1, 2}, &read->progress).cell(1, 1);
            } catch (const office::ReadCancelled&) {
                read->cancelled = true;
            } catch (const office::Error& error) {
                read->refused = error.message();
            }
            --running;
        });
    }
    const QDeadlineTimer deadline(180000);
    while (running > 0 && !deadline.hasExpired()) {
        for (WatchedRead* read : reads) {
            // Done first: the total read after it is never below it.
            const qint64 done = read->progress.done.load();
            read->seen.emplace_back(done, read->progress.total.load());
            if (read->cancelAt && read->doneWhenCancelled < 0 && done >= *read->cancelAt) {
                read->progress.cancelled = true;
                read->doneWhenCancelled = read->progress.done.load();
            }
        }
        QThread::usleep(500);
    }
    for (std::thread& worker : workers)
        worker.join();
}

QByteArray wideRows()
{
    // Rows as wide as a sheet of cells in columns that are not read: about 40 MB of XML.
    const QByteArray row = repeated("<c t=\"s\"><v>0</v></c>", 16000);
    QByteArray rows;
    for (int r = 1; r <= 130; ++r)
        rows += "<row r=\"" + QByteArray::number(r) + "\">" + row + "</row>";
    return rows;
}

// Both readers, at once on two threads: each says how far it got, never past
// what it says there is, and a cancel ends a read within a little work.
TEST_F(HostileWorkbookTest, ReadsReportTheirProgressAndACancelEndsThemSoon)
{
    const QByteArray rows = wideRows();
    writeZip(path("wide.xlsx"), oneSheetBook(rows, "<si><t>Amy</t></si>"));
    const QByteArray stream = bigStream();
    writeFile(path("big.xls"), office::compoundFile(QStringLiteral("Workbook"), stream));

    WatchedRead xlsx{path("wide.xlsx")};
    WatchedRead xls{path("big.xls")};
    runReads({&xlsx, &xls});
    for (const WatchedRead* read : {&xlsx, &xls}) {
        SCOPED_TRACE(read->path.toStdString());
        EXPECT_EQ(read->refused, QString());
        EXPECT_FALSE(read->cancelled);
        EXPECT_FALSE(read->seen.empty());
        qint64 last = 0;
        for (const auto& [done, total] : read->seen) {
            EXPECT_LE(done, total);
            EXPECT_GE(done, last);
            last = done;
        }
        EXPECT_EQ(read->progress.done.load(), read->progress.total.load());
    }
    EXPECT_EQ(xlsx.a1, QStringLiteral("Amy"));
    EXPECT_GE(xlsx.progress.done.load(), rows.size());
    EXPECT_EQ(xls.a1.left(10), QStringLiteral("Contact 1 "));
    EXPECT_GE(xls.progress.done.load(), stream.size());

    // Cancelled once a megabyte is done: at most another megabyte is read after it.
    constexpr qint64 kMB = 1024 * 1024;
    WatchedRead cancelledXlsx{path("wide.xlsx"), kMB};
    WatchedRead cancelledXls{path("big.xls"), kMB};
    runReads({&cancelledXlsx, &cancelledXls});
    for (const WatchedRead* read : {&cancelledXlsx, &cancelledXls}) {
        SCOPED_TRACE(read->path.toStdString());
        EXPECT_TRUE(read->cancelled) << read->refused.toStdString();
        ASSERT_GE(read->doneWhenCancelled, kMB);
        EXPECT_LE(read->progress.done.load() - read->doneWhenCancelled, kMB);
        EXPECT_LT(read->progress.done.load(), read->progress.total.load());
    }
}

}  // namespace
