#pragma once
// A panel that slides in next to a point of interest, with an arrow that
// fades in and bobs from the panel's nearest corner towards the point.

#include "EngineCore/animation/engineUtil.h"

#include <glm/vec2.hpp>

#include <memory>

class basicGameEffects;
class renderBasicTextureEntity;
class renderMergeTransitionTextureEntity;
class textureObject;

class basicDescribePanel {
public:
    basicDescribePanel(basicGameEffects* gameIn, textureObject* panelTexture, textureObject* arrowTexture,
                       const glm::vec2& point, const glm::vec2& offset, float panelWidth, float panelHeight,
                       float arrowWidth, float arrowHeight, const glm::vec2& cornerHalfSize);
    // Flags both entities for removal.
    virtual ~basicDescribePanel();
    basicDescribePanel(const basicDescribePanel&) = delete;
    basicDescribePanel& operator=(const basicDescribePanel&) = delete;

    void setPanelAlpha(float value);
    void update();

    basicGameEffects* game;
    // Owned by the render manager.
    renderMergeTransitionTextureEntity* panelEntity = nullptr;
    renderBasicTextureEntity* arrowEntity = nullptr;
    // Distance of the arrow from its anchor.
    std::unique_ptr<singleBounceValue> bob;
    // The panel corner nearest to the point.
    glm::vec2 anchor = glm::vec2(0.f);
    // Unit vector from the anchor to the point.
    glm::vec2 direction = glm::vec2(0.f);
    float fadeStep = 0.05f;
};
