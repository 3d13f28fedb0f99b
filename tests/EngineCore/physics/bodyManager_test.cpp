/*
 * Exercises bodyManager through probeBody, a body that counts its preStep, postStep, update and
 * onContact calls, logs update order into the shared callLog, and can remove bodies from inside
 * those callbacks. Most tests build a world, attach bodies with addBody (which hands out id,
 * manager and world), create the Box2D body afterwards through addBox, and then call step. The
 * checks cover sub-stepping, shake decay, update passes, deferred deletion of bodies removed
 * mid-step, and disabling bodies that leave the world box. The force classes and the contact
 * filter are checked directly, without stepping.
 */
#include "EngineCore/physics/baseBody.h"
#include "EngineCore/physics/bodyManager.h"
#include "EngineCore/physics/gameGlobals.h"

#include "tests/support/testSupport.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Update order from every test in this file lands here, so each test that compares order clears it
// just before calling step.
std::vector<std::string> callLog;

class probeBody : public basicDynamicBody {
public:
    // pass is what getUpdatePass reports; the manager is expected to update every pass 0 body
    // before any pass 1 body, whatever the insertion order.
    probeBody(const std::string& nameIn, int pass = 0)
        : basicDynamicBody(0, true, glm::vec2(0.f), 0.f, 1.f, 1.f, 0.2f, 0.f, 0.f, 0.f), name(nameIn), updatePass(pass)
    {
    }
    void preStep() override { ++preSteps; }
    void postStep() override { ++postSteps; }
    // Removing the listed bodies before chaining to the base update lets a body drop itself or a
    // later body while the manager is still walking its list.
    void update() override
    {
        ++updates;
        callLog.push_back(name);
        for (baseBody* victim : removeOnUpdate) {
            manager->removeBody(victim);
        }
        basicDynamicBody::update();
    }
    int getUpdatePass() override { return updatePass; }
    void onContact(simBodyLink* mine, simBodyLink* other) override
    {
        ++contacts;
        // manager is only set once addBody has run. Removal here happens inside a Box2D contact
        // callback, and the tests expect the actual deletion to wait until the step is over.
        if (removeOnContact && manager) {
            manager->removeBody(this);
        }
        basicDynamicBody::onContact(mine, other);
    }

    std::string name;
    int updatePass;
    int preSteps = 0;
    int postSteps = 0;
    int updates = 0;
    int contacts = 0;
    bool removeOnContact = false;
    std::vector<baseBody*> removeOnUpdate;
};

// addBody must come before createSimulationBody so the body already has its manager and world when
// its Box2D body is built. A mass of 0 yields a static body, as the ground test checks.
probeBody* addBox(bodyManager& world, const std::string& name, glm::vec2 pos, float w, float h, float mass)
{
    auto* body = new probeBody(name);
    body->position = pos;
    body->width = w;
    body->height = h;
    world.addBody(body);
    body->createSimulationBody(false, mass, mass);
    return body;
}

} // namespace

TEST(bodyManager, StartsWithTheStatedDefaults)
{
    // A constructor gravity of -10 shows up as -980 in the gravity force field, so the stored
    // force is a scaled value rather than the raw argument.
    bodyManager world(-100.f, -50.f, 100.f, 50.f, 0.f, -10.f, 20.f);
    EXPECT_EQ(world.worldMin, glm::vec2(-100.f, -50.f));
    EXPECT_EQ(world.worldMax, glm::vec2(100.f, 50.f));
    EXPECT_EQ(world.subSteps, 1);
    EXPECT_FLOAT_EQ(world.worldScale, 3.f);
    ASSERT_EQ(world.gravityForces->forces.size(), 1u);
    EXPECT_EQ(world.gravityForces->getForceAt(glm::vec2(5.f, 5.f)), glm::vec2(0.f, -980.f));
    EXPECT_TRUE(world.forces->forces.empty());
    EXPECT_EQ(world.getShakeOffset(), glm::vec2(0.f));
    EXPECT_FLOAT_EQ(getGameGlobalScale(), 0.025f);
    EXPECT_FLOAT_EQ(getPhysicsTimeStep(), 0.05f);
}

TEST(bodyManager, PausedStepChangesNothing)
{
    bodyManager world(-100.f, -100.f, 100.f, 100.f, 0.f, -10.f, 10.f);
    probeBody* body = addBox(world, "a", glm::vec2(0.f, 0.f), 1.f, 1.f, 1.f);
    world.shakeAmplitude = 30.f;
    world.paused = true;
    // A paused step must leave the callback counters, the shake state, stepCount and the Box2D
    // position exactly as they were.
    world.step();
    EXPECT_EQ(body->updates, 0);
    EXPECT_EQ(body->preSteps, 0);
    EXPECT_FLOAT_EQ(world.shakeAmplitude, 30.f);
    EXPECT_FLOAT_EQ(world.shakeFrame, 0.f);
    EXPECT_FLOAT_EQ(world.stepCount, 0.f);
    EXPECT_FLOAT_EQ(body->simBodies[0]->GetPosition().y, 0.f);
}

