#include "office/XlsFile.h"

#include "office/Biff8.h"
#include "office/ColumnCells.h"
#include "office/CompoundFile.h"
#include "office/Workbook.h"

#include <QFile>

namespace office {

namespace {

// Larger .xls files are not read: BIFF8 sheets hold 65,536 rows at most. A file
// is read where it lies, so this bounds the time a read takes, not its memory.
constexpr qint64 kMaxXlsBytes = 512LL * 1024 * 1024;

}  // namespace

void readXls(const QString& path, ColumnCells& cells, ReadMeter& meter)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("The file cannot be opened: %1").arg(file.errorString()));
    if (file.size() > kMaxXlsBytes)
        throw Error(QStringLiteral("The .xls file is larger than any workbook this program reads."));
    CompoundFile compound(file, &meter);
    std::unique_ptr<ByteSource> stream = compound.stream(QStringLiteral("Workbook"));
    if (!stream)
        stream = compound.stream(QStringLiteral("Book"));
    if (!stream)
        throw Error(QStringLiteral("The .xls workbook cannot be read: it holds no workbook."));
    biffActiveSheet(*stream, cells, meter);
}

QByteArray xlsBytes(const Sheet& sheet)
{
    return compoundFile(QStringLiteral("Workbook"), biff8Workbook({NamedSheet{QStringLiteral("Sheet1"), &sheet}}));
}

}  // namespace office
