// One animate-view frame of the posed character: update (pose from the baked
// caches, then skin every region) of a synthetic character of 10,000 points,
// 20,000 triangles, 80 bones and 40 regions, with fast (per-point bone lists)
// and full (every bone of the map) skinning, without ghosts and with 3 + 3
// ghost frames. The update runs on the calling thread alone. A last benchmark
// draws the same frame on the headless context (llvmpipe).
//
// "allocs_per_frame" counts the heap allocations of one update once warm
// (operator new of the whole program is counted while a frame is measured).

#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshBoneCacheManager.h"
#include "EngineCore/mesh/meshBoneRenderManager.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "EngineCore/mesh/meshTriPackage.h"
#include "EngineCore/render/renderManager.h"
#include "EngineCore/render/renderPoseMeshEntity.h"
#include "EngineCore/render/shaderManager.h"
#include "EngineCore/render/textureUtil.h"
#include "platform/gl/headlessGLContext.h"
#include "tests/support/testSupport.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {
std::atomic<bool> countAllocations{false};
std::atomic<long> allocationCount{0};
} // namespace

// The replacements pair malloc with free; GCC cannot tell that they replace
// the global pair and warns where it inlines them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    if (countAllocations.load(std::memory_order_relaxed))
        allocationCount.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

constexpr int kArms = 8;
constexpr int kBonesPerArm = 10;  // the first arm's first bone is the root: 80 bones
constexpr int kRegions = 40;
constexpr int kCols = 25;  // 25 x 10 = 250 points a region
constexpr int kRows = 10;
constexpr int kFrames = 48;
constexpr float kBoneLength = 40.f;

glm::vec4 pt(const glm::vec2& p) { return glm::vec4(p, 0.f, 1.f); }

// Eight arms of ten bones radiating from the origin (the root is the first
// arm's first bone; the other arms hang from it). Region r lies along arm
// r % 8 over bones 2k, 2k+1 (k = r / 8), each point weighed on those two and
// on the arm's first bone.
struct syntheticCharacter {
    std::unique_ptr<meshBone> root;
    std::vector<meshBone*> bones;  // arm a, bone i at a * 10 + i
    std::vector<std::unique_ptr<meshTriPackage>> packages;
    std::unique_ptr<meshSimpleRenderRig> rig;

    glm::vec2 armDir(int a) const
    {
        const float angle = 6.2831853f * static_cast<float>(a) / kArms;
        return glm::vec2(std::cos(angle), std::sin(angle));
    }

