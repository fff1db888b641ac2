// How long choosing a group of 50,000 contacts takes in the send window: the
// members read, listed (all ticked) and kept in GroupMembers.

#include "BenchSupport.h"
#include "FakeSmsLibrary.h"

#include "forms/Forms.h"
#include "db/Database.h"
#include "db/Statements.h"
#include "messaging/frmMain.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>

#include <benchmark/benchmark.h>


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
    return runBenchProgram(
        argc, argv,
        [](const QString&) {
            // Ids past 16 bits and names out of id order, as a grown phonebook has them.
            addBenchMembers(kGroup, kMembers, 40000, [](int i) { return (i * 7919) % kMembers; });
            FakeSmsLibrary::install();
            window = &Forms::get<frmMain>();
            return true;
        },
        [] {
            Forms::unload(window);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            FakeSmsLibrary::uninstall();
        });
}
