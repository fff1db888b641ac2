// How much one redraw of a window's button costs: a style-2 button of the send window's
// size with its picture and caption, redrawn when nothing changed (composed, compared
// and not painted) and when its caption colour changes (composed and painted).

#include "BenchSupport.h"

#include "controls/button/KestaButton.h"
#include "forms/Pictures.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

KestaButton* button = nullptr;

void BM_RedrawUnchanged(benchmark::State& state)
{
    for (auto _ : state)
        button->Refresh();
}
BENCHMARK(BM_RedrawUnchanged)->Unit(benchmark::kMicrosecond);

void BM_RedrawChangedAndPainted(benchmark::State& state)
{
    bool red = false;
    for (auto _ : state) {
        red = !red;
        button->setForeColor(red ? 0x0000FF : 0x800000);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_RedrawChangedAndPainted)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    std::unique_ptr<QWidget> window;
    return runBenchProgram(argc, argv, [&](const QString&) {
        window = std::make_unique<QWidget>();
        window->resize(200, 60);
        button = new KestaButton(QStringLiteral("Send SMS"), window.get());
        button->setGeometry(10, 10, 164, 34);
        button->setButtonStyle(2);
        button->setPicture(ButtonPicture::bitmap(Pictures::buttonPicture(QStringLiteral("envelope-24"))));
        button->setPictureSize(1);
        button->setPictureAlign(1);
        window->show();
        QApplication::processEvents();
        return true;
    }, [&] { window.reset(); });
}
