/*
 * Builds and edits one region of the texture mesh. The flood-fill constructor gathers active
 * triangles that share a corner. growRegion and subdivideRegion change both the region and the
 * document grid's flags and points. The private-grid methods give the region a grid of its own,
 * whose triangle indices become its keys. buildTriPackage reads points from the private grid when
 * the region uses one and holds it, otherwise from the grid passed in, so that grid must be the
 * one the keys index. Copies hold the same private grid through a shared pointer.
 */
#include "EngineCore/mesh/meshGridEntity.h"

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/mesh/meshGrid.h"
#include "EngineCore/mesh/meshTriPackage.h"
#include "EngineCore/mesh/meshTriangleSelectCriteria.h"

#include <algorithm>
#include <iostream>
#include <tuple>
#include <string>
#include <unordered_map>

meshGridEntity::meshGridEntity(const std::string& nameIn)
{
    name = nameIn;
}

meshGridEntity::meshGridEntity(meshGrid& grid, int32_t seed)
{
    // One flag per grid triangle, all clear, and a corner index built for this fill alone.
    std::vector<char> inRegion(grid.getTris().size(), 0);
    floodFill(grid, seed, meshGridCornerIndex(grid), inRegion);
}

meshGridEntity::~meshGridEntity() = default;

meshGridEntity::meshGridEntity(const meshGridEntity& other)
    : dataNode(), tris(other.tris), use_private_grid(other.use_private_grid), privateGrid(other.privateGrid)
{
    name = other.name;
    type = other.type;
}

meshGridEntity::meshGridEntity(meshGridEntity&& other) noexcept
    : dataNode(), tris(std::move(other.tris)), use_private_grid(other.use_private_grid),
      privateGrid(std::move(other.privateGrid))
{
    name = std::move(other.name);
    type = std::move(other.type);
}

meshGridEntity& meshGridEntity::operator=(meshGridEntity&& other) noexcept
{
    if (this != &other) {
        tris = std::move(other.tris);
        name = std::move(other.name);
        type = std::move(other.type);
        use_private_grid = other.use_private_grid;
        privateGrid = std::move(other.privateGrid);
    }
    return *this;
}

meshGridEntity& meshGridEntity::operator=(const meshGridEntity& other)
{
    if (this != &other) {
        tris = other.tris;
        name = other.name;
        type = other.type;
        use_private_grid = other.use_private_grid;
        privateGrid = other.privateGrid;
    }
    return *this;
}

void meshGridEntity::floodFill(const meshGrid& grid, int32_t seed, const meshGridCornerIndex& index,
                               std::vector<char>& inRegion)
{
    tris.clear();
    const auto& gridTris = grid.getTris();
    // An out-of-range seed or a flag list of the wrong size leaves the region empty, since tris
    // was just cleared.
    if (seed < 0 || static_cast<size_t>(seed) >= gridTris.size() || inRegion.size() != gridTris.size()) {
        return;
    }
    // Membership is tracked in a flag per grid triangle (the map is filled
    // once at the end, in key order): every triangle is offered once per
    // shared corner, and a tree look-up for each offer dominates on large grids.
    std::vector<int32_t> members;
    // The seed joins whether or not it is active; only the triangles reached from it must be
    // active.
    inRegion[static_cast<size_t>(seed)] = 1;
    members.push_back(seed);
    std::vector<int32_t> frontier;
    frontier.reserve(1000);
    index.appendAdjacentTris(seed, true, frontier);
    std::vector<int32_t> added;
    added.reserve(1000);
    // Breadth-first waves. A triangle offered several times (once per shared corner, or by several
    // members) is taken only the first time, while its flag is clear. Each wave's new members
    // supply the next frontier, and a wave that adds nothing ends the fill.
    for (;;) {
        added.clear();
        for (int32_t t : frontier) {
            if (!inRegion[static_cast<size_t>(t)]) {
                inRegion[static_cast<size_t>(t)] = 1;
                members.push_back(t);
                added.push_back(t);
            }
        }
        if (added.empty()) {
            break;
        }
        frontier.clear();
        for (int32_t t : added) {
            index.appendAdjacentTris(t, true, frontier);
        }
    }
    // With the keys sorted, each insertion can hint at the map's end, so building the map needs no
    // tree search per triangle.
    std::sort(members.begin(), members.end());
    for (int32_t t : members) {
        const meshGridTri& src = gridTris[static_cast<size_t>(t)];
        tris.emplace_hint(tris.end(), std::piecewise_construct, std::forward_as_tuple(t),
                          std::forward_as_tuple(src.indices[0], src.indices[1], src.indices[2], src.active));
    }
}

