// Fitting sampled motion into Bezier keys: a 10,000-sample curve (a noisy
// swing such as a physics bake produces) at the tolerances of the default
// conversion detail (50) and of the finest one (100).

#include "EngineCore/animation/bezierCurveFit.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

std::vector<glm::vec2> makeSamples(int count)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> noise(-0.02f, 0.02f);
    std::vector<glm::vec2> samples;
    samples.reserve(static_cast<size_t>(count));
    for (int f = 0; f < count; ++f) {
        const float t = static_cast<float>(f);
        samples.emplace_back(t, 40.f * std::sin(t * 0.031f) * std::exp(-t * 0.0002f) + 5.f * std::sin(t * 0.17f) +
                                    noise(rng));
    }
    return samples;
}

void BM_FitTenThousandSamples(benchmark::State& state)
{
    const std::vector<glm::vec2> samples = makeSamples(10000);
    const bool fine = state.range(0) != 0;
    const float simplify = fine ? 0.001f : 0.01f;
    const double error = fine ? 0.01 : 0.2;
    size_t points = 0;
    for (auto _ : state) {
        std::vector<glm::vec2> keys = fitBezierKeysToSamples(samples, simplify, error);
        points = keys.size();
        benchmark::DoNotOptimize(keys.data());
    }
    state.counters["keys"] = static_cast<double>((points + 2) / 3);
}
BENCHMARK(BM_FitTenThousandSamples)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
