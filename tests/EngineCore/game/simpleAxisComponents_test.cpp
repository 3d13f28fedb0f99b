// The editing gizmos: placement from their properties, picking priorities and
// the entities they leave behind.
#include "EngineCore/game/simpleAxisComponents.h"

#include "EngineCore/render/renderBasicTextureEntity.h"
#include "EngineCore/render/renderGeneralTrianglesEntity.h"
#include "tests/EngineCore/game/guideTestSupport.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <gtest/gtest.h>

namespace {

// Fixture for the gizmos on top of the game view fixture; place pushes all six layout properties,
// then one update applies them to the entities.
class gizmoTest : public gameViewTest {
protected:
    // Sets the six properties and runs one update.
    static void place(simpleAxisBase& gizmo, float w, float h, float x, float y, float alpha, float angle = 0.f)
    {
        gizmo.setPropertyValue("width", w);
        gizmo.setPropertyValue("height", h);
        gizmo.setPropertyValue("posX", x);
        gizmo.setPropertyValue("posY", y);
        gizmo.setPropertyValue("alpha", alpha);
        gizmo.setPropertyValue("angle", angle);
        gizmo.update();
    }
    // Builds the move gizmo from its two arrow images and its ball image, with its load output
    // silenced.
    std::unique_ptr<simpleAxisMoveComponent> makeMove()
    {
        vxtest::StdoutCapture quiet;
        return std::make_unique<simpleAxisMoveComponent>("node_translate_component", "ui-translate-arrow1.png",
                                                         "ui-translate-arrow2.png", "ui-translate-ball.png",
                                                         game.get());
    }
};

TEST_F(gizmoTest, MoveGizmoSizesAndPlacesItsEntitiesFromTheProperties)
{
    auto gizmo = makeMove();
    gizmo->setCenterImage("ui-rotate.png");
    place(*gizmo, 1.f, 1.f, 10.f, 20.f, 0.8f, 0.5f);
    // With width and height 1, the first arrow is 0.3 by 0.6 and centred 0.3 above the gizmo, at y
    // = 20.3. The second arrow is 0.6 wide and centred 0.3 along x, at x = 10.3. The ball is 0.5
    // wide on the centre, and the ring is 3 wide and turned by the 0.5 angle.
    EXPECT_FLOAT_EQ(gizmo->firstArrow->width, 0.3f);
    EXPECT_FLOAT_EQ(gizmo->firstArrow->height, 0.6f);
    EXPECT_FLOAT_EQ(gizmo->firstArrow->position.y, 20.3f);
    EXPECT_FLOAT_EQ(gizmo->secondArrow->width, 0.6f);
    EXPECT_FLOAT_EQ(gizmo->secondArrow->position.x, 10.3f);
    EXPECT_FLOAT_EQ(gizmo->ball->width, 0.5f);
    EXPECT_EQ(gizmo->ball->position, glm::vec2(10.f, 20.f));
    EXPECT_FLOAT_EQ(gizmo->ring->width, 3.f);
    EXPECT_FLOAT_EQ(gizmo->ring->angle, 0.5f);
    EXPECT_FLOAT_EQ(gizmo->ball->alpha, 0.8f);
    EXPECT_EQ(gizmo->ring->renderLayer, 2);
    // The ring is drawn behind the arrows.
    const auto& list = manager->getEntities();
    size_t ringAt = 0, arrowAt = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].get() == gizmo->ring)
            ringAt = i;
        if (list[i].get() == gizmo->firstArrow)
            arrowAt = i;
    }
    // Adjacent indices show the ring comes right before the first arrow, with nothing between
    // them.
    EXPECT_EQ(ringAt + 1, arrowAt);
}

TEST_F(gizmoTest, BallWinsOverAnArrowAndTheRingBandOverBoth)
{
    auto gizmo = makeMove();
    gizmo->setCenterImage("ui-rotate.png");
    gizmo->setAxisValue(1, 1.f);  // a longer first arrow reaching into the ring band
    // Handle codes are 1 and 2 for the arrows, 3 for the ball, 4 for the ring band and -1 for a
    // miss. Where they overlap, the ball beats the first arrow and the ring band beats the first
    // arrow.
    place(*gizmo, 1.f, 1.f, 10.f, 20.f, 1.f);
    EXPECT_EQ(gizmo->pickHandle(10.f, 20.1f), 3);   // ball and first arrow
    EXPECT_EQ(gizmo->pickHandle(10.f, 21.5f), 4);   // ring band and first arrow
    EXPECT_EQ(gizmo->pickHandle(10.f, 20.9f), 1);   // inside the ring but off its band
    EXPECT_EQ(gizmo->pickHandle(10.5f, 20.f), 2);
    EXPECT_EQ(gizmo->pickHandle(40.f, 40.f), -1);
}

