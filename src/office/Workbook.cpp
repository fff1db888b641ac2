/*
 * Reads the active sheet of an .xls or .xlsx file, told apart by its first bytes, into
 * ColumnCells, which become a Workbook or go to an import as they are. It writes a Sheet in the
 * format the file name's suffix asks for. It also converts column letters to and from numbers,
 * parses cell references and prints numbers without exponents. Failures leave as office::Error,
 * and a cancelled read as ReadCancelled.
 */
#include "office/Workbook.h"

#include "office/ColumnCells.h"
#include "office/ReadMeter.h"
#include "office/XlsFile.h"
#include "office/XlsxFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cmath>

namespace office {

namespace {

// Letter case counts for ASCII letters only: no other character stands for x, l or s.
bool hasSuffix(const QString& name, QLatin1StringView suffix)
{
    if (name.size() < suffix.size())
        return false;
    const QStringView tail = QStringView(name).last(suffix.size());
    for (qsizetype i = 0; i < suffix.size(); ++i) {
        char16_t c = tail.at(i).unicode();
        // Only A to Z fold to lower case, so the suffix must be given in lower case: "Book.XLSX"
        // matches ".xlsx".
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + 32);
        if (c != char16_t(suffix.at(i).unicode()))
            return false;
    }
    return true;
}

}  // namespace

// The message is kept as UTF-8 in the runtime_error and decoded back by message().
Error::Error(const QString& message) : std::runtime_error(message.toStdString()) {}

std::optional<int> columnNumber(QStringView letters)
{
    // Three letters already reach past the last column, so longer names are refused before they
    // could overflow.
    if (letters.isEmpty() || letters.size() > 3)
        return std::nullopt;
    int column = 0;
    for (const QChar c : letters) {
        const char16_t u = c.unicode();
        // Only the 26 ASCII letters name columns, whatever the case.
        if (u >= u'a' && u <= u'z')
            column = column * 26 + (u - u'a' + 1);
        else if (u >= u'A' && u <= u'Z')
            column = column * 26 + (u - u'A' + 1);
        else
            return std::nullopt;
    }
    // Letters count in base 26 with no zero: "XFD" is 24·676 + 6·26 + 4 = 16384, the last column,
    // and "XFE" is refused.
    if (column > kMaxColumns)
        return std::nullopt;
    return column;
}

QString columnLetters(int column)
{
    QString letters;
    while (column > 0) {
        // This is the inverse of columnNumber: 28 gives digit 1 ("B") and leaves 1, which gives
        // "A", so the result is "AB". A column of 0 or less gives an empty text.
        const int digit = (column - 1) % 26;
        letters.prepend(QChar(char16_t(u'A' + digit)));
        column = (column - 1) / 26;
    }
    return letters;
}

std::optional<CellRef> parseCellRef(QStringView ref)
{
    qsizetype split = 0;
    // Everything before the first digit must be column letters, so "$A$1" or "A-1" names no cell.
    while (split < ref.size() && !(ref.at(split) >= u'0' && ref.at(split) <= u'9'))
        ++split;
    const std::optional<int> column = columnNumber(ref.first(split));
    const QStringView digits = ref.sliced(split);
    // Seven digits keep the row inside an int before the range test, which then refuses "A0" and
    // rows past kMaxRows.
    if (!column || digits.isEmpty() || digits.size() > 7)
        return std::nullopt;
    int row = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        row = row * 10 + (c.unicode() - u'0');
    }
    if (row < 1 || row > kMaxRows)
        return std::nullopt;
    return CellRef{row, *column};
}