TEST(bodyManager, SubStepsMultiplyBodyCallsAndSplitTheTimeStep)
{
    bodyManager world(-100.f, -100.f, 100.f, 100.f, 0.f, -10.f, 10.f);
    world.subSteps = 2;
    probeBody* body = addBox(world, "a", glm::vec2(0.f, 0.f), 1.f, 1.f, 1.f);
    // With subSteps 2, every body callback runs twice, while stepCount still counts one whole
    // step.
    world.step();
    EXPECT_EQ(body->preSteps, 2);
    EXPECT_EQ(body->postSteps, 2);
    EXPECT_EQ(body->updates, 2);
    EXPECT_FLOAT_EQ(world.stepCount, 1.f);
    // two steps of 0.0125 s under gravity -10: v = -0.25
    EXPECT_NEAR(body->simBodies[0]->GetLinearVelocity().y, -0.25f, 1e-5f);
}

TEST(bodyManager, ScreenShakeDecaysByTenthPerStep)
{
    bodyManager world(-10.f, -10.f, 10.f, 10.f, 0.f, 0.f, 1.f);
    world.shakeAmplitude = 30.f;
    // Each step multiplies the amplitude by 0.9: 30 becomes 27, then 24.3.
    world.step();
    EXPECT_FLOAT_EQ(world.shakeAmplitude, 27.f);
    world.step();
    EXPECT_NEAR(world.shakeAmplitude, 24.3f, 1e-5f);
    // The shake phase is stepCount times 200 radians, so two steps give 400, and the offset is the
    // amplitude times (sin, cos) of that angle.
    const float angle = 2.f * 200.f;
    EXPECT_NEAR(world.getShakeOffset().x, world.shakeAmplitude * std::sin(angle), 1e-4f);
    EXPECT_NEAR(world.getShakeOffset().y, world.shakeAmplitude * std::cos(angle), 1e-4f);

    world.shakeAmplitude1D = 10.f;
    // Calling updateShake by itself uses phase 3 * 200, one ahead of stepCount, which stays at 2.
    // The 1D amplitude also loses a tenth, going from 10 to 9.
    world.updateShake();
    EXPECT_NEAR(world.shake1D, std::sin(3.f * 200.f) * 10.f, 1e-4f);
    EXPECT_FLOAT_EQ(world.shakeAmplitude1D, 9.f);
    EXPECT_FLOAT_EQ(world.stepCount, 2.f);
}

TEST(bodyManager, IdsKeepGrowingAfterRemoval)
{
    bodyManager world(-10.f, -10.f, 10.f, 10.f, 0.f, 0.f, 1.f);
    auto* a = new probeBody("a");
    world.addBody(a);
    // Ids start at 1 and come from a counter that removal never rewinds, so the next body added
    // gets 2.
    EXPECT_EQ(a->id, 1);
    EXPECT_TRUE(world.hasBody(a));
    world.removeBody(a);
    EXPECT_FALSE(world.hasBody(a));
    EXPECT_TRUE(world.bodies.empty());
    auto* b = new probeBody("b");
    world.addBody(b);
    EXPECT_EQ(b->id, 2);
    EXPECT_EQ(b->manager, &world);
    EXPECT_EQ(b->world, world.getWorld());
    // removing a body that is not in the list does nothing
    probeBody stranger("s");
    // A stack body that was never added leaves the list size unchanged.
    world.removeBody(&stranger);
    EXPECT_EQ(world.bodies.size(), 1u);
}

TEST(bodyManagerDeathTest, AddingABodyTwiceEndsTheProcess)
{
    // A duplicate addBody must end the process with EXIT_FAILURE rather than throw, which is why
    // it runs inside a death-test child.
    EXPECT_EXIT(
        {
            bodyManager world(-10.f, -10.f, 10.f, 10.f, 0.f, 0.f, 1.f);
            auto* a = new probeBody("a");
            world.addBody(a);
            world.addBody(a);
        },
        ::testing::ExitedWithCode(EXIT_FAILURE), "");
}

TEST(bodyManager, UpdatePassOneRunsAfterEveryPassZeroBody)
{
    bodyManager world(-10.f, -10.f, 10.f, 10.f, 0.f, 0.f, 1.f);
    // late is added first but must appear last in the log. Within pass 0, insertion order is kept.
    world.addBody(new probeBody("late", 1));
    world.addBody(new probeBody("early1", 0));
    world.addBody(new probeBody("early2", 0));
    callLog.clear();
    world.step();
    EXPECT_EQ(callLog, (std::vector<std::string>{"early1", "early2", "late"}));
}

