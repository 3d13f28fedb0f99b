// One frame of a large particle effect on the CPU: 10,000 particles stepped
// with two forces and swirl, then built into one strip of quads (as the
// particle entity does before its single draw call). No GL is involved.

#include "EngineCore/RenderEntities2ndGen/particleQuads.h"
#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/physics/basicForce.h"
#include "EngineCore/physics/particleSystem.h"

#include <benchmark/benchmark.h>

namespace {

struct particleFrameSetup {
    // forces is declared before system, so it is already built when its address reaches the
    // system's constructor.
    explicit particleFrameSetup(int count) : system(count, &forces)
    {
        // The fixed seed gives every run the same random particles.
        setRandomSeed(1000);
        forces.addForce(new constantForce(glm::vec2(0.f, -30.f)));
        forces.addForce(new pointAttractionForce(glm::vec2(0.f, 0.f), 50.f));
        system.randomizePositions(100, 100, false, glm::vec2(-200.f), glm::vec2(200.f));
        system.randomizeExtraValue(10, false, -2.f, 2.f);
        system.randomizeAngularVelocity(10, false, -90.f, 90.f);
        system.randomizeSize(10, false, 0.5f, 2.f);
        system.launchRandom(0, 360, 100, false, 300.f);
        system.setAlphaAndDelta(false, 1.f, -0.0001f);
    }

    forceManager forces;
    particleSystem system;
    // The quad buffers are reused on every iteration.
    particleQuadBuffers quads;
};

void particleStepAndQuads(benchmark::State& state)
{
    particleFrameSetup setup(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The system's state carries across iterations, so later frames step particles that
        // earlier frames already moved.
        setup.system.update(0.05f);
        const int vertices = buildParticleQuads(setup.system, setup.quads, nullptr, false, 10.f, 10.f, 0.f, 1.f, 1.f,
                                                1.f, nullptr, nullptr, nullptr);
        // Using the vertex count and the buffer pointer keeps the update and the build from being
        // optimised away.
        benchmark::DoNotOptimize(vertices);
        benchmark::DoNotOptimize(setup.quads.positions.data());
    }
    // This records iterations times particles, so the rate reads as particles per second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Without update the particles stay frozen, so this measures the quad build alone for comparison
// with the previous benchmark.
void particleQuadsOnly(benchmark::State& state)
{
    particleFrameSetup setup(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const int vertices = buildParticleQuads(setup.system, setup.quads, nullptr, false, 10.f, 10.f, 0.f, 1.f, 1.f,
                                                1.f, nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(vertices);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(particleStepAndQuads)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(particleQuadsOnly)->Arg(10000)->Unit(benchmark::kMillisecond);
