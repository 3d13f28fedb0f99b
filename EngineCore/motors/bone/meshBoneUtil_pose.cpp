#include "EngineCore/motors/bone/meshBoneUtil_motors.h"

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/mesh/meshBone.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace meshBoneUtil {

bool setChannelKeys(interpolatorManager* motor, const std::string& channelName,
                    const std::vector<std::pair<float, float>>& keys)
{
    if (!motor)
        return false;
    auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator(channelName));
    if (!curve)
        return false;
    for (const auto& [frame, value] : keys)
        curve->setKeyValue(frame, value);
    return true;
}

namespace {

// The bone's posed frame as its children see it: origin at the posed end,
// x along the bone (the rest direction for a bone of no length, as the
// bone's own parent frames do).
glm::mat4 posedChildFrame(const meshBone* bone)
{
    const glm::vec4 v = bone->getWorldEndPt() - bone->getWorldStartPt();
    const float len = glm::length(v);
    glm::vec2 d = bone->getWorldRestDir();
    if (len > 1e-12f && std::isfinite(len))
        d = glm::vec2(v.x / len, v.y / len);
    glm::mat4 f(1.f);
    f[0] = glm::vec4(d.x, d.y, 0.f, 0.f);
    f[1] = glm::vec4(-d.y, d.x, 0.f, 0.f);
    f[3] = glm::vec4(bone->getWorldEndPt().x, bone->getWorldEndPt().y, 0.f, 1.f);
    return f;
}

} // namespace

void propagateBonePose(meshBone* bone, const std::set<std::string>& skipNames)
{
    if (!bone)
        return;
    const glm::mat4 frame = posedChildFrame(bone);
    for (meshBone* child : bone->getChildren()) {
        if (!skipNames.empty() && skipNames.count(child->getName()))
            continue;
        const glm::mat4 m = frame * child->getParentWorldInvMat();
        child->setWorldStartPt(m * child->getWorldStartPt());
        child->setWorldEndPt(m * child->getWorldEndPt());
        propagateBonePose(child, skipNames);
    }
}

} // namespace meshBoneUtil
