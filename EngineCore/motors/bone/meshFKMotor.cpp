/*
 * Drives the first bone of a chain from three keyed values. Each setter copies a channel value
 * into the motor, and run then places the bone as its local rest segment turned by the angle. The
 * bone's start is an offset from its local rest start in the parent's current frame (FK), or a
 * world point (free FK). Dragging the single handle works the other way: storeGuiNode turns the
 * handle's position back into channel keys at the given time, either an angle (and a scale when
 * that channel exists) or a position. registerFKMotorTypes gives the installer each motor's
 * factory and default channels.
 */
#include "EngineCore/motors/bone/meshFKMotor.h"

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/motors/bone/meshBoneUtil_motors.h"
#include "EngineCore/motors/bone/propertyHelpRegistry.h"

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The well-known factors pi/180 and 180/pi, rounded to float.
constexpr float kRadiansPerDegree = 0.017453292f;
constexpr float kDegreesPerRadian = 57.29578f;

// The same three help entries are registered under whichever class name is given.
void registerFKHelp(const std::string& className)
{
    registerPropertyHelp(className, "angle", "The orientation of the bone in degrees", "-360 to 360.");
    registerPropertyHelp(className, "posX", "The X position of the bone", "Any value");
    registerPropertyHelp(className, "posY", "The Y position of the bone", "Any value");
}

// Writes a value into a channel at a frame: a constant channel takes the
// value, a curve gets a key; other kinds are left alone.
void keyChannel(interpolatorManager& motor, const std::string& name, float time, float value)
{
    // A missing channel is null and fails both casts, so it is ignored too; keying never creates a
    // channel.
    basicInterpolator* interp = motor.getInterpolator(name);
    if (auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(interp))
        curve->setKeyValue(time, value);
    else if (auto* constant = dynamic_cast<constantInterpolator*>(interp))
        constant->setValue(value);
}

// The local rest segment of the bone, scaled and turned by the angle
// (degrees) about z.
glm::vec3 turnedRestVector(const meshBone* bone, float scale, float angleDeg)
{
    // Starts from the local rest segment, so the result ignores the bone's current pose. For
    // example, a rest segment (2, 0) with scale 1 and angle 90 gives (0, 2).
    const glm::vec4 v = (bone->getLocalRestEndPt() - bone->getLocalRestStartPt()) * scale;
    const float a = angleDeg * kRadiansPerDegree;
    const float c = std::cos(a), s = std::sin(a);
    // Only x and y turn; z is scaled but stays on its axis.
    return glm::vec3(v.x * c - v.y * s, v.x * s + v.y * c, v.z);
}

// The node starts in rotate mode with index 0, its position on the bone's world end and its
// secondary position on the world start.
std::unique_ptr<meshBoneGuiTranslateAndMoveNode> makeHandle(const meshBone* bone)
{
    auto node = std::make_unique<meshBoneGuiTranslateAndMoveNode>();
    node->index = 0;
    node->name = bone->getName();
    node->position = glm::vec3(bone->getWorldEndPt());
    node->secondaryPosition = glm::vec3(bone->getWorldStartPt());
    node->moveMode = false;
    return node;
}

void moveLastHandle(const std::vector<meshBone*>& bones,
                    const std::vector<std::unique_ptr<meshBoneGuiNode>>& guiNodes)
{
    if (bones.empty() || guiNodes.empty())
        return;
    // Only the last node is refreshed, and only when it is a translate-and-move node; with no
    // bones or no nodes nothing happens.
    auto* node = dynamic_cast<meshBoneGuiTranslateAndMoveNode*>(guiNodes.back().get());
    if (!node)
        return;
    node->position = glm::vec3(bones.back()->getWorldEndPt());
    node->secondaryPosition = glm::vec3(bones.back()->getWorldStartPt());
}

// A bounds-checked lookup that returns null for an index out of range or a node of another kind;
// callers then do nothing.
meshBoneGuiTranslateAndMoveNode* handleAt(const std::vector<std::unique_ptr<meshBoneGuiNode>>& guiNodes, int index)
{
    if (index < 0 || index >= static_cast<int>(guiNodes.size()))
        return nullptr;
    return dynamic_cast<meshBoneGuiTranslateAndMoveNode*>(guiNodes[index].get());
}

// The world rest segment, end minus start. The store and key methods carry it through the rest
// parent inverse to get the bone's rest direction.
glm::vec4 restSegment(const meshBone* bone) { return bone->getWorldRestEndPt() - bone->getWorldRestStartPt(); }

} // namespace

// ---- meshFKMotor ------------------------------------------------------------------------

