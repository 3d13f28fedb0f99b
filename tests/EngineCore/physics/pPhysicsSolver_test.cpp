/*
 * Tests a position-based solver. Particles are added to its list and constraints and pins are
 * registered with it. prepare resets particle velocity and inverse mass and builds per-particle
 * constraint lists and a shuffled solve order, and step integrates and then solves the constraints
 * over a set number of iterations. The tests cover a free step, how stiffness is spread over
 * iterations, springs, pins, altitude constraints, averaged spring corrections, the repeatable
 * shuffle and its generator, and clear destroying constraints through their derived destructors.
 * Constraints keep pointers into the particle vector, so all particles are added before any
 * constraint takes their addresses.
 */
#include "EngineCore/physics/pPhysicsParticleBody.h"
#include "EngineCore/physics/pPhysicsSolver.h"

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include <cmath>
#include <numeric>
#include <random>

using namespace pPhysics;

TEST(pPhysicsSolver, FreeParticleOnlyIntegratesGravityAndDamping)
{
    solver s;
    // After one step of 0.01, velocity.y is -0.99 and position.y is that velocity times dt: -0.99
    // * 0.01 = -0.0099. previous keeps the start point.
    s.getParticles().emplace_back(glm::vec2(0.f, 0.f));
    s.prepare();
    s.step(0.01f);
    const particle& p = s.getParticles()[0];
    EXPECT_NEAR(p.velocity.x, 0.f, 1e-6f);
    EXPECT_NEAR(p.velocity.y, -0.99f, 1e-5f);
    EXPECT_NEAR(p.position.y, -0.0099f, 1e-7f);
    EXPECT_FLOAT_EQ(p.previous.y, 0.f);
}

TEST(pPhysicsSolver, IterationStiffnessSpreadsUserStiffnessOverPasses)
{
    struct Case {
        float stiffness;
        int iterations;
        float expected;
    };
    // The expected values fit 1 - (1 - k)^(1/n). For k = 0.5 over 2 passes this gives 1 -
    // sqrt(0.5), so n passes together remove the fraction k of the error. k = 1 and k = 0 stay the
    // same for any n.
    const Case cases[] = {
        {1.f, 20, 1.f},
        {1.f, 3, 1.f},
        {0.f, 20, 0.f},
        {0.5f, 2, 1.f - std::sqrt(0.5f)},
    };
    for (const Case& c : cases) {
        solver s;
        s.gravity = glm::vec2(0.f);
        s.iterations = c.iterations;
        s.getParticles().emplace_back(glm::vec2(0.f, 0.f));
        s.getParticles().emplace_back(glm::vec2(1.f, 0.f));
        // Both particles are in place before the spring takes their addresses, because a later
        // emplace_back could move the vector.
        auto* spring = new springConstraint(&s.getParticles()[0], &s.getParticles()[1]);
        spring->stiffness = c.stiffness;
        s.addConstraint(spring);
        s.prepare();
        s.step(0.01f);
        EXPECT_NEAR(spring->iterationStiffness, c.expected, 1e-6f) << c.stiffness << " " << c.iterations;
    }
}

TEST(pPhysicsSolver, StiffSpringRestoresRestLengthAndZeroStiffnessDoesNothing)
{
    // With k = 1 a single iteration must pull the pair back to the rest length 2. With k = 0 the
    // pair must stay stretched at 4.
    for (float k : {1.f, 0.f}) {
        solver s;
        s.gravity = glm::vec2(0.f);
        s.iterations = 1;
        s.getParticles().emplace_back(glm::vec2(0.f, 0.f));
        s.getParticles().emplace_back(glm::vec2(2.f, 0.f));
        auto* spring = new springConstraint(&s.getParticles()[0], &s.getParticles()[1]);
        // The rest length is the distance at construction, from (0,0) to (2,0).
        EXPECT_FLOAT_EQ(spring->restLength, 2.f);
        spring->stiffness = k;
        s.addConstraint(spring);
        s.prepare();
        // The stretch happens after prepare, so the rest length stays 2.
        s.getParticles()[1].position = glm::vec2(4.f, 0.f);
        s.step(0.01f);
        const float len = glm::length(s.getParticles()[1].position - s.getParticles()[0].position);
        EXPECT_NEAR(len, k == 1.f ? 2.f : 4.f, 1e-4f) << k;
    }
}

