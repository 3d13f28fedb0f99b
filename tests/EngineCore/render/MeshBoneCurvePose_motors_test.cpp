/*
 * Checks that posing a bone chain along a curve writes keys into the FK motors that drive it. A
 * chain whose bones all have a motor is keyed so that its end lands on the curve. A chain that
 * holds a bone no motor drives gets no keys, from either the curve call or the fix call. Fixing a
 * chain keys its motors at the pose the bones already stand in. Each test builds a fresh fkRig,
 * puts bones into a boneChainGroup, calls one of the two functions and reads the result back from
 * the entity's bone cache at frame or time 0.
 */
#include "EngineCore/render/MeshBoneCurvePose_motors.h"

#include "EngineCore/mesh/meshBoneCacheManager.h"
#include "EngineCore/mesh/meshBoneRenderManager.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "EngineCore/motors/bone/meshFKMotor.h"
#include "EngineCore/render/renderPoseMeshEntity.h"
#include "tests/EngineCore/motors/bone/boneTestRig.h"

#include <gtest/gtest.h>

using namespace MeshBoneCurvePose;

namespace {

// "base" (0,0)-(2,0) and "arm" (2,0)-(6,0) along +x; arm driven by one FK
// motor keyed at rest; a posed character over the rig with a bone cache of
// frames 0..5.
struct fkRig {
    bonetest::rig r;
    meshBone* base;
    meshBone* arm;
    meshBonesMotorManager motors;
    meshFKMotor* armMotor = nullptr;
    std::unique_ptr<meshSimpleRenderRig> renderRig;
    renderPoseMeshEntity entity{nullptr, nullptr};

    // Bones are added before the motor is made, so addBones and setupFromBones see the finished
    // arm. Scale gets 1 where angle, posX and posY get 0. The render rig is built from the rig
    // root and passed through the builder before the motor manager and bone cache are attached to
    // the entity.
    fkRig()
    {
        base = r.add(nullptr, "base", {0.f, 0.f}, {2.f, 0.f});
        arm = r.add(base, "arm", {2.f, 0.f}, {6.f, 0.f});
        auto motor = std::make_unique<meshFKMotor>();
        motor->addBones({arm});
        motor->setupFromBones();
        for (const char* channel : {"angle", "posX", "posY"})
            motor->setInterpolator(channel, new bezierPathSplineInterpolator(0.f, 0.f));
        motor->setInterpolator("scale", new bezierPathSplineInterpolator(0.f, 1.f));
        // addMotor takes ownership of the moved motor; the returned pointer is cast back to keep
        // typed, non-owning access to the FK motor.
        armMotor = static_cast<meshFKMotor*>(motors.addMotor(std::move(motor)));
        renderRig = std::make_unique<meshSimpleRenderRig>(std::vector<meshTriPackage*>{}, r.root);
        meshBoneRenderManager builder;
        builder.addComposition(renderRig.get());
        entity.initFromBoneComposition(&builder, false, true);
        entity.setBonesMotorManager(&motors);
        entity.getBoneCacheManager()->init(0, 5);
    }
};

} // namespace

TEST(MeshBoneCurvePose, FKMotorIsKeyedSoItsBoneEndsOnTheCurve)
{
    fkRig rig;
    boneChainGroup group;
    std::string error;
    ASSERT_TRUE(group.addBones(rig.r.root, {rig.arm}, error));
    // Straight up from the arm's start: the arm turns a quarter turn.
    const std::vector<glm::vec2> curve{{2.f, 0.f}, {2.f, 1.f}, {2.f, 4.f}};
    // Succeeds because the group's only bone, arm, is driven by armMotor.
    ASSERT_TRUE(applyCurveToFKMotors(group, &rig.entity, curve, true, 0, 0.f, 0));
    // The pair holds the arm's start in first and its end in second. The start stays at (2, 0),
    // and the arm of length 4 turned straight up ends near (2, 4).
    const auto posed = rig.entity.getBoneCacheManager()->retrieveSingleBoneValueAtTime("arm", 0.f);
    EXPECT_NEAR(posed.first.x, 2.f, 1e-4f);
    EXPECT_NEAR(posed.second.x, 2.f, 1e-3f);
    EXPECT_GT(posed.second.y, 3.9f);
}

TEST(MeshBoneCurvePose, ChainWithABoneNoMotorDrivesIsLeftUnkeyed)
{
    fkRig rig;
    boneChainGroup group;
    std::string error;
    ASSERT_TRUE(group.addBones(rig.r.root, {rig.base, rig.arm}, error));
    // base has no motor, so the call reports failure, and frame 0 staying unready shows that
    // nothing reached the cache.
    EXPECT_FALSE(applyCurveToFKMotors(group, &rig.entity, {{0.f, 0.f}, {0.f, 6.f}}, true, 0, 0.f, 0));
    EXPECT_FALSE(rig.entity.getBoneCacheManager()->isFrameReady(0));
    fixBoneChainToCurve(group, &rig.entity, 0, 0.f, 0);
    EXPECT_FALSE(rig.entity.getBoneCacheManager()->isFrameReady(0));
}

TEST(MeshBoneCurvePose, FixingAChainKeysItsFKMotorsWhereTheBonesStand)
{
    fkRig rig;
    boneChainGroup group;
    std::string error;
    ASSERT_TRUE(group.addBones(rig.r.root, {rig.arm}, error));
    // The arm dragged to point down, not yet keyed.
    rig.arm->setWorldEndPt(glm::vec4(2.f, -4.f, 0.f, 1.f));
    fixBoneChainToCurve(group, &rig.entity, 0, 0.f, 0);
    const auto posed = rig.entity.getBoneCacheManager()->retrieveSingleBoneValueAtTime("arm", 0.f);
    EXPECT_NEAR(posed.second.x, 2.f, 1e-3f);
    EXPECT_NEAR(posed.second.y, -4.f, 1e-3f);
}