meshFKMotor::meshFKMotor()
{
    // Each setter copies its channel's current value into the matching field, which run reads.
    setTypeName("meshFKMotor");
    addSetter("angle", this, &meshFKMotor::setAngle);
    addSetter("posX", this, &meshFKMotor::setPosX);
    addSetter("posY", this, &meshFKMotor::setPosY);
    registerFKHelp(getTypeName());
}

void meshFKMotor::setAngle(basicInterpolator* interp) { angle = interp->getValue(); }
void meshFKMotor::setPosX(basicInterpolator* interp) { posX = interp->getValue(); }
void meshFKMotor::setPosY(basicInterpolator* interp) { posY = interp->getValue(); }
void meshFKMotor::setScale(basicInterpolator* interp) { scale = interp->getValue(); }

void meshFKMotor::setupFromBones()
{
    // The base set-up fills bones first, and the handle is then rebuilt from the new first bone.
    // Clearing the nodes first keeps repeated set-ups at one handle.
    meshBonesMotor::setupFromBones();
    clearGuiNodes();
    if (!bones.empty())
        guiNodes.push_back(makeHandle(bones.front()));
}

void meshFKMotor::run()
{
    if (bones.empty())
        return;
    meshBone* bone = bones.front();
    // Only bones.front() is placed; later bones in the list are not moved here.
    const glm::vec3 v = turnedRestVector(bone, scale, angle);
    // The start is the local rest start shifted by (posX, posY) and carried by the parent world
    // matrix, so the bone follows its parent. With angle 0, zero offset and scale 1 the bone sits
    // at its rest pose relative to the parent.
    const glm::vec3 s = glm::vec3(bone->getLocalRestStartPt()) + glm::vec3(posX, posY, 0.f);
    const glm::mat4& parent = bone->getParentWorldMat();
    bone->setWorldStartPt(parent * glm::vec4(s, 1.f));
    bone->setWorldEndPt(parent * glm::vec4(s + v, 1.f));
}

// The time is not used; the handle simply follows wherever run left the bone.
void meshFKMotor::updateGuiNodes(float time) { moveLastHandle(bones, guiNodes); }

void meshFKMotor::storeGuiNode(int index, float time)
{
    meshBoneGuiTranslateAndMoveNode* node = handleAt(guiNodes, index);
    if (!node || bones.empty())
        return;
    meshBone* bone = bones.front();
    // Rotate mode measures the angle at the bone's current start, from the rest direction to the
    // line out to the dragged end handle. The length ratio of those two lines becomes the scale
    // key.
    if (!node->moveMode) {
        // The rest direction carried into the parent's current frame.
        const glm::vec4 r = bone->getParentWorldMat() * (bone->getRestParentInvMat() * restSegment(bone));
        const glm::vec4 p = bone->getWorldStartPt();
        // For example, a rest direction along +x with the handle straight above the start gives 90
        // degrees, and a ratio equal to the handle's distance divided by the rest length.
        const auto [a, ratio] = computeAngleAndScale(p, p + r, p, glm::vec4(node->position, 1.f));
        keyChannel(*this, "angle", time, a);
        // Scale is keyed only when the motor has a channel of that name.
        if (getInterpolator("scale"))
            keyChannel(*this, "scale", time, ratio);
        return;
    }
    // Move mode brings the dragged start handle into the parent's space and subtracts the rest
    // start. The result is the offset that run adds back.
    const glm::vec4 o = transformByBoneMatrix(0, glm::vec4(node->secondaryPosition, 1.f));
    keyChannel(*this, "posX", time, o.x);
    keyChannel(*this, "posY", time, o.y);
}

void meshFKMotor::transformNodeKeys(bool flag1, bool flag2, bool flag3, bool flag4, float time, float amount)
{
    // Only a curve angle channel can be nudged; with any other channel nothing is keyed.
    auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(getInterpolator("angle"));
    if (!curve)
        return;
    // The curve is sampled at time times its dt, and the key is then written at time itself.
    // Amount 4 shifts the key by 1 degree; with no flag set nothing is keyed.
    const float c = curve->getValueAt(time * curve->dt);
    if (flag1 || flag3)
        curve->setKeyValue(time, c - 0.25f * amount);
    else if (flag2 || flag4)
        curve->setKeyValue(time, c + 0.25f * amount);
}

// Sets the type name under which this motor is written.
void meshFKMotor::dataPrepareWrite(rapidjson::Document& doc) { setType("meshFKMotor"); }

