/*
 * Reads point lists for deform motors: a region's rest points in order, and the x and y of one
 * 3-float skinned record.
 */
#include "EngineCore/motors/deform/deformRegionPoints.h"

#include "EngineCore/mesh/meshRenderRegion.h"

#include <algorithm>

std::vector<glm::vec2> regionRestPoints(const meshRenderRegion* region)
{
    std::vector<glm::vec2> pts;
    const int32_t numPts = region ? region->getNumPts() : 0;
    pts.reserve(std::max(numPts, 0));
    for (int32_t i = 0; i < numPts; ++i)
        pts.push_back(region->getRestPt(i));
    return pts;
}

glm::vec2 skinnedPointAt(const std::vector<float>& skinnedPts, int index)
{
    // Checks that y is in range: for 7 floats, index 2 gives 3*2+1 = 7 >= 7, so the result is (0,
    // 0).
    if (index < 0 || 3 * static_cast<size_t>(index) + 1 >= skinnedPts.size())
        return glm::vec2(0.f);
    return glm::vec2(skinnedPts[3 * index], skinnedPts[3 * index + 1]);
}
