/*
 * Each run places the bones of the chain. The start point is the rest start carried through the
 * parent's world matrix. The end point keeps its rest x and z, but its height above the start is
 * scaled by a sine of the manager's time. The phase, speed and scale setters fill the three fields
 * from their interpolators.
 */
#include "EngineCore/motors/bone/meshScaleBounceMotor.h"

#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"

#include <cmath>
#include <iostream>

meshScaleBounceMotor::meshScaleBounceMotor()
{
    setTypeName("meshScaleBounceMotor");
    addSetter("phase", [this](basicInterpolator* i) { phase = i->getValue(); });
    addSetter("speed", [this](basicInterpolator* i) { speed = i->getValue(); });
    addSetter("scale", [this](basicInterpolator* i) { scale = i->getValue(); });
}

void meshScaleBounceMotor::run()
{
    // the manager's current time, not its step
    const double t = manager ? static_cast<double>(manager->getTime()) : 0.0;
    // The sine is taken in double, so f = sin(t·speed + phase)·scale. For example, t = 2, speed =
    // 0.5, phase = 0 and scale = 1 give sin(1) ≈ 0.84. With all three fields at their zero
    // defaults, f is 0.
    const float f = static_cast<float>(std::sin(t * static_cast<double>(speed) + static_cast<double>(phase)) *
                                       static_cast<double>(scale));
    std::cout << f << std::endl;
    for (meshBone* bone : bones) {
        const glm::vec4& s = bone->getLocalRestStartPt();
        const glm::vec4& e = bone->getLocalRestEndPt();
        const glm::mat4& m = bone->getParentWorldMat();
        bone->setWorldStartPt(m * glm::vec4(s.x, s.y, s.z, 1.f));
        // Only the local y offset is scaled. A rest start y of 1, an end y of 3 and f = 0.5 give a
        // local end y of 2. An f of 0 puts the end at the start's height, and a negative f flips
        // it below.
        bone->setWorldEndPt(m * glm::vec4(e.x, s.y + (e.y - s.y) * f, e.z, 1.f));
    }
}
