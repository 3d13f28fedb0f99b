/*
 * Holds a rig made of owned triangle packages, a bone tree owned through rootBone, and a map from
 * bone tag id to the tag ids of the packages that bone weights. Tag id counters hand out fresh ids
 * and are recomputed from the existing ids after construction and after every read.
 * dataReadChecked parses into temporaries, checks triangle indices and the bone tree, and only
 * then swaps the rig's contents, so a refused read leaves the rig untouched. The meshBoneUtil
 * functions query and edit per-bone package weights and rebuild packages from a meshGrid region.
 */
#include "EngineCore/document/meshBoneComposition.h"

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshBoneUtil.h"
#include "EngineCore/mesh/meshGrid.h"
#include "EngineCore/mesh/meshGridEntity.h"
#include "EngineCore/mesh/meshTriPackage.h"

#include <algorithm>
#include <iostream>
#include <set>

using namespace dataExSerialize;

namespace {

using boneMap = std::map<int32_t, std::unique_ptr<meshBone>>;
using childMap = std::map<int32_t, std::vector<int32_t>>;

// Rigs are a few hundred bones at most; the tree functions recurse once per
// level.
constexpr int kMaxBoneDepth = 1000;

// The bones read from "all_bones" must form one tree: every child id names a
// bone, no bone is listed as a child twice, exactly one bone is nobody's
// child, and every bone is reached from it (which rules out cycles). Anything
// else would link a bone twice (freed twice later) or leave bones unowned.
bool checkBoneTree(const boneMap& bones, const childMap& children, std::string& error)
{
    // parentOf maps each child id to the bone that lists it; a failed emplace means a second
    // listing.
    std::map<int32_t, int32_t> parentOf;
    for (const auto& [id, list] : children) {
        for (int32_t child : list) {
            if (!bones.count(child)) {
                error = "bone " + std::to_string(id) + " names a missing child " + std::to_string(child);
                return false;
            }
            if (!parentOf.emplace(child, id).second) {
                error = "bone " + std::to_string(child) + " is listed as a child twice";
                return false;
            }
        }
    }
    std::vector<int32_t> roots;
    for (const auto& entry : bones) {
        if (!parentOf.count(entry.first)) roots.push_back(entry.first);
    }
    // An empty bone set is accepted and later leaves the rig with no root.
    if (bones.empty()) return true;
    // With no root, every bone has a parent, which in a finite set means a cycle; more than one
    // root means several separate trees.
    if (roots.size() != 1) {
        error = roots.empty() ? "the bones form a cycle" : "the bones form several trees";
        return false;
    }
    // Each bone has at most one parent, so a walk from the root visits each
    // reachable bone once. The tree is walked recursively everywhere else, so
    // its depth is bounded here.
    size_t reached = 0;
    // An explicit stack of (id, depth) pairs is used, with the root at depth 1, so the check
    // itself does not recurse.
    std::vector<std::pair<int32_t, int>> pending{{roots[0], 1}};
    while (!pending.empty()) {
        const auto [id, depth] = pending.back();
        pending.pop_back();
        ++reached;
        // For example, a chain of 1001 bones is refused when its last bone is popped at depth
        // 1001.
        if (depth > kMaxBoneDepth) {
            error = "the bone tree is deeper than " + std::to_string(kMaxBoneDepth) + " bones";
            return false;
        }
        auto list = children.find(id);
        if (list == children.end()) continue;
        for (int32_t child : list->second) pending.emplace_back(child, depth + 1);
    }
    // Every bone has at most one parent, so no bone is pushed twice. A count below the bone total
    // means some bones lie on a cycle that cannot be reached from the root.
    if (reached != bones.size()) {
        error = "the bones form a cycle";
        return false;
    }
    return true;
}

void refuse(const std::string& error, std::string* errorText)
{
    // Every refusal prints one line; the caller's error text is filled only when a pointer is
    // given.
    std::cout << "meshBoneComposition::dataRead() - ERROR! " << error << ", the rig was not read" << std::endl;
    if (errorText) *errorText = error;
}

// The renderer and the weights walk the triangles' corners straight into the
// package's points: whole triangles, every corner one of the points.
bool trianglesFitPoints(const meshTriPackage& package, std::string& error)
{
    const std::vector<int32_t>& indices = package.getIndices();
    const size_t points = package.getPts().size();
    // For example, 7 indices are refused because they do not form whole triangles.
    if (indices.size() % 3 != 0) {
        error = "triangle package " + package.getName() + " has " + std::to_string(indices.size()) +
                " tri_indices, not whole triangles";
        return false;
    }
    for (const int32_t index : indices) {
        // Both negative indices and indices equal to or above the point count are refused.
        if (index < 0 || static_cast<size_t>(index) >= points) {
            error = "triangle package " + package.getName() + " has the tri_index " + std::to_string(index) +
                    " outside its " + std::to_string(points) + " points";
            return false;
        }
    }
    return true;
}

} // namespace

