/*
 * Holds the shared state of a bone motor: its parent-to-child bone chain, joint points derived
 * from the rest pose, each bone's offsets within its joint segment, a three-point control curve,
 * force-field ids and draggable handles. It also saves this state to JSON and restores it.
 * setupFromBones works on the bones given to addBones, recording rest joints and offsets.
 * buildCurveParams and fitJointsToCurve move joints along the curve, placeBonesOnJoints rebuilds
 * the bone points from the joints, and writeBones carries each bone's other children along.
 * compareBones and removeBones serve the installer's conflict handling.
 */
#include "EngineCore/motors/bone/meshBonesMotor.h"

#include "EngineCore/animation/Spline_Object.h"
#include "EngineCore/animation/channelJSON.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/motors/bone/meshBoneUtil_motors.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cstdio>
#include <map>

using namespace dataExSerialize;

namespace {

// Unit vector from a to b; (0, 0, 0) when they coincide.
glm::vec3 unitDir(const glm::vec3& a, const glm::vec3& b)
{
    const glm::vec3 v = b - a;
    const float len = glm::length(v);
    return len > 0.f ? v / len : glm::vec3(0.f);
}

} // namespace

meshBonesMotor::meshBonesMotor() = default;

meshBonesMotor::~meshBonesMotor() = default;

// ---- Set-up and geometry --------------------------------------------------------

void meshBonesMotor::setupFromBones()
{
    chainLength = 0.f;
    restJointPoints.clear();
    jointPoints.clear();
    // Joints are the first bone's rest start, the midpoint between each later bone's rest start
    // and the previous bone's rest end, and the last bone's rest end. Example: A from (0,0) to
    // (10,0) and B from (10,0) to (20,0) give joints (0,0), (10,0), (20,0). A single bone yields
    // one joint, so the return below leaves its offsets untouched and chainLength at 0.
    for (size_t i = 0; i < bones.size(); ++i) {
        meshBone* bone = bones[i];
        if (i == 0) {
            jointPoints.push_back(glm::vec3(bone->getWorldRestStartPt()));
        } else {
            const glm::vec3 prevEnd(bones[i - 1]->getWorldRestEndPt());
            const glm::vec3 start(bone->getWorldRestStartPt());
            jointPoints.push_back((prevEnd + start) * 0.5f);
            if (i + 1 == bones.size())
                jointPoints.push_back(glm::vec3(bone->getWorldRestEndPt()));
        }
    }
    restJointPoints = jointPoints;

    if (restJointPoints.size() < 2)
        return;
    boneFrameOffsets.clear();
    // Each bone's rest start and end are stored as (along, across) coordinates in its joint
    // segment's frame: d points from joint i to joint i+1, and n is perpendicular to it in x and
    // y. For A above, d is (1,0), giving offsets (0, 0, 10, 0).
    for (size_t i = 0; i < bones.size(); ++i) {
        const glm::vec3 j = restJointPoints[i];
        const glm::vec3 d = unitDir(j, restJointPoints[i + 1]);
        const glm::vec3 n(-d.y, d.x, d.z);
        const glm::vec3 s = glm::vec3(bones[i]->getWorldRestStartPt()) - j;
        const glm::vec3 e = glm::vec3(bones[i]->getWorldRestEndPt()) - j;
        boneFrameOffsets.emplace_back(glm::dot(s, d), glm::dot(s, n), glm::dot(e, d), glm::dot(e, n));
    }
    // This is 20 in the example, and buildCurveParams divides by it.
    for (size_t i = 1; i < jointPoints.size(); ++i)
        chainLength += glm::distance(jointPoints[i - 1], jointPoints[i]);
}

void meshBonesMotor::placeBonesOnJoints()
{
    // Needs the offsets from setupFromBones and n+1 joints for n bones, so a motor of one bone is
    // never placed.
    if (bones.empty() || boneFrameOffsets.size() != bones.size() || jointPoints.size() < bones.size() + 1)
        return;
    for (size_t i = 0; i < bones.size(); ++i) {
        const glm::vec3 j = jointPoints[i];
        const glm::vec3 d = unitDir(j, jointPoints[i + 1]);
        const glm::vec3 n(-d.y, d.x, d.z);
        const glm::vec4& o = boneFrameOffsets[i];
        // Reverses the set-up projection: the stored offsets are laid out along the current joint
        // segment, so bones turn and stretch with their joints.
        const glm::vec3 s = j + o.x * d + o.y * n;
        const glm::vec3 e = j + o.z * d + o.w * n;
        bones[i]->setWorldStartPt(glm::vec4(s, 1.f));
        bones[i]->setWorldEndPt(glm::vec4(e, 1.f));
    }
}