    syntheticCharacter()
    {
        root = std::make_unique<meshBone>("bone_0_0", pt(glm::vec2(0.f)), pt(armDir(0) * kBoneLength));
        root->computeRestParentTransforms();
        bones.assign(kArms * kBonesPerArm, nullptr);
        bones[0] = root.get();
        for (int a = 0; a < kArms; ++a) {
            for (int i = (a == 0 ? 1 : 0); i < kBonesPerArm; ++i) {
                meshBone* parent = i == 0 ? root.get() : bones[a * kBonesPerArm + i - 1];
                const glm::vec2 s = armDir(a) * (kBoneLength * static_cast<float>(i));
                auto* bone = new meshBone("bone_" + std::to_string(a) + "_" + std::to_string(i), pt(s),
                                          pt(s + armDir(a) * kBoneLength), parent->getRestWorldMat());
                parent->addChild(bone);
                root->computeRestParentTransforms();
                bones[a * kBonesPerArm + i] = bone;
            }
        }
        for (int r = 0; r < kRegions; ++r) {
            const int a = r % kArms;
            const int k = r / kArms;
            const glm::vec2 dir = armDir(a);
            const glm::vec2 across(-dir.y, dir.x);
            std::vector<glm::vec2> points;
            for (int row = 0; row < kRows; ++row) {
                for (int col = 0; col < kCols; ++col) {
                    const float along = kBoneLength * (2.f * k + 2.f * col / (kCols - 1));
                    points.push_back(dir * along + across * (3.f * row - 13.5f));
                }
            }
            // The grid's 432 triangles, then its first 68 again (a second
            // layer over part of the region, as overlapping sub-meshes give),
            // so 250 points carry 500 triangles without long slivers.
            std::vector<int32_t> indices;
            for (int row = 0; row + 1 < kRows; ++row) {
                for (int col = 0; col + 1 < kCols; ++col) {
                    const int32_t p00 = row * kCols + col;
                    const int32_t p01 = p00 + 1;
                    const int32_t p10 = p00 + kCols;
                    const int32_t p11 = p10 + 1;
                    indices.insert(indices.end(), {p00, p01, p11, p00, p11, p10});
                }
            }
            const size_t gridIndices = indices.size();
            for (size_t i = 0; indices.size() < 3 * 500; ++i)
                indices.push_back(indices[i % gridIndices]);
            auto package = std::make_unique<meshTriPackage>("region_" + std::to_string(r), points, indices,
                                                            glm::vec2(1.f / 1024.f), false);
            package->setTagId(r + 1);
            std::vector<float> w0(points.size()), w1(points.size()), wBase(points.size(), 0.2f);
            for (size_t p = 0; p < points.size(); ++p) {
                const float s = static_cast<float>(p % kCols) / (kCols - 1);
                w0[p] = 1.f - s;
                w1[p] = s;
            }
            const int b0 = a * kBonesPerArm + 2 * k;
            package->getWeights(bones[b0]->getName()) = w0;
            package->getWeights(bones[b0 + 1]->getName()) = w1;
            if (k > 0)
                package->getWeights(bones[a * kBonesPerArm]->getName()) = wBase;
            packages.push_back(std::move(package));
        }
        std::vector<meshTriPackage*> list;
        for (auto& package : packages)
            list.push_back(package.get());
        rig = std::make_unique<meshSimpleRenderRig>(list, root.get());
    }
    ~syntheticCharacter() { root->deleteChildren(); }

    // Every bone of an arm turned a little more than its parent, per frame.
    void poseFrame(int f)
    {
        for (int a = 0; a < kArms; ++a) {
            glm::vec2 start(0.f);
            float angle = 6.2831853f * static_cast<float>(a) / kArms;
            for (int i = 0; i < kBonesPerArm; ++i) {
                angle += 0.05f * std::sin(0.2f * f + 0.3f * i + a);
                const glm::vec2 end = start + kBoneLength * glm::vec2(std::cos(angle), std::sin(angle));
                meshBone* bone = bones[a * kBonesPerArm + i];
                if (a == 0 || i > 0) {
                    bone->setWorldStartPt(pt(start));
                    bone->setWorldEndPt(pt(end));
                }
                start = end;
            }
        }
    }

    void setUp(renderPoseMeshEntity& entity, bool fast, int ghostsEachWay)
    {
        meshBoneRenderManager builder;
        builder.addComposition(rig.get());
        entity.initFromBoneComposition(&builder, false, true);
        meshRenderBoneComposition* composition = entity.getRenderCompositions().front();
        meshBoneCacheManager* cache = entity.getBoneCacheManager();
        cache->init(0, kFrames - 1);
        for (int f = 0; f < kFrames; ++f) {
            poseFrame(f);
            cache->makeCacheAtTime(f, composition->getBonesMap());
        }
        composition->resetToWorldRestPts();
        entity.setUseFastSkinning(fast);
        entity.setupGhosting(ghostsEachWay, ghostsEachWay, 1);
        entity.setGhostingEnabled(true);
    }
};

// Frames between 4 and 43 with a fractional part, so every ghost is in range
// and the caches blend two frames.
float frameTime(long i) { return 4.f + static_cast<float>(i % 40) + 0.5f; }

