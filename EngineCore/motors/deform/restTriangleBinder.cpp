#include "EngineCore/motors/deform/restTriangleBinder.h"

#include "EngineCore/Utilities/MeshCoords.h"
#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/mesh/meshRenderRegion.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int32_t kTreeLevel = 3;
// Side of the point-sized query rectangle.
constexpr float kQuerySize = 0.0001f;
// Circles per grid cell on average; a few keep the rings short.
constexpr float kCirclesPerCell = 2.f;

} // namespace

void restTriangleBinder::clear()
{
    triangles.clear();
    circles.clear();
    tree.reset();
    bindings.clear();
    cellCircles.clear();
    gridCols = gridRows = 0;
    maxRadius = 0.f;
}

void restTriangleBinder::build(const meshRenderRegion& region)
{
    clear();
    const int32_t numPts = region.getNumPts();
    std::vector<glm::vec2> restPts;
    restPts.reserve(std::max(numPts, 0));
    for (int32_t i = 0; i < numPts; ++i)
        restPts.push_back(region.getRestPt(i));
    const auto bounds = getPointsBounds(restPts);
    tree = std::make_unique<QuadTreeUtils::QuadTree>(
        kTreeLevel, QuadTreeUtils::Rectangle(bounds.first, bounds.second - bounds.first));

    const int32_t first = region.getStartPtIndex();
    const int32_t numTriangles = region.getNumIndices() / 3;
    for (int32_t t = 0; t < numTriangles; ++t) {
        int32_t local[3];
        glm::vec2 pts[3];
        bool inside = true;
        for (int k = 0; k < 3; ++k) {
            local[k] = static_cast<int32_t>(region.getLocalIndex(3 * t + k)) - first;
            inside = inside && local[k] >= 0 && local[k] < numPts;
            if (inside)
                pts[k] = restPts[local[k]];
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
        entity->setId(static_cast<int32_t>(triangles.size()));
        tree->insert(entity);
        triangles.push_back(entity);
        circles.push_back(MeshCoords::triangleCircle(pts[0], pts[1], pts[2]));
    }
    buildCircleGrid();
}

void restTriangleBinder::buildCircleGrid()
{
    if (circles.empty())
        return;
    glm::vec2 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
    for (const glm::vec3& c : circles) {
        lo = glm::min(lo, glm::vec2(c.y, c.z));
        hi = glm::max(hi, glm::vec2(c.y, c.z));
        maxRadius = std::max(maxRadius, c.x);
    }
    const glm::vec2 extent = hi - lo;
    const float cells = std::max(1.f, static_cast<float>(circles.size()) / kCirclesPerCell);
    cellSize = std::sqrt(std::max(extent.x * extent.y, 0.f) / cells);
    if (!(cellSize > 0.f))
        cellSize = std::max(extent.x, extent.y) / cells;
    if (!(cellSize > 0.f))
        cellSize = 1.f;
    gridMin = lo;
    gridCols = std::min(1024, static_cast<int32_t>(extent.x / cellSize) + 1);
    gridRows = std::min(1024, static_cast<int32_t>(extent.y / cellSize) + 1);
    cellSize = std::max({cellSize, extent.x / static_cast<float>(gridCols), extent.y / static_cast<float>(gridRows)});
    cellCircles.assign(static_cast<size_t>(gridCols) * gridRows, {});
    for (size_t i = 0; i < circles.size(); ++i) {
        const int32_t c = std::min(gridCols - 1, static_cast<int32_t>((circles[i].y - lo.x) / cellSize));
        const int32_t r = std::min(gridRows - 1, static_cast<int32_t>((circles[i].z - lo.y) / cellSize));
        cellCircles[static_cast<size_t>(c) * gridRows + r].push_back(static_cast<int32_t>(i));
    }
}

int32_t restTriangleBinder::nearestCircle(const glm::vec2& point) const
{
    if (circles.empty())
        return -1;
    // The point's cell, possibly outside the grid; kept within a range where
    // the ring arithmetic stays exact.
    const float limit = 1e6f;
    const int32_t pc = static_cast<int32_t>(std::floor(clampFloat((point.x - gridMin.x) / cellSize, -limit, limit)));
    const int32_t pr = static_cast<int32_t>(std::floor(clampFloat((point.y - gridMin.y) / cellSize, -limit, limit)));
    const int32_t firstRing =
        std::max({0, -pc, pc - (gridCols - 1), -pr, pr - (gridRows - 1)});

    int32_t best = -1;
    float bestDistance = std::numeric_limits<float>::infinity();
    auto visit = [&](int32_t c, int32_t r) {
        for (int32_t i : cellCircles[static_cast<size_t>(c) * gridRows + r]) {
            const float d = MeshCoords::circleDistance(point, circles[i]);
            // Same choice as a scan in id order: the smallest distance, the
            // lowest id among equals.
            if (best < 0 || d < bestDistance || (d == bestDistance && i < best)) {
                best = i;
                bestDistance = d;
            }
        }
    };
    for (int32_t k = firstRing;; ++k) {
        // Every cell of ring k is at least k - 1 whole cells from the point, and
        // no circle reaches further out than maxRadius from its centre's cell.
        if (best >= 0 && static_cast<float>(k - 1) * cellSize - maxRadius > bestDistance)
            break;
        const int32_t c0 = std::max(0, pc - k), c1 = std::min(gridCols - 1, pc + k);
        const int32_t r0 = std::max(0, pr - k), r1 = std::min(gridRows - 1, pr + k);
        if (pr - k >= 0 && pr - k < gridRows)
            for (int32_t c = c0; c <= c1; ++c)
                visit(c, pr - k);
        if (k > 0 && pr + k >= 0 && pr + k < gridRows)
            for (int32_t c = c0; c <= c1; ++c)
                visit(c, pr + k);
        for (int32_t r = std::max(r0, pr - k + 1); r <= std::min(r1, pr + k - 1); ++r) {
            if (pc - k >= 0 && pc - k < gridCols)
                visit(pc - k, r);
            if (k > 0 && pc + k >= 0 && pc + k < gridCols)
                visit(pc + k, r);
        }
        if (pc - k <= 0 && pc + k >= gridCols - 1 && pr - k <= 0 && pr + k >= gridRows - 1)
            break;
    }
    return best;
}

restTriangleBinder::binding restTriangleBinder::bind(const glm::vec2& point) const
{
    binding out;
    if (triangles.empty() || !std::isfinite(point.x) || !std::isfinite(point.y))
        return out;
    const QuadTreeUtils::Entity query(QuadTreeUtils::Rectangle(point.x, point.y, kQuerySize, kQuerySize));
    for (const auto& weak : tree->retrieve(query)) {
        const auto candidate = weak.lock();
        if (!candidate || candidate->getId() < 0 || !pointInPolygon(point, candidate->pts))
            continue;
        out.triangle = candidate->getId();
        break;
    }
    if (out.triangle < 0)
        out.triangle = nearestCircle(point);
    const std::vector<glm::vec2>& pts = triangles[out.triangle]->pts;
    MeshCoords::computeBarycentric(pts[0], pts[1], pts[2], point, out.w0, out.w1, out.w2);
    return out;
}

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

void restTriangleBinder::writePostDisplacements(meshRenderRegion& region, const meshBoneMap& boneMap,
                                                const std::vector<glm::vec2>& movedPts,
                                                std::vector<float>& skinnedPts)
{
    const int32_t numPts = std::max(region.getNumPts(), 0);
    // Switching the list on sizes it to the region.
    region.setUsePostDisplacements(true);
    region.setUsePostDisplacements(false);
    bindings.resize(numPts);
    for (int32_t i = 0; i < numPts; ++i)
        bindings[i] = i < static_cast<int32_t>(movedPts.size()) ? bind(movedPts[i]) : binding();

    region.setUseLocalDisplacements(false);
    region.setUsePostDisplacements(false);
    skinnedPts.resize(static_cast<size_t>(numPts) * 3);
    region.poseFinalPts(skinnedPts.data(), boneMap);

    std::vector<glm::vec2>& post = region.getPostDisplacements();
    for (int32_t i = 0; i < numPts; ++i) {
        glm::vec2 target;
        const glm::vec2 skinned(skinnedPts[3 * i], skinnedPts[3 * i + 1]);
        post[i] = carry(bindings[i], skinnedPts.data(), target) ? target - skinned : glm::vec2(0.f);
    }
    region.setUseLocalDisplacements(false);
    region.setUsePostDisplacements(true);
}