TEST_F(gizmoTest, AlphaIsClampedOnTheEntities)
{
    auto gizmo = makeMove();
    // An alpha of 1.7 reaches the entities as 1, and -0.2 as 0.
    place(*gizmo, 1.f, 1.f, 0.f, 0.f, 1.7f);
    EXPECT_FLOAT_EQ(gizmo->firstArrow->alpha, 1.f);
    place(*gizmo, 1.f, 1.f, 0.f, 0.f, -0.2f);
    EXPECT_FLOAT_EQ(gizmo->ball->alpha, 0.f);
}

TEST_F(gizmoTest, UnknownAxisCodeChangesNothing)
{
    auto gizmo = makeMove();
    // Code 2 sets secondOffset and code 4 sets centreOffset, while code 5 is ignored;
    // resetAxisValues puts the offsets back to zero.
    gizmo->setAxisValue(2, 0.5f);
    gizmo->setAxisValue(5, 9.f);
    EXPECT_FLOAT_EQ(gizmo->firstOffset, 0.f);
    EXPECT_FLOAT_EQ(gizmo->secondOffset, 0.5f);
    EXPECT_FLOAT_EQ(gizmo->centreOffset, 0.f);
    gizmo->setAxisValue(4, 2.f);
    EXPECT_FLOAT_EQ(gizmo->centreOffset, 2.f);
    gizmo->resetAxisValues();
    EXPECT_FLOAT_EQ(gizmo->secondOffset, 0.f);
}

TEST_F(gizmoTest, MoveScaleCircleScalesEachSideAndTheGroundLineFollowsItsFlags)
{
    vxtest::StdoutCapture quiet;
    simpleAxisMoveScaleComponent gizmo("node_translate_scale_component", "ui-translate-arrow1.png",
                                       "ui-translate-arrow2.png", "ui-translate-ball.png", "bone-weight-circle.png",
                                       game.get());
    ASSERT_NE(gizmo.circle, nullptr);
    // positions holds three floats per point of the 8-triangle mesh, so the x of point k is p[3k]
    // and its y is p[3k + 1].
    EXPECT_EQ(gizmo.circle->triangleCount, 8);
    gizmo.setPropertyValue("circle_scale_left", 2.f);
    gizmo.setPropertyValue("circle_width", 10.f);
    gizmo.setPropertyValue("circle_height", 4.f);
    gizmo.setPropertyValue("ground_y", -3.f);
    // Unit points are multiplied by circle_width or circle_height, and on the left also by
    // circle_scale_left. Point 0 at (-1, 1) lands at x = 5 - 10 × 2 = -15 and y = 4. Point 2 on
    // the right keeps the plain 10 offset, at x = 15.
    place(gizmo, 1.f, 1.f, 5.f, 0.f, 1.f);
    const std::vector<float>& p = gizmo.circle->positions;
    EXPECT_FLOAT_EQ(p[0], 5.f - 20.f);  // point 0: (-1, 1)
    EXPECT_FLOAT_EQ(p[1], 4.f);
    EXPECT_FLOAT_EQ(p[2 * 3], 5.f + 10.f);
    EXPECT_FLOAT_EQ(p[7 * 3 + 1], -4.f);
    // The ground line stays hidden until showGround is set; it then sits at (0, ground_y), and
    // setVisible(false) hides it along with the circle on the next update.
    EXPECT_FALSE(gizmo.extra->visible);
    gizmo.showGround = true;
    gizmo.update();
    EXPECT_TRUE(gizmo.extra->visible);
    EXPECT_EQ(gizmo.extra->position, glm::vec2(0.f, -3.f));
    gizmo.setVisible(false);
    gizmo.update();
    EXPECT_FALSE(gizmo.extra->visible);
    EXPECT_FALSE(gizmo.circle->visible);
}

