/*
 * Tests the flap and blink deform motors on a small lattice by measuring how high the top row sits
 * above the base, and tests the blink motor's random state on its own. The flap motor keeps an
 * accumulator that grows by speed times the manager's step and places the top row at the sine of
 * the accumulator plus 0.5 of its height. The blink motor runs an angle that closes the top row
 * onto the base and opens it again, and a seeded generator mixed with the phase decides when each
 * blink starts. Each lattice is started with startBake before stepping, and a new startBake
 * replays the same blink starts.
 */
#include "EngineCore/motors/deform/meshDeformBlinkMotor.h"
#include "EngineCore/motors/deform/meshDeformFlapMotor.h"
#include "tests/EngineCore/motors/deform/latticeTestRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace latticetest;

namespace {

// The fraction of its height above the base at which the lattice's top row
// (y = 2, base 0) is drawn.
float topFraction(const lattice& l) { return (2.f + l.local(l.numPts() - 1).y) / 2.f; }

// Steps at which the blink motor starts a blink over count steps.
std::vector<int> blinkStarts(lattice& l, meshDeformBlinkMotor* motor, int count)
{
    // Start steps count from 0, so a blink beginning on the first step of the run is recorded as
    // step 0.
    std::vector<int> starts;
    for (int s = 0; s < count; ++s) {
        // Read before the step, so a start is counted only when the angle goes from zero or less
        // to above zero within one step; a blink already under way is not counted again.
        const bool idle = motor->getBlinkAngle() <= 0.f;
        l.step();
        if (idle && motor->getBlinkAngle() > 0.f)
            starts.push_back(s);
    }
    return starts;
}

} // namespace

TEST(meshDeformFlapMotor, SpeedZeroHoldsThePointsAtSinPhaseOfTheirHeight)
{
    lattice l(3, 3);
    auto* flap = l.install<meshDeformFlapMotor>("meshDeformFlapMotor");
    ASSERT_NE(flap, nullptr);
    keyConstant(*flap, "speed", 0.f);
    l.startBake();
    l.step(5);
    // With speed 0 the accumulator never grows, so the top row stays at sin(0 + 0.5), about
    // 0.4794, of its height however many steps pass.
    EXPECT_NEAR(topFraction(l), 0.479f, 5e-4f);
    EXPECT_FLOAT_EQ(flap->getAccumulator(), 0.f);
    // x never moves; the bottom row is the base and stays.
    for (int i = 0; i < l.numPts(); ++i)
        EXPECT_EQ(l.local(i).x, 0.f);
    EXPECT_EQ(l.local(0).y, 0.f);
}

TEST(meshDeformFlapMotor, AccumulatorGrowsBySpeedTimesTheManagersStep)
{
    lattice l(2, 3);
    auto* flap = l.install<meshDeformFlapMotor>("meshDeformFlapMotor");
    l.startBake();
    l.step(3);
    // default speed 2 at 1/24 s per step: 1/12 radian per step
    EXPECT_NEAR(flap->getAccumulator(), 0.25f, 1e-6f);
    // Three steps give 0.25, and the top row sits at sin(0.25 + 0.5) of its height: the same 0.5
    // offset seen at speed 0.
    EXPECT_NEAR(topFraction(l), std::sin(0.25f + 0.5f), 1e-5f);
}

TEST(meshDeformBlinkMotor, SpeedThirtyBlinksInThirteenStepsClosedAtOneEighty)
{
    lattice l(2, 3, glm::vec2(0.f, 0.f));
    auto* blink = l.install<meshDeformBlinkMotor>("meshDeformBlinkMotor");
    // Frequency 1000 starts a blink on the very first step, so step s is 30 * s degrees into the
    // blink.
    keyConstant(*blink, "frequency", 1000.f);
    l.startBake();
    for (int s = 1; s <= 13; ++s) {
        l.step();
        // The angle in degrees is turned into radians, and the top row's fraction is (cos + 1) /
        // 2, falling from 1 when open to 0 when closed.
        const float angle = 30.f * static_cast<float>(s) * 0.017453292f;
        EXPECT_NEAR(topFraction(l), (std::cos(angle) + 1.f) * 0.5f, 1e-5f) << "step " << s;
        if (s == 6) {
            // Step 6 is 180 degrees, where cos is -1 and the top row lies on the base.
            EXPECT_NEAR(topFraction(l), 0.f, 1e-6f);
        }
    }
    // After the thirteenth step the angle is back to 0, so the motor reads as idle.
    EXPECT_EQ(blink->getBlinkAngle(), 0.f);
    // Idle again: frequency 1000 starts the next blink at once.
    l.step();
    EXPECT_NEAR(topFraction(l), (std::cos(30.f * 0.017453292f) + 1.f) * 0.5f, 1e-5f);
}

