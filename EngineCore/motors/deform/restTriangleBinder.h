#pragma once
// Carries points given in a region's rest space through the region's skinning:
// each point is bound to the rest triangle that holds it (or, outside the
// region, to the triangle whose circle rim is nearest, extrapolating with its
// barycentric weights), and follows that triangle once the region is skinned.
// The simple transform motor and the control points motor (in its post mode)
// use it to turn moved rest points into post displacements.
//
// Built from the region's rest points (build); bound and carried every run.
// Point numbers of a triangle are region point indices (global index minus the
// region's first point), so they index the region's skinned array directly.
//
// Both searches are indexed so that a run costs about the same per point
// whatever the region's size: the triangles by a uniform grid of cells over
// their boxes (the containing triangle), their circles by a k-d tree over the
// circle centres (the nearest rim, for points outside the region).

#include "EngineCore/mesh/QuadTreeUtils.h"
#include "EngineCore/mesh/meshMaps.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <vector>

class meshRenderRegion;

class restTriangleBinder {
public:
    // A point's place in one triangle; triangle -1 is no triangle.
    struct binding {
        int32_t triangle = -1;
        float w0 = 0.f;
        float w1 = 0.f;
        float w2 = 0.f;
    };

    restTriangleBinder() = default;
    restTriangleBinder(const restTriangleBinder&) = delete;
    restTriangleBinder& operator=(const restTriangleBinder&) = delete;

    // Rebuilds the triangles (ids = their position in this list), their
    // circles and both search indices. Triangles with a point outside the
    // region, or without area, are left out, so every point number indexes
    // the region's points and every triangle has barycentric weights.
    void build(const meshRenderRegion& region);
    void clear();

    // The lowest-id triangle whose rest points hold the point (pointInPolygon),
    // else the triangle with the nearest circle rim (the lowest id on ties);
    // none when there is no triangle or the point is not finite.
    // hint: a triangle likely to be near (the last point's, for points in
    // mesh order); it only speeds the search up.
    binding bind(const glm::vec2& point, int32_t hint = -1) const;
    // The bound triangle's skinned points (3 floats per region point) blended
    // by the weights; false, output untouched, without a triangle.
    bool carry(const binding& b, const float* skinnedPts, glm::vec2& output) const;

    // The run shared by its users: binds every moved rest point (one per region
    // point), skins the region without displacements into skinnedPts (resized
    // to 3 floats per point) and writes post displacement i = carried point i −
    // skinned point i (0 without a triangle). Leaves the region drawing with
    // post displacements only.
    void writePostDisplacements(meshRenderRegion& region, const meshBoneMap& boneMap,
                                const std::vector<glm::vec2>& movedPts, std::vector<float>& skinnedPts);

    size_t getNumTriangles() const { return triangles.size(); }
    const std::vector<std::shared_ptr<QuadTreeUtils::Entity>>& getTriangles() const { return triangles; }
    // (radius, centre x, centre y) per triangle
    const std::vector<glm::vec3>& getTriangleCircles() const { return circles; }
    const std::vector<binding>& getBindings() const { return bindings; }

private:
    struct circleNode {
        glm::vec2 lo{0.f, 0.f};
        glm::vec2 hi{0.f, 0.f};
        float maxRadius = 0.f;
        int32_t begin = 0;
        int32_t end = 0;
        int32_t left = -1;
        int32_t right = -1;
    };

    int32_t containingTriangle(const glm::vec2& point) const;
    int32_t nearestCircle(const glm::vec2& point, int32_t hint) const;
    void searchCircles(int32_t node, const glm::vec2& point, int32_t& best, float& bestDistance) const;
    int32_t buildCircleNode(int32_t begin, int32_t end);
    void buildTriangleCells();

    std::vector<std::shared_ptr<QuadTreeUtils::Entity>> triangles;
    std::vector<glm::vec3> circles;
    std::vector<binding> bindings;

    // Triangle ids by cell (ascending within a cell), every cell its box
    // overlaps: cell k holds cellTriangles[cellStart[k] .. cellStart[k + 1]).
    glm::vec2 cellsMin{0.f, 0.f};
    glm::vec2 cellsMax{0.f, 0.f};
    float cellSize = 1.f;
    int32_t cellCols = 0;
    int32_t cellRows = 0;
    std::vector<int32_t> cellStart;
    std::vector<int32_t> cellTriangles;

    // k-d tree over the circle centres; node 0 is the root.
    std::vector<circleNode> circleNodes;
    std::vector<int32_t> circleOrder;
};
