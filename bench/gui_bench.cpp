// Time to open a document of 4 two-line boards (8 pages, 504 slot groups) and show it, beside
// a baseline of creating and showing the same number of plain labels.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <QMdiSubWindow>

#include "config-tool/core/model.h"
#include "config-tool/ui/mainform.h"
#include "config-tool/ui/seqvexaform.h"

namespace {

QApplication* App()
{
    static int argc = 1;
    static char name[] = "gui_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return &app;
}

void OpenFourBoards(benchmark::State& state)
{
    App();
    vexacfg::ConfigModel model;
    vexaui::TMainForm main(model);
    main.resize(1280, 860);
    main.show();
    for (int b = 0; b < 4; ++b) {
        auto& bc = model.Boards[b];
        bc.BoardNo = b + 1;
        bc.Kind = 6;
        bc.LineCount = 2;
        for (int l = 0; l < 2; ++l)
            bc.Lines[l] = vexacfg::TLineConfig{2, 63, 3, 1, 0};
    }
    model.BoardCount = 4;
    for (auto _ : state) {
        main.SetReopenFlag(true);
        main.OpenDocument();
        QApplication::processEvents();
        benchmark::DoNotOptimize(main.Document());
        state.PauseTiming();
        if (!main.Document() || model.PageCount != 8)
            state.SkipWithError("document did not open with 8 pages");
        main.DocumentClosed();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(OpenFourBoards)->Unit(benchmark::kMillisecond)->Iterations(5);

// Baseline: 8 pages' worth of plain labels (3 x 504) created and shown in one window.
void PlainLabels(benchmark::State& state)
{
    App();
    for (auto _ : state) {
        QWidget top;
        for (int i = 0; i < 3 * 504; ++i) {
            auto* l = new QLabel(QString::number(i), &top);
            l->setGeometry((i % 40) * 30, (i / 40) * 20, 28, 18);
        }
        top.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(&top);
    }
}
BENCHMARK(PlainLabels)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
