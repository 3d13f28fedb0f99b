/*
 * Tests of the animation bake on the rig from bakeTestRig.h. Each test builds a character, bakes a
 * frame range through character::bake or bakeAnimationCaches, then checks the four caches' ready
 * flags and values. snapshot flattens every cached value into float bit patterns, so two bakes can
 * be compared exactly: repeat bakes, one thread against four, and queued against synchronous.
 * Several tests steer a bake through its progress callback, whose return value or a call to
 * stopCacheCompute ends it, and read the global isComputingCache flag. Separate tests cover
 * animation bounds on a two-square entity posed from its bone cache, the single-motor preview,
 * frameToSeconds and computeFrameDistances.
 */
#include "EngineCore/document/meshBoneUtil_animationBake.h"

#include "EngineCore/mesh/meshBoneRenderManager.h"
#include "EngineCore/mesh/meshTriPackage.h"
#include "EngineCore/render/renderPoseMeshEntity.h"
#include "tests/EngineCore/document/bakeTestRig.h"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

using baketest::character;
using baketest::rigShape;

namespace {

// Every value of every frame of the four caches, with the frames' ready
// flags, as the bit patterns of floats in one list: two bakes match when
// their lists are equal bit for bit (so -0 differs from 0 and NaN matches
// itself).
std::vector<uint32_t> snapshot(character& c)
{
    std::vector<uint32_t> out;
    // put copies each float's raw bits with memcpy rather than converting its value, which is why
    // 0.f and -0.f give different entries.
    const auto put = [&out](std::initializer_list<float> values) {
        for (const float v : values) {
            uint32_t bits = 0;
            std::memcpy(&bits, &v, sizeof bits);
            out.push_back(bits);
        }
    };
    // flag records whether table entry f is ready, turning the index into a frame by adding the
    // cache's start time: with start 3, entry 2 asks for frame 5.
    auto flag = [&](auto& cache, size_t f) {
        put({cache.isFrameReady(cache.getStartTime() + static_cast<int32_t>(f)) ? 1.f : 0.f});
    };
    for (size_t f = 0; f < c.boneCache.getCacheTable().size(); ++f) {
        flag(c.boneCache, f);
        for (const auto& b : c.boneCache.getCacheTable()[f])
            put({b.start_pt.x, b.start_pt.y, b.end_pt.x, b.end_pt.y});
    }
    for (size_t f = 0; f < c.displacementCache.getCacheTable().size(); ++f) {
        flag(c.displacementCache, f);
        for (const auto& r : c.displacementCache.getCacheTable()[f]) {
            // Each list's point count goes in before its points, so frames that split the same
            // values differently between the local and post lists still give different streams.
            put({static_cast<float>(r.local_displacements.size())});
            for (const glm::vec2& d : r.local_displacements)
                put({d.x, d.y});
            put({static_cast<float>(r.post_displacements.size())});
            for (const glm::vec2& d : r.post_displacements)
                put({d.x, d.y});
        }
    }
    for (size_t f = 0; f < c.uvWarpCache.getCacheTable().size(); ++f) {
        flag(c.uvWarpCache, f);
        for (const auto& r : c.uvWarpCache.getCacheTable()[f])
            put({r.local_offset.x, r.local_offset.y, r.global_offset.x, r.global_offset.y, r.scale.x, r.scale.y,
                 r.enabled ? 1.f : 0.f, static_cast<float>(r.textureSlot)});
    }
    for (size_t f = 0; f < c.opacityCache.getCacheTable().size(); ++f) {
        flag(c.opacityCache, f);
        for (const auto& r : c.opacityCache.getCacheTable()[f])
            put({r.opacity});
    }
    return out;
}

// Lists, in ascending order, each frame from first to last inclusive that the cache reports ready.
template <typename Cache>
std::vector<int32_t> readyFrames(const Cache& cache, int32_t first, int32_t last)
{
    std::vector<int32_t> out;
    for (int32_t f = first; f <= last; ++f) {
        if (cache.isFrameReady(f))
            out.push_back(f);
    }
    return out;
}

// Gives first..last inclusive, and an empty list when first > last, as range(6, 5) would.
std::vector<int32_t> range(int32_t first, int32_t last)
{
    std::vector<int32_t> out;
    for (int32_t f = first; f <= last; ++f)
        out.push_back(f);
    return out;
}

// Returns the length of the longest local or post displacement in any frame, or 0 when the cache
// holds none.
float largestDisplacement(const meshDisplacementCacheManager& cache)
{
    float largest = 0.f;
    // The table is only read here; the const_cast lets getCacheTable be called through the const
    // reference.
    for (const auto& frame : const_cast<meshDisplacementCacheManager&>(cache).getCacheTable()) {
        for (const auto& r : frame) {
            for (const glm::vec2& d : r.local_displacements)
                largest = std::max(largest, glm::length(d));
            for (const glm::vec2& d : r.post_displacements)
                largest = std::max(largest, glm::length(d));
        }
    }
    return largest;
}

} // namespace