std::vector<meshGridTri> meshGridEntity::getTrisList() const
{
    std::vector<meshGridTri> list;
    list.reserve(tris.size());
    for (const auto& entry : tris) {
        list.push_back(entry.second);
    }
    return list;
}

bool meshGridEntity::addTri(int32_t index, const meshGridTri& tri)
{
    // try_emplace builds the copy only when the index is new: the flood fill
    // offers most triangles many times
    return tris.try_emplace(index, tri.indices[0], tri.indices[1], tri.indices[2], tri.active).second;
}

bool meshGridEntity::removeTri(int32_t index)
{
    return tris.erase(index) != 0;
}

void meshGridEntity::growRegion(meshGrid& grid)
{
    // All neighbours are collected before any flag changes, so triangles activated here do not
    // pull in their own neighbours: each call adds one ring. A triangle touching several members
    // appears several times, and the assignment below makes the repeats harmless.
    const meshGridCornerIndex index(grid);
    std::vector<int32_t> collected;
    collected.reserve(1000);
    for (const auto& entry : tris) {
        index.appendAdjacentTris(entry.first, false, collected);
    }
    auto& gridTris = grid.getTris();
    for (int32_t t : collected) {
        meshGridTri& target = gridTris[static_cast<size_t>(t)];
        target.active = true;
        tris[t] = meshGridTri(target.indices[0], target.indices[1], target.indices[2], true);
    }
}

void meshGridEntity::subdivideRegion(meshGrid& grid)
{
    std::vector<int32_t> list;
    list.reserve(tris.size());
    for (const auto& entry : tris) {
        list.push_back(entry.first); // ascending: the map is ordered
    }
    tris.clear();
    // subdivideTris takes the triangles out of the grid and returns their replacements keyed by
    // their new indices; these become the whole region.
    tris = grid.subdivideTris(list);
    // Passing this lets compactPts renumber this region's copies too, when the region is not one
    // held in the grid's own list.
    grid.compactPts(this);
    // The new triangles are active on the grid too, so rebuilding the regions
    // keeps them and no neighbour's grow can take them.
    auto& gridTris = grid.getTris();
    for (auto& entry : tris) {
        entry.second.active = true;
        // A key past the grid's triangle list is skipped rather than indexed.
        if (entry.first >= 0 && static_cast<size_t>(entry.first) < gridTris.size()) {
            gridTris[static_cast<size_t>(entry.first)].active = true;
        }
    }
}

void meshGridEntity::buildPrivateGrid(meshGrid& grid, int32_t res_x, int32_t res_y, const glm::vec2& boxMin,
                                      const glm::vec2& boxMax)
{
    use_private_grid = true;
    // Other copies that hold the old private grid keep it; this region now refers only to the new
    // one.
    privateGrid.reset();
    privateGrid = std::make_shared<meshGrid>(res_x, res_y);
    // Copying the document image size makes getAspectScale report the same stretch as the document
    // grid.
    privateGrid->image_width = grid.image_width;
    privateGrid->image_height = grid.image_height;
    privateGrid->fitPtsToBox(boxMin, boxMax);
    // fitted inside the stretched space already: not to be stretched again
    privateGrid->appliedAspect = privateGrid->getAspectScale(1.f);
    tris.clear();
    auto& privateTris = privateGrid->getTris();
    // Every private triangle is active and joins the region under its own index, so the keys now
    // index the private grid.
    for (size_t i = 0; i < privateTris.size(); ++i) {
        privateTris[i].active = true;
        addTri(static_cast<int32_t>(i), privateTris[i]);
    }
}

