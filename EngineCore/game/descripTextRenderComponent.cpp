/*
 * Creates the shadow and front text entities in the host's render manager and drives them on each
 * update. Both get a fresh orthographic matrix built from screenSize, plus the current position
 * and scale; the shadow is moved by shadowOffset. The setters act only on the entities that exist.
 * With no host or no render manager both pointers stay null, and every later call does nothing.
 */
#include "EngineCore/game/descripTextRenderComponent.h"

#include "EngineCore/RenderEntities2ndGen/RenderTextEntity/renderTextEntity.h"
#include "EngineCore/game/gameRenderHost.h"
#include "EngineCore/render/renderManager.h"

#include <iostream>
#include <memory>

namespace {

renderTextEntity* makeText(gameRenderHost* host, const char* fontName, const glm::vec2& position, float scale)
{
    renderManager* manager = host ? host->getRenderManager() : nullptr;
    if (!manager)
        return nullptr;
    // A missing font is only reported; the entity is still made, with a null texture.
    textureObject* font = host->getGameTexture(fontName, true);
    if (!font)
        std::cout << "descripTextRenderComponent() - ERROR! Could not load the font texture " << fontName << "."
                  << std::endl;
    auto text = std::make_unique<renderTextEntity>(host->getPlainProgram(), font, getDefaultFontGlyphs());
    text->position = position;
    text->scale = scale;
    // Off the camera and with its own matrix, so the pixel projection that update writes is what
    // places the text.
    text->useCamera = false;
    text->ownMatrix = true;
    text->renderLayer = 2;
    return static_cast<renderTextEntity*>(manager->addRenderEntity(std::move(text)));
}

} // namespace

descripTextRenderComponent::descripTextRenderComponent(gameRenderHost* gameIn, const glm::vec2& positionIn,
                                                       float textScaleIn)
    : renderHost(gameIn), position(positionIn), textScale(textScaleIn)
{
    // The shadow goes in first so that the front text draws over it.
    shadowText = makeText(renderHost, "fontTexture2.png", position, textScale);
    frontText = makeText(renderHost, "fontTexture.png", position, textScale);
}

descripTextRenderComponent::~descripTextRenderComponent()
{
    if (frontText)
        frontText->removeFlag = true;
    if (shadowText)
        shadowText->removeFlag = true;
}

void descripTextRenderComponent::update()
{
    esMatrix projection;
    matrixLoadIdentity(projection);
    // Centred on half the screen size and spanning the full width and height. For example, 800 by
    // 600 centres the projection on (400, 300).
    renderManager::makeOrthoAroundPoint(projection, screenSize * 0.5f, screenSize.x, screenSize.y);
    if (frontText) {
        matrixCopy(projection, frontText->matrix);
        frontText->position = position;
        frontText->scale = textScale;
    }
    if (shadowText) {
        matrixCopy(projection, shadowText->matrix);
        shadowText->position = position + shadowOffset;
        shadowText->scale = textScale;
    }
    ++updateCount;
    // Every tenth update (10, 20, ...) the front text is moved to the top again, so it stays above
    // entities added since. The shadow is not raised.
    if (updateCount % 10 == 0 && frontText && renderHost && renderHost->getRenderManager())
        renderHost->getRenderManager()->bringRenderEntityToFront(frontText);
}

void descripTextRenderComponent::setText(const std::string& text)
{
    if (frontText)
        frontText->setText(text);
    if (shadowText)
        shadowText->setText(text);
}

void descripTextRenderComponent::setAlpha(float value)
{
    if (frontText)
        frontText->alpha = value;
    if (shadowText)
        shadowText->alpha = value;
}

float descripTextRenderComponent::getAlpha() const
{
    // Only the front text's alpha is read; 0 when there is no front text.
    return frontText ? frontText->alpha : 0.f;
}

void descripTextRenderComponent::setVisible(bool flag)
{
    if (frontText)
        frontText->visible = flag;
    if (shadowText)
        shadowText->visible = flag;
}
