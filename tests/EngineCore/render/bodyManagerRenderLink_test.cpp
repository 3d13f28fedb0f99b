/*
 * Exercises bodyManagerRenderLink as a read-only bridge from the physics world to rendering. Each
 * getter is compared with the body's or the world's own value, and a link over a null world, or
 * asked about a null body, answers zero or false. The shake getters are read after one world step
 * with amplitudes set. A body the world has already deleted is reported as removed.
 */
#include "EngineCore/render/bodyManagerRenderLink.h"

#include "EngineCore/physics/baseBody.h"
#include "EngineCore/physics/bodyManager.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cmath>

TEST(bodyManagerRenderLink, ReadsRemovalPositionsAndShakeFromTheWorld)
{
    bodyManager world(-1000.f, -1000.f, 1000.f, 1000.f, 0.f, 0.f, 10.f);
    auto* body = new basicDynamicBody(0, false, glm::vec2(3.f, 4.f), 0.5f, 2.f, 1.f, 0.3f, 0.1f, 0.f, 0.f);
    world.addBody(body);
    // Creates the simulation body so that simBodies[0] exists for the attached-position check.
    body->createSimulationBody(false, 1.f, 1.f);
    bodyManagerRenderLink link(&world);

    EXPECT_FALSE(link.isBodyRemoved(body));
    // Setting the flag directly is enough to flip isBodyRemoved, with no step in between.
    body->removalFlag = true;
    EXPECT_TRUE(link.isBodyRemoved(body));
    EXPECT_FLOAT_EQ(link.getBodyReferenceAngle(body), 0.5f);
    EXPECT_EQ(link.getBodyReferencePoint(body), glm::vec2(3.f, 4.f));
    const glm::vec2 centre = link.getBodyCenter(body);
    EXPECT_EQ(centre, body->getCenterPosition());
    ASSERT_FALSE(body->simBodies.empty());
    const b2Vec2 p = body->simBodies[0]->GetPosition();
    // The attached position is the simulation body's position scaled by the body's world scale.
    EXPECT_EQ(link.getAttachedBodyPosition(body, body->simBodies[0]),
              glm::vec2(p.x, p.y) * body->getWorldScale());
    body->tag = 12;
    body->mirrored = true;
    EXPECT_EQ(link.getBodyKind(body), body->getBodyKind());
    EXPECT_EQ(link.getBodyTag(body), 12);
    EXPECT_TRUE(link.isBodyMirrored(body));

    // No world, no body: the neutral answers.
    bodyManagerRenderLink none(nullptr);
    EXPECT_EQ(none.getShakeOffset(), glm::vec2(0.f));
    EXPECT_FALSE(none.isBodyRemoved(nullptr));
    EXPECT_EQ(none.getBodyCenter(nullptr), glm::vec2(0.f));
    EXPECT_EQ(none.getAttachedBodyPosition(nullptr, nullptr), glm::vec2(0.f));
}

TEST(bodyManagerRenderLink, ForwardsARunningScreenShake)
{
    bodyManager world(-1000.f, -1000.f, 1000.f, 1000.f, 0.f, 0.f, 10.f);
    bodyManagerRenderLink link(&world);
    world.shakeAmplitude = 5.f;
    world.shakeAmplitude1D = 10.f;
    // The shake values come from a step, so one step is needed before they are non-zero.
    world.step();
    // after one step of amplitude 10 at frequency 200: sin(200) * 10
    EXPECT_NEAR(link.getShakeZoom(), 10.f * std::sin(200.f), 1e-4f);
    // 200 radians is about 5.22 radians past 31 full turns, where the sine is about -0.873, so the
    // zoom is near -8.73.
    EXPECT_NEAR(link.getShakeZoom(), -8.73f, 0.01f);
    EXPECT_EQ(link.getShakeOffset(), world.getShakeOffset());
    EXPECT_NE(link.getShakeOffset(), glm::vec2(0.f));
    EXPECT_EQ(bodyManagerRenderLink(nullptr).getShakeZoom(), 0.f);
}

TEST(bodyManagerRenderLink, ABodyTheWorldHasDeletedCountsAsRemovedWithoutBeingRead)
{
    bodyManager world(-1000.f, -1000.f, 1000.f, 1000.f, 0.f, 0.f, 10.f);
    bodyManagerRenderLink link(&world);
    auto* kept = new basicDynamicBody(0, false, glm::vec2(0.f), 0.f, 1.f, 1.f, 0.3f, 0.1f, 0.f, 0.f);
    auto* gone = new basicDynamicBody(0, false, glm::vec2(0.f), 0.f, 1.f, 1.f, 0.3f, 0.1f, 0.f, 0.f);
    world.addBody(kept);
    world.addBody(gone);
    // gone is freed here, so the link must answer for it without reading the deleted body, while
    // kept is still reported present.
    world.removeBody(gone); // deleted at once outside a step
    EXPECT_TRUE(link.isBodyRemoved(gone));
    EXPECT_FALSE(link.isBodyRemoved(kept));
}
