#pragma once
// A region of the mesh grid: a named set of grid triangles (one body part),
// found by flood fill over active triangles, edited, optionally remeshed on a
// private grid of its own, and cut into a triangle package for the rig.

#include "EngineCore/animation/json/dataExSerialize.h"
#include "EngineCore/mesh/meshGridTri.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

class meshGrid;
class meshTriPackage;
class meshTriangleSelectCriteria;

// Saved as a data node of type "meshGridEntity": "tris" (an object keyed by
// triangle index), "use_private_grid" and, with a private grid, "private_grid".
class meshGridEntity : public dataExSerialize::dataNode {
public:
    explicit meshGridEntity(const std::string& nameIn = std::string());
    // Flood fill from the seed over active triangles sharing a corner point.
    meshGridEntity(meshGrid& grid, int32_t seed);
    ~meshGridEntity() override;
    // Copies share the private grid.
    meshGridEntity(const meshGridEntity& other);
    meshGridEntity& operator=(const meshGridEntity& other);
    meshGridEntity(meshGridEntity&& other) noexcept;
    meshGridEntity& operator=(meshGridEntity&& other) noexcept;

    // The region's name is the node name (getName, setName of the node).

    // Key: the triangle's index in the grid the region lives on (its private
    // grid when it has one); value: a copy of that triangle.
    std::map<int32_t, meshGridTri>& getTris() { return tris; }
    const std::map<int32_t, meshGridTri>& getTris() const { return tris; }
    // Copies of the triangles in ascending key order.
    std::vector<meshGridTri> getTrisList() const;
    bool hasTri(int32_t index) const { return tris.count(index) != 0; }
    // False when the index is already held.
    bool addTri(int32_t index, const meshGridTri& tri);
    // True when the index was held. The grid triangle's flag is not touched.
    bool removeTri(int32_t index);

    bool hasPrivateGrid() const { return privateGrid != nullptr; }
    meshGrid* getPrivateGrid() const { return privateGrid.get(); }
    bool getUsePrivateGrid() const { return use_private_grid; }

    // Adds every inactive triangle touching the region at a corner, marking it
    // active on the grid.
    void growRegion(meshGrid& grid);
    // Splits every triangle of the region in four (shared edges share their
    // midpoint). The new triangles are active on the grid as in the region.
    void subdivideRegion(meshGrid& grid);
    // A fresh res_x x res_y private grid fitted to the box, every triangle in
    // the region.
    void buildPrivateGrid(meshGrid& grid, int32_t res_x, int32_t res_y, const glm::vec2& boxMin,
                          const glm::vec2& boxMax);
    // Remeshes the region on a new private grid over its own bounding box,
    // keeping the triangles over the image pixels under the region.
    void remeshWithPrivateGrid(meshGrid& grid, int32_t res_x, int32_t res_y, meshTriangleSelectCriteria& criteria);
    // The region as a package with its own compact points; uvs undo the
    // document grid's aspect stretch. Triangles with corners outside the
    // point list are left out with an error line.
    std::unique_ptr<meshTriPackage> buildTriPackage(meshGrid& grid, bool centre) const;

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    // Adds the read triangles to the map (it is not emptied first); a region
    // read without "tris" keeps what it had.
    void dataRead(rapidjson::Document& doc, const rapidjson::Value& value) override;

private:
    friend class meshGrid;
    // Algorithm of the flood-fill constructor, with a prebuilt corner index.
    // inRegion has one flag per grid triangle; the region's triangles are
    // marked in it. Flags set by fills of other connected groups do not
    // matter: a fill never reaches another group.
    void floodFill(const meshGrid& grid, int32_t seed, const class meshGridCornerIndex& index,
                   std::vector<char>& inRegion);

    std::map<int32_t, meshGridTri> tris;
    bool use_private_grid = false;
    std::shared_ptr<meshGrid> privateGrid;
};
