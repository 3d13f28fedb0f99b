#pragma once
// A line of screen-space text with a drop shadow, for the views' overlays
// (frame information, the current mode, hints, the log line). Owns two text
// entities in the game's render manager: the shadow, drawn first with the
// black font "fontTexture2.png", and the front text with "fontTexture.png".
// Both draw through a pixel projection of the screen size, not the camera.

#include "EngineCore/game/basicGameProcessInterface.h"

#include <glm/vec2.hpp>

#include <string>

class gameRenderHost;
class renderTextEntity;

class descripTextRenderComponent : public basicGameProcessInterface {
public:
    // position: pixels from the view's lower left corner
    descripTextRenderComponent(gameRenderHost* gameIn, const glm::vec2& positionIn, float textScaleIn);
    // Flags both entities for removal; the render manager deletes them. The
    // render manager must still exist: the game is torn down before it.
    ~descripTextRenderComponent() override;

    // Places both texts and re-raises the front text every tenth update.
    void update() override;

    void setText(const std::string& text);
    void setPosition(const glm::vec2& point) { position = point; }
    void setScreenSize(float width, float height) { screenSize = glm::vec2(width, height); }
    void setAlpha(float value);
    float getAlpha() const;
    void setVisible(bool flag);

    // not owned
    gameRenderHost* renderHost;
    // owned by the render manager
    renderTextEntity* frontText = nullptr;
    renderTextEntity* shadowText = nullptr;
    glm::vec2 position;
    // of the shadow, relative to the front text
    glm::vec2 shadowOffset{1.f, -1.f};
    float textScale;
    // width, height of the pixel projection; (0, 0) until the owner sets it
    glm::vec2 screenSize{0.f, 0.f};
    int32_t updateCount = 0;
};
