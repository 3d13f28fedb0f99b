/*
 * Keeps a bone tree as a template, together with two tables that tie names to body parts, and
 * stores it as JSON. dataWrite and dataRead map the tree to an all_bones object, with an id and a
 * child id list per bone, plus bone_body_map, caption and description. boneBodyMap tags bone names
 * with parts, assignedNames ties other names to parts, and getBodyPartBones joins the two through
 * the part. The geometry methods read the world rest points of the tree and rewrite them through
 * remapRestPts.
 */
#include "EngineCore/mesh/meshBoneTemplate.h"

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/animation/json/dataExSerialize.h"
#include "EngineCore/animation/json/jsonParse.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshBoneUtil.h"

#include <cstdio>
#include <memory>
#include <set>

using namespace dataExSerialize;

namespace {

// Holds a bone read from all_bones, owned here until the tree is linked, along with the child ids
// its entry lists.
struct readBone {
    std::unique_ptr<meshBone> bone;
    std::vector<int32_t> children;
};

} // namespace

meshBoneTemplate::meshBoneTemplate(meshBone* rootIn) : root(rootIn) {}

// ---- Files ------------------------------------------------------------------

bool meshBoneTemplate::dataWrite(rapidjson::Document& doc, rapidjson::Value& obj) const
{
    if (root) {
        const std::vector<meshBone*> bones = root->getAllChildren();
        std::set<int32_t> ids;
        for (const meshBone* bone : bones) {
            // Ids must be unique because dataRead links children by id. A repeated id refuses the
            // write before anything is added to obj.
            if (!ids.insert(bone->getTagId()).second) {
                std::printf("meshBoneTemplate::dataWrite() - ERROR! Bones share the id %d; the template could not be "
                            "read back!\n",
                            bone->getTagId());
                return false;
            }
        }

        // When root is null no all_bones is written, and reading such a file back keeps the
        // reader's current root.
        meshBoneUtil::writeBones(doc, obj, "all_bones", bones);
    }
    writeStringMap(doc, obj, "bone_body_map", boneBodyMap);
    writeString(doc, obj, "caption", caption);
    writeString(doc, obj, "description", description);
    return true;
}

bool meshBoneTemplate::dataRead(const rapidjson::Value& obj)
{
    if (!obj.IsObject()) {
        std::printf("meshBoneTemplate::dataRead() - ERROR! The template is not a JSON object!\n");
        return false;
    }

    // This stays null when all_bones is absent, and then the current root is kept.
    meshBone* newRoot = nullptr;
    // Bones read, by id; freed on any refusal, handed over once linked.
    std::map<int32_t, readBone> bones;

    auto allBonesIt = obj.FindMember("all_bones");
    if (allBonesIt == obj.MemberEnd()) {
        std::printf("meshBoneTemplate::dataRead() - WARNING! No Bones Data!\n");
    } else {
        const rapidjson::Value& allBones = allBonesIt->value;
        if (!allBones.IsObject()) {
            std::printf("meshBoneTemplate::dataRead() - ERROR! all_bones is not an object!\n");
            return false;
        }
        for (const auto& member : allBones.GetObject()) {
            const rapidjson::Value& value = member.value;
            if (!value.IsObject()) {
                std::printf("meshBoneTemplate::dataRead() - ERROR! Bone %s is not an object!\n",
                            member.name.IsString() ? member.name.GetString() : "?");
                return false;
            }
            const std::string name = readString(value, "name");
            const int32_t id = readInt(value, "id");
            // The bone is built at the origin with the stored rest parent matrix. The local points
            // are then assigned directly because they are already relative to that matrix, whereas
            // setRestStartPt takes world points.
            auto bone = std::make_unique<meshBone>(name, glm::vec4(0.f), glm::vec4(0.f), readMat4(value, "restParentMat"));
            bone->getLocalRestStartPt() = meshBoneUtil::readBonePoint(value, "localRestStartPt");
            bone->getLocalRestEndPt() = meshBoneUtil::readBonePoint(value, "localRestEndPt");
            bone->updateRestDirs();
            bone->setTagId(id);
            // The check runs after the bone is built. On return the unique_ptr frees it, and the
            // map frees the bones read before it.
            if (bones.count(id)) {
                std::printf("meshBoneTemplate::dataRead() - ERROR! Two bones have the id %d!\n", id);
                return false;
            }
            bones[id] = readBone{std::move(bone), readIntArray(value, "children")};
        }
        // An empty all_bones object is refused, while a missing all_bones only warns.
        if (bones.empty()) {
            std::printf("meshBoneTemplate::dataRead() - ERROR! all_bones holds no bone!\n");
            return false;
        }

        // The bones must form one tree: every child id names a bone, exactly
        // one bone is no bone's child, and (checked while linking) no bone is a
        // child twice and no child list leads back up.
        std::set<int32_t> children;
        // children collects each distinct child id. A child id with no bone stops the read before
        // any linking.
        for (const auto& [id, entry] : bones) {
            for (int32_t child : entry.children) {
                if (!bones.count(child)) {
                    std::printf("meshBoneTemplate::dataRead() - ERROR! Bone %d names a missing child %d!\n", id, child);
                    return false;
                }
                children.insert(child);
            }
        }
        std::map<int32_t, meshBone*> bonesById;
        std::map<int32_t, std::vector<int32_t>> childIds;
        for (auto& [id, entry] : bones) {
            bonesById[id] = entry.bone.get();
            childIds[id] = entry.children;
        }
        if (!meshBoneUtil::linkBoneChildren(bonesById, childIds, newRoot)) {
            std::printf("meshBoneTemplate::dataRead() - ERROR! The bones do not form a tree!\n");
            return false;
        }
        // children holds only ids that are in bones, so the difference is the number of bones that
        // are no bone's child. Example: ids 1, 2 and 3, with 1 listing [2, 3], give 3 - 2 = 1; two
        // separate roots would give 2.
        if (bones.size() - children.size() != 1) {
            std::printf("meshBoneTemplate::dataRead() - ERROR! The bones form several trees, not one tree!\n");
            return false;
        }
        // This is reached only after every check has passed. Any earlier return leaves the
        // unique_ptrs in bones to free every bone read.
        newRoot->computeRestParentTransforms();
        for (auto& entry : bones) {
            entry.second.bone.release(); // now owned through the tree
        }
    }

    if (newRoot) {
        root = newRoot;
    }
    // These are read whether or not all_bones was present, and they replace the previous values.
    boneBodyMap = readStringMap(obj, "bone_body_map");
    caption = readString(obj, "caption");
    description = readString(obj, "description");
    return true;
}

