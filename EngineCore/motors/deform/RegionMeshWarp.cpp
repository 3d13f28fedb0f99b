#include "EngineCore/motors/deform/RegionMeshWarp.h"

#include "EngineCore/Utilities/MeshCoords.h"
#include "EngineCore/mesh/meshRenderRegion.h"
#include "EngineCore/motors/deform/meshSceneGraph.h"

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>
#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace RegionMeshWarp {

namespace {

struct triangle3 {
    glm::vec3 a, b, c;
    glm::vec3 boxMin, boxMax;
};

// The triangle list of a bind, kept by the thread between binds: a bake binds
// again every time, and a fresh list of 20,480 triangles costs more in page
// faults than the binding itself. (A plain reference, unlike the
// thread_local, means the same list in the tasks bind hands to other threads.)
// While its parallel loop runs, the binding thread must not take up another
// bind (one of a region task waiting in the same arena) that would refill
// this list under it: the loop is isolated.
std::vector<triangle3>& keptTriangles()
{
    thread_local std::vector<triangle3> kept;
    return kept;
}

bool isFinite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

glm::vec2 xy(const glm::vec3& v) { return glm::vec2(v.x, v.y); }

// Distance from the point to the box; never more than the distance to
// anything inside the box.
float boxDistance(const glm::vec3& p, const glm::vec3& lo, const glm::vec3& hi)
{
    const glm::vec3 d = glm::max(glm::max(lo - p, p - hi), glm::vec3(0.f));
    return glm::length(d);
}

// Chooses the bound triangle of a choice point. The defining rule is a scan
// over the triangles of the bound winding in index order that stops at the
// first triangle holding the point in 2D and otherwise keeps the nearest in
// 3D, the first of equals (scanAll). With 20480 triangles that scan is too
// slow for thousands of points, so a grid over the triangles' 2D boxes gives
// the same answer from a few candidates:
// - a triangle holds the point only if the point lies in its (padded) box,
//   so the first holder is the first holder among the point's grid cell;
//   slivers, whose barycentric test is unreliable by rounding, are tested
//   for every point instead;
// - the nearest triangle is no farther than the nearest of the point's own
//   neighbourhood (best0), so only triangles whose 3D box lies within best0
//   (plus a rounding margin well above the distance routine's error) can be
//   nearest; they are visited in index order, keeping the first of equals.
// Non-finite input falls back to the scan itself.
class triangleChooser {
public:
    triangleChooser(const std::vector<triangle3>& trianglesIn, bool backProjection) : triangles(trianglesIn)
    {
        for (size_t i = 0; i < triangles.size(); ++i) {
            const triangle3& t = triangles[i];
            const float s = (t.c.y - t.a.y) * (t.b.x - t.a.x) - (t.c.x - t.a.x) * (t.b.y - t.a.y);
            if (backProjection ? s >= 0.f : s <= 0.f) {
                considered.push_back(static_cast<int32_t>(i));
            }
        }
        buildGrid();
    }

    // What a search for the nearest triangle marks and lists; one per thread
    // that chooses, so that points can be chosen in parallel.
    struct scratch {
        std::vector<int32_t> stamps;
        int32_t stamp = 0;
        std::vector<int32_t> candidates;
    };

    RegionMeshBind::binding choose(const glm::vec3& q, scratch& work) const
    {
        if (!gridUsable || !isFinite(q)) {
            return scanAll(q);
        }
        const glm::vec2 q2 = xy(q);

        int32_t holder = std::numeric_limits<int32_t>::max();
        if (q2.x >= gridMin.x && q2.y >= gridMin.y && q2.x <= gridMax.x && q2.y <= gridMax.y) {
            for (int32_t t : cell(cellIndex(cellX(q2.x), cellY(q2.y)))) {
                if (!sliver[t] && holds(t, q2)) {
                    holder = t;
                    break;
                }
            }
        }
        for (int32_t t : slivers) {
            if (t >= holder) {
                break;
            }
            if (holds(t, q2)) {
                holder = t;
                break;
            }
        }
        if (holder != std::numeric_limits<int32_t>::max()) {
            return {holder, true};
        }
        return nearest(q, work);
    }

