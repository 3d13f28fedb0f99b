/*
 * Keeps a framed counter on screen and collects the tokens listed for it. The constructor adds a
 * frame quad, a flash quad and a text label to the game's render manager. Each update re-centres
 * and rewrites the label, then tests every listed token's rectangle against the frame's. A token
 * that overlaps adds its value while counting is on, sets the flash to full and raises a particle
 * burst when a hit texture was given. It is then unlisted and passed to game->removeScoreToken.
 * The flash fades by 0.05 an update, so one hit shows for 20 updates.
 */
#include "EngineCore/game/basicGameTitleDisplay.h"

#include "EngineCore/RenderEntities2ndGen/renderLayersTextureEntity.h"
#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/game/basicGameScoreToken.h"
#include "EngineCore/render/particleEffectRequest.h"
#include "EngineCore/render/renderBasicTextureEntity.h"
#include "EngineCore/render/renderManager.h"

#include <algorithm>

namespace {

// The render manager takes ownership of the quad; the returned pointer is kept so that its fields
// can be changed later.
renderBasicTextureEntity* addQuad(basicGameEffects* game, textureObject* texture, const glm::vec2& position,
                                  float width, float height, bool useCamera)
{
    auto quad = std::make_unique<renderBasicTextureEntity>(nullptr, game->getPlainProgram(), texture);
    quad->position = position;
    quad->width = width;
    quad->height = height;
    quad->useCamera = useCamera;
    return static_cast<renderBasicTextureEntity*>(game->getRenderManager()->addRenderEntity(std::move(quad)));
}

} // namespace

basicGameTitleDisplay::basicGameTitleDisplay(textureObject* frameTexture, textureObject* fontTexture,
                                             textureObject* flashTexture, textureObject* hitTextureIn,
                                             const glm::vec2& position, float width, float height, float textScale,
                                             const glm::vec2& textOffsetIn, forceManager* hitForcesIn,
                                             basicGameEffects* gameIn, bool useCamera)
    : game(gameIn), hitTexture(hitTextureIn), hitForces(hitForcesIn), textOffset(textOffsetIn)
{
    frameEntity = addQuad(game, frameTexture, position, width, height, useCamera);
    flashEntity = addQuad(game, flashTexture, position, width, height, useCamera);
    // The flash quad starts invisible; update raises its alpha whenever a token is collected.
    flashEntity->alpha = 0.f;
    textLabel = game->createTextLabel(fontTexture);
    // createTextLabel may give a label with no entity, so every later use of the label checks for
    // one first.
    if (textLabel.entity) {
        textLabel.setPosition(position + textOffset);
        textLabel.setScale(textScale);
        textLabel.entity->useCamera = useCamera;
    }
}

basicGameTitleDisplay::~basicGameTitleDisplay()
{
    frameEntity->removeFlag = true;
    flashEntity->removeFlag = true;
    if (textLabel.entity)
        textLabel.entity->removeFlag = true;
    tokens.clear();
}

std::string basicGameTitleDisplay::scoreText() const
{
    // Mode 1 reads the score as seconds. For example, 125 gives m = 2 and s = 5, shown as "2:05",
    // while 162 shows as "2:42". Any mode other than 0 or 1 gives empty text.
    if (mode == 1) {
        const int32_t m = score / 60;
        const int32_t s = score % 60;
        return std::to_string(m) + (s < 10 ? ":0" : ":") + std::to_string(s);
    }
    if (mode == 0)
        return std::to_string(score);
    return std::string();
}

void basicGameTitleDisplay::update()
{
    const std::string text = scoreText();
    if (textLabel.entity) {
        // Centred by the width of the text shown so far: the centring follows
        // the text of the previous update.
        const glm::vec2 frame = frameEntity->position;
        textLabel.setPosition(
            glm::vec2(frame.x + textOffset.x - textLabel.getRenderWidth() / 2.f, frame.y + textOffset.y));
        textLabel.setText(text);
    }

    const glm::vec2 frameHalf(frameEntity->width / 2.f, frameEntity->height / 2.f);
    for (auto it = tokens.begin(); it != tokens.end();) {
        basicGameScoreToken* token = *it;
        const renderLayersTextureEntity* picture = token->layers;
        const glm::vec2 tokenHalf(picture->width / 2.f, picture->height / 2.f);
        // Both are treated as axis-aligned rectangles around their centres. A token that does not
        // touch the frame stays listed and is tested again on the next update.
        if (!rectsOverlap(picture->position - tokenHalf, picture->position + tokenHalf,
                          frameEntity->position - frameHalf, frameEntity->position + frameHalf)) {
            ++it;
            continue;
        }
        if (counting)
            score += token->value;
        flash = 1.f;
        if (hitTexture)
            raiseBurst(picture->position);
        // erase returns the following element, so no token is skipped. The token is out of the
        // list before removeScoreToken is called on it.
        it = tokens.erase(it);
        game->removeScoreToken(token);
    }

    // After a hit the flash goes from 1 to 0.95 on the same update and reaches 0 after 20 updates.
    // max stops it going below 0, and min caps the alpha at 1.
    flash = std::max(0.f, flash - 0.05f);
    flashEntity->alpha = std::min(1.f, flash);
}

void basicGameTitleDisplay::raiseBurst(const glm::vec2& position)
{
    // Starts from the game's request for this point and overrides the fields below;
    // hitParticleCount (50 unless changed) sets how many particles are made.
    particleEffectRequest burst = game->makeEffectRequest(position);
    burst.forces = hitForces;
    burst.angularVelocityMin = 10.f;
    burst.angularVelocityMax = 20.f;
    burst.startBoxHalfSize = 5.f;
    burst.lifeChange = -0.005f;
    burst.sizeMin = 1.f;
    burst.sizeMax = 2.f;
    burst.sizeGrowth = 0.001f;
    burst.directionMin = 40.f;
    burst.directionMax = 150.f;
    burst.maxSpeed = 50.f;
    burst.particleCount = hitParticleCount;
    burst.texture = hitTexture;
    burst.program = game->getPlainProgram();
    burst.replacementProgram = game->getParticleDistortProgram();
    burst.renderLayer = 0;
    requestParticleEffect(burst);
}
