/*
 * Binds points to a region's rest-pose triangles and carries them onto its skinned points. build
 * keeps each triangle whose three indices fall inside the region and whose area is nonzero, giving
 * it a bounds entity and a circle. It then builds a uniform grid of the triangles and a k-d tree
 * over the circle centres. bind finds the triangle holding a point through the grid, or else the
 * nearest circle through the tree, and takes barycentric weights; carry applies them to skinned
 * points. writePostDisplacements does both for every point and stores the offsets as the region's
 * post displacements.
 */
#include "EngineCore/motors/deform/restTriangleBinder.h"

#include "EngineCore/Utilities/MeshCoords.h"
#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/mesh/meshRenderRegion.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Triangles per cell on average.
constexpr float kTrianglesPerCell = 2.f;
// Circles per k-d tree leaf.
constexpr int32_t kLeafCircles = 8;

// Each axis adds only the gap on the side p lies beyond, 0 inside: p (5, 1) against box (0, 0)-(3,
// 2) gives 2 * 2 + 0 = 4.
inline float boxDistanceSquared(const glm::vec2& p, const glm::vec2& lo, const glm::vec2& hi)
{
    const float dx = std::max(std::max(lo.x - p.x, p.x - hi.x), 0.f);
    const float dy = std::max(std::max(lo.y - p.y, p.y - hi.y), 0.f);
    return dx * dx + dy * dy;
}

} // namespace

// After this, or after a build that keeps no triangle, containingTriangle, nearestCircle and bind
// all find nothing.
void restTriangleBinder::clear()
{
    triangles.clear();
    circles.clear();
    bindings.clear();
    cellStart.clear();
    cellTriangles.clear();
    cellCols = cellRows = 0;
    circleNodes.clear();
    circleOrder.clear();
}

void restTriangleBinder::build(const meshRenderRegion& region)
{
    clear();
    const int32_t numPts = region.getNumPts();
    const int32_t first = region.getStartPtIndex();
    // Indices come in threes; the division drops a trailing partial triangle.
    const int32_t numTriangles = region.getNumIndices() / 3;
    for (int32_t t = 0; t < numTriangles; ++t) {
        int32_t local[3];
        glm::vec2 pts[3];
        bool inside = true;
        for (int k = 0; k < 3; ++k) {
            // Subtracting the region's first point index turns the index into a region point
            // number, 0 .. numPts - 1, the numbering getRestPt and carry use.
            local[k] = static_cast<int32_t>(region.getLocalIndex(3 * t + k)) - first;
            inside = inside && local[k] >= 0 && local[k] < numPts;
            if (inside)
                pts[k] = region.getRestPt(local[k]);
        }
        // A triangle reaching outside the region has nothing to skin it by, and
        // one without area has no barycentric weights.
        if (!inside || crossVec2(pts[1] - pts[0], pts[2] - pts[0]) == 0.f)
            continue;
        const auto box = getPointsBounds({pts[0], pts[1], pts[2]});
        auto entity = std::make_shared<QuadTreeUtils::Entity>(
            QuadTreeUtils::Rectangle(box.first, box.second - box.first));
        entity->pts = {pts[0], pts[1], pts[2]};
        entity->indices = {local[0], local[1], local[2]};
        // The id is the triangle's position in both triangles and circles, so one id addresses
        // both.
        entity->setId(static_cast<int32_t>(triangles.size()));
        triangles.push_back(entity);
        circles.push_back(MeshCoords::triangleCircle(pts[0], pts[1], pts[2]));
    }
    if (triangles.empty())
        return;
    buildTriangleCells();
    circleOrder.resize(circles.size());
    for (size_t i = 0; i < circles.size(); ++i)
        circleOrder[i] = static_cast<int32_t>(i);
    // An estimate only: buildCircleNode stores nodes by index, so growing past it stays correct.
    circleNodes.reserve(2 * circles.size() / kLeafCircles + 1);
    buildCircleNode(0, static_cast<int32_t>(circles.size()));
}

