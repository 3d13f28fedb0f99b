// The key pane on a large sheet: 500 rows (the keyed properties of FK
// motors) over a playback range of 1,000 frames. Building the rows
// happens whenever a motor joins the sheet; repainting happens on every
// played frame. Run offscreen.
#include "app/timeline/KnotEditorHolderView.h"
#include "app/timeline/KnotEditorView.h"
#include "app/timeline/SplineEditorHolderView.h"
#include "app/timeline/WinSplineControlsModule.h"

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/animation/interpolatorManager.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "tests/EngineCore/document/keyRows.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWindow>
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

// The curve pane in "All" mode: 20 rows of curves keyed every 10 frames over
// 1,000 frames, drawn into its NanoVG view's framebuffer as paintGL does
// (then glFinish so the GPU work counts; Qt's composition is not included). Arguments: zoom (100: cells 90 wide; 0: 15) and pane height
// (2200 shows all 20 rows; 600 is a timeline's size, about 5 rows in view). Needs an X display:
// QT_QPA_PLATFORM=xcb. Run one argument per process (--benchmark_filter):
// a second window of the same process may not be exposed.
void BM_CurvePaneRedrawAll20RowsOf1000Frames(benchmark::State& state) {
    if (QGuiApplication::platformName() != "xcb") {
        state.SkipWithError("needs an X display (QT_QPA_PLATFORM=xcb)");
        return;
    }
    keyrows::freshState(20);
    EngineAppUtilities::setMainMode(2);
    EngineAppUtilities::setPlaybackRange(0, kLastFrame);
    EngineAppUtilities::setCurrentFrame(500);
    SplineEditorHolderView pane(nullptr);
    pane.resize(1400, static_cast<int>(state.range(1)));
    // Argument -1: the same pane without rows, what the window costs alone.
    int rows = state.range(0) < 0 ? 20 : 0;
    for (int i = 0; rows < 20; ++i) {
        meshBonesMotor* motor = keyrows::addMotor(i, {0.f});
        for (const std::string& name : motor->getInterpolatorNames()) {
            if (rows < 20) {
                motor->setInterpolator(name, keyedCurve(i * 7 + rows));
                ++rows;
            } else {
                motor->removeInterpolator(name);
            }
        }
        pane.addInterpolateManager(motor);
    }
    pane.createEditorViews();
    pane.getViewModeCombo()->setCurrentIndex(1);
    pane.OnViewComboClick();
    pane.getZoomSlider()->setValue(static_cast<int>(std::max<int64_t>(0, state.range(0))));
    pane.show();
    // repaint() of a window the server has not exposed yet draws nothing.
    for (int wait = 0; wait < 200 && !(pane.windowHandle() && pane.windowHandle()->isExposed()); ++wait) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QCoreApplication::processEvents();
    NanoVGView* view = pane.getGLView();
    view->grabFramebuffer();
    view->makeCurrent();
    for (auto _ : state) {
        // What paintGL runs, into the view's own framebuffer.
        glBindFramebuffer(GL_FRAMEBUFFER, view->defaultFramebufferObject());
        pane.redraw();
        glFinish();
    }
    view->doneCurrent();
    state.counters["rows"] = static_cast<double>(pane.getControlsModule()->getEditors().size());
    EngineAppUtilities::setMainMode(0);
}
BENCHMARK(BM_CurvePaneRedrawAll20RowsOf1000Frames)->Args({100, 2200})->Args({0, 2200})->Args({-1, 2200})->Args({100, 600})->Args({0, 600})->Unit(benchmark::kMillisecond);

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
