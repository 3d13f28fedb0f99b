/*
 * Collects, in list order, every listed entity whose area contains a point, replacing the previous
 * hits.
 */
#include "EngineCore/game/interactionManager.h"

#include "EngineCore/render/renderBasicEntity.h"

void interactionManager::findObjectsAt(const glm::vec2& point)
{
    hits.clear();
    for (renderBasicEntity* entity : objects) {
        if (entity && entity->containsPoint(point)) {
            hits.push_back(entity);
        }
    }
}