void restTriangleBinder::buildTriangleCells()
{
    cellsMin = glm::vec2(std::numeric_limits<float>::max());
    cellsMax = glm::vec2(std::numeric_limits<float>::lowest());
    for (const auto& t : triangles) {
        cellsMin = glm::min(cellsMin, t->bounds.getPos());
        cellsMax = glm::max(cellsMax, t->bounds.getPos() + glm::vec2(t->bounds.width, t->bounds.height));
    }
    const glm::vec2 extent = cellsMax - cellsMin;
    const float cells = std::max(1.f, static_cast<float>(triangles.size()) / kTrianglesPerCell);
    // Square cells of about kTrianglesPerCell triangles each: 100 triangles over a 10 x 20 extent
    // give 50 cells of side sqrt(200 / 50) = 2, so 6 columns and 11 rows.
    cellSize = std::sqrt(extent.x * extent.y / cells);
    // A flat extent gives 0 here, and NaN fails the test too. The longer side is then split
    // instead, and a lone point falls back to size 1.
    if (!(cellSize > 0.f))
        cellSize = std::max(extent.x, extent.y) / cells;
    if (!(cellSize > 0.f))
        cellSize = 1.f;
    // At most about 4 cells per triangle in all, whatever the region's shape.
    cellCols = std::min(static_cast<int32_t>(extent.x / cellSize) + 1, 4096);
    cellRows = std::min(static_cast<int32_t>(extent.y / cellSize) + 1, 4096);
    // Where the 4096 cap cut the count, the cell grows so the grid still covers the extent. In the
    // example 2 stays, since 10 / 6 and 20 / 11 are smaller.
    cellSize = std::max({cellSize, extent.x / static_cast<float>(cellCols), extent.y / static_cast<float>(cellRows)});

    // A coordinate on the grid's far edge computes one past the last cell and is clamped back into
    // it.
    auto cellRange = [this](const QuadTreeUtils::Rectangle& r, int32_t& c0, int32_t& c1, int32_t& r0, int32_t& r1) {
        c0 = std::min(cellCols - 1, static_cast<int32_t>((r.x - cellsMin.x) / cellSize));
        c1 = std::min(cellCols - 1, static_cast<int32_t>((r.x + r.width - cellsMin.x) / cellSize));
        r0 = std::min(cellRows - 1, static_cast<int32_t>((r.y - cellsMin.y) / cellSize));
        r1 = std::min(cellRows - 1, static_cast<int32_t>((r.y + r.height - cellsMin.y) / cellSize));
    };
    // Cells run column by column: cell (c, r) is c * cellRows + r.
    const size_t numCells = static_cast<size_t>(cellCols) * cellRows;
    // Counting sort into packed lists: each triangle counts in the slot after each of its cells.
    // The running sum then makes cellStart[k] .. cellStart[k + 1] cell k's range in cellTriangles.
    cellStart.assign(numCells + 1, 0);
    int32_t c0, c1, r0, r1;
    for (const auto& t : triangles) {
        cellRange(t->bounds, c0, c1, r0, r1);
        for (int32_t c = c0; c <= c1; ++c)
            for (int32_t r = r0; r <= r1; ++r)
                ++cellStart[static_cast<size_t>(c) * cellRows + r + 1];
    }
    for (size_t k = 0; k < numCells; ++k)
        cellStart[k + 1] += cellStart[k];
    cellTriangles.resize(cellStart[numCells]);
    // fill holds each cell's next free position. Triangles go in by id, so every cell lists them
    // by rising id.
    std::vector<int32_t> fill(cellStart.begin(), cellStart.end() - 1);
    for (const auto& t : triangles) {
        cellRange(t->bounds, c0, c1, r0, r1);
        for (int32_t c = c0; c <= c1; ++c)
            for (int32_t r = r0; r <= r1; ++r)
                cellTriangles[fill[static_cast<size_t>(c) * cellRows + r]++] = t->getId();
    }
}

