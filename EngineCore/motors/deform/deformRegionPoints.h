#pragma once
// Point lists that several deform motor kinds read off their region.

#include <glm/vec2.hpp>

#include <vector>

class meshRenderRegion;

// The region's rest points (x, y) in point order; none without a region.
std::vector<glm::vec2> regionRestPoints(const meshRenderRegion* region);
// Point i of a skinned array (3 floats per point); (0, 0) outside it.
glm::vec2 skinnedPointAt(const std::vector<float>& skinnedPts, int index);
