// How long the import/export window takes with a big phonebook: an Excel import
// of 100,000 rows, an export of 100,000 contacts, and folders of 10,000 and 80,000 vCards listed.

#include "BenchSupport.h"

#include "controls/button/KestaButton.h"
#include "db/Database.h"
#include "db/Statements.h"
#include "forms/Forms.h"
#include "office/Workbook.h"
#include "phonebook/add_entry.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

namespace {

constexpr int kImportRows = 100000;
constexpr int kXlsRows = 65535;  // an .xls sheet's rows, less the heading
constexpr int kExportContacts = 100000;

// Each benchmark sets its path before clicking a button and reads its lastMessage afterwards to
// judge the outcome; main installs it as the program's dialogs.
AnsweringDialogs dialogs;
QString folder;
add_entry* window = nullptr;

// Returns -1 when the count query yields no row, so a failed query can never pass a check against
// an expected row count.
int contacts()
{
    QSqlQuery q(db::connection());
    q.exec(QStringLiteral("select count(*) from smstable"));
    return q.next() ? q.value(0).toInt() : -1;
}

void clearContacts()
{
    QSqlQuery(db::connection()).exec(QStringLiteral("delete from smstable"));
}

// Row r holds "Contact r" and a number built from r % 100000 padded to five digits: row 42 gives
// +919876500042, and row 100000 wraps to +919876500000. Up to 100,000 rows, every number therefore
// differs.
QString makeWorkbook(const QString& name, int rows)
{
    office::Workbook book;
    for (int row = 1; row <= rows; ++row) {
        book.setCell(row, 1, QStringLiteral("Contact %1").arg(row));
        book.setCell(row, 2, QStringLiteral("+9198765%1").arg(row % 100000, 5, 10, QLatin1Char('0')));
    }
    const QString path = QDir(folder).filePath(name);
    book.saveAs(path);
    return path;
}

void import(benchmark::State& state, const QString& name, int rows)
{
    dialogs.path = makeWorkbook(name, rows);
    // The Command2 click and the Text4 text are set once here, outside the loop.
    window->Command2->click();
    window->Text4->setText(QStringLiteral("Imported"));
    for (auto _ : state) {
        state.PauseTiming();
        // The table is emptied untimed before every run, so each timed Command1 click imports
        // every row again and the count after the loop can equal rows.
        clearContacts();
        window->Command2->click();
        state.ResumeTiming();
        window->Command1->click();
    }
    // Only the last run's message and row count are checked.
    if (dialogs.lastMessage != QLatin1String("Contacts Imported Successfully") || contacts() != rows)
        state.SkipWithError(qPrintable(QStringLiteral("the import did not store every row: ") + dialogs.lastMessage));
    state.SetItemsProcessed(state.iterations() * rows);
}

void BM_ExcelImportXlsx(benchmark::State& state)
{
    import(state, QStringLiteral("import.xlsx"), kImportRows);
}
BENCHMARK(BM_ExcelImportXlsx)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExcelImportXls(benchmark::State& state)
{
    import(state, QStringLiteral("import.xls"), kXlsRows + 1);
}
BENCHMARK(BM_ExcelImportXls)->Unit(benchmark::kMillisecond)->Iterations(3);

void exportGroup(benchmark::State& state, const QString& name, int count)
{
    clearContacts();
    addBenchMembers(QStringLiteral("Everyone"), count, 1, [](int i) { return i; });
    // The form is unloaded, loaded again and the global pointer replaced, so later benchmarks such
    // as BM_VcfFolderScan use the new form and not the unloaded one.
    Forms::unload<add_entry>();
    window = &Forms::get<add_entry>();
    // The first list entry is ticked before the timed clicks, and no run changes it.
    window->List1->item(0)->setCheckState(Qt::Checked);
    dialogs.path = QDir(folder).filePath(name);
    for (auto _ : state)
        window->KestaButton2->click();
    // Only the last click's message is checked, and it must begin with the exported count, such as
    // 100000 followed by the dialog's text.
    if (!dialogs.lastMessage.startsWith(QString::number(count) + QStringLiteral(" Contects Exported")))
        state.SkipWithError(qPrintable(QStringLiteral("the export did not finish: ") + dialogs.lastMessage));
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_ExcelExportXlsx(benchmark::State& state)
{
    exportGroup(state, QStringLiteral("export.xlsx"), kExportContacts);
}
BENCHMARK(BM_ExcelExportXlsx)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExcelExportXls(benchmark::State& state)
{
    exportGroup(state, QStringLiteral("export.xls"), kXlsRows);
}
BENCHMARK(BM_ExcelExportXls)->Unit(benchmark::kMillisecond)->Iterations(3);

// A folder of N vCards listed; the time per file stays the same as the folder grows.
void BM_VcfFolderScan(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QString vcards = QDir(folder).filePath(QStringLiteral("vcards-%1").arg(count));
    QDir().mkpath(vcards);
    for (int i = 0; i < count; ++i) {
        // Five-digit names such as Contact00042.vcf sort in numeric order for every count used
        // here. The card's numbers carry the same padded index.
        QFile file(QDir(vcards).filePath(QStringLiteral("Contact%1.vcf").arg(i, 5, 10, QLatin1Char('0'))));
        file.open(QIODevice::WriteOnly);
        file.write(QStringLiteral("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Family %1;Given;;;\r\nFN:Given Family\r\n"
                                  "TEL;CELL:+9198765%1\r\nTEL;HOME:022123%1\r\nEND:VCARD\r\n")
                       .arg(i, 5, 10, QLatin1Char('0'))
                       .toUtf8());
    }
    // The folder and its files are made untimed, and they stay on disk after the benchmark ends.
    dialogs.path = vcards;
    // Once untimed, so that every timed scan finds the files read before and the list filled.
    window->Command3->click();
    for (auto _ : state)
        window->Command3->click();
    // The list must hold exactly count entries after the last timed scan.
    if (window->vcfCount() != count)
        state.SkipWithError("the list does not hold every vCard");
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_VcfFolderScan)->Arg(10000)->Arg(80000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    return runBenchProgram(
        argc, argv,
        [](const QString& programFolder) {
            // programFolder receives the workbooks, the exports and the vCard folders.
            folder = programFolder;
            platform::setDialogs(&dialogs);
            window = &Forms::get<add_entry>();
            return true;
        },
        [] {
            // The teardown reverses the setup: it unloads whichever add_entry is current, then
            // removes the installed dialogs.
            Forms::unload<add_entry>();
            platform::setDialogs(nullptr);
        });
}
