/*
 * Tests the collision-package layer, where an interface owns circles (packages) with a position
 * and a radius. Package bounds and hitTest answer point queries, and collisionPackageManager
 * sweeps a list of interfaces to record who touches whom, tell handlers and push lighter bodies
 * away from heavier ones. packageOwner builds bare interfaces by hand for sweep-only tests with a
 * manager given nullptr. The later tests use bodyManager bodies whose createCollisionPackages and
 * updateCollisionPackages lay packages over the Box2D box, driven by the manager's update(), which
 * leaves touched flags alone while the world is paused.
 */
#include "EngineCore/physics/baseBody.h"
#include "EngineCore/physics/bodyManager.h"
#include "EngineCore/physics/collisionPackageManager.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

namespace {

struct packageOwner : public collisionPackageInterface {
    // Every circle is owned by this interface, and enableCollisionPackages(0) sets
    // packagesEnabled, which a fresh interface starts without.
    void add(glm::vec2 p, float r)
    {
        collisionPackageData d;
        d.position = p;
        d.radius = r;
        d.owner = this;
        packages.push_back(d);
        enableCollisionPackages(0);
    }
};

class recordingHandler : public collisionPackageHandler {
public:
    // Records only the number of contacts and whether this handler's owner was the newcomer in the
    // sorted sweep.
    void notify(const std::vector<collisionPackagePair>& contacts, bool isNewcomer,
                collisionPackageManager* manager) override
    {
        calls.emplace_back(contacts.size(), isNewcomer);
    }
    // Returning false refuses the pairing, after which no touching entry remains for either side.
    bool accept(collisionPackageInterface* other) override { return accepting; }
    std::vector<std::pair<size_t, bool>> calls;
    bool accepting = true;
};

} // namespace

TEST(collisionPackageInterface, BoxOnlyHitTestAnswersFromBounds)
{
    packageOwner o;
    o.add(glm::vec2(0.f, 0.f), 1.f);
    o.add(glm::vec2(10.f, 10.f), 1.f);
    // The bounds are the union of each circle's box: (0, 0) with r 1 and (10, 10) with r 1 give
    // -1..11.
    o.computePackageBounds();
    EXPECT_EQ(o.packageMin, glm::vec2(-1.f, -1.f));
    EXPECT_EQ(o.packageMax, glm::vec2(11.f, 11.f));
    // (5, 5) is inside the bounds but far from both circles
    EXPECT_TRUE(o.hitTest(glm::vec2(5.f, 5.f), 0.5f, true));
    // The last argument selects the bounds-only test. Without it the point must reach a circle, as
    // (1.2, 0) with radius 0.5 reaches the unit circle at the origin.
    EXPECT_FALSE(o.hitTest(glm::vec2(5.f, 5.f), 0.5f, false));
    EXPECT_TRUE(o.hitTest(glm::vec2(1.2f, 0.f), 0.5f, false));
    // Outside the bounds even the bounds-only test fails.
    EXPECT_FALSE(o.hitTest(glm::vec2(30.f, 30.f), 0.5f, true));
}

TEST(collisionPackageInterface, IdsComeFromOneGrowingCounter)
{
    packageOwner a, b;
    // packageId is drawn from a counter at construction, so objects built one after the other get
    // consecutive ids.
    EXPECT_EQ(b.packageId, a.packageId + 1);
    EXPECT_FALSE(a.packagesEnabled);
    a.enableCollisionPackages(4);
    // Enabling also marks the interface pushable and stores the given group.
    EXPECT_TRUE(a.pushable);
    EXPECT_EQ(a.packageGroup, 4);
}

TEST(collisionPackageManager, OverlapOnOuterHalfOfFirstPackageIsFound)
{
    // Two single-package interfaces 8 apart with radius 5: their circles overlap
    // only within the radius of each first package.
    packageOwner a, b;
    a.add(glm::vec2(0.f, 0.f), 5.f);
    b.add(glm::vec2(8.f, 0.f), 5.f);
    collisionPackageManager m(nullptr);
    // getTouching returns a pointer, which is null when the id touches nothing.
    m.sweep({&a, &b});
    ASSERT_NE(m.getTouching(a.packageId), nullptr);
    EXPECT_EQ(*m.getTouching(a.packageId), std::vector<collisionPackageInterface*>{&b});
    EXPECT_TRUE(a.packages[0].touched);
    EXPECT_TRUE(b.packages[0].touched);
}

TEST(collisionPackageManager, BoxesMeetingOnlyInXGiveNoContacts)
{
    packageOwner a, b;
    a.add(glm::vec2(0.f, 0.f), 1.f);
    // The x extents overlap (0±1 and 1±1), but y differs by 10, so no pair forms and the handler
    // is never called.
    b.add(glm::vec2(1.f, 10.f), 1.f);
    recordingHandler h;
    a.packageHandler = &h;
    collisionPackageManager m(nullptr);
    m.sweep({&a, &b});
    EXPECT_EQ(m.getTouching(a.packageId), nullptr);
    EXPECT_TRUE(h.calls.empty());
}

