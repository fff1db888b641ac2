// How much memory and time listing a folder of vCards takes, measured as the
// process's peak resident size during one scan: large .vcf files of nothing
// but minimal mobile-number lines (each a list entry of one digit), and a
// phone's backup of named contacts of the same size. Then how long storing a
// listing of a million contacts into a group takes, the listing not timed.

#include "BenchSupport.h"

#include "controls/button/KestaButton.h"
#include "db/Database.h"
#include "db/Statements.h"
#include "forms/Forms.h"
#include "phonebook/add_entry.h"
#include "platform/Dialogs.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QRadioButton>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int kMillion = 1000000;

AnsweringDialogs dialogs;
QString folder;

// A folder holding one .vcf file of at least `bytes`, or of `cards` cards,
// written a piece at a time.
bool writeVcf(const QString& name, qint64 bytes, const std::function<QByteArray(int)>& card, int cards = -1)
{
    const QString dir = QDir(folder).filePath(name);
    QDir().mkpath(dir);
    QFile file(QDir(dir).filePath(QStringLiteral("contacts.vcf")));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray piece;
    for (int i = 0; cards >= 0 ? i < cards : file.size() + piece.size() < bytes; ++i) {
        piece += card(i);
        if (piece.size() > 1024 * 1024) {
            file.write(piece);
            piece.clear();
        }
    }
    return file.write(piece) == piece.size();
}

void scan(benchmark::State& state, const QString& name)
{
    dialogs.path = QDir(folder).filePath(name);
    const qint64 bytes = QFileInfo(QDir(dialogs.path).filePath(QStringLiteral("contacts.vcf"))).size();
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh window: what an earlier scan listed is gone.
        Forms::unload<add_entry>();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Shown, as the operator has it: the list lays out and draws its rows too.
        add_entry& fresh = Forms::show<add_entry>();
        fresh.Option3->click();
        QCoreApplication::processEvents();
        resetPeakResident();
        state.ResumeTiming();
        fresh.Command3->click();
        fresh.listvcf->scrollToBottom();
        fresh.listvcf->repaint();
        QCoreApplication::processEvents();
        peak = std::max(peak, peakResidentMB());
    }
    state.counters["peak_MB"] = peak;
    state.counters["file_MB"] = double(bytes) / (1024 * 1024);
    state.counters["listed"] = double(Forms::find<add_entry>()->vcfCount());
    state.SetLabel(dialogs.lastMessage.left(120).replace(QLatin1Char('\n'), QLatin1Char(' ')).toStdString());
}

QByteArray minimalLine(int)
{
    return "TEL;:9\r\n";
}

QByteArray namedCard(int i)
{
    const QByteArray n = QByteArray::number(i);
    return "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Family " + n + ";Given;;;\r\nFN:Given Family " + n +
           "\r\nTEL;CELL:+9198765" + n + "\r\nTEL;HOME:022123" + n + "\r\nEND:VCARD\r\n";
}

QByteArray namedNumber(int i)
{
    return "N:Contact " + QByteArray::number(i) + ";;;;\r\nTEL;CELL:+91" + QByteArray::number(9000000000LL + i) + "\r\n";
}

void BM_VcfMinimalLines11MB(benchmark::State& state)
{
    scan(state, QStringLiteral("minimal-11"));
}
BENCHMARK(BM_VcfMinimalLines11MB)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_VcfMinimalLines21MB(benchmark::State& state)
{
    scan(state, QStringLiteral("minimal-21"));
}
BENCHMARK(BM_VcfMinimalLines21MB)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_VcfNamedContacts21MB(benchmark::State& state)
{
    scan(state, QStringLiteral("named-21"));
}
BENCHMARK(BM_VcfNamedContacts21MB)->Unit(benchmark::kMillisecond)->Iterations(1);

// A million named contacts listed (not timed), then stored into one group:
// by the window, and, as a yardstick for what its slices cost, in one go as
// the window stored them before it had any.
add_entry& millionListed()
{
    dialogs.path = QDir(folder).filePath(QStringLiteral("million"));
    if (add_entry* listed = Forms::find<add_entry>(); listed && listed->vcfCount() == kMillion)
        return *listed;
    Forms::unload<add_entry>();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    add_entry& window = Forms::show<add_entry>();
    window.Option3->click();
    window.Command3->click();
    window.Combo2->setEditText(QStringLiteral("Imported"));
    QCoreApplication::processEvents();
    return window;
}

void storeMillion(benchmark::State& state, const std::function<void(add_entry&)>& store)
{
    add_entry& window = millionListed();
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QSqlQuery(db::connection()).exec(QStringLiteral("delete from smstable"));
        resetPeakResident();
        state.ResumeTiming();
        store(window);
        peak = std::max(peak, peakResidentMB());
    }
    QSqlQuery count(db::connection());
    count.exec(QStringLiteral("select count(*) from smstable"));
    const double stored = count.next() ? count.value(0).toDouble() : -1;
    if (stored != kMillion)
        state.SkipWithError(qPrintable(QStringLiteral("the import did not store every contact: ") +
                                       dialogs.lastMessage));
    state.counters["peak_MB"] = peak;
    state.counters["stored"] = stored;
    state.SetItemsProcessed(state.iterations() * kMillion);
}

void BM_VcfStoreMillion(benchmark::State& state)
{
    storeMillion(state, [](add_entry& window) { window.btnvcf->click(); });
}
BENCHMARK(BM_VcfStoreMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_VcfStoreMillionInOneGo(benchmark::State& state)
{
    storeMillion(state, [](add_entry& window) {
        db::ContactBatch batch;
        for (qsizetype i = 0; i < window.vcfCount(); ++i) {
            if (window.vcfTicked(i))
                batch.add(window.VcfNames(i), window.VcfNumbers(i), QStringLiteral("Imported"));
        }
        batch.finish();
    });
}
BENCHMARK(BM_VcfStoreMillionInOneGo)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    return runBenchProgram(
        argc, argv,
        [](const QString& programFolder) {
            folder = programFolder;
            constexpr qint64 kMB = 1024 * 1024;
            if (!writeVcf(QStringLiteral("minimal-11"), 11 * kMB, minimalLine) ||
                !writeVcf(QStringLiteral("minimal-21"), 21 * kMB, minimalLine) ||
                !writeVcf(QStringLiteral("named-21"), 21 * kMB, namedCard) ||
                !writeVcf(QStringLiteral("million"), 0, namedNumber, kMillion)) {
                std::fprintf(stderr, "the vCard files could not be written\n");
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
