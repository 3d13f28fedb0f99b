/*
 * Builds the token's render entity and steers it each update. The constructor makes a two-layer
 * entity, hands it to the game's render manager and keeps only a raw pointer to it. Each update
 * accelerates the motion point straight at the target and copies its position onto that entity.
 * The destructor only sets the entity's removal flag, so the render manager does the deletion.
 */
#include "EngineCore/game/basicGameScoreToken.h"

#include "EngineCore/RenderEntities2ndGen/renderLayersTextureEntity.h"
#include "EngineCore/game/basicGameEffects.h"
#include "EngineCore/render/renderManager.h"

#include <glm/geometric.hpp>

basicGameScoreToken::basicGameScoreToken(textureObject* firstTexture, textureObject* secondTexture,
                                         const glm::vec2& start, const glm::vec2& targetIn,
                                         const glm::vec2& startVelocity, float maxSpeed, basicGameEffects* gameIn)
    : game(gameIn), motion(start), target(targetIn)
{
    motion.velocity = startVelocity;
    motion.maxSpeed = maxSpeed;
    // With no damping, only the constant pull changes the velocity.
    motion.damping = 0.f;
    auto entity = std::make_unique<renderLayersTextureEntity>(nullptr, game->getPlainProgram());
    entity->width = 80.f;
    entity->height = 80.f;
    entity->position = start;
    textureObject* textures[2] = {firstTexture, secondTexture};
    for (int k = 0; k < 2; ++k) {
        auto* layer = new renderLayerObject();
        layer->texture = textures[k];
        layer->alpha = 1.f;
        layer->scaleX = layer->scaleY = 1.f;
        layer->offset = glm::vec2(0.f);
        layer->state = 1;
        layer->alphaDriver = std::make_unique<singleBounceValue>(0.5f, 1.f, 0.05f);
        // The first layer spins by 10 degrees an update.
        layer->angleStep = k == 0 ? degreesToRadians(10.f) : 0.f;
        entity->addLayer(layer);
    }
    entity->setLayerState(0, 1);
    entity->setLayerState(1, 1);
    // The render manager takes the unique_ptr and returns the stored entity as its base type,
    // hence the cast back to the layered type.
    layers = static_cast<renderLayersTextureEntity*>(game->getRenderManager()->addRenderEntity(std::move(entity)));
}

basicGameScoreToken::~basicGameScoreToken()
{
    if (layers)
        layers->removeFlag = true;
}

void basicGameScoreToken::update()
{
    glm::vec2 d = target - motion.position;
    const float length = glm::length(d);
    // Below float epsilon the distance is too small to divide by, so d is kept as it is; it is
    // then almost zero and so is the pull.
    if (length >= 1.1920929e-7f)
        d /= length;
    // The pull has the same strength at any distance. For example, a target 300 units to the right
    // gives d = (1, 0) and acceleration (20000, 0).
    motion.acceleration = d * pull;
    // A fixed step of one 30th, whatever the real frame time.
    motion.update(1.f / 30.f);
    if (layers)
        layers->position = motion.position;
}
