/*
 * Steering behaviours for a particle system. Each update either adds to a particle's acceleration
 * (swarm, wind, centripetal) or writes position and life directly (ellipse path, glow).
 * Per-particle life oscillators are matched to particles by index. stepLife skips particles beyond
 * the oscillator count, so particles added after construction keep their life unchanged.
 */
#include "EngineCore/game/particleBehaviours.h"

#include "EngineCore/animation/geometryUtil.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace {

// Vectors shorter than float epsilon come back unchanged, so a zero vector stays zero instead of
// turning into NaN.
glm::vec2 normalise(const glm::vec2& v)
{
    const float len = glm::length(v);
    return len >= 1.1920929e-7f ? v / len : v;
}

// Velocity (0, 3) gives 90. A zero velocity gives atan2(0, 0), which is 0.
float headingDegrees(const glm::vec2& velocity)
{
    const glm::vec2 n = normalise(velocity);
    return radiansToDegrees(std::atan2(n.y, n.x));
}

// Replaces the previous oscillators. Each one starts at low plus draw/300 of the span; for
// example, a draw of 150 with bounds 0..1 starts at 0.5.
void makeScatteredOscillators(particleLifeOscillators& out, size_t count, float low, float high, float step)
{
    out.clear();
    for (size_t i = 0; i < count; ++i) {
        auto osc = std::make_unique<singleBounceValue>(low, high, step);
        osc->current = low + static_cast<float>(randomRange(0, 300)) * (high - low) / 300.f;
        out.push_back(std::move(osc));
    }
}

void stepLife(particleLifeOscillators& oscillators, size_t i, particleRecord& p)
{
    if (i < oscillators.size()) {
        oscillators[i]->step();
        p.life = oscillators[i]->getValue();
    }
}

} // namespace

// ---- swarm ----------------------------------------------------------------------

particleSystemSwarmAI::particleSystemSwarmAI(std::vector<particleRecord>& particles, float lifeStart, float lifeEnd,
                                             float lifeStep)
{
    for (particleRecord& p : particles) {
        p.angle = headingDegrees(p.velocity);
    }
    for (size_t i = 0; i < particles.size(); ++i) {
        auto osc = std::make_unique<singleBounceValue>(lifeStart, lifeEnd, lifeStep);
        // Each oscillator is pre-stepped a random number of times, so particles do not pulse in
        // step.
        const int phase = randomRange(0, 30);
        for (int k = 0; k < phase; ++k) {
            osc->step();
        }
        lifeOscillators.push_back(std::move(osc));
    }
}

void particleSystemSwarmAI::update(std::vector<particleRecord>& particles)
{
    // One flock heading, the normalised sum of all velocities, is shared by every particle in this
    // update.
    glm::vec2 heading(0.f);
    for (const particleRecord& p : particles) {
        heading += p.velocity;
    }
    heading = normalise(heading);

    // Squared distances avoid a square root. A neighbour exactly at the radius still counts.
    const float radiusSq = neighbourRadius * neighbourRadius;
    for (size_t i = 0; i < particles.size(); ++i) {
        particleRecord& p = particles[i];
        glm::vec2 s(0.f);
        for (size_t j = 0; j < particles.size(); ++j) {
            if (j == i) {
                continue;
            }
            const glm::vec2 d = particles[j].position - p.position;
            if (glm::dot(d, d) <= radiusSq) {
                s += normalise(d);
            }
        }
        // With no neighbours, or pulls that cancel exactly, s defaults to (1, 0), so a positive
        // separationWeight still pushes a lone particle toward -x.
        s = glm::dot(s, s) > 0.f ? normalise(s) : glm::vec2(1.f, 0.f);
        const glm::vec2 t = normalise(target - p.position);
        const glm::vec2 d = normalise(alignmentWeight * heading + targetWeight * t - separationWeight * s);
        const float a = degreesToRadians(p.angle);
        const glm::vec2 h(std::cos(a), std::sin(a));
        // The push is applied only when the desired direction is more than about 87° away from
        // perpendicular to the stored heading. Otherwise this particle gets no acceleration, no
        // new angle and no life step in this update.
        if (std::fabs(glm::dot(d, h)) > 0.05f) {
            p.acceleration += speed * d;
            // Uses the velocity as it stands; the acceleration added just above has not changed it
            // here.
            p.angle = headingDegrees(p.velocity);
            stepLife(lifeOscillators, i, p);
        }
    }
}

// ---- glow --------------------------------------------------------------------------

particleSystemGlowAI::particleSystemGlowAI(std::vector<particleRecord>& particles, float low, float high, float step)
{
    makeScatteredOscillators(lifeOscillators, particles.size(), low, high, step);
}

void particleSystemGlowAI::update(std::vector<particleRecord>& particles)
{
    for (size_t i = 0; i < particles.size(); ++i) {
        stepLife(lifeOscillators, i, particles[i]);
    }
}

// ---- wind noise ------------------------------------------------------------------------

