/*
 * Maps each point of this mesh onto a source mesh and carries source values across to it.
 * computeMapping must run first. It fills one pointMapping per point with the first source
 * triangle that holds the point and its barycentric weights there. Failing that, it takes the
 * triangle whose circle is nearest, keeps the weights as they come and sets the outside flag.
 * mapVec2Values and getMappedPoints blend source values with those weights. mapScalarValues blends
 * only inside points, then smooths outside points from their neighbours, using the map stored by
 * initNeighbours or one built for the call.
 */
#include "EngineCore/export/meshMap.h"

#include "EngineCore/Utilities/MeshCoords.h"

#include <glm/common.hpp>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace meshMap {

std::array<int32_t, 3> mesh::getTriangleIndices(int32_t triangle) const
{
    // Triangle t owns indices 3t to 3t+2, so triangle 2 reads indices[6], [7] and [8]; there is no
    // bounds check, so the caller keeps triangle below getNumTriangles().
    const size_t at = static_cast<size_t>(triangle) * 3;
    return {indices[at], indices[at + 1], indices[at + 2]};
}

std::array<glm::vec2, 3> mesh::getTrianglePoints(int32_t triangle) const
{
    const std::array<int32_t, 3> ids = getTriangleIndices(triangle);
    return {points[ids[0]], points[ids[1]], points[ids[2]]};
}

bool mesh::computeMapping()
{
    // Reset first, so every early return below leaves each record at triangle -1 and not outside.
    mapping.assign(points.size(), pointMapping());
    if (!sourceMesh) {
        std::printf("meshMap::mesh::computeMapping() - Error! No source mesh.\n");
        return false;
    }
    const mesh& src = *sourceMesh;
    const int32_t numTris = src.getNumTriangles();
    if (numTris == 0) {
        std::printf("meshMap::mesh::computeMapping() - Error! The source mesh has no triangles.\n");
        return false;
    }
    // Checked once here so that the getTrianglePoints calls below can index points without checks
    // of their own.
    for (int32_t idx : src.indices) {
        if (idx < 0 || static_cast<size_t>(idx) >= src.points.size()) {
            std::printf("meshMap::mesh::computeMapping() - Error! Source index %d names no point.\n", idx);
            return false;
        }
    }

    // Boxes only skip triangles that cannot hold the point; the margin keeps a
    // point that the barycentric test rounds inside from being skipped, so the
    // first holding triangle in order still wins.
    struct box {
        glm::vec2 lo, hi;
    };
    std::vector<box> boxes(numTris);
    for (int32_t t = 0; t < numTris; ++t) {
        const std::array<glm::vec2, 3> c = src.getTrianglePoints(t);
        glm::vec2 lo = glm::min(c[0], glm::min(c[1], c[2]));
        glm::vec2 hi = glm::max(c[0], glm::max(c[1], c[2]));
        // For a triangle 100 wide and 50 tall, the margin is 0.1 + 0.00001 in x and 0.05 + 0.00001
        // in y; a degenerate triangle still gets 1e-5.
        const glm::vec2 margin = (hi - lo) * 1e-3f + glm::vec2(1e-5f);
        boxes[t] = {lo - margin, hi + margin};
    }

    for (size_t i = 0; i < points.size(); ++i) {
        const glm::vec2 p = points[i];
        pointMapping& rec = mapping[i];
        for (int32_t t = 0; t < numTris; ++t) {
            const box& b = boxes[t];
            if (p.x < b.lo.x || p.y < b.lo.y || p.x > b.hi.x || p.y > b.hi.y)
                continue;
            const std::array<glm::vec2, 3> c = src.getTrianglePoints(t);
            float w0, w1, w2;
            MeshCoords::computeBarycentric(c[0], c[1], c[2], p, w0, w1, w2);
            // The point counts as inside, edges included, when w1 and w2 are non-negative and
            // their sum is at most 1; the break keeps the first such triangle in index order.
            if (w1 >= 0.f && w2 >= 0.f && w1 + w2 <= 1.f) {
                rec.triangle = t;
                rec.weights[0] = w0;
                rec.weights[1] = w1;
                rec.weights[2] = w2;
                break;
            }
        }
        if (rec.triangle >= 0)
            continue;

        // Fallback: the triangle whose triangleCircle lies nearest to p by circleDistance. Ties
        // keep the lower index, and bestTri starts at 0, so some triangle is always recorded.
        float best = std::numeric_limits<float>::max();
        int32_t bestTri = 0;
        for (int32_t t = 0; t < numTris; ++t) {
            const std::array<glm::vec2, 3> c = src.getTrianglePoints(t);
            const float d = MeshCoords::circleDistance(p, MeshCoords::triangleCircle(c[0], c[1], c[2]));
            if (d < best) {
                best = d;
                bestTri = t;
            }
        }
        const std::array<glm::vec2, 3> c = src.getTrianglePoints(bestTri);
        rec.triangle = bestTri;
        // The weights are kept as computed even though p lies outside this triangle, so blends
        // made with them extrapolate.
        MeshCoords::computeBarycentric(c[0], c[1], c[2], p, rec.weights[0], rec.weights[1], rec.weights[2]);
        rec.outside = true;
    }
    return true;
}