TEST(collisionPackageManager, HandlersAreToldNewcomerFirstAndMayRefuse)
{
    packageOwner a, b;
    a.add(glm::vec2(0.f, 0.f), 1.f);
    b.add(glm::vec2(1.f, 0.f), 1.f);
    recordingHandler ha, hb;
    a.packageHandler = &ha;
    b.packageHandler = &hb;
    collisionPackageManager m(nullptr);
    m.sweep({&b, &a});
    // sorted by x: a is placed first, b is the newcomer
    ASSERT_EQ(hb.calls.size(), 1u);
    // The newcomer's handler is told first, with its one contact and isNewcomer true; a's handler
    // follows with false.
    EXPECT_EQ(hb.calls[0], std::make_pair(size_t(1), true));
    ASSERT_EQ(ha.calls.size(), 1u);
    EXPECT_EQ(ha.calls[0], std::make_pair(size_t(1), false));

    hb.accepting = false;
    // With hb refusing, a's handler gets no new call and the touching entry is gone.
    m.sweep({&a, &b});
    EXPECT_EQ(ha.calls.size(), 1u);
    EXPECT_EQ(m.getTouching(a.packageId), nullptr);
}

TEST(collisionPackageManager, InterfaceWithoutHandlerAcceptsAndEntriesLeftBehindDrop)
{
    packageOwner a, b, c;
    a.add(glm::vec2(0.f, 0.f), 1.f);
    b.add(glm::vec2(1.5f, 0.f), 1.f);
    // wholly to the right of a and b: both leave the active list
    c.add(glm::vec2(20.f, 0.f), 1.f);
    collisionPackageManager m(nullptr);
    // The interfaces arrive in reverse x order and the sweep sorts them. a and b (1.5 apart,
    // radius 1) overlap and have no handlers, so the pair is accepted.
    m.sweep({&c, &b, &a});
    EXPECT_EQ(*m.getTouching(b.packageId), std::vector<collisionPackageInterface*>{&a});
    EXPECT_EQ(m.getTouching(c.packageId), nullptr);
}

TEST(collisionPackageManager, LighterDynamicBodyIsPushedOutOfHeavierOne)
{
    bodyManager world(-1000.f, -1000.f, 1000.f, 1000.f, 0.f, 0.f, 10.f);
    // A scale of 1 makes package positions equal Box2D positions, which keeps the numbers below
    // direct.
    world.worldScale = 1.f;
    auto* light = new basicDynamicBody(0, true, glm::vec2(0.f, 0.f), 0.f, 4.f, 4.f, 0.3f, 0.f, 0.f, 0.f);
    auto* heavy = new basicDynamicBody(0, true, glm::vec2(3.f, 0.f), 0.f, 4.f, 4.f, 0.3f, 0.f, 0.f, 0.f);
    world.addBody(light);
    world.addBody(heavy);
    light->createSimulationBody(false, 1.f, 1.f);
    heavy->createSimulationBody(false, 1.f, 1.f);
    light->createCollisionPackages(1, 0, 1.f, 100.f);
    heavy->createCollisionPackages(1, 0, 1.f, 100.f);
    // Weight decides who moves: the lighter body is pushed, and the heavier one keeps zero
    // velocity.
    heavy->weight = 10.f;
    // only the package push moves them, not a Box2D contact
    light->noCollisions = true;
    EXPECT_FLOAT_EQ(light->packageRadius, 2.f);

    collisionPackageManager m(&world);
    m.update();
    EXPECT_EQ(light->packages[0].position, glm::vec2(0.f, 0.f));
    EXPECT_TRUE(light->packages[0].touched);
    // overlap 2 - 3 < 0 for a single push by b's radius: no force, but both touch
    EXPECT_FLOAT_EQ(light->lastSimBody->GetLinearVelocity().x, 0.f);

    // The centres are now 1 apart. update queues the push, and the world step turns it into
    // velocity.
    heavy->lastSimBody->SetTransform(b2Vec2(1.f, 0.f), 0.f);
    m.update();
    world.step();
    // pushed along -x by (2 - 1) * 100
    EXPECT_LT(light->lastSimBody->GetLinearVelocity().x, 0.f);
    EXPECT_FLOAT_EQ(heavy->lastSimBody->GetLinearVelocity().x, 0.f);

    // While paused, update leaves the cleared touched flag false.
    world.paused = true;
    light->packages[0].touched = false;
    m.update();
    EXPECT_FALSE(light->packages[0].touched);
}