TEST(pPhysicsSolver, PinEndsOnTargetAndSpringThenMovesOnlyFreeEnd)
{
    solver s;
    s.getParticles().emplace_back(glm::vec2(0.f, 0.f));
    s.getParticles().emplace_back(glm::vec2(0.f, -1.f));
    auto* spring = new springConstraint(&s.getParticles()[0], &s.getParticles()[1]);
    spring->stiffness = 1.f;
    s.addConstraint(spring);
    // Pins particle 0 to (5, 5), away from where it starts.
    s.addPosConstraint(new posConstraint(&s.getParticles()[0], glm::vec2(5.f, 5.f)));
    s.prepare();

    // The first step snaps the pinned particle onto its target and sets its inverse mass to 0, so
    // later constraints cannot move it.
    s.step(0.02f);
    EXPECT_EQ(s.getParticles()[0].position, glm::vec2(5.f, 5.f));
    EXPECT_FLOAT_EQ(s.getParticles()[0].inverseMass, 0.f);

    // From the second step on the pinned end is immovable for the spring; once
    // the snap's velocity is spent (third step, no gravity) the free end is
    // pulled to the rest length around the target.
    s.gravity = glm::vec2(0.f);
    const glm::vec2 freeBefore = s.getParticles()[1].position;
    s.step(0.02f);
    EXPECT_EQ(s.getParticles()[0].position, glm::vec2(5.f, 5.f));
    EXPECT_NE(s.getParticles()[1].position, freeBefore);
    s.step(0.02f);
    EXPECT_EQ(s.getParticles()[0].position, glm::vec2(5.f, 5.f));
    EXPECT_NEAR(glm::length(s.getParticles()[1].position - s.getParticles()[0].position), 1.f, 1e-3f);
}

TEST(pPhysicsSolver, PrepareResetsVelocityAndInverseMass)
{
    solver s;
    s.getParticles().emplace_back(glm::vec2(0.f, 0.f));
    // Both values are changed before prepare, to show that prepare resets them anyway.
    s.getParticles()[0].velocity = glm::vec2(3.f, 4.f);
    s.getParticles()[0].inverseMass = 0.f;
    s.prepare();
    EXPECT_EQ(s.getParticles()[0].velocity, glm::vec2(0.f));
    EXPECT_FLOAT_EQ(s.getParticles()[0].inverseMass, 1.f);
}

TEST(pPhysicsSolver, ImpulseAddsScaledDirectionToVelocity)
{
    solver s;
    s.getParticles().emplace_back(glm::vec2(0.f, 0.f));
    s.getParticles().emplace_back(glm::vec2(1.f, 0.f));
    // The arguments are scale, particle index and direction. 2 * (1, -0.5) = (2, -1) is added to
    // particle 1's velocity, and particle 0 is untouched.
    s.addParticleImpulse(2.f, 1, glm::vec2(1.f, -0.5f));
    EXPECT_EQ(s.getParticles()[1].velocity, glm::vec2(2.f, -1.f));
    EXPECT_EQ(s.getParticles()[0].velocity, glm::vec2(0.f));
}

namespace {

// Builds a straight chain of constraintCount + 1 particles at x = 0, 1, 2, ..., joined by springs,
// and prepares the solver. reserve keeps the vector from reallocating while spring pointers are
// taken. The caller owns the returned solver.
solver* makeChain(int constraintCount)
{
    auto* s = new solver();
    s->getParticles().reserve(constraintCount + 1);
    for (int i = 0; i <= constraintCount; ++i) {
        s->getParticles().emplace_back(glm::vec2(static_cast<float>(i), 0.f));
    }
    for (int i = 0; i < constraintCount; ++i) {
        s->addConstraint(new springConstraint(&s->getParticles()[i], &s->getParticles()[i + 1]));
    }
    s->prepare();
    return s;
}

} // namespace

TEST(pPhysicsSolver, ShuffledOrderDependsOnlyOnConstraintCount)
{
    std::unique_ptr<solver> none(makeChain(0));
    // No constraints give an empty order, and one constraint gives {0}.
    EXPECT_TRUE(none->order.empty());
    std::unique_ptr<solver> one(makeChain(1));
    EXPECT_EQ(one->order, std::vector<int>{0});

    std::unique_ptr<solver> a(makeChain(50));
    std::unique_ptr<solver> b(makeChain(50));
    // Two solvers with the same count get the same order, so the shuffle repeats from run to run.
    EXPECT_EQ(a->order, b->order);
    // The order must be a permutation of 0 to 49, and for 50 items it must differ from the
    // identity.
    std::vector<int> sorted = a->order;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> identity(50);
    std::iota(identity.begin(), identity.end(), 0);
    EXPECT_EQ(sorted, identity);
    EXPECT_NE(a->order, identity);

    // prepare again recomputes the same order
    a->prepare();
    EXPECT_EQ(a->order, b->order);

    // one known order, pinned so that a change to the shuffle shows
    std::unique_ptr<solver> ten(makeChain(10));
    EXPECT_EQ(ten->order, (std::vector<int>{4, 2, 9, 0, 6, 5, 1, 7, 3, 8}));
}

TEST(pPhysicsSolver, ShuffleGeneratorIsMinimalStandard)
{
    // With the same seed, next must give the same sequence as std::minstd_rand for 1000 draws.
    shuffleGenerator gen(123);
    std::minstd_rand reference(123);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(gen.next(), reference());
    }
}

TEST(pPhysicsSolver, ShuffleDrawTakesCeilLog2BitsOfOneValue)
{
    // With seed 123 the first value is 123 * 48271 = 5937333; u = 5937332.
    // Range 5 takes 3 bits: v = 5937332 mod 8 = 4, accepted since 4 < 5.
    shuffleGenerator gen(123);
    EXPECT_EQ(gen.draw(5), 5937332u % 8u);
    // Range 1 needs no bits and always answers 0.
    shuffleGenerator gen1(123);
    EXPECT_EQ(gen1.draw(1), 0u);
    // Range 2 takes 1 bit of the next value.
    shuffleGenerator gen2(123);
    EXPECT_EQ(gen2.draw(2), 5937332u % 2u);
}