TEST(bakeAnimationCaches, TwoBakesOfTheSameClipGiveIdenticalCaches)
{
    character c{rigShape{}};
    c.bake(0, 29);
    const std::vector<uint32_t> first = snapshot(c);
    c.bake(0, 29);
    // A second bake of the same range must give the same bits, so nothing kept from the first bake
    // may change the second's frames.
    EXPECT_EQ(snapshot(c), first);

    // The clip really moves: bones swing, regions deform, opacity fades.
    const auto& frames = c.boneCache.getCacheTable();
    ASSERT_EQ(frames.size(), 30u);
    float moved = 0.f;
    // Compares each bone's end point at frame 0 and at frame 12, the frame where installMotors
    // keys the FK angles.
    for (size_t i = 0; i < frames[0].size(); ++i)
        moved = std::max(moved, glm::length(frames[0][i].end_pt - frames[12][i].end_pt));
    EXPECT_GT(moved, 0.1f);
    EXPECT_GT(largestDisplacement(c.displacementCache), 1e-3f);
    // Region 0's opacity at frame 0 and frame 20, where the rig keys its opacity track.
    EXPECT_NE(c.opacityCache.getCacheTable()[0][0].opacity, c.opacityCache.getCacheTable()[20][0].opacity);
    EXPECT_FALSE(meshBoneUtil::isComputingCache());
}

TEST(bakeAnimationCaches, RangeDecidesWhichFramesAreBaked)
{
    const struct {
        int32_t start, end;
        std::vector<int32_t> ready;
    } cases[] = {{5, 5, {5}}, {6, 5, {}}, {3, 7, range(3, 7)}};
    // Runs with and without the warp motor, because the warp pass is a second loop over the
    // frames.
    for (bool warp : {false, true}) {
        rigShape shape;
        shape.warp = warp;
        character c{shape};
        for (const auto& k : cases) {
            c.bake(k.start, k.end);
            EXPECT_EQ(readyFrames(c.boneCache, 0, 10), k.ready) << k.start << ".." << k.end;
            EXPECT_EQ(readyFrames(c.displacementCache, 0, 10), k.ready) << k.start << ".." << k.end;
            EXPECT_EQ(readyFrames(c.uvWarpCache, 0, 10), k.ready) << k.start << ".." << k.end;
            EXPECT_EQ(readyFrames(c.opacityCache, 0, 10), k.ready) << k.start << ".." << k.end;
        }
    }
}

TEST(bakeAnimationCaches, ClearingKeepBakingBeforeASynchronousBakeChangesNothing)
{
    character c{rigShape{}};
    // A stop requested before a synchronous bake starts must not cut that bake short: frames 0..9
    // are all still expected ready.
    meshBoneUtil::stopCacheCompute();
    c.bake(0, 9);
    EXPECT_EQ(readyFrames(c.boneCache, 0, 9), range(0, 9));
    EXPECT_EQ(readyFrames(c.displacementCache, 0, 9), range(0, 9));
}