TEST(bodyManager, CleanupDeletesFlaggedBodiesAndLogsWhenAsked)
{
    bodyManager world(-10.f, -10.f, 10.f, 10.f, 0.f, 0.f, 1.f);
    auto* keep = new probeBody("keep");
    auto* drop = new probeBody("drop");
    world.addBody(keep);
    world.addBody(drop);
    // Cleanup acts only on flagged bodies, and logRemoval makes it print the line captured below.
    drop->removalFlag = true;
    drop->logRemoval = true;
    vxtest::StdoutCapture out;
    world.cleanupBodies();
    EXPECT_TRUE(out.contains("bodyManager::cleanupBodies() - Deleting body: "));
    EXPECT_EQ(world.bodies.size(), 1u);
    EXPECT_TRUE(world.hasBody(keep));
    EXPECT_FALSE(world.hasBody(drop));
}

TEST(bodyManager, PrintsObjectCount)
{
    bodyManager world(-10.f, -10.f, 10.f, 10.f, 0.f, 0.f, 1.f);
    world.addBody(new probeBody("a"));
    world.addBody(new probeBody("b"));
    vxtest::StdoutCapture out;
    world.printObjectCount();
    // The match is on the exact text, trailing newline included.
    EXPECT_EQ(out.text(), "bodyManager() - Number of objects: 2\n");
}

TEST(bodyManager, BoxRestingOnGroundGivesOneContactPerOwnerPerSubStep)
{
    bodyManager world(-100.f, -100.f, 100.f, 100.f, 0.f, -10.f, 10.f);
    // The ground's top edge and the box's bottom edge meet at y 0, so the box starts resting on
    // it.
    probeBody* ground = addBox(world, "ground", glm::vec2(0.f, -0.5f), 20.f, 1.f, 0.f);
    probeBody* box = addBox(world, "box", glm::vec2(0.f, 0.5f), 1.f, 1.f, 1.f);
    EXPECT_EQ(ground->simBodies[0]->GetType(), b2_staticBody);
    EXPECT_EQ(box->simBodies[0]->GetType(), b2_dynamicBody);
    // let the box settle on the ground (two manifold points)
    for (int i = 0; i < 5; ++i) {
        world.step();
    }
    // After settling, the counters are zeroed. Three sub-steps must give exactly three calls per
    // owner, so a contact with two manifold points is reported once per owner per sub-step.
    ground->contacts = box->contacts = 0;
    world.subSteps = 3;
    world.step();
    EXPECT_EQ(box->contacts, 3);
    EXPECT_EQ(ground->contacts, 3);
}

TEST(bodyManager, BodyRemovedInsideContactCallbackIsDeletedAfterTheStep)
{
    bodyManager world(-100.f, -100.f, 100.f, 100.f, 0.f, -10.f, 10.f);
    probeBody* ground = addBox(world, "ground", glm::vec2(0.f, -0.5f), 20.f, 1.f, 0.f);
    std::vector<probeBody*> boxes;
    for (int i = 0; i < 4; ++i) {
        // The boxes sit at x -6, -3, 0 and 3 with y 0.49, slightly into the ground, so contacts
        // start on the first step.
        boxes.push_back(addBox(world, "box", glm::vec2(-6.f + 3.f * i, 0.49f), 1.f, 1.f, 1.f));
    }
    for (probeBody* b : boxes) {
        b->removeOnContact = true;
    }
    ground->removeOnContact = true;
    world.subSteps = 2;
    world.step();
    world.step();
    // Every body removed itself from a contact callback, yet the list, the Box2D world and bodyIds
    // are all expected to be empty afterwards.
    EXPECT_TRUE(world.bodies.empty());
    EXPECT_EQ(world.getWorld()->GetBodyCount(), 0);
    EXPECT_TRUE(world.bodyIds.empty());
}

TEST(bodyManager, BodiesRemovedDuringUpdatesAreNotUpdatedAgain)
{
    bodyManager world(-10.f, -10.f, 10.f, 10.f, 0.f, 0.f, 1.f);
    auto* first = new probeBody("first");
    auto* second = new probeBody("second");
    auto* third = new probeBody("third");
    world.addBody(first);
    world.addBody(second);
    world.addBody(third);
    // the first removes itself and the next one while the list is walked
    first->removeOnUpdate = {first, second};
    callLog.clear();
    world.subSteps = 2;
    world.step();
    // first runs once and removes itself and second, second is never updated, and third runs in
    // both sub-steps.
    EXPECT_EQ(callLog, (std::vector<std::string>{"first", "third", "third"}));
    EXPECT_EQ(world.bodies, std::list<baseBody*>{third});
    EXPECT_FALSE(world.hasBody(first));
    // bodyIds shrinks along with the list, leaving only third's id.
    EXPECT_EQ(world.bodyIds.size(), 1u);
}

