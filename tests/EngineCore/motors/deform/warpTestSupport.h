#pragma once
// Regions and sphere objects for the warp tests: a region over its own small
// buffers (its points are whatever the test hands the bind), and a sphere
// placed like a warp motor's warp object.

#include "EngineCore/mesh/meshRenderRegion.h"
#include "EngineCore/motors/deform/meshSceneGraph.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace warptest {

// One region of the given points (z = 1, as skinning writes them), over a
// single triangle of its first three points.
struct regionFixture {
    std::vector<float> rest;
    std::vector<float> uvs;
    std::vector<uint32_t> indices{0, 1, 2};
    std::unique_ptr<meshRenderRegion> region;

    explicit regionFixture(const std::vector<glm::vec2>& points, const std::string& name = "region",
                           int32_t tagId = 1)
    {
        for (const glm::vec2& p : points) {
            rest.insert(rest.end(), {p.x, p.y, 1.f});
            uvs.insert(uvs.end(), {0.f, 0.f});
        }
        region = std::make_unique<meshRenderRegion>(indices.data(), rest.data(), uvs.data(), 0,
                                                    static_cast<int32_t>(points.size()) - 1, 0, 2);
        region->setName(name);
        region->setTagId(tagId);
    }
    meshRenderRegion* get() const { return region.get(); }
};

// A rows x columns lattice filling the box [lo, hi].
inline std::vector<glm::vec2> lattice(glm::vec2 lo, glm::vec2 hi, int rows, int columns)
{
    std::vector<glm::vec2> out;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const float fx = columns > 1 ? float(c) / float(columns - 1) : 0.5f;
            const float fy = rows > 1 ? float(r) / float(rows - 1) : 0.5f;
            out.emplace_back(lo.x + (hi.x - lo.x) * fx, lo.y + (hi.y - lo.y) * fy);
        }
    }
    return out;
}

// The points as a bind takes them: x, y, 1 per point.
inline std::vector<float> flatPoints(const std::vector<glm::vec2>& points)
{
    std::vector<float> out;
    for (const glm::vec2& p : points) {
        out.insert(out.end(), {p.x, p.y, 1.f});
    }
    return out;
}

// An icosphere of the given subdivisions, radius and centre, transformed at
// its rest placement.
inline void placeSphere(meshSceneGraph::meshObject& object, int subdivisions, float radius, glm::vec3 centre)
{
    object.makeIcosphere(subdivisions);
    object.setMeshScale(glm::vec3(radius));
    object.setMeshTranslate(centre);
    object.updateTransform();
}

} // namespace warptest

// ---- A small character baked the way one animation frame runs ----------------

#include "EngineCore/mesh/meshDisplacementCacheManager.h"
#include "EngineCore/motors/deform/meshDeformMotorManager.h"
#include "EngineCore/motors/deform/meshWarpMotorManager.h"
#include "tests/EngineCore/motors/deform/deformTestRig.h"

#include <cmath>

namespace warptest {

// deformtest's character with every point fully weighted to its root bone,
// which turns 3 degrees per frame about the origin.
struct posedCharacter : deformtest::character {
    posedCharacter(int regionCount, int pointsPerRegion) : deformtest::character(regionCount, pointsPerRegion)
    {
        root.computeRestParentTransforms();
        for (meshRenderRegion* r : regions()) {
            r->getWeights()["root"] = std::vector<float>(static_cast<size_t>(r->getNumPts()), 1.f);
        }
    }

    void poseAt(int frame)
    {
        const float angle = 0.05235988f * static_cast<float>(frame);
        root.setWorldStartPt(glm::vec4(0.f, 0.f, 0.f, 1.f));
        root.setWorldEndPt(glm::vec4(std::cos(angle), std::sin(angle), 0.f, 1.f));
        composition.updateAllTransforms(true);
    }
};

// The bake of one clip in the order the document's bake drives the
// managers: displacements cleared, managers reset to the first frame; per
// frame the bone pose, the deform step, the displacement record and the warp
// cache; then, with warp motors, the second pass re-records every frame after
// the warp step and the write-back.
inline void bakeClip(posedCharacter& c, meshDeformMotorManager& deform, meshWarpMotorManager& warp, int first,
                     int last, meshDisplacementCacheManager& cache)
{
    meshRegionMap& regionsMap = c.composition.getRegionsMap();
    cache.init(first, last);
    c.composition.resetToWorldRestPts();
    for (meshRenderRegion* r : c.regions()) {
        r->clearLocalDisplacements();
        r->clearPostDisplacements();
    }
    deform.resetMotorsToTime(static_cast<float>(first));
    deform.setTime(static_cast<float>(first));
    deform.setTimeDelta(1.f / 24.f);
    warp.resetMotorsToTime(static_cast<float>(first));
    warp.setTime(static_cast<float>(first));
    warp.setTimeDelta(1.f / 24.f);
    const bool warping = !warp.getMotors().empty();
    if (warping) {
        warp.collectUnwarpedRegions(regionsMap);
        for (meshRenderRegion* r : c.regions()) {
            r->initFastWeights(c.composition.getBonesMap());
        }
    }
    for (int frame = first; frame <= last; ++frame) {
        c.poseAt(frame);
        deform.step();
        cache.makeCacheAtTime(frame, regionsMap);
        if (warping) {
            warp.cacheRegionPoints(regionsMap, frame - first);
        }
    }
    if (warping) {
        cache.init(first, last);
        for (int frame = first; frame <= last; ++frame) {
            warp.step();
            warp.restoreUnwarpedRegions(first, last, frame);
            cache.makeCacheAtTime(frame, regionsMap);
        }
    }
}

} // namespace warptest
