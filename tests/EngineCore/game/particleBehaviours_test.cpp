/*
 * Runs each particle behaviour directly on a vector of particleRecord: swarm steering, glow
 * lifetimes, an edge-bounded wind field, an ellipse path and a centripetal pull. Each behaviour is
 * built from, or fed, the particle vector, and its update changes the records in place. The checks
 * therefore read acceleration, life, position or angle afterwards. The last test goes through a
 * particle system, which runs its behaviour inside its own update step.
 */
#include "EngineCore/game/particleBehaviours.h"

#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/physics/basicParticlesBody.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(particleSystemSwarmAI, PerpendicularDesireLeavesParticleUnchanged)
{
    std::vector<particleRecord> ps(1);
    ps[0].velocity = glm::vec2(1.f, 0.f);
    // After construction the angle follows the velocity: (1, 0) reads 0 degrees here, and (-1, 0)
    // in the next test reads 180.
    particleSystemSwarmAI swarm(ps, 0.f, 1.f, 0.1f);
    EXPECT_FLOAT_EQ(ps[0].angle, 0.f);
    // A target straight above a particle heading along +x is perpendicular to its heading, so no
    // acceleration results and its life stays as set.
    swarm.target = glm::vec2(0.f, 10.f);
    swarm.targetWeight = 1.f;
    ps[0].life = 0.42f;
    swarm.update(ps);
    EXPECT_EQ(ps[0].acceleration, glm::vec2(0.f));
    EXPECT_FLOAT_EQ(ps[0].life, 0.42f);

    // a target ahead accelerates it toward the target
    swarm.target = glm::vec2(10.f, 0.f);
    swarm.update(ps);
    EXPECT_EQ(ps[0].acceleration, glm::vec2(100.f, 0.f));
    EXPECT_NE(ps[0].life, 0.42f);
}

TEST(particleSystemSwarmAI, LoneParticleIsSeparatedTowardNegativeX)
{
    std::vector<particleRecord> ps(2);
    ps[0].velocity = glm::vec2(-1.f, 0.f);
    ps[1].position = glm::vec2(100.f, 0.f);
    ps[1].velocity = glm::vec2(-1.f, 0.f);
    particleSystemSwarmAI swarm(ps, 0.f, 1.f, 0.1f);
    EXPECT_FLOAT_EQ(ps[0].angle, 180.f);
    // Only separation is weighted, so the other particle, 100 units along +x, pushes the first one
    // toward -x.
    swarm.separationWeight = 1.f;
    swarm.update(ps);
    // s = (1, 0): desired -(1, 0)
    EXPECT_NEAR(ps[0].acceleration.x, -100.f, 1e-4f);
    EXPECT_NEAR(ps[0].acceleration.y, 0.f, 1e-4f);
}

TEST(particleSystemGlowAI, LivesStayInRangeAndMoveByAtMostTheStep)
{
    std::vector<particleRecord> ps(20);
    particleSystemGlowAI glow(ps, 0.2f, 1.0f, 0.05f);
    std::vector<float> before(20);
    // Over 40 steps each life stays within 0.2 to 1.0 and moves by no more than the 0.05 step from
    // the oscillator value read just before the update.
    for (int step = 0; step < 40; ++step) {
        for (size_t i = 0; i < ps.size(); ++i) {
            before[i] = glow.lifeOscillators[i]->getValue();
        }
        glow.update(ps);
        for (size_t i = 0; i < ps.size(); ++i) {
            EXPECT_GE(ps[i].life, 0.2f - 1e-6f);
            EXPECT_LE(ps[i].life, 1.0f + 1e-6f);
            EXPECT_LE(std::fabs(ps[i].life - before[i]), 0.05f + 1e-6f);
        }
    }
}