void meshBonesMotor::setCurveControlPoints(const std::vector<glm::vec3>& points, float ratio)
{
    // Only the first and last points are used; the middle control point lies on the line between
    // them at ratio, so 0.5 gives the midpoint.
    if (points.empty() || curveControlPoints.size() < 3)
        return;
    const glm::vec3& first = points.front();
    const glm::vec3& last = points.back();
    curveControlPoints[0] = first;
    curveControlPoints[1] = first * (1.f - ratio) + last * ratio;
    curveControlPoints[2] = last;
}

void meshBonesMotor::buildCurveParams()
{
    curveControlPoints.resize(3);
    setCurveControlPoints(jointPoints, 0.5f);
    // Each joint gets its length fraction along the chain: the first 0, the last 1, and interior
    // joints their cumulative distance over chainLength. Joints spaced 10 and 10 give 0, 0.5, 1. A
    // zero chainLength leaves interior joints at 0.
    jointParams.assign(jointPoints.size(), 0.f);
    if (jointPoints.empty())
        return;
    float sum = 0.f;
    for (size_t i = 1; i + 1 < jointPoints.size(); ++i) {
        sum += glm::distance(jointPoints[i - 1], jointPoints[i]);
        jointParams[i] = chainLength > 0.f ? sum / chainLength : 0.f;
    }
    if (jointPoints.size() > 1)
        jointParams.back() = 1.f;
}

void meshBonesMotor::fitJointsToCurve()
{
    if (curveControlPoints.size() < 3)
        return;
    // Only x and y enter the three-point spline, so each joint's z is left as it is.
    float xs[3], ys[3];
    for (int i = 0; i < 3; ++i) {
        xs[i] = curveControlPoints[i].x;
        ys[i] = curveControlPoints[i].y;
    }
    Spline_Object curve(xs, ys, 3);
    for (size_t i = 0; i < jointPoints.size() && i < jointParams.size(); ++i)
        curve.getPoint(jointPoints[i].x, jointPoints[i].y, jointParams[i]);
}

void meshBonesMotor::writeBones()
{
    for (meshBone* bone : bones) {
        // Chain bones after the first are in followerSkipNames, so only children outside the chain
        // are carried. The carry reads each child's stored inverse parent matrix as the old frame,
        // so it must run before this bone's parent transforms are recomputed.
        meshBoneUtil::propagateBonePose(bone, followerSkipNames);
        bone->computeParentTransforms();
    }
}

// ---- Chain ------------------------------------------------------------------------

bool meshBonesMotor::isBoneChain(const std::vector<meshBone*>& boneList)
{
    for (size_t i = 1; i < boneList.size(); ++i) {
        if (!boneList[i - 1] || !boneList[i - 1]->hasChild(boneList[i])) {
            std::printf("meshBonesMotor::addBones() - ERROR! Not child of sequence!\n");
            return false;
        }
    }
    return true;
}

bool meshBonesMotor::addBones(const std::vector<meshBone*>& boneList)
{
    if (!isBoneChain(boneList))
        return false;
    // A lone null is refused, while an empty list is accepted and empties the motor.
    if (boneList.size() == 1 && !boneList[0])
        return false;
    if (&boneList != &bones)
        bones = boneList;
    // This lets writeBones carry only children that are not themselves in the chain.
    followerSkipNames.clear();
    for (size_t i = 1; i < bones.size(); ++i)
        followerSkipNames.insert(bones[i]->getName());
    return true;
}

bool meshBonesMotor::removeBones(const std::vector<meshBone*>& boneList)
{
    if (!isBoneChain(boneList))
        return false;
    if (boneList.empty() || bones.empty())
        return false;
    // Only a run sharing the motor's first or last bone is removed. Example: [A, B, C] minus [B,
    // C] keeps [A], which is then set up again.
    if (boneList.back() != bones.back() && bones.front() != boneList.front())
        return false;
    std::vector<meshBone*> kept;
    for (meshBone* bone : bones) {
        if (std::find(boneList.begin(), boneList.end(), bone) == boneList.end())
            kept.push_back(bone);
    }
    addBones(kept);
    setupFromBones();
    return true;
}

