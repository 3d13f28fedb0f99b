/*
 * Writes bones into JSON objects and rebuilds a bone tree from a list read back. fillBoneObject
 * builds one bone object, which writeBone stores under a key and writeBones stores under each
 * bone's id in decimal. readBonePoint reads a stored point with fallbacks. linkBoneChildren checks
 * every child list for doubled children and cycles before it links any bone, then picks the root.
 */
#include "EngineCore/mesh/meshBoneUtil.h"

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/animation/json/dataExSerialize.h"
#include "EngineCore/mesh/meshBone.h"

#include <cstdio>
#include <set>

using namespace dataExSerialize;

namespace meshBoneUtil {

namespace {

// Children are stored as their tag ids in child order; linkBoneChildren turns them back into
// pointers through the id map.
void fillBoneObject(rapidjson::Document& doc, rapidjson::Value& boneObj, const meshBone* bone)
{
    writeString(doc, boneObj, "name", bone->getName());
    writeInt(doc, boneObj, "id", bone->getTagId());
    writeMat4(doc, boneObj, "restParentMat", bone->getRestParentMat());
    const glm::vec4& s = bone->getLocalRestStartPt();
    const glm::vec4& e = bone->getLocalRestEndPt();
    writeFloatArray(doc, boneObj, "localRestStartPt", {s.x, s.y, s.z, s.w});
    writeFloatArray(doc, boneObj, "localRestEndPt", {e.x, e.y, e.z, e.w});
    std::vector<int32_t> childIds;
    childIds.reserve(bone->getChildren().size());
    for (const meshBone* child : bone->getChildren())
        childIds.push_back(child->getTagId());
    writeIntArray(doc, boneObj, "children", childIds);
}

} // namespace

bool writeBone(rapidjson::Document& doc, rapidjson::Value& parent, const std::string& key, const meshBone* bone)
{
    rapidjson::Value boneObj(rapidjson::kObjectType);
    // A null bone still leaves a member under key, holding an empty object.
    if (bone)
        fillBoneObject(doc, boneObj, bone);
    writeValue(doc, parent, key, boneObj);
    return true;
}

bool writeBones(rapidjson::Document& doc, rapidjson::Value& parent, const std::string& key,
                const std::vector<meshBone*>& bones)
{
    rapidjson::Value all(rapidjson::kObjectType);
    for (const meshBone* bone : bones) {
        if (!bone)
            continue;
        rapidjson::Value boneObj(rapidjson::kObjectType);
        fillBoneObject(doc, boneObj, bone);
        all.AddMember(rapidjson::Value(intToString(bone->getTagId()), doc.GetAllocator()), boneObj,
                      doc.GetAllocator());
    }
    writeValue(doc, parent, key, all);
    return true;
}

glm::vec4 readBonePoint(const rapidjson::Value& boneObject, const std::string& key)
{
    // A value that is not an object and a missing member both warn and give (0, 0, 0, 1); a stored
    // [3, 4] gives (3, 4, 0, 1).
    if (!boneObject.IsObject() || !boneObject.HasMember(key.c_str())) {
        std::printf("readBonePoint() - Warning, %s not found!\n", key.c_str());
        return glm::vec4(0.f, 0.f, 0.f, 1.f);
    }
    const std::vector<float> v = readFloatArray(boneObject, key);
    if (v.size() == 4)
        return glm::vec4(v[0], v[1], v[2], v[3]);
    if (v.size() == 2)
        return glm::vec4(v[0], v[1], 0.f, 1.f);
    std::printf("readBonePoint() - Warning, %s should hold 2 or 4 numbers!\n", key.c_str());
    return glm::vec4(0.f, 0.f, 0.f, 1.f);
}

bool linkBoneChildren(const std::map<int32_t, meshBone*>& bonesById,
                      const std::map<int32_t, std::vector<int32_t>>& childIds, meshBone*& root)
{
    // Everything is checked before a bone is linked: a child under two
    // parents would be freed twice with the tree, and a cycle walked for ever.
    std::map<int32_t, int32_t> parentOf;
    // The first pass records one parent per child id and skips ids that name no bone, as linking
    // does. With lists 1:[2, 3] and 4:[2], bone 2 is recorded under 1, the emplace under 4 fails,
    // and the call returns false.
    for (const auto& [id, bone] : bonesById) {
        auto list = childIds.find(id);
        if (list == childIds.end())
            continue;
        for (int32_t childId : list->second) {
            if (!bonesById.count(childId))
                continue;
            if (!parentOf.emplace(childId, id).second) {
                std::printf("linkBoneChildren() - ERROR! Bone %d is listed as a child twice!\n", childId);
                return false;
            }
        }
    }
    // Walking up from every bone must end at a bone without a parent; bones
    // already known to get there end a walk early.
    std::set<int32_t> reachesTop;
    std::set<int32_t> onWalk;
    // Each walk climbs parents until it reaches a bone with no parent or one already known to
    // reach the top. With parents 1->3, 3->2 and 2->1, the walk from 1 collects 1, 3 and 2, then
    // meets 1 again and reports the cycle.
    for (const auto& entry : bonesById) {
        int32_t at = entry.first;
        onWalk.clear();
        while (!reachesTop.count(at)) {
            if (!onWalk.insert(at).second) {
                std::printf("linkBoneChildren() - ERROR! The bones' child lists form a cycle through bone %d!\n", at);
                return false;
            }
            auto up = parentOf.find(at);
            if (up == parentOf.end())
                break;
            at = up->second;
        }
        // A finished walk marks all its bones, so later walks through them stop at once.
        reachesTop.insert(onWalk.begin(), onWalk.end());
    }

    // Linking starts only after both checks, so a refused list leaves every bone's children as
    // they were; null bone pointers are skipped.
    for (const auto& [id, bone] : bonesById) {
        auto list = childIds.find(id);
        if (list == childIds.end())
            continue;
        for (int32_t childId : list->second) {
            auto child = bonesById.find(childId);
            if (bone && child != bonesById.end() && child->second)
                bone->addChild(child->second);
        }
    }
    // The root is the parentless bone with the lowest id. If every bone had a parent, the walks
    // would already have found a cycle. An empty map leaves root unchanged and still returns true.
    for (const auto& [id, bone] : bonesById) {
        if (!parentOf.count(id)) {
            root = bone;
            break;
        }
    }
    return true;
}

} // namespace meshBoneUtil
