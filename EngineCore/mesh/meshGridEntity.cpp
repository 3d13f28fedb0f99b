#include "EngineCore/mesh/meshGridEntity.h"

#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/mesh/meshGrid.h"
#include "EngineCore/mesh/meshTriPackage.h"
#include "EngineCore/mesh/meshTriangleSelectCriteria.h"

#include <iostream>
#include <unordered_map>

meshGridEntity::meshGridEntity(const std::string& nameIn) : name(nameIn) {}

meshGridEntity::meshGridEntity(meshGrid& grid, int32_t seed)
{
    floodFill(grid, seed, meshGridCornerIndex(grid));
}

meshGridEntity::~meshGridEntity() = default;

meshGridEntity::meshGridEntity(const meshGridEntity& other)
    : tris(other.tris), name(other.name), use_private_grid(other.use_private_grid), privateGrid(other.privateGrid)
{
}

meshGridEntity& meshGridEntity::operator=(const meshGridEntity& other)
{
    if (this != &other) {
        tris = other.tris;
        name = other.name;
        use_private_grid = other.use_private_grid;
        privateGrid = other.privateGrid;
    }
    return *this;
}

void meshGridEntity::floodFill(const meshGrid& grid, int32_t seed, const meshGridCornerIndex& index)
{
    tris.clear();
    const auto& gridTris = grid.getTris();
    if (seed < 0 || static_cast<size_t>(seed) >= gridTris.size()) {
        return;
    }
    addTri(seed, gridTris[static_cast<size_t>(seed)]);
    std::vector<int32_t> frontier;
    frontier.reserve(1000);
    index.appendAdjacentTris(seed, true, frontier);
    std::vector<int32_t> added;
    added.reserve(1000);
    for (;;) {
        added.clear();
        for (int32_t t : frontier) {
            if (addTri(t, gridTris[static_cast<size_t>(t)])) {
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
    return tris.emplace(index, meshGridTri(tri.indices[0], tri.indices[1], tri.indices[2], tri.active)).second;
}

bool meshGridEntity::removeTri(int32_t index)
{
    return tris.erase(index) != 0;
}

void meshGridEntity::growRegion(meshGrid& grid)
{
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
    tris = grid.subdivideTris(list);
    grid.compactPts(this);
    // The new triangles are active on the grid too, so rebuilding the regions
    // keeps them and no neighbour's grow can take them.
    auto& gridTris = grid.getTris();
    for (auto& entry : tris) {
        entry.second.active = true;
        if (entry.first >= 0 && static_cast<size_t>(entry.first) < gridTris.size()) {
            gridTris[static_cast<size_t>(entry.first)].active = true;
        }
    }
}

void meshGridEntity::buildPrivateGrid(meshGrid& grid, int32_t res_x, int32_t res_y, const glm::vec2& boxMin,
                                      const glm::vec2& boxMax)
{
    use_private_grid = true;
    privateGrid.reset();
    privateGrid = std::make_shared<meshGrid>(res_x, res_y);
    privateGrid->image_width = grid.image_width;
    privateGrid->image_height = grid.image_height;
    privateGrid->fitPtsToBox(boxMin, boxMax);
    tris.clear();
    auto& privateTris = privateGrid->getTris();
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
    const std::vector<glm::vec2>& sourcePts = previous ? previous->getPts() : grid.getPts();
    const std::vector<meshGridTri> list = getTrisList();
    criteria.clearPixelsOutsideTris(sourcePts, list);

    auto fresh = std::make_shared<meshGrid>(res_x, res_y);
    fresh->image_width = grid.image_width;
    fresh->image_height = grid.image_height;
    std::vector<glm::vec2> corners;
    corners.reserve(list.size() * 3);
    for (const auto& t : list) {
        for (int k = 0; k < 3; ++k) {
            const int32_t idx = t.indices[k];
            if (idx >= 0 && static_cast<size_t>(idx) < sourcePts.size()) {
                corners.push_back(sourcePts[static_cast<size_t>(idx)]);
            }
        }
    }
    privateGrid = fresh;
    previous.reset();
    if (!corners.empty()) {
        auto bounds = getPointsBounds(corners);
        privateGrid->fitPtsToBox(bounds.first, bounds.second);
    }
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
    const float w = static_cast<float>(grid.getImageWidth());
    const float h = static_cast<float>(grid.getImageHeight());
    glm::vec2 uvScale(1.f, 1.f);
    if (w != 0.f && h != 0.f) {
        uvScale = h < w ? glm::vec2(h / w, 1.f) : glm::vec2(1.f, w / h);
    }
    return std::make_unique<meshTriPackage>(name, packagePts, packageIndices, uvScale, centre);
}
