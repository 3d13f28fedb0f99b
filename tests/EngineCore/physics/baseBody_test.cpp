/*
 * Tests game bodies that wrap Box2D bodies inside a bodyManager world: capping spin and speed,
 * death and energy, collision filtering, shape creation, scaling, parking and contacts. It also
 * covers particle bodies, which step a particle system of their own. In every test a body is made
 * with new and handed to addBody before its simulation body is created, and the tests never delete
 * bodies themselves. Each update call is one game step, so the number of update calls is the step
 * count the assertions rely on.
 */
#include "EngineCore/physics/basicParticlesBody.h"
#include "EngineCore/physics/baseBody.h"
#include "EngineCore/physics/bodyManager.h"
#include "EngineCore/physics/gameGlobals.h"

#include "EngineCore/animation/engineUtil.h"
#include "tests/support/testSupport.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Makes a 2 by 1 box with friction 0.3, restitution 0.1, no damping and angle 0. The argument
// order matches what the mass test reads back.
basicDynamicBody* makeBox(bodyManager& world, int group, bool collideAll, glm::vec2 pos = glm::vec2(0.f))
{
    auto* body = new basicDynamicBody(group, collideAll, pos, 0.f, 2.f, 1.f, 0.3f, 0.1f, 0.f, 0.f);
    world.addBody(body);
    body->createSimulationBody(false, 1.f, 1.f);
    return body;
}

// Counts run calls so tests can see whether the body ran the action on a given update.
// stopsWhenDead chooses whether the action still runs while the body is dead.
class countingAction : public baseBodyAction {
public:
    using baseBodyAction::baseBodyAction;
    void run() override { ++runs; }
    int runs = 0;
};

// Counts contact callbacks and remembers the link reported as the body's own.
class countingHandler : public bodyCollideCallback {
public:
    void onContact(simBodyLink* mine, simBodyLink* other) override
    {
        ++calls;
        lastMine = mine;
    }
    int calls = 0;
    simBodyLink* lastMine = nullptr;
};

} // namespace

TEST(baseBody, SpinAndSpeedAreCappedOnUpdate)
{
    bodyManager world(-1000.f, -1000.f, 1000.f, 1000.f, 0.f, 0.f, 10.f);
    basicDynamicBody* body = makeBox(world, 0, false);
    b2Body* b = body->simBodies[0];
    // An angular velocity of -80 is expected to be clamped to -50. The linear velocity (600, 800)
    // has length 1000 and is scaled to length 600 along the same direction, which gives (360,
    // 480).
    b->SetAngularVelocity(-80.f);
    b->SetLinearVelocity(b2Vec2(600.f, 800.f));
    body->update();
    EXPECT_FLOAT_EQ(b->GetAngularVelocity(), -50.f);
    EXPECT_NEAR(b->GetLinearVelocity().x, 360.f, 1e-3f);
    EXPECT_NEAR(b->GetLinearVelocity().y, 480.f, 1e-3f);
    // A spin of 30 is under the cap and stays as it is.
    b->SetAngularVelocity(30.f);
    body->update();
    EXPECT_FLOAT_EQ(b->GetAngularVelocity(), 30.f);
}

