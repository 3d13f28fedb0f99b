// Warp motors: binding a 5,000-point region to the 20,480 triangles of the
// warp sphere (run once per bake per warped region; the plain scan is about
// 10^8 triangle tests), transforming the sphere's 10,242 points (once per
// frame), and a 240-frame bake of a 3,000-point character with and without a
// warp motor over 1,200 of its points. The bake counters give the warp cache's
// size and the process's peak resident memory after the run.

#include "EngineCore/Utilities/MeshCoords.h"
#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/motors/deform/RegionMeshWarp.h"
#include "EngineCore/motors/deform/meshBoneUtil_warp.h"
#include "tests/EngineCore/motors/deform/warpTestSupport.h"
#include "tests/support/testSupport.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <limits>

namespace {

// 50 x 100 points over a box a little wider than the sphere's outline, so
// both kinds of choice occur (inside a triangle, nearest triangle).
struct bindScene {
    std::vector<glm::vec2> pts = warptest::lattice({-260.f, -240.f}, {250.f, 255.f}, 50, 100);
    warptest::regionFixture region{pts};
    std::vector<float> points = warptest::flatPoints(pts);
    meshSceneGraph::meshObject sphere;

    bindScene()
    {
        sphere.makeIcosphere(5);
        sphere.setMeshScale(glm::vec3(200.f));
        sphere.setMeshRotate({10.f, 25.f, 0.f});
        sphere.updateTransform();
    }
};

void BM_BindRegion5000Points(benchmark::State& state)
{
    bindScene scene;
    for (auto _ : state) {
        RegionMeshWarp::RegionMeshBind bind(scene.region.get(), &scene.sphere);
        bind.setPoints(scene.points.data());
        bind.bind();
        benchmark::DoNotOptimize(bind.getBindings().data());
    }
    state.counters["triangles"] = scene.sphere.getTriangleCount();
    state.counters["points"] = static_cast<double>(scene.pts.size());
}
BENCHMARK(BM_BindRegion5000Points)->Unit(benchmark::kMillisecond);

// The same choice as the plain scan over every triangle, for comparison.
void BM_BindRegion5000PointsPlainScan(benchmark::State& state)
{
    bindScene scene;
    std::vector<std::array<glm::vec3, 3>> triangles;
    for (int t = 0; t < scene.sphere.getTriangleCount(); ++t)
        triangles.push_back(scene.sphere.getTrianglePoints(t));
    for (auto _ : state) {
        int32_t sum = 0;
        for (size_t i = 0; i < scene.pts.size(); ++i) {
            const glm::vec3 q(scene.pts[i], 1.f);
            float best = std::numeric_limits<float>::max();
            int32_t chosen = 0;
            for (int32_t t = 0; t < static_cast<int32_t>(triangles.size()); ++t) {
                const auto& p = triangles[t];
                const float s = (p[2].y - p[0].y) * (p[1].x - p[0].x) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
                if (!(s <= 0.f))
                    continue;
                if (MeshCoords::isPtInTriangle(glm::vec2(p[0]), glm::vec2(p[1]), glm::vec2(p[2]), glm::vec2(q))) {
                    chosen = t;
                    break;
                }
                const float d = MeshCoords::ptTriangleDistance(q, p[0], p[1], p[2]);
                if (best > d) {
                    best = d;
                    chosen = t;
                }
            }
            sum += chosen;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_BindRegion5000PointsPlainScan)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_UpdateTransform10242Points(benchmark::State& state)
{
    meshSceneGraph::meshObject sphere;
    sphere.makeIcosphere(5);
    sphere.setMeshScale(glm::vec3(200.f));
    float angle = 0.f;
    for (auto _ : state) {
        sphere.setRotate({angle, 2.f * angle, 0.f});
        angle += 1.f;
        sphere.updateTransform();
        benchmark::DoNotOptimize(sphere.getTransformedPoints().data());
    }
    state.counters["points"] = static_cast<double>(sphere.getPoints().size());
}
BENCHMARK(BM_UpdateTransform10242Points)->Unit(benchmark::kMicrosecond);

// A deform motor writing a moving ripple into its region's local
// displacements, standing in for a flap.
class rippleMotor : public meshDeformMotor {
public:
    void run() override
    {
        const float t = manager ? manager->getTime() : 0.f;
        std::vector<glm::vec2>& list = region->getLocalDisplacements();
        for (size_t i = 0; i < list.size(); ++i)
            list[i] += glm::vec2(0.f, 2.f * std::sin(0.1f * static_cast<float>(i) + 6.f * t));
    }
    void dataPrepareWrite(rapidjson::Document& doc) override { setType("rippleMotor"); }
};

double peakResidentMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// 10 regions of 300 points, ripples on regions 0 to 5; with a warp motor
// (the installed sphere, turning about y) over regions 0 to 3.
void BM_Bake240Frames(benchmark::State& state)
{
    const bool withWarp = state.range(0) != 0;
    warptest::posedCharacter c(10, 300);
    meshDeformMotorManager deform;
    for (int r = 0; r < 6; ++r) {
        auto motor = std::make_unique<rippleMotor>();
        motor->setupForRegion(c.region(r), &c.composition.getBonesMap());
        deform.addMotor(std::move(motor));
    }
    meshWarpMotorManager warp;
    if (withWarp) {
        vxtest::StdoutCapture quiet;
        std::string error;
        meshBoneUtil::installWarpMotor(&warp, "meshSphereWarpMotor", error, 0.f);
        meshWarpMotor* motor = warp.getMotors().back().get();
        motor->setMeshTranslate({150.f, 5.f, 0.f});
        motor->setMeshScale(glm::vec3(150.f));
        auto* track = static_cast<bezierPathSplineInterpolator*>(motor->getInterpolator("RotateY"));
        track->setKeyValue(239.f, 90.f);
        track->rebuildFrameTable();
        for (int r = 0; r < 4; ++r)
            motor->addRegion(c.region(r));
    }
    meshDisplacementCacheManager cache;
    for (auto _ : state) {
        warptest::bakeClip(c, deform, warp, 0, 239, cache);
        benchmark::DoNotOptimize(cache.getCacheTable().data());
    }
    size_t cacheBytes = 0;
    for (const auto& entry : warp.getRegionPointCache())
        cacheBytes += (entry.second.skinnedFrames.size() + entry.second.deformedFrames.size()) *
                      static_cast<size_t>(entry.second.floatCount) * sizeof(float);
    state.counters["warp_cache_MB"] = static_cast<double>(cacheBytes) / (1024.0 * 1024.0);
    state.counters["peak_rss_MB"] = peakResidentMB();
}
BENCHMARK(BM_Bake240Frames)->Arg(0)->Arg(1)->ArgName("warp")->Unit(benchmark::kMillisecond);

} // namespace
