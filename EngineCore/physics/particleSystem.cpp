/*
 * Steps a fixed array of particle records by position Verlet integration and rewrites chosen
 * fields on all particles or only on the dead ones. Each update clears the accelerations, lets the
 * owned behaviour steer, and adds the force manager's field plus a swirl force. It then derives
 * each new position from the last displacement. The setters and randomisers run between updates to
 * respawn particles. launchRandom gives speed only by moving the position, so the following update
 * turns that offset into displacement.
 */
#include "EngineCore/physics/particleSystem.h"

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/physics/basicForce.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

// A negative count gives an empty system; every record starts with its default values.
particleSystem::particleSystem(int count, forceManager* forcesIn)
    : forces(forcesIn), particles(static_cast<size_t>(std::max(count, 0)))
{
}

void particleSystem::update(float dt)
{
    for (particleRecord& p : particles) {
        // Accelerations are rebuilt from scratch each step; without this reset, forces would pile
        // up across steps.
        p.acceleration = glm::vec2(0.f);
    }
    // The behaviour runs before the forces, so any acceleration it writes is added to rather than
    // overwritten.
    if (behaviour) {
        behaviour->update(particles);
    }
    if (forces) {
        for (particleRecord& p : particles) {
            // forceScale scales only the field force, not the swirl term added below.
            glm::vec2 f = forces->getForceAt(p.position) * forceScale;
            if (p.swirl != 0.f) {
                // (-vy, vx) is the last displacement turned a quarter turn counterclockwise. The
                // mass factor cancels in the division below, so swirl 2 with velocity (1, 0) adds
                // (0, 2) to the acceleration whatever the mass.
                f += p.swirl * p.mass * glm::vec2(-p.velocity.y, p.velocity.x);
            }
            p.acceleration += f / p.mass;
        }
    }

    const float dt2 = dt * dt;
    for (particleRecord& p : particles) {
        // The implied velocity is position minus previous, plus drift over this step, all scaled
        // by damping: position (10, 0), previous (8, 0), no drift and damping 0.9 give d = (1.8,
        // 0).
        const glm::vec2 d = p.damping * ((p.position - p.previous) + p.drift * dt);
        // Continuing the example, acceleration (0, -10) and dt 0.1 give next = (11.8, -0.1).
        const glm::vec2 next = p.position + d + p.acceleration * dt2;
        // velocity holds displacement per step, not per unit time.
        p.velocity = d;
        p.previous = p.position;
        p.position = next;
        // A negative lifeChange stops life at 0; the particle counts as dead once life is at or
        // below 0.01.
        p.life = std::max(0.f, p.life + p.lifeChange);
        p.size += p.sizeChange;
        if (orientToVelocity) {
            glm::vec2 dir = d;
            const float len = glm::length(dir);
            // Normalising does not change the angle atan2 returns; the threshold only avoids
            // dividing by a near-zero length.
            if (len >= 1.1920929e-7f) {
                dir /= len;
            }
            p.angle = radiansToDegrees(std::atan2(dir.y, dir.x));
        } else {
            p.angle += p.angularVelocity * dt;
        }
        // Age counts steps, whatever dt is.
        p.age += 1;
    }
}

bool particleSystem::allDead() const
{
    // Also true for a system without particles.
    return std::none_of(particles.begin(), particles.end(), [](const particleRecord& p) { return p.life > 0.01f; });
}

glm::vec2 particleSystem::getCenter() const
{
    if (particles.empty()) {
        return glm::vec2(0.f);
    }
    glm::vec2 sum(0.f);
    for (const particleRecord& p : particles) {
        sum += p.position;
    }
    return sum / static_cast<float>(particles.size());
}

void particleSystem::randomizePositions(int columns, int rows, bool onlyDead, const glm::vec2& lower,
                                        const glm::vec2& upper)
{
    // A non-positive grid changes nothing; this also keeps the modulo below from dividing by zero.
    if (columns <= 0 || rows <= 0) {
        return;
    }
    for (particleRecord& p : particles) {
        if (onlyDead && !isDead(p)) {
            continue;
        }
        const int r1 = nextRandom();
        const int r2 = nextRandom();
        // Positions snap to cell corners, so the upper bound is never reached: columns 4 over x
        // 0..8 gives x in {0, 2, 4, 6}.
        p.position = glm::vec2(lower.x + static_cast<float>(r1 % columns) * (upper.x - lower.x) / columns,
                               lower.y + static_cast<float>(r2 % rows) * (upper.y - lower.y) / rows);
        // Setting previous to the new position places the particle without any implied velocity.
        p.previous = p.position;
    }
}

