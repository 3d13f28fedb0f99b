#include "EngineCore/render/bodyManagerRenderLink.h"

#include "EngineCore/physics/baseBody.h"
#include "EngineCore/physics/bodyManager.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

TEST(bodyManagerRenderLink, ReadsRemovalPositionsAndShakeFromTheWorld)
{
    bodyManager world(-1000.f, -1000.f, 1000.f, 1000.f, 0.f, 0.f, 10.f);
    auto* body = new basicDynamicBody(0, false, glm::vec2(3.f, 4.f), 0.5f, 2.f, 1.f, 0.3f, 0.1f, 0.f, 0.f);
    world.addBody(body);
    body->createSimulationBody(false, 1.f, 1.f);
    bodyManagerRenderLink link(&world);

    EXPECT_FALSE(link.isBodyRemoved(body));
    body->removalFlag = true;
    EXPECT_TRUE(link.isBodyRemoved(body));
    EXPECT_FLOAT_EQ(link.getBodyReferenceAngle(body), 0.5f);
    EXPECT_EQ(link.getBodyReferencePoint(body), glm::vec2(3.f, 4.f));
    const glm::vec2 centre = link.getBodyCenter(body);
    EXPECT_EQ(centre, body->getCenterPosition());
    ASSERT_FALSE(body->simBodies.empty());
    const b2Vec2 p = body->simBodies[0]->GetPosition();
    EXPECT_EQ(link.getAttachedBodyPosition(body, body->simBodies[0]),
              glm::vec2(p.x, p.y) * body->getWorldScale());
    EXPECT_EQ(link.getShakeOffset(), world.getShakeOffset());

    // No world, no body: the neutral answers.
    bodyManagerRenderLink none(nullptr);
    EXPECT_EQ(none.getShakeOffset(), glm::vec2(0.f));
    EXPECT_FALSE(none.isBodyRemoved(nullptr));
    EXPECT_EQ(none.getBodyCenter(nullptr), glm::vec2(0.f));
    EXPECT_EQ(none.getAttachedBodyPosition(nullptr, nullptr), glm::vec2(0.f));
}