void meshGridEntity::remeshWithPrivateGrid(meshGrid& grid, int32_t res_x, int32_t res_y,
                                           meshTriangleSelectCriteria& criteria)
{
    use_private_grid = true;
    // holds the current private grid alive until its points have been read
    std::shared_ptr<meshGrid> previous = privateGrid;
    // The points and triangles read here are the region's current ones: the old private grid's
    // when there is one, else the document grid's. criteria uses them to clear the pixels the
    // region does not cover.
    const std::vector<glm::vec2>& sourcePts = previous ? previous->getPts() : grid.getPts();
    const std::vector<meshGridTri> list = getTrisList();
    criteria.clearPixelsOutsideTris(sourcePts, list);

    auto fresh = std::make_shared<meshGrid>(res_x, res_y);
    fresh->image_width = grid.image_width;
    fresh->image_height = grid.image_height;
    std::vector<glm::vec2> corners;
    corners.reserve(list.size() * 3);
    // Only corners that index a point are gathered, and their bounding box is where the new grid
    // is fitted.
    for (const auto& t : list) {
        for (int k = 0; k < 3; ++k) {
            const int32_t idx = t.indices[k];
            if (idx >= 0 && static_cast<size_t>(idx) < sourcePts.size()) {
                corners.push_back(sourcePts[static_cast<size_t>(idx)]);
            }
        }
    }
    // The old grid is released only after corners holds copies of its points, because sourcePts
    // refers into it.
    privateGrid = fresh;
    previous.reset();
    // With no valid corner, the new grid keeps the points it was built with.
    if (!corners.empty()) {
        auto bounds = getPointsBounds(corners);
        privateGrid->fitPtsToBox(bounds.first, bounds.second);
    }
    privateGrid->appliedAspect = privateGrid->getAspectScale(1.f);
    // criteria sets each private triangle's flag, and only the active ones become the region.
    criteria.selectTriangles(*privateGrid);
    tris.clear();
    const auto& privateTris = privateGrid->getTris();
    for (size_t i = 0; i < privateTris.size(); ++i) {
        if (privateTris[i].active) {
            addTri(static_cast<int32_t>(i), privateTris[i]);
        }
    }
}

std::unique_ptr<meshTriPackage> meshGridEntity::buildTriPackage(meshGrid& grid, bool centre) const
{
    const std::vector<glm::vec2> sourcePts =
        (use_private_grid && privateGrid) ? privateGrid->getPts() : grid.getPts();
    std::unordered_map<int32_t, int32_t> packageIndex;
    std::vector<glm::vec2> packagePts;
    std::vector<int32_t> packageIndices;
    packageIndices.reserve(tris.size() * 3);
    size_t skipped = 0;
    // packageIndex maps a grid point to its package slot in order of first use. For example,
    // triangles (5,6,9) then (6,9,10) give points p5, p6, p9, p10 and indices 0,1,2,1,2,3. All
    // corners are checked before any is added, so a skipped triangle leaves no stray points.
    for (const auto& entry : tris) {
        const meshGridTri& t = entry.second;
        bool valid = true;
        for (int k = 0; k < 3; ++k) {
            valid = valid && t.indices[k] >= 0 && static_cast<size_t>(t.indices[k]) < sourcePts.size();
        }
        if (!valid) {
            ++skipped;
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            auto inserted = packageIndex.emplace(t.indices[k], static_cast<int32_t>(packagePts.size()));
            if (inserted.second) {
                packagePts.push_back(sourcePts[static_cast<size_t>(t.indices[k])]);
            }
            packageIndices.push_back(inserted.first->second);
        }
    }
    if (skipped > 0) {
        std::cout << "ERROR! meshGridEntity::buildTriPackage() - " << skipped
                  << " triangles name points outside the grid, left out of " << name << std::endl;
    }
    // The uv scale uses the document grid's image size even for a private grid. A 200 x 100 image
    // gives (0.5, 1) and a 100 x 200 image gives (1, 0.5); a zero side keeps (1, 1).
    const float w = static_cast<float>(grid.getImageWidth());
    const float h = static_cast<float>(grid.getImageHeight());
    glm::vec2 uvScale(1.f, 1.f);
    if (w != 0.f && h != 0.f) {
        uvScale = h < w ? glm::vec2(h / w, 1.f) : glm::vec2(1.f, w / h);
    }
    return std::make_unique<meshTriPackage>(name, packagePts, packageIndices, uvScale, centre);
}