TEST(bakeAnimationCaches, ProgressCountsBothPassesAndBakingStaysTrueThroughTheWarpPass)
{
    for (bool warp : {false, true}) {
        rigShape shape;
        shape.warp = warp;
        character c{shape};
        std::vector<int32_t> done;
        std::vector<bool> baking;
        int32_t total = -1;
        // The callback gets the frames done so far and the total to bake; returning true lets the
        // bake go on.
        c.bake(0, 9, [&](int32_t framesDone, int32_t framesToBake) {
            done.push_back(framesDone);
            baking.push_back(meshBoneUtil::isComputingCache());
            total = framesToBake;
            return true;
        });
        // With a warp motor the 10 frames are counted once in each pass, so the total is 20 and
        // framesDone runs from 1 to 20.
        const int32_t expected = warp ? 20 : 10;
        EXPECT_EQ(total, expected);
        EXPECT_EQ(done, range(1, expected));
        // isComputingCache must read true in every callback, including those of the warp pass.
        EXPECT_EQ(baking, std::vector<bool>(static_cast<size_t>(expected), true));
        EXPECT_FALSE(meshBoneUtil::isComputingCache());
    }
}

// A stop asked for after frame 9 of 0..29: the bone, UV-warp and opacity
// caches hold frames 0..9 and so does the displacement cache, warp pass or
// not; a stop in the warp pass leaves the bones whole and the displacements
// up to the stop.
TEST(bakeAnimationCaches, StoppedBakeLeavesExactlyTheComputedFramesReady)
{
    // The last case stops at 35 with a warp motor, which is all 30 frames of the first pass plus 5
    // of the warp pass: every bone frame is ready, but only displacement frames 0..4.
    const struct {
        bool warp;
        int32_t stopAfter;  // frames done when the stop is asked
        bool throughFlag;   // stopCacheCompute rather than returning false
        std::vector<int32_t> bones, displacements;
    } cases[] = {
        {false, 10, false, range(0, 9), range(0, 9)},
        {true, 10, false, range(0, 9), range(0, 9)},
        {true, 10, true, range(0, 9), range(0, 9)},
        {true, 35, false, range(0, 29), range(0, 4)},
    };
    for (const auto& k : cases) {
        rigShape shape;
        shape.warp = k.warp;
        character c{shape};
        // The bake goes on below stopAfter. From stopAfter on, the callback either returns false
        // or calls stopCacheCompute and returns true, chosen by throughFlag.
        c.bake(0, 29, [&](int32_t framesDone, int32_t) {
            if (framesDone < k.stopAfter)
                return true;
            if (k.throughFlag)
                meshBoneUtil::stopCacheCompute();
            return !k.throughFlag ? false : true;
        });
        EXPECT_EQ(readyFrames(c.boneCache, 0, 29), k.bones) << k.warp << " " << k.stopAfter;
        EXPECT_EQ(readyFrames(c.uvWarpCache, 0, 29), k.bones);
        EXPECT_EQ(readyFrames(c.opacityCache, 0, 29), k.bones);
        EXPECT_EQ(readyFrames(c.displacementCache, 0, 29), k.displacements) << k.warp << " " << k.stopAfter;
        EXPECT_FALSE(meshBoneUtil::isComputingCache());
    }
}

