#pragma once
// A shape-matched group of solver particles: the rest area is cut into an
// n x n grid of overlapping square regions; after every solver step each region
// fits the best rotation of its rest shape to its particles (2x2 SVD), each
// particle blends the goals of its regions, and an implicit spring pulls it
// toward the blended goal.

#include "EngineCore/physics/pPhysicsSolver.h"

#include <glm/vec2.hpp>

#include <unordered_map>
#include <utility>
#include <vector>

namespace pPhysics {

class particleBodyRegion {
public:
    particleBodyRegion(const glm::vec2& minCorner, const glm::vec2& maxCorner);
    virtual ~particleBodyRegion() = default;

    // Takes every candidate whose rest position lies in the rectangle (edges
    // included) and computes rest offsets and raw weights.
    void build(const std::vector<int>& candidates, const std::vector<particle>& allParticles);

    bool hasParticle(int particleIndex) const;
    glm::vec2 getRestOffset(int particleIndex) const;
    // 0 when the particle is not a member
    float getWeight(int particleIndex) const;

    std::vector<int> indices;
    std::vector<float> weights;
    // particle index -> position in `indices`
    std::unordered_map<int, int> localIndex;
    std::vector<glm::vec2> restOffsets;
    std::vector<glm::vec2> offsets;
    std::vector<glm::vec2> goals;
    std::vector<glm::vec2> restPositions;
    glm::vec2 boundsMin;
    glm::vec2 boundsMax;
};

class particleBody {
public:
    // indices: the body's particles; allParticles: the solver's particle vector,
    // which must not be resized while the body lives; regionGridIn: n of the n x n
    // region grid.
    particleBody(const std::vector<int>& indicesIn, std::vector<particle>* allParticles, int regionGridIn);
    virtual ~particleBody() = default;

    void setParticleWeights(float value);
    // points indexed by particle index
    void computeRestShapes(const std::vector<glm::vec2>& points);
    // After the solver has moved the particles.
    void update(float dt);

    std::vector<int> indices;
    // body particle -> (region index, normalised blend weight)
    std::unordered_map<int, std::vector<std::pair<int, float>>> particleRegions;
    std::vector<particle>* particles;
    // all entries equal; the stiffness of the pull toward the goal
    std::vector<float> pullWeights;
    std::vector<particleBodyRegion> regions;
    glm::vec2 boundsMin{0.f, 0.f};
    glm::vec2 boundsMax{0.f, 0.f};
    int regionGrid;
};

// The best rotation R (U V^T of the 2x2 SVD of A) without a reflection fix.
// A[r][s] = sum offset_r * restOffset_s, given as (a00, a01, a10, a11).
void shapeMatchRotation(float a00, float a01, float a10, float a11, float r[4]);

} // namespace pPhysics
