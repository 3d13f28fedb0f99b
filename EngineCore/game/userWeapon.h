#pragma once
// A weapon steered by the pointer, and the manager that feeds pointer events
// to its active weapons in world coordinates.

#include "EngineCore/render/baseWeapon.h"

#include <glm/vec2.hpp>

#include <memory>
#include <vector>

class gameRenderHost;

// Built without an owner body or physics link. Until a game gives it an
// owner, its position queries answer its offsets from the origin and never
// ask the physics link about a body (these hide the base versions, which
// would pass the link a null owner).
class userWeapon : public baseWeapon {
public:
    explicit userWeapon(void* contextIn) : baseWeapon(nullptr), context(contextIn) {}
    int getKind() override { return 6; }

    glm::vec2 getPosition() const { return owner ? baseWeapon::getPosition() : offset; }
    // radians
    float getAngle() const { return owner ? baseWeapon::getAngle() : angleOffset; }
    glm::vec2 getAttachedPosition() const
    {
        return owner || attachedBody ? baseWeapon::getAttachedPosition() : glm::vec2(0.f);
    }

    void* context;  // not owned
    glm::vec2 target{-1000.f, -1000.f};
    glm::vec2 size{30.f, 30.f};
    bool active = false;
};

class weaponManager {
public:
    // Pointer events are converted to world coordinates by the converter's
    // render manager; not owned.
    explicit weaponManager(gameRenderHost* converterIn) : converter(converterIn) {}
    virtual ~weaponManager() = default;
    weaponManager(const weaponManager&) = delete;
    weaponManager& operator=(const weaponManager&) = delete;

    // Every weapon in order, handed the converter's render manager.
    void update();
    // Active weapons get the converted point as their target and the event
    // (code 100 pressed, 101 released); inactive ones get nothing.
    void pointerEvent(bool pressedIn, float x, float y);

    std::vector<std::unique_ptr<userWeapon>> weapons;
    gameRenderHost* converter;
    bool pressed = false;
};
