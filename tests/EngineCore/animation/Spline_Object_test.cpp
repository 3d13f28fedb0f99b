/*
 * Checks Spline_Object's point and normal evaluation and its limit on the number of control
 * points.
 */
#include "EngineCore/animation/Spline_Object.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(Spline_Object, CubicExampleAndEndPoints)
{
    const float xs[] = {0.f, 0.f, 1.f, 1.f};
    const float ys[] = {0.f, 1.f, 1.f, 0.f};
    Spline_Object s(xs, ys, 4);
    ASSERT_TRUE(s.isValid());
    float x, y;
    // The expected point fits the cubic Bézier form (P0 + 3P1 + 3P2 + P3) / 8: x = 4 / 8 and y = 6
    // / 8.
    s.getPoint(x, y, 0.5f);
    EXPECT_FLOAT_EQ(x, 0.5f);
    EXPECT_FLOAT_EQ(y, 0.75f);
    s.getPoint(x, y, 0.f);
    EXPECT_EQ(x, 0.f);
    EXPECT_EQ(y, 0.f);
    s.getPoint(x, y, 1.f);
    EXPECT_EQ(x, 1.f);
    EXPECT_EQ(y, 0.f);
}

TEST(Spline_Object, ReadsCallerArraysOnEveryCallAndOnePointIsItself)
{
    float xs[] = {2.f, 4.f};
    float ys[] = {3.f, 5.f};
    Spline_Object line(xs, ys, 2);
    float x, y;
    line.getPoint(x, y, 0.25f);
    EXPECT_FLOAT_EQ(x, 2.5f);
    xs[1] = 6.f;
    // Changing the caller's array moves the line's end to 6, so t 0.5 gives (2 + 6) / 2 = 4.
    line.getPoint(x, y, 0.5f);
    EXPECT_FLOAT_EQ(x, 4.f);

    Spline_Object single(xs, ys, 1);
    single.getPoint(x, y, 0.7f);
    EXPECT_EQ(x, 2.f);
    EXPECT_EQ(y, 3.f);
}

TEST(Spline_Object, NormalIsUnitAndPerpendicular)
{
    const float xs[] = {0.f, 1.f};
    const float ys[] = {0.f, 0.f};
    Spline_Object s(xs, ys, 2);
    float nx, ny;
    // The line runs along +x, so the unit normal is +y.
    s.getNormal(nx, ny, 0.2f);
    EXPECT_NEAR(nx, 0.f, 1e-6);
    EXPECT_NEAR(ny, 1.f, 1e-6);
}

TEST(Spline_Object, SixHundredPointsAcceptedSixHundredOneRefused)
{
    std::vector<float> xs(601), ys(601);
    for (int i = 0; i < 601; ++i) {
        xs[i] = static_cast<float>(i);
        ys[i] = 1.f;
    }
    {
        vxtest::StdoutCapture out;
        // 600 is the largest count accepted; t 1 reaches the last point, x 599, within 1e-2.
        Spline_Object ok(xs.data(), ys.data(), 600);
        EXPECT_TRUE(ok.isValid());
        float x, y;
        ok.getPoint(x, y, 1.f);
        EXPECT_NEAR(x, 599.f, 1e-2);
        EXPECT_EQ(out.text(), "");
    }
    vxtest::StdoutCapture out;
    Spline_Object tooMany(xs.data(), ys.data(), 601);
    EXPECT_FALSE(tooMany.isValid());
    EXPECT_EQ(out.text(),
              "Spline_Object::Spline_Object() - Exceeded MAX_SPLINE_COPY_POINTS! You are sending in: 601 points!\n");
    float x = 5.f, y = 5.f;
    // A refused spline writes zeros over the caller's values.
    tooMany.getPoint(x, y, 0.5f);
    EXPECT_EQ(x, 0.f);
    EXPECT_EQ(y, 0.f);
}