TEST(bodyManager, BodyLeavingTheBoxIsDisabled)
{
    bodyManager world(-10.f, -10.f, 10.f, 10.f, 0.f, -10.f, 2.f);
    probeBody* inside = addBox(world, "in", glm::vec2(0.f, 0.f), 1.f, 1.f, 1.f);
    probeBody* leaving = addBox(world, "out", glm::vec2(0.f, -12.4f), 1.f, 1.f, 1.f);
    world.step();
    EXPECT_TRUE(inside->simBodies[0]->IsEnabled());
    // leaving starts just outside the box and is still enabled after one step.
    EXPECT_TRUE(leaving->simBodies[0]->IsEnabled());
    // Once its Box2D body is moved to y -13, the next step disables it, while inside stays
    // enabled.
    leaving->simBodies[0]->SetTransform(b2Vec2(0.f, -13.f), 0.f);
    world.step();
    EXPECT_FALSE(leaving->simBodies[0]->IsEnabled());
    EXPECT_TRUE(inside->simBodies[0]->IsEnabled());
}

TEST(bodyManager, QueryFindsOwnersInTheBox)
{
    bodyManager world(-100.f, -100.f, 100.f, 100.f, 0.f, 0.f, 10.f);
    probeBody* a = addBox(world, "a", glm::vec2(0.f, 0.f), 1.f, 1.f, 1.f);
    addBox(world, "b", glm::vec2(50.f, 0.f), 1.f, 1.f, 1.f);
    world.step();
    // The result is keyed by body id; b at x 50 lies outside the -2..2 query box.
    auto found = world.queryBodies(glm::vec2(-2.f, -2.f), glm::vec2(2.f, 2.f));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[a->id], a);
}

TEST(bodyManager, ContactFilterRefusesEveryPairWhileBodiesAreNotReady)
{
    bodyManager world(-100.f, -100.f, 100.f, 100.f, 0.f, 0.f, 10.f);
    probeBody* a = addBox(world, "a", glm::vec2(0.f, 0.f), 1.f, 1.f, 1.f);
    probeBody* b = addBox(world, "b", glm::vec2(0.5f, 0.f), 1.f, 1.f, 1.f);
    EXPECT_TRUE(getGameBodiesReady());
    b2Fixture* fa = a->simBodies[0]->GetFixtureList();
    b2Fixture* fb = b->simBodies[0]->GetFixtureList();
    // ShouldCollide is called directly on the filter. It refuses every pair while the global ready
    // flag is false, and also when b has noCollisions set.
    EXPECT_TRUE(world.contactFilter.ShouldCollide(fa, fb));
    setGameBodiesReady(false);
    EXPECT_FALSE(world.contactFilter.ShouldCollide(fa, fb));
    // The flag is global, so it is restored before the next check and before other tests run.
    setGameBodiesReady(true);
    b->noCollisions = true;
    EXPECT_FALSE(world.contactFilter.ShouldCollide(fa, fb));
}

TEST(bodyManager, ForcesFollowTheirDefinitions)
{
    constantForce c(glm::vec2(1.f, 2.f));
    EXPECT_EQ(c.getForceAt(glm::vec2(100.f, -3.f)), glm::vec2(1.f, 2.f));
    pointAttractionForce p(glm::vec2(10.f, 0.f), 4.f);
    // Attraction toward (10, 0) with strength 4: from the origin the unit direction (1, 0) is
    // scaled by 4.
    EXPECT_EQ(p.getForce(glm::vec2(0.f, 0.f)), glm::vec2(4.f, 0.f));
    // closer than float epsilon: the tiny offset itself, unnormalised
    const glm::vec2 tiny = p.getForce(glm::vec2(10.f, 0.f));
    EXPECT_EQ(tiny, glm::vec2(0.f, 0.f));
    p.setPosition(glm::vec2(0.f, 5.f));
    EXPECT_EQ(p.getForce(glm::vec2(0.f, 0.f)), glm::vec2(0.f, 4.f));

    forceManager m;
    m.addForce(new constantForce(glm::vec2(1.f, 0.f)));
    m.addForce(new constantForce(glm::vec2(0.f, 1.f)));
    // The manager sums its forces: (1, 0) + (0, 1) = (1, 1).
    EXPECT_EQ(m.getForceAt(glm::vec2(0.f)), glm::vec2(1.f, 1.f));
}
