/*
 * Checks the animation cues and nestedRenderingObject. doubleValueCue steps a pose between two end
 * poses, singleValueCue holds one pose, and both expose their parameters as named attributes and
 * copy from other cues. nestedRenderingObject picks a cue per execution mode, blends towards a new
 * mode over repeated update or setExecMode calls, passes its world transform down to its children,
 * and writes its rectangles as one triangle strip.
 */
#include "EngineCore/animation/animateCue.h"
#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/animation/nestedRenderingObject.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Returned as a raw pointer; the tests hand it to setCue and never delete it themselves.
singleValueCue* poseCue(float angle, glm::vec2 d = {0.f, 0.f}, glm::vec2 s = {1.f, 1.f})
{
    auto* c = new singleValueCue;
    c->angle = angle;
    c->displacement = d;
    c->scale = s;
    return c;
}

void expectNear(const glm::vec2& a, const glm::vec2& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
}

// The 3 by 3 identity, used as the parent transform.
const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

} // namespace

TEST(doubleValueCue, SwingsBetweenItsPoses)
{
    doubleValueCue c;
    c.angle1 = 10.f;
    c.angle2 = 30.f;
    c.cycleSteps = 2;
    c.reset();
    EXPECT_FLOAT_EQ(c.getAngle(), 10.f);
    // The change per step is (30 - 10) / cycleSteps = 10.
    const float d = 10.f;
    const float expected[] = {10 + d, 30, 30 - d, 10, 10 - d, 10, 10 + d, 30};
    for (float e : expected) {
        c.step();
        EXPECT_FLOAT_EQ(c.getAngle(), e);
    }
    // the start offset takes steps at reset
    c.startOffset = 3;
    c.reset();
    // Three steps from 10 give 20, 30 and then 20.
    EXPECT_FLOAT_EQ(c.getAngle(), 20.f);

    // displacement and scale move with the angle
    doubleValueCue m;
    m.displacement2 = {4.f, -4.f};
    m.scale2 = {3.f, 1.f};
    m.cycleSteps = 4;
    m.reset();
    m.step();
    // After one of four steps, the displacement is (4, -4) / 4 and the scale is 1 + (3 - 1) / 4.
    EXPECT_EQ(m.getDisplacement(), glm::vec2(1.f, -1.f));
    EXPECT_EQ(m.getScale(), glm::vec2(1.5f, 1.f));

    // a cycle of no steps holds pose 1 rather than turning into NaN
    doubleValueCue still;
    still.angle2 = 90.f;
    still.reset();
    still.step();
    EXPECT_EQ(still.getAngle(), 0.f);
}

TEST(animateCue, AttributesCarryTheCueNameAndParameters)
{
    std::unique_ptr<doubleValueCue> c(new doubleValueCue);
    c->dataHoldObject::name = "tail";
    c->angle1 = 5.f;
    c->angle2 = 25.f;
    c->cycleSteps = 4;
    dataAttributeHolder h;
    c->putAttributes(&h);
    // Each name is the cue's name, a dot and the parameter; cycleSteps and startOffset appear as
    // cycleTime and startTime.
    EXPECT_EQ(h.getAttributeNames(false),
              (std::vector<std::string>{"tail.angle1", "tail.angle2", "tail.cycleTime", "tail.startTime",
                                        "tail.displacement1X", "tail.displacement1Y", "tail.displacement2X",
                                        "tail.displacement2Y", "tail.scale1X", "tail.scale1Y", "tail.scale2X",
                                        "tail.scale2Y", "tail.localPivotX", "tail.localPivotY"}));

    // values come back truncated for the step counts, and the cue resets
    dataAttributeHolder edits;
    edits.addAttribute(new floatDataAttribute("tail.cycleTime", 2.9f));
    edits.addAttribute(new floatDataAttribute("tail.startTime", 1.2f));
    edits.addAttribute(new floatDataAttribute("tail.angle2", 45.f));
    edits.addAttribute(new floatDataAttribute("other.angle1", 99.f));
    // Only attributes with the "tail." prefix are read; 2.9 and 1.2 are truncated to 2 and 1, and
    // angle1 keeps its 5.
    c->getAttributes(&edits);
    EXPECT_EQ(c->cycleSteps, 2);
    EXPECT_EQ(c->startOffset, 1);
    EXPECT_EQ(c->angle1, 5.f);
    EXPECT_FLOAT_EQ(c->getAngle(), 25.f); // one step of 20 after reset

    std::unique_ptr<singleValueCue> s(new singleValueCue);
    s->dataHoldObject::name = "head";
    dataAttributeHolder hs;
    s->putAttributes(&hs);
    EXPECT_EQ(hs.getAttributeNames(false),
              (std::vector<std::string>{"head.angle", "head.displacementX", "head.displacementY", "head.scaleX",
                                        "head.scaleY", "head.localPivotX", "head.localPivotY"}));
}

