#pragma once
// Editing how strongly each bone moves the points of the rig's triangle
// packages: the weight brush, automatic weights along a bone's rest segment,
// smoothing over the package's triangles, the packages a bone lies over and
// the dominant bone of each render region. Distances are between a package's
// final (placed) points and rig-space positions.
//
// Every weight list these functions write is first sized to its package's
// point count (new entries 0), so a package that never got a list for the
// bone is weighted like the others instead of being indexed past its end.

#include <glm/vec2.hpp>

#include <vector>

class meshBone;
class meshBoneComposition;
class meshRenderRegion;
class meshTriPackage;

namespace meshBoneUtil {

// The bone's weight list in the package, one entry per point (zeros added).
std::vector<float>& getSizedBoneWeights(meshTriPackage* package, const meshBone* bone);
// One brush stroke: full strength within hardness x radius of the centre,
// falling linearly to 0 at the radius; new = min(1, value s + old (1 - s)).
void paintBoneWeights(const meshBone* bone, const glm::vec2& centre, const std::vector<meshTriPackage*>& packages,
                      float value, float radius, float hardness);
// weight for the points within radius across the bone's rest segment (and
// between its ends), 0 elsewhere; then smoothBoneWeights(iterations, influence).
void autoWeightBone(const meshBone* bone, int iterations, const std::vector<meshTriPackage*>& packages,
                    float weight, float radius, float influence);
// Laplacian smoothing over the triangles' neighbours; no clamping.
void smoothBoneWeights(const meshBone* bone, const std::vector<meshTriPackage*>& packages, int iterations,
                       float factor);
// True when the bone's world rest segment crosses a triangle of the package.
bool isBoneOverRegion(const meshBone* bone, meshTriPackage* package);
// Records, per bone in order, the packages it lies over; a bone over none
// loses its record (it affects every package) and keeps its weights.
void autoAssignBoneRegions(const std::vector<meshBone*>& bones, const std::vector<meshTriPackage*>& packages,
                           meshBoneComposition* rig);
// The bone with the largest positive weight sum becomes the region's main
// bone name (first one wins a tie; empty when none is positive).
void assignDominantBones(const std::vector<meshRenderRegion*>& regions);

} // namespace meshBoneUtil