    // The defining scan, in index order.
    RegionMeshBind::binding scanAll(const glm::vec3& q) const
    {
        RegionMeshBind::binding out;
        float best = std::numeric_limits<float>::max();
        for (int32_t t : considered) {
            if (holds(t, xy(q))) {
                return {t, true};
            }
            const float d = distance(t, q);
            if (best > d) {
                best = d;
                out.triangle = t;
            }
        }
        return out;
    }

private:
    bool holds(int32_t t, const glm::vec2& q2) const
    {
        const triangle3& tri = triangles[t];
        return MeshCoords::isPtInTriangle(xy(tri.a), xy(tri.b), xy(tri.c), q2);
    }

    float distance(int32_t t, const glm::vec3& q) const
    {
        const triangle3& tri = triangles[t];
        return MeshCoords::ptTriangleDistance(q, tri.a, tri.b, tri.c);
    }

    int32_t cellX(float x) const
    {
        return std::clamp(static_cast<int32_t>((x - gridMin.x) / cellSize.x), 0, columns - 1);
    }
    int32_t cellY(float y) const { return std::clamp(static_cast<int32_t>((y - gridMin.y) / cellSize.y), 0, rows - 1); }
    size_t cellIndex(int32_t x, int32_t y) const { return static_cast<size_t>(y) * columns + x; }

    struct cellRun {
        const int32_t* first;
        const int32_t* last;
        const int32_t* begin() const { return first; }
        const int32_t* end() const { return last; }
    };
    cellRun cell(size_t c) const
    {
        return {cellTriangles.data() + cellStarts[c], cellTriangles.data() + cellStarts[c + 1]};
    }

    void buildGrid()
    {
        if (considered.empty()) {
            return;
        }
        std::vector<glm::vec2> boxLo(triangles.size()), boxHi(triangles.size());
        sliver.assign(triangles.size(), false);
        gridMin = glm::vec2(std::numeric_limits<float>::max());
        gridMax = glm::vec2(-std::numeric_limits<float>::max());
        for (int32_t t : considered) {
            const triangle3& tri = triangles[t];
            if (!isFinite(tri.a) || !isFinite(tri.b) || !isFinite(tri.c)) {
                return;
            }
            const glm::vec3 extent = tri.boxMax - tri.boxMin;
            maxExtent = std::max(maxExtent, std::max(extent.x, std::max(extent.y, extent.z)));
            coordScale = std::max(coordScale, std::max(glm::length(tri.boxMin), glm::length(tri.boxMax)));
            // The barycentric test's denominator, as it computes it: near zero
            // (relative to its terms) means a sliver whose test may pass far
            // outside its box.
            const glm::vec2 e0 = xy(tri.b) - xy(tri.a), e1 = xy(tri.c) - xy(tri.a);
            const float d00 = glm::dot(e0, e0), d01 = glm::dot(e0, e1), d11 = glm::dot(e1, e1);
            const float denom = d00 * d11 - d01 * d01;
            if (!(denom > 1e-3f * d00 * d11)) {
                sliver[t] = true;
                slivers.push_back(t);
            }
            const float pad = 0.01f * std::max(extent.x, extent.y) + 1e-6f * (1.f + coordScale);
            boxLo[t] = glm::vec2(tri.boxMin) - glm::vec2(pad);
            boxHi[t] = glm::vec2(tri.boxMax) + glm::vec2(pad);
            gridMin = glm::min(gridMin, boxLo[t]);
            gridMax = glm::max(gridMax, boxHi[t]);
        }
        const int32_t side =
            std::clamp(static_cast<int32_t>(std::sqrt(static_cast<float>(considered.size()))), 1, 256);
        columns = rows = side;
        cellSize = glm::max((gridMax - gridMin) / static_cast<float>(side), glm::vec2(1e-20f));
        // Two passes over the boxes: count each cell's triangles, then fill
        // the cells' runs of cellTriangles, each in index order.
        const size_t cellTotal = static_cast<size_t>(columns) * rows;
        cellStarts.assign(cellTotal + 1, 0);
        auto forEachCell = [&](int32_t t, auto&& fn) {
            const int32_t x0 = cellX(boxLo[t].x), x1 = cellX(boxHi[t].x);
            const int32_t y0 = cellY(boxLo[t].y), y1 = cellY(boxHi[t].y);
            for (int32_t y = y0; y <= y1; ++y) {
                for (int32_t x = x0; x <= x1; ++x) {
                    fn(cellIndex(x, y));
                }
            }
        };
        for (int32_t t : considered) {
            forEachCell(t, [&](size_t c) { ++cellStarts[c + 1]; });
        }
        for (size_t c = 0; c < cellTotal; ++c) {
            cellStarts[c + 1] += cellStarts[c];
        }
        cellEntries = cellStarts[cellTotal];
        cellTriangles.resize(cellEntries);
        std::vector<size_t> fill(cellStarts.begin(), cellStarts.end() - 1);
        for (int32_t t : considered) {
            forEachCell(t, [&](size_t c) { cellTriangles[fill[c]++] = t; });
        }
        gridUsable = true;
    }