std::pair<float, float> meshFKMotor::computeAngleAndScale(const glm::vec4& a0, const glm::vec4& a1,
                                                          const glm::vec4& b0, const glm::vec4& b1)
{
    const float la = glm::length(a1 - a0);
    const float lb = glm::length(b1 - b0);
    // A reference segment of no length has no direction to measure from.
    if (!(la > 0.f))
        return {0.f, 0.f};
    // Lengths are never negative, so this catches only a zero-length second segment (b0 == b1),
    // which gives (0, 0).
    const float ratio = lb / la;
    if (ratio <= 0.f)
        return {0.f, ratio};
    const glm::vec4 u = (a1 - a0) / la;
    const glm::vec4 w = (b1 - b0) / lb;
    // Clamping keeps acos defined when the dot product rounds just past ±1; acos yields 0 to 180
    // degrees.
    float a = std::acos(std::clamp(glm::dot(u, w), -1.f, 1.f)) * kDegreesPerRadian;
    // The sign comes from the 2D cross product u × w, positive for a counter-clockwise turn. For
    // example, u = (1, 0) with w = (0, 1) gives +90, and with w = (0, -1) gives -90.
    if (u.x * w.y - u.y * w.x < 0.f)
        a = -a;
    return {a, ratio};
}

glm::vec3 meshFKMotor::pointInSegmentFrame(const glm::vec4& a, const glm::vec4& b, const glm::vec4& p)
{
    // a and b must differ, since the direction is normalised.
    const glm::vec4 u = glm::normalize(b - a);
    const glm::vec4 d = p - a;
    // The second component is the 2D cross product u × d, positive when p lies left of a→b. For
    // example, a = (0, 0), b = (2, 0) and p = (1, 3) give (1, 3, 0).
    return glm::vec3(glm::dot(d, u), u.x * d.y - u.y * d.x, 0.f);
}

glm::vec4 meshFKMotor::transformByBoneMatrix(int chainIndex, const glm::vec4& point) const
{
    // An index outside the chain gives the zero vector.
    if (chainIndex < 0 || chainIndex >= static_cast<int>(bones.size()))
        return glm::vec4(0.f);
    const meshBone* bone = bones[chainIndex];
    // The point's w is replaced by 1. Feeding the result back as posX/posY makes run put the
    // bone's start on the point.
    return bone->getParentWorldInvMat() * glm::vec4(glm::vec3(point), 1.f) - bone->getLocalRestStartPt();
}

glm::vec2 meshFKMotor::computeLocalOffset(int chainIndex, const glm::vec4& p, const glm::vec4& s,
                                          const glm::vec4& e) const
{
    if (chainIndex < 0 || chainIndex >= static_cast<int>(bones.size()))
        return glm::vec2(0.f);
    const glm::vec4& restStart = bones[chainIndex]->getLocalRestStartPt();
    // The direction falls back to +x when s and e coincide.
    glm::vec2 u(e.x - s.x, e.y - s.y);
    const float len = glm::length(u);
    u = len > 0.f ? u / len : glm::vec2(1.f, 0.f);
    // p is measured from e, not from s. For example, s = (0, 0), e = (2, 0), p = (3, 1) and a rest
    // start of (0, 0) give (1, 1).
    const glm::vec2 d(p.x - e.x, p.y - e.y);
    return glm::vec2(glm::dot(d, u) - restStart.x, u.x * d.y - u.y * d.x - restStart.y);
}

void meshFKMotor::keyToBonePoints(const glm::vec4& start, const glm::vec4& end, float time)
{
    if (bones.empty())
        return;
    meshBone* bone = bones.front();
    // The same rest direction as in storeGuiNode; only the angle is kept and the length ratio is
    // dropped.
    const glm::vec4 r = bone->getParentWorldMat() * (bone->getRestParentInvMat() * restSegment(bone));
    const glm::vec4 p = bone->getWorldStartPt();
    const float a = computeAngleAndScale(p, p + r, start, end).first;
    // The start point becomes the posX/posY keys, so at that time the bone starts at start and
    // points towards end.
    const glm::vec4 o = transformByBoneMatrix(0, start);
    keyChannel(*this, "angle", time, a);
    keyChannel(*this, "posX", time, o.x);
    keyChannel(*this, "posY", time, o.y);
}

// ---- meshFreeFKMotor ----------------------------------------------------------------------

meshFreeFKMotor::meshFreeFKMotor()
{
    // The same channels and help as meshFKMotor, under this motor's own type name.
    setTypeName("meshFreeFKMotor");
    addSetter("angle", this, &meshFreeFKMotor::setAngle);
    addSetter("posX", this, &meshFreeFKMotor::setPosX);
    addSetter("posY", this, &meshFreeFKMotor::setPosY);
    registerFKHelp(getTypeName());
}