// A render-side reader polls the frames while a bake rewrites them: every
// frame it finds ready already holds that frame's final bones (and, without a
// warp pass, which stores every displacement frame twice, its final
// displacements), and it reads the baking flag as the view does.
TEST(bakeAnimationCaches, ReaderDuringTheBakeSeesOnlyWholeFrames)
{
    for (bool warp : {false, true}) {
        rigShape shape;
        shape.warp = warp;
        character c{shape};
        // With the default 3 bones a chain, c0b2 is the last bone of chain 0, which FK motors
        // swing. region0 carries the ripple motor, so both change from frame to frame.
        const std::string bone = "c0b2";
        const std::string region = "region0";
        // This first bake records each frame's final bone and displacement values for the reader
        // to compare against during the second bake.
        c.bake(0, 29);
        std::vector<std::pair<glm::vec4, glm::vec4>> bones;
        std::vector<std::vector<glm::vec2>> displacements;
        for (int32_t f = 0; f <= 29; ++f) {
            bones.push_back(c.boneCache.retrieveSingleBoneValueAtTime(bone, static_cast<float>(f)));
            std::vector<glm::vec2> local, post;
            ASSERT_TRUE(c.displacementCache.retrieveSingleDisplacementsToVectors(region, local, post,
                                                                                 static_cast<float>(f)));
            displacements.push_back(local);
        }
        // Frame 20's displacement must be non-zero, or comparing displacements could not catch a
        // frame read before its values were written.
        if (!warp) {
            ASSERT_FALSE(displacements[20].empty());
            ASSERT_GT(glm::length(displacements[20].front()), 0.f);
        }

        std::atomic<bool> started{false}, finished{false};
        std::atomic<int> torn{0}, seen{0}, sawBaking{0}, passes{0};
        std::thread reader([&]() {
            while (!started.load()) {
                std::this_thread::yield();
            }
            // passes counts full sweeps over frames 0..29; the bake's first callback waits for the
            // first sweep to finish.
            for (; !finished.load(); ++passes) {
                sawBaking += meshBoneUtil::isComputingCache() ? 1 : 0;
                for (int32_t f = 0; f <= 29; ++f) {
                    const float time = static_cast<float>(f);
                    // Frames not yet ready are skipped; only frames reported ready must hold final
                    // values.
                    if (!c.boneCache.isFrameReady(f))
                        continue;
                    ++seen;
                    if (c.boneCache.retrieveSingleBoneValueAtTime(bone, time) != bones[static_cast<size_t>(f)])
                        ++torn;
                    std::vector<glm::vec2> local, post;
                    // false: the frame was cleared since isFrameReady
                    if (!warp && c.displacementCache.retrieveSingleDisplacementsToVectors(region, local, post, time) &&
                        local != displacements[static_cast<size_t>(f)])
                        ++torn;
                }
            }
        });
        // The reader starts once the bake has reset the caches, and the bake
        // waits for its first pass, so the two surely overlap.
        c.bake(0, 29, [&](int32_t framesDone, int32_t) {
            started.store(true);
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            // Only the first callback, with framesDone 1, waits, for at most 10 seconds, for the
            // reader's first sweep; every later callback returns at once.
            while (framesDone == 1 && passes.load() == 0 && std::chrono::steady_clock::now() < limit)
                std::this_thread::yield();
            return true;
        });
        // The reader is stopped and joined before its counters are checked, so they are final.
        finished.store(true);
        reader.join();
        EXPECT_EQ(torn.load(), 0) << warp;
        EXPECT_GT(seen.load(), 0) << warp;
        // Shows that the flag reads true from another thread while the bake runs.
        EXPECT_GT(sawBaking.load(), 0) << warp;
    }
}

// Whatever the number of threads the deform step and the warp pass spread
// over, a bake gives the same caches, bit for bit.
TEST(bakeAnimationCaches, ParallelBakeEqualsSerialBake)
{
    rigShape shape;
    // A larger rig than the default: 6 regions, each with a deform motor, of 40 x 3 points, baked
    // over 40 frames.
    shape.regions = 6;
    shape.deformMotors = 6;
    shape.columns = 40;
    character c{shape};
    std::vector<uint32_t> serial;
    {
        // global_control caps TBB at one thread while it exists; the braces end it before the
        // four-thread bake.
        tbb::global_control threads(tbb::global_control::max_allowed_parallelism, 1);
        c.bake(0, 39);
        serial = snapshot(c);
    }
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, 4);
    c.bake(0, 39);
    EXPECT_EQ(snapshot(c), serial);
}

