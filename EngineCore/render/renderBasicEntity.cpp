/*
 * Default behaviour shared by drawn entities: an identity matrix and zero viewport to start, death
 * once the physics link reports the body removed, view bounds from the manager's screen rectangle,
 * and attached renders drawn with the entity's matrix.
 */
#include "EngineCore/render/renderBasicEntity.h"

#include "EngineCore/render/renderManager.h"
#include "EngineCore/render/renderPhysicsLink.h"

renderBasicEntity::renderBasicEntity(baseBody* bodyIn) : body(bodyIn)
{
    // Written by the manager before every draw; identity until then.
    matrixLoadIdentity(matrix);
    viewportRect[0] = viewportRect[1] = viewportRect[2] = viewportRect[3] = 0.f;
}

renderBasicEntity::~renderBasicEntity() = default;

void renderBasicEntity::update(renderManager* managerIn)
{
    if (!body || !managerIn)
        return;
    const renderPhysicsLink* physics = managerIn->getPhysicsLink();
    // Without a physics link the entity never dies by this path, and removeFlag is only ever set
    // here, never cleared.
    if (physics && physics->isBodyRemoved(body))
        removeFlag = true;
}

std::pair<glm::vec2, glm::vec2> renderBasicEntity::getViewBounds()
{
    if (!manager)
        return {glm::vec2(0.f), glm::vec2(0.f)};
    const renderRect& screen = manager->screenRect;
    return {glm::vec2(screen.x0, screen.y0), glm::vec2(screen.x1, screen.y1)};
}

void renderBasicEntity::drawAttachedRenders()
{
    for (auto& weaponRender : attachedRenders)
        weaponRender->render(matrix);
}
