// BM_IdleModuleHostSecond: one second of the real 60 Hz ticker over a module
// host of 1920 x 1200 whose module (a list box of 40 rows in a dialog over
// its scene, drawn through its 1920 x 1200 off-screen target) does not
// change. Arg 0 draws on every refresh (as before redraw on change), arg 1
// only on change. "gui_cpu_ms" is the GUI thread's CPU time in that second,
// "process_cpu_ms" the whole process's (the GL driver's threads included),
// "frames" the frames drawn. The two runs alternate.
#include "app/glviews/BaseOpenGLRenderView.h"
#include "app/glviews/GLViewTicker.h"
#include "app/modules/VXBaseProcessModule.h"
#include "tests/app/modules/listDialog.h"
#include "tests/support/testSupport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

class IdleModule : public VXBaseProcessModule {
protected:
    void initScreen() override {
        setBackgroundColour(0.2f, 0.2f, 0.2f, 1.f);
        screen = new nanogui::ScreenX();
        screen->initializeContext(nvg_context);
        screen->setSize({1920, 1200});
        std::vector<std::string> rows;
        for (int i = 0; i < 40; ++i) {
            rows.push_back("Region " + std::to_string(i));
        }
        (new vxtest::ListDialog(screen.get(), {300, 400}, 3, rows))->setup();
    }
};

double cpuMs(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void BM_IdleModuleHostSecond(benchmark::State& state) {
    const bool onChangeOnly = state.range(0) != 0;
    vxtest::StdoutCapture quiet;
    BaseOpenGLRenderView view("ModuleHost", [] { return std::make_unique<IdleModule>(); }, {});
    view.resize(1920, 1200);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) {
        state.SkipWithError("the view was not exposed");
        return;
    }
    view.setActive(true);
    view.setAlwaysRedraw(!onChangeOnly);
    // Made and settled before the measured second.
    GLViewTicker::shared().setTimerEnabled(true);
    QTest::qWait(500);
    double guiMs = 0.0;
    double processMs = 0.0;
    int frames = 0;
    for (auto _ : state) {
        const int framesBefore = view.drawnFrameCount();
        const double gui0 = cpuMs(CLOCK_THREAD_CPUTIME_ID);
        const double process0 = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
        guiMs = cpuMs(CLOCK_THREAD_CPUTIME_ID) - gui0;
        processMs = cpuMs(CLOCK_PROCESS_CPUTIME_ID) - process0;
        frames = view.drawnFrameCount() - framesBefore;
    }
    GLViewTicker::shared().setTimerEnabled(false);
    state.counters["gui_cpu_ms"] = guiMs;
    state.counters["process_cpu_ms"] = processMs;
    state.counters["frames"] = frames;
}
BENCHMARK(BM_IdleModuleHostSecond)
    ->Arg(0)
    ->Arg(1)
    ->Arg(0)
    ->Arg(1)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace
