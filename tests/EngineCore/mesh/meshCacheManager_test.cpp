/*
 * Tests four cache managers that store per-frame snapshots of bones or render regions over a frame
 * range and put them back at a given time. init fixes an inclusive start and end frame, giving one
 * table slot per frame. makeCacheAtTime copies values from a name-keyed map into a slot and marks
 * it ready. Retrieval reads the floor and ceiling frames around a time: bone points and
 * displacements are blended linearly, while opacity and UV warp are copied from the floor frame. A
 * read fails if either frame has not been stored. Other tests cover hand-filled tables,
 * re-initialisation, copies, and a reader running alongside a writer thread.
 */
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshBoneCacheManager.h"
#include "EngineCore/mesh/meshDisplacementCacheManager.h"
#include "EngineCore/mesh/meshOpacityCacheManager.h"
#include "EngineCore/mesh/meshRenderRegion.h"
#include "EngineCore/mesh/meshUVWarpCacheManager.h"

#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// Same homogeneous point helper as the bone tests: w = 1.
glm::vec4 pt(float x, float y) { return glm::vec4(x, y, 0.f, 1.f); }

// Two bones in a map; each frame f poses them at (f, 0)->(f, 1) and (2f, 0)->(2f, 1).
struct boneRig {
    // The bones live in the rig and the map holds raw pointers to them, so the map is valid only
    // while the rig exists.
    meshBone a{"a", pt(0, 0), pt(1, 0)};
    meshBone b{"b", pt(0, 0), pt(0, 1)};
    meshBoneMap map{{"a", &a}, {"b", &b}};
    // b's x is always twice a's, so a blended value shows the exact weights used.
    void pose(float f)
    {
        a.setWorldStartPt(pt(f, 0));
        a.setWorldEndPt(pt(f, 1));
        b.setWorldStartPt(pt(2 * f, 0));
        b.setWorldEndPt(pt(2 * f, 1));
    }
    // Posing must come before storing, because makeCacheAtTime copies the bones' current world
    // points.
    void store(meshBoneCacheManager& cache, int frame)
    {
        pose(static_cast<float>(frame));
        cache.makeCacheAtTime(frame, map);
    }
};

// Regions of three points over shared buffers, keyed by their names.
struct regionRig {
    std::vector<float> rest = std::vector<float>(9, 0.f);
    std::vector<float> uvs = std::vector<float>(6, 0.f);
    std::vector<uint32_t> indices{0, 1, 2};
    // Both regions read the same index, rest and UV buffers; only their names and per-region
    // settings differ.
    meshRenderRegion r1{indices.data(), rest.data(), uvs.data(), 0, 2, 0, 2};
    meshRenderRegion r2{indices.data(), rest.data(), uvs.data(), 0, 2, 0, 2};
    meshRegionMap map;
    regionRig()
    {
        r1.setName("r1");
        r2.setName("r2");
        // The map is filled after the names are set, and each key repeats its region's name.
        map = {{"r1", &r1}, {"r2", &r2}};
    }
};

// r1 moved by local displacements (1, 1), (2, 2), (3, 3); r2 by post
// displacements of (4, 0) at every point.
void useBothKinds(regionRig& rig)
{
    rig.r1.setUseLocalDisplacements(true);
    rig.r1.getLocalDisplacements() = {{1, 1}, {2, 2}, {3, 3}};
    rig.r2.setUsePostDisplacements(true);
    rig.r2.getPostDisplacements() = {{4, 0}, {4, 0}, {4, 0}};
}

} // namespace

