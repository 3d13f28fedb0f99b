/*
 * Lays bone chains onto a free-hand polyline. computeCurveTs turns the curve into arc-length
 * parameters from 0 to 1, and getCurveSegment turns a parameter back into a segment and a point.
 * poseWithCurve looks up each bone's segment from the group's boneTParams, while fitBonesToCurve
 * rewrites the bones' rest points to equal shares of the curve. A boneChainGroup keeps chainBones,
 * bone_ids and boneTParams index-aligned, so computeBoneTParams must run after bones are added and
 * before poseWithCurve. The manager holds groups by value, writes each group's name and ids, and
 * reads back only the ids.
 */
#include "EngineCore/Utilities/MeshBoneCurvePose.h"

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshBoneUtil.h"
#include "EngineCore/motors/bone/meshBonesMotor.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>

namespace MeshBoneCurvePose {

// ---- Curve arithmetic ------------------------------------------------------------

std::vector<float> computeCurveTs(const std::vector<glm::vec2>& curvePts)
{
    // Fewer than two points give one zero per point, so the sizes still match for getCurveSegment.
    std::vector<float> ts(curvePts.size(), 0.f);
    if (curvePts.size() < 2)
        return ts;
    // Lengths are summed in double; ts[0] stays 0 and the last becomes 1. Example: (0,0), (3,4),
    // (3,10) give lengths 5 and 6, so ts = 0, 5/11 ≈ 0.4545, 1.
    std::vector<double> along(curvePts.size(), 0.0);
    for (size_t k = 1; k < curvePts.size(); ++k)
        along[k] = along[k - 1] + static_cast<double>(glm::length(curvePts[k] - curvePts[k - 1]));
    const double total = along.back();
    // A zero-length curve leaves every parameter at 0.
    for (size_t k = 1; k < curvePts.size(); ++k)
        ts[k] = total > 0.0 ? static_cast<float>(along[k] / total) : 0.f;
    return ts;
}

curveSegment getCurveSegment(const std::vector<float>& curveTs, const std::vector<glm::vec2>& curvePts,
                             glm::vec2* pointOut, float t)
{
    assert(curveTs.size() == curvePts.size() && "getCurveSegment: curve_ts.size() == curve_pts.size()");
    assert(curvePts.size() >= 2 && "getCurveSegment: curve_pts.size() >= 2");
    // The same checks again at run time, for builds in which assert does nothing.
    if (curveTs.size() != curvePts.size() || curvePts.size() < 2)
        return curveSegment(glm::vec2(0.f), glm::vec2(0.f));

    const size_t m = curvePts.size();
    if (t <= 0.f) {
        if (pointOut)
            *pointOut = curvePts[0];
        return curveSegment(curvePts[0], curvePts[1]);
    }
    if (t >= 1.f) {
        // The curve ends at its last point: a chain never runs past it.
        if (pointOut)
            *pointOut = curvePts[m - 1];
        return curveSegment(curvePts[m - 2], curvePts[m - 1]);
    }
    // The first segment whose range holds t wins, so a t on a shared point gets the earlier
    // segment. With the ts above, t = 0.7 lands in segment 1: w = (0.7 - 0.4545) / 0.5455 ≈ 0.45,
    // point (3, 6.7). A zero-length curve matches nothing for t inside (0, 1) and falls through to
    // the zero segment.
    for (size_t k = 0; k + 1 < m; ++k) {
        if (curveTs[k] <= t && t <= curveTs[k + 1]) {
            if (pointOut) {
                // The weight is the share of this segment's own parameter span.
                const float span = curveTs[k + 1] - curveTs[k];
                // A zero-length segment gives its start point.
                const float w = span > 0.f ? (t - curveTs[k]) / span : 0.f;
                *pointOut = curvePts[k] + w * (curvePts[k + 1] - curvePts[k]);
            }
            return curveSegment(curvePts[k], curvePts[k + 1]);
        }
    }
    // t is not a number.
    return curveSegment(glm::vec2(0.f), glm::vec2(0.f));
}

std::map<std::string, curveSegment> poseWithCurve(boneChainGroup& group, const std::vector<glm::vec2>& curvePts)
{
    std::map<std::string, curveSegment> result;
    assert(group.boneTParams.size() == group.chainBones.size() && "poseWithCurve: bone_t_params.size() == bones.size()");
    // A group read from data has no bones and no parameters, so the sizes match at 0 and the map
    // comes back empty.
    if (group.boneTParams.size() != group.chainBones.size())
        return result;
    const std::vector<float> ts = computeCurveTs(curvePts);
    for (size_t i = 0; i < group.chainBones.size(); ++i) {
        // Null bones are skipped, and a repeated name keeps the later bone's segment. Each bone
        // gets the segment holding its end parameter.
        if (group.chainBones[i])
            result[group.chainBones[i]->getName()] = getCurveSegment(ts, curvePts, nullptr, group.boneTParams[i]);
    }
    return result;
}

std::map<std::string, curveSegment> fitBonesToCurve(const std::vector<meshBone*>& bones, meshBone* rootBone,
                                                    const std::vector<glm::vec2>& curvePts)
{
    std::map<std::string, curveSegment> result;
    if (bones.empty() || curvePts.size() < 2)
        return result;
    const std::vector<float> ts = computeCurveTs(curvePts);
    // Every bone takes an equal share of the curve, so the last one ends at
    // the curve's end rather than collapsing onto it.
    const size_t n = bones.size();
    // Example: 4 bones give f = 0.25, so bone 2 spans 0.5 to 0.75. The last end is forced to 1
    // because d + f can round to just below it.
    const float f = 1.f / static_cast<float>(n);
    for (size_t i = 0; i < n; ++i) {
        meshBone* bone = bones[i];
        // A skipped bone still takes its share, leaving that part of the curve unused.
        if (!bone)
            continue;
        const float d = static_cast<float>(i) * f;
        glm::vec2 start(0.f), end(0.f);
        // start and end begin at the origin and stay there when the lookup matches no segment, as
        // on a zero-length curve.
        getCurveSegment(ts, curvePts, &start, d);
        getCurveSegment(ts, curvePts, &end, i + 1 == n ? 1.f : d + f);
        result[bone->getName()] = curveSegment(start, end);
        bone->setRestStartPt(glm::vec4(start.x, start.y, 0.f, 1.f));
        bone->setRestEndPt(glm::vec4(end.x, end.y, 0.f, 1.f));
        // Later bones are placed in the updated frames of the earlier ones.
        if (rootBone)
            rootBone->computeRestParentTransforms();
    }
    return result;
}

// ---- Chain groups ------------------------------------------------------------------

bool boneChainGroup::addBone(int32_t boneId, meshBone* rootBone, std::string& errorText)
{
    if (std::find(bone_ids.begin(), bone_ids.end(), boneId) != bone_ids.end()) {
        errorText = "Cannot add bone to group, it has already been added!";
        return false;
    }
    // A null root fails without error text, like an id that is not found.
    if (!rootBone)
        return false;
    for (meshBone* bone : rootBone->getAllChildren()) {
        if (bone->getTagId() == boneId) {
            // Both vectors grow together, so index i names the same bone in each.
            chainBones.push_back(bone);
            bone_ids.push_back(boneId);
            return true;
        }
    }
    return false;
}

bool boneChainGroup::addBones(meshBone* rootBone, const std::vector<meshBone*>& bones, std::string& errorText)
{
    const std::vector<meshBone*> ordered = meshBoneUtil::sortBonesAsChain(bones);
    // A size change means the sort dropped or added bones, which is rejected with the same
    // message.
    if (ordered.size() != bones.size() || !meshBonesMotor::isBoneChain(ordered)) {
        errorText = "Cannot install, input bones are not a chain sequence! Make sure every bone is a direct child "
                    "of every other bone.";
        std::printf("%s\n", errorText.c_str());
        return false;
    }
    for (meshBone* bone : ordered) {
        // Each bone is looked up again by tag id below rootBone; a failure part-way leaves the
        // bones added so far in the group.
        if (!addBone(bone->getTagId(), rootBone, errorText))
            return false;
    }
    return true;
}

void boneChainGroup::computeBoneTParams()
{
    const size_t n = chainBones.size();
    // Sizing boneTParams to chainBones is what poseWithCurve checks.
    boneTParams.assign(n, 0.f);
    std::vector<double> lengths(n, 0.0);
    double total = 0.0;
    for (size_t i = 0; i < n; ++i) {
        if (!chainBones[i])
            continue;
        const glm::vec4 start = chainBones[i]->getWorldRestStartPt();
        // A null next bone falls back to this bone's own rest end; a null bone keeps length 0, so
        // its parameter equals the one before it.
        const glm::vec4 next = (i + 1 < n && chainBones[i + 1]) ? chainBones[i + 1]->getWorldRestStartPt()
                                                                : chainBones[i]->getWorldRestEndPt();
        lengths[i] = static_cast<double>(glm::length(next - start));
        total += lengths[i];
    }
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        sum += lengths[i];
        // Running sum over total: lengths 2, 3, 5 give 0.2, 0.5, 1.0. A zero total leaves all
        // parameters at 0.
        boneTParams[i] = total > 0.0 ? static_cast<float>(sum / total) : 0.f;
    }
}

