/*
 * Tests for the transform motor on a lattice. Each test keys scale, origin or translation, bakes,
 * steps once, and compares every point's post displacement with the offset that carries its rest
 * point to its transformed place. The origin keys are fractions of the region bounds, and the last
 * test checks that directly. Unkeyed origins fall on the bounds' centre, which the scale test
 * relies on.
 */
#include "EngineCore/motors/deform/meshDeformXformMotor.h"
#include "tests/EngineCore/motors/deform/latticeTestRig.h"

#include <gtest/gtest.h>

using namespace latticetest;

namespace {

// The post displacement of every point as rest point minus the expected
// transformed rest point, with the bone at rest.
void expectPost(const lattice& l, const std::function<glm::vec2(glm::vec2)>& transformed, float tolerance)
{
    // Checks x and y separately for each point and streams the index, so a failure names the
    // point.
    for (int i = 0; i < l.numPts(); ++i) {
        const glm::vec2 expected = transformed(l.restPt(i)) - l.restPt(i);
        EXPECT_NEAR(l.post(i).x, expected.x, tolerance) << i;
        EXPECT_NEAR(l.post(i).y, expected.y, tolerance) << i;
    }
}

} // namespace

TEST(meshDeformXformMotor, DefaultsLeaveThePointsAndSwitchToPostDisplacements)
{
    // A 5 x 4 lattice with its origin at (1, 2) and a spacing of (1.5, 1).
    lattice l(5, 4, glm::vec2(1.f, 2.f), glm::vec2(1.5f, 1.f));
    auto* xform = l.install<meshDeformXformMotor>("meshDeformXformMotor");
    ASSERT_NE(xform, nullptr);
    l.startBake();
    l.step();
    EXPECT_LT(lattice::largest(l.region()->getPostDisplacements()), 1e-4f);
    EXPECT_FALSE(l.region()->getUseLocalDisplacements());
    EXPECT_TRUE(l.region()->getUsePostDisplacements());
    // 4 x 3 cells with two triangles each gives 24.
    EXPECT_EQ(xform->getBinder().getNumTriangles(), 24u);
    EXPECT_NEAR(xform->getSkinnedPt(6).x, l.restPt(6).x, 1e-4f);
}

TEST(meshDeformXformMotor, ScaleTwoAboutTheCentreDoublesEveryDistance)
{
    lattice l(5, 5, glm::vec2(-3.f, 1.f), glm::vec2(1.f, 0.5f));
    auto* xform = l.install<meshDeformXformMotor>("meshDeformXformMotor");
    keyConstant(*xform, "scaleX", 2.f);
    keyConstant(*xform, "scaleY", 2.f);
    l.startBake();
    l.step();
    // The bounds run from -3 to 1 in x and 1 to 3 in y, and their midpoint (-1, 2) is the default
    // scale origin.
    const glm::vec2 centre(-1.f, 2.f);
    // points that leave the region extrapolate from their nearest triangle
    expectPost(l, [&](glm::vec2 p) { return centre + 2.f * (p - centre); }, 1e-4f);
}

TEST(meshDeformXformMotor, ZeroScaleAtOriginZeroCollapsesOntoTheLeftEdge)
{
    // With originX at 0 the origin sits on the left edge, x = 2. A zero x scale then sends every x
    // there and leaves y alone.
    lattice l(4, 3, glm::vec2(2.f, 0.f));
    auto* xform = l.install<meshDeformXformMotor>("meshDeformXformMotor");
    keyConstant(*xform, "originX", 0.f);
    keyConstant(*xform, "scaleX", 0.f);
    l.startBake();
    l.step();
    expectPost(l, [](glm::vec2 p) { return glm::vec2(2.f, p.y); }, 1e-4f);
}

TEST(meshDeformXformMotor, TranslationFollowsTheBonesRotation)
{
    lattice l(4, 4);
    auto* xform = l.install<meshDeformXformMotor>("meshDeformXformMotor");
    keyConstant(*xform, "translateX", 10.f);
    // About 90 degrees in radians. The keyed x translation of 10, in the bone's frame, becomes a
    // uniform offset of (0, 10).
    l.turnBone(1.5707964f);
    l.startBake();
    l.step();
    for (int i = 0; i < l.numPts(); ++i) {
        EXPECT_NEAR(l.post(i).x, 0.f, 1e-3f) << i;
        EXPECT_NEAR(l.post(i).y, 10.f, 1e-3f) << i;
    }
}

TEST(meshDeformXformMotor, OriginKeysAreFractionsOfTheBoundsAndTheCentreForAFlatAxis)
{
    lattice l(5, 3, glm::vec2(0.f), glm::vec2(1.f, 2.f));  // (0, 0) - (4, 4)
    auto* xform = l.install<meshDeformXformMotor>("meshDeformXformMotor");
    const auto bounds = xform->getRegionBounds();
    EXPECT_EQ(bounds.second, glm::vec2(4.f, 4.f));
    // (1, 3) inside bounds running from 0 to 4 gives fractions 1/4 = 0.25 and 3/4 = 0.75.
    xform->setOriginKey(glm::vec2(1.f, 3.f), bounds, 0.f);
    EXPECT_FLOAT_EQ(xform->getInterpolator("originX")->getValueAt(0.f), 0.25f);
    EXPECT_FLOAT_EQ(xform->getInterpolator("originY")->getValueAt(0.f), 0.75f);
    EXPECT_EQ(xform->getOriginAt(bounds, 0.f), glm::vec2(1.f, 3.f));

    // The y range is flat (2 to 2). x still maps to 3/4 = 0.75, while y falls back to 0.5 instead
    // of dividing by a zero span.
    const std::pair<glm::vec2, glm::vec2> flat{glm::vec2(0.f, 2.f), glm::vec2(4.f, 2.f)};
    xform->setOriginKey(glm::vec2(3.f, 2.f), flat, 0.f);
    EXPECT_FLOAT_EQ(xform->getInterpolator("originX")->getValueAt(0.f), 0.75f);
    EXPECT_FLOAT_EQ(xform->getInterpolator("originY")->getValueAt(0.f), 0.5f);
}
