/*
 * Planar helpers: a segment-local frame and its inverse, quarter turns and rotations of the x-y
 * part of vectors with z and w passed through, vector conversions, a mean point, a winding flip
 * for triangle index lists, and per-region bounds of a mesh grid's triangles.
 */
#include "EngineCore/mesh/meshBoneUtil.h"

#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/mesh/meshGrid.h"
#include "EngineCore/mesh/meshGridEntity.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace meshBoneUtil {

namespace {

// Sine and cosine of one angle, in single precision.
inline void sinCos(float angle, float& s, float& c)
{
    s = std::sin(angle);
    c = std::cos(angle);
}

} // namespace

glm::vec2 toSegmentFrame(const glm::vec3& a, const glm::vec3& b, const glm::vec3& p)
{
    // For a = (0, 0, 0), b = (2, 0, 0) and p = (1, 3, 0): u = (1, 0, 0) and d = (1, 3, 0), giving
    // (1, 3), one along and three to the left.
    const glm::vec3 u = glm::normalize(b - a);
    const glm::vec3 d = p - a;
    return glm::vec2(glm::dot(u, d), glm::dot(perpendicular3(u), d));
}

glm::vec3 fromSegmentFrame(const glm::vec3& a, const glm::vec3& b, const glm::vec2& s, const glm::vec2& c)
{
    const glm::vec3 u = glm::normalize(b - a);
    // s and c are multiplied component by component, so c scales a frame taken by toSegmentFrame.
    // With a and b as above, s = (1, 3) and c = (2, 1) give (2, 3, 0).
    return a + (c.x * s.x) * u + (c.y * s.y) * perpendicular3(u);
}

glm::vec2 perpendicular2(const glm::vec2& v) { return glm::vec2(-v.y, v.x); }
// (1, 0, z) becomes (0, 1, z): the x-y part turns a quarter counter-clockwise and z is kept.
glm::vec3 perpendicular3(const glm::vec3& v) { return glm::vec3(-v.y, v.x, v.z); }
glm::vec4 perpendicular4(const glm::vec4& v) { return glm::vec4(-v.y, v.x, v.z, v.w); }

glm::vec4 normalizedVec4(const glm::vec3& v) { return glm::vec4(v / glm::length(v), 1.f); }
glm::vec4 vec2ToVec4(const glm::vec2& v) { return glm::vec4(v.x, v.y, 0.f, 1.f); }
glm::vec2 vec4ToVec2(const glm::vec4& v) { return glm::vec2(v.x, v.y); }

glm::vec2 rotateVec2(const glm::vec2& v, float angle)
{
    float s, c;
    sinCos(angle, s, c);
    return glm::vec2(v.x * c - v.y * s, v.x * s + v.y * c);
}

glm::vec3 rotateVec3(const glm::vec3& v, float angle)
{
    const glm::vec2 r = rotateVec2(glm::vec2(v), angle);
    return glm::vec3(r, v.z);
}

glm::vec4 rotateVec4(const glm::vec4& v, float angle)
{
    const glm::vec2 r = rotateVec2(glm::vec2(v), angle);
    return glm::vec4(r, v.z, v.w);
}

glm::vec2 averagePoint(const std::vector<glm::vec2>& points)
{
    if (points.empty())
        return glm::vec2(0.f);
    glm::vec2 sum(0.f);
    for (const glm::vec2& p : points)
        sum += p;
    return sum / static_cast<float>(points.size());
}

std::vector<uint32_t> flipTriangleWinding(const uint32_t* indices, int32_t count)
{
    if (!indices || count <= 0)
        return {};
    std::vector<uint32_t> out(indices, indices + count);
    // t + 2 < size stops before an incomplete triangle, so with count 7 the pairs at 1, 2 and 4, 5
    // are swapped and index 6 is copied unchanged.
    for (size_t t = 0; t + 2 < out.size(); t += 3)
        std::swap(out[t + 1], out[t + 2]);
    return out;
}

namespace {

void gatherCorners(const std::vector<glm::vec2>& pts, const meshGridTri& tri, std::vector<glm::vec2>& out)
{
    for (const int32_t index : tri.indices) {
        // Indices that are negative or past the point list are dropped rather than read.
        if (index >= 0 && static_cast<size_t>(index) < pts.size())
            out.push_back(pts[static_cast<size_t>(index)]);
    }
}

} // namespace

std::vector<glm::vec4> collectRegionImagePortions(const meshGrid& grid)
{
    std::vector<glm::vec4> rects;
    std::vector<glm::vec2> corners;
    for (const meshGridEntity& region : grid.getEntities()) {
        corners.clear();
        // A region with its own grid reads that grid's triangles and points; otherwise its
        // triangle map's values index the shared grid's points.
        if (const meshGrid* own = region.getPrivateGrid()) {
            for (const meshGridTri& tri : own->getTris())
                gatherCorners(own->getPts(), tri, corners);
        } else {
            for (const auto& entry : region.getTris())
                gatherCorners(grid.getPts(), entry.second, corners);
        }
        const auto bounds = getPointsBounds(corners);
        rects.emplace_back(bounds.first.x, bounds.first.y, bounds.second.x, bounds.second.y);
    }
    return rects;
}

} // namespace meshBoneUtil
