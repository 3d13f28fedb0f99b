#include "EngineCore/render/bodyManagerRenderLink.h"

#include "EngineCore/physics/baseBody.h"
#include "EngineCore/physics/bodyManager.h"

#include <box2d/box2d.h>

glm::vec2 bodyManagerRenderLink::getShakeOffset() const
{
    return manager ? manager->getShakeOffset() : glm::vec2(0.f);
}

bool bodyManagerRenderLink::isBodyRemoved(const baseBody* body) const
{
    return body && body->removalFlag;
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
    const float scale = owner ? owner->getWorldScale() : 1.f;
    const b2Vec2& p = attached->GetPosition();
    return glm::vec2(p.x, p.y) * scale;
}
