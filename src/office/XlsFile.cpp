#include "office/XlsFile.h"

#include "office/Biff8.h"
#include "office/CompoundFile.h"
#include "office/Workbook.h"

#include <QFile>
#include <QSaveFile>

#include <freexl.h>

namespace office {

namespace {

// Larger .xls files are not read: BIFF8 sheets hold 65,536 rows at most.
constexpr qint64 kMaxXlsBytes = 512LL * 1024 * 1024;

QString freexlError(int code)
{
    switch (code) {
    case FREEXL_FILE_NOT_FOUND: return QStringLiteral("the file cannot be opened");
    case FREEXL_INSUFFICIENT_MEMORY: return QStringLiteral("not enough memory");
    case FREEXL_BIFF_OBFUSCATED: return QStringLiteral("the workbook is protected by a password");
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND: return QStringLiteral("it holds no workbook");
    case FREEXL_UNSUPPORTED_CHARSET: return QStringLiteral("its character set is not supported");
    default: return QStringLiteral("the file is damaged or not a workbook (FreeXL error %1)").arg(code);
    }
}

[[noreturn]] void fail(int code)
{
    throw Error(QStringLiteral("The .xls workbook cannot be read: %1.").arg(freexlError(code)));
}

// Closes the FreeXL handle however reading ends.
class Handle {
public:
    explicit Handle(const QString& path)
    {
        const int code = freexl_open(QFile::encodeName(path).constData(), &handle_);
        if (code != FREEXL_OK || !handle_) {
            // FreeXL may refuse a cell outside the sheet's stated size with no handle and no error.
            if (handle_)
                freexl_close(handle_);
            fail(code != FREEXL_OK ? code : FREEXL_CRAFTED_FILE);
        }
    }
    ~Handle() { freexl_close(handle_); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    const void* get() const { return handle_; }

private:
    const void* handle_ = nullptr;
};

// The Workbook stream as our own reader sees it; empty when it cannot follow the file.
QByteArray workbookStream(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray bytes = file.readAll();
    try {
        std::optional<QByteArray> stream = compoundStream(bytes, QStringLiteral("Workbook"));
        if (!stream)
            stream = compoundStream(bytes, QStringLiteral("Book"));
        return stream.value_or(QByteArray());
    } catch (const Error&) {
        return QByteArray();  // FreeXL could read it: take what FreeXL gives
    }
}

struct Chosen {
    unsigned short index = 0;           // among FreeXL's worksheets
    std::optional<quint32> offset;      // where its records start in the stream
};

// FreeXL lists worksheets only: find the one the workbook's active tab names,
// else its first, and where that sheet's records start.
Chosen chooseWorksheet(const QByteArray& stream, const void* handle, unsigned int worksheets)
{
    const SheetTabs tabs = biffSheetTabs(stream);
    const auto nameOf = [&](unsigned int i) {
        const char* name = nullptr;
        return freexl_get_worksheet_name(handle, (unsigned short)i, &name) == FREEXL_OK && name
                   ? QString::fromUtf8(name)
                   : QString();
    };
    const auto offsetOf = [&](const QString& name) -> std::optional<quint32> {
        const qsizetype tab = tabs.names.indexOf(name);
        if (tab < 0 || std::size_t(tab) >= tabs.offsets.size())
            return std::nullopt;
        return tabs.offsets[std::size_t(tab)];
    };
    if (tabs.active >= 0 && tabs.active < tabs.names.size()) {
        for (unsigned int i = 0; i < worksheets; ++i) {
            if (nameOf(i) == tabs.names.at(tabs.active))
                return Chosen{(unsigned short)i, offsetOf(tabs.names.at(tabs.active))};
        }
    }
    return Chosen{0, offsetOf(nameOf(0))};
}

QString cellText(const FreeXL_CellValue& value)
{
    switch (value.type) {
    case FREEXL_CELL_INT: return QString::number(value.value.int_value);
    case FREEXL_CELL_DOUBLE: return numberText(value.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME: return value.value.text_value ? QString::fromUtf8(value.value.text_value) : QString();
    default: return QString();
    }
}

}  // namespace

Sheet readXls(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("The file cannot be opened: %1").arg(file.errorString()));
    if (file.size() > kMaxXlsBytes)
        throw Error(QStringLiteral("The .xls file is larger than any workbook this program reads."));
    file.close();

    const Handle handle(path);
    unsigned int worksheets = 0;
    int code = freexl_get_info(handle.get(), FREEXL_BIFF_SHEET_COUNT, &worksheets);
    if (code != FREEXL_OK)
        fail(code);
    Sheet sheet;
    if (worksheets == 0)
        return sheet;
    const QByteArray stream = workbookStream(path);
    const Chosen chosen = chooseWorksheet(stream, handle.get(), worksheets);
    code = freexl_select_active_worksheet(handle.get(), chosen.index);
    if (code != FREEXL_OK)
        fail(code);
    unsigned int rows = 0;
    unsigned short columns = 0;
    code = freexl_worksheet_dimensions(handle.get(), &rows, &columns);
    if (code != FREEXL_OK)
        fail(code);
    rows = std::min<unsigned int>(rows, kMaxRows);
    columns = std::min<unsigned short>(columns, kMaxColumns);
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue value;
            code = freexl_get_cell_value(handle.get(), r, c, &value);
            if (code != FREEXL_OK)
                fail(code);
            const QString text = cellText(value);
            if (!text.isEmpty())
                sheet.set(int(r) + 1, c + 1, text.left(kMaxCellText));
        }
    }
    // Formula results, TRUE/FALSE and error cells come from the records themselves:
    // FreeXL leaves the first out and gives the others as numbers.
    if (chosen.offset) {
        for (const TextCell& cell : biffValueCells(stream, *chosen.offset)) {
            if (cell.column <= kBiff8MaxColumns)
                sheet.set(cell.row, cell.column, cell.text.left(kMaxCellText));
        }
    }
    return sheet;
}

void writeXls(const QString& path, const Sheet& sheet)
{
    const QByteArray bytes =
        compoundFile(QStringLiteral("Workbook"), biff8Workbook({NamedSheet{QStringLiteral("Sheet1"), &sheet}}));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Error(QStringLiteral("The workbook cannot be saved as \"%1\": %2").arg(path, file.errorString()));
}

}  // namespace office