QString numberText(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("#NUM!");
    if (value == 0)
        return QStringLiteral("0");  // also for -0
    // Whole numbers below 10^15 are exact in a qint64 and print in full.
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    // Fifteen significant digits, as a sheet keeps them, written out without an exponent.
    const QString text = QString::number(value, 'g', 15);
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    if (e < 0)
        return text;
    const bool negative = text.startsWith(QLatin1Char('-'));
    const QStringView mantissa = QStringView(text).sliced(negative, e - negative);
    QString digits = mantissa.toString().remove(QLatin1Char('.'));
    const qsizetype point = mantissa.indexOf(QLatin1Char('.'));
    // Where the decimal point falls among the digits.
    const qsizetype at = (point < 0 ? mantissa.size() : point) + QStringView(text).sliced(e + 1).toInt();
    if (at <= 0)
        digits = QStringLiteral("0.") + QString(-at, QLatin1Char('0')) + digits;
    else if (at >= digits.size())
        digits += QString(at - digits.size(), QLatin1Char('0'));
    else
        digits.insert(at, QLatin1Char('.'));
    return negative ? QLatin1Char('-') + digits : digits;
}

namespace {

void readActiveSheet(const QString& path, ColumnCells& cells, ReadMeter& meter)
{
    // A FIFO or a device would block or never end.
    if (QFileInfo::exists(path) && !QFileInfo(path).isFile())
        throw Error(QStringLiteral("The file is not an Excel workbook."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("The file cannot be opened: %1").arg(file.errorString()));
    const QByteArray head = file.read(8);
    // Only the signature is needed here; each reader opens the path again itself.
    file.close();
    if (head.startsWith(QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")))
        readXls(path, cells, meter);
    else if (head.startsWith(QByteArrayLiteral("PK\x03\x04")))
        readXlsx(path, cells, meter);
    else
        throw Error(QStringLiteral("The file is not an Excel workbook."));
    // A cancel that comes after the last piece of reading still throws here, before the cells are
    // finished.
    meter.check();
    cells.finish();
    // This sets total to done, so a progress view ends at full.
    meter.finish();
}

}  // namespace

Workbook Workbook::open(const QString& path)
{
    ColumnCells cells;
    // There is no ReadProgress, so this meter never cancels and reports to no one.
    ReadMeter meter;
    readActiveSheet(path, cells, meter);
    return Workbook(cells.toSheet());
}

ColumnCells readColumns(const QString& path, const std::vector<int>& columns, ReadProgress* progress)
{
    ReadMeter meter(progress);
    // A read cancelled before it started opens no file.
    meter.check();
    ColumnCells cells(columns);
    readActiveSheet(path, cells, meter);
    return cells;
}

QString Workbook::cell(const QString& ref) const
{
    const std::optional<CellRef> at = parseCellRef(ref);
    if (!at)
        throw Error(QStringLiteral("\"%1\" is not a cell of the sheet.").arg(ref));
    return sheet_.cell(at->row, at->column);
}

void Workbook::setCell(const QString& ref, const QString& text)
{
    const std::optional<CellRef> at = parseCellRef(ref);
    if (!at)
        throw Error(QStringLiteral("\"%1\" is not a cell of the sheet.").arg(ref));
    setCell(at->row, at->column, text);
}

void Workbook::setCell(int row, int column, const QString& text)
{
    // Sheet::set requires a cell inside the sheet, so the bounds are checked here.
    if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns)
        throw Error(QStringLiteral("Row %1, column %2 is not a cell of the sheet.").arg(row).arg(column));
    // The message names the cell: "A cell holds at most 32767 characters; B7 has 40000."
    if (text.size() > kMaxCellText)
        throw Error(QStringLiteral("A cell holds at most %1 characters; %2%3 has %4.")
                        .arg(kMaxCellText)
                        .arg(columnLetters(column))
                        .arg(row)
                        .arg(text.size()));
    sheet_.set(row, column, text);
}

void Workbook::saveAs(const QString& path) const
{
    // Any name that does not end in .xlsx, whether ".xls" or no suffix, gets BIFF8.
    const QByteArray bytes = hasSuffix(path, QLatin1String(".xlsx")) ? xlsxBytes(sheet_) : xlsBytes(sheet_);
    // Both formats go through the one file path: a read-only file is refused, a link
    // writes its target, and the file appears whole or not at all.
    QSaveFile file(path);
    // A short write counts as a failure too; without commit(), QSaveFile discards what it wrote
    // and the target is left untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Error(QStringLiteral("The workbook cannot be saved as \"%1\": %2").arg(path, file.errorString()));
}

}  // namespace office
