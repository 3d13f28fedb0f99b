/*
 * Tests turning baked bone motion into FK motor keys. Each conversion test builds a rig, wraps it
 * in a bakedRig, adds scripted motors that pose bones per frame and bakes a frame range into the
 * cache, then copies that cache. It then converts one motor with convertMotorToFK, or all of them
 * with convertAllMotorsToFK, reading from the composition and cache over the same range. Finally
 * it rebakes and compares against the copy. Other tests cover how detail maps to fit tolerances,
 * refusal of unusable motors, and writing a captured pose as FK keys.
 */
#include "EngineCore/motors/bone/meshBoneUtil_fkConversion.h"

#include "EngineCore/motors/bone/meshBoneUtil_motors.h"
#include "EngineCore/motors/bone/meshFKMotor.h"
#include "tests/EngineCore/motors/bone/boneTestRig.h"
#include "tests/EngineCore/motors/bone/motionTestSupport.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

using namespace bonetest;
using namespace motiontest;

namespace {

// Multiplying a value in degrees by this gives radians; for example, 180 * kDegrees is about pi.
constexpr float kDegrees = 3.14159265f / 180.f;

std::vector<meshBonesMotor*> motorsOn(meshBonesMotorManager& manager, meshBone* bone)
{
    return manager.getMotorsWithBone(bone);
}

bezierPathSplineInterpolator* channel(meshBonesMotor* motor, const char* name)
{
    // The result is null when the channel is absent or is not a bezier spline track.
    return dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator(name));
}

// Each bone is driven by exactly one FK motor.
void expectOneFKMotorEach(meshBonesMotorManager& manager, const std::vector<meshBone*>& bones)
{
    // ASSERT here returns only from this helper. The test keeps running and is marked failed.
    for (meshBone* bone : bones) {
        const std::vector<meshBonesMotor*> motors = motorsOn(manager, bone);
        ASSERT_EQ(motors.size(), 1u) << bone->getName();
        EXPECT_EQ(motors[0]->getTypeName(), "meshFKMotor") << bone->getName();
    }
}

// The largest change of the angle track between neighbouring frames.
float largestAngleStep(meshBonesMotor* motor, int start, int end)
{
    // Samples the track at f * dt, so frame numbers are turned into times with the track's own dt.
    // A wrap from 179 to -179 degrees would show up as 358.
    bezierPathSplineInterpolator* angle = channel(motor, "angle");
    float worst = 0.f;
    for (int f = start + 1; f <= end; ++f) {
        worst = std::max(worst, std::fabs(angle->getValueAt(f * angle->dt) - angle->getValueAt((f - 1) * angle->dt)));
    }
    return worst;
}

// Runs f with the installers' and converters' printed lines kept out of the
// test's own output.
template <typename F>
auto quietly(F f)
{
    // The capture lives only until f returns, which hides its printed lines. f's result is passed
    // back unchanged.
    vxtest::StdoutCapture out;
    return f();
}

} // namespace

TEST(fkConversion, DetailGivesTheFitTolerances)
{
    struct row {
        float detail;
        float simplify;
        double error;
    };
    // Each row pairs a detail level with the simplify and error tolerances it must give: 50 gives
    // 0.01 and 0.2, 100 gives 0.001 and 0.01, and 1 gives 0.9902 and 0.396.
    for (const row& r : {row{50.f, 0.01f, 0.2}, row{100.f, 0.001f, 0.01}, row{1.f, 0.9902f, 0.396}}) {
        const meshBoneUtil::fkFitTolerances t = meshBoneUtil::fkFitTolerancesForDetail(r.detail);
        EXPECT_NEAR(t.simplify, r.simplify, 1e-6f) << "detail " << r.detail;
        EXPECT_NEAR(t.error, r.error, 1e-6) << "detail " << r.detail;
    }
}

