#include "EngineCore/mesh/meshBone.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace {

// Below this length a segment has no usable direction: squaring it would lose
// every significant bit of a float.
constexpr float kMinSegmentLength = 1e-12f;

// P(o, d): rotation in the xy plane by the unit direction d, then translation to o.
inline glm::mat4 planarFrame(const glm::vec2& o, const glm::vec2& d)
{
    glm::mat4 m(1.f);
    m[0] = glm::vec4(d.x, d.y, 0.f, 0.f);
    m[1] = glm::vec4(-d.y, d.x, 0.f, 0.f);
    m[3] = glm::vec4(o.x, o.y, 0.f, 1.f);
    return m;
}

// Inverse of planarFrame(o, d) for a unit d: transposed rotation, rotated back
// translation.
inline glm::mat4 planarFrameInverse(const glm::vec2& o, const glm::vec2& d)
{
    glm::mat4 m(1.f);
    m[0] = glm::vec4(d.x, -d.y, 0.f, 0.f);
    m[1] = glm::vec4(d.y, d.x, 0.f, 0.f);
    m[3] = glm::vec4(-(d.x * o.x + d.y * o.y), d.y * o.x - d.x * o.y, 0.f, 1.f);
    return m;
}

// Unit vector from a to b (divided by the four-component length, which is the
// plane length for points); `fallback` when the two coincide.
inline glm::vec2 segmentDir(const glm::vec4& a, const glm::vec4& b, const glm::vec2& fallback)
{
    const glm::vec4 v = b - a;
    const float len = glm::length(v);
    if (len > kMinSegmentLength && std::isfinite(len))
        return glm::vec2(v.x / len, v.y / len);
    return fallback;
}

// a * b for two planar frames (z axis (0, 0, 1), no z translation): the terms
// that the general product multiplies by exact zeros are left out, so the
// result is the same.
inline glm::mat4 multiplyPlanar(const glm::mat4& a, const glm::mat4& b)
{
    glm::mat4 m(1.f);
    m[0] = a[0] * b[0][0] + a[1] * b[0][1];
    m[1] = a[0] * b[1][0] + a[1] * b[1][1];
    m[3] = a[0] * b[3][0] + a[1] * b[3][1] + a[3];
    return m;
}

} // namespace

meshBone::meshBone(const std::string& nameIn, const glm::vec4& startPt, const glm::vec4& endPt,
                   const glm::mat4& parentMat)
    : name(nameIn)
{
    setRestParentMat(parentMat);
    // Both points first, then the directions once: a bone built with no length
    // keeps the default direction rather than one towards a half-set segment.
    localRestStartPt = restParentInvMat * startPt;
    localRestEndPt = restParentInvMat * endPt;
    updateRestDirs();
}

meshBone::~meshBone() = default;

void meshBone::setRestParentMat(const glm::mat4& mat)
{
    restParentMat = mat;
    restParentInvMat = glm::inverse(mat);
}

void meshBone::setRestParentMat(const glm::mat4& mat, const glm::mat4& invMat)
{
    restParentMat = mat;
    restParentInvMat = invMat;
}

void meshBone::setRestStartPt(const glm::vec4& worldPt)
{
    localRestStartPt = restParentInvMat * worldPt;
    updateRestDirs();
}

void meshBone::setRestEndPt(const glm::vec4& worldPt)
{
    localRestEndPt = restParentInvMat * worldPt;
    updateRestDirs();
}

void meshBone::updateRestDirs()
{
    glm::vec4 v = localRestEndPt - localRestStartPt;
    float len = glm::length(v);
    if (len > kMinSegmentLength && std::isfinite(len)) {
        localRestDir = v / len;
        localRestNormal = glm::vec4(-localRestDir.y, localRestDir.x, localRestDir.z, localRestDir.w);
    }
    // A zero-length segment keeps the direction it had, so its frames stay finite.
    restLength = len;
}

void meshBone::updateRestLength()
{
    restLength = glm::length(localRestEndPt - localRestStartPt);
}