TEST(animateCue, CopyTakesPosesByKindAndRefusesOthers)
{
    std::unique_ptr<doubleValueCue> dbl(new doubleValueCue);
    dbl->angle1 = 0.f;
    dbl->angle2 = 40.f;
    dbl->cycleSteps = 4;
    dbl->reset();
    dbl->step();

    // a single cue copies a double cue's current pose
    std::unique_ptr<singleValueCue> s(new singleValueCue);
    dataAttributeHolder h;
    // One step of 40 / 4 puts dbl at 10; the single cue takes that current angle and writes an
    // ".angle" attribute, since its name is empty.
    s->doCopyFromObject(dbl.get(), &h);
    EXPECT_EQ(s->angle, 10.f);
    EXPECT_NE(h.findAttribute(".angle"), nullptr);

    // a double cue copies a double cue's parameters and resets
    std::unique_ptr<doubleValueCue> copy(new doubleValueCue);
    copy->doCopyFromObject(dbl.get(), &h);
    EXPECT_EQ(copy->angle2, 40.f);
    EXPECT_EQ(copy->cycleSteps, 4);
    // Copying resets the cue, so the angle is back at angle1, which is 0.
    EXPECT_EQ(copy->getAngle(), 0.f);

    dataHoldObject plain;
    vxtest::StdoutCapture out;
    s->doCopyFromObject(&plain, &h);
    copy->doCopyFromObject(nullptr, &h);
    const std::string line = "singleValueCue::doCopyFromObject() - Error! Invalid input copy source object!\n";
    // Both refusals print the same line, and s keeps its angle.
    EXPECT_EQ(out.text(), line + line);
    EXPECT_EQ(s->angle, 10.f);
}

TEST(nestedRenderingObject, ModeSwitchBlendsOverFourUpdates)
{
    nestedRenderingObject o(2, 2, 0, 0, 1, 1);
    // The first mode is taken at once, as both current and target.
    o.setExecMode(5, 0.25f);
    EXPECT_EQ(o.currentMode, 5);
    EXPECT_EQ(o.targetMode, 5);
    o.setExecMode(7, 0.25f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(o.currentMode, 5);
        // Each call adds 0.25 to the blend; after four calls it is 1, but currentMode is still 5.
        o.setExecMode(7, 0.25f);
    }
    EXPECT_EQ(o.currentMode, 5);
    EXPECT_FLOAT_EQ(o.blend, 1.f);
    o.setExecMode(7, 0.25f);
    // The fifth call commits the switch.
    EXPECT_EQ(o.currentMode, 7);
    EXPECT_EQ(o.blend, 1.f);
}

TEST(nestedRenderingObject, UpdateBlendsTheCuesOfTwoModes)
{
    nestedRenderingObject o(2, 2, 0, 0, 1, 1);
    o.setCue(0, poseCue(0.f));
    o.setCue(1, poseCue(90.f, {10.f, 0.f}));
    o.update(0, identity, false, 0.5f);
    // The first update sets mode 0 and this one blends halfway to mode 1; cue angles are degrees
    // and worldAngle is radians, so half of 90 is π / 4.
    o.update(1, identity, false, 0.5f);
    // halfway: displacement (5, 0), angle 45
    expectNear(o.worldPosition, {5.f, 0.f});
    EXPECT_NEAR(o.worldAngle, float(M_PI / 4), 1e-5f);
    o.update(1, identity, false, 0.5f);
    // The blend reaches 1 on the first of these two calls, and the second makes mode 1 current.
    o.update(1, identity, false, 0.5f);
    EXPECT_EQ(o.currentMode, 1);
    expectNear(o.worldPosition, {10.f, 0.f});
    EXPECT_NEAR(o.worldAngle, float(M_PI / 2), 1e-5f);
}

TEST(nestedRenderingObject, MirroredRectangleTurnsToPi)
{
    nestedRenderingObject o(2, 2, 0, 0, 1, 1);
    o.setCue(0, poseCue(0.f));
    // Mirroring swaps the left and right corners and turns the angle to ±π, so only its size is
    // checked.
    o.update(0, identity, true, 1.f);
    expectNear(o.worldCorners[0], {1.f, -1.f});
    expectNear(o.worldCorners[1], {-1.f, -1.f});
    expectNear(o.worldCorners[2], {1.f, 1.f});
    expectNear(o.worldCorners[3], {-1.f, 1.f});
    EXPECT_NEAR(std::fabs(o.worldAngle), float(M_PI), 1e-6f);
}

