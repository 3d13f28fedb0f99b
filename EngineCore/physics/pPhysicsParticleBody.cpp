/*
 * Builds shape-matching regions over a body's particles and, after each solver step, pulls those
 * particles toward rigid fits of their rest shapes. The constructor tiles the bounds of all solver
 * particles with overlapping squares. It keeps the non-empty squares and stores, per particle, its
 * regions with weights that sum to 1. update computes every region's goals from current positions,
 * then blends them per particle and rewrites its predicted point, velocity and position.
 */
#include "EngineCore/physics/pPhysicsParticleBody.h"

#include "EngineCore/animation/geometryUtil.h"

#include <Eigen/Core>
#include <Eigen/SVD>
#include <glm/geometric.hpp>

#include <algorithm>

namespace pPhysics {

// ---- region -------------------------------------------------------------------

particleBodyRegion::particleBodyRegion(const glm::vec2& minCorner, const glm::vec2& maxCorner)
    : boundsMin(minCorner), boundsMax(maxCorner)
{
}

void particleBodyRegion::build(const std::vector<int>& candidates, const std::vector<particle>& allParticles)
{
    const glm::vec2 centre = (boundsMin + boundsMax) * 0.5f;
    const float width = boundsMax.x - boundsMin.x;
    const float height = boundsMax.y - boundsMin.y;
    // Out-of-range indices are skipped, so a region never reads outside allParticles.
    for (int index : candidates) {
        if (index < 0 || index >= static_cast<int>(allParticles.size())) {
            continue;
        }
        if (pointInCenteredRect(allParticles[index].restPosition, centre, width, height)) {
            indices.push_back(index);
        }
    }
    if (indices.empty()) {
        return;
    }

    std::vector<glm::vec2> rest;
    rest.reserve(indices.size());
    for (size_t i = 0; i < indices.size(); ++i) {
        localIndex[indices[i]] = static_cast<int>(i);
        rest.push_back(allParticles[indices[i]].restPosition);
    }
    // Rest offsets are measured from the members' average rest point, while the weights below use
    // the rectangle centre.
    const glm::vec2 c0 = averagePoint(rest);
    restOffsets.resize(indices.size());
    for (size_t i = 0; i < indices.size(); ++i) {
        restOffsets[i] = rest[i] - c0;
    }
    offsets.resize(indices.size());
    goals.resize(indices.size());
    restPositions.resize(indices.size());

    // The divisor is s squared, so most members of a large region weigh in
    // near 0.1 and only the far corners reach 1.
    const float s = (width + height) / 2.f;
    weights.resize(indices.size());
    for (size_t i = 0; i < indices.size(); ++i) {
        float w = glm::length(rest[i] - centre) / (s * s);
        // Worked example: a 10 x 10 region has s = 10; a member 5 from the centre gives w = 0.05
        // and weight 0.145, and both branches give 1 at w = 1.
        weights[i] = w > 1.f ? 1.f : 0.9f * w + 0.1f;
    }
}

bool particleBodyRegion::hasParticle(int particleIndex) const
{
    return localIndex.count(particleIndex) != 0;
}

glm::vec2 particleBodyRegion::getRestOffset(int particleIndex) const
{
    auto it = localIndex.find(particleIndex);
    return it == localIndex.end() ? glm::vec2(0.f) : restOffsets[it->second];
}

float particleBodyRegion::getWeight(int particleIndex) const
{
    auto it = localIndex.find(particleIndex);
    return it == localIndex.end() ? 0.f : weights[it->second];
}

// ---- body -----------------------------------------------------------------------

particleBody::particleBody(const std::vector<int>& indicesIn, std::vector<particle>* allParticles, int regionGridIn)
    : indices(indicesIn), particles(allParticles), regionGrid(regionGridIn)
{
    // update reads only the first entry as the pull stiffness.
    pullWeights.assign(indices.size(), 200.f);

    // The grid covers every particle of the solver, not only the body's.
    std::vector<glm::vec2> rest;
    rest.reserve(particles->size());
    for (const particle& p : *particles) {
        rest.push_back(p.restPosition);
    }
    auto bounds = getPointsBounds(rest);
    boundsMin = bounds.first;
    boundsMax = bounds.second;

    const int n = std::max(regionGrid, 1);
    // Worked example: bounds 100 wide and 60 tall with n = 4 give square cells of 25 and a margin
    // of 11.25, so each region spans 47.5 and overlaps its neighbour by 22.5.
    const float size = std::max(boundsMax.x - boundsMin.x, boundsMax.y - boundsMin.y) / static_cast<float>(n);
    const float margin = 0.45f * size;
    for (int i = 0; i < n; ++i) {
        const float x = boundsMin.x + static_cast<float>(i) * size;
        for (int j = 0; j < n; ++j) {
            const float y = boundsMin.y + static_cast<float>(j) * size;
            particleBodyRegion region(glm::vec2(x - margin, y - margin), glm::vec2(x + size + margin, y + size + margin));
            region.build(indices, *particles);
            // Empty regions are dropped, so the region numbers stored below index this compacted
            // list, not grid cells.
            if (!region.indices.empty()) {
                regions.push_back(std::move(region));
            }
        }
    }

    for (int p : indices) {
        auto& list = particleRegions[p];
        float sum = 0.f;
        for (size_t r = 0; r < regions.size(); ++r) {
            auto it = regions[r].localIndex.find(p);
            if (it == regions[r].localIndex.end()) {
                continue;
            }
            float w = regions[r].weights[it->second];
            list.emplace_back(static_cast<int>(r), w);
            sum += w;
        }
        for (auto& entry : list) {
            // Every raw weight is at least 0.1, so sum is positive whenever the list has entries;
            // a particle in no region keeps an empty list that update skips.
            entry.second /= sum;
        }
    }
}

void particleBody::setParticleWeights(float value)
{
    std::fill(pullWeights.begin(), pullWeights.end(), value);
}

void particleBody::computeRestShapes(const std::vector<glm::vec2>& points)
{
    for (particleBodyRegion& region : regions) {
        glm::vec2 sum(0.f);
        for (size_t i = 0; i < region.indices.size(); ++i) {
            // points must cover every member's particle index; membership and weights stay as
            // built from the original rest positions.
            region.restPositions[i] = points[region.indices[i]];
            sum += region.restPositions[i];
        }
        glm::vec2 c = sum / static_cast<float>(region.indices.size());
        for (size_t i = 0; i < region.indices.size(); ++i) {
            region.restOffsets[i] = region.restPositions[i] - c;
        }
    }
}

void shapeMatchRotation(float a00, float a01, float a10, float a11, float r[4])
{
    Eigen::Matrix2f a;
    a << a00, a01, a10, a11;
    Eigen::JacobiSVD<Eigen::Matrix2f> svd(a, Eigen::ComputeFullU | Eigen::ComputeFullV);
    // The result is written row-major, so r[1] is row 0, column 1.
    Eigen::Matrix2f rot = svd.matrixU() * svd.matrixV().transpose();
    r[0] = rot(0, 0);
    r[1] = rot(0, 1);
    r[2] = rot(1, 0);
    r[3] = rot(1, 1);
}

void particleBody::update(float dt)
{
    std::vector<particle>& all = *particles;

    for (particleBodyRegion& region : regions) {
        const size_t count = region.indices.size();
        glm::vec2 sum(0.f);
        for (int index : region.indices) {
            sum += all[index].position;
        }
        // count is never zero because the constructor keeps only non-empty regions.
        const glm::vec2 c = sum / static_cast<float>(count);
        float a00 = 0.f, a01 = 0.f, a10 = 0.f, a11 = 0.f;
        for (size_t i = 0; i < count; ++i) {
            const glm::vec2 o = all[region.indices[i]].position - c;
            const glm::vec2& q = region.restOffsets[i];
            region.offsets[i] = o;
            a00 += o.x * q.x;
            a01 += o.x * q.y;
            a10 += o.y * q.x;
            a11 += o.y * q.y;
        }
        float r[4];
        shapeMatchRotation(a00, a01, a10, a11, r);
        for (size_t i = 0; i < count; ++i) {
            const glm::vec2& q = region.restOffsets[i];
            // Each goal is the rest offset turned by the fitted rotation and placed at the current
            // centroid.
            region.goals[i] = glm::vec2(r[0] * q.x + r[1] * q.y, r[2] * q.x + r[3] * q.y) + c;
        }
    }

    if (pullWeights.empty()) {
        return;
    }
    const float alpha = pullWeights[0];
    for (int p : indices) {
        auto it = particleRegions.find(p);
        if (it == particleRegions.end() || it->second.empty()) {
            continue;
        }
        glm::vec2 goal(0.f);
        for (const auto& entry : it->second) {
            const particleBodyRegion& region = regions[entry.first];
            // at() finds the particle because its list names only regions whose localIndex holds
            // it.
            goal += entry.second * region.goals[region.localIndex.at(p)];
        }
        particle& part = all[p];
        part.predicted = goal;
        // Implicit spring: solving v' = v + alpha dt (goal - previous - v' dt) gives this; with
        // alpha 200, dt 0.025, v 0 and the goal 1 unit away, v' is about 4.44 and the particle
        // moves about 0.11.
        glm::vec2 v = (part.velocity + (goal - part.previous) * alpha * dt) / (1.f + alpha * dt * dt);
        part.velocity = v;
        // The position is rebuilt from the pre-step position, replacing where the solver left it.
        part.position = part.previous + v * dt;
    }
}

} // namespace pPhysics
