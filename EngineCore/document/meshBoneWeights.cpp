/*
 * Computes and edits per-bone point weights on rig packages: painting with a soft brush, automatic
 * weighting along a bone's rest segment followed by neighbour smoothing, finding which packages a
 * bone crosses, and picking each region's dominant bone. The weight writers get their list through
 * getSizedBoneWeights, which grows it to the package's point count. The brush and automatic
 * weighting go through rewriteBoneWeights, which refreshes the final points first so that both act
 * on them. Smoothing averages over neighbour lists taken from the triangle indices.
 */
#include "EngineCore/document/meshBoneWeights.h"

#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/document/meshBoneComposition.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshRenderRegion.h"
#include "EngineCore/mesh/meshTriPackage.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <set>

namespace meshBoneUtil {

namespace {

// Below this a bone's rest segment has no usable direction (float epsilon).
constexpr float directionEpsilon = 1.1920929e-7f;

// Per point, its neighbours over the package's triangles, each once. Built
// once per package and pass, not per point.
std::vector<std::vector<int32_t>> buildNeighbourLists(const meshTriPackage& package, size_t pointCount)
{
    // Sets drop the duplicate edges that two triangles share and leave each list sorted.
    std::vector<std::set<int32_t>> sets(pointCount);
    const std::vector<int32_t>& indices = package.getIndices();
    // Indices are read in threes; a trailing partial triangle is ignored, and out-of-range or
    // repeated corners add no neighbour.
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const int32_t corners[3] = {indices[t], indices[t + 1], indices[t + 2]};
        for (int a = 0; a < 3; ++a) {
            if (corners[a] < 0 || static_cast<size_t>(corners[a]) >= pointCount)
                continue;
            for (int b = 0; b < 3; ++b) {
                if (b != a && corners[b] >= 0 && static_cast<size_t>(corners[b]) < pointCount && corners[b] != corners[a])
                    sets[static_cast<size_t>(corners[a])].insert(corners[b]);
            }
        }
    }
    std::vector<std::vector<int32_t>> lists(pointCount);
    for (size_t i = 0; i < pointCount; ++i)
        lists[i].assign(sets[i].begin(), sets[i].end());
    return lists;
}

// Refreshes the package's final points and replaces each of the bone's
// weights by newWeight(final point, old weight).
template <typename Rule>
void rewriteBoneWeights(meshTriPackage* package, const meshBone* bone, Rule newWeight)
{
    package->computeFinalPts();
    std::vector<float>& weights = getSizedBoneWeights(package, bone);
    const std::vector<glm::vec2>& finalPts = package->getFinalPts();
    // Only points that have both a final position and a weight are rewritten.
    const size_t count = std::min(finalPts.size(), weights.size());
    for (size_t i = 0; i < count; ++i)
        weights[i] = newWeight(finalPts[i], weights[i]);
}

} // namespace

std::vector<float>& getSizedBoneWeights(meshTriPackage* package, const meshBone* bone)
{
    // Grows the list with zeros up to the point count and never shrinks it, so callers can index
    // every point.
    std::vector<float>& weights = package->getWeights(bone->getName());
    if (weights.size() < package->getPts().size())
        weights.resize(package->getPts().size(), 0.f);
    return weights;
}

void paintBoneWeights(const meshBone* bone, const glm::vec2& centre, const std::vector<meshTriPackage*>& packages,
                      float value, float radius, float hardness)
{
    if (!bone)
        return;
    // With radius 10 and hardness 0.5, inner is 5 and band is 5. A point at distance 7.5 gets
    // strength 0.5, so painting value 1 over an old weight of 0 gives 0.5. Points beyond the
    // radius get strength 0 and keep their old weight. A hardness of 1 or more leaves a hard edge
    // at inner.
    const float inner = hardness * radius;
    const float band = radius - inner;
    for (meshTriPackage* package : packages) {
        rewriteBoneWeights(package, bone, [&](const glm::vec2& p, float old) {
            const float d = glm::length(p - centre);
            float strength = 1.f;
            if (d > inner)
                strength = band > 0.f ? 1.f - std::min(band, d - inner) / band : 0.f;
            const double blended = double(value) * strength + double(old) * (1.0 - strength);
            // Only the top is clamped at 1; a negative value or old weight can give a negative
            // result.
            return std::min(1.f, static_cast<float>(blended));
        });
    }
}

