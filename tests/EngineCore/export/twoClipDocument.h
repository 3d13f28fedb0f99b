#pragma once
// The open document the document-export tests start from: the document
// fixture's small rig with the clips "walk" (frames 0 to 4, current) and
// "idle" (frames -1 to 1). Each clip moves its bones its own way: FK motors
// on the root bone and on "bone_1" keyed on "angle", "posX" and "posY", so
// every frame of a clip poses differently and the two clips differ. Every
// live manager carries the current clip's name, as after a switch.

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/motors/bone/meshBoneUtil_motors.h"
#include "EngineCore/motors/bone/meshBonesMotor.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "tests/EngineCore/document/documentFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace exporttest {

// Keys value(frame) on the motor's track at each frame of [first, last].
template <class Value>
void keyMotorTrack(meshBonesMotor& motor, const std::string& track, int first, int last, Value value)
{
    auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(motor.getInterpolator(track));
    if (!curve)
        throw std::runtime_error("the FK motor has no track " + track);
    for (int frame = first; frame <= last; ++frame)
        curve->setKeyValue(float(frame), value(float(frame)));
    curve->rebuildFrameTable();
}

// Makes `clip` the live clip's name and gives it bone motors moving with
// `speed`, then stores the state in the document text (as a clip switch
// would) so that the clip can be switched back in. The managers the state
// has not made yet are left to the switch.
inline void keyClip(const std::string& clip, int first, int last, float speed)
{
    using namespace EngineAppUtilities;
    const auto name = [&clip](auto* manager) {
        if (manager)
            manager->setName(clip);
    };
    name(getDeformMotorManager());
    name(getUVMotorManager());
    name(getOpacityMotorManager());
    name(getWarpMotorManager());
    name(getForceFieldMotorManager());
    name(getSoundMotorManager());
    name(getLayerMotorManager());

    auto* manager = new meshBonesMotorManager();
    manager->setName(clip);
    const std::vector<meshBone*> bones = getBoneComposition()->getAllBones();
    for (size_t b = 0; b < 2 && b < bones.size(); ++b) {
        std::string error;
        if (!meshBoneUtil::createBoneMotor(manager, "meshFKMotor", {bones[b]}, error, 0.f))
            throw std::runtime_error("FK motor: " + error);
        meshBonesMotor& motor = *manager->getMotors().back();
        const float k = speed * float(b + 1);
        keyMotorTrack(motor, "angle", first, last, [k](float f) { return 0.1f * k * f; });
        keyMotorTrack(motor, "posX", first, last, [k](float f) { return 0.25f * k * f; });
        keyMotorTrack(motor, "posY", first, last, [k](float f) { return -0.5f * k * f * f; });
    }
    delete getBonesMotorManager();
    setBonesMotorManager(manager);
    setDocumentText(docfixture::writeStateText());
}

inline void fillTwoClipDocument()
{
    using namespace EngineAppUtilities;
    docfixture::fillState(4, 2, 3, 3, 0, 0, 0);
    std::vector<meshAnimClip>& clips = getAnimClips();
    clips.clear();
    clips.emplace_back("walk", 0, 4);
    clips.emplace_back("idle", -1, 1);
    ASSERT_NO_THROW(keyClip("idle", -1, 1, -2.f));
    ASSERT_NO_THROW(keyClip("walk", 0, 4, 1.f));
    ASSERT_TRUE(setCurrentClip("walk"));
    EXPECT_EQ(getBonesMotorManager()->getName(), "walk");
}

} // namespace exporttest
