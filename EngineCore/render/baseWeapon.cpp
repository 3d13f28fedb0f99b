/*
 * Resolves a weapon's position and angle through its optional physics link, falling back to zero
 * without one. It also forwards a draw to each weapon renderer in list order.
 */
#include "EngineCore/render/baseWeapon.h"

#include "EngineCore/render/renderPhysicsLink.h"

void weaponRenderManager::render(const esMatrix& matrix)
{
    for (auto& weaponRender : renders)
        weaponRender->render(matrix);
}

baseWeapon::baseWeapon(baseBody* ownerIn, const renderPhysicsLink* physicsIn) : owner(ownerIn), physics(physicsIn) {}

glm::vec2 baseWeapon::getPosition() const
{
    return (physics ? physics->getBodyReferencePoint(owner) : glm::vec2(0.f)) + offset;
}

float baseWeapon::getAngle() const
{
    return (physics ? physics->getBodyReferenceAngle(owner) : 0.f) + angleOffset;
}

glm::vec2 baseWeapon::getAttachedPosition() const
{
    if (!physics)
        return glm::vec2(0.f);
    // With no attached body, the owner's centre is used, not the reference point that getPosition
    // reads.
    if (attachedBody)
        return physics->getAttachedBodyPosition(owner, attachedBody);
    return physics->getBodyCenter(owner);
}

float baseWeapon::getAttachedValue() const
{
    return (physics && attachedBody) ? physics->getAttachedBodyValue(attachedBody) : 0.f;
}
