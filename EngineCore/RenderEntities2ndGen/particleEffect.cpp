/*
 * Builds particle effects from a particleEffectDesc. createParticleEffect makes a
 * basicParticlesBody, seeds its particles' start values from the description's ranges, hands the
 * body to the body manager, and only then creates the render entity that draws that body.
 * relaunchParticleEffect seeds an existing body's particle system again from the same kind of
 * description. particleEffectDescFromRequest copies a lower-layer request into a description, and
 * installParticleEffectFactory registers a factory that chains the two.
 */
#include "EngineCore/RenderEntities2ndGen/particleEffect.h"

#include "EngineCore/RenderEntities2ndGen/basicParticlesRenderEntity.h"
#include "EngineCore/physics/basicParticlesBody.h"
#include "EngineCore/physics/bodyManager.h"
#include "EngineCore/render/particleEffectRequest.h"
#include "EngineCore/render/renderManager.h"

#include <iostream>
#include <memory>

namespace {
// Start positions are drawn from a 50 x 50 lattice over the start box, sizes
// and spins in 10 steps, speeds in 100.
constexpr int kLatticeSteps = 50;
constexpr int kValueSteps = 10;
constexpr int kSpeedSteps = 100;
} // namespace

std::pair<basicParticlesBody*, basicParticlesRenderEntity*> createParticleEffect(const particleEffectDesc& desc,
                                                                                 bool addAfterPass)
{
    if (!desc.bodies || !desc.renderer) {
        std::cout << "createParticleEffect() - ERROR! The effect has no body manager or render manager." << std::endl;
        return {nullptr, nullptr};
    }
    // The body is created at the origin with angle 0; where the particles start comes from the
    // start box set below, not from the body's position.
    auto body = std::make_unique<basicParticlesBody>(desc.particleBodyKind, desc.particleCount, glm::vec2(0.f), 0.f);
    particleSystem* system = body->getParticleSystem();
    // Without a force manager, the system's forces and forceScale keep whatever values the body
    // gave them.
    if (desc.forces) {
        system->forces = desc.forces;
        system->forceScale = 1.f;
    }
    // relaunchParticleEffect repeats these randomizations on the system with the boolean set to
    // true, where creation passes false.
    system->randomizeExtraValue(kValueSteps, false, desc.swirlMin, desc.swirlMax);
    system->randomizeAngularVelocity(kValueSteps, false, desc.angularVelocityMin, desc.angularVelocityMax);
    system->orientToVelocity = desc.orientToVelocity;

    // Both halves are the same value, so the start box is a square. For example, position (100,
    // 50) with half size 5 gives the corners (95, 45) and (105, 55).
    const glm::vec2 half(desc.startBoxHalfSize);
    body->setParticleLife(desc.life, desc.lifeChange);
    body->setRandomParticlePositions(kLatticeSteps, kLatticeSteps, desc.position - half, desc.position + half);
    body->setRandomParticleSizes(kValueSteps, desc.sizeMin, desc.sizeMax);
    // The direction casts drop any fraction, so 12.7 degrees becomes 12. The speeds are passed max
    // first, then min.
    body->setRandomParticleVelocities(static_cast<int>(desc.directionMin), static_cast<int>(desc.directionMax),
                                      kSpeedSteps, desc.maxSpeed, desc.minSpeed);
    body->setParticleSizeGrowth(desc.sizeGrowth);

    // Ownership passes to the body manager here. The raw pointer is still needed for the entity
    // and for the return value.
    basicParticlesBody* bodyPtr = body.release();
    desc.bodies->addBody(bodyPtr);

    auto entity = std::make_unique<basicParticlesRenderEntity>(bodyPtr, desc.texture, desc.program, 10.f, 10.f);
    entity->replacementProgram = desc.replacementProgram;
    entity->colour = glm::vec3(desc.colour[0], desc.colour[1], desc.colour[2]);
    entity->renderLayer = desc.renderLayer;
    entity->useCamera = desc.cameraFlag;
    entity->ownMatrix = desc.ownMatrix;
    // The matrix is copied only when ownMatrix is set; otherwise the entity keeps its own matrix.
    if (desc.ownMatrix)
        matrixCopy(desc.matrix, entity->matrix);
    // The entity is moved into the render manager, and the pointer it returns is cast back to the
    // particle entity type for the caller.
    auto* entityPtr =
        static_cast<basicParticlesRenderEntity*>(desc.renderer->addRenderEntity(std::move(entity), addAfterPass));
    return {bodyPtr, entityPtr};
}

void relaunchParticleEffect(const particleEffectDesc& desc, basicParticlesBody* body)
{
    // A null body makes this a no-op. Forces, orientToVelocity, colour and the entity are not
    // touched by a relaunch.
    if (!body)
        return;
    particleSystem* system = body->getParticleSystem();
    const glm::vec2 half(desc.startBoxHalfSize);
    system->randomizeExtraValue(kValueSteps, true, desc.swirlMin, desc.swirlMax);
    system->randomizeAngularVelocity(kValueSteps, true, desc.angularVelocityMin, desc.angularVelocityMax);
    system->randomizePositions(kLatticeSteps, kLatticeSteps, true, desc.position - half, desc.position + half);
    system->randomizeSize(kValueSteps, true, desc.sizeMin, desc.sizeMax);
    system->launchRandom(static_cast<int>(desc.directionMin), static_cast<int>(desc.directionMax), kSpeedSteps, true,
                         desc.maxSpeed);
    system->setSizeDelta(true, desc.sizeGrowth);
    system->setAlphaAndDelta(true, desc.life, desc.lifeChange);
}

// Field for field, except that request.renders becomes renderer and the colour's r, g, b become
// the array. addAfterPass is not stored in the description; the factory passes it separately.
particleEffectDesc particleEffectDescFromRequest(const particleEffectRequest& request)
{
    particleEffectDesc desc;
    desc.position = request.position;
    desc.forces = request.forces;
    desc.swirlMin = request.swirlMin;
    desc.swirlMax = request.swirlMax;
    desc.angularVelocityMin = request.angularVelocityMin;
    desc.angularVelocityMax = request.angularVelocityMax;
    desc.startBoxHalfSize = request.startBoxHalfSize;
    desc.life = request.life;
    desc.lifeChange = request.lifeChange;
    desc.sizeMin = request.sizeMin;
    desc.sizeMax = request.sizeMax;
    desc.sizeGrowth = request.sizeGrowth;
    desc.directionMin = request.directionMin;
    desc.directionMax = request.directionMax;
    desc.maxSpeed = request.maxSpeed;
    desc.minSpeed = request.minSpeed;
    desc.colour[0] = request.colour.r;
    desc.colour[1] = request.colour.g;
    desc.colour[2] = request.colour.b;
    desc.program = request.program;
    desc.replacementProgram = request.replacementProgram;
    desc.bodies = request.bodies;
    desc.renderer = request.renders;
    desc.texture = request.texture;
    desc.renderLayer = request.renderLayer;
    desc.particleBodyKind = request.particleBodyKind;
    desc.particleCount = request.particleCount;
    desc.cameraFlag = request.cameraFlag;
    desc.orientToVelocity = request.orientToVelocity;
    desc.ownMatrix = request.ownMatrix;
    desc.matrix = request.matrix;
    return desc;
}

// The factory reports success only when a body was made. The returned pointers are dropped, and
// the effect lives on inside the body and render managers.
void installParticleEffectFactory()
{
    setParticleEffectFactory([](const particleEffectRequest& request) {
        const auto made = createParticleEffect(particleEffectDescFromRequest(request), request.addAfterPass);
        return made.first != nullptr;
    });
}

