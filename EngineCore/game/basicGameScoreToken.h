#pragma once
// A pulsing, spinning two-layer token that flies from its start point
// towards a target, for example to a score counter.

#include "EngineCore/animation/geometryUtil.h"

#include <glm/vec2.hpp>

#include <cstdint>

class basicGameEffects;
class renderLayersTextureEntity;
class textureObject;

class basicGameScoreToken {
public:
    // The layers entity is added to the game's render manager.
    basicGameScoreToken(textureObject* firstTexture, textureObject* secondTexture, const glm::vec2& start,
                        const glm::vec2& targetIn, const glm::vec2& startVelocity, float maxSpeed,
                        basicGameEffects* gameIn);
    // Flags the layers entity for removal.
    virtual ~basicGameScoreToken();
    basicGameScoreToken(const basicGameScoreToken&) = delete;
    basicGameScoreToken& operator=(const basicGameScoreToken&) = delete;

    // Pulls towards the target for one frame of 1/30.
    void update();

    basicGameEffects* game;
    simPoint motion;
    glm::vec2 target;
    float pull = 20000.f;
    // Owned by the render manager.
    renderLayersTextureEntity* layers = nullptr;
    // Added to a title display's score when collected.
    int32_t value = 0;
};