bool meshBoneTemplate::writeToFile(const std::string& path) const
{
    rapidjson::Document doc;
    doc.SetObject();
    if (!dataWrite(doc, doc)) {
        return false;
    }
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    if (!doc.Accept(writer)) {
        std::printf("meshBoneTemplate::writeToFile() - ERROR! The template could not be serialised!\n");
        return false;
    }
    // The rapidjson Writer produces compact output, and the buffer is copied with its exact size.
    if (!writeStringToFile(path, std::string(buffer.GetString(), buffer.GetSize()))) {
        std::printf("meshBoneTemplate::writeToFile() - ERROR! Cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

bool meshBoneTemplate::readFromFile(const std::string& path)
{
    if (!fileExists(path)) {
        std::printf("meshBoneTemplate::readFromFile() - ERROR! Cannot read %s\n", path.c_str());
        return false;
    }
    const std::string text = readFileToString(path);
    rapidjson::Document doc;
    std::string error;
    if (!parseJson(doc, text, error)) {
        std::printf("meshBoneTemplate::readFromFile() - ERROR! %s is not JSON: %s\n", path.c_str(), error.c_str());
        return false;
    }
    if (!doc.IsObject()) {
        std::printf("meshBoneTemplate::readFromFile() - ERROR! %s does not hold a JSON object!\n", path.c_str());
        return false;
    }
    // A refused read returns before assignedNames is cleared. Each refusal in dataRead also comes
    // before root or the tables are assigned.
    if (!dataRead(doc)) {
        return false;
    }
    assignedNames.clear();
    return true;
}

// ---- Body-part tags ----------------------------------------------------------

void meshBoneTemplate::setBoneBodyPart(const std::string& boneName, const std::string& part)
{
    // A bone has at most one part, so setting a part again replaces the old one.
    boneBodyMap[boneName] = part;
}

void meshBoneTemplate::removeBoneBodyPart(const std::string& boneName)
{
    boneBodyMap.erase(boneName);
}

void meshBoneTemplate::removeBodyPartFromBones(const std::string& part)
{
    for (auto it = boneBodyMap.begin(); it != boneBodyMap.end();) {
        // erase returns the next iterator, which lets removing and advancing happen in one step.
        it = it->second == part ? boneBodyMap.erase(it) : std::next(it);
    }
}

bool meshBoneTemplate::renameBodyPart(const std::string& oldPart, const std::string& newPart)
{
    // The rename is refused when newPart already tags any bone, so renaming a used part to its own
    // name returns false. An oldPart that tags no bone still returns true.
    if (getUsedBodyParts().count(newPart)) {
        return false;
    }
    for (auto& entry : boneBodyMap) {
        if (entry.second == oldPart) {
            entry.second = newPart;
        }
    }
    return true;
}

std::unordered_set<std::string> meshBoneTemplate::getUsedBodyParts() const
{
    std::unordered_set<std::string> parts;
    for (const auto& entry : boneBodyMap) {
        parts.insert(entry.second);
    }
    return parts;
}

const std::string& meshBoneTemplate::getBoneBodyPart(const std::string& boneName) const
{
    auto it = boneBodyMap.find(boneName);
    // A missing bone gets emptyString rather than a temporary, because the result is returned by
    // reference.
    return it == boneBodyMap.end() ? emptyString : it->second;
}

std::vector<std::string> meshBoneTemplate::getBonesWithBodyPart(const std::string& part) const
{
    std::vector<std::string> names;
    for (const auto& entry : boneBodyMap) {
        if (entry.second == part) {
            names.push_back(entry.first);
        }
    }
    return names;
}

// ---- Assigned names ------------------------------------------------------------

void meshBoneTemplate::addBodyPart(const std::string& name, const std::string& part)
{
    // emplace leaves a name that is already assigned with its old part.
    assignedNames.emplace(name, part);
}

size_t meshBoneTemplate::removeBodyPart(const std::string& name)
{
    return assignedNames.erase(name);
}

void meshBoneTemplate::removeBodyPartAssignments(const std::string& part)
{
    for (auto it = assignedNames.begin(); it != assignedNames.end();) {
        it = it->second == part ? assignedNames.erase(it) : std::next(it);
    }
}

const std::string& meshBoneTemplate::getBodyPartValue(const std::string& name) const
{
    auto it = assignedNames.find(name);
    return it == assignedNames.end() ? emptyString : it->second;
}

std::map<std::string, std::vector<std::string>> meshBoneTemplate::getBodyPartBones() const
{
    std::map<std::string, std::vector<std::string>> out;
    for (const auto& [bone, part] : boneBodyMap) {
        // The map is keyed by bone name. Each tagged bone lists every assigned name whose part
        // matches its own, so bones that share a part get the same list, and a part with no
        // assigned names still gives an empty entry.
        std::vector<std::string>& names = out[bone];
        for (const auto& [name, assigned] : assignedNames) {
            if (assigned == part) {
                names.push_back(name);
            }
        }
    }
    return out;
}

// ---- Geometry ------------------------------------------------------------------

std::pair<glm::vec2, glm::vec2> meshBoneTemplate::getBoundingBox() const
{
    if (!root) {
        return {glm::vec2(0.f), glm::vec2(0.f)};
    }
    std::vector<glm::vec2> pts;
    for (const meshBone* bone : root->getAllChildren()) {
        pts.emplace_back(bone->getWorldRestStartPt());
        pts.emplace_back(bone->getWorldRestEndPt());
    }
    return getPointsBounds(pts);
}

std::map<std::string, std::pair<glm::vec4, glm::vec4>> meshBoneTemplate::getBonePtsMap() const
{
    std::map<std::string, std::pair<glm::vec4, glm::vec4>> out;
    if (root) {
        for (const meshBone* bone : root->getAllChildren()) {
            // emplace keeps the first bone found for a name, so a later bone with the same name is
            // left out.
            out.emplace(bone->getName(), std::make_pair(bone->getWorldRestStartPt(), bone->getWorldRestEndPt()));
        }
    }
    return out;
}

template <typename Fn>
void meshBoneTemplate::remapRestPts(Fn fn)
{
    if (!root) {
        return;
    }
    // Taken once, in pre-order, before anything moves (by position rather than
    // by name, so bones sharing a name keep their own points).
    const std::vector<meshBone*> bones = root->getAllChildren();
    std::vector<std::pair<glm::vec4, glm::vec4>> pts;
    for (const meshBone* bone : bones) {
        pts.emplace_back(bone->getWorldRestStartPt(), bone->getWorldRestEndPt());
    }
    for (size_t i = 0; i < bones.size(); ++i) {
        bones[i]->setRestStartPt(fn(pts[i].first));
        bones[i]->setRestEndPt(fn(pts[i].second));
        // This runs after each bone in pre-order, so a child's rest parent matrix already follows
        // its moved parent before the child's world points, taken before anything moved, are
        // stored relative to it.
        root->computeRestParentTransforms();
    }
}

void meshBoneTemplate::fitToBox(float minX, float minY, float maxX, float maxY)
{
    if (!root) {
        return;
    }
    // The box centre c is moved onto the target centre b, and each axis is scaled by target size
    // over current size. Example: box (0, 0)-(2, 4) fitted to (10, 10)-(14, 12) gives c = (1, 2),
    // b = (12, 11), sx = 2 and sy = 0.5, so the corner (2, 4) goes to (14, 12).
    const auto box = getBoundingBox();
    const glm::vec2 c = (box.first + box.second) * 0.5f;
    const glm::vec2 b((minX + maxX) * 0.5f, (minY + maxY) * 0.5f);
    const float w = box.second.x - box.first.x;
    const float h = box.second.y - box.first.y;
    // A zero width or height leaves that axis unscaled, so a flat tree is only moved onto the
    // centre.
    const float sx = w > 0.f ? (maxX - minX) / w : 1.f;
    const float sy = h > 0.f ? (maxY - minY) / h : 1.f;
    remapRestPts([&](const glm::vec4& p) {
        return glm::vec4((p.x - c.x) * sx + b.x, (p.y - c.y) * sy + b.y, p.z, p.w);
    });
}

void meshBoneTemplate::mirrorHorizontally()
{
    if (!root) {
        return;
    }
    const auto box = getBoundingBox();
    const float cx = (box.first.x + box.second.x) * 0.5f;
    // x is reflected about the box centre: a box from x = 0 to 4 gives cx = 2, so x = 1 becomes 3.
    // y, z and w are kept.
    remapRestPts([&](const glm::vec4& p) { return glm::vec4(2.f * cx - p.x, p.y, p.z, p.w); });
}