meshBoneComposition::meshBoneComposition()
{
    setName("meshBoneComposition");
    setType("meshBoneComposition");
    // The rig is still empty here, so both counters start at 1.
    initTriTagIdCnter();
    initBoneTagIdCnter();
}

meshBoneComposition::~meshBoneComposition() = default;

void meshBoneComposition::initTriTagIdCnter()
{
    if (triPackages.empty()) {
        triTagIdCnter = 1;
        return;
    }
    int32_t highest = 0;
    for (const meshTriPackage* package : triPackages) highest = std::max(highest, package->getTagId());
    // For example, package ids 3 and 7 give a counter of 8; because getTriTagIdCnter
    // pre-increments, the next id handed out is 9.
    triTagIdCnter = highest + 1;
}

void meshBoneComposition::initBoneTagIdCnter()
{
    int32_t highest = 0;
    // With no root, the loop is empty and the counter becomes 1.
    for (const meshBone* bone : getAllBones()) highest = std::max(highest, bone->getTagId());
    boneTagIdCnter = highest + 1;
}

int32_t meshBoneComposition::getTriTagIdCnter()
{
    // A counter below the package count is treated as uninitialized and yields -1 without changing
    // the counter.
    if (triTagIdCnter < static_cast<int32_t>(triPackages.size())) {
        std::cout << "meshBoneComposition::getTriTagIdCnter() - FATAL ERROR! tri_tag_id_cnter not initialized!"
                  << std::endl;
        return -1;
    }
    return ++triTagIdCnter;
}

int32_t meshBoneComposition::getBoneTagIdCnter()
{
    // Pre-increments the counter: a counter of 5 hands out 6 and stores 6.
    return ++boneTagIdCnter;
}

bool meshBoneComposition::moveTriPackage(meshTriPackage* package, bool towardsStart)
{
    // Returns false and changes nothing when the package is not held or is already at the end it
    // is moving toward.
    auto it = std::find(triPackages.begin(), triPackages.end(), package);
    if (it == triPackages.end()) return false;
    const size_t index = static_cast<size_t>(it - triPackages.begin());
    if (towardsStart) {
        if (index == 0) return false;
        std::swap(triPackages[index], triPackages[index - 1]);
    } else {
        if (index + 1 >= triPackages.size()) return false;
        std::swap(triPackages[index], triPackages[index + 1]);
    }
    return true;
}

void meshBoneComposition::addTriPackage(meshTriPackage* package)
{
    if (!package) return;
    package->setTagId(getTriTagIdCnter());
    // The rig now holds the pointer, and clearTriPackages(true) or deleteBoneComposition later
    // delete it.
    triPackages.push_back(package);
}

void meshBoneComposition::clearTriPackages(bool deletePackages)
{
    // With false, only the pointers are dropped and the caller keeps ownership of the packages.
    if (deletePackages) {
        for (meshTriPackage* package : triPackages) delete package;
    }
    triPackages.clear();
}

std::vector<meshBone*> meshBoneComposition::getAllBones() const
{
    return rootBone ? rootBone->getAllChildren() : std::vector<meshBone*>();
}

std::vector<std::string> meshBoneComposition::getBoneNames() const
{
    std::vector<std::string> names;
    for (const meshBone* bone : getAllBones()) names.push_back(bone->getName());
    return names;
}

meshBone* meshBoneComposition::findBoneById(int32_t id) const
{
    // Builds the whole bone list on each call and returns the first bone with that id.
    for (meshBone* bone : getAllBones()) {
        if (bone->getTagId() == id) return bone;
    }
    return nullptr;
}

void meshBoneComposition::refreshWeights()
{
    // Clearing both the map and every weight set first means all packages come back weighted for
    // every bone: an empty map makes getBoneAffectedPackages return every package.
    boneWeightPackagesMap.clear();
    for (meshTriPackage* package : triPackages) package->getWeightMap().clear();
    meshBoneUtil::ensureBoneWeights(this);
}

int32_t meshBoneComposition::getNumPoints() const
{
    int32_t count = 0;
    // Counts final points, not the raw points the triangle indices are checked against.
    for (const meshTriPackage* package : triPackages) count += static_cast<int32_t>(package->getFinalPts().size());
    return count;
}

