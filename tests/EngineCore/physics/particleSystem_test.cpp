/*
 * Tests a particle system that keeps a list of particle records and advances them in update.
 * Update clears accelerations, lets an optional behaviour steer, and adds forces and swirl from an
 * optional force manager, scaled by forceScale and divided by mass. It then steps positions with
 * drift and advances age, life and angle. The randomise and launch helpers are checked through the
 * records they leave, with a fixed random seed so the draws repeat. The system destroys the
 * behaviour it is given.
 */
#include "EngineCore/physics/basicForce.h"
#include "EngineCore/physics/particleSystem.h"

#include "EngineCore/animation/engineUtil.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(particleSystem, NewSystemHasLivingUnitParticles)
{
    // The second argument is the force manager, and null is accepted. New records start with unit
    // size, mass, life and damping at age 0.
    particleSystem s(5, nullptr);
    ASSERT_EQ(s.getParticles().size(), 5u);
    EXPECT_FALSE(s.allDead());
    for (const particleRecord& p : s.getParticles()) {
        EXPECT_FLOAT_EQ(p.size, 1.f);
        EXPECT_FLOAT_EQ(p.mass, 1.f);
        EXPECT_FLOAT_EQ(p.life, 1.f);
        EXPECT_FLOAT_EQ(p.damping, 1.f);
        EXPECT_EQ(p.age, 0);
    }
    // An empty system counts as all dead, and its centre is the origin.
    EXPECT_TRUE(particleSystem(0, nullptr).allDead());
    EXPECT_EQ(particleSystem(0, nullptr).getCenter(), glm::vec2(0.f));
}

TEST(particleSystem, DriftMovesAParticleAndItsMotionCarriesOn)
{
    particleSystem s(1, nullptr);
    particleRecord& p = s.getParticles()[0];
    p.drift = glm::vec2(2.f, 0.f);
    // Drift (2, 0) over dt 0.5 moves the particle by 1. velocity comes out as position minus
    // previous, (1, 0), and age counts updates.
    s.update(0.5f);
    EXPECT_EQ(p.position, glm::vec2(1.f, 0.f));
    EXPECT_EQ(p.velocity, glm::vec2(1.f, 0.f));
    EXPECT_EQ(p.previous, glm::vec2(0.f, 0.f));
    EXPECT_EQ(p.age, 1);
    // With drift off, the stored motion alone carries the particle one more unit, to x = 2.
    p.drift = glm::vec2(0.f);
    s.update(0.5f);
    EXPECT_EQ(p.position, glm::vec2(2.f, 0.f));
}

TEST(particleSystem, LifeNeverFallsBelowZero)
{
    particleSystem s(1, nullptr);
    s.setAlphaAndDelta(false, 0.02f, -0.05f);
    // After one update, life is held at 0 instead of going negative, and the system then counts as
    // dead.
    s.update(0.1f);
    EXPECT_FLOAT_EQ(s.getParticles()[0].life, 0.f);
    EXPECT_TRUE(s.allDead());
}

TEST(particleSystem, SwirlPushesAcrossTheVelocity)
{
    forceManager forces;
    particleSystem s(1, &forces);
    particleRecord& p = s.getParticles()[0];
    // Swirl 1 with velocity (3, 0) pushes at right angles to the motion, to its left.
    p.swirl = 1.f;
    p.mass = 2.f;
    p.velocity = glm::vec2(3.f, 0.f);
    s.update(1.f);
    // swirl force (0, 6) over mass 2
    EXPECT_EQ(p.acceleration, glm::vec2(0.f, 3.f));

    // without a force manager neither forces nor swirl apply
    particleSystem bare(1, nullptr);
    bare.getParticles()[0].swirl = 1.f;
    bare.getParticles()[0].velocity = glm::vec2(3.f, 0.f);
    bare.update(1.f);
    EXPECT_EQ(bare.getParticles()[0].acceleration, glm::vec2(0.f));
}

TEST(particleSystem, ExternalForcesAreScaledAndDividedByMass)
{
    forceManager forces;
    forces.addForce(new constantForce(glm::vec2(4.f, -8.f)));
    particleSystem s(1, &forces);
    // forceScale 0.5 halves the (4, -8) force to (2, -4), and mass 2 gives an acceleration of (1,
    // -2).
    s.forceScale = 0.5f;
    s.getParticles()[0].mass = 2.f;
    s.update(0.5f);
    EXPECT_EQ(s.getParticles()[0].acceleration, glm::vec2(1.f, -2.f));
    // position + acceleration * dt^2
    EXPECT_EQ(s.getParticles()[0].position, glm::vec2(0.25f, -0.5f));
}

TEST(particleSystem, AngleFollowsSpinOrVelocity)
{
    particleSystem s(1, nullptr);
    s.getParticles()[0].angularVelocity = 90.f;
    // Angles are in degrees: a spin of 90 over dt 0.5 gives 45.
    s.update(0.5f);
    EXPECT_FLOAT_EQ(s.getParticles()[0].angle, 45.f);
    // With orientToVelocity the angle follows the direction of motion instead. Drift (0, 2) points
    // straight up, which is 90.
    s.orientToVelocity = true;
    s.getParticles()[0].drift = glm::vec2(0.f, 2.f);
    s.update(0.5f);
    EXPECT_FLOAT_EQ(s.getParticles()[0].angle, 90.f);
}

