// How long choosing a group of 50,000 contacts takes in the send window: the
// members read, listed (all ticked) and kept in GroupMembers.

#include "FakeSmsLibrary.h"

#include "app/Forms.h"
#include "db/Database.h"
#include "db/Starter.h"
#include "db/Statements.h"
#include "messaging/frmMain.h"
#include "platform/ProgramFolder.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int kMembers = 50000;
const QString kGroup = QStringLiteral("Everyone");

frmMain* window = nullptr;

void chooseGroup(frmMain& form)
{
    form.Combo1->setCurrentIndex(form.Combo1->findText(kGroup));
    emit form.Combo1->activated(form.Combo1->currentIndex());
}

void check(benchmark::State& state, const frmMain& form)
{
    if (form.List2->count() != kMembers || form.GroupMembers.size() != std::size_t(kMembers) + 2)
        state.SkipWithError("the member list is not complete");
}

// The handler alone.
void BM_ChooseGroup(benchmark::State& state)
{
    window->hide();
    for (auto _ : state)
        chooseGroup(*window);
    check(state, *window);
    state.SetItemsProcessed(state.iterations() * kMembers);
}
BENCHMARK(BM_ChooseGroup)->Unit(benchmark::kMillisecond);

// What the operator waits for: the handler and the window showing the new list.
void BM_ChooseGroupShown(benchmark::State& state)
{
    window->show();
    QApplication::processEvents();
    for (auto _ : state) {
        chooseGroup(*window);
        window->List2->repaint();
        QApplication::processEvents();
    }
    check(state, *window);
    state.SetItemsProcessed(state.iterations() * kMembers);
}
BENCHMARK(BM_ChooseGroupShown)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    QTemporaryDir folder;
    platform::setProgramFolder(folder.path());
    const QString path = QDir(folder.path()).filePath(QLatin1String(db::kFileName));
    if (const QString error = db::createStarterDatabase(path, QDate::currentDate()); !error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    if (const auto error = db::open(path)) {
        std::fprintf(stderr, "%s\n", qPrintable(error->description));
        return 1;
    }
    db::connection().transaction();
    for (int i = 0; i < kMembers; ++i) {
        // Ids past 16 bits and names out of id order, as a grown phonebook has them.
        const int n = (i * 7919) % kMembers;
        db::addContact(db::Contact{40000 + i, QStringLiteral("Contact %1").arg(n, 5, 10, QLatin1Char('0')),
                                   QStringLiteral("+4477009%1").arg(n, 5, 10, QLatin1Char('0')), kGroup});
    }
    db::connection().commit();

    FakeSmsLibrary::install();
    window = &Forms::get<frmMain>();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Forms::unload(window);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    FakeSmsLibrary::uninstall();
    db::close();
    return 0;
}