    RegionMeshBind::binding nearest(const glm::vec3& q, scratch& work) const
    {
        const glm::vec2 q2 = xy(q);
        const int32_t cx = cellX(q2.x), cy = cellY(q2.y);

        // An upper bound on the nearest distance from the closest occupied
        // ring of cells around the point.
        float best0 = std::numeric_limits<float>::infinity();
        const int32_t maxRing = std::max(columns, rows);
        for (int32_t ring = 0; ring <= maxRing && !std::isfinite(best0); ++ring) {
            bool seen = false;
            for (int32_t y = cy - ring; y <= cy + ring; ++y) {
                if (y < 0 || y >= rows) {
                    continue;
                }
                const bool edgeRow = y == cy - ring || y == cy + ring;
                for (int32_t x = cx - ring; x <= cx + ring; x += edgeRow ? 1 : 2 * ring) {
                    if (x >= 0 && x < columns) {
                        for (int32_t t : cell(cellIndex(x, y))) {
                            seen = true;
                            best0 = std::min(best0, distance(t, q));
                        }
                    }
                    if (ring == 0) {
                        break;
                    }
                }
            }
            if (seen && !std::isfinite(best0)) {
                return scanAll(q);
            }
        }
        if (!std::isfinite(best0)) {
            return scanAll(q);
        }

        const float reach = best0 * 1.01f + 0.01f * maxExtent + 1e-5f * (coordScale + glm::length(q));
        const int32_t x0 = cellX(q2.x - reach), x1 = cellX(q2.x + reach);
        const int32_t y0 = cellY(q2.y - reach), y1 = cellY(q2.y + reach);
        const size_t cellCount = static_cast<size_t>(x1 - x0 + 1) * (y1 - y0 + 1);
        const size_t expected = cellCount * cellEntries / (cellStarts.size() - 1);

        std::vector<int32_t>& list = work.candidates;
        list.clear();
        if (expected * 2 > considered.size()) {
            list = considered;
        } else {
            if (work.stamps.size() != triangles.size()) {
                work.stamps.assign(triangles.size(), -1);
            }
            const int32_t stamp = ++work.stamp;
            for (int32_t y = y0; y <= y1; ++y) {
                for (int32_t x = x0; x <= x1; ++x) {
                    for (int32_t t : cell(cellIndex(x, y))) {
                        if (work.stamps[t] != stamp) {
                            work.stamps[t] = stamp;
                            list.push_back(t);
                        }
                    }
                }
            }
            std::sort(list.begin(), list.end());
        }

        RegionMeshBind::binding out;
        float best = std::numeric_limits<float>::max();
        for (int32_t t : list) {
            if (boxDistance(q, triangles[t].boxMin, triangles[t].boxMax) > reach) {
                continue;
            }
            const float d = distance(t, q);
            if (best > d) {
                best = d;
                out.triangle = t;
            }
        }
        return out;
    }

