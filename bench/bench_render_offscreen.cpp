// Read-back of a supersampled off-screen frame on the headless context: a
// 1280 x 720 target at factor 4 (5120 x 2880 rendered), reduced by the box
// filter. Reports frames per second; the box filter alone is measured beside
// it so its share of the frame shows.

#include "EngineCore/render/renderOffScreenObject.h"
#include "platform/gl/headlessGLContext.h"
#include "tests/support/testSupport.h"

#include <benchmark/benchmark.h>

namespace {

void offscreenReadBack(benchmark::State& state, bool readBack)
{
    vxtest::StdoutCapture quiet;
    headlessGLContext gl;
    if (!gl.create(64, 64)) {
        state.SkipWithError(gl.getError().c_str());
        return;
    }
    renderOffScreenObject target(1280, 720, true, 4);
    if (!target.isSupersampled() || !target.isReady()) {
        state.SkipWithError("the GL cannot hold a 5120 x 2880 target");
        return;
    }
    float shade = 0.f;
    for (auto _ : state) {
        glBindFramebuffer(GL_FRAMEBUFFER, target.getFrameBuffer());
        shade = shade > 0.9f ? 0.f : shade + 0.1f;
        glClearColor(shade, 0.5f, 1.f - shade, 1.f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (readBack) {
            benchmark::DoNotOptimize(target.readPixels());
        } else {
            target.downsample();
            benchmark::DoNotOptimize(target.getOutputPixels().data());
        }
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_OffscreenReadBack1280x720Factor4(benchmark::State& state)
{
    offscreenReadBack(state, true);
}
BENCHMARK(BM_OffscreenReadBack1280x720Factor4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OffscreenBoxFilterOnly1280x720Factor4(benchmark::State& state)
{
    offscreenReadBack(state, false);
}
BENCHMARK(BM_OffscreenBoxFilterOnly1280x720Factor4)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