void meshFreeFKMotor::setAngle(basicInterpolator* interp) { angle = interp->getValue(); }
void meshFreeFKMotor::setPosX(basicInterpolator* interp) { posX = interp->getValue(); }
void meshFreeFKMotor::setPosY(basicInterpolator* interp) { posY = interp->getValue(); }
void meshFreeFKMotor::setScale(basicInterpolator* interp) { scale = interp->getValue(); }

void meshFreeFKMotor::collectNodeKeys(const std::vector<std::pair<float, float>>& xKeys,
                                      const std::vector<std::pair<float, float>>& yKeys)
{
    // The shared util writes both key lists. Each channel that is a curve then rebuilds its frame
    // table so that sampling sees the new keys; any other channel is skipped by the cast.
    meshBoneUtil::setChannelKeys(this, "posX", xKeys);
    meshBoneUtil::setChannelKeys(this, "posY", yKeys);
    for (const char* name : {"posX", "posY"}) {
        if (auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(getInterpolator(name)))
            curve->rebuildFrameTable();
    }
}

void meshFreeFKMotor::setupFromBones()
{
    // Set-up matches meshFKMotor: a single handle on the first bone.
    meshBonesMotor::setupFromBones();
    clearGuiNodes();
    if (!bones.empty())
        guiNodes.push_back(makeHandle(bones.front()));
}

void meshFreeFKMotor::run()
{
    if (bones.empty())
        return;
    meshBone* bone = bones.front();
    const glm::vec3 v = turnedRestVector(bone, scale, angle);
    // The start is (posX, posY, 0) taken as a world point; no parent matrix is applied to either
    // end.
    const glm::vec3 s(posX, posY, 0.f);
    bone->setWorldStartPt(glm::vec4(s, 1.f));
    bone->setWorldEndPt(glm::vec4(s + v, 1.f));
}

void meshFreeFKMotor::updateGuiNodes(float time) { moveLastHandle(bones, guiNodes); }

void meshFreeFKMotor::storeGuiNode(int index, float time)
{
    meshBoneGuiTranslateAndMoveNode* node = handleAt(guiNodes, index);
    if (!node || bones.empty())
        return;
    meshBone* bone = bones.front();
    if (!node->moveMode) {
        // The rest segment is carried only through the rest parent inverse, not through the
        // parent's current matrix, because run turns the local rest segment with no parent frame.
        const glm::vec4 r = bone->getRestParentInvMat() * restSegment(bone);
        const glm::vec4 p = bone->getWorldStartPt();
        const auto [a, ratio] = meshFKMotor::computeAngleAndScale(p, p + r, p, glm::vec4(node->position, 1.f));
        keyChannel(*this, "angle", time, a);
        if (getInterpolator("scale"))
            keyChannel(*this, "scale", time, ratio);
        return;
    }
    // Move mode keys the dragged start handle directly, since free posX/posY are world
    // coordinates.
    keyChannel(*this, "posX", time, node->secondaryPosition.x);
    keyChannel(*this, "posY", time, node->secondaryPosition.y);
}

void meshFreeFKMotor::dataPrepareWrite(rapidjson::Document& doc) { setType("meshFreeFKMotor"); }

// ---- Motor-type table ------------------------------------------------------------------------

void registerFKMotorTypes(meshBoneUtil::boneMotorTypeTable& table)
{
    using namespace meshBoneUtil;
    // All four FK channels start as constants (angle 0, scale 1, zero offset), which leaves the
    // bone at its rest pose relative to its parent.
    boneMotorType fk;
    fk.typeName = "meshFKMotor";
    fk.make = [] { return std::make_unique<meshFKMotor>(); };
    fk.onePerBone = true;
    fk.channels = {constantChannel("angle", 0.f), constantChannel("scale", 1.f), constantChannel("posX", 0.f),
                   constantChannel("posY", 0.f)};
    table.add(fk);

    // The free motor starts where its bone is now.
    auto posedStart = [](const std::string& name, int axis) {
        // The default of each posed channel is worked out from the chain it is given: the first
        // bone's current world start x for axis 0, y otherwise, or 0 for an empty chain.
        return boneMotorChannel{name, [axis](const std::vector<meshBone*>& chain) {
                                    if (chain.empty())
                                        return 0.f;
                                    const glm::vec4& p = chain.front()->getWorldStartPt();
                                    return axis == 0 ? p.x : p.y;
                                }};
    };
    boneMotorType freeFk;
    freeFk.typeName = "meshFreeFKMotor";
    freeFk.make = [] { return std::make_unique<meshFreeFKMotor>(); };
    freeFk.onePerBone = true;
    freeFk.channels = {constantChannel("angle", 0.f), constantChannel("scale", 1.f), posedStart("posX", 0),
                       posedStart("posY", 1)};
    table.add(freeFk);
}
