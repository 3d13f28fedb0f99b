// The key pane on a large sheet: 500 rows (100 motors of five keyed
// properties) over a playback range of 1,000 frames. Building the rows
// happens whenever a motor joins the sheet; repainting happens on every
// played frame. Run offscreen.
#include "app/timeline/KnotEditorHolderView.h"
#include "app/timeline/KnotEditorView.h"

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/animation/interpolatorManager.h"
#include "EngineCore/document/EngineAppUtilities.h"

#include <QApplication>
#include <QSlider>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kMotors = 100;
constexpr int kPropertiesPerMotor = 5;
constexpr int kLastFrame = 999;

// Five properties keyed every 10 frames over the whole range.
std::unique_ptr<interpolatorManager> makeMotor(int index) {
    auto motor = std::make_unique<interpolatorManager>();
    for (int p = 0; p < kPropertiesPerMotor; ++p) {
        auto curve = std::make_unique<bezierPathSplineInterpolator>(0.f, float(index));
        for (int frame = 10; frame <= kLastFrame; frame += 10) {
            curve->setKeyValue(float(frame), float((frame + p) % 17));
        }
        curve->rebuildFrameTable();
        char name[32];
        std::snprintf(name, sizeof name, "prop_%d", p);
        motor->setInterpolator(name, std::move(curve));
    }
    return motor;
}

struct SheetBench {
    SheetBench() {
        EngineAppUtilities::resetDocumentState();
        EngineAppUtilities::setPlaybackRange(0, kLastFrame);
        EngineAppUtilities::setCurrentFrame(500);
        for (int i = 0; i < kMotors; ++i) {
            motors.push_back(makeMotor(i));
        }
        pane.resize(1400, 400);
        pane.show();
    }
    void build() {
        pane.clearInterpolateManagers();
        for (const auto& motor : motors) {
            pane.addInterpolateManager(motor.get());
        }
        pane.createEditorViews();
    }
    std::vector<std::unique_ptr<interpolatorManager>> motors;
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
