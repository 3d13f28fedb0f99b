/*
 * Drives a particle body: update advances the owned particle system once per world sub-step,
 * optionally wraps particles around a box, and sets removalFlag when every particle is dead, the
 * step budget is spent or the followed body is gone. Setters shape particles before or between
 * updates. Motion lives in position against previous position, so setters either set both together
 * or shift position alone.
 */
#include "EngineCore/physics/basicParticlesBody.h"

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/physics/bodyManager.h"
#include "EngineCore/physics/gameGlobals.h"

#include <algorithm>
#include <cmath>

basicParticlesBody::basicParticlesBody(int groupIn, int particleCount, const glm::vec2& startPosition, float angleIn)
    : baseBody(groupIn, true, startPosition, angleIn), system(std::make_unique<particleSystem>(particleCount, nullptr))
{
    // Equal position and previous start every particle at rest.
    for (particleRecord& p : system->particles) {
        p.position = startPosition;
        p.previous = startPosition;
    }
}

basicParticlesBody::~basicParticlesBody() = default;

void basicParticlesBody::setPulseValue(singleBounceValue* value)
{
    pulseValue.reset(value);
}

void basicParticlesBody::update()
{
    // The system's step is the global scale split across sub-steps: scale 1 with 4 sub-steps gives
    // 0.25. With no manager, or subSteps below 1, the divisor is 1.
    const int sub = manager ? std::max(manager->subSteps, 1) : 1;
    system->update(getGameGlobalScale() / static_cast<float>(sub));
    if (wrapParticles) {
        wrap();
    }
    if (finishWhenAllDead && allParticlesDead()) {
        removalFlag = true;
    }
    // n is the count before this update: with lifetimeSteps 3 the flag is set on the fourth
    // update.
    if (lifetimeSteps > 0) {
        const int n = stepsLived;
        stepsLived = n + 1;
        if (n >= lifetimeSteps) {
            removalFlag = true;
        }
    }
    // Life is written after the all-dead check above, so that check saw the lives the previous
    // pulse wrote.
    if (pulseValue) {
        pulseValue->step();
        for (particleRecord& p : system->particles) {
            p.life = pulseValue->getValue();
            p.lifeChange = 0.f;
        }
    }
    // hasBody compares the pointer only, so it runs first and removalFlag is read only from a
    // registered body.
    if (followBody && manager && (!manager->hasBody(followBody) || followBody->removalFlag)) {
        removalFlag = true;
    }
}

void basicParticlesBody::wrap()
{
    // Past the margin on one side, a particle reappears the margin beyond the other: with range
    // 0..100 and margin 10, x -11 becomes 110 and x 111 becomes -10.
    const float m = wrapMargin;
    auto wrapAxis = [m](float v, float lo, float hi) {
        if (v < lo - m) {
            return hi + m;
        }
        if (v > hi + m) {
            return lo - m;
        }
        return v;
    };
    for (particleRecord& p : system->particles) {
        const glm::vec2 w(wrapAxis(p.position.x, wrapMin.x, wrapMax.x), wrapAxis(p.position.y, wrapMin.y, wrapMax.y));
        if (w != p.position) {
            // position and previous together: no jump velocity
            p.position = w;
            p.previous = w;
        }
    }
}

// Cells are hit at their low corner: 4 columns over 0..100 give x 0, 25, 50 or 75, never
// maxCorner.
void basicParticlesBody::setRandomParticlePositions(int columns, int rows, const glm::vec2& minCorner,
                                                    const glm::vec2& maxCorner)
{
    if (columns <= 0 || rows <= 0) {
        return;
    }
    for (particleRecord& p : system->particles) {
        const int r1 = nextRandom();
        const int r2 = nextRandom();
        p.position = glm::vec2(minCorner.x + static_cast<float>(r1 % columns) * (maxCorner.x - minCorner.x) / columns,
                               minCorner.y + static_cast<float>(r2 % rows) * (maxCorner.y - minCorner.y) / rows);
        p.previous = p.position;
    }
}