TEST(fkConversion, ConvertedTwoBoneIKReproducesTheBake)
{
    rig r;
    meshBone* b0 = r.add(nullptr, "b0", {0.f, 0.f}, {40.f, 0.f});
    meshBone* b1 = r.add(b0, "b1", {40.f, 0.f}, {80.f, 0.f});
    meshBone* b2 = r.add(b1, "b2", {80.f, 0.f}, {110.f, 0.f});
    bakedRig baked(r.root);
    // The parent swings, so the chain is measured in a moving frame.
    baked.addScripted({b0}, [](const std::vector<meshBone*>& chain, float f) {
        placeBone(chain[0], {0.f, 0.f}, 0.3f * std::sin(f * 0.05f));
    });
    meshBonesMotor* ik = baked.addScripted({b1, b2}, twoBoneIKPose({45.f, 20.f}, 15.f), "meshIKMotor");
    baked.bake(0, 100);
    // Copies the bake before conversion so the rebake afterwards can be compared with it.
    meshBoneCacheManager before = baked.cache;

    ASSERT_TRUE(quietly([&] {
        return meshBoneUtil::convertMotorToFK(&baked.manager, ik, 100.f, {&baked.composition, &baked.cache, 0, 100});
    }));
    expectOneFKMotorEach(baked.manager, {b1, b2});
    // The root's scripted motor stays, and the IK motor is replaced by one FK motor for each of
    // its two bones, so there are three in all.
    EXPECT_EQ(baked.manager.getMotors().size(), 3u);

    baked.bake(0, 100);
    // The first frame holds the pose of frame 1; the rest follow the fit.
    EXPECT_LT(largestDifference(before, baked.cache, baked.composition.getBonesMap(), 1, 100), 0.3f);
}

TEST(fkConversion, ConvertedChainFromTheRootKeepsItsRotationAndTravel)
{
    rig r;
    meshBone* b0 = r.add(nullptr, "b0", {0.f, 0.f}, {40.f, 0.f});
    meshBone* b1 = r.add(b0, "b1", {40.f, 0.f}, {80.f, 0.f});
    bakedRig baked(r.root);
    meshBonesMotor* motor = baked.addScripted({b0, b1}, [](const std::vector<meshBone*>& chain, float f) {
        // The root itself travels: its start is where the chain starts.
        const glm::vec2 offset(10.f * std::sin(f * 0.05f), 6.f * std::cos(f * 0.04f));
        chain[0]->setWorldStartPt(glm::vec4(offset, 0.f, 1.f));
        float a1 = 0.f, a2 = 0.f;
        const float a = f * 0.09f;
        // Solves a two-bone IK towards a target circling (50, 10) with radius 15. a1 is used as
        // the root's world angle and a1 + a2 as the child's.
        solveTwoBoneIK(a1, a2, false, glm::vec2(50.f, 10.f) + 15.f * glm::vec2(std::cos(a), std::sin(a)), 40.f, 40.f);
        const glm::vec2 end = placeBone(chain[0], offset, a1);
        placeBone(chain[1], end, a1 + a2);
    });
    baked.bake(0, 90);
    meshBoneCacheManager before = baked.cache;

    ASSERT_TRUE(quietly([&] {
        return meshBoneUtil::convertMotorToFK(&baked.manager, motor, 100.f, {&baked.composition, &baked.cache, 0, 90});
    }));
    expectOneFKMotorEach(baked.manager, {b0, b1});
    // The root's keys carry its turn: not all zero.
    EXPECT_GT(largestAngleStep(motorsOn(baked.manager, b0)[0], 0, 90), 0.5f);

    baked.bake(0, 90);
    EXPECT_LT(largestDifference(before, baked.cache, baked.composition.getBonesMap(), 1, 90), 0.3f);
}