TEST(particlesSystemWindNoiseAI, ForceAtTheEdgesPointsBackInside)
{
    particlesSystemWindNoiseAI wind(glm::vec2(0.f), glm::vec2(100.f), 5.f, 0.37f, 5.f, 0.23f, 5.f, 1.f);
    for (float t = -30.f; t < 30.f; t += 0.7f) {
        // Sampling just outside each edge of the 0 to 100 box, the force component across that
        // edge points inward: x at least 0 on the left, y at most 0 at the top, x at most 0 on the
        // right, y at least 0 at the bottom.
        EXPECT_GE(wind.windForceAt(glm::vec2(-1.f, 50.f + t)).x, 0.f);
        EXPECT_LE(wind.windForceAt(glm::vec2(50.f + t, 101.f)).y, 0.f);
        EXPECT_LE(wind.windForceAt(glm::vec2(100.f, t)).x, 0.f);
        EXPECT_GE(wind.windForceAt(glm::vec2(t, 0.f)).y, 0.f);
    }
    std::vector<particleRecord> ps(3);
    for (int i = 0; i < 10; ++i) {
        wind.update(ps);
    }
    // After ten updates phaseX has reached 50 and phaseY 10, and each particle's damping is set to
    // 0.999.
    EXPECT_FLOAT_EQ(wind.phaseX, 50.f);
    EXPECT_FLOAT_EQ(wind.phaseY, 10.f);
    EXPECT_FLOAT_EQ(ps[1].damping, 0.999f);
}

TEST(particleSystemEllipsePathAI, UpdatedParticlesLieOnTheEllipseAtRest)
{
    std::vector<particleRecord> ps(10);
    particleSystemEllipsePathAI ellipse(ps, glm::vec2(5.f, -5.f), 20.f, 10.f);
    ellipse.update(ps);
    for (size_t i = 0; i < ps.size(); ++i) {
        const glm::vec2 d = ps[i].position - glm::vec2(5.f, -5.f);
        // Each point satisfies dx² / 20² + dy² / 10² = 1 for the ellipse centred at (5, -5).
        // previous equals position and the velocity is zero, so a point carries no motion of its
        // own.
        EXPECT_NEAR(d.x * d.x / 400.f + d.y * d.y / 100.f, 1.f, 1e-4f);
        EXPECT_EQ(ps[i].previous, ps[i].position);
        EXPECT_EQ(ps[i].velocity, glm::vec2(0.f));
        EXPECT_NEAR(ps[i].angle, radiansToDegrees(ellipse.particleAngles[i]), 1e-3f);
    }
    // Glow is off until enabled; once it is on, life is kept within 0.2 to 0.8.
    ellipse.enableGlow(0.2f, 0.8f, 0.1f);
    ellipse.update(ps);
    EXPECT_GE(ps[0].life, 0.2f - 1e-6f);
    EXPECT_LE(ps[0].life, 0.8f + 1e-6f);
}

TEST(particleSystemCentripetalAI, PullNeverFallsBelowMinimumAndFadesWithDistance)
{
    struct Case {
        float distance;
        float pull;
        float life;
    };
    // Distance 1 gives 800 / 1² = 800 and distance 2 gives 800 / 2² = 200. At distance 10 the pull
    // stays 200 instead of 8, and only at distance 100 does life fade, to 0.1.
    const Case cases[] = {{1.f, 800.f, 1.f}, {2.f, 200.f, 1.f}, {10.f, 200.f, 1.f}, {100.f, 200.f, 0.1f}};
    particleSystemCentripetalAI ai(glm::vec2(0.f), 800.f);
    ai.fadeByDistance = true;
    for (const Case& c : cases) {
        std::vector<particleRecord> ps(1);
        ps[0].position = glm::vec2(c.distance, 0.f);
        ai.update(ps);
        EXPECT_NEAR(ps[0].acceleration.x, -c.pull, 1e-3f) << c.distance;
        EXPECT_NEAR(ps[0].life, c.life, 1e-6f) << c.distance;
    }
    std::vector<particleRecord> centre(1);
    // A particle exactly on the centre gets zero acceleration and full life.
    ai.update(centre);
    EXPECT_EQ(centre[0].acceleration, glm::vec2(0.f));
    EXPECT_FLOAT_EQ(centre[0].life, 1.f);
}

TEST(particleSystemCentripetalAI, SystemRunsItsBehaviourEachStep)
{
    // The particle at index 0 starts at x = 10, where the pull is at its 200 floor; one 0.1 step
    // moves it by 200 × 0.1² = 2, to x = 8.
    basicParticlesBody body(0, 1, glm::vec2(10.f, 0.f), 0.f);
    particleSystem* system = body.getParticleSystem();
    system->setBehaviour(new particleSystemCentripetalAI(glm::vec2(0.f), 800.f));
    system->update(0.1f);
    // acceleration (-200, 0) * 0.01
    EXPECT_NEAR(system->getParticles()[0].position.x, 8.f, 1e-5f);
}