TEST_F(gizmoTest, DestroyedGizmosFlagEveryEntityTheyMade)
{
    vxtest::StdoutCapture quiet;
    const size_t before = liveEntities();
    {
        simpleAxisMoveScaleComponent move("node_translate_scale_component", "ui-translate-arrow1.png",
                                          "ui-translate-arrow2.png", "ui-translate-ball.png",
                                          "bone-weight-circle.png", game.get());
        move.setCenterImage("ui-rotate.png");
        simpleAxisScaleComponent scale("node_scale_component", "ui-scale-arrow1.png", "ui-scale-arrow2.png",
                                       "ui-translate-ball.png", game.get());
        scale.setCenterImage("ui-rotate.png");
        simpleAxisRotateComponent rotate("node_rotate_component", "ui-rotate.png", game.get());
        // move: arrows, ball, ring, circle, ground line; scale: five and a ring; rotate: one.
        EXPECT_EQ(liveEntities(), before + 6 + 6 + 1);
    }
    // Leaving the scope destroys all three gizmos, and the count dropping back shows every entity
    // they made, circle and ground line included, is taken down.
    EXPECT_EQ(liveEntities(), before);
}

TEST_F(gizmoTest, ScaleGizmoPlacesEndHandlesAtTheArrowTipsAndPicksThem)
{
    vxtest::StdoutCapture quiet;
    simpleAxisScaleComponent gizmo("node_scale_component", "ui-scale-arrow1.png", "ui-scale-arrow2.png",
                                   "ui-translate-ball.png", game.get());
    // Extending axis 1 by 1 makes the first arrow 2 + 1 = 3 tall, centred at half that height,
    // 1.5, with its end handle on the tip at y = 3.
    gizmo.setAxisExtension(1, 1.f);
    place(gizmo, 1.f, 2.f, 0.f, 0.f, 1.f);
    EXPECT_FLOAT_EQ(gizmo.firstArrow->height, 3.f);
    EXPECT_FLOAT_EQ(gizmo.firstArrow->position.y, 1.5f);
    EXPECT_FLOAT_EQ(gizmo.firstEnd->position.y, 3.f);
    EXPECT_FLOAT_EQ(gizmo.secondEnd->position.x, 2.f);
    EXPECT_FLOAT_EQ(gizmo.ball->width, 0.35f);
    // End handles pick as 1 and 2 and the ball as 3.
    EXPECT_EQ(gizmo.pickAxis(0.f, 3.f), 1);
    EXPECT_EQ(gizmo.pickAxis(2.f, 0.f), 2);
    EXPECT_EQ(gizmo.pickAxis(0.f, 0.f), 3);
    EXPECT_EQ(gizmo.pickAxis(0.f, 1.5f), -1);  // the arrows themselves are not picked
}

TEST_F(gizmoTest, RotateRingGrowsByItsSizeOffsetAndHitTests)
{
    vxtest::StdoutCapture quiet;
    simpleAxisRotateComponent gizmo("node_rotate_component", "ui-rotate.png", game.get());
    // A size offset of 1 widens the ring from 2 to 3; around the centre (1, 1), the point one unit
    // to the right hits and the point three units out misses.
    gizmo.setSizeOffset(1.f);
    place(gizmo, 2.f, 2.f, 1.f, 1.f, 0.5f, 0.25f);
    EXPECT_FLOAT_EQ(gizmo.ring->width, 3.f);
    EXPECT_FLOAT_EQ(gizmo.ring->angle, 0.25f);
    EXPECT_TRUE(gizmo.hitTest(2.f, 1.f));
    EXPECT_FALSE(gizmo.hitTest(4.f, 1.f));
    gizmo.setVisible(false);
    EXPECT_FALSE(gizmo.ring->visible);
}

TEST(simpleAxisComponents, ClassesAreDeclaredToAScriptState)
{
    // Declares all three classes into a fresh Lua state and checks that each is a global table;
    // the state is closed at the end.
    lua_State* state = luaL_newstate();
    simpleAxisMoveComponent::declareToScript(state);
    simpleAxisScaleComponent::declareToScript(state);
    simpleAxisRotateComponent::declareToScript(state);
    for (const char* name : {"simpleAxisMoveComponent", "simpleAxisScaleComponent", "simpleAxisRotateComponent"}) {
        lua_getglobal(state, name);
        EXPECT_EQ(lua_type(state, -1), LUA_TTABLE) << name;
        lua_pop(state, 1);
    }
    lua_close(state);
}

} // namespace
