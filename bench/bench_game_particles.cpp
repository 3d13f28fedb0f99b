// The swarm behaviour compares every particle with every other one, so its
// step grows with the square of the particle count; the other behaviours are
// linear (the wind noise is measured beside it for scale).

#include "EngineCore/game/particleBehaviours.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

std::vector<particleRecord> scatteredParticles(int count)
{
    setRandomSeed(1000);
    std::vector<particleRecord> particles(static_cast<size_t>(count));
    for (particleRecord& p : particles) {
        p.position = glm::vec2(static_cast<float>(randomRange(0, 400)), static_cast<float>(randomRange(0, 400)));
        p.velocity = glm::vec2(static_cast<float>(randomRange(-10, 10)), static_cast<float>(randomRange(-10, 10)));
    }
    return particles;
}

void swarmUpdate(benchmark::State& state)
{
    std::vector<particleRecord> particles = scatteredParticles(static_cast<int>(state.range(0)));
    particleSystemSwarmAI swarm(particles, 0.2f, 1.f, 0.05f);
    swarm.alignmentWeight = 0.5f;
    swarm.targetWeight = 1.f;
    swarm.target = glm::vec2(200.f, 200.f);
    swarm.separationWeight = 2.f;
    swarm.neighbourRadius = 10.f;
    for (auto _ : state) {
        swarm.update(particles);
        benchmark::DoNotOptimize(particles.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void windNoiseUpdate(benchmark::State& state)
{
    std::vector<particleRecord> particles = scatteredParticles(static_cast<int>(state.range(0)));
    particlesSystemWindNoiseAI wind(glm::vec2(0.f), glm::vec2(400.f), 5.f, 0.1f, 5.f, 0.1f, 0.2f, 0.1f);
    for (auto _ : state) {
        wind.update(particles);
        benchmark::DoNotOptimize(particles.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(swarmUpdate)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(windNoiseUpdate)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