TEST(meshCacheManager, AllReadyOnceEveryFrameIsStored)
{
    boneRig rig;
    meshBoneCacheManager cache;
    // Inclusive range 10..12 gives three slots.
    cache.init(10, 12);
    EXPECT_EQ(cache.getCacheTable().size(), 3u);
    EXPECT_EQ(cache.getStartTime(), 10);
    EXPECT_EQ(cache.getEndTime(), 12);
    EXPECT_FALSE(cache.allReady());
    rig.store(cache, 10);
    rig.store(cache, 12);
    EXPECT_FALSE(cache.allReady());
    EXPECT_FALSE(cache.isFrameReady(11));
    rig.store(cache, 11);
    EXPECT_TRUE(cache.allReady());
    // Asking twice gives the same answer, so the query has no side effect on the ready state.
    EXPECT_TRUE(cache.allReady());
    // Re-initialising clears the ready state of every frame.
    cache.init(10, 12);
    EXPECT_FALSE(cache.allReady()) << "init clears every frame";
    // makeAllReady marks the frames ready without storing anything.
    cache.makeAllReady();
    EXPECT_TRUE(cache.allReady());

    meshOpacityCacheManager empty;
    // A manager never initialised has no frames, so it is never all ready and every time maps to
    // index 0.
    EXPECT_FALSE(empty.allReady());
    EXPECT_EQ(empty.getIndexByTime(5), 0);
}

