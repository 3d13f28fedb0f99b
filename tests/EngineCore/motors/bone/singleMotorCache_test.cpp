/*
 * Checks computeSingleMotorCache, which evaluates one motor at one frame of a range. A bone motor
 * writes bone data for that frame only, and the result must match a full bake of the same rig. A
 * deform preview is asked to run from the range start to that frame, and displacements are stored
 * only when it reports that it ran.
 */
#include "EngineCore/motors/bone/meshBoneUtil_bake.h"

#include "EngineCore/mesh/meshDisplacementCacheManager.h"
#include "tests/EngineCore/motors/bone/boneTestRig.h"
#include "tests/EngineCore/motors/bone/motionTestSupport.h"

#include <gtest/gtest.h>

using namespace bonetest;
using namespace motiontest;

namespace {

// Deform preview that records each (start, frame) request in calls and answers with the fixed runs
// flag, so a test chooses whether the preview counts as having run.
class recordingPreview : public deformMotorPreview {
public:
    explicit recordingPreview(bool runsIn) : runs(runsIn) {}
    bool previewToFrame(int32_t start, int32_t frame) override
    {
        calls.emplace_back(start, frame);
        return runs;
    }
    bool runs;
    std::vector<std::pair<int32_t, int32_t>> calls;
};

// A three-bone chain along x (b0 0 to 40, b1 40 to 80, b2 80 to 110), baked, with a scripted
// two-bone IK motor over b1 and b2 for the bone-motor preview.
struct previewRig {
    rig r;
    meshBone* b0;
    meshBone* b1;
    meshBone* b2;
    std::unique_ptr<bakedRig> baked;
    meshBonesMotor* ik;

    previewRig()
    {
        b0 = r.add(nullptr, "b0", {0.f, 0.f}, {40.f, 0.f});
        b1 = r.add(b0, "b1", {40.f, 0.f}, {80.f, 0.f});
        b2 = r.add(b1, "b2", {80.f, 0.f}, {110.f, 0.f});
        baked = std::make_unique<bakedRig>(r.root);
        ik = baked->addScripted({b1, b2}, twoBoneIKPose({45.f, 20.f}, 15.f));
    }
};

} // namespace

TEST(singleMotorCache, BoneMotorPreviewStoresOnlyItsFrameAsTheBakeWould)
{
    previewRig p;
    p.baked->bake(5, 30);
    // Copy of the full bake over frames 5 to 30, the reference the single previewed frame must
    // match.
    meshBoneCacheManager full = p.baked->cache;

    meshBoneCacheManager preview;
    preview.init(5, 30);
    meshDisplacementCacheManager displacements;
    displacements.init(5, 30);
    // Bones go back to rest before the preview, so the pose left by the bake does not carry into
    // it.
    p.r.root->resetToWorldRestPts();
    meshBoneUtil::computeSingleMotorCache(5, 17, &preview, &p.baked->manager, &displacements, p.ik, p.r.root,
                                          nullptr, p.baked->composition.getBonesMap(), meshRegionMap());
    for (int f = 5; f <= 30; ++f)
        EXPECT_EQ(preview.isFrameReady(f), f == 17) << "frame " << f;
    EXPECT_LT(largestDifference(full, preview, p.baked->composition.getBonesMap(), 17, 17), 1e-4f);
    // The motor manager is left at the previewed frame 17, and with no deform preview no
    // displacement is stored.
    EXPECT_FLOAT_EQ(p.baked->manager.getTime(), 17.f);
    EXPECT_FALSE(displacements.isFrameReady(17));
}

TEST(singleMotorCache, DeformPreviewStoresDisplacementsOnlyWhenItRuns)
{
    previewRig p;
    meshBoneCacheManager bones;
    bones.init(0, 20);
    meshDisplacementCacheManager displacements;
    displacements.init(0, 20);
    const meshRegionMap regions;

    recordingPreview simulation(false);
    meshBoneUtil::computeSingleMotorCache(0, 8, &bones, &p.baked->manager, &displacements, nullptr, p.r.root,
                                          &simulation, p.baked->composition.getBonesMap(), regions);
    // The preview is asked exactly once, from the range start 0 to frame 8; reporting false leaves
    // frame 8 without displacements.
    EXPECT_EQ(simulation.calls, (std::vector<std::pair<int32_t, int32_t>>{{0, 8}}));
    EXPECT_FALSE(displacements.isFrameReady(8));

    recordingPreview flap(true);
    meshBoneUtil::computeSingleMotorCache(0, 8, &bones, &p.baked->manager, &displacements, nullptr, p.r.root, &flap,
                                          p.baked->composition.getBonesMap(), regions);
    // When the preview reports a run, only frame 8 gets displacements, and with no bone motor the
    // bone cache stays empty.
    EXPECT_TRUE(displacements.isFrameReady(8));
    EXPECT_FALSE(displacements.isFrameReady(7));
    EXPECT_FALSE(bones.isFrameReady(8));

    // Neither motor: nothing at all.
    meshBoneCacheManager untouched;
    untouched.init(0, 20);
    meshBoneUtil::computeSingleMotorCache(0, 8, &untouched, &p.baked->manager, &displacements, nullptr, p.r.root,
                                          nullptr, p.baked->composition.getBonesMap(), regions);
    EXPECT_FALSE(untouched.isFrameReady(8));
}
