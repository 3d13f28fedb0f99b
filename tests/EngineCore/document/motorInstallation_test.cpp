/*
 * Checks getAllBonesInOrder and installDefaultMotors against the global document state from
 * keyrows::freshState, read back through getBoneComposition and getBonesMotorManager. Each test
 * starts with freshState to rebuild that state, so the rig and manager from another test are not
 * seen.
 */
#include "EngineCore/document/motorInstallation.h"

#include "EngineCore/render/renderPoseMeshEntity.h"
#include "tests/EngineCore/document/keyRows.h"

#include <gtest/gtest.h>

using namespace EngineAppUtilities;

TEST(motorInstallation, AllBonesInOrderFollowTheRigsBoneNames)
{
    keyrows::freshState(6);
    meshBoneComposition* rig = getBoneComposition();
    std::vector<std::string> names;
    // The bones come in the same order as the rig's bone names.
    for (meshBone* bone : meshBoneUtil::getAllBonesInOrder(rig)) names.push_back(bone->getName());
    EXPECT_EQ(names, rig->getBoneNames());
    EXPECT_EQ(names.size(), 6u);
    // A null rig gives an empty list.
    EXPECT_TRUE(meshBoneUtil::getAllBonesInOrder(nullptr).empty());
}

TEST(motorInstallation, DefaultMotorsPutOneKeyedFKMotorOnEveryFreeBoneOnce)
{
    keyrows::freshState(4);
    meshBoneComposition* rig = getBoneComposition();
    meshBonesMotorManager* manager = getBonesMotorManager();
    std::string error;
    // bone_1 and bone_3 (its child) already driven by one IK motor.
    ASSERT_TRUE(meshBoneUtil::createBoneMotor(manager, "meshIKMotor",
                                              {rig->getAllBones()[1], rig->getAllBones()[2]}, error, 0.f))
        << error;
    renderPoseMeshEntity entity(nullptr, nullptr);  // no composition yet: nothing to sort against

    // Only bones with no motor get one, with keys at frame 7.
    meshBoneUtil::installDefaultMotors(&entity, rig, manager, 7.f);
    // Two FK motors for the two free bones, plus the existing IK motor.
    ASSERT_EQ(manager->getMotors().size(), 3u);
    std::set<meshBone*> driven;
    for (const auto& motor : manager->getMotors()) {
        // No bone may be driven by two motors.
        for (meshBone* bone : motor->getBones()) EXPECT_TRUE(driven.insert(bone).second) << bone->getName();
        // The IK motor is skipped; only the default FK motors are checked.
        if (motor->getTypeName() != "meshFKMotor") continue;
        EXPECT_EQ(motor->getName().rfind("motor_", 0), 0u);
        // The value each channel is expected to hold at rest.
        const std::pair<const char*, float> channels[] = {{"angle", 0.f}, {"scale", 1.f}, {"posX", 0.f}, {"posY", 0.f}};
        for (const auto& channel : channels) {
            const bezierPathSplineInterpolator* curve = keyrows::curveOf(motor.get(), channel.first);
            ASSERT_NE(curve, nullptr) << channel.first;
            // Each channel holds one key and no handles.
            ASSERT_EQ(curve->getPoints().size(), 1u);
            EXPECT_EQ(curve->getPoint(0), glm::vec2(7.f, channel.second)) << channel.first;
        }
    }
    // All four bones end up driven.
    EXPECT_EQ(driven.size(), 4u);

    // Once every bone is driven, a second call adds nothing.
    meshBoneUtil::installDefaultMotors(&entity, rig, manager, 9.f);
    EXPECT_EQ(manager->getMotors().size(), 3u);
}
