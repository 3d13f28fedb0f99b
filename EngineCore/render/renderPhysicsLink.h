#pragma once
// What the render engine reads of a view's physics world. The physics world
// (body manager and game bodies) belongs to the physics subsystem; the view
// that owns both implements this over its body manager and hands it to
// renderManager::drawPass. Bodies are only handled by pointer here.
// Every answer below has a neutral default, so a view without physics (or a
// null link) draws with no screen shake, no weapon update, and bodies that
// never end their entities.

#include <glm/vec2.hpp>

class baseBody;
class b2Body;
class renderManager;

class renderPhysicsLink {
public:
    virtual ~renderPhysicsLink() = default;

    // Screen-shake offset (world units); (0, 0) while no shake runs.
    virtual glm::vec2 getShakeOffset() const { return glm::vec2(0.f); }
    // Screen-shake zoom: the camera is narrowed by it on every side (world units).
    virtual float getShakeZoom() const { return 0.f; }
    // baseWeapon::update (manager) on every weapon of every body, bodies in registration order.
    virtual void updateWeapons(renderManager& manager) {}

    // The body's removal flag; true as well for a body the world no longer
    // holds (it may be deleted: only its address is compared).
    virtual bool isBodyRemoved(const baseBody* body) const { return false; }
    // The body's centre in drawing units (baseBody::getCenterPosition).
    virtual glm::vec2 getBodyCenter(const baseBody* body) const { return glm::vec2(0.f); }
    virtual glm::vec2 getBodyReferencePoint(const baseBody* body) const { return glm::vec2(0.f); }
    // Radians.
    virtual float getBodyReferenceAngle(const baseBody* body) const { return 0.f; }
    // baseBody::getBodyKind, its tag (-1 until set) and mirrored flag.
    virtual int getBodyKind(const baseBody* body) const { return 0; }
    virtual int getBodyTag(const baseBody* body) const { return -1; }
    virtual bool isBodyMirrored(const baseBody* body) const { return false; }
    // A rigid body's position times the world scale of the owner's physics world.
    virtual glm::vec2 getAttachedBodyPosition(const baseBody* owner, const b2Body* attached) const
    {
        return glm::vec2(0.f);
    }
    // The one float a rigid body attached to a weapon stores.
    virtual float getAttachedBodyValue(const b2Body* attached) const { return 0.f; }
};