bool meshBonesMotor::hasSameBones(const std::vector<meshBone*>& boneList) const
{
    if (boneList.empty())
        return bones.empty();
    // Counts the list entries the motor uses and compares that with the motor's bone count, so a
    // superset also matches: motor [A, B] against [A, B, C] gives 2 == 2, true.
    size_t found = 0;
    for (meshBone* bone : boneList) {
        if (usesBone(bone))
            ++found;
    }
    return found == bones.size();
}

int meshBonesMotor::compareBones(const std::vector<meshBone*>& boneList) const
{
    // 0 means no bones, 1 that the list covers all of them, 2 a shared last or first bone, and 3
    // any other case.
    if (bones.empty())
        return 0;
    if (hasSameBones(boneList))
        return 1;
    if (!boneList.empty() && boneList.back() == bones.back())
        return 2;
    if (!boneList.empty() && boneList.front() == bones.front())
        return 2;
    return 3;
}

bool meshBonesMotor::usesBone(const meshBone* bone) const
{
    return std::find(bones.begin(), bones.end(), bone) != bones.end();
}

// ---- Force fields -------------------------------------------------------------------

void meshBonesMotor::addForceField(int32_t id)
{
    // Ids are kept unique here, and removeForceField drops every copy.
    if (!hasForceField(id))
        forceFieldIds.push_back(id);
}

void meshBonesMotor::removeForceField(int32_t id)
{
    forceFieldIds.erase(std::remove(forceFieldIds.begin(), forceFieldIds.end(), id), forceFieldIds.end());
}

bool meshBonesMotor::hasForceField(int32_t id) const
{
    return std::find(forceFieldIds.begin(), forceFieldIds.end(), id) != forceFieldIds.end();
}

// ---- Handles ---------------------------------------------------------------------------

void meshBonesMotor::clearGuiNodes() { guiNodes.clear(); }

int meshBonesMotor::findGuiNodeIndexAt(const meshBonesMotor* motor, const glm::vec3& p)
{
    if (!motor)
        return -1;
    for (size_t i = 0; i < motor->guiNodes.size(); ++i) {
        const glm::vec3 d = motor->guiNodes[i]->position - p;
        // A handle counts as hit within distance 1 of p, tested on the squared distance, and the
        // first handle in order wins.
        if (glm::dot(d, d) <= 1.f)
            return static_cast<int>(i);
    }
    return -1;
}

std::pair<meshBonesMotor*, int> meshBonesMotor::findGuiNodeAt(const std::vector<meshBonesMotor*>& motors,
                                                             const glm::vec3& p)
{
    for (meshBonesMotor* motor : motors) {
        const int index = findGuiNodeIndexAt(motor, p);
        if (index >= 0)
            return {motor, index};
    }
    return {nullptr, -1};
}

// ---- JSON ------------------------------------------------------------------------------

void meshBonesMotor::dataPrepareWrite(rapidjson::Document& doc)
{
    setType("meshBonesMotor");
}

void meshBonesMotor::dataWrite(rapidjson::Document& doc)
{
    rapidjson::Value& obj = getJsonValue();
    std::vector<int32_t> ids;
    ids.reserve(bones.size());
    // Bones are saved by tag id in chain order, so reading back relies on the same ids in
    // allBones.
    for (const meshBone* bone : bones)
        ids.push_back(bone->getTagId());
    writeIntArray(doc, obj, "bone_ids", ids);
    writeIntArray(doc, obj, "force_field_ids", forceFieldIds);
    writeDataInterpolators(doc, obj, *this);
}

void meshBonesMotor::dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value,
                                  const std::vector<meshBone*>& allBones)
{
    setName(readString(value, "name"));
    forceFieldIds.clear();
    for (int32_t id : readIntArray(value, "force_field_ids"))
        addForceField(id);

    std::map<int32_t, meshBone*> byId;
    for (meshBone* bone : allBones) {
        if (bone)
            byId.emplace(bone->getTagId(), bone);
    }
    std::vector<meshBone*> chain;
    // Unknown ids are skipped, so the restored chain can be shorter than the saved one.
    for (int32_t id : readIntArray(value, "bone_ids")) {
        auto it = byId.find(id);
        if (it != byId.end())
            chain.push_back(it->second);
    }
    // When no bones are found, the motor is emptied and its channels are not read.
    if (chain.empty()) {
        bones.clear();
        followerSkipNames.clear();
        return;
    }
    addBones(chain);
    readDataInterpolators(doc, value, *this);
}
