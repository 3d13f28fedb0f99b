/*
 * Answers the render engine's questions about bodies by reading a bodyManager, and builds the set
 * of objects an editing view needs. Every body query accepts a null body and returns a fixed
 * fallback: a zero vector, 0, -1 or false. The shake and weapon calls do nothing useful without a
 * manager. isBodyRemoved checks world membership before it touches the body, so call it first for
 * a body that may be gone.
 */
#include "EngineCore/render/bodyManagerRenderLink.h"

#include "EngineCore/physics/baseBody.h"
#include "EngineCore/physics/bodyManager.h"
#include "EngineCore/render/baseWeapon.h"
#include "EngineCore/render/renderManager.h"

#include <box2d/box2d.h>

#include <iostream>

glm::vec2 bodyManagerRenderLink::getShakeOffset() const
{
    return manager ? manager->getShakeOffset() : glm::vec2(0.f);
}

float bodyManagerRenderLink::getShakeZoom() const
{
    return manager ? manager->getShakeZoom() : 0.f;
}

void bodyManagerRenderLink::updateWeapons(renderManager& renderer)
{
    if (!manager) {
        return;
    }
    // A weapon's update may remove bodies: walk a copy of the list and skip
    // any body the world has let go of since.
    const std::vector<baseBody*> bodies(manager->bodies.begin(), manager->bodies.end());
    for (baseBody* body : bodies) {
        if (!manager->hasBody(body)) {
            continue;
        }
        // The weapon list is copied too. The shared pointers keep each weapon alive through its
        // own update, even if that update changes the body's list.
        const std::vector<std::shared_ptr<baseWeapon>> weapons = body->weapons;
        for (const std::shared_ptr<baseWeapon>& weapon : weapons) {
            if (weapon) {
                weapon->update(&renderer);
            }
        }
    }
}

bool bodyManagerRenderLink::isBodyRemoved(const baseBody* body) const
{
    if (!body) {
        return false;
    }
    // Ask the world first: a body it no longer holds may be deleted, so it
    // is not read.
    if (manager && !manager->hasBody(body)) {
        return true;
    }
    return body->removalFlag;
}

int bodyManagerRenderLink::getBodyKind(const baseBody* body) const
{
    // getBodyKind is not marked const; it reads nothing it changes.
    return body ? const_cast<baseBody*>(body)->getBodyKind() : 0;
}

int bodyManagerRenderLink::getBodyTag(const baseBody* body) const
{
    return body ? body->tag : -1;
}

bool bodyManagerRenderLink::isBodyMirrored(const baseBody* body) const
{
    return body && body->mirrored;
}

glm::vec2 bodyManagerRenderLink::getBodyCenter(const baseBody* body) const
{
    // getCenterPosition only reads the Box2D bodies; it is not marked const.
    return body ? const_cast<baseBody*>(body)->getCenterPosition() : glm::vec2(0.f);
}

glm::vec2 bodyManagerRenderLink::getBodyReferencePoint(const baseBody* body) const
{
    return body ? body->position : glm::vec2(0.f);
}

float bodyManagerRenderLink::getBodyReferenceAngle(const baseBody* body) const
{
    return body ? body->angle : 0.f;
}

glm::vec2 bodyManagerRenderLink::getAttachedBodyPosition(const baseBody* owner, const b2Body* attached) const
{
    if (!attached) {
        return glm::vec2(0.f);
    }
    // Box2D positions are scaled by the owner's world scale, e.g. (2, 3) at scale 50 gives (100,
    // 150); with no owner they stay unscaled.
    const float scale = owner ? owner->getWorldScale() : 1.f;
    const b2Vec2& p = attached->GetPosition();
    return glm::vec2(p.x, p.y) * scale;
}

editingWorld createEditingWorld(float worldWidth, float worldHeight)
{
    editingWorld world;
    std::cout << "GLKView::initCore() - Creating bodyManager." << std::endl;
    // The bounds are centred on the origin, e.g. a 2000 by 1000 world spans x from -1000 to 1000
    // and y from -500 to 500.
    world.bodies = std::make_unique<bodyManager>(-worldWidth / 2.f, -worldHeight / 2.f, worldWidth / 2.f,
                                                 worldHeight / 2.f, 0.f, -980.f, 5000.f);
    world.bodies->subSteps = 8;
    // The link keeps a raw pointer into world.bodies. The struct's member order destroys the
    // renderer and the link before the bodies.
    world.link = std::make_unique<bodyManagerRenderLink>(world.bodies.get());
    std::cout << "GLKView::initCore() - Creating renderManager." << std::endl;
    const renderRect area{-worldWidth / 2.f, -worldHeight / 2.f, worldWidth, worldHeight};
    world.renderer = std::make_unique<renderManager>(area, area, area);
    // The smallest view is a thousandth of the world, e.g. 2 by 1 for a 2000 by 1000 world.
    world.renderer->minViewSize = glm::vec2(worldWidth * 0.001f, worldHeight * 0.001f);
    return world;
}