    const std::vector<triangle3>& triangles;
    std::vector<int32_t> considered;
    std::vector<bool> sliver;
    std::vector<int32_t> slivers;
    bool gridUsable = false;
    glm::vec2 gridMin{0.f}, gridMax{0.f}, cellSize{1.f};
    int32_t columns = 1, rows = 1;
    // The triangles of cell c are cellTriangles[cellStarts[c] .. cellStarts[c + 1]).
    std::vector<size_t> cellStarts;
    std::vector<int32_t> cellTriangles;
    size_t cellEntries = 0;
    float maxExtent = 0.f;
    float coordScale = 0.f;
};

} // namespace

RegionMeshBind::RegionMeshBind(meshRenderRegion* regionIn, meshSceneGraph::meshObject* objectIn)
    : region(regionIn), object(objectIn)
{
    points.assign(static_cast<size_t>(pointCount()) * 3, 0.f);
}

int32_t RegionMeshBind::pointCount() const { return region ? std::max(region->getNumPts(), 0) : 0; }

void RegionMeshBind::setPoints(const float* source)
{
    if (!source) {
        return;
    }
    points.assign(source, source + static_cast<size_t>(pointCount()) * 3);
}

void RegionMeshBind::bind()
{
    bindings.clear();
    boundTriangles.clear();
    triangleSlots.clear();
    objectRestPoints.clear();
    if (!object) {
        return;
    }
    for (const glm::vec4& p : object->getTransformedPoints()) {
        objectRestPoints.insert(objectRestPoints.end(), {p.x, p.y, p.z});
    }

    const size_t n = points.size() / 3;
    if (n == 0) {
        return;
    }
    glm::vec3 centroid(0.f);
    for (size_t i = 0; i < n; ++i) {
        centroid += glm::vec3(points[3 * i], points[3 * i + 1], points[3 * i + 2]);
    }
    centroid /= static_cast<float>(n);

    const int32_t pointTotal = static_cast<int32_t>(object->getTransformedPoints().size());
    std::vector<triangle3>& triangles = keptTriangles();
    triangles.clear();
    triangles.reserve(object->getTriangleCount());
    for (int32_t i = 0; i < object->getTriangleCount(); ++i) {
        const std::array<int32_t, 3> corners = object->getTriangle(i);
        triangle3 t;
        if (std::all_of(corners.begin(), corners.end(), [&](int32_t c) { return c >= 0 && c < pointTotal; })) {
            const std::array<glm::vec3, 3> p = object->getTrianglePoints(i);
            t.a = p[0];
            t.b = p[1];
            t.c = p[2];
        } else {
            // an index outside the points can only come from a broken index
            // list; such a triangle is never held and never nearest
            t.a = t.b = t.c = glm::vec3(std::numeric_limits<float>::quiet_NaN());
        }
        t.boxMin = glm::min(t.a, glm::min(t.b, t.c));
        t.boxMax = glm::max(t.a, glm::max(t.b, t.c));
        triangles.push_back(t);
    }

    const triangleChooser chooser(triangles, backProjection);
    bindings.resize(n);
    tbb::enumerable_thread_specific<triangleChooser::scratch> work;
    tbb::this_task_arena::isolate([&] {
        tbb::parallel_for(tbb::blocked_range<size_t>(0, n, 64), [&](const tbb::blocked_range<size_t>& range) {
            triangleChooser::scratch& mine = work.local();
            for (size_t i = range.begin(); i != range.end(); ++i) {
                const glm::vec3 q(centroid.x + (points[3 * i] - centroid.x) * globalWarpScale.x,
                                  centroid.y + (points[3 * i + 1] - centroid.y) * globalWarpScale.y,
                                  points[3 * i + 2]);
                bindings[i] = chooser.choose(q, mine);
            }
        });
    });

    std::vector<int32_t> slotOfTriangle(triangles.size(), -1);
    triangleSlots.reserve(n);
    for (const binding& b : bindings) {
        if (b.triangle < 0 || static_cast<size_t>(b.triangle) >= triangles.size()) {
            triangleSlots.push_back(-1);
            continue;
        }
        int32_t& slot = slotOfTriangle[static_cast<size_t>(b.triangle)];
        if (slot < 0) {
            slot = static_cast<int32_t>(boundTriangles.size());
            boundTriangles.push_back(b.triangle);
        }
        triangleSlots.push_back(slot);
    }
}

