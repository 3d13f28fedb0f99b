/*
 * Moves every bone of the motor by one shared x/y offset each step; each axis follows amp ×
 * sin(integrated phase + phase offset). The integrated phases grow by the manager's time step
 * times the axis speed, so changing a speed alters the rate without making the wave jump.
 * setupFromBones resets both phases to zero. The offset is added to each bone's local rest points
 * before the parent's world matrix is applied, so a turned parent turns the bounce with it.
 */
#include "EngineCore/motors/bone/meshMoveBounceMotor.h"

#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "EngineCore/motors/bone/propertyHelpRegistry.h"

#include <cmath>

meshMoveBounceMotor::meshMoveBounceMotor()
{
    setTypeName("meshMoveBounceMotor");
    // Each setter copies a keyed value into its field. The help texts describe ranges, but nothing
    // clamps them.
    addSetter("ampX", [this](basicInterpolator* i) { ampX = i->getValue(); });
    addSetter("ampY", [this](basicInterpolator* i) { ampY = i->getValue(); });
    addSetter("speedX", [this](basicInterpolator* i) { speedX = i->getValue(); });
    addSetter("speedY", [this](basicInterpolator* i) { speedY = i->getValue(); });
    addSetter("phaseX", [this](basicInterpolator* i) { phaseX = i->getValue(); });
    addSetter("phaseY", [this](basicInterpolator* i) { phaseY = i->getValue(); });

    const std::string type = "meshMoveBounceMotor";
    const std::string phaseValues =
        "Any value, set different phases for different motors to get an overlapping effect. Try 0, 1 or 2.";
    registerPropertyHelp(type, "ampX", "Determines how amplitude of the bounce in the X direction", "Any value > 0.");
    registerPropertyHelp(type, "ampY", "Determines how amplitude of the bounce in the Y direction", "Any value > 0.");
    registerPropertyHelp(type, "speedX", "Determines how quickly the target bounces in the X direction",
                         "Any value, 1 for a slow bounce, > 5 for fast bounces");
    registerPropertyHelp(type, "speedY", "Determines how quickly the target bounces in the Y direction",
                         "Any value, 1 for a slow bounce, > 5 for fast bounces");
    registerPropertyHelp(type, "phaseX",
                         "Determines how the bounce animation state in X is started. This is an offset value.",
                         phaseValues);
    registerPropertyHelp(type, "phaseY",
                         "Determines how the bounce animation state in Y is started. This is an offset value.",
                         phaseValues);
}

void meshMoveBounceMotor::setupFromBones()
{
    meshBonesMotor::setupFromBones();
    // A new set-up restarts both waves at their phase offsets. Example: phaseX 1.57 with ampX 2
    // starts x near +2.
    phaseTimeX = 0.f;
    phaseTimeY = 0.f;
}

void meshMoveBounceMotor::run()
{
    // With no manager, dt is 0: the phases stay where they are, and the bones hold one fixed
    // offset pose.
    const float dt = manager ? manager->getTimeStep() : 0.f;
    phaseTimeX += dt * speedX;
    // The sine is taken in double and the product is narrowed back to float for the offset vector.
    const double sx = std::sin(static_cast<double>(phaseTimeX) + static_cast<double>(phaseX));
    phaseTimeY += dt * speedY;
    const double sy = std::sin(static_cast<double>(phaseTimeY) + static_cast<double>(phaseY));
    // the offset lies in the parent's frame, so it turns with the parent
    const glm::vec3 o(static_cast<float>(static_cast<double>(ampX) * sx),
                      static_cast<float>(static_cast<double>(ampY) * sy), 0.f);
    for (meshBone* bone : bones) {
        const glm::mat4& m = bone->getParentWorldMat();
        // Start and end get the same offset, so each bone keeps its rest length and its rest
        // direction relative to the parent. z is never offset.
        bone->setWorldStartPt(m * glm::vec4(glm::vec3(bone->getLocalRestStartPt()) + o, 1.f));
        bone->setWorldEndPt(m * glm::vec4(glm::vec3(bone->getLocalRestEndPt()) + o, 1.f));
    }
}

void meshMoveBounceMotor::dataPrepareWrite(rapidjson::Document& doc)
{
    meshBonesMotor::dataPrepareWrite(doc);
    setType("meshMoveBounceMotor");
}