// ---- JSON ------------------------------------------------------------------------

void meshGridEntity::dataPrepareWrite(rapidjson::Document& doc)
{
    setType("meshGridEntity");
    // Each triangle's node, and the private grid's, is prepared before dataWrite fills it.
    for (auto& entry : tris) {
        dataExSerialize::prepareNodeWrite(&entry.second, doc);
    }
    if (use_private_grid && privateGrid) {
        dataExSerialize::prepareNodeWrite(privateGrid.get(), doc);
    }
}

void meshGridEntity::dataWrite(rapidjson::Document& doc)
{
    auto& alloc = doc.GetAllocator();
    // Members are appended directly: each key is new, and a per-member
    // duplicate check would cost a scan per triangle.
    rapidjson::Value trisObject(rapidjson::kObjectType);
    for (auto& entry : tris) {
        meshGridTri& t = entry.second;
        // A triangle whose node value is not an object is prepared here, so dataWrite always has
        // an object to fill.
        if (!t.getJsonValue().IsObject()) {
            dataExSerialize::prepareNodeWrite(&t, doc);
        }
        t.dataWrite(doc);
        // Each key is the decimal triangle index, which dataRead turns back into a number with
        // stringToInt.
        const std::string key = std::to_string(entry.first);
        rapidjson::Value k(key.c_str(), static_cast<rapidjson::SizeType>(key.size()), alloc);
        trisObject.AddMember(k, t.getJsonValue(), alloc);
    }
    // A "tris" member left from an earlier write is removed first, because AddMember would append
    // a second one.
    if (jsonValue.IsObject() && jsonValue.HasMember("tris")) {
        jsonValue.RemoveMember("tris");
    }
    jsonValue.AddMember("tris", trisObject, alloc);
    dataExSerialize::writeBool(doc, jsonValue, "use_private_grid", use_private_grid);
    // The private grid is written only when the flag is set; a grid held without the flag is not
    // saved.
    if (use_private_grid) {
        if (privateGrid) {
            dataExSerialize::writeNode(doc, jsonValue, "private_grid", privateGrid.get());
        } else {
            // flagged without a grid (only a hand-made file does this): an
            // empty grid keeps the file readable
            meshGrid empty;
            dataExSerialize::prepareNodeWrite(&empty, doc);
            dataExSerialize::writeNode(doc, jsonValue, "private_grid", &empty);
        }
    }
}

void meshGridEntity::dataRead(rapidjson::Document& doc, const rapidjson::Value& value)
{
    name = dataExSerialize::readString(value, "name");
    if (value.IsObject() && value.HasMember("tris")) {
        const rapidjson::Value& trisValue = value["tris"];
        if (trisValue.IsObject()) {
            for (const auto& member : trisValue.GetObject()) {
                // A later entry with the same index replaces an earlier one, and map entries
                // absent from the file stay.
                const int32_t index = stringToInt(std::string(member.name.GetString(), member.name.GetStringLength()));
                meshGridTri t;
                t.dataRead(doc, member.value);
                tris[index] = t;
            }
        } else {
            std::cout << "ERROR! meshGridEntity::dataRead() - tris of " << name << " is not an object, ignored"
                      << std::endl;
        }
    }
    use_private_grid = dataExSerialize::readBool(value, "use_private_grid");
    // A set flag always makes a fresh private grid, replacing any held one. A missing
    // "private_grid" member reads as an empty object.
    if (use_private_grid) {
        privateGrid = std::make_shared<meshGrid>();
        const rapidjson::Value empty(rapidjson::kObjectType);
        const bool present = value.IsObject() && value.HasMember("private_grid");
        privateGrid->dataRead(doc, present ? value["private_grid"] : empty);
    }
}