TEST(fkConversion, RotationThroughHalfATurnConvertsWithoutASwing)
{
    rig r;
    meshBone* b0 = r.add(nullptr, "b0", {0.f, 0.f}, {40.f, 0.f});
    meshBone* b1 = r.add(b0, "b1", {40.f, 0.f}, {70.f, 0.f});
    bakedRig baked(r.root);
    // The root turns from 150 to 210 degrees in the world; the child from
    // 160 to 208 degrees against the root, both crossing +-180.
    baked.addScripted({b0}, [](const std::vector<meshBone*>& chain, float f) {
        // The root's world angle is 150 + f degrees, which reaches 210 at frame 60.
        placeBone(chain[0], {0.f, 0.f}, (150.f + f) * kDegrees);
    });
    baked.addScripted({b1}, [](const std::vector<meshBone*>& chain, float f) {
        // The child's world angle is 310 + 1.8f. Taken against the root that is 160 + 0.8f, which
        // reaches 208 at frame 60.
        placeBone(chain[0], carriedStart(chain[0]), (150.f + f + 160.f + 0.8f * f) * kDegrees);
    });
    baked.bake(0, 60);
    meshBoneCacheManager before = baked.cache;

    EXPECT_EQ(quietly([&] {
                  return meshBoneUtil::convertAllMotorsToFK(&baked.manager, 50.f,
                                                            {&baked.composition, &baked.cache, 0, 60});
              }),
              2);
    expectOneFKMotorEach(baked.manager, {b0, b1});
    // About a degree per frame, never a jump of a whole turn.
    EXPECT_LT(largestAngleStep(motorsOn(baked.manager, b0)[0], 1, 60), 5.f);
    EXPECT_LT(largestAngleStep(motorsOn(baked.manager, b1)[0], 1, 60), 5.f);

    baked.bake(0, 60);
    EXPECT_LT(largestDifference(before, baked.cache, baked.composition.getBonesMap(), 1, 60), 0.5f);
}

TEST(fkConversion, ConvertAllKeepsFKMotorsAndSkipsMotorsAlreadyRemoved)
{
    rig r;
    // Four bones: one with an FK motor, two sharing two scripted motors, and one with a free FK
    // motor.
    const std::vector<meshBone*> chain = buildChain(r, 4);
    bakedRig baked(r.root);
    std::string errorText;
    ASSERT_TRUE(quietly(
        [&] { return meshBoneUtil::installBoneMotor(&baked.manager, {chain[0]}, "meshFKMotor", errorText, 0.f); }));
    meshBonesMotor* fk = baked.manager.getMotors()[0].get();
    // Two motors on the same bones (as an older document can hold): converting
    // the later one removes the earlier one, which must then be skipped.
    auto spin = [](const std::vector<meshBone*>& bones, float f) {
        glm::vec2 start = carriedStart(bones[0]);
        for (meshBone* bone : bones)
            start = placeBone(bone, start, 0.02f * f);
    };
    baked.addScripted({chain[1], chain[2]}, spin);
    baked.addScripted({chain[1], chain[2]}, spin);
    ASSERT_TRUE(quietly(
        [&] { return meshBoneUtil::installBoneMotor(&baked.manager, {chain[3]}, "meshFreeFKMotor", errorText, 0.f); }));
    baked.bake(0, 20);

    const int converted = quietly([&] {
        return meshBoneUtil::convertAllMotorsToFK(&baked.manager, 50.f, {&baked.composition, &baked.cache, 0, 20});
    });
    // Two conversions: one of the two scripted motors and the free FK motor. The other scripted
    // motor is gone by the time it would be reached.
    EXPECT_EQ(converted, 2);
    expectOneFKMotorEach(baked.manager, chain);
    // The existing FK motor is kept as the same object and is not rebuilt.
    EXPECT_EQ(motorsOn(baked.manager, chain[0])[0], fk);
    // Its angle track still has only the single key set at install, so conversion left it
    // untouched.
    EXPECT_EQ(channel(fk, "angle")->getPoints().size(), 1u);
}

