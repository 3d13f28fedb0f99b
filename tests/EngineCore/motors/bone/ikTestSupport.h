#pragma once
// Helpers of the IK-family tests: constant property values, one manager-like
// step, posed bone points, and turns between consecutive bones.

#include "EngineCore/animation/basicInterpolator.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/motors/bone/meshBonesMotor.h"

#include <glm/glm.hpp>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace iktest {

inline void setConstant(meshBonesMotor& motor, const std::string& property, float value)
{
    motor.setInterpolator(property, new constantInterpolator(value));
}

inline void setConstants(meshBonesMotor& motor, const std::map<std::string, float>& values)
{
    for (const auto& entry : values)
        setConstant(motor, entry.first, entry.second);
}

// What the manager does for one motor in one frame.
inline void stepMotor(meshBonesMotor& motor)
{
    motor.updateInterpolators();
    motor.run();
    motor.writeBones();
}

// Posed start and end of every bone, flattened (x0, y0, x1, y1 per bone).
inline std::vector<float> posedPoints(const std::vector<meshBone*>& bones)
{
    std::vector<float> out;
    for (const meshBone* b : bones) {
        out.push_back(b->getWorldStartPt().x);
        out.push_back(b->getWorldStartPt().y);
        out.push_back(b->getWorldEndPt().x);
        out.push_back(b->getWorldEndPt().y);
    }
    return out;
}

inline bool sameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

inline glm::vec2 posedDir(const meshBone* b)
{
    return glm::normalize(glm::vec2(b->getWorldEndPt() - b->getWorldStartPt()));
}

// Signed turn (radians, counter-clockwise positive) from bone i - 1 to bone i.
inline float turnBetween(const meshBone* before, const meshBone* after)
{
    const glm::vec2 a = posedDir(before);
    const glm::vec2 b = posedDir(after);
    return std::atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y);
}

} // namespace iktest
