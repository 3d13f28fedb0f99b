/*
 * Swings every bone of the motor between startAngle and endAngle degrees, following a sine of
 * accumulated time, about a pivot offset from the bone's rest start point. Setters copy the six
 * parameters from the animatable channels. setupFromBones zeroes them and the phase clock. Each
 * run advances the clock by the manager's time step times speed, rotates each bone's rest points
 * and places them in world space.
 */
#include "EngineCore/motors/bone/meshRotateCycleMotor.h"

#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshBoneUtil.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "EngineCore/motors/bone/propertyHelpRegistry.h"

#include <cmath>

namespace {

constexpr double degToRad = 3.14159265358979323846 / 180.0;

// With w = 1, the parent's world matrix applies its translation as well as its rotation and scale.
glm::vec4 place(const meshBone* bone, const glm::vec3& p)
{
    return bone->getParentWorldMat() * glm::vec4(p, 1.f);
}

} // namespace

meshRotateCycleMotor::meshRotateCycleMotor()
{
    setTypeName("meshRotateCycleMotor");
    addSetter("startAngle", [this](basicInterpolator* i) { startAngle = i->getValue(); });
    addSetter("endAngle", [this](basicInterpolator* i) { endAngle = i->getValue(); });
    addSetter("phase", [this](basicInterpolator* i) { phase = i->getValue(); });
    addSetter("speed", [this](basicInterpolator* i) { speed = i->getValue(); });
    addSetter("pivotX", [this](basicInterpolator* i) { pivotX = i->getValue(); });
    addSetter("pivotY", [this](basicInterpolator* i) { pivotY = i->getValue(); });

    const std::string type = "meshRotateCycleMotor";
    registerPropertyHelp(type, "startAngle", "Determines the starting angle of rotation in degrees", "-360 to 360.");
    registerPropertyHelp(type, "endAngle", "Determines the ending angle of rotation in degrees",
                         "-360 to 360. Make sure endAngle > startAngle.");
    registerPropertyHelp(type, "phase",
                         "Determines how the rotation animation state is started. This is an offset value.",
                         "Any value, set different phases for different motors to get an overlapping effect. Try "
                         "0, 1 or 2.");
    registerPropertyHelp(type, "speed", "Determines how quickly the system rotates.",
                         "Any value, 1 for a slow rotation, > 5 for fast rotations");
}

void meshRotateCycleMotor::setupFromBones()
{
    // Zeroing the parameters and phaseTime makes a new set-up start the cycle from the beginning.
    startAngle = 0.f;
    endAngle = 0.f;
    phase = 0.f;
    speed = 0.f;
    pivotX = 0.f;
    pivotY = 0.f;
    phaseTime = 0.f;
    meshBonesMotor::setupFromBones();
}

void meshRotateCycleMotor::run()
{
    // Without a manager dt is 0, so the clock stays where it is.
    const float dt = manager ? manager->getTimeStep() : 0.f;
    phaseTime += dt * speed;
    const double h = std::sin(static_cast<double>(phaseTime) + static_cast<double>(phase));
    // start angle at h = -1, end angle at h = 1, half-way at phase 0
    const float a = static_cast<float>(static_cast<double>(startAngle) * degToRad +
                                       (0.5 * h + 0.5) * (static_cast<double>(endAngle - startAngle) * degToRad));
    for (meshBone* bone : bones) {
        const glm::vec3 s(bone->getLocalRestStartPt());
        const glm::vec3 e(bone->getLocalRestEndPt());
        // With pivot (0,0), c is the rest start itself, so the start point stays put and only the
        // end swings.
        const glm::vec3 c = s + glm::vec3(pivotX, pivotY, 0.f);
        bone->setWorldStartPt(place(bone, c + meshBoneUtil::rotateVec3(s - c, a)));
        bone->setWorldEndPt(place(bone, c + meshBoneUtil::rotateVec3(e - c, a)));
    }
}

void meshRotateCycleMotor::dataPrepareWrite(rapidjson::Document& doc)
{
    // The base class prepares its data first, then the type is set.
    meshBonesMotor::dataPrepareWrite(doc);
    setType("meshRotateCycleMotor");
}