void updateFrames(benchmark::State& state, bool fast, int ghosts)
{
    syntheticCharacter character;
    renderPoseMeshEntity entity(nullptr, nullptr);
    character.setUp(entity, fast, ghosts);
    for (long i = 0; i < 4; ++i) {
        entity.setCurrentTime(frameTime(i));
        entity.update(nullptr);
    }
    allocationCount = 0;
    countAllocations = true;
    entity.setCurrentTime(frameTime(5));
    entity.update(nullptr);
    countAllocations = false;
    const long allocations = allocationCount.load();

    long i = 0;
    for (auto _ : state) {
        entity.setCurrentTime(frameTime(i++));
        entity.update(nullptr);
        benchmark::DoNotOptimize(entity.getRenderPoints()[0]);
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocations);
    state.counters["points"] = entity.getNumPoints();
    state.counters["triangles"] = entity.getNumIndices() / 3;
    state.counters["bones"] = static_cast<double>(entity.getRenderCompositions().front()->getBonesMap().size());
    state.counters["regions"] = static_cast<double>(entity.getRenderCompositions().front()->getRegions().size());
}

void BM_posedCharacter_UpdateFast(benchmark::State& state) { updateFrames(state, true, 0); }
void BM_posedCharacter_UpdateFastGhosts3And3(benchmark::State& state) { updateFrames(state, true, 3); }
void BM_posedCharacter_UpdateFull(benchmark::State& state) { updateFrames(state, false, 0); }
void BM_posedCharacter_UpdateFullGhosts3And3(benchmark::State& state) { updateFrames(state, false, 3); }
BENCHMARK(BM_posedCharacter_UpdateFast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_posedCharacter_UpdateFastGhosts3And3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_posedCharacter_UpdateFull)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_posedCharacter_UpdateFullGhosts3And3)->Unit(benchmark::kMillisecond);

// The whole frame on the headless context: update, then the ghosts and the
// character drawn (unlit), the character's 1024 x 1024 units into a square
// target of the given side in pixels.
void drawFrames(benchmark::State& state, int ghosts)
{
    vxtest::StdoutCapture quiet;
    headlessGLContext gl;
    const int side = static_cast<int>(state.range(0));
    if (!gl.create(side, side)) {
        state.SkipWithError(gl.getError().c_str());
        return;
    }
    const renderRect screen{0.f, 0.f, static_cast<float>(side), static_cast<float>(side)};
    const renderRect view{-512.f, -512.f, 512.f, 512.f};
    renderManager manager(screen, view, view);
    // Every view's game object turns the depth test off.
    manager.depthTestEnabled = false;
    shaderProgram* mainProgram = manager.loadShaderProgramFromFiles("base_texture_colour_vary_vshader",
                                                                    "base_texture_colour_vary_ambient_fshader");
    shaderProgram* ghostProgram = manager.loadShaderProgramFromFiles("base_texture_colour_vary_vshader",
                                                                     "base_texture_colour_luminance_fshader");
    if (!mainProgram || !ghostProgram) {
        state.SkipWithError("shader resources not found");
        return;
    }
    manager.shaders->buildAllIfNeeded();
    std::unique_ptr<textureObject> texture = createBlankTexture();
    syntheticCharacter character;
    auto owned = std::make_unique<renderPoseMeshEntity>(mainProgram, texture.get());
    renderPoseMeshEntity* entity = owned.get();
    character.setUp(*entity, true, ghosts);
    entity->setGhostShaderProgram(ghostProgram);
    manager.addRenderEntity(std::move(owned));
    long i = 0;
    auto frame = [&] {
        entity->setCurrentTime(frameTime(i++));
        glBindFramebuffer(GL_FRAMEBUFFER, gl.getFramebuffer());
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        manager.drawPass(nullptr, gl.getFramebuffer());
        glFinish();
    };
    // The driver compiles its shader variants at the first draws.
    for (int warm = 0; warm < 3; ++warm)
        frame();
    for (auto _ : state)
        frame();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_posedCharacter_DrawFrameFast(benchmark::State& state) { drawFrames(state, 0); }
void BM_posedCharacter_DrawFrameFastGhosts3And3(benchmark::State& state) { drawFrames(state, 3); }
BENCHMARK(BM_posedCharacter_DrawFrameFast)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_posedCharacter_DrawFrameFastGhosts3And3)
    ->Arg(512)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
