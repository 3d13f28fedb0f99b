// Path look-ups as the path bone motor makes them: every joint of a chain asks
// the path for its position once per frame, over a whole bake.

#include "EngineCore/motors/bone/meshPathMotor.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// A 1,000-key path, keys 10 frames apart on a wave.
void makePath(meshPathMotor& path, int keyCount)
{
    for (int k = 0; k < keyCount; ++k) {
        const float f = static_cast<float>(10 * k);
        path.addKeyPoint(10 * k, glm::vec2(f, 20.f * std::sin(0.05f * f)));
    }
}

// 280 frames x 20 joints, each joint half a frame behind the one before.
void BM_PathBake(benchmark::State& state)
{
    const int keyCount = static_cast<int>(state.range(0));
    meshPathMotor path;
    makePath(path, keyCount);
    const std::vector<int32_t> frames = path.getPathFrames();
    const float span = static_cast<float>(frames.back() - 280 - 20);
    for (auto _ : state) {
        glm::vec2 sum(0.f);
        for (int frame = 0; frame < 280; ++frame) {
            // spread the bake along the whole path so every segment is searched
            const float base = span * static_cast<float>(frame) / 280.f;
            for (int joint = 0; joint < 20; ++joint) {
                sum += path.getPathPointAtTime(frames, base + 0.5f * static_cast<float>(joint) + 0.25f);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 280 * 20);
}
BENCHMARK(BM_PathBake)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
