#include "EngineCore/mesh/QuadTreeUtils.h"

#include <benchmark/benchmark.h>

#include <glm/common.hpp>

#include <algorithm>
#include <random>

using namespace QuadTreeUtils;

namespace {

// A 100 x 100 cell mesh over (0, 0)-(1000, 1000), two triangles a cell: 20,000
// triangle boxes, as a region's rest triangles.
std::vector<std::shared_ptr<Entity>> makeTriangles()
{
    std::vector<std::shared_ptr<Entity>> tris;
    const float cell = 10.f;
    int id = 0;
    for (int cy = 0; cy < 100; ++cy) {
        for (int cx = 0; cx < 100; ++cx) {
            const glm::vec2 a(cx * cell, cy * cell), b((cx + 1) * cell, cy * cell), c((cx + 1) * cell, (cy + 1) * cell),
                d(cx * cell, (cy + 1) * cell);
            for (auto tri : {std::vector<glm::vec2>{a, b, c}, std::vector<glm::vec2>{a, c, d}}) {
                glm::vec2 lo = tri[0], hi = tri[0];
                for (auto& p : tri) {
                    lo = glm::min(lo, p);
                    hi = glm::max(hi, p);
                }
                auto e = std::make_shared<Entity>(Rectangle(lo, hi - lo));
                e->getPts() = tri;
                e->setId(id++);
                tris.push_back(e);
            }
        }
    }
    return tris;
}

void runQueries(benchmark::State& state, int rootLevel)
{
    const auto tris = makeTriangles();
    QuadTree tree(rootLevel, Rectangle(0.f, 0.f, 1000.f, 1000.f));
    for (auto& t : tris) {
        tree.insert(t);
    }
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> pos(0.f, 1000.f);
    std::vector<Entity> queries;
    for (int i = 0; i < 20000; ++i) {
        queries.emplace_back(Rectangle(pos(rng), pos(rng), 0.0001f, 0.0001f));
    }
    std::vector<std::weak_ptr<Entity>> found;
    size_t total = 0;
    for (auto _ : state) {
        total = 0;
        for (const auto& q : queries) {
            found.clear();
            tree.retrieveInto(found, q);
            total += found.size();
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["candidates_per_query"] = static_cast<double>(total) / queries.size();
}

} // namespace

// 20,000 point queries over 20,000 triangles; level 3 is the root level the
// deform motors use, level 0 lets the tree split five times.
static void BM_QuadTreeQueries_RootLevel3(benchmark::State& state)
{
    runQueries(state, 3);
}
BENCHMARK(BM_QuadTreeQueries_RootLevel3)->Unit(benchmark::kMillisecond);

static void BM_QuadTreeQueries_RootLevel0(benchmark::State& state)
{
    runQueries(state, 0);
}
BENCHMARK(BM_QuadTreeQueries_RootLevel0)->Unit(benchmark::kMillisecond);

static void BM_QuadTreeBuild20000(benchmark::State& state)
{
    const auto tris = makeTriangles();
    for (auto _ : state) {
        QuadTree tree(3, Rectangle(0.f, 0.f, 1000.f, 1000.f));
        for (auto& t : tris) {
            tree.insert(t);
        }
        benchmark::DoNotOptimize(tree.hasNodes());
    }
}
BENCHMARK(BM_QuadTreeBuild20000)->Unit(benchmark::kMillisecond);