TEST(baseBody, DeadBodyShakesOnceAndIsFlaggedOnItsHundredAndFirstDeadStep)
{
    bodyManager world(-10.f, -10.f, 10.f, 10.f, 0.f, 0.f, 1.f);
    basicDynamicBody* body = makeBox(world, 0, false);
    countingAction* stops = new countingAction(body);
    countingAction* keeps = new countingAction(body);
    keeps->stopsWhenDead = false;
    body->actions.emplace_back(stops);
    body->actions.emplace_back(keeps);
    // With canDie set and health at 0, the very first update treats the body as dead.
    body->canDie = true;
    body->shakeOnDeath = true;
    body->energy = 50.f;
    body->health = 0.f;

    // The first dead update shakes the world by 30 and sets damaged. It leaves energy at 50, skips
    // the stopping action and still runs the keeping one.
    body->update();
    EXPECT_FLOAT_EQ(world.shakeAmplitude, 30.f);
    EXPECT_TRUE(body->damaged);
    EXPECT_FLOAT_EQ(body->energy, 50.f);
    EXPECT_EQ(stops->runs, 0);
    EXPECT_EQ(keeps->runs, 1);
    // The amplitude is reset so the check after the loop proves that no later dead step shakes
    // again.
    world.shakeAmplitude = 0.f;
    // Dead steps 2 to 100 leave removalFlag clear; only the 101st update sets it.
    for (int step = 2; step <= 100; ++step) {
        body->update();
        ASSERT_FALSE(body->removalFlag) << step;
    }
    EXPECT_FLOAT_EQ(world.shakeAmplitude, 0.f);
    body->update();
    EXPECT_TRUE(body->removalFlag);
}

TEST(baseBody, LivingBodyRegainsEnergyUpToItsMaximum)
{
    bodyManager world(-10.f, -10.f, 10.f, 10.f, 0.f, 0.f, 1.f);
    basicDynamicBody* body = makeBox(world, 0, false);
    body->energy = 99.5f;
    // Starting from 99.5, one update reaches the cap of 100 and does not pass it.
    body->update();
    EXPECT_FLOAT_EQ(body->energy, 100.f);
    EXPECT_FALSE(body->damaged);
}

TEST(baseBody, CollisionRules)
{
    bodyManager world(-10.f, -10.f, 10.f, 10.f, 0.f, 0.f, 1.f);
    struct Case {
        int groupA, groupB;
        bool allA, allB;
        bool expected;
    };
    // The same group does not collide unless either body has collideAll set, while different
    // groups always collide. Each case checks both directions and the world's Box2D contact
    // filter.
    const Case cases[] = {
        {3, 3, false, false, false},
        {3, 3, true, false, true},
        {3, 3, false, true, true},
        {3, 4, false, false, true},
    };
    for (const Case& c : cases) {
        basicDynamicBody* a = makeBox(world, c.groupA, c.allA);
        basicDynamicBody* b = makeBox(world, c.groupB, c.allB);
        simBodyLink* la = a->simBodyLinks[0].get();
        simBodyLink* lb = b->simBodyLinks[0].get();
        const bool both = a->shouldCollide(la, lb) && b->shouldCollide(lb, la);
        EXPECT_EQ(both, c.expected) << c.groupA << c.groupB << c.allA << c.allB;
        EXPECT_EQ(world.contactFilter.ShouldCollide(a->simBodies[0]->GetFixtureList(),
                                                    b->simBodies[0]->GetFixtureList()),
                  c.expected);
    }

    basicDynamicBody* a = makeBox(world, 1, false);
    basicDynamicBody* b = makeBox(world, 2, false);
    simBodyLink* la = a->simBodyLinks[0].get();
    simBodyLink* lb = b->simBodyLinks[0].get();
    // With no other link, shouldCollide accepts.
    EXPECT_TRUE(a->shouldCollide(la, nullptr));
    // Once useCollideOnlyWith is on, an empty set rejects b, and inserting b's id lets it through.
    a->useCollideOnlyWith = true;
    EXPECT_FALSE(a->shouldCollide(la, lb));
    a->collideOnlyWith.insert(b->id);
    EXPECT_TRUE(a->shouldCollide(la, lb));
    EXPECT_TRUE(a->isInCollideSet(b));
    a->collideOnlyWith = {a->id};
    EXPECT_TRUE(a->shouldCollide(la, lb));
    a->useCollideOnlyWith = false;
    // A dead body rejects contact even with the collide-only filter switched off.
    a->canDie = true;
    a->health = 0.f;
    EXPECT_FALSE(a->shouldCollide(la, lb));
}