meshBonesMotor* boneChainGroup::getBoneMotor(const std::string& boneName) const
{
    return boneMotors.at(boneName);
}

void boneChainGroup::dataPrepareWrite(rapidjson::Document&)
{
    // The node name comes from groupName, so the name must be set before writing.
    setType("boneChainGroup");
    dataNode::setName(groupName);
}

void boneChainGroup::dataWrite(rapidjson::Document& doc)
{
    // Only the ids go into the group's value; bones, parameters and motors are not written.
    dataExSerialize::writeIntArray(doc, jsonValue, "bone_ids", bone_ids);
}

void boneChainGroup::dataRead(rapidjson::Document&, const rapidjson::Value& value)
{
    bone_ids = dataExSerialize::readIntArray(value, "bone_ids");
}

// ---- Group manager -----------------------------------------------------------------

std::string boneChainGroupManager::getUniqueGroupName() const
{
    // The loop ends because finitely many groups can hold only finitely many names; each candidate
    // scans every group.
    for (int n = 0;; ++n) {
        const std::string candidate = "boneGroup_" + intToString(n);
        const bool taken = std::any_of(groups.begin(), groups.end(),
                                       [&](const boneChainGroup& g) { return g.groupName == candidate; });
        if (!taken)
            return candidate;
    }
}

