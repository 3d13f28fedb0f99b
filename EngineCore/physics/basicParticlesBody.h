#pragma once
// A game body without Box2D bodies: it owns a particle system, steps it once per
// world sub-step and flags itself for removal when its particles are spent.

#include "EngineCore/physics/baseBody.h"
#include "EngineCore/physics/particleSystem.h"

#include <memory>

class singleBounceValue;

class basicParticlesBody : public baseBody {
public:
    basicParticlesBody(int groupIn, int particleCount, const glm::vec2& startPosition, float angleIn);
    ~basicParticlesBody() override;

    float getWidth() override { return 0.f; }
    float getHeight() override { return 0.f; }
    void update() override;
    int getBodyKind() override { return 6; }

    particleSystem* getParticleSystem() { return system.get(); }

    // (columns, rows) lattice in the box; position and previous position
    void setRandomParticlePositions(int columns, int rows, const glm::vec2& minCorner, const glm::vec2& maxCorner);
    // Directions in whole degrees [a, b); the displacement speed * time step is
    // added to the position only, so the next step turns it into a velocity.
    void setRandomParticleVelocities(int minDegrees, int maxDegrees, int speedSteps, float speedScale,
                                     float minSpeed);
    void setRandomParticleSizes(int steps, float minValue, float maxValue);
    void setParticleSizeGrowth(float value);
    void setParticleLife(float life, float lifeChange);
    void setRandomParticleLives(int steps, float minValue, float maxValue);
    void setRandomParticleSpins(int steps, float minValue, float maxValue);
    void setRandomParticleAngles(int steps, float minValue, float maxValue);
    void setParticleVelocity(const glm::vec2& velocity);
    // drift = direction * k, k a random integer in [a, b)
    void setRandomParticleVelocityScale(const glm::vec2& direction, int a, int b);
    // no particle has life above 0
    bool allParticlesDead() const;
    // the first particle within the square of half size h around the point
    bool findParticleNear(const glm::vec2& point, float h, glm::vec2& found) const;
    // Takes ownership of the pulse value.
    void setPulseValue(singleBounceValue* value);

    std::unique_ptr<particleSystem> system;
    bool wrapParticles = false;
    glm::vec2 wrapMin{0.f, 0.f};
    glm::vec2 wrapMax{0.f, 0.f};
    float wrapMargin = 0.f;
    // -1: unlimited
    int lifetimeSteps = -1;
    int stepsLived = 0;
    std::unique_ptr<singleBounceValue> pulseValue;
    // not owned; this body ends when it is gone or flagged for removal
    baseBody* followBody = nullptr;
    bool finishWhenAllDead = true;

private:
    void wrap();
};