TEST(baseBody, InvalidShapeCreatesNothingAndIsNeverAppendedTwice)
{
    bodyManager world(-10.f, -10.f, 10.f, 10.f, 0.f, 0.f, 1.f);
    basicDynamicBody* body = makeBox(world, 0, false);
    ASSERT_EQ(body->simBodies.size(), 1u);
    b2Body* first = body->lastSimBody;
    // 7 is not a shape kind the body accepts. The call prints its error and grows none of the
    // three per-sim-body vectors, and lastSimBody keeps the first box.
    body->shapeKind = 7;
    vxtest::StdoutCapture out;
    body->createSimulationBody(false, 1.f, 1.f);
    EXPECT_EQ(out.text(), "basicDynamicBody::createSimulationBody() - ERROR! Invalid body type!\n");
    EXPECT_EQ(body->simBodies.size(), 1u);
    EXPECT_EQ(body->simBodySizes.size(), 1u);
    EXPECT_EQ(body->simBodyLinks.size(), 1u);
    EXPECT_EQ(body->lastSimBody, first);

    // Shape kind 1 makes a circle of radius (2 + 1) / 4 = 0.75, the same rule as the hit circle in
    // the scaling test. Its link index 1 is its slot in simBodies.
    body->shapeKind = 1;
    body->createSimulationBody(false, 1.f, 1.f);
    ASSERT_EQ(body->simBodies.size(), 2u);
    EXPECT_EQ(body->simBodies[1]->GetFixtureList()->GetType(), b2Shape::e_circle);
    EXPECT_FLOAT_EQ(body->simBodies[1]->GetFixtureList()->GetShape()->m_radius, 0.75f);
    EXPECT_EQ(body->simBodyLinks[1]->index, 1);
    // The failed call added nothing to Box2D, so the world holds just the first box and the
    // circle.
    EXPECT_EQ(world.getWorld()->GetBodyCount(), 2);
    // the manager's destructor destroys exactly these two Box2D bodies
}

TEST(baseBody, DestructorDestroysOnlyItsOwnBoxBodies)
{
    bodyManager world(-10.f, -10.f, 10.f, 10.f, 0.f, 0.f, 1.f);
    basicDynamicBody* a = makeBox(world, 0, false);
    makeBox(world, 0, false);
    EXPECT_EQ(world.getWorld()->GetBodyCount(), 2);
    // Removing a destroys only a's Box2D body; the other box stays in the world.
    world.removeBody(a);
    EXPECT_EQ(world.getWorld()->GetBodyCount(), 1);
}

TEST(baseBody, SimBodyCreationSetsMassAndRestoresBodiesReady)
{
    bodyManager world(-10.f, -10.f, 10.f, 10.f, 0.f, 0.f, 1.f);
    // The last four arguments are read back as friction 0.3, restitution 0.1, angular damping 0.2
    // and linear damping 0.4.
    auto* body = new basicDynamicBody(0, false, glm::vec2(1.f, 2.f), 0.5f, 2.f, 4.f, 0.3f, 0.1f, 0.2f, 0.4f);
    world.addBody(body);
    // With true as the first argument, the last two arguments become the mass of 3 and the inertia
    // of 5.
    body->createSimulationBody(true, 3.f, 5.f);
    b2Body* b = body->simBodies[0];
    EXPECT_TRUE(getGameBodiesReady());
    EXPECT_FLOAT_EQ(b->GetMass(), 3.f);
    EXPECT_FLOAT_EQ(b->GetInertia(), 5.f);
    EXPECT_FLOAT_EQ(b->GetAngle(), 0.5f);
    EXPECT_FLOAT_EQ(b->GetLinearDamping(), 0.4f);
    EXPECT_FLOAT_EQ(b->GetAngularDamping(), 0.2f);
    EXPECT_FLOAT_EQ(b->GetFixtureList()->GetFriction(), 0.3f);
    EXPECT_FLOAT_EQ(b->GetFixtureList()->GetRestitution(), 0.1f);
    EXPECT_TRUE(body->simBodyLinks[0]->userFlag);
    // The Box2D user data holds the body's simBodyLink, whose owner leads back to the game body.
    EXPECT_EQ(reinterpret_cast<simBodyLink*>(b->GetUserData().pointer)->owner, body);

    auto* wall = new basicStaticBody(0, false, glm::vec2(0.f, -5.f), 0.f, 10.f, 1.f, 0.5f, 0.f);
    world.addBody(wall);
    wall->createStaticSimulationBody();
    EXPECT_EQ(wall->simBodies[0]->GetType(), b2_staticBody);
    // The kind values for the static and dynamic classes are fixed here as plain numbers.
    EXPECT_EQ(wall->getBodyKind(), 7);
    EXPECT_EQ(body->getBodyKind(), 15);
}

