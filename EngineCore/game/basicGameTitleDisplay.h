#pragma once
// A framed counter (a number, or seconds shown as minutes and seconds) that
// collects the score tokens reaching it: it adds their value, flashes and
// raises a burst of particles.

#include "EngineCore/game/basicGameEffects.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <string>
#include <vector>

class basicGameScoreToken;
class forceManager;
class renderBasicTextureEntity;
class textureObject;

class basicGameTitleDisplay {
public:
    basicGameTitleDisplay(textureObject* frameTexture, textureObject* fontTexture, textureObject* flashTexture,
                          textureObject* hitTextureIn, const glm::vec2& position, float width, float height,
                          float textScale, const glm::vec2& textOffsetIn, forceManager* hitForcesIn,
                          basicGameEffects* gameIn, bool useCamera);
    // Flags the three entities for removal; the listed tokens stay.
    virtual ~basicGameTitleDisplay();
    basicGameTitleDisplay(const basicGameTitleDisplay&) = delete;
    basicGameTitleDisplay& operator=(const basicGameTitleDisplay&) = delete;

    void update();
    // The counter text for the score in the current mode.
    std::string scoreText() const;

    // Owned by the render manager.
    renderBasicTextureEntity* frameEntity = nullptr;
    renderBasicTextureEntity* flashEntity = nullptr;
    gameTextLabel textLabel;
    basicGameEffects* game;
    int32_t score = 0;
    // 0: the score as a number; 1: the score as seconds, shown m:ss.
    int32_t mode = 0;
    bool counting = true;
    // Tokens heading here; the owner fills it.
    std::vector<basicGameScoreToken*> tokens;
    textureObject* hitTexture;
    forceManager* hitForces;
    int32_t hitParticleCount = 50;
    glm::vec2 textOffset;
    float flash = 0.f;

private:
    void raiseBurst(const glm::vec2& position);
};