// One random r sets both angle and speed: degrees 0..360, 10 steps, scale 100, minSpeed 20 and r
// 47 give 47 degrees and speed max(20, 70) = 70.
void basicParticlesBody::setRandomParticleVelocities(int minDegrees, int maxDegrees, int speedSteps,
                                                     float speedScale, float minSpeed)
{
    if (speedSteps <= 0) {
        return;
    }
    const float dt = getGameGlobalScale();
    for (particleRecord& p : system->particles) {
        const int r = nextRandom();
        const int span = maxDegrees - minDegrees;
        const int degrees = span > 0 ? minDegrees + r % span : minDegrees;
        const float speed =
            std::max(minSpeed, static_cast<float>(r % speedSteps) / static_cast<float>(speedSteps) * speedScale);
        const float a = degreesToRadians(static_cast<float>(degrees));
        p.position += glm::vec2(std::cos(a), std::sin(a)) * speed * dt;
    }
}

// 4 steps over 0..1 give 0, 0.25, 0.5 or 0.75; maxValue is not reached.
void basicParticlesBody::setRandomParticleSizes(int steps, float minValue, float maxValue)
{
    if (steps <= 0) {
        return;
    }
    for (particleRecord& p : system->particles) {
        p.size = minValue + static_cast<float>(nextRandom() % steps) * (maxValue - minValue) / steps;
    }
}

void basicParticlesBody::setParticleSizeGrowth(float value)
{
    for (particleRecord& p : system->particles) {
        p.sizeChange = value;
    }
}

void basicParticlesBody::setParticleLife(float life, float lifeChange)
{
    for (particleRecord& p : system->particles) {
        p.life = life;
        p.lifeChange = lifeChange;
    }
}

namespace {

// k starts at 1, so minValue itself is not produced: 4 steps over 0..1 with k 2 give 0.5.
template <typename Setter>
void setStepped(std::vector<particleRecord>& particles, int steps, float minValue, float maxValue, Setter set)
{
    if (steps <= 0) {
        return;
    }
    for (particleRecord& p : particles) {
        const int k = randomRange(1, steps);
        set(p, minValue + static_cast<float>(k) / static_cast<float>(steps) * (maxValue - minValue));
    }
}

} // namespace

void basicParticlesBody::setRandomParticleLives(int steps, float minValue, float maxValue)
{
    setStepped(system->particles, steps, minValue, maxValue, [](particleRecord& p, float v) { p.life = v; });
}

void basicParticlesBody::setRandomParticleSpins(int steps, float minValue, float maxValue)
{
    setStepped(system->particles, steps, minValue, maxValue,
               [](particleRecord& p, float v) { p.angularVelocity = v; });
}

void basicParticlesBody::setRandomParticleAngles(int steps, float minValue, float maxValue)
{
    setStepped(system->particles, steps, minValue, maxValue, [](particleRecord& p, float v) { p.angle = v; });
}

void basicParticlesBody::setParticleVelocity(const glm::vec2& velocity)
{
    for (particleRecord& p : system->particles) {
        p.drift = velocity;
    }
}

void basicParticlesBody::setRandomParticleVelocityScale(const glm::vec2& direction, int a, int b)
{
    for (particleRecord& p : system->particles) {
        p.drift = direction * static_cast<float>(randomRange(a, b));
    }
}

// none_of is true when there are no particles, so an empty body counts as all dead.
bool basicParticlesBody::allParticlesDead() const
{
    return std::none_of(system->particles.begin(), system->particles.end(),
                        [](const particleRecord& p) { return p.life > 0.f; });
}

// Per-axis test with h inclusive; the first match in system order wins, and found is left
// untouched on failure.
bool basicParticlesBody::findParticleNear(const glm::vec2& point, float h, glm::vec2& found) const
{
    for (const particleRecord& p : system->particles) {
        if (std::fabs(p.position.x - point.x) <= h && std::fabs(p.position.y - point.y) <= h) {
            found = p.position;
            return true;
        }
    }
    return false;
}
