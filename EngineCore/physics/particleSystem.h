#pragma once
// The CPU particle system behind every particle effect: a fixed array of
// particle records stepped by position Verlet integration, optional external
// forces, an optional owned behaviour that steers the particles, and
// randomisers that give all particles, or only the dead ones, new values.
// It sits with the physics because particle bodies own and step one; the game
// layer's behaviours derive from particleSystemBaseAI.

#include <glm/vec2.hpp>

#include <cstdint>
#include <memory>
#include <vector>

class forceManager;

// Twenty 32-bit values in this order (the drawing and the effects read them by
// field). A particle is alive while life > 0.01.
struct particleRecord {
    float mass = 1.f;
    glm::vec2 position{0.f, 0.f};
    glm::vec2 previous{0.f, 0.f};
    // displacement of the last step
    glm::vec2 velocity{0.f, 0.f};
    // constant velocity added every step, scaled by the time step
    glm::vec2 drift{0.f, 0.f};
    // force sum / mass, recomputed every step
    glm::vec2 acceleration{0.f, 0.f};
    // degrees
    float angle = 0.f;
    // degrees per unit of the time step
    float angularVelocity = 0.f;
    float size = 1.f;
    float sizeChange = 0.f;
    // steps lived
    int32_t age = 0;
    // opacity in the drawing; never below 0
    float life = 1.f;
    float lifeChange = 0.f;
    // strength of a force perpendicular to the velocity, per unit of mass
    float swirl = 0.f;
    // multiplies the step displacement
    float damping = 1.f;
};
static_assert(sizeof(particleRecord) == 20 * 4, "a particle record is twenty 32-bit values");

// Steers the particles of one system; called once per step after the
// accelerations are cleared and before the forces are added.
class particleSystemBaseAI {
public:
    virtual ~particleSystemBaseAI() = default;
    virtual void update(std::vector<particleRecord>& particles) {}
};

class particleSystem {
public:
    // forcesIn: not owned, may be null
    particleSystem(int count, forceManager* forcesIn);
    virtual ~particleSystem() = default;

    void update(float dt);
    std::vector<particleRecord>& getParticles() { return particles; }
    bool allDead() const;
    // (0, 0) for a system without particles
    glm::vec2 getCenter() const;

    // The only-dead variants change only particles with life <= 0.01.
    void randomizePositions(int columns, int rows, bool onlyDead, const glm::vec2& lower, const glm::vec2& upper);
    void randomizeSize(int steps, bool onlyDead, float minValue, float maxValue);
    void setSizeDelta(bool onlyDead, float value);
    // The launch moves the position only (by 1/30 of the velocity), so the next
    // step carries it as velocity. speedSteps > 0.
    void launchRandom(int minDegrees, int maxDegrees, int speedSteps, bool onlyDead, float speedScale);
    void setDrift(const glm::vec2& drift, bool onlyDead);
    void setAlphaAndDelta(bool onlyDead, float life, float lifeChange);
    void randomizeLife(int steps, bool onlyDead, float minValue, float maxValue);
    void randomizeAngle(int steps, bool onlyDead, float minValue, float maxValue);
    void randomizeAngularVelocity(int steps, bool onlyDead, float minValue, float maxValue);
    void randomizeExtraValue(int steps, bool onlyDead, float minValue, float maxValue);

    // Takes ownership.
    void setBehaviour(particleSystemBaseAI* ai) { behaviour.reset(ai); }
    particleSystemBaseAI* getBehaviour() { return behaviour.get(); }

    float forceScale = 1.f;
    forceManager* forces;
    std::vector<particleRecord> particles;
    std::unique_ptr<particleSystemBaseAI> behaviour;
    bool orientToVelocity = false;

private:
    static bool isDead(const particleRecord& p) { return p.life <= 0.01f; }
};