// Pre-order: the slot is taken before the children. The node is assembled in a local and stored
// last because the children's emplace_back may reallocate circleNodes.
int32_t restTriangleBinder::buildCircleNode(int32_t begin, int32_t end)
{
    const int32_t index = static_cast<int32_t>(circleNodes.size());
    circleNodes.emplace_back();
    circleNode node;
    node.begin = begin;
    node.end = end;
    node.lo = glm::vec2(std::numeric_limits<float>::max());
    node.hi = glm::vec2(std::numeric_limits<float>::lowest());
    for (int32_t i = begin; i < end; ++i) {
        const glm::vec3& c = circles[circleOrder[i]];
        // Radius is read from x and the centre from y, z. The box covers centres only; maxRadius
        // bounds how far a circle reaches past it.
        node.lo = glm::min(node.lo, glm::vec2(c.y, c.z));
        node.hi = glm::max(node.hi, glm::vec2(c.y, c.z));
        node.maxRadius = std::max(node.maxRadius, c.x);
    }
    if (end - begin > kLeafCircles) {
        // Split at the median centre along the longer side of the box.
        const int axis = node.hi.x - node.lo.x >= node.hi.y - node.lo.y ? 1 : 2;
        const int32_t middle = begin + (end - begin) / 2;
        // Partitioning around the median is enough for a balanced split without a full sort.
        std::nth_element(circleOrder.begin() + begin, circleOrder.begin() + middle, circleOrder.begin() + end,
                         [this, axis](int32_t a, int32_t b) { return circles[a][axis] < circles[b][axis]; });
        node.left = buildCircleNode(begin, middle);
        node.right = buildCircleNode(middle, end);
    }
    circleNodes[index] = node;
    return index;
}

void restTriangleBinder::searchCircles(int32_t nodeIndex, const glm::vec2& point, int32_t& best,
                                       float& bestDistance) const
{
    const circleNode& node = circleNodes[nodeIndex];
    if (node.left < 0) {
        for (int32_t i = node.begin; i < node.end; ++i) {
            const int32_t id = circleOrder[i];
            const float d = MeshCoords::circleDistance(point, circles[id]);
            // The choice of a scan in id order: the smallest distance, the
            // lowest id among equals.
            if (best < 0 || d < bestDistance || (d == bestDistance && id < best)) {
                best = id;
                bestDistance = d;
            }
        }
        return;
    }
    // No circle of a node is nearer than its centres' box less its largest
    // radius, so a node whose box lies beyond the best distance plus that
    // radius holds no better circle. The reach is widened by a few units in
    // the last place so that rounding never prunes a circle that ties or
    // wins; squared distances spare the square roots.
    const circleNode& left = circleNodes[node.left];
    const circleNode& right = circleNodes[node.right];
    const float leftSquared = boxDistanceSquared(point, left.lo, left.hi);
    const float rightSquared = boxDistanceSquared(point, right.lo, right.hi);
    // With no best yet nothing is pruned. A negative limit prunes outright, since no squared
    // distance is below 0.
    auto beyondReach = [&](const circleNode& n, float squared) {
        if (best < 0)
            return false;
        const float reach = bestDistance + n.maxRadius;
        const float limit = reach + 1e-5f * (std::fabs(reach) + n.maxRadius);
        return limit < 0.f || squared > limit * limit;
    };
    // The nearer child goes first, so the best it finds tightens the reach tested on the other,
    // which is checked only after that search returns.
    const bool leftFirst = leftSquared <= rightSquared;
    if (!beyondReach(leftFirst ? left : right, leftFirst ? leftSquared : rightSquared))
        searchCircles(leftFirst ? node.left : node.right, point, best, bestDistance);
    if (!beyondReach(leftFirst ? right : left, leftFirst ? rightSquared : leftSquared))
        searchCircles(leftFirst ? node.right : node.left, point, best, bestDistance);
}

int32_t restTriangleBinder::nearestCircle(const glm::vec2& point, int32_t hint) const
{
    if (circleNodes.empty())
        return -1;
    // Starting from a near circle prunes most of the tree at once; the hint is
    // an ordinary candidate, so the result does not depend on it.
    int32_t best = -1;
    float bestDistance = std::numeric_limits<float>::infinity();
    // An out-of-range hint, such as -1, is ignored.
    if (hint >= 0 && hint < static_cast<int32_t>(circles.size())) {
        best = hint;
        bestDistance = MeshCoords::circleDistance(point, circles[hint]);
    }
    searchCircles(0, point, best, bestDistance);
    return best;
}

