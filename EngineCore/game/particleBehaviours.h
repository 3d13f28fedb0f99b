#pragma once
// Behaviours that steer the particles of one particleSystem: swarm, glow, wind
// noise, ellipse path and centripetal pull. The system owns its behaviour and
// calls it once per step after clearing the accelerations.

#include "EngineCore/game/particleSystem.h"

#include "EngineCore/animation/engineUtil.h"

#include <glm/vec2.hpp>

#include <memory>
#include <vector>

// A life value per particle, moving between two bounds and turning at each.
using particleLifeOscillators = std::vector<std::unique_ptr<singleBounceValue>>;

class particleSystemSwarmAI : public particleSystemBaseAI {
public:
    // Points every particle along its velocity and starts the life oscillators
    // at scattered phases. The owner sets the weights and the target before the
    // first update.
    particleSystemSwarmAI(std::vector<particleRecord>& particles, float lifeStart, float lifeEnd, float lifeStep);
    void update(std::vector<particleRecord>& particles) override;

    float alignmentWeight = 0.f;
    float targetWeight = 0.f;
    glm::vec2 target{0.f, 0.f};
    // acceleration along the chosen direction
    float speed = 100.f;
    float neighbourRadius = 5.f;
    float separationWeight = 0.f;
    particleLifeOscillators lifeOscillators;
};

class particleSystemGlowAI : public particleSystemBaseAI {
public:
    particleSystemGlowAI(std::vector<particleRecord>& particles, float low, float high, float step);
    void update(std::vector<particleRecord>& particles) override;

    particleLifeOscillators lifeOscillators;
};

class particlesSystemWindNoiseAI : public particleSystemBaseAI {
public:
    particlesSystemWindNoiseAI(const glm::vec2& boxLowIn, const glm::vec2& boxHighIn, float amplitudeXIn,
                               float frequencyXIn, float amplitudeYIn, float frequencyYIn, float phaseSpeedXIn,
                               float phaseSpeedYIn);
    // Sine noise that always points back inside the box at its edges.
    glm::vec2 windForceAt(const glm::vec2& p) const;
    void update(std::vector<particleRecord>& particles) override;

    glm::vec2 boxLow;
    glm::vec2 boxHigh;
    float amplitudeX, amplitudeY;
    float frequencyX, frequencyY;
    float phaseSpeedX, phaseSpeedY;
    float phaseX = 0.f;
    float phaseY = 0.f;
};

class particleSystemEllipsePathAI : public particleSystemBaseAI {
public:
    // Places every particle at a random whole degree of the ellipse.
    particleSystemEllipsePathAI(std::vector<particleRecord>& particles, const glm::vec2& centreIn, float radiusXIn,
                                float radiusYIn);
    void enableGlow(float low, float high, float step);
    // angle in radians; the particle rests there (previous = position)
    void placeParticle(particleRecord& p, float angle) const;
    void update(std::vector<particleRecord>& particles) override;

    glm::vec2 centre;
    float radiusX, radiusY;
    // radians per update
    float angularStep = 0.0030461741f;
    std::vector<float> particleAngles;
    bool lifeOscillation = false;
    particleLifeOscillators lifeOscillators;
};

class particleSystemCentripetalAI : public particleSystemBaseAI {
public:
    particleSystemCentripetalAI(const glm::vec2& centreIn, float strengthIn);
    // pull = max(minimumPull, strength / squared distance) toward the centre
    void update(std::vector<particleRecord>& particles) override;

    glm::vec2 centre;
    float strength;
    float minimumPull = 200.f;
    float fadeConstant = 1000.f;
    bool fadeByDistance = false;
};
