/*
 * Maps a chain's bone points to joints plus per-bone offsets and back, and steps a chain of
 * particles built from simulated points and rest points. computeBoneMapData turns bones into
 * joints and offsets in each segment's frame; once the joints are moved, computeBonePtsFromMapData
 * rebuilds the bones from the same offsets. The solver needs setSimPoints before setRestPoints,
 * because computeRestState demands equal counts, and step does nothing until canStep holds. Rest
 * frames and bend targets use the same (along, across) frame of two points, so a chain lying in
 * its rest shape maps back onto its rest points.
 */
#include "EngineCore/physics/SpringParticles.h"

#include <glm/geometric.hpp>

#include <iostream>

namespace SpringParticles {

namespace {

// A zero vector has no direction; it gives a zero axis instead of NaNs.
glm::vec2 unitOrZero(const glm::vec2& v)
{
    const float len = glm::length(v);
    return len > 0.f ? v / len : glm::vec2(0.f);
}

glm::vec3 unitOrZero(const glm::vec3& v)
{
    const float len = glm::length(v);
    return len > 0.f ? v / len : glm::vec3(0.f);
}

// (along, across) of p in the frame with origin a and axis towards b.
glm::vec2 toSegmentFrame(const glm::vec2& a, const glm::vec2& b, const glm::vec2& p)
{
    // along is the dot product with the unit axis and across is the cross product. For a (0,0), b
    // (2,0) and p (1,3) this gives (1,3). When a equals b the axis is zero, so every p maps to
    // (0,0).
    const glm::vec2 u = unitOrZero(b - a);
    const glm::vec2 d = p - a;
    return {u.x * d.x + u.y * d.y, u.x * d.y - u.y * d.x};
}

glm::vec2 fromSegmentFrame(const glm::vec2& a, const glm::vec2& b, float along, float across)
{
    const glm::vec2 u = unitOrZero(b - a);
    // w is u turned a quarter turn counter-clockwise, which makes this the inverse of
    // toSegmentFrame: (1,3) on the axis (0,0)->(2,0) gives back (1,3).
    const glm::vec2 w(-u.y, u.x);
    return a + u * along + w * across;
}

} // namespace

boneMapData computeBoneMapData(const std::vector<glm::vec2>& bonePoints)
{
    // Thrown with printed false, because nothing has been written to standard output yet.
    if (bonePoints.size() % 2 != 0)
        throw chainError("SpringParticles::computeBoneMapData() -  (pts_in.size() % 2) != 0", false);
    boneMapData map;
    map.boneCount = static_cast<int>(bonePoints.size() / 2);
    // With no bones, joints and offsets stay empty.
    if (map.boneCount == 0)
        return map;
    const size_t bones = static_cast<size_t>(map.boneCount);
    map.joints.reserve(bones + 1);
    map.joints.push_back(bonePoints.front());
    // Joint b lies midway between bone b-1's end (point 2b-1) and bone b's start (point 2b). For
    // points s0, e0, s1, e1 the joints are s0, (e0+s1)/2 and e1.
    for (size_t b = 1; b < bones; ++b)
        map.joints.push_back((bonePoints[2 * b - 1] + bonePoints[2 * b]) * 0.5f);
    map.joints.push_back(bonePoints.back());
    map.boneOffsets.reserve(bones);
    for (size_t b = 0; b < bones; ++b) {
        // Each bone's ends are taken in the frame of its own two joints. The first bone's start
        // lies on joint 0, so its offset is (0,0).
        const glm::vec2 s = toSegmentFrame(map.joints[b], map.joints[b + 1], bonePoints[2 * b]);
        const glm::vec2 e = toSegmentFrame(map.joints[b], map.joints[b + 1], bonePoints[2 * b + 1]);
        map.boneOffsets.emplace_back(s.x, s.y, e.x, e.y);
    }
    return map;
}

std::vector<glm::vec2> computeBonePtsFromMapData(const boneMapData& map)
{
    std::vector<glm::vec2> points;
    // Only bones that have both offsets and two joints are used, so lists of mismatched length
    // give fewer points instead of reading past either list.
    const size_t bones = std::min(map.boneOffsets.size(), map.joints.empty() ? 0 : map.joints.size() - 1);
    points.reserve(bones * 2);
    for (size_t b = 0; b < bones; ++b) {
        const glm::vec4& o = map.boneOffsets[b];
        points.push_back(fromSegmentFrame(map.joints[b], map.joints[b + 1], o.x, o.y));
        points.push_back(fromSegmentFrame(map.joints[b], map.joints[b + 1], o.z, o.w));
    }
    return points;
}

void physicsMotionSolver::setSimPoints(const std::vector<glm::vec2>& points)
{
    particles.clear();
    particles.reserve(points.size());
    for (const glm::vec2& p : points) {
        chainParticle particle;
        // Setting previous equal to position gives each particle zero velocity.
        particle.position = particle.previous = glm::vec3(p, 0.f);
        particles.push_back(particle);
    }
}

void physicsMotionSolver::setFixed(int index, bool flag)
{
    if (index >= 0 && static_cast<size_t>(index) < particles.size())
        particles[static_cast<size_t>(index)].fixed = flag;
}

void physicsMotionSolver::setRestPoints(const std::vector<glm::vec2>& points)
{
    restPoints = points;
    computeRestState();
}

void physicsMotionSolver::computeRestState()
{
    // Too few points prints an error and returns, keeping the old lengths and frames. canStep then
    // fails, because the rest point count no longer matches the particles.
    if (restPoints.size() < 2) {
        std::cout << "physicsMotionSolver::computeRestState() - ERROR! rest_pts.size() < 2" << std::endl;
        return;
    }
    if (restPoints.size() != particles.size()) {
        const char* text = "physicsMotionSolver::computeRestState() - ERROR! rest_pts.size() != sim_pts.size()";
        std::cout << text << std::endl;
        throw chainError(text, true);
    }
    const size_t n = restPoints.size();
    restLengths.assign(n, 0.f);
    for (size_t i = 1; i < n; ++i)
        restLengths[i] = glm::length(restPoints[i] - restPoints[i - 1]);
    // Entry 0 stays (0,0). Particle 1 has no two points before it, so step pulls it to rest point
    // 1 itself.
    restFrames.assign(n - 1, glm::vec2(0.f));
    for (size_t i = 2; i < n; ++i)
        restFrames[i - 1] = toSegmentFrame(restPoints[i - 2], restPoints[i - 1], restPoints[i]);
}

bool physicsMotionSolver::canStep() const
{
    const size_t n = particles.size();
    return n >= 2 && restPoints.size() == n && restLengths.size() == n && restFrames.size() == n - 1;
}

void physicsMotionSolver::step(float dt)
{
    if (!canStep())
        return;
    const float h = dt * 0.5f;
    const size_t n = particles.size();
    // The first particle is pinned to the rest chain on every step, whatever setFixed said.
    particles[0].fixed = true;
    // Before either half step, fixed particles are put on their rest points with zero velocity.
    for (size_t i = 0; i < n; ++i) {
        if (particles[i].fixed)
            particles[i].position = particles[i].previous = glm::vec3(restPoints[i], 0.f);
    }
    for (int half = 0; half < 2; ++half) {
        for (chainParticle& p : particles)
            p.force = glm::vec3(0.f);
        // Particles are updated in chain order within one pass, so particle i's forces already use
        // particle i-1's new position. The spring to i-1 pushes only particle i, and i-1 gets no
        // push in return.
        for (size_t i = 1; i < n; ++i) {
            chainParticle& p = particles[i];
            p.damping = damping;

            const glm::vec3 d = p.position - particles[i - 1].position;
            const float len = glm::length(d);
            // The stretch force pulls back when the spring is longer than its rest length and
            // pushes out when shorter. Coincident particles give no stretch force.
            if (len > 0.f)
                p.force -= (d / len) * stretchStiffness * (len - restLengths[i]);

            glm::vec3 target(restPoints[1], 0.f);
            if (i >= 2) {
                const glm::vec3& a = particles[i - 2].position;
                const glm::vec3 u = unitOrZero(particles[i - 1].position - a);
                const glm::vec3 w(-u.y, u.x, u.z);
                // The bend target is rest point i placed in the current frame of particles i-2 and
                // i-1, so a chain in its rest shape feels no bend force.
                target = a + u * restFrames[i - 1].x + w * restFrames[i - 1].y;
            }
            p.force -= (p.position - target) * stiffness;

            if (!p.fixed) {
                const glm::vec3 current = p.position;
                // Verlet step: the last move scaled by damping (0.9 keeps 90 percent), plus force
                // times h squared. With dt 0.02, h is 0.01, and a force of 100 moves the particle
                // 0.01.
                p.position = current + (current - p.previous) * p.damping + p.force * (h * h);
                p.previous = current;
            } else {
                // A fixed particle after the first ends on its bend target, not on its rest point.
                p.position = p.previous = target;
            }
        }
    }
}

} // namespace SpringParticles
