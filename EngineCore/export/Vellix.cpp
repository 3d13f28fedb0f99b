/*
 * Loads a runtime character from parsed JSON and refuses anything malformed. initFromJSON reads
 * the mesh buffers, builds and checks the bone tree, reads the regions over those buffers, wires
 * them into the render composition, and then reads clip names, swap items and anchor points. Every
 * check throws vellixFormatError, and the constructor turns a failed read into valid = false with
 * the message in loadError, clearing all state so a refused character is empty. The order matters:
 * region ranges are checked against the counts that readMeshBuffers sets, and regions are built
 * over pointers into its buffers.
 */
#include "EngineCore/export/Vellix.h"

#include "EngineCore/export/VellixJsonRead.h"
#include "EngineCore/mesh/meshBone.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <iostream>
#include <set>

namespace VellixModule {

using namespace jsonRead;

namespace {

// Bones as read, before they are trusted to form one tree.
struct boneEntry {
    std::unique_ptr<meshBone> bone;
    std::vector<int32_t> children;
};

} // namespace

Vellix::Vellix(const JsonDataHolder& holder) : composition(std::make_unique<meshRenderBoneComposition>())
{
    // The whole read runs inside readOrRefuse, whose outcome sets valid and whose message lands in
    // loadError.
    valid = readOrRefuse(
        [&] {
            if (!holder.isParsed())
                throw vellixFormatError("the file did not parse");
            initFromJSON(holder.getRoot());
        },
        loadError);
    if (!valid) {
        std::cerr << "Vellix::initFromJSON() - Invalid character file: " << loadError << std::endl;
        // The composition, which holds the root bone pointer, is replaced before the bones are
        // freed; the destructor keeps the same order.
        composition = std::make_unique<meshRenderBoneComposition>();
        freeBones();
        indices.clear();
        restPoints.clear();
        uvs.clear();
        renderPoints.clear();
        renderColors.clear();
        numPoints = numIndices = 0;
        animationNames.clear();
        uvSwapItems.clear();
        anchorPoints.clear();
    }
}

Vellix::~Vellix()
{
    composition.reset();
    freeBones();
}

void Vellix::freeBones()
{
    // The root's children are deleted through the root, and the pointer is reset to null, so a
    // second call does nothing.
    if (rootBone) {
        rootBone->deleteChildren();
        delete rootBone;
        rootBone = nullptr;
    }
}

void Vellix::initFromJSON(const rapidjson::Value& root)
{
    if (!root.IsObject())
        throw vellixFormatError("the file is not a JSON object");
    const rapidjson::Value& mesh = objectMember(root, "mesh", "the file");
    readMeshBuffers(mesh);

    // Bones first: the tree is freed with the character from here on.
    rootBone = readSkeleton(objectMember(root, "skeleton", "the file"));
    // Regions are read after the bones, and only after both reads succeed are they linked into the
    // composition.
    std::vector<std::unique_ptr<meshRenderRegion>> regions = readRegions(objectMember(mesh, "regions", "\"mesh\""));

    // An empty skeleton gives a null root: regions then get an empty main bone name and a null
    // main bone.
    if (rootBone)
        rootBone->computeRestParentTransforms();
    composition->setRootBone(rootBone);
    const std::string rootName = rootBone ? rootBone->getName() : std::string();
    for (auto& region : regions) {
        region->setMainBoneName(rootName);
        region->setMainBone(rootBone);
        // Ownership of each region passes to the composition.
        composition->addRegion(region.release());
    }
    composition->initBonesMap();
    composition->initRegionsMap();

    // The weight table is checked for size before initFastWeights runs: 3 regions of 1000 points
    // with 50 bones make 150000 cells. The count is kept in 64 bits so it cannot overflow.
    int64_t cells = 0;
    for (const auto& region : composition->getRegions())
        cells += int64_t(region->getNumPts()) * int64_t(composition->getBonesMap().size());
    if (cells > kMaxWeightCells)
        throw vellixFormatError("the regions hold more points per bone than a runtime character may");
    for (const auto& region : composition->getRegions())
        region->initFastWeights(composition->getBonesMap());
    composition->resetToWorldRestPts();

    const rapidjson::Value& animation = objectMember(root, "animation", "the file");
    // Clip names are kept in the order of the "animation" object.
    for (const auto& clip : animation.GetObject())
        animationNames.push_back(keyText(clip.name));

    readSwapItems(root);
    readAnchorPoints(root);
}

void Vellix::readMeshBuffers(const rapidjson::Value& mesh)
{
    std::vector<float> points;
    // Each read is capped by the runtime limits before the exact shape checks below.
    readFloats(arrayMember(mesh, "points", "\"mesh\""), points, 2 * size_t(kMaxPoints), "\"mesh\" \"points\"");
    readInts(arrayMember(mesh, "indices", "\"mesh\""), indices, 3 * size_t(kMaxPoints), "\"mesh\" \"indices\"");
    readFloats(arrayMember(mesh, "uvs", "\"mesh\""), uvs, 2 * size_t(kMaxPoints), "\"mesh\" \"uvs\"");
    if (points.size() % 2 != 0)
        throw vellixFormatError("\"mesh\" \"points\" does not hold x, y pairs");
    // Every region reads its UVs and rest points over the same point range.
    if (uvs.size() != points.size())
        throw vellixFormatError("\"mesh\" \"uvs\" and \"points\" differ in length");
    if (indices.size() % 3 != 0)
        throw vellixFormatError("\"mesh\" \"indices\" does not hold whole triangles");
    numPoints = static_cast<int32_t>(points.size() / 2);
    numIndices = static_cast<int32_t>(indices.size());
    // Every index must name an existing point. Later code, such as the region constructor's
    // unsigned view of this buffer, relies on that.
    for (int32_t index : indices) {
        if (index < 0 || index >= numPoints)
            throw vellixFormatError("\"mesh\" \"indices\" names a point that does not exist");
    }

    // Rest points are widened to x, y, 0 triples: the point (3,4) becomes 3, 4, 0.
    restPoints.resize(3 * size_t(numPoints));
    for (int32_t i = 0; i < numPoints; ++i) {
        restPoints[3 * size_t(i)] = points[2 * size_t(i)];
        restPoints[3 * size_t(i) + 1] = points[2 * size_t(i) + 1];
        restPoints[3 * size_t(i) + 2] = 0.f;
    }
    renderPoints.assign(3 * size_t(numPoints), 0.f);
    // Every render color starts as opaque white, 255 in each of the RGBA components.
    renderColors.assign(4 * size_t(numPoints), 255);
}

meshBone* Vellix::readSkeleton(const rapidjson::Value& skeleton)
{
    std::map<int32_t, boneEntry> table;
    std::set<int32_t> childIds;
    std::map<int32_t, int32_t> parentOf;
    std::set<std::string> names;
    for (const auto& entry : skeleton.GetObject()) {
        const std::string name = keyText(entry.name);
        const std::string where = "bone " + quoted(name);
        // The bone limit is checked before each bone is parsed, so an oversized skeleton stops
        // early.
        if (table.size() >= size_t(kMaxBones))
            throw vellixFormatError("\"skeleton\" holds more bones than a runtime character may");
        const rapidjson::Value& bone = entry.value;
        const int32_t id = toInt(member(bone, "id", where), where + " \"id\"");
        std::vector<float> mat;
        readFloats(arrayMember(bone, "restParentMat", where), mat, 16, where + " \"restParentMat\"");
        if (mat.size() != 16)
            throw vellixFormatError(where + " \"restParentMat\" does not hold 16 numbers");
        const glm::vec4 start = readPoint(member(bone, "localRestStartPt", where), where + " \"localRestStartPt\"");
        const glm::vec4 end = readPoint(member(bone, "localRestEndPt", where), where + " \"localRestEndPt\"");
        std::vector<int32_t> children;
        readInts(arrayMember(bone, "children", where), children, size_t(kMaxBones), where + " \"children\"");
        if (table.count(id))
            throw vellixFormatError(where + " has the id " + std::to_string(id) + ", which another bone has");
        // Weights and clip frames name bones: a name must say which one.
        if (!names.insert(name).second)
            throw vellixFormatError("two bones are named " + quoted(name));

        auto made = std::make_unique<meshBone>(name, glm::vec4(0.f), glm::vec4(0.f), glm::make_mat4(mat.data()));
        made->getLocalRestStartPt() = start;
        made->getLocalRestEndPt() = end;
        made->updateRestDirs();
        made->setTagId(id);
        for (int32_t child : children) {
            // A child id may appear only once across all bones' lists, repeats within one list
            // included. This gives each bone at most one parent.
            if (!parentOf.emplace(child, id).second)
                throw vellixFormatError("the bone with id " + std::to_string(child) + " is listed as a child twice");
        }
        childIds.insert(children.begin(), children.end());
        table[id] = boneEntry{std::move(made), std::move(children)};
    }
    // An empty skeleton is not an error: the character then has no bones.
    if (table.empty())
        return nullptr;

    // Every listed child must be a real bone; the message names the parent that listed it.
    for (int32_t child : childIds) {
        if (!table.count(child))
            throw vellixFormatError("bone " + quoted(table[parentOf[child]].bone->getName()) + " lists the child id " +
                                    std::to_string(child) + ", which no bone has");
    }
    // table is ordered by id, so the root is the smallest id that is no bone's child.
    int32_t rootId = table.begin()->first;
    bool haveRoot = false;
    for (const auto& entry : table) {
        if (!childIds.count(entry.first)) {
            rootId = entry.first;
            haveRoot = true;
            break;
        }
    }
    if (!haveRoot)
        throw vellixFormatError("\"skeleton\" has no root: every bone is some bone's child");

    // Each bone has at most one parent, so a walk from the root meets every
    // bone once; bones it does not meet hang in a cycle or under a second root.
    std::vector<std::pair<int32_t, int32_t>> pending{{rootId, 1}};
    size_t reached = 0;
    while (!pending.empty()) {
        // The root is no bone's child, so the walk can never come back to it. Since each bone has
        // one parent, the walk ends, with depth starting at 1 for the root.
        const auto [id, depth] = pending.back();
        pending.pop_back();
        ++reached;
        if (depth > kMaxBoneDepth)
            throw vellixFormatError("\"skeleton\" nests bones deeper than " + std::to_string(kMaxBoneDepth) + " levels");
        for (int32_t child : table[id].children)
            pending.emplace_back(child, depth + 1);
    }
    if (reached != table.size())
        throw vellixFormatError("\"skeleton\" is not one tree: some bones are not under the root");

    // Every bone is now in the tree, which owns it from here on.
    std::map<int32_t, meshBone*> bones;
    // All bones are released from their unique_ptrs before linking, and addChild hands them to the
    // tree.
    for (auto& entry : table)
        bones[entry.first] = entry.second.bone.release();
    for (auto& entry : table) {
        for (int32_t child : entry.second.children)
            bones[entry.first]->addChild(bones[child]);
    }
    return bones[rootId];
}

std::vector<std::unique_ptr<meshRenderRegion>> Vellix::readRegions(const rapidjson::Value& regions)
{
    std::vector<std::unique_ptr<meshRenderRegion>> out;
    int64_t totalPoints = 0;
    std::set<std::string> names;
    for (const auto& entry : regions.GetObject()) {
        const std::string name = keyText(entry.name);
        const std::string where = "region " + quoted(name);
        // Clip frames name regions: a name must say which one.
        if (!names.insert(name).second)
            throw vellixFormatError("two regions are named " + quoted(name));
        const rapidjson::Value& region = entry.value;
        auto readInt = [&](const char* key) { return toInt(member(region, key, where), where + " " + quoted(key)); };
        const int32_t id = readInt("id");
        const int32_t startPt = readInt("start_pt_index");
        const int32_t endPt = readInt("end_pt_index");
        const int32_t startIndex = readInt("start_index");
        const int32_t endIndex = readInt("end_index");
        // Ranges are inclusive; an empty one ends just before its start.
        auto inRange = [](int32_t first, int32_t last, int32_t count) {
            // The inclusive form allows empty ranges even at the end: with count 10, first 10 and
            // last 9 pass, while last 10 fails.
            return first >= 0 && first <= count && int64_t(last) >= int64_t(first) - 1 && last < count;
        };
        if (!inRange(startPt, endPt, numPoints))
            throw vellixFormatError(where + " has a point range outside the mesh");
        if (!inRange(startIndex, endIndex, numIndices))
            throw vellixFormatError(where + " has an index range outside the mesh");
        // The index count must be a multiple of three; an empty range counts 0 and passes.
        if ((int64_t(endIndex) - startIndex + 1) % 3 != 0)
            throw vellixFormatError(where + " has an index range that does not hold whole triangles");
        const int32_t regionPoints = endPt - startPt + 1;
        // Points are summed over all regions in 64 bits and checked against the point limit.
        totalPoints += regionPoints;
        if (totalPoints > kMaxPoints)
            throw vellixFormatError("the regions hold more points than a runtime character may");

        std::map<std::string, std::vector<float>> weights;
        for (const auto& list : objectMember(region, "weights", where).GetObject()) {
            const std::string what = where + " weights of " + quoted(keyText(list.name));
            std::vector<float>& values = weights[keyText(list.name)];
            // Each bone's list is read capped at the region's point count, then must match it
            // exactly.
            readFloats(list.value, values, size_t(regionPoints), what);
            if (values.size() != size_t(regionPoints))
                throw vellixFormatError(what + " do not hold one weight per region point");
        }

        // Each region is built over the whole mesh buffers and told its own point and index
        // ranges.
        auto made = std::make_unique<meshRenderRegion>(reinterpret_cast<uint32_t*>(indices.data()), restPoints.data(),
                                                       uvs.data(), startPt, endPt, startIndex, endIndex);
        made->setName(name);
        made->setTagId(id);
        made->getWeights() = std::move(weights);
        out.push_back(std::move(made));
    }
    return out;
}

void Vellix::readSwapItems(const rapidjson::Value& root)
{
    // Swap items are optional, but when present they must be an object of arrays.
    const rapidjson::Value* table = findMember(root, "uv_swap_items");
    if (!table)
        return;
    if (!table->IsObject())
        throw vellixFormatError("\"uv_swap_items\" is not an object");
    for (const auto& entry : table->GetObject()) {
        const std::string where = "\"uv_swap_items\" of " + quoted(keyText(entry.name));
        if (!entry.value.IsArray())
            throw vellixFormatError(where + " is not an array");
        std::vector<meshUVSwapItem>& items = uvSwapItems[keyText(entry.name)];
        // If a key occurs more than once, only its last list is kept.
        items.clear();
        for (const rapidjson::Value& itemValue : entry.value.GetArray()) {
            meshUVSwapItem item;
            item.localOffset = readVec2(member(itemValue, "local_offset", where), where + " \"local_offset\"");
            item.globalOffset = readVec2(member(itemValue, "global_offset", where), where + " \"global_offset\"");
            item.scale = readVec2(member(itemValue, "scale", where), where + " \"scale\"");
            item.tag = toInt(member(itemValue, "tag", where), where + " \"tag\"");
            items.push_back(item);
        }
    }
}

void Vellix::readAnchorPoints(const rapidjson::Value& root)
{
    // Anchor points are optional. When the same clip is named more than once, the later point
    // wins.
    const rapidjson::Value* holder = findMember(root, "anchor_points_items");
    if (!holder)
        return;
    const rapidjson::Value& list = arrayMember(*holder, "AnchorPoints", "\"anchor_points_items\"");
    for (const rapidjson::Value& entry : list.GetArray()) {
        const char* where = "\"AnchorPoints\" entry";
        const glm::vec2 point = readVec2(member(entry, "point", where), "\"AnchorPoints\" \"point\"");
        const rapidjson::Value& clip = member(entry, "anim_clip_name", where);
        if (!clip.IsString())
            throw vellixFormatError("\"AnchorPoints\" \"anim_clip_name\" is not a string");
        anchorPoints[keyText(clip)] = point;
    }
}

void Vellix::fillRenderColors(int r, int g, int b, int a)
{
    // Each component is clamped before the cast: 300 becomes 255 and -5 becomes 0.
    const uint8_t rgba[4] = {static_cast<uint8_t>(std::clamp(r, 0, 255)), static_cast<uint8_t>(std::clamp(g, 0, 255)),
                             static_cast<uint8_t>(std::clamp(b, 0, 255)), static_cast<uint8_t>(std::clamp(a, 0, 255))};
    // Only whole groups of four are written, one RGBA group per point.
    for (size_t i = 0; i + 4 <= renderColors.size(); i += 4)
        std::copy(rgba, rgba + 4, renderColors.begin() + i);
}

void Vellix::setActiveItemSwap(const std::string& regionName, int32_t tag)
{
    // A region holds one active swap tag, and a new call replaces it.
    activeItemSwaps[regionName] = tag;
}

void Vellix::removeActiveItemSwap(const std::string& regionName)
{
    activeItemSwaps.erase(regionName);
}

glm::vec2 Vellix::getAnchorPoint(const std::string& clipName) const
{
    auto it = anchorPoints.find(clipName);
    // A clip with no anchor point gets (0, 0).
    return it == anchorPoints.end() ? glm::vec2(0.f) : it->second;
}

} // namespace VellixModule