TEST(baseBody, ScaledBodyDividesPositionAndSizeByWorldScale)
{
    bodyManager world(-100.f, -100.f, 100.f, 100.f, 0.f, 0.f, 1.f);
    auto* body = new basicDynamicBody(0, false, glm::vec2(30.f, 60.f), 0.f, 6.f, 3.f, 0.3f, 0.f, 0.f, 0.f);
    body->scaled = true;
    world.addBody(body);
    body->createSimulationBody(false, 1.f, 1.f);
    // Scaling divides the position by 3 here, (30, 60) -> (10, 20). getCenterPosition multiplies
    // it back, and simBodySizes keeps the unscaled 6 by 3.
    EXPECT_FLOAT_EQ(body->simBodies[0]->GetPosition().x, 10.f);
    EXPECT_FLOAT_EQ(body->simBodies[0]->GetPosition().y, 20.f);
    const glm::vec2 c = body->getCenterPosition();
    EXPECT_NEAR(c.x, 30.f, 1e-4f);
    EXPECT_NEAR(c.y, 60.f, 1e-4f);
    EXPECT_EQ(body->simBodySizes[0], std::make_pair(6.f, 3.f));
    // hit circle radius (6 + 3) / 4 = 2.25 around the scaled position
    EXPECT_TRUE(body->hitTest(glm::vec2(33.f, 60.f), 1.f));
    EXPECT_FALSE(body->hitTest(glm::vec2(34.f, 60.f), 0.5f));

    auto* nonFinite = new basicDynamicBody(0, false, glm::vec2(NAN, 5.f), 0.f, 1.f, 1.f, 0.3f, 0.f, 0.f, 0.f);
    world.addBody(nonFinite);
    nonFinite->createSimulationBody(false, 1.f, 1.f);
    // y comes out 0 rather than 5 / 3, so a NaN in x changes the whole Box2D position, not just
    // that coordinate.
    EXPECT_FLOAT_EQ(nonFinite->simBodies[0]->GetPosition().y, 0.f);
}

TEST(baseBody, ParkMovesOwnBodyFarAwayAsleep)
{
    bodyManager world(-10.f, -10.f, 10.f, 20.f, 0.f, 0.f, 1.f);
    basicDynamicBody* a = makeBox(world, 0, false);
    basicDynamicBody* other = makeBox(world, 0, false, glm::vec2(3.f, 3.f));
    b2Body* b = a->simBodies[0];
    b->SetLinearVelocity(b2Vec2(5.f, 5.f));
    a->parkSimBody(b);
    // The parked spot (100, 200) lies well outside this world's box, whose upper corner is (10,
    // 20). The body is also put to sleep with zero velocity.
    EXPECT_FLOAT_EQ(b->GetPosition().x, 100.f);
    EXPECT_FLOAT_EQ(b->GetPosition().y, 200.f);
    EXPECT_FALSE(b->IsAwake());
    EXPECT_FLOAT_EQ(b->GetLinearVelocity().x, 0.f);
    // A body parks only its own Box2D bodies; handing it another body's leaves that body at x = 3.
    a->parkSimBody(other->simBodies[0]);
    EXPECT_FLOAT_EQ(other->simBodies[0]->GetPosition().x, 3.f);
}

