#pragma once
// Particle effects: a description that createParticleEffect turns into a
// particle body registered with a body manager and its particle render entity
// added to a render manager.

#include "EngineCore/render/renderMatrix.h"

#include <glm/vec2.hpp>

#include <utility>

class basicParticlesBody;
class basicParticlesRenderEntity;
class bodyManager;
class forceManager;
class renderManager;
class shaderProgram;
class textureObject;

struct particleEffectDesc {
    // centre of the start box
    glm::vec2 position{0.f, 0.f};
    // not owned; may be null
    forceManager* forces = nullptr;
    float swirlMin = 0.f;
    float swirlMax = 0.f;
    // degrees per unit of the time step
    float angularVelocityMin = 0.f;
    float angularVelocityMax = 0.f;
    // particles start inside position +- this
    float startBoxHalfSize = 0.f;
    float life = 1.f;
    float lifeChange = 0.f;
    float sizeMin = 1.f;
    float sizeMax = 1.f;
    float sizeGrowth = 0.f;
    // launch directions in degrees; the fractions are dropped
    float directionMin = 0.f;
    float directionMax = 360.f;
    float maxSpeed = 0.f;
    float minSpeed = 0.f;
    float colour[3] = {1.f, 1.f, 1.f};
    shaderProgram* program = nullptr;
    // replaces the entity's program when set
    shaderProgram* replacementProgram = nullptr;
    bodyManager* bodies = nullptr;
    renderManager* renderer = nullptr;
    textureObject* texture = nullptr;
    int renderLayer = 0;
    int particleBodyKind = 0;
    int particleCount = 0;
    // the entity's useCamera
    bool cameraFlag = true;
    bool orientToVelocity = false;
    // the entity's ownMatrix; matrix is copied in when set
    bool ownMatrix = false;
    esMatrix matrix{};
};

// A new body (owned by the description's body manager) and its entity (owned
// by its render manager; joins after the running pass with addAfterPass).
// Both null, with an error printed, without a body or render manager.
std::pair<basicParticlesBody*, basicParticlesRenderEntity*> createParticleEffect(const particleEffectDesc& desc,
                                                                                 bool addAfterPass);
// Launches the body's dead particles again from the description.
void relaunchParticleEffect(const particleEffectDesc& desc, basicParticlesBody* body);

struct particleEffectRequest;
// The description of an effect the lower layers asked for (transitions, title
// displays, game effects), field for field.
particleEffectDesc particleEffectDescFromRequest(const particleEffectRequest& request);
// Makes this module the process's particle effect factory: requests become
// effects through createParticleEffect. Idempotent.
void installParticleEffectFactory();