boneChainGroup* boneChainGroupManager::getGroup(const std::string& nameIn)
{
    for (boneChainGroup& group : groups) {
        // The pointer refers into groups, so a later addGroup or dataRead may invalidate it as the
        // vector grows or is cleared.
        if (group.groupName == nameIn)
            return &group;
    }
    return nullptr;
}

bool boneChainGroupManager::addGroup(const std::string& nameIn, meshBone* rootBone,
                                     const std::vector<meshBone*>& bones, std::string& errorText)
{
    // The group is built in a local and copied in only on success, so a failed add leaves groups
    // unchanged.
    boneChainGroup group;
    group.setName(getGroup(nameIn) ? getUniqueGroupName() : nameIn);
    const bool added = group.addBones(rootBone, bones, errorText);
    if (added)
        groups.push_back(group);
    return added;
}

void boneChainGroupManager::dataPrepareWrite(rapidjson::Document& doc)
{
    dataNode::setName("Bone Chain Groups");
    setType("boneChainGroupManager");
    for (boneChainGroup& group : groups)
        dataExSerialize::prepareNodeWrite(&group, doc);
}

void boneChainGroupManager::dataWrite(rapidjson::Document& doc)
{
    // The pointers refer into groups and are used only during this write.
    std::vector<dataExSerialize::dataNode*> nodes;
    for (boneChainGroup& group : groups)
        nodes.push_back(&group);
    dataExSerialize::writeNodeArray(doc, jsonValue, "groups", nodes);
}

void boneChainGroupManager::dataRead(rapidjson::Document& doc, const rapidjson::Value& value)
{
    if (!value.IsObject())
        return;
    auto found = value.FindMember("groups");
    if (found == value.MemberEnd())
        return;
    if (!found->value.IsArray()) {
        std::printf("boneChainGroupManager::dataRead() - Warning, groups has the wrong type!\n");
        return;
    }
    // Only a well-formed array replaces the groups. Each rebuilt group carries only bone_ids, with
    // no bones, parameters or name.
    groups.clear();
    for (const auto& element : found->value.GetArray()) {
        boneChainGroup group;
        group.dataRead(doc, element);
        groups.push_back(group);
    }
}

} // namespace MeshBoneCurvePose
