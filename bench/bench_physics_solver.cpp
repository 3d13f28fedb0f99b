// Position-based solver on a soft-body sized mesh: a 40 x 25 lattice (1,000
// points) with edge and both diagonal springs (3,807), the top row pinned, 20
// projection passes per step.

#include "EngineCore/physics/pPhysicsParticleBody.h"
#include "EngineCore/physics/pPhysicsSolver.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

std::unique_ptr<pPhysics::solver> makeMeshSolver(bool withBody)
{
    const int cols = 40, rows = 25;
    auto s = std::make_unique<pPhysics::solver>();
    auto& ps = s->getParticles();
    // The reserve comes before any particle is added so the pointers that at() hands to the
    // springs and pins stay valid; a reallocation while the grid is filled would leave them
    // pointing at freed storage.
    ps.reserve(cols * rows);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) {
            ps.emplace_back(glm::vec2(4.f * x, 4.f * y));
        }
    }
    // Particles are stored row by row, so (x, y) is ps[y * 40 + x]; for example (3, 2) is index
    // 83.
    auto at = [&](int x, int y) { return &ps[y * cols + x]; };
    auto spring = [&](pPhysics::particle* a, pPhysics::particle* b) {
        auto* c = new pPhysics::springConstraint(a, b);
        c->stiffness = 0.8f;
        s->addConstraint(c);
    };
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) {
            if (x + 1 < cols) spring(at(x, y), at(x + 1, y));
            if (y + 1 < rows) spring(at(x, y), at(x, y + 1));
            // Each cell adds both crossing diagonals, giving 39 * 25 horizontal + 40 * 24 vertical
            // + 2 * 39 * 24 diagonal = 975 + 960 + 1872 = 3807 springs.
            if (x + 1 < cols && y + 1 < rows) {
                spring(at(x, y), at(x + 1, y + 1));
                spring(at(x + 1, y), at(x, y + 1));
            }
        }
    }
    // Row rows - 1 is the one at y = 96; each of its 40 particles is held at the position it has
    // now.
    for (int x = 0; x < cols; ++x) {
        s->addPosConstraint(new pPhysics::posConstraint(at(x, rows - 1), at(x, rows - 1)->position));
    }
    if (withBody) {
        // The index list covers every particle, 0 to 999, and the body reads positions through the
        // pointer to ps.
        std::vector<int> all(ps.size());
        for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
        s->addParticleBody(new pPhysics::particleBody(all, &ps, 3));
    }
    s->prepare();
    return s;
}

void BM_SolverMeshStep(benchmark::State& state)
{
    // The solver is built once, outside the timed loop, so each iteration advances the same
    // evolving state by 1/24 s.
    auto s = makeMeshSolver(state.range(0) != 0);
    for (auto _ : state) {
        s->step(1.f / 24.f);
        benchmark::DoNotOptimize(s->getParticles()[0].position);
    }
    state.counters["constraints"] = static_cast<double>(s->constraints.size());
    state.SetItemsProcessed(state.iterations());
}

} // namespace

// 0: springs and pins only; 1: plus a 3 x 3 shape-matched body over all points
BENCHMARK(BM_SolverMeshStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