TEST(meshCacheManager, IndexByTimeIsClampedToTheTable)
{
    meshUVWarpCacheManager cache;
    cache.init(10, 12);
    // The index is time minus start, clamped to 0..size-1: 9 gives 0 and 13 gives 2, and even the
    // most negative value tried clamps to 0.
    const int cases[][2] = {{9, 0}, {10, 0}, {11, 1}, {12, 2}, {13, 2}, {-2147483647, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(cache.getIndexByTime(c[0]), c[1]) << c[0];
}

TEST(meshCacheManager, FrameOutsideRangeIsRefusedWithWarning)
{
    boneRig rig;
    meshBoneCacheManager cache;
    cache.init(10, 12);
    rig.store(cache, 10);
    rig.store(cache, 12);
    for (int frame : {9, 13}) {
        // Posing at 100 means any wrongly accepted store would show up in the frame 10 and 12
        // checks below.
        rig.pose(100.f);
        vxtest::StdoutCapture capture;
        EXPECT_FALSE(cache.makeCacheAtTime(frame, rig.map));
        EXPECT_TRUE(capture.contains("meshBoneCacheManager::makeCacheAtTime() - Warning! Frame " +
                                     std::to_string(frame) + " is outside the cache range 10 to 12"));
    }
    // The pair holds the start and end points; frame 10 was posed at f = 10, so a's start x is 10.
    EXPECT_FLOAT_EQ(cache.retrieveSingleBoneValueAtTime("a", 10.f).first.x, 10.f) << "frame 10 untouched";
    EXPECT_FLOAT_EQ(cache.retrieveSingleBoneValueAtTime("a", 12.f).first.x, 12.f) << "frame 12 untouched";

    regionRig regions;
    meshDisplacementCacheManager displacements;
    meshUVWarpCacheManager warps;
    meshOpacityCacheManager opacities;
    vxtest::StdoutCapture capture;
    // Without init every frame is out of range, and all three region managers refuse and warn.
    EXPECT_FALSE(displacements.makeCacheAtTime(0, regions.map)) << "a range never set takes no frame";
    EXPECT_FALSE(warps.makeCacheAtTime(0, regions.map));
    EXPECT_FALSE(opacities.makeCacheAtTime(0, regions.map));
    std::string text = capture.text();
    EXPECT_NE(text.find("meshDisplacementCacheManager::makeCacheAtTime() - Warning!"), std::string::npos);
    EXPECT_NE(text.find("meshUVWarpCacheManager::makeCacheAtTime() - Warning!"), std::string::npos);
    EXPECT_NE(text.find("meshOpacityCacheManager::makeCacheAtTime() - Warning!"), std::string::npos);
}

TEST(meshCacheManager, BonePointsBlendFloorAndCeilingFrames)
{
    boneRig rig;
    meshBoneCacheManager cache;
    cache.init(10, 12);
    rig.store(cache, 10);

    // An off-range pose makes it visible whether retrieval overwrote the bones.
    rig.pose(-1.f);
    // Time 10.25 needs frames 10 and 11; with 11 missing the call fails and leaves the bones
    // alone.
    EXPECT_FALSE(cache.retrieveValuesAtTime(rig.map, 10.25f)) << "frame 11 missing";
    EXPECT_EQ(rig.a.getWorldStartPt(), pt(-1, 0)) << "nothing changes";
    // A failed single lookup returns zero vectors.
    EXPECT_EQ(cache.retrieveSingleBoneValueAtTime("a", 10.25f).first, glm::vec4(0.f));

    rig.store(cache, 11);
    rig.pose(-1.f);
    EXPECT_TRUE(cache.retrieveValuesAtTime(rig.map, 10.25f));
    // The fraction 0.25 weights the floor by 0.75 and the ceiling by 0.25: 7.5 + 2.75 = 10.25.
    EXPECT_FLOAT_EQ(rig.a.getWorldStartPt().x, 0.75f * 10.f + 0.25f * 11.f);
    // b's end x is 0.75 * 20 + 0.25 * 22 = 20.5; y and w are 1 in both frames, so they stay 1.
    EXPECT_FLOAT_EQ(rig.b.getWorldEndPt().x, 0.75f * 20.f + 0.25f * 22.f);
    EXPECT_FLOAT_EQ(rig.b.getWorldEndPt().y, 1.f);
    EXPECT_FLOAT_EQ(rig.b.getWorldEndPt().w, 1.f);
    auto single = cache.retrieveSingleBoneValueAtTime("b", 10.5f);
    // At 10.5 both frames weigh one half: (20 + 22) / 2 = 21.
    EXPECT_FLOAT_EQ(single.first.x, 21.f);
    EXPECT_FLOAT_EQ(single.second.y, 1.f);
    EXPECT_EQ(cache.retrieveSingleBoneValueAtTime("nobody", 10.5f).first, glm::vec4(0.f));

    // Times outside the range read the first or the last frame.
    rig.store(cache, 12);
    // Times before the range read the first frame and times after it read the last, so 3.5 gives
    // 10 and 40 gives 12.
    cache.retrieveValuesAtTime(rig.map, 3.5f);
    EXPECT_FLOAT_EQ(rig.a.getWorldStartPt().x, 10.f);
    cache.retrieveValuesAtTime(rig.map, 40.f);
    EXPECT_FLOAT_EQ(rig.a.getWorldStartPt().x, 12.f);
    // A NaN time fails instead of picking a frame.
    EXPECT_FALSE(cache.retrieveValuesAtTime(rig.map, std::nanf("")));
}

TEST(meshCacheManager, RecordsNotInMapAreSkippedAndUnevenFramesAreSafe)
{
    boneRig rig;
    meshBoneCacheManager cache;
    cache.init(0, 1);
    // Fill by hand as a loader would: frame 1 lacks "a" and lists "b" first.
    auto& table = cache.getCacheTable();
    table[0].emplace_back("a");
    table[0].back().start_pt = pt(2, 0);
    table[0].emplace_back("b");
    table[0].back().start_pt = pt(4, 0);
    // No bone in the map is called ghost, so its record is ignored.
    table[0].emplace_back("ghost");
    table[1].emplace_back("b");
    table[1].back().start_pt = pt(8, 0);
    // Hand-filled slots are not ready until marked.
    cache.makeAllReady();
    EXPECT_TRUE(cache.retrieveValuesAtTime(rig.map, 0.5f));
    // With no record for a in frame 1, the floor value 2 is used unblended.
    EXPECT_FLOAT_EQ(rig.a.getWorldStartPt().x, 2.f) << "no partner: the floor record alone";
    // b sits at different positions in the two frames but is matched by name: (4 + 8) / 2 = 6.
    EXPECT_FLOAT_EQ(rig.b.getWorldStartPt().x, 6.f) << "partner found by name";
}

TEST(meshCacheManager, OpacityAndUvWarpCopyTheFloorFrame)
{
    regionRig rig;
    meshOpacityCacheManager opacities;
    meshUVWarpCacheManager warps;
    opacities.init(10, 11);
    warps.init(10, 11);
    rig.r1.setOpacity(40.f);
    rig.r1.setUseUvWarp(true);
    rig.r1.setUvWarpLocalOffset({0.5f, 0.25f});
    rig.r1.setUvWarpScale({2.f, 3.f});
    rig.r1.setTextureSlot(2);
    // r2 never enables UV warp; only its global offset is set.
    rig.r2.setUvWarpGlobalOffset({9.f, 9.f});
    opacities.makeCacheAtTime(10, rig.map);
    warps.makeCacheAtTime(10, rig.map);

    float opacity = -1.f;
    // Frame 11 is missing, so the call fails and the output stays -1.
    EXPECT_FALSE(opacities.retrieveSingleValueAtTime(&rig.r1, opacity, 10.9f));
    EXPECT_EQ(opacity, -1.f) << "untouched until frame 11 is stored";

    rig.r1.setOpacity(80.f);
    rig.r1.setUvWarpLocalOffset({0.f, 0.f});
    rig.r1.setTextureSlot(5);
    opacities.makeCacheAtTime(11, rig.map);
    warps.makeCacheAtTime(11, rig.map);

    EXPECT_TRUE(opacities.retrieveSingleValueAtTime(&rig.r1, opacity, 10.9f));
    // The floor frame 10 is copied, giving 40 rather than the 76 a blend toward 80 would give.
    EXPECT_EQ(opacity, 40.f) << "no blend";
    EXPECT_TRUE(opacities.retrieveValuesAtTime(rig.map, 10.9f));
    EXPECT_EQ(rig.r1.getOpacity(), 40.f);

    // Changing r2 after storing shows whether restoring touches a region that never warped.
    rig.r2.setUvWarpGlobalOffset({7.f, 7.f});
    EXPECT_TRUE(warps.retrieveValuesAtTime(rig.map, 10.9f));
    // r1 gets its frame-10 warp values back even though its current offset and slot were changed.
    EXPECT_EQ(rig.r1.getUvWarpLocalOffset(), glm::vec2(0.5f, 0.25f));
    EXPECT_EQ(rig.r1.getUvWarpScale(), glm::vec2(2.f, 3.f));
    EXPECT_EQ(rig.r1.getTextureSlot(), 2);
    EXPECT_EQ(rig.r2.getUvWarpGlobalOffset(), glm::vec2(7.f, 7.f)) << "a region that never warped is left alone";
    EXPECT_FALSE(rig.r2.getUseUvWarp());

    glm::vec2 local(5.f), global(5.f), scale(5.f);
    EXPECT_TRUE(warps.retrieveSingleValuesAtTime(&rig.r1, local, global, scale, 10.f));
    EXPECT_EQ(scale, glm::vec2(2.f, 3.f));
    EXPECT_TRUE(warps.retrieveSingleValuesAtTime(&rig.r2, local, global, scale, 10.f));
    EXPECT_EQ(local, glm::vec2(0.f));
    EXPECT_EQ(global, glm::vec2(0.f));
    // A region with no warp in its record reads zero offsets and a scale of (-1, -1).
    EXPECT_EQ(scale, glm::vec2(-1.f)) << "no warping record gives the defaults";
    meshRenderRegion stranger(rig.indices.data(), rig.rest.data(), rig.uvs.data(), 0, 0, 0, 0);
    stranger.setName("stranger");
    // Even a region with no record at all succeeds and gets the same defaults.
    EXPECT_TRUE(warps.retrieveSingleValuesAtTime(&stranger, local, global, scale, 10.f));
    EXPECT_EQ(scale, glm::vec2(-1.f));
    EXPECT_EQ(meshUVWarpCache("x").getUvWarpScale(), glm::vec2(-1.f));
}

TEST(meshCacheManager, DisplacementsBlendOrZeroWhenLengthsDisagree)
{
    regionRig rig;
    meshDisplacementCacheManager cache;
    cache.init(10, 11);
    // r1 uses local displacements only and r2 uses post displacements only.
    useBothKinds(rig);
    cache.makeCacheAtTime(10, rig.map);
    rig.r1.getLocalDisplacements() = {{3, 3}, {4, 4}, {5, 5}};
    cache.makeCacheAtTime(11, rig.map);
    // Slot 0, record 0 is r1 at frame 10: a list the region does not use is stored empty.
    EXPECT_TRUE(cache.getCacheTable()[0][0].post_displacements.empty()) << "r1 did not use post displacements";

    // Clearing first shows that the values read next come from the cache.
    rig.r1.clearLocalDisplacements();
    EXPECT_TRUE(cache.retrieveValuesAtTime(rig.map, 10.5f));
    // Halfway between (1,1) and (3,3) is (2,2), and between (3,3) and (5,5) is (4,4).
    EXPECT_EQ(rig.r1.getLocalDisplacements()[0], glm::vec2(2, 2));
    EXPECT_EQ(rig.r1.getLocalDisplacements()[2], glm::vec2(4, 4));
    // r2's post values are (4,0) in both frames, so the blend leaves them unchanged.
    EXPECT_EQ(rig.r2.getPostDisplacements()[1], glm::vec2(4, 0));

    // r2 used no local displacements when stored; using them now gives zeros.
    rig.r2.setUseLocalDisplacements(true);
    rig.r2.getLocalDisplacements()[1] = {9, 9};
    cache.retrieveValuesAtTime(rig.map, 10.f);
    EXPECT_EQ(rig.r2.getLocalDisplacements()[1], glm::vec2(0.f));
    rig.r2.getLocalDisplacements()[1] = {9, 9};
    EXPECT_TRUE(cache.retrieveSingleDisplacementsAtTime("r2", &rig.r2, 10.f));
    EXPECT_EQ(rig.r2.getLocalDisplacements()[1], glm::vec2(0.f));
    // An unknown name fails.
    EXPECT_FALSE(cache.retrieveSingleDisplacementsAtTime("nobody", &rig.r2, 10.f));

    rig.r1.clearLocalDisplacements();
    EXPECT_TRUE(cache.retrieveSingleDisplacementsAtTime("r1", &rig.r1, 10.25f));
    // At 10.25, point 1 moves from (2,2) toward (4,4): 2 + 0.25 * 2 = 2.5.
    EXPECT_EQ(rig.r1.getLocalDisplacements()[1], glm::vec2(2.5f, 2.5f));

    // Buffer: local then post over it; grown to fit.
    std::vector<glm::vec2> buffer;
    // With local off, r2 contributes only its post values to the buffer.
    rig.r2.setUseLocalDisplacements(false);
    EXPECT_TRUE(cache.retrieveSingleDisplacementsToBuffer("r2", &rig.r2, buffer, 10.5f));
    ASSERT_EQ(buffer.size(), 3u);
    EXPECT_EQ(buffer[0], glm::vec2(4, 0));
    // r1 has no post values, so the buffer holds its blended local ones, (2,2) at point 0.
    EXPECT_TRUE(cache.retrieveSingleDisplacementsToBuffer("r1", &rig.r1, buffer, 10.5f));
    EXPECT_EQ(buffer[0], glm::vec2(2, 2));

    std::vector<glm::vec2> local, post{{7, 7}};
    // At time 11 the local list is frame 11's, ending in (5,5).
    EXPECT_TRUE(cache.retrieveSingleDisplacementsToVectors("r1", local, post, 11.f));
    ASSERT_EQ(local.size(), 3u);
    EXPECT_EQ(local[2], glm::vec2(5, 5));
    EXPECT_EQ(post.size(), 1u) << "an empty stored list leaves its output alone";
}

// A bake re-inits the displacement cache and stores every frame again into
// the records of the cleared frames: nothing of the earlier range may show
// through (a list the region no longer uses, a region no longer in the map).
TEST(meshCacheManager, DisplacementFramesStoredAfterInitHoldOnlyTheNewValues)
{
    regionRig rig;
    meshDisplacementCacheManager cache;
    // A first range 0..1 is filled completely before re-initialising to 5..7.
    cache.init(0, 1);
    useBothKinds(rig);
    cache.makeCacheAtTime(0, rig.map);
    cache.makeCacheAtTime(1, rig.map);

    cache.init(5, 7);
    EXPECT_FALSE(cache.isFrameReady(5));
    ASSERT_EQ(cache.getCacheTable().size(), 3u);
    // init empties the slots as well as clearing their ready flags.
    EXPECT_TRUE(cache.getCacheTable()[0].empty());
    rig.r1.getLocalDisplacements() = {{7, 7}, {8, 8}, {9, 9}};
    // r2 now uses neither kind of displacement.
    rig.r2.setUsePostDisplacements(false);
    const meshRegionMap onlyR1{{"r1", &rig.r1}};
    cache.makeCacheAtTime(5, rig.map);
    // Frame 6 stores only r1.
    cache.makeCacheAtTime(6, onlyR1);
    cache.makeCacheAtTime(7, rig.map);

    const auto& frames = cache.getCacheTable();
    // Slots 0 and 2 are frames 5 and 7.
    for (size_t f : {0u, 2u}) {
        ASSERT_EQ(frames[f].size(), 2u) << f;
        EXPECT_EQ(frames[f][0].name, "r1");
        EXPECT_EQ(frames[f][0].local_displacements, rig.r1.getLocalDisplacements()) << f;
        EXPECT_TRUE(frames[f][0].post_displacements.empty()) << f;
        EXPECT_EQ(frames[f][1].name, "r2");
        // r2 still gets a record, but with both lists empty.
        EXPECT_TRUE(frames[f][1].post_displacements.empty()) << "r2 no longer uses post displacements";
        EXPECT_TRUE(frames[f][1].local_displacements.empty()) << f;
    }
    // Frame 6 holds just the single record from onlyR1.
    ASSERT_EQ(frames[1].size(), 1u);
    EXPECT_EQ(frames[1][0].name, "r1");
}

TEST(meshCacheManager, CopyKeepsFramesAfterSourceIsReinitialised)
{
    boneRig rig;
    meshBoneCacheManager cache;
    cache.init(0, 1);
    rig.store(cache, 0);
    rig.store(cache, 1);
    ASSERT_TRUE(cache.allReady());
    meshBoneCacheManager copy;
    // Both the assignment and the copy constructor give copies that keep their frames after the
    // source is re-initialised.
    copy = cache;
    meshBoneCacheManager constructed(cache);
    cache.init(0, 1);
    EXPECT_FALSE(cache.allReady());
    EXPECT_TRUE(copy.allReady());
    // b is at x = 2 in frame 1; halfway between 0 and 2 gives 1.
    EXPECT_FLOAT_EQ(copy.retrieveSingleBoneValueAtTime("b", 1.f).first.x, 2.f);
    EXPECT_FLOAT_EQ(constructed.retrieveSingleBoneValueAtTime("b", 0.5f).first.x, 1.f);
}

TEST(meshCacheManager, ReaderNeverSeesAHalfStoredFrame)
{
    // A bake thread restores frames whose records all carry one value per
    // store; a render thread reads them meanwhile. Every read must see the
    // records of one store only.
    constexpr int kBones = 64;
    std::vector<std::unique_ptr<meshBone>> bones;
    meshBoneMap writeMap;
    for (int i = 0; i < kBones; ++i) {
        bones.push_back(std::make_unique<meshBone>("bone" + std::to_string(i), pt(0, 0), pt(1, 0)));
        writeMap[bones.back()->getName()] = bones.back().get();
    }
    meshBoneCacheManager cache;
    // A single-frame range, so every store overwrites frame 0.
    cache.init(0, 0);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int v = 1; v <= 2000; ++v) {
            for (auto& bone : bones) {
                bone->setWorldStartPt(pt(static_cast<float>(v), 0));
                bone->setWorldEndPt(pt(static_cast<float>(v), 1));
            }
            // Every bone carries the same v for this store, so a mix of two stores shows up as
            // differing values.
            cache.makeCacheAtTime(0, writeMap);
        }
        done = true;
    });
    std::vector<std::unique_ptr<meshBone>> readBones;
    meshBoneMap readMap;
    for (int i = 0; i < kBones; ++i) {
        readBones.push_back(std::make_unique<meshBone>("bone" + std::to_string(i), pt(0, 0), pt(1, 0)));
        readMap[readBones.back()->getName()] = readBones.back().get();
    }
    int torn = 0, reads = 0;
    // Keeps reading until the writer is finished and at least one read has succeeded.
    while (!done || reads == 0) {
        // Reads before the first store fail and are skipped.
        if (!cache.retrieveValuesAtTime(readMap, 0.f))
            continue;
        ++reads;
        float v = readBones[0]->getWorldStartPt().x;
        for (auto& bone : readBones)
            torn += bone->getWorldStartPt().x != v || bone->getWorldEndPt().x != v;
    }
    writer.join();
    EXPECT_GT(reads, 0);
    EXPECT_EQ(torn, 0);
    // The writer's stores leave frame 0 ready.
    EXPECT_TRUE(cache.allReady());
}