// The queued mode returns at once and counts as baking until its frame loop
// is over; queued while a bake runs, it stops that bake after its frame and
// then runs in full.
TEST(bakeAnimationCaches, QueuedBakeStopsTheRunningOneAndBakesEveryFrame)
{
    character c{rigShape{}};
    c.bake(0, 19);
    const std::vector<uint32_t> expected = snapshot(c);
    auto queue = [&c]() {
        // The final false asks for the queued mode, so the call returns before the frames are
        // baked.
        bakeAnimationCaches(0, 19, &c.boneCache, &c.boneMotors, &c.displacementCache, &c.uvWarpCache,
                            &c.opacityCache, &c.deformMotors, &c.uvMotors, &c.warpMotors, &c.opacityMotors,
                            &c.forceFields, c.root, c.composition.getBonesMap(), c.composition.getRegionsMap(), false);
    };
    auto waitForBakes = []() {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (meshBoneUtil::isComputingCache() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return !meshBoneUtil::isComputingCache();
    };

    // init clears the bone cache first, so matching the expected snapshot can only come from the
    // queued bake's own frames.
    c.boneCache.init(0, 19);
    queue();
    // The flag is already set when the queued call returns, before its frames are done.
    EXPECT_TRUE(meshBoneUtil::isComputingCache());
    ASSERT_TRUE(waitForBakes());
    EXPECT_EQ(snapshot(c), expected);

    int32_t framesBeforeStop = 0;
    c.bake(0, 19, [&](int32_t framesDone, int32_t) {
        // The queued bake is requested from inside the running bake's callback at frame 5; the
        // running bake then stops after that frame.
        if (framesDone == 5)
            queue();
        // framesBeforeStop keeps the last framesDone seen, so 10 shows that no callback came after
        // the warp pass of those five frames.
        framesBeforeStop = framesDone;
        return true;
    });
    EXPECT_EQ(framesBeforeStop, 5 + 5);  // five frames, then their warp pass
    // The synchronous bake has returned, but the queued bake it started is still running.
    EXPECT_TRUE(meshBoneUtil::isComputingCache());
    ASSERT_TRUE(waitForBakes());
    // The queued bake's full 0..19 result replaces the stopped bake's partial frames.
    EXPECT_EQ(snapshot(c), expected);
}

namespace {

// Two 20 x 20 squares at x 16..36 and 28..48, y 20..40, weighed fully on one
// root bone; the root's frames slide 2 along x per frame.
struct slidingCharacter {
    // The root bone runs from (0, 0) to (10, 0).
    std::unique_ptr<meshBone> root =
        std::make_unique<meshBone>("root", glm::vec4(0.f, 0.f, 0.f, 1.f), glm::vec4(10.f, 0.f, 0.f, 1.f));
    std::vector<std::unique_ptr<meshTriPackage>> packages;
    std::unique_ptr<meshSimpleRenderRig> rig;
    renderPoseMeshEntity entity{nullptr, nullptr};

    slidingCharacter()
    {
        root->computeRestParentTransforms();
        for (float x0 : {16.f, 28.f}) {
            const std::vector<glm::vec2> corners{{x0, 20.f}, {x0 + 20.f, 20.f}, {x0 + 20.f, 40.f}, {x0, 40.f}};
            packages.push_back(std::make_unique<meshTriPackage>("square" + std::to_string(packages.size()), corners,
                                                                std::vector<int32_t>{0, 1, 2, 0, 2, 3},
                                                                glm::vec2(1.f / 64.f), false));
            // The squares get tag ids 1 and 2.
            packages.back()->setTagId(static_cast<int32_t>(packages.size()));
            // All four corners weigh fully on root, so each square moves exactly as the root does.
            packages.back()->getWeights("root") = std::vector<float>(4, 1.f);
        }
        rig = std::make_unique<meshSimpleRenderRig>(
            std::vector<meshTriPackage*>{packages[0].get(), packages[1].get()}, root.get());
        meshBoneRenderManager builder;
        builder.addComposition(rig.get());
        entity.initFromBoneComposition(&builder, false, true);
        // Posed from the caches, as a recorded video plays them back.
        entity.ghostingEnabled = true;
        meshRenderBoneComposition* composition = entity.getRenderCompositions().front();
        meshBoneCacheManager* cache = entity.getBoneCacheManager();
        // Frame f moves the root 2f along x: at frame 9 the shift is 18, putting the right square
        // at x 46..66.
        cache->init(0, 9);
        for (int32_t f = 0; f <= 9; ++f) {
            root->setWorldStartPt(glm::vec4(2.f * static_cast<float>(f), 0.f, 0.f, 1.f));
            root->setWorldEndPt(glm::vec4(2.f * static_cast<float>(f) + 10.f, 0.f, 0.f, 1.f));
            cache->makeCacheAtTime(f, composition->getBonesMap());
        }
        // Puts the bones back at rest after frames 0..9 are recorded.
        composition->resetToWorldRestPts();
    }
};

} // namespace

TEST(meshBoneUtil_bake, AnimationBoundsCoverEveryFrameOfTheRangeAndRestoreTheTime)
{
    // Each box is (min x, min y, max x, max y). Range 2..5 shifts by 4 to 10, giving x from 16 + 4
    // = 20 to 48 + 10 = 58. The reversed range 5..4 gives an all-zero box.
    const struct {
        int32_t start, end;
        glm::vec4 box;
    } cases[] = {
        {0, 0, {16.f, 20.f, 48.f, 40.f}},
        {2, 5, {20.f, 20.f, 58.f, 40.f}},
        {0, 9, {16.f, 20.f, 66.f, 40.f}},
        {5, 4, {0.f, 0.f, 0.f, 0.f}},
    };
    slidingCharacter c;
    for (const auto& k : cases) {
        // The time is set to 7 before every call, and computeAnimationBounds must leave it there.
        c.entity.setCurrentTime(7.f);
        const glm::vec4 box = meshBoneUtil::computeAnimationBounds(nullptr, &c.entity, k.start, k.end);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(box[i], k.box[i], 1e-4f) << k.start << ".." << k.end << " " << i;
        EXPECT_EQ(c.entity.getCurrentTime(), 7.f);
    }
}

TEST(computeSingleMotorCache, PreviewAtAFrameEqualsTheBakedFrame)
{
    rigShape shape;
    shape.physics = false;
    shape.warp = false;
    // Physics and warp are off, and only the FK motor and the ripple motor take part in the
    // preview of frame 13.
    character c{shape};
    const int32_t frame = 13;
    c.bake(0, 20);
    // Copies of the baked frame are taken before init clears the caches.
    const auto baked = c.boneCache.getCacheTable()[frame];
    const auto bakedRegions = c.displacementCache.getCacheTable()[frame];

    // The preview writes only its frame: start again from empty caches.
    c.boneCache.init(0, 20);
    c.displacementCache.init(0, 20);
    c.uvWarpCache.init(0, 20);
    // The first bone motor installMotors makes, m = 0, is on c0b0; region 0's deform motor is the
    // ripple.
    meshBonesMotor* fk = c.boneMotors.getMotors().front().get();
    meshDeformMotor* ripple = c.deformMotors.getMotorForRegion(c.region(0));
    ASSERT_NE(ripple, nullptr);
    meshBoneUtil::computeSingleMotorCache(0, frame, &c.boneCache, &c.boneMotors, &c.displacementCache,
                                          &c.uvWarpCache, &c.deformMotors, &c.uvMotors, fk, c.root, ripple,
                                          c.composition.getBonesMap(), c.composition.getRegionsMap());
    EXPECT_EQ(readyFrames(c.boneCache, 0, 20), std::vector<int32_t>{frame});
    EXPECT_EQ(readyFrames(c.displacementCache, 0, 20), std::vector<int32_t>{frame});
    // The UV-warp cache that is passed in gets no ready frame 13.
    EXPECT_FALSE(c.uvWarpCache.isFrameReady(frame));

    // The motor's subtree is the first chain, in the first bones of the map.
    const auto& previewed = c.boneCache.getCacheTable()[frame];
    ASSERT_EQ(previewed.size(), baked.size());
    int compared = 0;
    for (size_t i = 0; i < baked.size(); ++i) {
        // rfind with position 0 is a prefix test for "c0", so only chain 0's bones are compared,
        // and compared must reach bonesPerChain.
        if (baked[i].name.rfind("c0", 0) != 0)
            continue;
        ++compared;
        EXPECT_NEAR(glm::length(previewed[i].start_pt - baked[i].start_pt), 0.f, 1e-4f) << baked[i].name;
        EXPECT_NEAR(glm::length(previewed[i].end_pt - baked[i].end_pt), 0.f, 1e-4f) << baked[i].name;
    }
    EXPECT_EQ(compared, shape.bonesPerChain);
    const auto& previewedRegions = c.displacementCache.getCacheTable()[frame];
    ASSERT_EQ(previewedRegions[0].name, "region0");
    ASSERT_EQ(previewedRegions[0].local_displacements.size(), bakedRegions[0].local_displacements.size());
    for (size_t i = 0; i < bakedRegions[0].local_displacements.size(); ++i) {
        EXPECT_NEAR(glm::length(previewedRegions[0].local_displacements[i] - bakedRegions[0].local_displacements[i]),
                    0.f, 1e-4f);
    }
}

TEST(computeSingleMotorCache, SoftBodyOrNoMotorStoresNothing)
{
    rigShape shape;
    shape.warp = false;
    character c{shape};
    c.boneCache.init(0, 20);
    c.displacementCache.init(0, 20);
    // The last deform motor, on region deformMotors - 1, is the soft body under rigShape's rule.
    meshDeformMotor* softBody = c.deformMotors.getMotorForRegion(c.region(shape.deformMotors - 1));
    ASSERT_NE(softBody, nullptr);
    ASSERT_TRUE(softBody->isSimulation());
    // Runs once with the soft-body motor and once with no deform motor and no bone motor; neither
    // call may ready any frame.
    for (meshDeformMotor* deform : {softBody, static_cast<meshDeformMotor*>(nullptr)}) {
        meshBoneUtil::computeSingleMotorCache(0, 7, &c.boneCache, &c.boneMotors, &c.displacementCache,
                                              &c.uvWarpCache, &c.deformMotors, &c.uvMotors, nullptr, c.root, deform,
                                              c.composition.getBonesMap(), c.composition.getRegionsMap());
    }
    EXPECT_TRUE(readyFrames(c.boneCache, 0, 20).empty());
    EXPECT_TRUE(readyFrames(c.displacementCache, 0, 20).empty());
}

TEST(meshBoneUtil_bake, FrameToSecondsCountsTwentyFourFramesASecond)
{
    // 48 frames at 24 frames a second is 2 seconds.
    EXPECT_FLOAT_EQ(meshBoneUtil::frameToSeconds(48), 2.f);
    EXPECT_FLOAT_EQ(meshBoneUtil::frameToSeconds(1), 1.f / 24.f);
}

TEST(meshBoneUtil_bake, FrameDistancesSumPointMovesOverRootOfThePointCount)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Four frames of two points (x, y, ignored).
    std::vector<float*> frames;
    for (const std::vector<float>& f : std::vector<std::vector<float>>{{0, 0, 9, 1, 0, 9},
                                                                       {3, 4, 9, 1, 0, 9},
                                                                       {3, 4, 9, 1, 2, 9},
                                                                       {nan, 0, 9, 1, 1, 9}}) {
        frames.push_back(new float[6]);
        std::copy(f.begin(), f.end(), frames.back());
    }
    const float root2 = std::sqrt(2.f);
    const struct {
        int32_t points, reference;
        std::vector<float> expected;
    } cases[] = {
        {2, 0, {0.f, 5.f / root2, 7.f / root2, 1.f / root2}},
        {2, 2, {0.f, 1.f / root2}},
        {2, 4, {}},
        {2, -1, {}},
        {0, 1, {0.f, 0.f, 0.f}},  // no points: 0, not 0/0
    };
    for (const auto& k : cases) {
        const std::vector<float> got = meshBoneUtil::computeFrameDistances(frames, k.points, k.reference);
        ASSERT_EQ(got.size(), k.expected.size()) << k.points << " " << k.reference;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_FLOAT_EQ(got[i], k.expected[i]) << k.points << " " << k.reference << " " << i;
    }
    // A null entry is appended as well; freeFramePoints must accept it and leave the list empty.
    frames.push_back(nullptr);
    meshBoneUtil::freeFramePoints(frames);
    EXPECT_TRUE(frames.empty());
}