TEST(fkConversion, MotorWithoutBonesOrOfAnotherManagerIsNotConverted)
{
    rig r;
    const std::vector<meshBone*> chain = buildChain(r, 2);
    bakedRig baked(r.root);
    meshBonesMotorManager other;
    auto empty = std::make_unique<scriptedMotor>("scriptedMotor", [](const std::vector<meshBone*>&, float) {});
    meshBonesMotor* lonely = baked.manager.addMotor(std::move(empty));
    auto foreign = std::make_unique<scriptedMotor>("scriptedMotor", [](const std::vector<meshBone*>&, float) {});
    foreign->addBones({chain[0]});
    meshBonesMotor* elsewhere = other.addMotor(std::move(foreign));
    const meshBoneUtil::fkConversionSource source{&baked.composition, &baked.cache, 0, 10};
    // A motor with no bones, a motor owned by another manager, and null are all refused. Neither
    // manager gains or loses a motor.
    EXPECT_FALSE(meshBoneUtil::convertMotorToFK(&baked.manager, lonely, 50.f, source));
    EXPECT_FALSE(meshBoneUtil::convertMotorToFK(&baked.manager, elsewhere, 50.f, source));
    EXPECT_FALSE(meshBoneUtil::convertMotorToFK(&baked.manager, nullptr, 50.f, source));
    EXPECT_EQ(baked.manager.getMotors().size(), 1u);
    EXPECT_EQ(other.getMotors().size(), 1u);
}

TEST(fkConversion, CapturedPoseKeysTheBonesItCoversAndStopsBelow)
{
    rig r;
    const std::vector<meshBone*> chain = buildChain(r, 3);  // b0 (0,0)-(1,0), b1, b2 along +x
    bakedRig baked(r.root);
    std::string errorText;
    ASSERT_TRUE(
        quietly([&] { return meshBoneUtil::installBoneMotor(&baked.manager, chain, "meshFKMotor", errorText, 0.f); }));

    // The root moved by (2, 1) and turned to point up; its child turned a
    // further 90 degrees (pointing to -x). No entry for b2.
    meshBoneUtil::bonePose pose;
    // Each entry packs start x, start y, end x and end y, as the cache checks at the end show.
    // Here the root runs from (2, 1) to (2, 2).
    pose[chain[0]->getTagId()] = glm::vec4(2.f, 1.f, 2.f, 2.f);
    pose[chain[1]->getTagId()] = glm::vec4(2.f, 2.f, 1.f, 2.f);
    // Writes keys at frame 10 onto the FK motors of the bones that have a pose entry.
    meshBoneUtil::applyPoseCaptureToFKMotors(&baked.manager, r.root, pose, 10.f);

    meshBonesMotor* m0 = motorsOn(baked.manager, chain[0])[0];
    meshBonesMotor* m1 = motorsOn(baked.manager, chain[1])[0];
    meshBonesMotor* m2 = motorsOn(baked.manager, chain[2])[0];
    EXPECT_NEAR(channel(m0, "angle")->getPointValueAtFrame(10.f), 90.f, 1e-3f);
    EXPECT_NEAR(channel(m0, "posX")->getPointValueAtFrame(10.f), 2.f, 1e-5f);
    EXPECT_NEAR(channel(m0, "posY")->getPointValueAtFrame(10.f), 1.f, 1e-5f);
    // The child's key is relative to its parent: a world angle of 180 minus the parent's 90 gives
    // 90. Its posX of 0 reflects that its start sits at the parent's end.
    EXPECT_NEAR(channel(m1, "angle")->getPointValueAtFrame(10.f), 90.f, 1e-3f);
    EXPECT_NEAR(channel(m1, "posX")->getPointValueAtFrame(10.f), 0.f, 1e-5f);
    // b2 has no pose entry, so it gets no key at frame 10, and the lookup returns -1.
    EXPECT_EQ(channel(m2, "angle")->getKeyPointIndexAtFrame(10.f), -1);

    // Posed at frame 10, the FK motors put both bones where the pose has them.
    baked.bake(0, 10);
    // The bake runs to frame 10, and the cache is read back at time 10, where the pose was keyed.
    const auto p0 = baked.cache.retrieveSingleBoneValueAtTime("b0", 10.f);
    const auto p1 = baked.cache.retrieveSingleBoneValueAtTime("b1", 10.f);
    expectPoint(p0.first, 2.f, 1.f, "root start");
    expectPoint(p0.second, 2.f, 2.f, "root end");
    expectPoint(p1.first, 2.f, 2.f, "child start");
    expectPoint(p1.second, 1.f, 2.f, "child end");
}