TEST(baseBody, ContactHandlerReceivesContacts)
{
    bodyManager world(-10.f, -10.f, 10.f, 10.f, 0.f, 0.f, 1.f);
    basicDynamicBody* a = makeBox(world, 0, false);
    countingHandler handler;
    a->contactHandler = &handler;
    // onContact forwards to the attached contactHandler and passes the body's own link through
    // unchanged.
    a->onContact(a->simBodyLinks[0].get(), nullptr);
    EXPECT_EQ(handler.calls, 1);
    EXPECT_EQ(handler.lastMine, a->simBodyLinks[0].get());
}

TEST(basicParticlesBody, AllParticlesSpentFlagsRemovalOnFirstUpdate)
{
    bodyManager world(-10.f, -10.f, 10.f, 10.f, 0.f, 0.f, 1.f);
    auto* body = new basicParticlesBody(0, 4, glm::vec2(2.f, 3.f), 0.f);
    world.addBody(body);
    EXPECT_EQ(body->getBodyKind(), 6);
    // Particles start at the body position with previous equal to it, so they begin without
    // velocity.
    EXPECT_EQ(body->getParticleSystem()->getParticles()[3].position, glm::vec2(2.f, 3.f));
    EXPECT_EQ(body->getParticleSystem()->getParticles()[3].previous, glm::vec2(2.f, 3.f));
    body->update();
    EXPECT_FALSE(body->removalFlag);
    // With every life at 0, the next update flags removal.
    body->setParticleLife(0.f, 0.f);
    body->update();
    EXPECT_TRUE(body->removalFlag);

    auto* empty = new basicParticlesBody(0, 0, glm::vec2(0.f), 0.f);
    world.addBody(empty);
    // A body with no particles counts as spent on its first update.
    empty->update();
    EXPECT_TRUE(empty->removalFlag);
}

TEST(basicParticlesBody, StepsItsSystemByTheWorldSubStep)
{
    bodyManager world(-10.f, -10.f, 10.f, 10.f, 0.f, 0.f, 1.f);
    world.subSteps = 5;
    auto* body = new basicParticlesBody(0, 1, glm::vec2(0.f), 0.f);
    world.addBody(body);
    body->setParticleVelocity(glm::vec2(100.f, 0.f));
    body->update();
    // drift * (0.025 / 5)
    EXPECT_NEAR(body->getParticleSystem()->getParticles()[0].position.x, 0.5f, 1e-5f);
}

TEST(basicParticlesBody, WrappedParticleKeepsNoJumpVelocity)
{
    bodyManager world(-10.f, -10.f, 10.f, 10.f, 0.f, 0.f, 1.f);
    auto* body = new basicParticlesBody(0, 1, glm::vec2(0.f), 0.f);
    world.addBody(body);
    body->wrapParticles = true;
    body->wrapMin = glm::vec2(0.f, 0.f);
    body->wrapMax = glm::vec2(100.f, 100.f);
    body->wrapMargin = 2.f;
    particleRecord& p = body->getParticleSystem()->getParticles()[0];
    p.position = glm::vec2(-3.f, 50.f);
    p.previous = p.position;
    // x = -3 lies past min 0 minus margin 2, so the particle is moved to max 100 plus margin 2,
    // which is 102. previous is moved with it, so no jump velocity remains and the next update
    // keeps it there.
    body->update();
    EXPECT_EQ(p.position, glm::vec2(102.f, 50.f));
    EXPECT_EQ(p.previous, p.position);
    body->update();
    EXPECT_EQ(p.position, glm::vec2(102.f, 50.f));
}

TEST(basicParticlesBody, LifetimeAndFollowedBodyEndTheBody)
{
    bodyManager world(-10.f, -10.f, 10.f, 10.f, 0.f, 0.f, 1.f);
    auto* timed = new basicParticlesBody(0, 1, glm::vec2(0.f), 0.f);
    world.addBody(timed);
    // With lifetimeSteps at 2, the first two updates pass and the third flags removal.
    timed->lifetimeSteps = 2;
    timed->update();
    timed->update();
    EXPECT_FALSE(timed->removalFlag);
    timed->update();
    EXPECT_TRUE(timed->removalFlag);

    auto* leader = new basicParticlesBody(0, 1, glm::vec2(0.f), 0.f);
    auto* follower = new basicParticlesBody(0, 1, glm::vec2(0.f), 0.f);
    world.addBody(leader);
    world.addBody(follower);
    follower->followBody = leader;
    follower->update();
    EXPECT_FALSE(follower->removalFlag);
    leader->removalFlag = true;
    // A follower is flagged on the first update after its followed body is flagged.
    follower->update();
    EXPECT_TRUE(follower->removalFlag);
}

