/*
 * Tests the interpolator kinds derived from basicInterpolator. Each step() sets value and then
 * advances t by dt. Time-indexed kinds (constant, random constant, linear, spline) take value from
 * getValueAt at the t before the advance. Simulating kinds (random walk, gradual, spring, bounce,
 * delta, sine, gravity) keep their own state, and for them getValueAt returns 0. Further tests
 * check how limit and wrap hold t, what reset restores, the spline table in its two modes, and the
 * exact arithmetic of several simulations. Random kinds draw from std::rand, so each test seeds it
 * to make the draws repeatable.
 */
#include "EngineCore/animation/basicInterpolator.h"

#include "EngineCore/animation/engineUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

TEST(basicInterpolator, PureKindsSteppedOnceHoldValueAtZeroAndAdvanceClock)
{
    // The random constant draws its value from std::rand, so the seed makes the run repeatable.
    std::srand(11);
    std::vector<std::unique_ptr<basicInterpolator>> kinds;
    kinds.push_back(std::make_unique<constantInterpolator>(3.f));
    kinds.push_back(std::make_unique<randomConstantInterpolator>(-5.f, 5.f));
    kinds.push_back(std::make_unique<linearInterpolator>(2.f, 4.f));
    auto spline = std::make_unique<splineInterpolator>(10);
    spline->addPoint(0.f, 1.f);
    spline->addPoint(1.f, 9.f);
    kinds.push_back(std::move(spline));
    for (auto& interp : kinds) {
        EXPECT_TRUE(interp->isTimeIndexed());
        interp->step();
        // Value is taken at the t before the advance, and the default dt moves t to 0.01.
        EXPECT_EQ(interp->value, interp->getValueAt(0.f));
        EXPECT_FLOAT_EQ(interp->t, 0.01f);
    }
}

TEST(basicInterpolator, LimitHoldsTimeAtOneAndWrapRestartsAtExactlyZero)
{
    linearInterpolator held(0.f, 10.f);
    held.dt = 0.3f;
    // Four steps of 0.3 reach about 1.2. With limit set, t is held at 1.
    for (int i = 0; i < 4; ++i) held.step();
    EXPECT_EQ(held.t, 1.f);
    held.step();
    EXPECT_EQ(held.value, 10.f) << "the value at 1";
    EXPECT_EQ(held.t, 1.f);

    linearInterpolator wrapped(0.f, 10.f);
    wrapped.dt = 0.3f;
    wrapped.wrap = true;
    for (int i = 0; i < 4; ++i) wrapped.step();
    // With wrap set, passing 1 restarts t at exactly 0 rather than carrying the 0.2 overshoot.
    EXPECT_EQ(wrapped.t, 0.f) << "not the overshoot 0.2";

    linearInterpolator exact(0.f, 10.f);
    exact.dt = 0.5f;
    exact.wrap = true;
    exact.step();
    exact.step();
    // Two steps of 0.5 land exactly on 1, which is not past 1, so no wrap happens.
    EXPECT_EQ(exact.t, 1.f) << "exactly 1 is not past 1";

    linearInterpolator unlimited(0.f, 10.f);
    unlimited.limit = false;
    unlimited.dt = 0.5f;
    // With limit off, six steps of 0.5 run t on to 3.
    for (int i = 0; i < 6; ++i) unlimited.step();
    EXPECT_EQ(unlimited.t, 3.f);
}

TEST(basicInterpolator, LinearClampsOutsideZeroToOne)
{
    linearInterpolator lin(2.f, 4.f);
    // 2 + (4 - 2) * 0.5 = 3. Below 0 and above 1 the ends 2 and 4 are held.
    EXPECT_EQ(lin.getValueAt(0.5f), 3.f);
    EXPECT_EQ(lin.getValueAt(-1.f), 2.f);
    EXPECT_EQ(lin.getValueAt(7.f), 4.f);
}

TEST(basicInterpolator, SimulatingKindsHaveNoValueAtATime)
{
    std::srand(3);
    std::vector<std::unique_ptr<basicInterpolator>> kinds;
    kinds.push_back(std::make_unique<randomInterpolator>(0.f, 10.f, 1.f));
    kinds.push_back(std::make_unique<gradualInterpolator>(0.f, 10.f, 0.5f));
    kinds.push_back(std::make_unique<springInterpolator>(0.f, 10.f, 50.f, 0.9f));
    kinds.push_back(std::make_unique<bounceInterpolator>(0.f, 1.f, 0.25f));
    kinds.push_back(std::make_unique<deltaInterpolator>(2.f));
    kinds.push_back(std::make_unique<sinInterpolator>(1.f, 2.f, 0.f, 1.f, 0.f));
    kinds.push_back(std::make_unique<gravityCollideInterpolator>(10.f, 0.f, 0.f, 10.f, 0.5f));
    for (auto& interp : kinds) {
        EXPECT_FALSE(interp->isTimeIndexed());
        for (int i = 0; i < 5; ++i) interp->step();
        // Simulating kinds have no value at a given time, so getValueAt gives 0 even though their
        // stepped value is non-zero.
        EXPECT_EQ(interp->getValueAt(0.3f), 0.f);
        EXPECT_NE(interp->value, 0.f);
    }
}