int32_t restTriangleBinder::containingTriangle(const glm::vec2& point) const
{
    if (cellStart.empty() || point.x < cellsMin.x || point.y < cellsMin.y || point.x > cellsMax.x ||
        point.y > cellsMax.y)
        return -1;
    // A point on the far edge clamps into the last cell, as in the build.
    const int32_t c = std::min(cellCols - 1, static_cast<int32_t>((point.x - cellsMin.x) / cellSize));
    const int32_t r = std::min(cellRows - 1, static_cast<int32_t>((point.y - cellsMin.y) / cellSize));
    const size_t cell = static_cast<size_t>(c) * cellRows + r;
    // Candidates come by rising id, so among triangles sharing the point the lowest id that
    // pointInPolygon accepts wins.
    for (int32_t k = cellStart[cell]; k < cellStart[cell + 1]; ++k) {
        const int32_t id = cellTriangles[k];
        const QuadTreeUtils::Rectangle& box = triangles[id]->bounds;
        // pointInPolygon rejects outside the box first; testing the kept box
        // here saves it the work for most candidates.
        if (point.x < box.x || point.y < box.y || point.x > box.x + box.width || point.y > box.y + box.height)
            continue;
        if (pointInPolygon(point, triangles[id]->pts))
            return id;
    }
    return -1;
}

restTriangleBinder::binding restTriangleBinder::bind(const glm::vec2& point, int32_t hint) const
{
    binding out;
    // Returns the default-constructed binding.
    if (triangles.empty() || !std::isfinite(point.x) || !std::isfinite(point.y))
        return out;
    out.triangle = containingTriangle(point);
    // Never empty here, since triangles is not. An outside point's weights extrapolate that
    // triangle.
    if (out.triangle < 0)
        out.triangle = nearestCircle(point, hint);
    const std::vector<glm::vec2>& pts = triangles[out.triangle]->pts;
    MeshCoords::computeBarycentric(pts[0], pts[1], pts[2], point, out.w0, out.w1, out.w2);
    return out;
}

// False, with output untouched, for a binding without a valid triangle. Otherwise output is the
// weighted sum of the (x, y) of the triangle's skinned points, 3 floats apart: weights 0.5, 0.25,
// 0.25 at (0, 0), (4, 0), (0, 4) give (1, 1).
bool restTriangleBinder::carry(const binding& b, const float* skinnedPts, glm::vec2& output) const
{
    if (b.triangle < 0 || b.triangle >= static_cast<int32_t>(triangles.size()))
        return false;
    const std::vector<int32_t>& idx = triangles[b.triangle]->indices;
    const float* p0 = skinnedPts + 3 * idx[0];
    const float* p1 = skinnedPts + 3 * idx[1];
    const float* p2 = skinnedPts + 3 * idx[2];
    output = glm::vec2(b.w0 * p0[0] + b.w1 * p1[0] + b.w2 * p2[0], b.w0 * p0[1] + b.w1 * p1[1] + b.w2 * p2[1]);
    return true;
}

// Post displacement i becomes moved point i carried by its rest triangle, minus point i as skinned
// with no displacements; skinnedPts keeps those skinned points. Ends with local off and post on.
void restTriangleBinder::writePostDisplacements(meshRenderRegion& region, const meshBoneMap& boneMap,
                                                const std::vector<glm::vec2>& movedPts,
                                                std::vector<float>& skinnedPts)
{
    const int32_t numPts = std::max(region.getNumPts(), 0);
    // Switching the list on sizes it to the region.
    region.setUsePostDisplacements(true);
    region.setUsePostDisplacements(false);
    bindings.resize(numPts);
    // The last bound triangle seeds the next nearest-circle search; the result does not depend on
    // it.
    int32_t hint = -1;
    for (int32_t i = 0; i < numPts; ++i) {
        // Points beyond movedPts get the default binding.
        bindings[i] = i < static_cast<int32_t>(movedPts.size()) ? bind(movedPts[i], hint) : binding();
        if (bindings[i].triangle >= 0)
            hint = bindings[i].triangle;
    }

    // Both lists off, so poseFinalPts yields the bare skinned points that the displacements are
    // measured from.
    region.setUseLocalDisplacements(false);
    region.setUsePostDisplacements(false);
    skinnedPts.resize(static_cast<size_t>(numPts) * 3);
    region.poseFinalPts(skinnedPts.data(), boneMap);

    std::vector<glm::vec2>& post = region.getPostDisplacements();
    for (int32_t i = 0; i < numPts; ++i) {
        glm::vec2 target;
        const glm::vec2 skinned(skinnedPts[3 * i], skinnedPts[3 * i + 1]);
        // A binding carry rejects gets zero. A target of (1, 1) over a skinned point at (0.5, 1)
        // gives (0.5, 0).
        post[i] = carry(bindings[i], skinnedPts.data(), target) ? target - skinned : glm::vec2(0.f);
    }
    region.setUseLocalDisplacements(false);
    region.setUsePostDisplacements(true);
}
