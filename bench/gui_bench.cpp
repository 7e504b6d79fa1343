// Time to open a document of 4 two-line boards (8 pages, 504 slot groups) until it is shown:
// pages built, the current page laid out and painted once. Beside it, the baseline of creating
// the same number of plain labels and showing them until painted. Each figure is the median of
// single runs.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiSubWindow>

#include "config-tool/core/model.h"
#include "config-tool/ui/mainform.h"
#include "config-tool/ui/seqvexaform.h"

namespace {

// Notes the first paint event of the widget it watches.
class PaintWatch : public QObject {
 public:
  bool painted = false;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) painted = true;
    return false;
  }
};

// Runs the event loop until `w` has been painted; false when that took over 10 s.
bool RunUntilPainted(QWidget* w) {
  PaintWatch watch;
  w->installEventFilter(&watch);
  QElapsedTimer since;
  since.start();
  while (!watch.painted && !since.hasExpired(10000)) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  w->removeEventFilter(&watch);
  return watch.painted;
}

void OpenFourBoards(benchmark::State& state) {
  vexacfg::ConfigModel model;
  vexaui::TMainForm main(model);
  main.resize(1280, 860);
  main.show();
  if (!RunUntilPainted(&main)) state.SkipWithError("main window not painted");
  for (int b = 0; b < 4; ++b) {
    auto& bc = model.Boards[b];
    bc.BoardNo = b + 1;
    bc.Kind = 6;
    bc.LineCount = 2;
    for (int l = 0; l < 2; ++l) bc.Lines[l] = vexacfg::TLineConfig{2, 63, 3, 1, 0};
  }
  model.BoardCount = 4;
  for (auto _ : state) {
    main.SetReopenFlag(true);
    main.OpenDocument();
    vexaui::TSeqVexaForm* doc = main.Document();
    const bool shown = doc && RunUntilPainted(doc->Frame(0, 0));
    state.PauseTiming();
    if (!shown || model.PageCount != 8) state.SkipWithError("document not shown with 8 pages");
    main.DocumentClosed();
    QApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(OpenFourBoards)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// Baseline: 8 pages' worth of plain labels (3 x 504) created and shown in one window.
void PlainLabels(benchmark::State& state) {
  for (auto _ : state) {
    QWidget top;
    for (int i = 0; i < 3 * 504; ++i) {
      auto* l = new QLabel(QString::number(i), &top);
      l->setGeometry((i % 40) * 30, (i / 40) * 20, 28, 18);
    }
    top.show();
    if (!RunUntilPainted(&top)) state.SkipWithError("labels not painted");
  }
}
BENCHMARK(PlainLabels)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace

// The application object lives in main, so it is destroyed before Qt's own statics are: a
// function-static QApplication outlived them and crashed the program at exit.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