TEST(collisionPackageManager, DynamicBodyPackagesFollowItsBox)
{
    bodyManager world(-1000.f, -1000.f, 1000.f, 1000.f, 0.f, 0.f, 10.f);
    auto* body = new basicDynamicBody(0, true, glm::vec2(10.f, 20.f), 0.f, 12.f, 2.f, 0.3f, 0.f, 0.f, 0.f);
    world.addBody(body);
    body->createSimulationBody(false, 1.f, 1.f);
    // Three packages in group 5 with stiffness 7; each radius and group is checked below.
    body->createCollisionPackages(3, 5, 0.5f, 7.f);
    ASSERT_EQ(body->packages.size(), 3u);
    EXPECT_FLOAT_EQ(body->packages[0].radius, 1.f);
    EXPECT_FLOAT_EQ(body->packages[0].stiffness, 7.f);
    EXPECT_EQ(body->packages[2].group, 5);
    body->updateCollisionPackages();
    // positions times the world scale 3; offsets -6 + 2 + 4c
    EXPECT_EQ(body->packages[0].position, glm::vec2(26.f, 60.f));
    EXPECT_EQ(body->packages[1].position, glm::vec2(30.f, 60.f));
    EXPECT_EQ(body->packages[2].position, glm::vec2(34.f, 60.f));
    EXPECT_FALSE(body->packages[0].rotateOffset);
    // Only the middle package has rotateOffset set.
    EXPECT_TRUE(body->packages[1].rotateOffset);
    EXPECT_FALSE(body->packages[2].rotateOffset);
}

namespace {

// A box that reports its deletion.
class watchedBody : public basicDynamicBody {
public:
    watchedBody(const glm::vec2& at, bool* deletedIn)
        : basicDynamicBody(0, true, at, 0.f, 4.f, 4.f, 0.3f, 0.f, 0.f, 0.f), deleted(deletedIn)
    {
    }
    // Sets the caller's flag so the test can tell when, relative to the sweep, the prey was
    // destroyed.
    ~watchedBody() override { *deleted = true; }
    bool* deleted;
};

// Removes a body from the world at the first contact it is told of.
class removingHandler : public collisionPackageHandler {
public:
    void notify(const std::vector<collisionPackagePair>&, bool, collisionPackageManager*) override
    {
        // Acts once, because victim is cleared afterwards. It records whether removal took the
        // body off the list at once and whether it had already been destroyed at that moment.
        if (victim) {
            world->removeBody(victim);
            removedFromWorld = !world->hasBody(victim);
            deletedDuringSweep = *victimDeleted;
            victim = nullptr;
        }
    }
    bool accept(collisionPackageInterface*) override { return true; }
    bodyManager* world = nullptr;
    baseBody* victim = nullptr;
    bool* victimDeleted = nullptr;
    bool removedFromWorld = false;
    // Starts true so the test fails if notify never runs.
    bool deletedDuringSweep = true;
};

} // namespace

TEST(collisionPackageManager, ABodyRemovedByAHandlerIsDeletedOnlyAfterTheSweep)
{
    bodyManager world(-1000.f, -1000.f, 1000.f, 1000.f, 0.f, 0.f, 10.f);
    world.worldScale = 1.f;
    bool deleted = false;
    auto* hunter = new basicDynamicBody(0, true, glm::vec2(0.f, 0.f), 0.f, 4.f, 4.f, 0.3f, 0.f, 0.f, 0.f);
    auto* prey = new watchedBody(glm::vec2(1.f, 0.f), &deleted);
    for (basicDynamicBody* body : {static_cast<basicDynamicBody*>(hunter), static_cast<basicDynamicBody*>(prey)}) {
        world.addBody(body);
        body->createSimulationBody(false, 1.f, 1.f);
        body->createCollisionPackages(1, 0, 1.f, 100.f);
    }
    removingHandler handler;
    handler.world = &world;
    handler.victim = prey;
    handler.victimDeleted = &deleted;
    hunter->packageHandler = &handler;
    prey->weight = 10.f; // the prey's package pushes the hunter after the handler ran

    collisionPackageManager m(&world);
    // Removal takes the prey off the list at once, yet its destructor has not run during the
    // sweep; by the time update returns, it has.
    m.update();
    EXPECT_TRUE(handler.removedFromWorld);
    EXPECT_FALSE(handler.deletedDuringSweep);
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(world.hasBody(prey));
    EXPECT_EQ(world.bodies.size(), 1u);
}

TEST(collisionPackageManager, PackagesWithoutAnOwnerTouchButPushNothing)
{
    packageOwner a, b;
    a.add(glm::vec2(0.f, 0.f), 2.f);
    b.add(glm::vec2(1.f, 0.f), 2.f);
    // With owners cleared, the pair is still recorded and both packages are touched, but there is
    // no body to push.
    a.packages[0].owner = nullptr;
    b.packages[0].owner = nullptr;
    collisionPackageManager m(nullptr);
    m.sweep({&a, &b});
    EXPECT_TRUE(a.packages[0].touched);
    EXPECT_TRUE(b.packages[0].touched);
    ASSERT_NE(m.getTouching(a.packageId), nullptr);
}
