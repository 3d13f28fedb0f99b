#include "EngineCore/mesh/QuadTreeUtils.h"

#include <benchmark/benchmark.h>

#include <glm/common.hpp>

#include <algorithm>
#include <cmath>
#include <random>

using namespace QuadTreeUtils;

namespace {

// A side x side cell mesh over (0, 0)-(1000, 1000), two triangles a cell
// (100: 20,000 triangle boxes), as a region's rest triangles.
std::vector<std::shared_ptr<Entity>> makeTriangles(int side = 100)
{
    std::vector<std::shared_ptr<Entity>> tris;
    const float cell = 1000.f / side;
    int id = 0;
    for (int cy = 0; cy < side; ++cy) {
        for (int cx = 0; cx < side; ++cx) {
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

// 20,000 random point queries, per benchmark iteration: ask(found, query)
// appends a query's answers to `found` (weak references or ids).
template <class Query, class List, class Ask>
void timeQueries(benchmark::State& state, Ask ask)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> pos(0.f, 1000.f);
    std::vector<Query> queries;
    for (int i = 0; i < 20000; ++i) {
        queries.emplace_back(Rectangle(pos(rng), pos(rng), 0.0001f, 0.0001f));
    }
    List found;
    size_t total = 0;
    for (auto _ : state) {
        total = 0;
        for (const auto& q : queries) {
            found.clear();
            ask(found, q);
            total += found.size();
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["candidates_per_query"] = static_cast<double>(total) / queries.size();
    state.counters["per_query"] = benchmark::Counter(static_cast<double>(state.iterations()) * queries.size(),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void queryTree(benchmark::State& state, const QuadTree& tree)
{
    timeQueries<Entity, std::vector<std::weak_ptr<Entity>>>(
        state, [&tree](std::vector<std::weak_ptr<Entity>>& found, const Entity& q) { tree.retrieveInto(found, q); });
}

void runQueries(benchmark::State& state, int rootLevel)
{
    const auto tris = makeTriangles();
    QuadTree tree(rootLevel, Rectangle(0.f, 0.f, 1000.f, 1000.f));
    for (auto& t : tris) {
        tree.insert(t);
    }
    queryTree(state, tree);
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

// Building a tree of 5k to 320k triangles (root level 3, as the deform motors
// use), then 20,000 point queries on it: "before" inserts the triangles one by
// one under the fixed level limit, "after" builds the tree in one pass with
// its depth following the count. Both find the same triangles.
namespace {

int sideFor(int64_t triangles)
{
    return static_cast<int>(std::lround(std::sqrt(static_cast<double>(triangles) / 2.0)));
}

void fillTree(QuadTree& tree, const std::vector<std::shared_ptr<Entity>>& tris, bool after)
{
    if (after) {
        tree.build(tris);
    } else {
        for (auto& t : tris) {
            tree.insert(t);
        }
    }
}

void BM_QuadTreeBuildByCount(benchmark::State& state)
{
    const auto tris = makeTriangles(sideFor(state.range(0)));
    for (auto _ : state) {
        QuadTree tree(3, Rectangle(0.f, 0.f, 1000.f, 1000.f));
        fillTree(tree, tris, state.range(1) != 0);
        benchmark::DoNotOptimize(tree.hasNodes());
    }
    state.counters["triangles"] = static_cast<double>(tris.size());
    state.SetLabel(state.range(1) ? "after" : "before");
}

// The same 20,000 queries answered as entity ids (retrieveIdsInto), which
// reads no weak reference: beside BM_QuadTreeQueriesByCount's "after" tree.
void BM_QuadTreeIdQueriesByCount(benchmark::State& state)
{
    const auto tris = makeTriangles(sideFor(state.range(0)));
    QuadTree tree(3, Rectangle(0.f, 0.f, 1000.f, 1000.f));
    tree.build(tris);
    timeQueries<Rectangle, std::vector<int32_t>>(
        state, [&tree](std::vector<int32_t>& found, const Rectangle& q) { tree.retrieveIdsInto(found, q); });
    state.counters["triangles"] = static_cast<double>(tris.size());
}

void BM_QuadTreeQueriesByCount(benchmark::State& state)
{
    const auto tris = makeTriangles(sideFor(state.range(0)));
    QuadTree tree(3, Rectangle(0.f, 0.f, 1000.f, 1000.f));
    fillTree(tree, tris, state.range(1) != 0);
    queryTree(state, tree);
    state.counters["triangles"] = static_cast<double>(tris.size());
    state.SetLabel(state.range(1) ? "after" : "before");
}

} // namespace

BENCHMARK(BM_QuadTreeBuildByCount)
    ->ArgNames({"triangles", "after"})
    ->ArgsProduct({{5000, 20000, 80000, 320000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuadTreeQueriesByCount)
    ->ArgNames({"triangles", "after"})
    ->ArgsProduct({{5000, 20000, 80000, 320000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuadTreeIdQueriesByCount)
    ->ArgNames({"triangles"})
    ->Args({5000})
    ->Args({20000})
    ->Args({80000})
    ->Args({320000})
    ->Unit(benchmark::kMillisecond);