std::map<int32_t, std::set<int32_t>> mesh::buildNeighbours() const
{
    std::map<int32_t, std::set<int32_t>> out;
    // Each triangle links its corners to one another, and sets drop the repeats from shared edges.
    // For example, triangle (4,7,9) adds 7 and 9 to 4's set and 4 and 9 to 7's set. A trailing
    // partial triangle is ignored, and an index repeated within a triangle is never its own
    // neighbour.
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        for (int j = 0; j < 3; ++j) {
            std::set<int32_t>& set = out[indices[t + j]];
            for (int k = 0; k < 3; ++k)
                if (k != j && indices[t + k] != indices[t + j])
                    set.insert(indices[t + k]);
        }
    }
    return out;
}

std::vector<glm::vec2> mesh::getMappedPoints() const
{
    // the source's own points carried over are the mapped positions
    return sourceMesh ? mapVec2Values(sourceMesh->points) : std::vector<glm::vec2>(mapping.size(), glm::vec2(0.f));
}

std::vector<glm::vec2> mesh::mapVec2Values(const std::vector<glm::vec2>& sourceValues) const
{
    // Sized by mapping, so computeMapping must have run. Records with an unset or out-of-range
    // triangle stay zero, and source indices beyond sourceValues add nothing.
    std::vector<glm::vec2> out(mapping.size(), glm::vec2(0.f));
    if (!sourceMesh)
        return out;
    for (size_t i = 0; i < mapping.size(); ++i) {
        const pointMapping& rec = mapping[i];
        if (rec.triangle < 0 || rec.triangle >= sourceMesh->getNumTriangles())
            continue;
        const std::array<int32_t, 3> ids = sourceMesh->getTriangleIndices(rec.triangle);
        glm::vec2 v(0.f);
        for (int k = 0; k < 3; ++k)
            if (static_cast<size_t>(ids[k]) < sourceValues.size())
                v += rec.weights[k] * sourceValues[ids[k]];
        out[i] = v;
    }
    return out;
}

std::vector<float> mesh::mapScalarValues(const std::vector<float>& sourceValues, int32_t passes) const
{
    // Sized by points, but the loop also stops at mapping's size, so points without a record stay
    // 0; outside points also start at 0.
    std::vector<float> out(points.size(), 0.f);
    for (size_t i = 0; i < out.size() && i < mapping.size(); ++i) {
        const pointMapping& rec = mapping[i];
        if (rec.outside || !sourceMesh || rec.triangle < 0 || rec.triangle >= sourceMesh->getNumTriangles())
            continue;
        const std::array<int32_t, 3> ids = sourceMesh->getTriangleIndices(rec.triangle);
        float v = 0.f;
        for (int k = 0; k < 3; ++k)
            if (static_cast<size_t>(ids[k]) < sourceValues.size())
                v += rec.weights[k] * sourceValues[ids[k]];
        out[i] = v;
    }

    // Uses the neighbours stored by initNeighbours when there are any; otherwise it builds a map
    // for this call only, and built stays empty when the stored map is used.
    const std::map<int32_t, std::set<int32_t>> built = neighbours.empty() ? buildNeighbours()
                                                                          : std::map<int32_t, std::set<int32_t>>();
    const std::map<int32_t, std::set<int32_t>>& nbrs = neighbours.empty() ? built : neighbours;
    // Each pass reads only the previous pass's out and writes into next, so the order of points
    // does not change the result. An outside point with neighbours valued 2 and 4 becomes 3 after
    // one pass, whatever it held before; inside points carry over unchanged.
    for (int32_t pass = 0; pass < passes; ++pass) {
        std::vector<float> next = out;
        for (size_t j = 0; j < out.size() && j < mapping.size(); ++j) {
            if (!mapping[j].outside)
                continue;
            const auto it = nbrs.find(static_cast<int32_t>(j));
            // a point with no neighbours keeps its value: there is nothing to average
            if (it == nbrs.end() || it->second.empty())
                continue;
            float sum = 0.f;
            for (int32_t n : it->second)
                if (static_cast<size_t>(n) < out.size())
                    sum += out[n];
            // Divides by the full set size, so a neighbour index beyond out adds nothing to the
            // sum but still counts in the mean.
            next[j] = sum / static_cast<float>(it->second.size());
        }
        out.swap(next);
    }
    return out;
}

} // namespace meshMap