TEST(basicInterpolator, SimpleSimulationsStepAndResetToTheirStart)
{
    gradualInterpolator gradual(0.f, 10.f, 0.5f);
    gradual.step();
    // Each step covers half the remaining distance: 0 to 5, then 5 to 7.5.
    EXPECT_EQ(gradual.value, 5.f);
    gradual.step();
    EXPECT_EQ(gradual.value, 7.5f);
    gradual.reset();
    EXPECT_EQ(gradual.value, 0.f);
    EXPECT_EQ(gradual.t, 0.f);
    gradual.step();
    EXPECT_EQ(gradual.value, 5.f);

    deltaInterpolator delta(2.f);
    delta.step();
    delta.step();
    // Each step adds 2, and reset starts the sum over.
    EXPECT_EQ(delta.value, 4.f);
    delta.reset();
    delta.step();
    EXPECT_EQ(delta.value, 2.f);

    bounceInterpolator bounce(0.f, 1.f, 0.5f);
    // the bounce value turns on the step that would pass a bound
    const float expected[] = {0.5f, 1.f, 1.f, 0.5f, 0.f, 0.f, 0.5f};
    for (float e : expected) {
        bounce.step();
        EXPECT_EQ(bounce.value, e);
    }
    bounce.reset();
    bounce.step();
    EXPECT_EQ(bounce.value, 0.5f) << "moving towards the end again";

    springInterpolator spring(0.f, 10.f, 100.f, 0.95f);
    spring.dt = 0.05f;
    spring.step();
    // v = (0 - (0 - 10) * 100 * 0.05) * 0.95 = 47.5; x = 47.5 * 0.05
    EXPECT_FLOAT_EQ(spring.velocity, 47.5f);
    EXPECT_FLOAT_EQ(spring.value, 2.375f);
    for (int i = 0; i < 2000; ++i) spring.step();
    // Damping by 0.95 on every step lets 2000 steps settle the spring within 0.001 of the target
    // 10.
    EXPECT_NEAR(spring.value, 10.f, 1e-3f);
    spring.reset();
    EXPECT_EQ(spring.position, 0.f);
    EXPECT_EQ(spring.velocity, 0.f);
}

TEST(basicInterpolator, SinNeverLimitsTimeAndDecaysGeometrically)
{
    sinInterpolator s(2.f, 1.f, 0.5f, 0.9f, 3.f);
    for (int i = 0; i < 150; ++i) s.step();
    // The sine kind never holds t: 150 steps of 0.01 reach 1.5.
    EXPECT_NEAR(s.t, 1.5f, 1e-4f);
    // The decay factor starts at 0.9 and is multiplied by 0.9 on every step, so 150 steps give 0.9
    // to the power 151.
    EXPECT_NEAR(s.decayFactor, std::pow(0.9f, 151.f), 1e-7f);
    EXPECT_NEAR(s.value, std::sin(s.t + 0.5f) * (s.decayFactor * 2.f) + 3.f, 1e-6f) << "uses the advanced t";
    s.reset();
    EXPECT_EQ(s.decayFactor, 0.9f);
    EXPECT_EQ(s.t, 0.f);
}

TEST(basicInterpolator, RandomWalkWithEqualBoundsStaysAndDrawsTenTimesOnArrival)
{
    std::srand(5);
    randomInterpolator walk(4.f, 4.f, 1.f);
    walk.step();
    EXPECT_EQ(walk.value, 4.f);
    EXPECT_EQ(walk.target, 4.f);
    // This records the next std::rand value after the step.
    const int next = std::rand();
    // two draws at construction, ten on the arrival
    std::srand(5);
    // Replaying the seed with 12 draws must reach the same next value: two draws at construction
    // and ten on arrival.
    for (int i = 0; i < 12; ++i) std::rand();
    EXPECT_EQ(std::rand(), next);
}

TEST(basicInterpolator, RandomWalkMovesByItsStepTowardsTheTarget)
{
    std::srand(9);
    randomInterpolator walk(0.f, 100.f, -2.f);
    EXPECT_EQ(walk.maxStep, 2.f) << "stored as its absolute value";
    for (int i = 0; i < 200; ++i) {
        const float before = walk.current;
        const float target = walk.target;
        walk.step();
        // A target at least 2 away is approached by exactly 2; a nearer one is reached in that
        // step.
        if (std::fabs(target - before) >= 2.f) {
            EXPECT_FLOAT_EQ(std::fabs(walk.current - before), 2.f);
            EXPECT_LE(std::fabs(target - walk.current), std::fabs(target - before));
        } else {
            EXPECT_EQ(walk.current, target);
        }
        EXPECT_GE(walk.current, 0.f);
        EXPECT_LE(walk.current, 100.f);
    }
}