TEST(meshDeformBlinkMotor, FrequencyZeroNeverBlinks)
{
    lattice l(2, 3);
    auto* blink = l.install<meshDeformBlinkMotor>("meshDeformBlinkMotor");
    // With frequency 0 no blink starts in 500 steps, and no point leaves its rest place.
    keyConstant(*blink, "frequency", 0.f);
    l.startBake();
    EXPECT_TRUE(blinkStarts(l, blink, 500).empty());
    EXPECT_EQ(lattice::largest(l.region()->getLocalDisplacements()), 0.f);
}

TEST(meshDeformBlinkMotor, EqualSeedsBlinkTogetherAndARebakeRepeatsTheBlinks)
{
    lattice a(2, 3), b(2, 3);
    auto* first = a.install<meshDeformBlinkMotor>("meshDeformBlinkMotor");
    auto* second = b.install<meshDeformBlinkMotor>("meshDeformBlinkMotor");
    a.startBake();
    b.startBake();
    // Both lattices use the default seed, and at least three blinks in 400 steps give the
    // comparison something to compare.
    const std::vector<int> starts = blinkStarts(a, first, 400);
    EXPECT_GE(starts.size(), 3u);
    EXPECT_EQ(blinkStarts(b, second, 400), starts);

    // Baking again restarts the generator from its seed, so blinks start on the same steps.
    a.startBake();
    EXPECT_EQ(blinkStarts(a, first, 400), starts);

    // Another seed gives other blinks.
    second->setSeed(7);
    // After setSeed(7), the rebake draws a different sequence.
    b.startBake();
    EXPECT_NE(blinkStarts(b, second, 400), starts);
}

TEST(meshDeformBlinkMotor, SmallPhaseChangesKeepTheSequenceLargeOnesMixIn)
{
    lattice a(2, 3), b(2, 3);
    auto* plain = a.install<meshDeformBlinkMotor>("meshDeformBlinkMotor");
    auto* phased = b.install<meshDeformBlinkMotor>("meshDeformBlinkMotor");
    // As the cases below show, mixPhase adds the phase to the state and truncates toward zero, so
    // 0.1 leaves the state and the blink starts unchanged.
    keyConstant(*phased, "phase", 0.1f);
    a.startBake();
    b.startBake();
    const std::vector<int> starts = blinkStarts(a, plain, 300);
    EXPECT_EQ(blinkStarts(b, phased, 300), starts);

    // A phase of 2 shifts the state by 2 and gives a different sequence.
    keyConstant(*phased, "phase", 2.f);
    b.startBake();
    EXPECT_NE(blinkStarts(b, phased, 300), starts);
}

TEST(blinkRandomState, GeneratorAndPhaseMixingAreDefinedForEveryState)
{
    blinkRandomState seeded(1000);
    // 1000 * 214013 + 2531011 = 216544011; bits 16..30 of it
    EXPECT_EQ(seeded.next(), 3304u);
    EXPECT_EQ(seeded.getState(), 216544011u);

    struct mixCase {
        uint32_t state;
        float phase;
        uint32_t expected;
    };
    const mixCase cases[] = {
        {5u, 2.5f, 7u},
        // -1 as a signed state, plus 0.5, truncates toward zero
        {0xffffffffu, 0.5f, 0u},
        // past the signed range (the float sum rounds to 2^31 + 1024): wraps
        // instead of overflowing
        {0x7fffffffu, 1000.f, 2147484672u},
        {0u, -3.0e9f, 1294967296u},
    };
    // Each case adds the phase to the state read as signed and truncates toward zero: 5 + 2.5
    // gives 7, and 0 - 3e9 wraps to 2^32 - 3e9 = 1294967296.
    for (const mixCase& c : cases) {
        blinkRandomState state(c.state);
        state.mixPhase(c.phase);
        EXPECT_EQ(state.getState(), c.expected) << c.state << " + " << c.phase;
    }
    blinkRandomState kept(42u);
    // A NaN phase leaves the state unchanged.
    kept.mixPhase(std::nanf(""));
    EXPECT_EQ(kept.getState(), 42u);
}
