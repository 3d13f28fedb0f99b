#pragma once
// The texture mesh grid laid over the character image: a regular grid of
// points over the unit square, stretched by the image's aspect ratio, two
// triangles per cell, each with an active flag; plus the regions cut from it.
//
// Coordinates: row 0 is y = 0, the bottom edge of the image. After the aspect
// stretch the longer side spans [0, width/height] (or [0, height/width]).

#include "EngineCore/animation/json/dataExSerialize.h"
#include "EngineCore/mesh/meshGridEntity.h"
#include "EngineCore/mesh/meshGridTri.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

// Saved as a data node "Mesh Grid" of type "meshGrid": "res_x", "res_y",
// "image_width", "image_height", "grid_tris", "grid_entities", "grid_pts",
// "texture_filename". The saved points carry the aspect stretch of the saved
// image size.
class meshGrid : public dataExSerialize::dataNode {
public:
    // Empty lists and names, zero sizes; used before reading.
    meshGrid();
    meshGrid(int32_t res_xIn, int32_t res_yIn);
    ~meshGrid() override;
    // Copies every field; copied regions share their private grids.
    meshGrid(const meshGrid& other);
    meshGrid& operator=(const meshGrid& other);

    // Most points a grid side may have: far past what an animator draws
    // (a 1024 x 1024 grid is two million triangles), and small enough that
    // point indices stay within int32.
    static constexpr int32_t kMaxResolution = 1024;

    // Rebuilds the regular grid from res_x and res_y; the regions are kept.
    // Below 2 or above kMaxResolution points a side: an error line and no
    // points, no triangles.
    void generateGrid();
    void setResolution(int32_t res_xIn, int32_t res_yIn);
    int32_t getResX() const { return res_x; }
    int32_t getResY() const { return res_y; }

    std::vector<glm::vec2>& getPts() { return pts; }
    const std::vector<glm::vec2>& getPts() const { return pts; }
    std::vector<meshGridTri>& getTris() { return tris; }
    const std::vector<meshGridTri>& getTris() const { return tris; }
    std::vector<meshGridEntity>& getEntities() { return entities; }
    const std::vector<meshGridEntity>& getEntities() const { return entities; }

    int32_t getImageWidth() const { return image_width; }
    int32_t getImageHeight() const { return image_height; }
    void setTextureFilename(const std::string& name) { texture_filename = name; }
    void setTextureFolder(const std::string& folder) { texture_folder = folder; }
    // With the folder: folder + "/" + name, or the name alone when there is no folder.
    std::string getTextureFilename(bool withFolder) const;

    // Image size from the image file; 0 x 0 when it cannot be decoded.
    void readImageSize(bool withFolder);
    // Stretches the points by the image's aspect ratio. The stretch already
    // applied is remembered, so calling it again (or after reading a saved,
    // already stretched grid) does not stretch twice.
    void applyAspectToPts();
    void loadImageSize(bool withFolder);
    // The stretch for a nonzero selector, its inverse along the long side for 0.
    glm::vec2 getAspectScale(float selector) const;
    // Maps the points' bounding box onto the box.
    void fitPtsToBox(const glm::vec2& boxMin, const glm::vec2& boxMax);

    // First triangle whose corners are exactly (a, b, c) in this order; -1 if none.
    int32_t findTri(int32_t a, int32_t b, int32_t c) const;
    // First active triangle containing p once shrunk (or grown) about its
    // centre by scale; -1 if none.
    int32_t getTriAtPoint(const glm::vec2& p, float scale) const;
    // Triangles (active or not) containing p or with a corner within radius.
    std::set<int32_t> getTrisNearPoint(const glm::vec2& p, float radius) const;
    // Triangles other than t sharing a corner with it and whose flag equals
    // wantActive, once per shared corner, ordered by t's corner then by index.
    std::vector<int32_t> getAdjacentTris(int32_t t, bool wantActive) const;
    // True when any region holds the index. Takes the one mutex shared by
    // every grid.
    bool isTriInEntity(int32_t index) const;
    // True when every corner of the triangle indexes a point.
    bool triCornersValid(const meshGridTri& tri) const;

    // ---- Regions ----------------------------------------------------------
    // Rebuilds every region from the active triangles, in order of their
    // lowest triangle, and names them.
    void generateEntities();
    void nameUnnamedEntities();
    // "TextureMesh<n>" for the smallest n no region uses.
    std::string getUniqueEntityName() const;
    // False when a region of that name exists; otherwise appends a copy.
    bool addEntity(const meshGridEntity& entity);
    meshGridEntity* getEntityByName(const std::string& name);
    int32_t countEntitiesWithName(const std::string& name) const;
    // False when another region without a private grid holds exactly the same
    // triangles (same keys and corners), or when the region is empty and a
    // region of the same size exists.
    bool isEntityUnique(const meshGridEntity& entity) const;
    // Removes the listed triangles (ascending indices) and appends four
    // triangles for each; returns the new triangles keyed by their index.
    std::map<int32_t, meshGridTri> subdivideTris(const std::vector<int32_t>& list);
    // Drops the points no triangle uses, renumbers the rest in order, and
    // re-keys the regions that live on this grid (regions with private grids
    // keep their keys). extraEntity, when given and not in the region list,
    // is re-keyed as well.
    void compactPts(meshGridEntity* extraEntity = nullptr);
    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    void dataRead(rapidjson::Document& doc, const rapidjson::Value& value) override;

    static std::string makeEdgeKey(int32_t a, int32_t b);
    static int32_t findEdgeMidpoint(int32_t a, int32_t b, const std::unordered_map<std::string, int32_t>& edgeMap);

private:
    friend class meshGridEntity;
    void copyFrom(const meshGrid& other);

    int32_t res_x = 0; // points per row
    int32_t res_y = 0; // rows of points
    std::vector<glm::vec2> pts; // index = row * res_x + column until subdivided
    std::vector<meshGridTri> tris;
    std::vector<meshGridEntity> entities;
    std::string texture_filename;
    std::string texture_folder; // not saved
    int32_t image_width = 0;
    int32_t image_height = 0;
    glm::vec2 appliedAspect{1.f, 1.f}; // the stretch the points carry now
};

// Which triangles share each point: for every point, the triangles using it,
// in ascending order, once per corner that uses it. Built once for an
// operation that asks for many neighbours, so each question costs only the
// neighbours' count; the answers equal meshGrid::getAdjacentTris.
class meshGridCornerIndex {
public:
    explicit meshGridCornerIndex(const meshGrid& grid);
    void appendAdjacentTris(int32_t t, bool wantActive, std::vector<int32_t>& out) const;

private:
    const std::vector<meshGridTri>& tris;
    std::vector<std::vector<int32_t>> byPoint;
    std::unordered_map<int32_t, std::vector<int32_t>> byOtherIndex; // corners outside the point list
    const std::vector<int32_t>& trisAt(int32_t point) const;
    std::vector<int32_t> none;
};
