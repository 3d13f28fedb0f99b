#pragma once
// Weapon bases of the game runtime. Every entity and every render manager
// carries their lists; games built on the runtime subclass them.

#include "EngineCore/render/renderMatrix.h"

#include <glm/vec2.hpp>

#include <memory>
#include <vector>

class baseBody;
class b2Body;
class renderManager;
class renderPhysicsLink;

// Draws a weapon.
class baseWeaponRender {
public:
    explicit baseWeaponRender(void* contextIn) : context(contextIn) {}
    virtual ~baseWeaponRender() = default;
    virtual void render(const esMatrix& matrix) {}

    // Not owned.
    void* context;
};

// The weapon renderers of a render manager. Owns them.
class weaponRenderManager {
public:
    weaponRenderManager() = default;
    virtual ~weaponRenderManager() = default;
    // baseWeaponRender::render with the matrix on every renderer in order.
    void render(const esMatrix& matrix);

    std::vector<std::unique_ptr<baseWeaponRender>> renders;
};

// A weapon held by a physics body; the render manager updates it before each frame.
class baseWeapon {
public:
    // The physics link answers for the owner's body; without one the owner
    // counts as a body at the origin.
    explicit baseWeapon(baseBody* ownerIn, const renderPhysicsLink* physicsIn = nullptr);
    virtual ~baseWeapon() = default;
    virtual void update(renderManager* manager) {}
    virtual glm::vec2 getVectorA() { return glm::vec2(0.f); }
    virtual glm::vec2 getVectorB() { return glm::vec2(0.f); }
    virtual int getKind() { return 0; }
    virtual void handlePointerEvent(int eventCode, const glm::vec2& point) {}

    // The owner's reference point plus the offset.
    glm::vec2 getPosition() const;
    // The owner's reference angle plus the angle offset (radians).
    float getAngle() const;
    // With an attached body its scaled position, else the owner's centre.
    glm::vec2 getAttachedPosition() const;
    // The attached body's stored value, 0 without one.
    float getAttachedValue() const;

    // Neither pointer is owned.
    baseBody* owner;
    b2Body* attachedBody = nullptr;
    glm::vec2 offset = glm::vec2(0.f);
    float angleOffset = 0.f;
    const renderPhysicsLink* physics;
};
