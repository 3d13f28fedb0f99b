#pragma once
// Two-dimensional position-based dynamics: a flat particle array, constraints
// projected several times per step in a fixed shuffled order, pins applied once
// after the projection, and shape-matched particle bodies updated after each
// step. Units are the owner's (the soft-body motor works in mesh units and
// seconds).

#include <glm/vec2.hpp>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace pPhysics {

class particleBody;

struct particle {
    glm::vec2 restPosition{0.f, 0.f};
    glm::vec2 position{0.f, 0.f};
    // constraints move this one during a step
    glm::vec2 predicted{0.f, 0.f};
    glm::vec2 previous{0.f, 0.f};
    // units per second
    glm::vec2 velocity{0.f, 0.f};
    // 1 for a free particle, 0 once a pin has held it
    float inverseMass = 1.f;

    particle() = default;
    explicit particle(const glm::vec2& p) : restPosition(p), position(p) {}
};

class baseConstraint {
public:
    virtual ~baseConstraint() = default;
    virtual void solve() {}

    // user stiffness in [0, 1]
    float stiffness = 0.f;
    // per-pass stiffness so that all passes together give `stiffness`
    float iterationStiffness = 0.f;
    // point into the solver's particle array
    std::vector<particle*> particles;
};

class springConstraint : public baseConstraint {
public:
    springConstraint(particle* a, particle* b);
    void solve() override;

    // Averaged variant: the corrected points without the per-pass stiffness.
    void computeCorrections();
    void setRestLength(const glm::vec2& a, const glm::vec2& b);
    void resetRestLength();

    float restLength = 0.f;
    glm::vec2 correction1{0.f, 0.f};
    glm::vec2 correction2{0.f, 0.f};
};

class posConstraint : public baseConstraint {
public:
    posConstraint(particle* p, const glm::vec2& targetIn);
    void solve() override;

    glm::vec2 target;
};

// Keeps the third particle at a fixed signed distance from the line through
// the first two; its stiffness is not applied.
class altitudeConstraint : public baseConstraint {
public:
    altitudeConstraint(particle* a, particle* b, particle* c);
    void solve() override;

    glm::vec2 restA, restB, restC;
    // (along, across) of c in the frame of a -> b; across > 0 left of a -> b
    glm::vec2 restAltitude{0.f, 0.f};
};

// (along, across) of c in the frame of the segment a -> b.
glm::vec2 computeAltitude(const glm::vec2& a, const glm::vec2& b, const glm::vec2& c);

// The minimal-standard generator (x <- 48271 x mod 2^31 - 1) and the bit draw
// the constraint shuffle uses; written out so the order never depends on the
// standard library.
class shuffleGenerator {
public:
    explicit shuffleGenerator(uint32_t seed) : state(seed % 2147483647u == 0 ? 1u : seed % 2147483647u) {}
    uint32_t next();
    // uniform in [0, range - 1]; range >= 1 and below 2^30
    uint32_t draw(uint32_t range);

private:
    uint32_t state;
};

class solver {
public:
    solver();
    ~solver();
    solver(const solver&) = delete;
    solver& operator=(const solver&) = delete;

    void clear();
    std::vector<particle>& getParticles() { return particles; }
    // The solver owns what it is given.
    void addConstraint(baseConstraint* c);
    void addPosConstraint(baseConstraint* c);
    void addParticleBody(particleBody* body);
    void addParticleImpulse(float scale, int particleIndex, const glm::vec2& direction);

    void prepare();
    // dt > 0, seconds
    void step(float dt);
    void averageSpringCorrections();

    // velocity factor per step
    float damping = 0.99f;
    std::vector<particle> particles;
    std::vector<baseConstraint*> finalConstraints;
    std::vector<baseConstraint*> constraints;
    std::unordered_map<int, std::vector<baseConstraint*>> particleConstraints;
    std::vector<int> order;
    std::vector<particleBody*> bodies;
    // units per second squared
    glm::vec2 gravity{0.f, -100.f};
    int iterations = 20;
};

} // namespace pPhysics
