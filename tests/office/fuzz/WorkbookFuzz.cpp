// libFuzzer over the workbook readers: every input is read as a workbook file, as
// the import reads one, and must be read or refused with office::Error; a crash,
// a sanitizer report, a leak or a read that runs away is a finding. Built only
// with -DKESTA_FUZZ=ON and clang (tests/office/CMakeLists.txt says how to run it).
// KESTA_FUZZ_SEEDS=folder first writes small workbooks there to start from.

#include "WorkbookFixtures.h"

#include "office/ReadProgress.h"
#include "office/Workbook.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdlib>

#include <unistd.h>

namespace {

QString inputPath()
{
    return QStringLiteral("/dev/shm/kesta-fuzz-%1").arg(::getpid());
}

void writeSeeds(const QString& folder)
{
    QDir().mkpath(folder);
    office::Workbook book;
    book.setCell(QStringLiteral("A1"), QStringLiteral("Amy"));
    book.setCell(QStringLiteral("B1"), QStringLiteral("+919876543210"));
    book.setCell(QStringLiteral("A2"), QStringLiteral("Zoë"));
    book.setCell(QStringLiteral("B2"), QStringLiteral("09876543210"));
    book.saveAs(QDir(folder).filePath(QStringLiteral("seed.xls")));
    book.saveAs(QDir(folder).filePath(QStringLiteral("seed.xlsx")));
    // Parts stored as they are, so that mutations reach the XML.
    writeZip(QDir(folder).filePath(QStringLiteral("stored.xlsx")),
             oneSheetBook("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" s=\"1\"><v>45356</v></c></row>"
                          "<row><c t=\"inlineStr\"><is><r><t>Bob</t></r></is></c><c><v>9.87654321E+9</v></c></row>",
                          "<si><t>Amy_x000D_</t><rPh><t>a</t></rPh></si>",
                          "<numFmts><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/></numFmts>"
                          "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/></cellXfs>"),
             /*stored=*/true);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* seeds = std::getenv("KESTA_FUZZ_SEEDS"))
        writeSeeds(QString::fromLocal8Bit(seeds));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = inputPath();
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            return 0;
    }
    office::ReadProgress progress;
    try {
        const office::ColumnCells cells = office::readColumns(path, {1, 2}, &progress);
        if (progress.done.load() != progress.total.load())
            std::abort();  // a finished read is all done
    } catch (const office::Error&) {
        // Refused with a reason: what a damaged file should get.
    }
    return 0;
}
