// Rigid-body world at 8 sub-steps: 20 particle bodies of 500 particles and 50
// boxes dropped onto a ground, stepped once per frame.

#include "EngineCore/physics/basicParticlesBody.h"
#include "EngineCore/physics/baseBody.h"
#include "EngineCore/physics/bodyManager.h"

#include "EngineCore/animation/engineUtil.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

std::unique_ptr<bodyManager> makeWorld()
{
    // The seed is set before any body is made, so the random particle positions and velocities
    // repeat from run to run.
    setRandomSeed(1000);
    auto world = std::make_unique<bodyManager>(-400.f, -200.f, 400.f, 600.f, 0.f, -100.f, 100.f);
    world->subSteps = 8;
    auto* ground = new basicStaticBody(0, true, glm::vec2(0.f, -10.f), 0.f, 800.f, 20.f, 0.5f, 0.f);
    world->addBody(ground);
    ground->createStaticSimulationBody();
    for (int i = 0; i < 50; ++i) {
        // Boxes start at x = -250 and step 10, so the last is at 240; heights cycle through 20 + 6
        // * (i % 7), so i = 9 starts at y = 32, and each box's angle grows by 0.1.
        auto* box = new basicDynamicBody(1, true, glm::vec2(-250.f + 10.f * i, 20.f + 6.f * (i % 7)), 0.1f * i, 6.f,
                                         4.f, 0.4f, 0.1f, 0.05f, 0.05f);
        world->addBody(box);
        box->createSimulationBody(false, 1.f, 10.f);
    }
    for (int i = 0; i < 20; ++i) {
        auto* particles = new basicParticlesBody(2, 500, glm::vec2(0.f), 0.f);
        world->addBody(particles);
        particles->setRandomParticlePositions(50, 50, glm::vec2(-300.f, 0.f), glm::vec2(300.f, 400.f));
        particles->setRandomParticleVelocities(0, 360, 100, 200.f, 10.f);
        // The wrap box uses the same numbers as the first four world constructor arguments.
        particles->setParticleLife(1.f, 0.f);
        particles->wrapParticles = true;
        particles->wrapMin = glm::vec2(-400.f, -200.f);
        particles->wrapMax = glm::vec2(400.f, 600.f);
        // Every particle system points at the one gravity forces object, which the world keeps
        // owning.
        particles->getParticleSystem()->forces = world->gravityForces.get();
    }
    return world;
}

void BM_WorldStep(benchmark::State& state)
{
    auto world = makeWorld();
    for (auto _ : state) {
        world->step();
        // The bodies counter is read after the last cleanup, so it shows how many bodies remain at
        // the end.
        world->cleanupBodies();
    }
    state.counters["bodies"] = static_cast<double>(world->bodies.size());
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_WorldStep)->Unit(benchmark::kMicrosecond);
