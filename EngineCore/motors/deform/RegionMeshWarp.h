#pragma once
// Carrying a region's points along with a 3D triangle object. bind ties every
// region point to one triangle of the object as it is placed at bind time and
// stores where the point lies in that triangle's orthonormal frame; update
// rebuilds every point from the same frame coordinates in the moved triangle.
// Only x and y of the rebuilt points are written; the region is drawn in 2D.
//
// Calling order: construct, setPoints, setGlobalWarpScale,
// setProjectToSurface, setBackProjection, bind; then per frame setPoints and
// update. A copy carries every field.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <vector>

class meshRenderRegion;

namespace meshSceneGraph {
class meshObject;
}

namespace RegionMeshWarp {

class RegionMeshBind {
public:
    struct binding {
        int32_t triangle = 0;
        // q lay inside the triangle in 2D when it was chosen
        bool inside = false;
    };

    // Neither pointer is owned. The points start as 3 zeros per region point.
    RegionMeshBind(meshRenderRegion* regionIn, meshSceneGraph::meshObject* objectIn);
    virtual ~RegionMeshBind() = default;
    RegionMeshBind(const RegionMeshBind&) = default;
    RegionMeshBind& operator=(const RegionMeshBind&) = default;

    // Copies 3 floats per region point (x, y, z); nothing for a null source.
    void setPoints(const float* source);
    const std::vector<float>& getPoints() const { return points; }
    meshRenderRegion* getRegion() const { return region; }
    meshSceneGraph::meshObject* getObject() const { return object; }

    void setProjectToSurface(bool flag) { projectToSurface = flag; }
    bool getProjectToSurface() const { return projectToSurface; }
    void setBackProjection(bool flag) { backProjection = flag; }
    bool getBackProjection() const { return backProjection; }
    void setGlobalWarpScale(const glm::vec2& value) { globalWarpScale = value; }
    const glm::vec2& getGlobalWarpScale() const { return globalWarpScale; }

    // Snapshots the object's transformed points as its rest points and
    // chooses a triangle for every point: among the triangles of the bound
    // winding (s <= 0, or s >= 0 with back projection; s = 0 is either), the
    // first whose 2D shape holds the choice point, else the nearest in 3D,
    // the first of equals. The choice point is the point scaled about the
    // points' centroid by the global warp scale (x and y). A point with no
    // triangle of the winding binds to triangle 0, not inside.
    void bind();
    // Rebuilds x and y of every point from its triangle in the object's
    // current placement. Does nothing until bind has run for the current
    // points and object geometry.
    void update();

    const std::vector<binding>& getBindings() const { return bindings; }
    const std::vector<float>& getObjectRestPoints() const { return objectRestPoints; }

private:
    // The frame of a bound triangle at bind time and now.
    struct triangleFrames {
        bool usable = false;
        glm::vec3 restOrigin, restAxis, restNormal, restBinormal;
        glm::vec3 origin, axis, normal, binormal;
    };

    int32_t pointCount() const;

    meshRenderRegion* region = nullptr;
    meshSceneGraph::meshObject* object = nullptr;
    std::vector<binding> bindings;
    // 3 floats per object point: the object's transformed points at bind time
    std::vector<float> objectRestPoints;
    // The triangles the points are bound to, each once, and per point the
    // position of its triangle in that list (-1: none): update builds the
    // two frames of a triangle once, however many points share it.
    std::vector<int32_t> boundTriangles;
    std::vector<int32_t> triangleSlots;
    // update's per-frame table, one entry per bound triangle; kept so a frame
    // allocates nothing
    std::vector<triangleFrames> frameScratch;
    // 3 floats per region point
    std::vector<float> points;
    bool projectToSurface = true;
    glm::vec2 globalWarpScale{1.f, 1.f};
    bool backProjection = false;
};

} // namespace RegionMeshWarp