int32_t meshBoneComposition::getNumIndices() const
{
    int32_t count = 0;
    for (const meshTriPackage* package : triPackages) count += static_cast<int32_t>(package->getIndices().size());
    return count;
}

void meshBoneComposition::deleteBones()
{
    if (!rootBone) return;
    // The children go first, then the root; nulling rootBone makes a second call a no-op.
    rootBone->deleteChildren();
    delete rootBone;
    rootBone = nullptr;
}

void meshBoneComposition::dataPrepareWrite(rapidjson::Document& doc)
{
    setName("meshBoneComposition");
    setType("meshBoneComposition");
    for (meshTriPackage* package : triPackages) prepareNodeWrite(package, doc);
}

void meshBoneComposition::dataWrite(rapidjson::Document& doc)
{
    // The packages are copied into a vector of the base type that writeNodeArray takes.
    std::vector<dataNode*> packages(triPackages.begin(), triPackages.end());
    writeNodeArray(doc, jsonValue, "tri_packages", packages);

    rapidjson::Value weightMap(rapidjson::kObjectType);
    for (const auto& [boneId, packageIds] : boneWeightPackagesMap) {
        // JSON object keys are strings, so bone ids are written as text; the read turns them back
        // with stringToInt.
        writeIntArray(doc, weightMap, intToString(boneId), packageIds);
    }
    writeValue(doc, jsonValue, "bone_weight_packages_map", weightMap);

    // Without a root, all_bones is omitted, and reading that file keeps whatever bones the rig
    // already has.
    if (rootBone) meshBoneUtil::writeBones(doc, jsonValue, "all_bones", rootBone->getAllChildren());
    // The counters are written but ignored on read, which recomputes them from the ids.
    writeInt(doc, jsonValue, "tri_tag_id_cnter", triTagIdCnter);
    writeInt(doc, jsonValue, "bone_tag_id_cnter", boneTagIdCnter);
}

void meshBoneComposition::dataRead(rapidjson::Document& doc, const rapidjson::Value& value)
{
    // The success flag is discarded here; a refusal is still printed by refuse.
    dataReadChecked(doc, value, nullptr);
}

bool meshBoneComposition::dataReadChecked(rapidjson::Document& doc, const rapidjson::Value& value,
                                          std::string* errorText)
{
    if (!value.IsObject()) {
        refuse("the rig is not a JSON object", errorText);
        return false;
    }

    // Everything is read into these first; the rig changes only once all of
    // it has been read.
    const auto packagesIt = value.FindMember("tri_packages");
    // A missing key leaves the current packages in place, while an empty array replaces them with
    // none.
    const bool hasPackages = packagesIt != value.MemberEnd();
    std::vector<std::unique_ptr<meshTriPackage>> packages;
    if (hasPackages) {
        if (!packagesIt->value.IsArray()) {
            refuse("tri_packages is not an array", errorText);
            return false;
        }
        for (const auto& element : packagesIt->value.GetArray()) {
            if (!element.IsObject()) {
                refuse("a triangle package is not an object", errorText);
                return false;
            }
            auto package = std::make_unique<meshTriPackage>();
            // On any refusal, the unique_ptrs free the packages read so far.
            if (!readNodeChecked(package.get(), doc, element)) {
                refuse("a triangle package could not be read", errorText);
                return false;
            }
            std::string trianglesError;
            if (!trianglesFitPoints(*package, trianglesError)) {
                refuse(trianglesError, errorText);
                return false;
            }
            packages.push_back(std::move(package));
        }
    }

    const auto mapIt = value.FindMember("bone_weight_packages_map");
    const bool hasMap = mapIt != value.MemberEnd();
    std::map<int32_t, std::vector<int32_t>> weightMap;
    if (hasMap) {
        if (!mapIt->value.IsObject()) {
            refuse("bone_weight_packages_map is not an object", errorText);
            return false;
        }
        for (const auto& member : mapIt->value.GetObject()) {
            const std::string key(member.name.GetString(), member.name.GetStringLength());
            // Two keys that read as the same id keep only the later list.
            weightMap[stringToInt(key)] = readIntArray(mapIt->value, key);
        }
    }

    const auto bonesIt = value.FindMember("all_bones");
    const bool hasBones = bonesIt != value.MemberEnd();
    meshBone* newRoot = nullptr;
    if (hasBones) {
        if (!bonesIt->value.IsObject()) {
            refuse("all_bones is not an object", errorText);
            return false;
        }
        boneMap bones;
        childMap children;
        for (const auto& member : bonesIt->value.GetObject()) {
            const rapidjson::Value& boneValue = member.value;
            if (!boneValue.IsObject()) {
                refuse("a bone is not an object", errorText);
                return false;
            }
            // The bone is built with zero points, and its rest points and directions are set from
            // the file right after.
            auto bone = std::make_unique<meshBone>(readString(boneValue, "name"), glm::vec4(0.f), glm::vec4(0.f),
                                                   readMat4(boneValue, "restParentMat"));
            bone->getLocalRestStartPt() = meshBoneUtil::readBonePoint(boneValue, "localRestStartPt");
            bone->getLocalRestEndPt() = meshBoneUtil::readBonePoint(boneValue, "localRestEndPt");
            bone->updateRestDirs();
            const int32_t id = readInt(boneValue, "id");
            bone->setTagId(id);
            // The check comes after construction, and the unique_ptr frees the duplicate bone on
            // refusal.
            if (bones.count(id)) {
                refuse("two bones have the id " + std::to_string(id), errorText);
                return false;
            }
            children[id] = readIntArray(boneValue, "children");
            bones[id] = std::move(bone);
        }
        std::string error;
        if (!checkBoneTree(bones, children, error)) {
            refuse(error, errorText);
            return false;
        }
        std::map<int32_t, meshBone*> bonesById;
        for (auto& [id, bone] : bones) bonesById[id] = bone.get();
        // The unique_ptrs still hold every bone here, so a refusal at this step frees them all.
        if (!meshBoneUtil::linkBoneChildren(bonesById, children, newRoot)) {
            refuse("the bones do not form one tree", errorText);
            return false;
        }
        // From here on the tree owns every bone.
        for (auto& entry : bones) entry.second.release();
        // Rest-parent transforms are computed only once the whole tree is linked.
        if (newRoot) newRoot->computeRestParentTransforms();
    }

    // The commit phase starts here: old packages are deleted only once every part of the input has
    // passed its checks.
    if (hasPackages) {
        clearTriPackages(true);
        for (auto& package : packages) triPackages.push_back(package.release());
    }
    if (hasMap) boneWeightPackagesMap = std::move(weightMap);
    if (hasBones) {
        // The old tree is freed before the new root is adopted; without all_bones, the current
        // tree stays.
        deleteBones();
        rootBone = newRoot;
    }
    // Stored counters never survive a read: they are read for the file's
    // sake only and recomputed from the ids.
    readInt(value, "tri_tag_id_cnter");
    readInt(value, "bone_tag_id_cnter");
    // For example, bone ids 1 to 12 give a bone counter of 13, whatever value the file stored.
    initBoneTagIdCnter();
    initTriTagIdCnter();
    return true;
}