TEST(basicParticlesBody, PulseValueDrivesEveryLife)
{
    bodyManager world(-10.f, -10.f, 10.f, 10.f, 0.f, 0.f, 1.f);
    auto* body = new basicParticlesBody(0, 3, glm::vec2(0.f), 0.f);
    world.addBody(body);
    body->setParticleLife(1.f, -0.1f);
    body->setPulseValue(new singleBounceValue(0.2f, 0.8f, 0.1f));
    // The pulse value replaces the life given above: every particle is expected to hold 0.3 with
    // lifeChange set to 0, whatever setParticleLife asked for.
    body->update();
    for (const particleRecord& p : body->getParticleSystem()->getParticles()) {
        EXPECT_NEAR(p.life, 0.3f, 1e-6f);
        EXPECT_FLOAT_EQ(p.lifeChange, 0.f);
    }
}

TEST(basicParticlesBody, RandomSettersStayInTheirRanges)
{
    // A fixed seed makes the random setters repeatable from one run to the next.
    setRandomSeed(1000);
    auto* body = new basicParticlesBody(0, 50, glm::vec2(0.f), 0.f);
    bodyManager world(-10.f, -10.f, 10.f, 10.f, 0.f, 0.f, 1.f);
    world.addBody(body);
    // The box 8 by 4 is split into 4 by 2 cells of size 2, and particles sit on cell corners: x in
    // {0, 2, 4, 6} and y in {0, 2}.
    body->setRandomParticlePositions(4, 2, glm::vec2(0.f, 0.f), glm::vec2(8.f, 4.f));
    body->setRandomParticleLives(10, 0.f, 1.f);
    body->setRandomParticleSizes(5, 1.f, 2.f);
    for (const particleRecord& p : body->getParticleSystem()->getParticles()) {
        EXPECT_TRUE(p.position.x == 0.f || p.position.x == 2.f || p.position.x == 4.f || p.position.x == 6.f);
        EXPECT_TRUE(p.position.y == 0.f || p.position.y == 2.f);
        EXPECT_EQ(p.previous, p.position);
        // Lives drawn with 10 steps over [0, 1] are expected within [0.1, 0.9]. Sizes lie in [1,
        // 2).
        EXPECT_GE(p.life, 0.1f - 1e-6f);
        EXPECT_LE(p.life, 0.9f + 1e-6f);
        EXPECT_GE(p.size, 1.f);
        EXPECT_LT(p.size, 2.f);
    }
    glm::vec2 found;
    EXPECT_TRUE(body->findParticleNear(glm::vec2(1.f, 1.f), 1.f, found));
    EXPECT_FALSE(body->findParticleNear(glm::vec2(50.f, 50.f), 1.f, found));

    // velocities move the position only: (speed, 0) at 90 degrees times the step
    auto* launched = new basicParticlesBody(0, 1, glm::vec2(0.f), 0.f);
    world.addBody(launched);
    // Minimum and maximum angle are both 90, which fixes the direction to +y. So the single step
    // lands at y = 40 times the global scale while previous stays at the origin.
    launched->setRandomParticleVelocities(90, 90, 10, 0.f, 40.f);
    const particleRecord& p = launched->getParticleSystem()->getParticles()[0];
    EXPECT_NEAR(p.position.x, 0.f, 1e-5f);
    EXPECT_NEAR(p.position.y, 40.f * getGameGlobalScale(), 1e-5f);
    EXPECT_EQ(p.previous, glm::vec2(0.f));
}