particlesSystemWindNoiseAI::particlesSystemWindNoiseAI(const glm::vec2& boxLowIn, const glm::vec2& boxHighIn,
                                                       float amplitudeXIn, float frequencyXIn, float amplitudeYIn,
                                                       float frequencyYIn, float phaseSpeedXIn, float phaseSpeedYIn)
    : boxLow(boxLowIn),
      boxHigh(boxHighIn),
      amplitudeX(amplitudeXIn),
      amplitudeY(amplitudeYIn),
      frequencyX(frequencyXIn),
      frequencyY(frequencyYIn),
      phaseSpeedX(phaseSpeedXIn),
      phaseSpeedY(phaseSpeedYIn)
{
}

glm::vec2 particlesSystemWindNoiseAI::windForceAt(const glm::vec2& p) const
{
    // The sine argument is formed in single precision, the sine and the product
    // in double precision.
    const float argX = frequencyX * p.x + phaseX;
    const float argY = frequencyY * p.y + phaseY;
    float fx = static_cast<float>(static_cast<double>(amplitudeX) * std::sin(static_cast<double>(argX)));
    float fy = static_cast<float>(static_cast<double>(amplitudeY) * std::sin(static_cast<double>(argY)));
    // At or past an edge the sign is forced inward; for example, fx = 0.3 at p.x ≥ boxHigh.x
    // becomes -0.3. If both the high and low checks hold, the later low check wins.
    if (p.x >= boxHigh.x) {
        fx = -std::fabs(fx);
    }
    if (p.x <= boxLow.x) {
        fx = std::fabs(fx);
    }
    if (p.y >= boxHigh.y) {
        fy = -std::fabs(fy);
    }
    if (p.y <= boxLow.y) {
        fy = std::fabs(fy);
    }
    return {fx, fy};
}

void particlesSystemWindNoiseAI::update(std::vector<particleRecord>& particles)
{
    for (particleRecord& p : particles) {
        p.acceleration += windForceAt(p.position);
        // Damping is overwritten with 0.999 on every update, whatever it was before.
        p.damping = 0.999f;
    }
    // Phases advance only after the loop, so all particles in one update see the same phase.
    // Phases are never wrapped.
    phaseX += phaseSpeedX;
    phaseY += phaseSpeedY;
}

// ---- ellipse path -----------------------------------------------------------------------

particleSystemEllipsePathAI::particleSystemEllipsePathAI(std::vector<particleRecord>& particles,
                                                         const glm::vec2& centreIn, float radiusXIn, float radiusYIn)
    : centre(centreIn), radiusX(radiusXIn), radiusY(radiusYIn)
{
    particleAngles.reserve(particles.size());
    for (particleRecord& p : particles) {
        // Whole degrees 0..359, converted to radians.
        const float a = degreesToRadians(static_cast<float>(randomRange(0, 359)));
        particleAngles.push_back(a);
        placeParticle(p, a);
    }
}

void particleSystemEllipsePathAI::enableGlow(float low, float high, float step)
{
    // One oscillator per stored angle, so the count follows the particle count at construction.
    makeScatteredOscillators(lifeOscillators, particleAngles.size(), low, high, step);
    lifeOscillation = true;
}

void particleSystemEllipsePathAI::placeParticle(particleRecord& p, float angle) const
{
    p.position = glm::vec2(centre.x + radiusX * std::cos(angle), centre.y + radiusY * std::sin(angle));
    p.previous = p.position;
    p.velocity = glm::vec2(0.f);
    p.angle = radiansToDegrees(angle);
}

void particleSystemEllipsePathAI::update(std::vector<particleRecord>& particles)
{
    // Particles beyond the stored angles are left untouched.
    const size_t count = std::min(particles.size(), particleAngles.size());
    for (size_t i = 0; i < count; ++i) {
        particleAngles[i] += angularStep;
        placeParticle(particles[i], particleAngles[i]);
        if (lifeOscillation) {
            stepLife(lifeOscillators, i, particles[i]);
        }
    }
}

// ---- centripetal -------------------------------------------------------------------------

particleSystemCentripetalAI::particleSystemCentripetalAI(const glm::vec2& centreIn, float strengthIn)
    : centre(centreIn), strength(strengthIn)
{
}

void particleSystemCentripetalAI::update(std::vector<particleRecord>& particles)
{
    for (particleRecord& p : particles) {
        const glm::vec2 d = centre - p.position;
        const float q = glm::dot(d, d);
        const glm::vec2 u = normalise(d);
        if (q > 0.f) {
            // With strength 1000, a distance of 2 (q = 4) gives 250; a distance of 10 gives 10,
            // which is raised to minimumPull 200. A particle exactly at the centre gets no pull,
            // because u and q are both zero.
            p.acceleration += std::max(minimumPull, strength / q) * u;
        }
        if (fadeByDistance) {
            // With fadeConstant 1000, a distance of 50 (q = 2500) gives life 0.4. Closer than
            // about 31.6, life stays 1.
            p.life = q == 0.f ? 1.f : std::min(1.f, fadeConstant / q);
        }
    }
}
