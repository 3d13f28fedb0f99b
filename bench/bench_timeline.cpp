// The key pane on a large sheet: 500 rows (the keyed properties of FK
// motors) over a playback range of 1,000 frames. Building the rows
// happens whenever a motor joins the sheet; repainting happens on every
// played frame. Run offscreen.
#include "app/timeline/KnotEditorHolderView.h"
#include "app/timeline/KnotEditorView.h"

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/animation/interpolatorManager.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "tests/EngineCore/document/keyRows.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSlider>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 500;
constexpr int kLastFrame = 999;

// A curve keyed every 10 frames over the whole range.
std::unique_ptr<bezierPathSplineInterpolator> keyedCurve(int seed) {
    auto curve = std::make_unique<bezierPathSplineInterpolator>(0.f, float(seed));
    for (int frame = 10; frame <= kLastFrame; frame += 10) {
        curve->setKeyValue(float(frame), float((frame + seed) % 17));
    }
    curve->rebuildFrameTable();
    return curve;
}

// FK motors of the document, one a bone, every property keyed, 500 in all:
// the pane checks every drawn row against the document's motors.
struct SheetBench {
    SheetBench() {
        keyrows::freshState(kRows);
        EngineAppUtilities::setPlaybackRange(0, kLastFrame);
        EngineAppUtilities::setCurrentFrame(500);
        for (int i = 0, rows = 0; rows < kRows; ++i) {
            meshBonesMotor* motor = keyrows::addMotor(i, {0.f});
            std::vector<std::string> names = motor->getInterpolatorNames();
            names.resize(std::min<size_t>(names.size(), static_cast<size_t>(kRows - rows)));
            for (size_t p = 0; p < names.size(); ++p) {
                motor->setInterpolator(names[p], keyedCurve(i + static_cast<int>(p)));
            }
            rows += static_cast<int>(names.size());
            motors.push_back(motor);
        }
        pane.resize(1400, 400);
        pane.show();
    }
    void build() {
        pane.clearInterpolateManagers();
        for (interpolatorManager* motor : motors) {
            pane.addInterpolateManager(motor);
        }
        pane.createEditorViews();
    }
    std::vector<interpolatorManager*> motors;
    KnotEditorHolderView pane{nullptr};
};

void BM_KeyPaneBuild500RowsOf1000Frames(benchmark::State& state) {
    SheetBench bench;
    for (auto _ : state) {
        bench.build();
        benchmark::DoNotOptimize(bench.pane.getEditorViews().data());
    }
    state.counters["rows"] = static_cast<double>(bench.pane.getEditorViews().size());
}
BENCHMARK(BM_KeyPaneBuild500RowsOf1000Frames)->Unit(benchmark::kMillisecond);

// One repaint of the pane as the window shows it; the slider's value sets
// the cell width (0: 5 points, about 220 cells a row in view; 100: 105).
void BM_KeyPaneRepaint(benchmark::State& state) {
    SheetBench bench;
    bench.pane.resize(1400, static_cast<int>(state.range(1)));
    bench.build();
    bench.pane.getZoomSlider()->setValue(static_cast<int>(state.range(0)));
    QCoreApplication::processEvents();
    // Synchronous, into the window's backing store, rows included.
    for (auto _ : state) {
        bench.pane.repaint();
    }
}
BENCHMARK(BM_KeyPaneRepaint)->Args({100, 400})->Args({0, 400})->Args({0, 1200})->Unit(benchmark::kMillisecond);

// One tick of a rubber band dragged from frame 0 of the top row to below the
// pane: every row of the sheet selects the cells under the band (frames 0 to
// 700), and the rows scroll by one step.
struct RubberBand {
    explicit RubberBand(SheetBench& bench) : pane(bench.pane) {
        EngineAppUtilities::setMainMode(2);
        bench.pane.setButtonStateReader([] { return true; });
        bench.build();
        bench.pane.getZoomSlider()->setValue(0);
        QCoreApplication::processEvents();
        const KnotEditorView* top = bench.pane.getEditorViews().front();
        const QPoint from = top->mapTo(&bench.pane, QPoint(301, 5));
        QMouseEvent press(QEvent::MouseButtonPress, from, bench.pane.mapToGlobal(QPointF(from)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&bench.pane, &press);
        to = QPointF(300.0 + 700.0 * top->getScale(), 100000.0);
        QMouseEvent move(QEvent::MouseMove, to, bench.pane.mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&bench.pane, &move);
    }
    KnotEditorHolderView& pane;
    QPointF to;
};

void BM_KeyPaneRubberBandTick(benchmark::State& state) {
    SheetBench bench;
    RubberBand band(bench);
    for (auto _ : state) {
        bench.pane.processMouseSelection();
    }
    size_t selected = 0;
    for (const KnotEditorView* row : bench.pane.getEditorViews()) {
        selected += static_cast<size_t>(row->selectedCellCount());
    }
    state.counters["rows"] = static_cast<double>(bench.pane.getEditorViews().size());
    state.counters["selected"] = static_cast<double>(selected);
}
BENCHMARK(BM_KeyPaneRubberBandTick)->Unit(benchmark::kMillisecond);

// The same band tested cell by cell, each cell mapped into the pane on its
// own (how a row hit-tested before the run search): the reference figure.
void BM_KeyPaneRubberBandTickCellByCell(benchmark::State& state) {
    SheetBench bench;
    RubberBand band(bench);
    for (auto _ : state) {
        for (KnotEditorView* row : bench.pane.getEditorViews()) {
            const float scroll = row->getRealScroll();
            int hits = 0;
            for (const auto& cell : row->getFrameCellData()) {
                const QRectF rect(QPointF(row->mapTo(&bench.pane, QPoint(static_cast<int>(cell.second + scroll), 0))),
                                  QSizeF(row->getScale(), row->height()));
                hits += rect.left() <= band.to.x() ? 1 : 0;
            }
            benchmark::DoNotOptimize(hits);
        }
    }
}
BENCHMARK(BM_KeyPaneRubberBandTickCellByCell)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