void particleSystem::randomizeSize(int steps, bool onlyDead, float minValue, float maxValue)
{
    if (steps <= 0) {
        return;
    }
    for (particleRecord& p : particles) {
        if (onlyDead && !isDead(p)) {
            continue;
        }
        // Same stepping as the positions: steps 5 over 0..1 gives {0, 0.2, 0.4, 0.6, 0.8}.
        p.size = minValue + static_cast<float>(nextRandom() % steps) * (maxValue - minValue) / steps;
    }
}

void particleSystem::setSizeDelta(bool onlyDead, float value)
{
    for (particleRecord& p : particles) {
        if (!onlyDead || isDead(p)) {
            p.sizeChange = value;
        }
    }
}

void particleSystem::launchRandom(int minDegrees, int maxDegrees, int speedSteps, bool onlyDead, float speedScale)
{
    if (speedSteps <= 0) {
        return;
    }
    for (particleRecord& p : particles) {
        if (onlyDead && !isDead(p)) {
            continue;
        }
        const int r = nextRandom();
        const int span = maxDegrees - minDegrees;
        // A span of zero or less fixes the angle at minDegrees; otherwise maxDegrees itself is
        // never drawn.
        const int degrees = span > 0 ? minDegrees + r % span : minDegrees;
        // The same random value picks both angle and speed. The speed fraction runs from 0 up to,
        // but not including, 1.
        const float speed = static_cast<float>(r % speedSteps) / static_cast<float>(speedSteps) * speedScale;
        const glm::vec2 v = rotateVec2(glm::vec2(speed, 0.f), degreesToRadians(static_cast<float>(degrees)));
        // previous is left alone, so the next update reads this offset as part of the
        // displacement.
        p.position += v * (1.f / 30.f);
    }
}

void particleSystem::setDrift(const glm::vec2& drift, bool onlyDead)
{
    for (particleRecord& p : particles) {
        if (!onlyDead || isDead(p)) {
            p.drift = drift;
        }
    }
}

void particleSystem::setAlphaAndDelta(bool onlyDead, float life, float lifeChange)
{
    for (particleRecord& p : particles) {
        if (!onlyDead || isDead(p)) {
            p.life = life;
            p.lifeChange = lifeChange;
        }
    }
}

namespace {

// Sets one field to minValue plus k/steps of the span, where k comes from randomRange(1, steps):
// steps 4 over 0..1 gives 0.25 per k.
template <typename Setter>
void randomizeStepped(std::vector<particleRecord>& particles, int steps, bool onlyDead, float minValue,
                      float maxValue, Setter set)
{
    if (steps <= 0) {
        return;
    }
    for (particleRecord& p : particles) {
        // Inline form of the same 0.01 dead test that isDead uses.
        if (onlyDead && p.life > 0.01f) {
            continue;
        }
        const int k = randomRange(1, steps);
        set(p, minValue + static_cast<float>(k) / static_cast<float>(steps) * (maxValue - minValue));
    }
}

} // namespace

void particleSystem::randomizeLife(int steps, bool onlyDead, float minValue, float maxValue)
{
    randomizeStepped(particles, steps, onlyDead, minValue, maxValue, [](particleRecord& p, float v) { p.life = v; });
}

void particleSystem::randomizeAngle(int steps, bool onlyDead, float minValue, float maxValue)
{
    randomizeStepped(particles, steps, onlyDead, minValue, maxValue, [](particleRecord& p, float v) { p.angle = v; });
}

void particleSystem::randomizeAngularVelocity(int steps, bool onlyDead, float minValue, float maxValue)
{
    randomizeStepped(particles, steps, onlyDead, minValue, maxValue,
                     [](particleRecord& p, float v) { p.angularVelocity = v; });
}

void particleSystem::randomizeExtraValue(int steps, bool onlyDead, float minValue, float maxValue)
{
    // The extra value is stored as swirl.
    randomizeStepped(particles, steps, onlyDead, minValue, maxValue, [](particleRecord& p, float v) { p.swirl = v; });
}