void RegionMeshBind::update()
{
    const size_t n = points.size() / 3;
    if (!object || n == 0 || bindings.size() != n || triangleSlots.size() != n) {
        return;
    }
    const std::vector<glm::vec4>& current = object->getTransformedPoints();
    if (objectRestPoints.size() != current.size() * 3) {
        return;
    }
    const int32_t triangleCount = object->getTriangleCount();
    const int32_t pointTotal = static_cast<int32_t>(current.size());
    const glm::vec2 origin = glm::vec2(object->getMeshTranslate()) + glm::vec2(object->getTranslate());
    const glm::vec2 warpScale = glm::vec2(object->getWarpScale());
    auto restPoint = [this](int32_t i) {
        return glm::vec3(objectRestPoints[3 * i], objectRestPoints[3 * i + 1], objectRestPoints[3 * i + 2]);
    };

    std::vector<triangleFrames>& frames = frameScratch;
    frames.assign(boundTriangles.size(), triangleFrames());
    for (size_t s = 0; s < boundTriangles.size(); ++s) {
        const int32_t t = boundTriangles[s];
        if (t >= triangleCount) {
            continue;
        }
        const std::array<int32_t, 3> corners = object->getTriangle(t);
        if (!std::all_of(corners.begin(), corners.end(), [&](int32_t c) { return c >= 0 && c < pointTotal; })) {
            continue;
        }
        triangleFrames& f = frames[s];
        f.usable = true;
        f.restOrigin = restPoint(corners[0]);
        MeshCoords::computeTriangleFrame(f.restOrigin, restPoint(corners[1]), restPoint(corners[2]), f.restAxis,
                                         f.restNormal, f.restBinormal);
        f.origin = glm::vec3(current[corners[0]]);
        MeshCoords::computeTriangleFrame(f.origin, glm::vec3(current[corners[1]]), glm::vec3(current[corners[2]]),
                                         f.axis, f.normal, f.binormal);
    }

    for (size_t k = 0; k < n; ++k) {
        const int32_t slot = triangleSlots[k];
        if (slot < 0 || !frames[static_cast<size_t>(slot)].usable) {
            continue;
        }
        const triangleFrames& f = frames[static_cast<size_t>(slot)];
        // the point's coordinates in the rest frame (projectToTriangleFrame)
        const glm::vec3 d = glm::vec3(points[3 * k], points[3 * k + 1], points[3 * k + 2]) - f.restOrigin;
        const float u = glm::dot(d, f.restAxis);
        float v = glm::dot(d, f.restNormal);
        const float w = glm::dot(d, f.restBinormal);
        if (bindings[k].inside && projectToSurface) {
            v = 0.f;
        }
        glm::vec3 r = MeshCoords::ptFromTriangleFrame(f.axis, f.normal, f.binormal, f.origin, u, v, w);
        if (projectToSurface) {
            r.x = origin.x + (r.x - origin.x) * warpScale.x;
            r.y = origin.y + (r.y - origin.y) * warpScale.y;
        }
        points[3 * k] = r.x;
        points[3 * k + 1] = r.y;
    }
}

} // namespace RegionMeshWarp