void meshBone::computeRestParentTransforms()
{
    glm::mat4 r(1.f);
    r[0] = glm::vec4(localRestDir.x, localRestDir.y, 0.f, 0.f);
    r[1] = glm::vec4(localRestNormal.x, localRestNormal.y, 0.f, 0.f);
    r[2] = glm::vec4(restBinormal.x, restBinormal.y, restBinormal.z, 0.f);
    r[3] = glm::vec4(localRestEndPt.x, localRestEndPt.y, 0.f, 1.f);
    restWorldMat = restParentMat * r;
    restWorldInvMat = glm::inverse(restWorldMat);

    glm::vec4 s = getWorldRestStartPt();
    glm::vec4 e = getWorldRestEndPt();
    // A zero-length bone points the way its local rest direction maps to.
    glm::vec4 mappedDir = restParentMat * localRestDir;
    glm::vec2 fallback = segmentDir(glm::vec4(0.f), glm::vec4(mappedDir.x, mappedDir.y, 0.f, 0.f),
                                    glm::vec2(1.f, 0.f));
    glm::vec2 d = segmentDir(s, e, fallback);
    worldRestAngle = std::atan2(d.y, d.x);
    if (worldRestAngle < 0.f)
        worldRestAngle += 6.2831855f;
    worldRestPos = s;
    bindWorldMat = planarFrame(glm::vec2(s), d);
    bindWorldInvMat = planarFrameInverse(glm::vec2(s), d);

    for (meshBone* child : children) {
        child->setRestParentMat(restWorldMat, restWorldInvMat);
        child->computeRestParentTransforms();
    }
}

void meshBone::computeChildFrame(glm::mat4& mat, glm::mat4& invMat) const
{
    const glm::vec2 d = segmentDir(worldStartPt, worldEndPt, getWorldRestDir());
    const glm::vec2 o(worldEndPt.x, worldEndPt.y);
    mat = planarFrame(o, d);
    invMat = planarFrameInverse(o, d);
}

void meshBone::computeParentTransforms()
{
    if (children.empty())
        return;
    glm::mat4 f, fInv;
    computeChildFrame(f, fInv);
    for (meshBone* child : children) {
        child->parentWorldMat = f;
        child->parentWorldInvMat = fInv;
        child->computeParentTransforms();
    }
}

void meshBone::computeDeltaTransforms()
{
    glm::vec2 d = segmentDir(worldStartPt, worldEndPt, getWorldRestDir());
    // The posed frame: its third column is restBinormal, which stays (0, 0, 1).
    const glm::mat4 q = planarFrame(glm::vec2(worldStartPt), d);
    worldDeltaMat = multiplyPlanar(q, bindWorldInvMat);

    glm::quat rot = glm::quat_cast(glm::mat3(worldDeltaMat));
    glm::vec3 t(worldDeltaMat[3]);
    worldDq = dualQuat::fromRotationTranslation(rot, t);

    for (meshBone* child : children)
        child->computeDeltaTransforms();
}

void meshBone::alignDqSigns(const dualQuat& reference)
{
    if (glm::dot(worldDq.real, reference.real) < 0.f) {
        worldDq.real = -worldDq.real;
        worldDq.dual = -worldDq.dual;
    }
    for (meshBone* child : children)
        child->alignDqSigns(worldDq);
}

void meshBone::resetToWorldRestPts()
{
    worldStartPt = getWorldRestStartPt();
    worldEndPt = getWorldRestEndPt();
    for (meshBone* child : children)
        child->resetToWorldRestPts();
}

void meshBone::addChild(meshBone* child)
{
    if (!child)
        return;
    child->setRestParentMat(restWorldMat, restWorldInvMat);
    child->parent = this;
    children.push_back(child);
}

bool meshBone::hasChild(const meshBone* bone) const
{
    return std::find(children.begin(), children.end(), bone) != children.end();
}

meshBone* meshBone::getChildByName(const std::string& boneName)
{
    if (name == boneName)
        return this;
    for (meshBone* child : children) {
        if (meshBone* found = child->getChildByName(boneName))
            return found;
    }
    return nullptr;
}

void meshBone::collectChildren(std::vector<meshBone*>& out)
{
    out.push_back(this);
    for (meshBone* child : children)
        child->collectChildren(out);
}

std::vector<meshBone*> meshBone::getAllChildren()
{
    std::vector<meshBone*> out;
    collectChildren(out);
    return out;
}

void meshBone::collectNames(std::vector<std::string>& out) const
{
    out.push_back(name);
    for (const meshBone* child : children)
        child->collectNames(out);
}

std::vector<std::string> meshBone::getAllBoneNames() const
{
    std::vector<std::string> out;
    collectNames(out);
    return out;
}

int meshBone::getBoneDepth(const meshBone* bone, int depth) const
{
    if (bone == this)
        return depth;
    for (const meshBone* child : children) {
        int found = child->getBoneDepth(bone, depth + 1);
        if (found != -1)
            return found;
    }
    return -1;
}

bool meshBone::removeChild(meshBone* bone)
{
    if (!bone)
        return false;
    for (auto it = children.begin(); it != children.end(); ++it) {
        meshBone* child = *it;
        if (child == bone) {
            children.erase(it);
            bone->deleteChildren();
            delete bone;
            return true;
        }
        if (child->removeChild(bone))
            return true;
    }
    return false;
}

void meshBone::deleteChildren()
{
    for (meshBone* child : children) {
        child->deleteChildren();
        delete child;
    }
    children.clear();
}
