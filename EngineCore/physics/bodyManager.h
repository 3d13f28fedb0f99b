#pragma once
// The rigid-body world of a view or game: one Box2D world, the game bodies that
// live in it, contact collection and dispatch, the collision veto, two force
// managers and a decaying screen shake. How the Box2D 2.4 world stands in for
// the 2.0 one is written at the constructor.

#include "EngineCore/physics/basicForce.h"

#include <box2d/b2_world_callbacks.h>
#include <glm/vec2.hpp>

#include <list>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

class b2World;
class b2Body;
class baseBody;

class bodyContactListener : public b2ContactListener {
public:
    // Records the pair of a solved contact, lower pointer first, so that a pair
    // touching at several points is kept once.
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;

    std::set<std::pair<b2Body*, b2Body*>> pairs;
};

class bodyContactFilter : public b2ContactFilter {
public:
    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
};

class bodyManager {
public:
    bodyManager(float minX, float minY, float maxX, float maxY, float gravityX, float gravityY, float margin);
    ~bodyManager();
    bodyManager(const bodyManager&) = delete;
    bodyManager& operator=(const bodyManager&) = delete;

    // Takes ownership. Adding a body twice ends the process.
    void addBody(baseBody* body);
    // Compares the pointer only: safe on a body already deleted.
    bool hasBody(const baseBody* body) const;
    // Deletes the body at once, or, while the world steps (a contact callback or a
    // body update asking), unregisters it now and deletes it once the step is out
    // of Box2D and of the body lists.
    void removeBody(baseBody* body);
    void cleanupBodies();
    // While one lives, removeBody defers deletion as during a step (for passes
    // that hold body pointers outside the step, such as the package sweep);
    // the deferred bodies are deleted when the outermost one ends.
    class removalDeferral {
    public:
        explicit removalDeferral(bodyManager& managerIn);
        ~removalDeferral();
        removalDeferral(const removalDeferral&) = delete;
        removalDeferral& operator=(const removalDeferral&) = delete;

    private:
        bodyManager& manager;
        bool outermost;
    };
    void step();
    void updateShake();
    glm::vec2 getShakeOffset() const { return shakeOffset; }
    // The one-dimensional shake the camera is narrowed by (world units).
    float getShakeZoom() const { return shake1D; }
    // Owners of at most 50 shapes overlapping the box, by body id.
    std::unordered_map<int, baseBody*> queryBodies(const glm::vec2& lower, const glm::vec2& upper);
    void printObjectCount() const;
    b2World* getWorld() { return world.get(); }

    bodyContactListener contactListener;
    bodyContactFilter contactFilter;
    // insertion order; owned
    std::list<baseBody*> bodies;
    std::unordered_map<baseBody*, int> bodyIds;
    std::unique_ptr<b2World> world;
    glm::vec2 worldMin;
    glm::vec2 worldMax;
    std::unique_ptr<forceManager> forces;
    std::unique_ptr<forceManager> gravityForces;
    float shakeFrequency = 200.f;
    float shakeFrame = 0.f;
    float shakeDecay = 0.9f;
    float shakeAmplitude = 0.f;
    float shakeAmplitude1D = 0.f;
    float shake1D = 0.f;
    int subSteps = 1;
    int nextId = 0;
    float stepCount = 0.f;
    // view units per world unit for bodies flagged as scaled
    float worldScale = 3.f;
    glm::vec2 shakeOffset{0.f, 0.f};
    bool paused = false;
    // the box beyond which bodies are disabled (bounds plus margin)
    glm::vec2 boundsMin;
    glm::vec2 boundsMax;

private:
    void dispatchContacts();
    void disableBodiesOutOfBounds();
    void deletePendingRemovals();
    void unlinkAndDelete(baseBody* body);

    bool stepping = false;
    std::vector<baseBody*> pendingRemovals;
};