void autoWeightBone(const meshBone* bone, int iterations, const std::vector<meshTriPackage*>& packages,
                    float weight, float radius, float influence)
{
    if (!bone)
        return;
    const glm::vec2 a(bone->getWorldRestStartPt());
    const glm::vec2 b(bone->getWorldRestEndPt());
    const glm::vec2 v = b - a;
    const float length = glm::length(v);
    // A rest segment shorter than the epsilon keeps its raw vector, so there is no division by
    // near zero.
    const glm::vec2 u = length >= directionEpsilon ? v / length : v;
    const glm::vec2 n(-u.y, u.x);
    for (meshTriPackage* package : packages) {
        // Each old weight is discarded. A point gets weight inside the rectangle that runs from
        // the start point along the bone for its length, with radius on each side, and 0
        // everywhere else.
        rewriteBoneWeights(package, bone, [&](const glm::vec2& p, float) {
            const glm::vec2 rel = p - a;
            const float along = glm::dot(rel, u);
            const float across = glm::dot(rel, n);
            // Written so that a NaN fails the test.
            const bool inside = along >= 0.f && along <= length && std::fabs(across) <= radius;
            return inside ? weight : 0.f;
        });
    }
    smoothBoneWeights(bone, packages, iterations, influence);
}

void smoothBoneWeights(const meshBone* bone, const std::vector<meshTriPackage*>& packages, int iterations,
                       float factor)
{
    if (!bone)
        return;
    for (meshTriPackage* package : packages) {
        std::vector<float>& weights = getSizedBoneWeights(package, bone);
        const std::vector<std::vector<int32_t>> neighbours = buildNeighbourLists(*package, weights.size());
        std::vector<float> next(weights.size());
        for (int pass = 0; pass < iterations; ++pass) {
            for (size_t j = 0; j < weights.size(); ++j) {
                const std::vector<int32_t>& around = neighbours[j];
                // Points on no triangle keep their weight.
                if (around.empty()) {
                    next[j] = weights[j];
                    continue;
                }
                float sum = 0.f;
                for (int32_t k : around)
                    sum += weights[static_cast<size_t>(k)] - weights[j];
                // This equals (1 − factor)·w + factor·(mean of the neighbours): with factor 0.5, a
                // weight of 1 whose neighbours are 0 and 0 becomes 0.5. A whole pass reads the
                // previous pass's weights, and then the buffers swap.
                next[j] = weights[j] + factor / static_cast<float>(around.size()) * sum;
            }
            weights.swap(next);
        }
    }
}

bool isBoneOverRegion(const meshBone* bone, meshTriPackage* package)
{
    if (!bone || !package)
        return false;
    const glm::vec2 a(bone->getWorldRestStartPt());
    const glm::vec2 b(bone->getWorldRestEndPt());
    const std::vector<glm::vec2>& finalPts = package->getFinalPts();
    // The bounds test rejects bones that lie clear of the package before the per-triangle tests
    // run.
    if (!segmentIntersectsPointsBounds(finalPts, a, b))
        return false;
    const std::vector<int32_t>& indices = package->getIndices();
    const auto pointCount = static_cast<int32_t>(finalPts.size());
    std::vector<glm::vec2> triangle(3);
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        bool valid = true;
        for (size_t c = 0; c < 3; ++c) {
            const int32_t index = indices[t + c];
            // A triangle with any out-of-range index is skipped.
            valid = valid && index >= 0 && index < pointCount;
            if (valid)
                triangle[c] = finalPts[static_cast<size_t>(index)];
        }
        if (valid && segmentIntersectsPolygon(triangle, a, b))
            return true;
    }
    return false;
}

void autoAssignBoneRegions(const std::vector<meshBone*>& bones, const std::vector<meshTriPackage*>& packages,
                           meshBoneComposition* rig)
{
    for (meshBone* bone : bones) {
        std::vector<meshTriPackage*> over;
        for (meshTriPackage* package : packages) {
            if (isBoneOverRegion(bone, package))
                over.push_back(package);
        }
        // Each bone's list is replaced, so a bone that crosses nothing ends up with no affected
        // packages.
        setBoneAffectedPackages(rig, bone, over);
    }
}

void assignDominantBones(const std::vector<meshRenderRegion*>& regions)
{
    for (meshRenderRegion* region : regions) {
        const meshRenderRegion& weighed = *region;
        std::string best;
        float bestSum = 0.f;
        for (const auto& entry : weighed.getWeights()) {
            float sum = 0.f;
            for (float w : entry.second)
                sum += w;
            // Strictly greater, so ties keep the earlier bone in the weights map's order, and a
            // region with no positive sum gets an empty name.
            if (sum > bestSum) {
                bestSum = sum;
                best = entry.first;
            }
        }
        region->setMainBoneName(best);
    }
}

} // namespace meshBoneUtil