TEST(particleSystem, LaunchWithEqualBoundsUsesTheLowerAngle)
{
    // A fixed seed makes the random launch repeat.
    setRandomSeed(1000);
    particleSystem s(20, nullptr);
    // Both angle bounds are 10 degrees, so every particle away from the origin must lie along that
    // one direction.
    s.launchRandom(10, 10, 4, false, 30.f);
    const float a = 10.f * 3.14159265f / 180.f;
    for (const particleRecord& p : s.getParticles()) {
        const float len = std::hypot(p.position.x, p.position.y);
        // A particle still at the origin has no direction to check.
        if (len > 0.f) {
            EXPECT_NEAR(p.position.x / len, std::cos(a), 1e-5f);
            EXPECT_NEAR(p.position.y / len, std::sin(a), 1e-5f);
        }
        // speed steps of 30 / 4 scaled by 1/30
        EXPECT_NEAR(std::fmod(len * 4.f + 1e-4f, 1.f), 0.f, 1e-3f);
        // Launching leaves previous at the origin.
        EXPECT_EQ(p.previous, glm::vec2(0.f));
    }
}

TEST(particleSystem, OnlyDeadRandomisersLeaveLivingParticles)
{
    setRandomSeed(1000);
    particleSystem s(4, nullptr);
    // Particles 1 and 3 are given life 0.01 and 0, while particles 0 and 2 keep life 1.
    s.getParticles()[1].life = 0.01f;
    s.getParticles()[3].life = 0.f;
    s.randomizePositions(10, 10, true, glm::vec2(100.f), glm::vec2(200.f));
    s.randomizeSize(5, true, 3.f, 4.f);
    s.setSizeDelta(true, 0.5f);
    s.setDrift(glm::vec2(1.f, 1.f), true);
    s.randomizeAngle(10, true, 10.f, 20.f);
    s.randomizeAngularVelocity(10, true, 10.f, 20.f);
    s.randomizeExtraValue(10, true, 10.f, 20.f);
    s.randomizeLife(10, true, 0.5f, 1.f);
    // Particles at full life keep every default after all the randomisers.
    for (int i : {0, 2}) {
        const particleRecord& p = s.getParticles()[i];
        EXPECT_EQ(p.position, glm::vec2(0.f));
        EXPECT_FLOAT_EQ(p.size, 1.f);
        EXPECT_FLOAT_EQ(p.sizeChange, 0.f);
        EXPECT_EQ(p.drift, glm::vec2(0.f));
        EXPECT_FLOAT_EQ(p.angle, 0.f);
        EXPECT_FLOAT_EQ(p.swirl, 0.f);
        EXPECT_FLOAT_EQ(p.life, 1.f);
    }
    // Particles with run-down life take the new values, and randomizePositions also sets previous
    // to the new position.
    for (int i : {1, 3}) {
        const particleRecord& p = s.getParticles()[i];
        EXPECT_GE(p.position.x, 100.f);
        EXPECT_EQ(p.previous, p.position);
        EXPECT_GE(p.size, 3.f);
        EXPECT_FLOAT_EQ(p.sizeChange, 0.5f);
        EXPECT_EQ(p.drift, glm::vec2(1.f, 1.f));
        // k from 1 to 9 of 10 steps
        EXPECT_GE(p.angle, 11.f - 1e-4f);
        EXPECT_LE(p.angle, 19.f + 1e-4f);
        EXPECT_GE(p.life, 0.55f - 1e-6f);
    }
}

namespace {

// Counters shared between the behaviour and the test, reset at the start of the test.
int behaviourUpdates = 0;
int behavioursDestroyed = 0;

// A behaviour that checks accelerations arrive cleared and then adds 8 to x.
class pushRight : public particleSystemBaseAI {
public:
    ~pushRight() override { ++behavioursDestroyed; }
    void update(std::vector<particleRecord>& particles) override
    {
        ++behaviourUpdates;
        for (particleRecord& p : particles) {
            // accelerations were cleared before the behaviour runs
            EXPECT_EQ(p.acceleration, glm::vec2(0.f));
            p.acceleration.x += 8.f;
        }
    }
};

} // namespace

TEST(particleSystem, BehaviourSteersBeforeIntegrationAndDiesWithTheSystem)
{
    behaviourUpdates = behavioursDestroyed = 0;
    {
        forceManager forces;
        forces.addForce(new constantForce(glm::vec2(0.f, 4.f)));
        particleSystem s(2, &forces);
        s.setBehaviour(new pushRight());
        s.update(0.5f);
        s.update(0.5f);
        EXPECT_EQ(behaviourUpdates, 2);
        // After the second update the acceleration is the behaviour's (8, 0) plus the constant
        // force (0, 4) at mass 1, not twice that. This shows accelerations are cleared on each
        // update.
        EXPECT_EQ(s.getParticles()[0].acceleration, glm::vec2(8.f, 4.f));
    }
    // Leaving scope destroys the system, which deletes its behaviour exactly once.
    EXPECT_EQ(behavioursDestroyed, 1);
}