void deleteBoneComposition(meshBoneComposition* rig)
{
    if (!rig) return;
    // Packages and bones are freed before the rig itself, because the rig's destructor is
    // defaulted and does not free them.
    rig->clearTriPackages(true);
    rig->deleteBones();
    delete rig;
}

void meshBoneCompositionDeleter::operator()(meshBoneComposition* rig) const
{
    // Lets smart pointers free a rig together with its packages and bones.
    deleteBoneComposition(rig);
}

// ---- meshBoneUtil rig operations -------------------------------------------------------

namespace meshBoneUtil {

std::vector<meshBone*> getTopmostBones(const std::vector<meshBone*>& bones)
{
    // Keeps the bones whose parent is not in the list: for {arm, forearm, leg}, where arm is
    // forearm's parent, it yields {arm, leg}. Null entries are skipped.
    const std::set<const meshBone*> inList(bones.begin(), bones.end());
    std::vector<meshBone*> topmost;
    for (meshBone* bone : bones) {
        if (bone && !inList.count(bone->getParent())) topmost.push_back(bone);
    }
    return topmost;
}

meshTriPackage* findTriPackage(meshBoneComposition* rig, const std::string& name)
{
    if (!rig) return nullptr;
    for (meshTriPackage* package : rig->getTriPackages()) {
        // When several packages share a name, the first one in order is returned.
        if (package->getName() == name) return package;
    }
    return nullptr;
}

void ensureBoneWeights(meshBoneComposition* rig)
{
    if (!rig) return;
    const std::vector<std::string> boneNames = rig->getBoneNames();
    for (meshTriPackage* package : rig->getTriPackages()) {
        auto& weights = package->getWeightMap();
        for (const std::string& boneName : boneNames) {
            // Only missing weight sets are created; existing weights are kept.
            if (!weights.count(boneName)) package->initWeights(boneName);
        }
    }
}

std::vector<meshTriPackage*> getBoneAffectedPackages(meshBoneComposition* rig, const meshBone* bone)
{
    if (!rig) return {};
    const auto& packages = rig->getTriPackages();
    // A null bone, or a bone with no map entry, counts as affecting every package. Otherwise the
    // result follows the stored ids, and ids that match no package are dropped.
    auto entry = bone ? rig->getBoneWeightPackagesMap().find(bone->getTagId())
                      : rig->getBoneWeightPackagesMap().end();
    if (entry == rig->getBoneWeightPackagesMap().end()) return packages;
    std::vector<meshTriPackage*> affected;
    for (int32_t tagId : entry->second) {
        auto found = std::find_if(packages.begin(), packages.end(),
                                  [tagId](const meshTriPackage* p) { return p->getTagId() == tagId; });
        if (found != packages.end()) affected.push_back(*found);
    }
    return affected;
}

void setBoneAffectedPackages(meshBoneComposition* rig, const meshBone* bone,
                             const std::vector<meshTriPackage*>& packages)
{
    if (!rig || !bone) return;
    auto& weightMap = rig->getBoneWeightPackagesMap();
    // An empty choice erases the entry, which makes the bone count as affecting every package
    // again; no weights are cleared in that case.
    if (packages.empty()) {
        weightMap.erase(bone->getTagId());
        return;
    }
    std::vector<int32_t> tagIds;
    for (const meshTriPackage* package : packages) tagIds.push_back(package->getTagId());
    weightMap[bone->getTagId()] = tagIds;
    const std::set<const meshTriPackage*> chosen(packages.begin(), packages.end());
    for (meshTriPackage* package : rig->getTriPackages()) {
        // Packages left out of the choice lose this bone's weights.
        if (!chosen.count(package)) package->clearWeights(bone->getName());
    }
}

std::map<meshBone*, std::vector<std::string>> collectBoneAffectedPackages(meshBoneComposition* rig)
{
    std::map<meshBone*, std::vector<std::string>> result;
    if (!rig) return result;
    for (meshBone* bone : rig->getAllBones()) {
        // Every bone gets an entry, even when it affects no packages.
        std::vector<std::string>& names = result[bone];
        for (const meshTriPackage* package : getBoneAffectedPackages(rig, bone)) names.push_back(package->getName());
    }
    return result;
}

void remeshTriPackage(meshBoneComposition* rig, meshGrid* grid, const std::string& packageName)
{
    if (!rig || !grid) return;
    meshTriPackage* package = findTriPackage(rig, packageName);
    meshGridEntity* region = grid->getEntityByName(packageName);
    if (!package || !region) return;

    std::unique_ptr<meshTriPackage> fresh = region->buildTriPackage(*grid, true);
    // If the region builds nothing, the package is left as it was.
    if (!fresh) return;
    const auto [oldMin, oldMax] = package->getPtsBoundingBox();
    const auto [newMin, newMax] = fresh->getPtsBoundingBox();
    const glm::vec2 oldSize = oldMax - oldMin;
    const glm::vec2 newSize = newMax - newMin;
    // A side that collapsed (old or new) keeps its scale rather than
    // becoming infinite or zero.
    float scaleX = package->getScaleX();
    float scaleY = package->getScaleY();
    // For example, an old width of 20, a new width of 40 and a scale of 1 give a scale of 0.5, so
    // the rebuilt package keeps its width on screen.
    if (oldSize.x > 0.f && newSize.x > 0.f) scaleX *= oldSize.x / newSize.x;
    if (oldSize.y > 0.f && newSize.y > 0.f) scaleY *= oldSize.y / newSize.y;

    // The identity and placement are saved so they survive the whole-object overwrite below.
    const std::string name = package->getName();
    const int32_t tagId = package->getTagId();
    const std::string stringId = package->getStringId();
    const glm::vec2 translate = package->getTranslate();
    const float angle = package->getAngle();
    *package = *fresh; // fixed bone ids stay the package's own
    package->setName(name);
    package->setTagId(tagId);
    package->setStringId(stringId);
    package->setTranslate(translate);
    package->setAngle(angle);
    package->setScale(scaleX, scaleY);
    package->centerPts();
    package->computeFinalPts();

    package->getWeightMap().clear();
    // Weights are reset for every bone, but the bone-to-package map is left untouched.
    for (const std::string& boneName : rig->getBoneNames()) package->initWeights(boneName);
}

void remeshAllTriPackages(meshBoneComposition* rig, meshGrid* grid)
{
    if (!rig) return;
    std::vector<std::string> names;
    // The names are gathered first, and each is then looked up again by name; packages without a
    // matching grid region are skipped.
    for (const meshTriPackage* package : rig->getTriPackages()) names.push_back(package->getName());
    for (const std::string& name : names) remeshTriPackage(rig, grid, name);
}

} // namespace meshBoneUtil
