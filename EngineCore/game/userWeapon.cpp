/*
 * Passes each frame's update to every weapon and each pointer event to the active ones, converting
 * the pointer through the converter's render manager when there is one. The pressed state is kept
 * in the manager.
 */
#include "EngineCore/game/userWeapon.h"

#include "EngineCore/game/gameRenderHost.h"
#include "EngineCore/render/renderManager.h"

void weaponManager::update()
{
    // A null converter hands every weapon a null render manager.
    renderManager* manager = converter ? converter->getRenderManager() : nullptr;
    for (auto& weapon : weapons) {
        weapon->update(manager);
    }
}

void weaponManager::pointerEvent(bool pressedIn, float x, float y)
{
    pressed = pressedIn;
    renderManager* manager = converter ? converter->getRenderManager() : nullptr;
    // without a render manager the point is taken as world coordinates
    const glm::vec2 point = manager ? manager->screenToWorld(glm::vec2(x, y)) : glm::vec2(x, y);
    for (auto& weapon : weapons) {
        if (!weapon->active) {
            continue;
        }
        weapon->target = point;
        weapon->handlePointerEvent(pressed ? 100 : 101, point);
    }
}
