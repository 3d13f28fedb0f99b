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

// The bone's posed frame as its children see it: origin o at the posed end,
// x axis d along the bone (the rest direction for a bone of no length, as the
// bone's own parent frames do), y axis (-d.y, d.x), z axis (0, 0, 1).
struct planarFrame {
    glm::vec2 o;
    glm::vec2 d;
};

planarFrame posedChildFrame(const meshBone* bone)
{
    const glm::vec4 v = bone->getWorldEndPt() - bone->getWorldStartPt();
    const float len = glm::length(v);
    glm::vec2 d = bone->getWorldRestDir();
    if (len > 1e-12f && std::isfinite(len))
        d = glm::vec2(v.x / len, v.y / len);
    return planarFrame{glm::vec2(bone->getWorldEndPt()), d};
}

// frame * (inv * p) for a planar inverse parent matrix (rotation about z and
// a translation in x and y, as the bones' parent frames are) and a point
// with w = 1: written out in x and y, z and w kept.
inline glm::vec4 carry(const planarFrame& f, const glm::mat4& inv, const glm::vec4& p)
{
    const float qx = inv[0][0] * p.x + inv[1][0] * p.y + inv[3][0];
    const float qy = inv[0][1] * p.x + inv[1][1] * p.y + inv[3][1];
    return glm::vec4(f.o.x + f.d.x * qx - f.d.y * qy, f.o.y + f.d.y * qx + f.d.x * qy, p.z, p.w);
}

} // namespace

void propagateBonePose(meshBone* bone, const std::set<std::string>& skipNames)
{
    if (!bone || bone->getChildren().empty())
        return;
    const planarFrame frame = posedChildFrame(bone);
    for (meshBone* child : bone->getChildren()) {
        if (!skipNames.empty() && skipNames.count(child->getName()))
            continue;
        const glm::mat4& inv = child->getParentWorldInvMat();
        child->setWorldStartPt(carry(frame, inv, child->getWorldStartPt()));
        child->setWorldEndPt(carry(frame, inv, child->getWorldEndPt()));
        propagateBonePose(child, skipNames);
    }
}

void carryWithParent(meshBone* bone)
{
    if (!bone || !bone->getParent())
        return;
    const planarFrame frame = posedChildFrame(bone->getParent());
    const glm::mat4& inv = bone->getParentWorldInvMat();
    bone->setWorldStartPt(carry(frame, inv, bone->getWorldStartPt()));
    bone->setWorldEndPt(carry(frame, inv, bone->getWorldEndPt()));
}

} // namespace meshBoneUtil