TEST(basicInterpolator, GravityBodyBouncesWithRestitutionAndKeepsStateOnReset)
{
    gravityCollideInterpolator body(10.f, 0.f, 0.f, 10.f, 0.5f);
    std::vector<float> bounceSpeeds;
    float lastVelocity = 0.f;
    for (int i = 0; i < 3000; ++i) {
        body.step();
        EXPECT_GE(body.value, 0.f);
        // A bounce is counted when velocity turns from zero or downward to upward.
        if (body.velocity > 0.f && lastVelocity <= 0.f) bounceSpeeds.push_back(body.velocity);
        lastVelocity = body.velocity;
    }
    ASSERT_GE(bounceSpeeds.size(), 3u);
    // 0.5 * sqrt(2 * 10 * 10) is about 7.07, the speed of a fall of 10 under acceleration 10,
    // halved.
    EXPECT_NEAR(bounceSpeeds[0], 0.5f * std::sqrt(2.f * 10.f * 10.f), 0.1f);
    EXPECT_NEAR(bounceSpeeds[1] / bounceSpeeds[0], 0.5f, 0.02f);
    const float position = body.position;
    const float velocity = body.velocity;
    body.reset();
    EXPECT_EQ(body.position, position);
    EXPECT_EQ(body.velocity, velocity);
    EXPECT_EQ(body.t, 0.f);
    EXPECT_EQ(body.value, 0.f);
}

TEST(splineInterpolator, ModeZeroSpreadsPointsOverEqualSlots)
{
    splineInterpolator spline(10);
    // Before any table is built, every time gives 0.
    EXPECT_EQ(spline.getValueAt(0.5f), 0.f) << "empty table";
    spline.addPoint(0.f, 0.f);
    EXPECT_TRUE(spline.getTable().empty()) << "one point builds nothing";
    spline.addPoint(0.f, 10.f);
    spline.addPoint(0.f, 20.f);
    EXPECT_EQ(spline.getValueAt(0.f), 0.f);
    // With three points in equal slots, they sit at 0, 1/3 and 2/3. At 0.5, halfway between the
    // second and third, the value is 15. From 2/3 up to 1 the last value is held.
    EXPECT_FLOAT_EQ(spline.getValueAt(1.f / 3.f), 10.f);
    EXPECT_FLOAT_EQ(spline.getValueAt(0.5f), 15.f);
    EXPECT_EQ(spline.getValueAt(2.f / 3.f), 20.f);
    EXPECT_EQ(spline.getValueAt(0.9f), 20.f);
    EXPECT_EQ(spline.getValueAt(1.f), 20.f);
    EXPECT_EQ(spline.getValueAt(-2.f), 0.f);
    // Times below 0 and NaN both give the first value, 0.
    EXPECT_EQ(spline.getValueAt(std::nanf("")), 0.f);
    // setPoint rebuilds the table, so the new value shows at once.
    spline.setPoint(1, 0.f, 12.f);
    EXPECT_FLOAT_EQ(spline.getValueAt(1.f / 3.f), 12.f);
}

TEST(splineInterpolator, ModeOneResamplesBezierSegmentsOnRegularX)
{
    splineInterpolator spline(10);
    // Mode 1 needs a multiple of four points to build its table.
    spline.setMode(1);
    // a straight diagonal as one cubic segment
    spline.addPoint(0.f, 0.f);
    spline.addPoint(1.f / 3.f, 1.f / 3.f);
    spline.addPoint(2.f / 3.f, 2.f / 3.f);
    EXPECT_TRUE(spline.getTable().empty()) << "fewer than four points";
    spline.addPoint(1.f, 1.f);
    const std::vector<float>& table = spline.getTable();
    // every grid point k / 10, the end included (a running sum of 0.1f
    // overshoots 1 and loses it; from 2^25 on it stalls below 1 for ever)
    ASSERT_EQ(table.size(), 11u);
    for (size_t k = 0; k < table.size(); ++k) {
        EXPECT_NEAR(table[k], k / 10.f, 1e-4f);
    }
    const std::vector<float> before = table;
    spline.addPoint(1.2f, 2.f);
    // The fifth point leaves the table built from the first four unchanged.
    EXPECT_EQ(spline.getTable(), before) << "five points is not a multiple of four";

    splineInterpolator stuck(-3);
    stuck.setMode(1);
    for (int i = 0; i < 4; ++i) stuck.addPoint(i / 3.f, 1.f);
    // A resolution of -3 builds no table rather than looping.
    EXPECT_TRUE(stuck.getTable().empty()) << "a resolution below 1 is refused instead of looping";
}

TEST(basicInterpolator, ConstantCanBeReplacedAndIsAScriptableObject)
{
    constantInterpolator c(1.f);
    // setValue replaces the constant, and the next step reports the new value.
    c.setValue(6.f);
    c.step();
    EXPECT_EQ(c.value, 6.f);
    // A constant interpolator converts to a luaWrapInterface pointer, and its kindTag is -1.
    luaWrapInterface* scriptable = &c;
    EXPECT_NE(scriptable, nullptr);
    EXPECT_EQ(c.kindTag, -1);
}
