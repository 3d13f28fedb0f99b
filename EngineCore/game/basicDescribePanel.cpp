/*
 * Builds a panel and an arrow as render entities owned by the render manager, keeping raw pointers
 * to change them later. The panel sits at point plus offset, or at point minus offset when that
 * would leave the screen, and slides in. The arrow starts at the panel corner nearest the point,
 * turned towards it. update, run each frame, fades the arrow in and bobs it along that line. The
 * destructor only flags both entities, so the render manager must still hold them then.
 */
#include "EngineCore/game/basicDescribePanel.h"

#include "EngineCore/RenderEntities2ndGen/renderTransitionTextureEntity.h"
#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/game/basicGameEffects.h"
#include "EngineCore/render/renderBasicTextureEntity.h"
#include "EngineCore/render/renderManager.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <iostream>

basicDescribePanel::basicDescribePanel(basicGameEffects* gameIn, textureObject* panelTexture,
                                       textureObject* arrowTexture, const glm::vec2& point, const glm::vec2& offset,
                                       float panelWidth, float panelHeight, float arrowWidth, float arrowHeight,
                                       const glm::vec2& cornerHalfSize)
    : game(gameIn)
{
    renderManager* manager = game->getRenderManager();
    const glm::vec2 half(panelWidth / 2.f, panelHeight / 2.f);
    const renderRect& screen = manager->screenRect;
    glm::vec2 c = point + offset;
    // Example: point (900, 300), offset (200, 0) and width 300 on a screen ending at x 1024 give a
    // centre of 1100 spanning 950 to 1250, so the panel moves to 700. The mirrored place is not
    // checked.
    if (!rectInsideRect(c - half, c + half, glm::vec2(screen.x0, screen.y0), glm::vec2(screen.x1, screen.y1)))
        c = point - offset;

    bob = std::make_unique<singleBounceValue>(0.f, 30.f, 1.f);

    auto panel = std::make_unique<renderMergeTransitionTextureEntity>(game->getPlainProgram(), panelTexture);
    panel->centre = c;
    panel->width = panelWidth;
    panel->height = panelHeight;
    panel->halfHeight = panelHeight / 2.f;
    // The panel stays until its owner removes it.
    panel->alphaStep = 0.f;
    panel->removeWhenFaded = true;
    panel->startMerge(glm::vec2(-100.f, c.y), glm::vec2(1100.f, c.y), 15.f);
    panelEntity = static_cast<renderMergeTransitionTextureEntity*>(manager->addRenderEntity(std::move(panel)));

    const glm::vec2 h = cornerHalfSize;
    const glm::vec2 corners[4] = {c + glm::vec2(h.x, h.y), c + glm::vec2(-h.x, h.y), c + glm::vec2(-h.x, -h.y),
                                  c + glm::vec2(h.x, -h.y)};
    anchor = corners[0];
    // Ties keep the earlier corner in array order.
    for (const glm::vec2& corner : corners)
        if (glm::length(point - corner) < glm::length(point - anchor))
            anchor = corner;

    direction = point - anchor;
    const float length = glm::length(direction);
    // When the point lies on the anchor, direction stays zero, atan2 gives 0, and the arrow
    // neither turns nor moves.
    if (length >= 1.1920929e-7f)
        direction /= length;
    const float a = std::atan2(direction.y, direction.x);
    std::cout << radiansToDegrees(a) << std::endl;

    auto arrow = std::make_unique<renderBasicTextureEntity>(nullptr, game->getPlainProgram(), arrowTexture);
    arrow->position = anchor;
    arrow->width = arrowWidth;
    arrow->height = arrowHeight;
    arrow->angle = a;
    // The arrow starts invisible. With fadeStep 0.05, update reaches full alpha after 20 calls,
    // and a negative step fades it out.
    arrow->alpha = 0.f;
    arrow->renderLayer = 2;
    arrowEntity = static_cast<renderBasicTextureEntity*>(manager->addRenderEntity(std::move(arrow)));
}

basicDescribePanel::~basicDescribePanel()
{
    panelEntity->removeFlag = true;
    arrowEntity->removeFlag = true;
}

void basicDescribePanel::setPanelAlpha(float value)
{
    // Clamped below only.
    panelEntity->alpha = std::max(0.f, value);
}

void basicDescribePanel::update()
{
    arrowEntity->alpha = std::min(1.f, std::max(0.f, arrowEntity->alpha + fadeStep));
    bob->step();
    arrowEntity->position = anchor + direction * bob->getValue();
}