TEST(nestedRenderingObject, ChildrenFollowTheParentAndTheRootTransform)
{
    auto* root = new nestedRenderingObject(4, 2, 0, 0, 1, 1);
    root->setCue(0, poseCue(90.f));
    auto* child = new nestedRenderingObject(2, 2, 0, 0, 1, 1);
    child->setCue(0, poseCue(0.f, {3.f, 0.f}));
    root->addChild(child);
    std::unique_ptr<nestedRenderingObject> owner(root);

    float parent[9];
    makeRootTransform({100.f, 50.f}, 0.f, parent);
    // makeRootTransform with (100, 50) and angle 0 makes the parent a pure translation.
    root->update(0, parent, false, 1.f);
    expectNear(root->worldPosition, {100.f, 50.f});
    // the child's displacement turns with the parent
    expectNear(child->worldPosition, {100.f, 53.f});
    EXPECT_NEAR(child->worldAngle, float(M_PI / 2), 1e-5f);
    // The child's lower-left corner (-1, -1), turned by 90°, becomes (1, -1) and is added to (100,
    // 53).
    expectNear(child->worldCorners[0], {101.f, 52.f});
}

TEST(nestedRenderingObject, MissingCuesFallBackOrSkipTheUpdate)
{
    nestedRenderingObject o(2, 2, 0, 0, 1, 1);
    auto* def = poseCue(0.f, {4.f, 0.f});
    o.setCue(0, def);
    // With no cue for mode 3, getCue falls back to mode 0's cue.
    EXPECT_EQ(o.getCue(3), def);

    nestedRenderingObject bare(2, 2, 0, 0, 1, 1);
    bare.setCue(2, poseCue(0.f, {7.f, 0.f}));
    {
        vxtest::StdoutCapture out;
        // Without a mode-0 cue, the fallback prints a fatal error and returns null.
        EXPECT_EQ(bare.getCue(0), nullptr);
        EXPECT_TRUE(out.contains("FATAL ERROR! Could not find DEFALT_EXEC_MODE for animated cue!"));
    }
    EXPECT_EQ(bare.getCue(3), nullptr);
    {
        // no cue for mode 3 and none for mode 0: the update is skipped, nothing moves
        vxtest::StdoutCapture out;
        bare.update(3, identity, false, 1.f);
        EXPECT_TRUE(out.contains("update skipped"));
        expectNear(bare.worldPosition, {0.f, 0.f});
    }
    // blending from mode 2 towards a mode without any cue keeps mode 2's pose
    nestedRenderingObject half(2, 2, 0, 0, 1, 1);
    half.setCue(2, poseCue(0.f, {7.f, 0.f}));
    half.update(2, identity, false, 0.5f);
    vxtest::StdoutCapture out;
    // Neither mode 9 nor mode 0 has a cue, yet the pose stays at mode 2's displacement.
    half.update(9, identity, false, 0.5f);
    expectNear(half.worldPosition, {7.f, 0.f});
}

TEST(nestedRenderingObject, StripJoinsRectanglesWithZeroAreaTriangles)
{
    auto* root = new nestedRenderingObject(2, 2, 0.f, 0.f, 0.5f, 0.5f);
    root->setCue(0, poseCue(0.f));
    auto* child = new nestedRenderingObject(2, 2, 0.5f, 0.5f, 1.f, 1.f);
    child->setCue(0, poseCue(0.f, {10.f, 0.f}));
    root->addChild(child);
    std::unique_ptr<nestedRenderingObject> owner(root);
    root->update(0, identity, false, 1.f);

    float pos[40];
    float uv[40];
    // Four root corners, a repeated pair that makes zero-area triangles, then four child corners:
    // 10 vertices of two floats each.
    ASSERT_EQ(nestedRenderingObject::getStripVertices(root, pos, uv), 10);
    // lower left, lower right, upper left, upper right of the root
    EXPECT_EQ(glm::vec2(pos[0], pos[1]), glm::vec2(-1.f, -1.f));
    // v is flipped: the lower-left corner takes the larger v, 0.5, and the upper-right corner
    // takes the smaller, 0.
    EXPECT_EQ(glm::vec2(uv[0], uv[1]), glm::vec2(0.f, 0.5f));
    EXPECT_EQ(glm::vec2(uv[6], uv[7]), glm::vec2(0.5f, 0.f));
    // joining pair: the root's upper right and the child's lower left, both with
    // the root's (right u, top v)
    EXPECT_EQ(glm::vec2(pos[8], pos[9]), glm::vec2(1.f, 1.f));
    EXPECT_EQ(glm::vec2(pos[10], pos[11]), glm::vec2(9.f, -1.f));
    EXPECT_EQ(glm::vec2(uv[8], uv[9]), glm::vec2(0.5f, 0.f));
    EXPECT_EQ(glm::vec2(uv[10], uv[11]), glm::vec2(0.5f, 0.f));
    EXPECT_EQ(glm::vec2(pos[12], pos[13]), glm::vec2(9.f, -1.f));
    // After the joining pair, the child's lower left repeats with its own UV, (0.5, 1).
    EXPECT_EQ(glm::vec2(uv[12], uv[13]), glm::vec2(0.5f, 1.f));

    EXPECT_EQ(nestedRenderingObject::getStripVerticesOfList({root, child}, pos, uv), 16);
    // An empty list writes no vertices.
    EXPECT_EQ(nestedRenderingObject::getStripVerticesOfList({}, pos, uv), 0);
}
