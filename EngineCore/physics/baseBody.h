#pragma once
// Game bodies: the objects the rigid-body world steps. A body owns zero or more
// Box2D bodies (each carrying a simBodyLink back to it in its user data), has
// health, energy, a death countdown, speed limits, collision rules and actions.

#include "EngineCore/physics/collisionPackage.h"

#include <glm/vec2.hpp>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class b2Body;
class b2World;
class baseBody;
class bodyManager;

// User data of every Box2D body a game body creates; owned by that game body.
struct simBodyLink {
    // position of the Box2D body in its owner's simBodies
    int index = 0;
    baseBody* owner = nullptr;
    // the caller's flag given when the Box2D body was created
    bool userFlag = false;
};

// Receives the contacts of a body (set as its contactHandler; not owned).
class bodyCollideCallback {
public:
    virtual ~bodyCollideCallback() = default;
    virtual void onContact(simBodyLink* mine, simBodyLink* other) = 0;
};

// Something run once per body update (owned by the body).
class bodyStepHook {
public:
    virtual ~bodyStepHook() = default;
    virtual void run() = 0;
};

// Anything a body keeps alive until it is deleted.
class bodyOwnedObject {
public:
    virtual ~bodyOwnedObject() = default;
};

class baseBodyAction {
public:
    explicit baseBodyAction(baseBody* ownerIn) : owner(ownerIn) {}
    virtual ~baseBodyAction() = default;
    virtual void run() = 0;

    bool stopsWhenDead = true;
    bool active = true;
    baseBody* owner;
    std::string name;
};

class baseBody : public collisionPackageInterface {
public:
    baseBody(int groupIn, bool collideAllIn, const glm::vec2& positionIn, float angleIn);
    ~baseBody() override;
    baseBody(const baseBody&) = delete;
    baseBody& operator=(const baseBody&) = delete;

    virtual int getKindFlags() { return 0; }
    virtual float getWidth() = 0;
    virtual float getHeight() = 0;
    virtual void preStep() {}
    virtual void postStep() {}
    // Called by the world after every sub-step.
    virtual void update();
    virtual int getBodyKind() = 0;
    // Bodies of pass 1 are updated after every body of pass 0.
    virtual int getUpdatePass() { return 0; }
    virtual void onContact(simBodyLink* mine, simBodyLink* other);
    virtual bool shouldCollide(simBodyLink* mine, simBodyLink* other);

    // Box2D bodies of mass 0 are static, others dynamic with the given mass and
    // inertia. The bodies-ready flag is off while the shape is made.
    b2Body* createBoxSimBody(b2World* worldIn, simBodyLink* link, bool flag, const glm::vec2& pos, float angleIn,
                             float angularDamping, float linearDamping, float friction, float restitution, float mass,
                             float inertia, float width, float height);
    b2Body* createCircleSimBody(b2World* worldIn, simBodyLink* link, bool flag, const glm::vec2& pos, float angleIn,
                                float angularDamping, float linearDamping, float friction, float restitution,
                                float mass, float inertia, float radius);
    // Registers a Box2D body made for this game body: its link, its size record.
    // The link must be the one given to the create call.
    void addSimBody(b2Body* body, std::unique_ptr<simBodyLink> link, float width, float height);
    int getSimBodyCount() const { return static_cast<int>(simBodies.size()); }

    glm::vec2 getCenterPosition();
    glm::vec2 getAverageVelocity();
    std::pair<glm::vec2, glm::vec2> getBounds();
    bool hitTest(const glm::vec2& point, float radius);
    bool isInCollideSet(baseBody* other);
    void parkSimBody(b2Body* body);
    bool isDead() const { return canDie && health <= 0.f; }
    float getWorldScale() const;

    b2World* world = nullptr;
    std::vector<b2Body*> simBodies;
    std::vector<std::unique_ptr<baseBodyAction>> actions;
    // (width, height) per Box2D body, in view units
    std::vector<std::pair<float, float>> simBodySizes;
    std::vector<std::unique_ptr<simBodyLink>> simBodyLinks;
    std::vector<std::unique_ptr<bodyOwnedObject>> ownedObjects;
    std::vector<std::unique_ptr<bodyStepHook>> stepHooks;
    std::set<int> collideOnlyWith;
    bool useCollideOnlyWith = false;
    glm::vec2 position;
    bodyManager* manager = nullptr;
    // radians
    float angle;
    float maxSpeed = 600.f;
    float maxSpin = 50.f;
    // bodies of one group do not collide unless one has collideAll
    int group;
    bool removalFlag = false;
    int id = -1;
    float health = 100.f;
    float maxHealth = 100.f;
    bool canDie = false;
    bool shakeOnDeath = false;
    // steps between death and removal
    int deathDelay = 100;
    int deathSteps = 0;
    float energy = 100.f;
    float energyRate = 1.f;
    float maxEnergy = 100.f;
    bool collideAll;
    bool noCollisions = false;
    bool damaged = false;
    bodyCollideCallback* contactHandler = nullptr;
    // positions and sizes are multiplied by the manager's worldScale when read
    // and divided when written
    bool scaled = false;
    bool logRemoval = false;
    // A caller's label of the body (contact matching); -1 until set.
    int tag = -1;
    // Set: the body faces the other way; effects that follow it turn with it.
    bool mirrored = false;
    // set by bodyManager::removeBody while the world is stepping; the body is
    // deleted once the step is out of Box2D and the body lists
    bool removalPending = false;
};

class basicDynamicBody : public baseBody {
public:
    basicDynamicBody(int groupIn, bool collideAllIn, const glm::vec2& positionIn, float angleIn, float widthIn,
                     float heightIn, float frictionIn, float restitutionIn, float angularDampingIn,
                     float linearDampingIn);

    void updateCollisionPackages() override;
    float getWidth() override { return width; }
    float getHeight() override { return height; }
    int getBodyKind() override { return 15; }
    virtual void createCollisionPackages(int columns, int groupIn, float radiusScale, float stiffnessIn);

    // Creates the Box2D body of shapeKind (0 box, 1 circle). Prints an error and
    // creates nothing for any other kind.
    void createSimulationBody(bool flag, float mass, float inertia);

    float angularDamping;
    float linearDamping;
    float friction;
    float restitution;
    float width;
    float height;
    b2Body* lastSimBody = nullptr;
    int shapeKind = 0;
    int packageColumns = 0;
    int packageRows = 0;
    float packageRadius = 0.f;
};

class basicStaticBody : public basicDynamicBody {
public:
    basicStaticBody(int groupIn, bool collideAllIn, const glm::vec2& positionIn, float angleIn, float widthIn,
                    float heightIn, float frictionIn, float restitutionIn);

    int getBodyKind() override { return 7; }
    // mass 0, inertia 0, flag set
    void createStaticSimulationBody() { createSimulationBody(true, 0.f, 0.f); }
};
