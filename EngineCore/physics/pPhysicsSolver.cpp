/*
 * Runs position-based dynamics. step predicts positions from gravity and damped velocity, projects
 * constraints iterations times in the shuffled order, applies the final constraints once, then
 * derives velocities and lets each body pull its particles. prepare must run after particles and
 * constraints are added and before stepping, since it builds order and the per-particle lists.
 * Constraints hold raw pointers into particles, so the vector must not reallocate once they exist.
 */
#include "EngineCore/physics/pPhysicsSolver.h"

#include "EngineCore/physics/pPhysicsParticleBody.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

namespace pPhysics {

// ---- constraints ------------------------------------------------------------

springConstraint::springConstraint(particle* a, particle* b)
{
    particles = {a, b};
    restLength = glm::length(b->position - a->position);
}

void springConstraint::solve()
{
    particle* a = particles[0];
    particle* b = particles[1];
    glm::vec2 d = a->predicted - b->predicted;
    float len = glm::length(d);
    float error = len - restLength;
    // Half the error per endpoint, not divided by the inverse-mass sum: a pinned
    // endpoint takes nothing and the free one still moves only half.
    glm::vec2 c = (d / len) * error * iterationStiffness * 0.5f;
    a->predicted -= a->inverseMass * c;
    b->predicted += b->inverseMass * c;
}

void springConstraint::computeCorrections()
{
    particle* a = particles[0];
    particle* b = particles[1];
    glm::vec2 d = a->predicted - b->predicted;
    float len = glm::length(d);
    glm::vec2 c = (d / len) * (len - restLength) * 0.5f;
    // Stores corrected positions instead of moving particles; averageSpringCorrections combines
    // them.
    correction1 = a->predicted - a->inverseMass * c;
    correction2 = b->predicted + b->inverseMass * c;
}

void springConstraint::setRestLength(const glm::vec2& a, const glm::vec2& b)
{
    restLength = glm::length(b - a);
}

void springConstraint::resetRestLength()
{
    restLength = glm::length(particles[1]->position - particles[0]->position);
}

posConstraint::posConstraint(particle* p, const glm::vec2& targetIn) : target(targetIn)
{
    particles = {p};
}

void posConstraint::solve()
{
    particles[0]->predicted = target;
    // This also zeroes the inverse mass, so constraints in later steps leave the particle in place
    // until prepare resets it.
    particles[0]->inverseMass = 0.f;
}

glm::vec2 computeAltitude(const glm::vec2& a, const glm::vec2& b, const glm::vec2& c)
{
    glm::vec2 u = glm::normalize(b - a);
    glm::vec2 d = c - a;
    // The second component is the cross product of u and d: a = (0, 0), b = (2, 0), c = (1, 3)
    // gives (1, 3).
    return {u.x * d.x + u.y * d.y, u.x * d.y - u.y * d.x};
}

altitudeConstraint::altitudeConstraint(particle* a, particle* b, particle* c)
    : restA(a->position), restB(b->position), restC(c->position)
{
    particles = {a, b, c};
    restAltitude = computeAltitude(restA, restB, restC);
}

void altitudeConstraint::solve()
{
    particle* a = particles[0];
    particle* b = particles[1];
    particle* c = particles[2];
    glm::vec2 n = glm::normalize(b->predicted - a->predicted);
    glm::vec2 m(-n.y, n.x);
    // Only the across component is held. Worked example: rest across 3 and current across 4 give
    // error 1, so c moves 0.5 back and a and b move 0.5 forward, closing the gap when all are
    // free.
    float error = glm::dot(c->predicted - a->predicted, m) - restAltitude.y;
    c->predicted -= m * (c->inverseMass * 0.5f * error);
    a->predicted += m * (a->inverseMass * 0.5f * error);
    b->predicted += m * (b->inverseMass * 0.5f * error);
}

// ---- shuffle generator ----------------------------------------------------------

uint32_t shuffleGenerator::next()
{
    // The 64-bit product cannot overflow, and the state stays in [1, 2^31 - 2] for the
    // constructor's non-zero seed.
    state = static_cast<uint32_t>((static_cast<uint64_t>(state) * 48271u) % 2147483647u);
    return state;
}

uint32_t shuffleGenerator::draw(uint32_t range)
{
    // w = ceil(log2 range) bits from one draw of the 2^31 - 2 possible values,
    // rejecting the top values that do not fill a whole block of 2^w.
    int w = 0;
    while ((uint64_t(1) << w) < range) {
        ++w;
    }
    const uint64_t block = uint64_t(1) << w;
    const uint64_t generatorRange = 2147483646u;
    const uint64_t limit = (generatorRange / block) * block;
    for (;;) {
        uint64_t u;
        do {
            u = next() - 1u;
        } while (u >= limit);
        // Worked example for range 5: w = 3, block 8, limit 2147483640; v is u mod 8, and 5, 6 and
        // 7 are redrawn. Range 1 gives block 1 and returns 0 at once.
        uint64_t v = u % block;
        if (v < range) {
            return static_cast<uint32_t>(v);
        }
    }
}

// ---- solver ---------------------------------------------------------------------

solver::solver() = default;

solver::~solver()
{
    clear();
}

void solver::clear()
{
    particles.clear();
    for (baseConstraint* c : constraints) {
        delete c;
    }
    for (baseConstraint* c : finalConstraints) {
        delete c;
    }
    for (particleBody* b : bodies) {
        delete b;
    }
    constraints.clear();
    finalConstraints.clear();
    bodies.clear();
    particleConstraints.clear();
    order.clear();
}

void solver::addConstraint(baseConstraint* c)
{
    constraints.push_back(c);
}

void solver::addPosConstraint(baseConstraint* c)
{
    finalConstraints.push_back(c);
}

void solver::addParticleBody(particleBody* body)
{
    bodies.push_back(body);
}

void solver::addParticleImpulse(float scale, int particleIndex, const glm::vec2& direction)
{
    particles[particleIndex].velocity += direction * scale;
}

void solver::prepare()
{
    for (particle& p : particles) {
        // Clears impulses added earlier and restores the inverse mass that pins zeroed.
        p.velocity = glm::vec2(0.f);
        p.inverseMass = 1.f;
    }

    particleConstraints.clear();
    std::unordered_map<const particle*, int> indexOf;
    indexOf.reserve(particles.size());
    for (size_t i = 0; i < particles.size(); ++i) {
        indexOf[&particles[i]] = static_cast<int>(i);
        particleConstraints[static_cast<int>(i)];
    }
    for (baseConstraint* c : constraints) {
        if (!c) {
            continue;
        }
        // A constraint lists a particle once per occurrence; it is recorded once.
        std::vector<int> seen;
        for (particle* p : c->particles) {
            auto it = indexOf.find(p);
            if (it == indexOf.end() || std::find(seen.begin(), seen.end(), it->second) != seen.end()) {
                continue;
            }
            seen.push_back(it->second);
            particleConstraints[it->second].push_back(c);
        }
    }

    const int n = static_cast<int>(constraints.size());
    order.resize(n);
    for (int i = 0; i < n; ++i) {
        order[i] = i;
    }
    shuffleGenerator gen(123);
    // The seed is fixed, so the same constraint count always yields the same order; j = 0 keeps
    // slot i.
    for (int i = 0; i + 1 < n; ++i) {
        int j = static_cast<int>(gen.draw(static_cast<uint32_t>(n - i)));
        if (j != 0) {
            std::swap(order[i], order[i + j]);
        }
    }
}

void solver::step(float dt)
{
    for (particle& p : particles) {
        p.velocity += gravity * dt;
        p.velocity *= damping;
        p.predicted = p.position + p.velocity * dt;
    }

    const float exponent = 1.f / static_cast<float>(iterations);
    for (baseConstraint* c : constraints) {
        // Worked example: stiffness 0.5 over 20 passes gives about 0.034 per pass, and 20 such
        // passes leave half the error.
        c->iterationStiffness = 1.f - std::pow(1.f - c->stiffness, exponent);
    }

    for (int pass = 0; pass < iterations; ++pass) {
        // Constraints added after prepare are missing from order and never solved.
        for (int index : order) {
            constraints[index]->solve();
        }
    }

    for (baseConstraint* c : finalConstraints) {
        c->solve();
    }

    for (particle& p : particles) {
        p.previous = p.position;
        // Velocity comes from the corrected displacement, so a pin's jump becomes velocity too.
        p.velocity = (p.predicted - p.position) / dt;
        p.position = p.predicted;
    }

    for (particleBody* body : bodies) {
        body->update(dt);
    }
}

void solver::averageSpringCorrections()
{
    // Relies on particleConstraints from prepare; step does not call this.
    for (baseConstraint* c : constraints) {
        if (auto* s = dynamic_cast<springConstraint*>(c)) {
            s->computeCorrections();
        }
    }
    for (size_t i = 0; i < particles.size(); ++i) {
        auto it = particleConstraints.find(static_cast<int>(i));
        if (it == particleConstraints.end() || it->second.empty()) {
            continue;
        }
        particle* p = &particles[i];
        glm::vec2 sum(0.f);
        for (baseConstraint* c : it->second) {
            auto* s = dynamic_cast<springConstraint*>(c);
            if (!s) {
                continue;
            }
            if (s->particles[0] == p) {
                sum += s->correction1;
            } else if (s->particles[1] == p) {
                sum += s->correction2;
            }
        }
        // The divisor counts every constraint recorded for the particle, of any type, while only
        // springs add to sum.
        p->predicted = sum / static_cast<float>(it->second.size());
    }
}

} // namespace pPhysics