TEST(pPhysicsSolver, ParticleConstraintListsNameEveryConstraintOfAParticle)
{
    // A chain of 3 springs: the end particles belong to one spring and the inner ones to two,
    // listed in constraint order.
    std::unique_ptr<solver> s(makeChain(3));
    ASSERT_EQ(s->particleConstraints.size(), 4u);
    EXPECT_EQ(s->particleConstraints[0].size(), 1u);
    EXPECT_EQ(s->particleConstraints[1].size(), 2u);
    EXPECT_EQ(s->particleConstraints[2].size(), 2u);
    EXPECT_EQ(s->particleConstraints[3].size(), 1u);
    EXPECT_EQ(s->particleConstraints[1][0], s->constraints[0]);
    EXPECT_EQ(s->particleConstraints[1][1], s->constraints[1]);
}

namespace {

// Counts destructor runs. The test resets it at its start.
int destroyedConstraints = 0;

// A derived constraint with a heap member of its own. The count rises only if deleting through the
// base pointer reaches this destructor.
class countingConstraint : public baseConstraint {
public:
    ~countingConstraint() override { ++destroyedConstraints; }
    std::vector<int> payload = std::vector<int>(16, 7);
};

} // namespace

TEST(pPhysicsSolver, ClearRunsDerivedConstraintDestructors)
{
    destroyedConstraints = 0;
    {
        solver s;
        s.getParticles().emplace_back(glm::vec2(0.f));
        auto* c = new countingConstraint();
        c->particles = {&s.getParticles()[0]};
        s.addConstraint(c);
        // Registered as a pin with no particles. clear destroys it as well.
        s.addPosConstraint(new countingConstraint());
        s.clear();
        EXPECT_EQ(destroyedConstraints, 2);
        EXPECT_TRUE(s.getParticles().empty());
        EXPECT_TRUE(s.constraints.empty());
        // A constraint added after clear is destroyed with the solver at the end of scope, which
        // brings the count to 3.
        s.addConstraint(new countingConstraint());
    }
    EXPECT_EQ(destroyedConstraints, 3);
}

TEST(pPhysicsSolver, AltitudeKeepsThirdParticleAtRestDistanceFromLine)
{
    solver s;
    s.getParticles().emplace_back(glm::vec2(0.f, 0.f));
    s.getParticles().emplace_back(glm::vec2(2.f, 0.f));
    s.getParticles().emplace_back(glm::vec2(1.f, 1.f));
    // restAltitude is c's offset from line a->b. For c = (1,1) over a = (0,0) and b = (2,0), that
    // is 1 along the line and 1 across it.
    auto* alt = new altitudeConstraint(&s.getParticles()[0], &s.getParticles()[1], &s.getParticles()[2]);
    EXPECT_FLOAT_EQ(alt->restAltitude.x, 1.f);
    EXPECT_FLOAT_EQ(alt->restAltitude.y, 1.f);
    // to the right of a -> b the across component is negative
    EXPECT_FLOAT_EQ(computeAltitude({0.f, 0.f}, {2.f, 0.f}, {1.f, -3.f}).y, -3.f);

    // solve works on predicted positions, so they start equal to the current positions.
    for (particle& p : s.getParticles()) {
        p.predicted = p.position;
    }
    // a and b get zero inverse mass, so only c can move.
    s.getParticles()[0].inverseMass = 0.f;
    s.getParticles()[1].inverseMass = 0.f;
    // c is lifted from altitude 1 to 3, an error of 2.
    s.getParticles()[2].predicted = glm::vec2(1.f, 3.f);
    alt->solve();
    // c alone moves half the error of 2; a and b hold
    EXPECT_NEAR(s.getParticles()[2].predicted.y, 2.f, 1e-6f);
    EXPECT_EQ(s.getParticles()[0].predicted, glm::vec2(0.f, 0.f));
    // Handed to the solver last, so it is destroyed with the solver like any added constraint.
    s.addConstraint(alt);
}

TEST(pPhysicsSolver, AveragedCorrectionsMeanTheSpringTargets)
{
    solver s;
    s.getParticles().emplace_back(glm::vec2(0.f, 0.f));
    s.getParticles().emplace_back(glm::vec2(1.f, 0.f));
    s.addConstraint(new springConstraint(&s.getParticles()[0], &s.getParticles()[1]));
    s.prepare();
    s.getParticles()[0].predicted = glm::vec2(0.f, 0.f);
    // The rest length is 1 and the predicted ends are 3 apart, so each end moves by half of the
    // error of 2.
    s.getParticles()[1].predicted = glm::vec2(3.f, 0.f);
    s.averageSpringCorrections();
    // error 2 split in halves
    EXPECT_NEAR(s.getParticles()[0].predicted.x, 1.f, 1e-6f);
    EXPECT_NEAR(s.getParticles()[1].predicted.x, 2.f, 1e-6f);
}
