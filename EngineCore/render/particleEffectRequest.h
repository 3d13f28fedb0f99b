#pragma once
// What an effect entity or a game operation asks of the particle effect
// factory: one particle body with its render entity, described by the values
// below. The factory belongs to the particle effects, which register it here
// once; code that raises effects only fills a request, so it needs nothing of
// the particle code itself.

#include "EngineCore/render/renderMatrix.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <functional>

class bodyManager;
class forceManager;
class renderManager;
class shaderProgram;
class textureObject;

// The defaults are the values every effect of the engine uses unless it says
// otherwise (swirl 100 to 200, life 1, white, body kind 0, no turning to the
// velocity, drawn with the camera, added after the pass).
struct particleEffectRequest {
    glm::vec2 position = glm::vec2(0.f);
    // Not owned; null: no forces.
    forceManager* forces = nullptr;
    float swirlMin = 100.f;
    float swirlMax = 200.f;
    float angularVelocityMin = 0.f;
    float angularVelocityMax = 0.f;
    float startBoxHalfSize = 0.f;
    float life = 1.f;
    float lifeChange = 0.f;
    float sizeMin = 0.f;
    float sizeMax = 0.f;
    float sizeGrowth = 0.f;
    // degrees
    float directionMin = 0.f;
    float directionMax = 0.f;
    float maxSpeed = 0.f;
    float minSpeed = 0.f;
    glm::vec3 colour = glm::vec3(1.f);
    shaderProgram* program = nullptr;
    shaderProgram* replacementProgram = nullptr;
    textureObject* texture = nullptr;
    bodyManager* bodies = nullptr;
    renderManager* renders = nullptr;
    int renderLayer = 0;
    int particleBodyKind = 0;
    int particleCount = 0;
    bool cameraFlag = true;
    bool ownMatrix = false;
    esMatrix matrix{};
    bool orientToVelocity = false;
    // The entity joins the render manager after the pass being drawn.
    bool addAfterPass = true;
};

using particleEffectFactory = std::function<bool(const particleEffectRequest&)>;

// Replaces the process's factory (an empty one removes it). Safe from any thread.
void setParticleEffectFactory(particleEffectFactory factory);
// Hands the request to the factory; false when none is registered (said once
// per process) or the factory refused it.
bool requestParticleEffect(const particleEffectRequest& request);
