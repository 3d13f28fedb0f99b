/*
 * Drives renderManager through whole frames with the shared renderManagerTest fixture, which
 * supplies the shader program, the white texture, addQuad, clear, frame, a draw log and pixel
 * read-back. Each test builds a small scene of coloured quads or bodies, renders one or more
 * frames, then checks what the entities recorded and which pixels landed in the target. The tests
 * cover blend state, weapon updates and camera centring through a bodyManagerRenderLink, layer
 * order, the glow blur and post passes, the offscreen and low-quality buffers, and the viewport
 * and camera matrix. Three local entity types record what they see while the manager draws them.
 */
#include "EngineCore/render/renderManager.h"

#include "EngineCore/physics/baseBody.h"
#include "EngineCore/physics/bodyManager.h"
#include "EngineCore/render/baseWeapon.h"
#include "EngineCore/render/bodyManagerRenderLink.h"

#include "tests/EngineCore/render/renderTestSupport.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using rendertest::colourQuadEntity;
using rendertest::kBlue;
using rendertest::kGreen;
using rendertest::kRed;
using rendertest::kWhite;
using rendertest::renderManagerTest;
using rendertest::unpack;

namespace {

// Draws its quad as its post shape too, and asks for the blurred post image
// over itself in the main pass.
class postEntity : public colourQuadEntity {
public:
    using colourQuadEntity::colourQuadEntity;
    // Calls the base version first and then draws the same coloured quad, so the post image has
    // this entity's own shape.
    void drawPost2() override
    {
        colourQuadEntity::drawPost2();
        drawQuad(colour);
    }
    // Returning true is what makes the manager lay the blurred post image over this entity; the
    // post-pass test looks for that light just outside the quad.
    bool needsOffscreenRedraw() override { return true; }
};

// Records the blend function it finds in place when it is drawn.
class blendProbeEntity : public colourQuadEntity {
public:
    using colourQuadEntity::colourQuadEntity;
    // Draws nothing and only reads the GL blend state in place at draw time, so the test sees the
    // state the manager set up for entities.
    void draw() override
    {
        glGetIntegerv(GL_BLEND_SRC_RGB, &source);
        glGetIntegerv(GL_BLEND_DST_RGB, &destination);
        blending = glIsEnabled(GL_BLEND);
    }
    // These start at zero and false, so a probe that is never drawn fails every expectation of the
    // blend test.
    GLint source = 0;
    GLint destination = 0;
    GLboolean blending = GL_FALSE;
};

// Counts its updates; the render manager hands itself in.
class countingWeapon : public baseWeapon {
public:
    using baseWeapon::baseWeapon;
    // Keeps the pointer it is handed, so the test can check that the manager passes in itself.
    void update(renderManager* manager) override
    {
        ++updates;
        seen = manager;
    }
    int updates = 0;
    renderManager* seen = nullptr;
};

} // namespace

// The blend function is set to something else just before the frame, so the expectations pass only
// if the manager installs ONE and ONE_MINUS_SRC_ALPHA itself.
TEST_F(renderManagerTest, EntitiesDrawWithPremultipliedBlendingWhateverWasSetBefore)
{
    auto probe = std::make_unique<blendProbeEntity>(program, white.get(), 0.f, 0.f, 8.f, 8.f, kRed);
    blendProbeEntity* seen = probe.get();
    manager->addRenderEntity(std::move(probe), false);
    glBlendFunc(GL_SRC_ALPHA, GL_ZERO);
    frame();
    EXPECT_TRUE(seen->blending);
    EXPECT_EQ(seen->source, GL_ONE);
    EXPECT_EQ(seen->destination, GL_ONE_MINUS_SRC_ALPHA);
}

// The test keeps its own shared_ptr to the weapon, so the counter can still be read after the body
// leaves the world. Two linked frames give two updates, and a third frame after removeBody leaves
// the count at 2.
TEST_F(renderManagerTest, BodyWeaponsAreUpdatedOncePerFrameThroughTheLink)
{
    bodyManager world(-1000.f, -1000.f, 1000.f, 1000.f, 0.f, 0.f, 10.f);
    bodyManagerRenderLink link(&world);
    auto* body = new basicDynamicBody(0, false, glm::vec2(3.f, 4.f), 0.f, 1.f, 1.f, 0.3f, 0.1f, 0.f, 0.f);
    world.addBody(body);
    auto weapon = std::make_shared<countingWeapon>(body, &link);
    body->weapons.push_back(weapon);
    frame(&link);
    frame(&link);
    EXPECT_EQ(weapon->updates, 2);
    EXPECT_EQ(weapon->seen, manager.get());
    EXPECT_EQ(weapon->getPosition(), glm::vec2(3.f, 4.f));
    // a removed body's weapons are not updated
    world.removeBody(body);
    frame(&link);
    EXPECT_EQ(weapon->updates, 2);
}

// The camera is centred on the body before any frame has run with the link; the first linked frame
// must still bring the camera centre to the body's centre, within 1e-3.
TEST_F(renderManagerTest, CameraCentredOnABodyBeforeTheFirstPassIsCentredWhenTheLinkArrives)
{
    bodyManager world(-1000.f, -1000.f, 1000.f, 1000.f, 0.f, 0.f, 10.f);
    bodyManagerRenderLink link(&world);
    auto* body = new basicDynamicBody(0, false, glm::vec2(30.f, 20.f), 0.f, 1.f, 1.f, 0.3f, 0.1f, 0.f, 0.f);
    world.addBody(body);
    body->createSimulationBody(false, 1.f, 1.f);
    manager->centerCameraOnBody(body, 16.f, 16.f);
    frame(&link);
    const glm::vec2 centre = body->getCenterPosition();
    EXPECT_NEAR(manager->getCameraCenter().x, centre.x, 1e-3f);
    EXPECT_NEAR(manager->getCameraCenter().y, centre.y, 1e-3f);
}

// The layers are overlay (2), main (default) and background (1). Pixel (32,32) lies in all three
// quads, so it must be blue. Pixel (20,20) lies outside the overlay's 28..36 square, so it must be
// green. Pixel (4,4) lies only in the background, so it must be red.
TEST_F(renderManagerTest, ThreeLayersDrawBackgroundMainThenOverlay)
{
    // List order is the reverse of the layer order.
    colourQuadEntity* top = addQuad(28.f, 28.f, 36.f, 36.f, kBlue, "overlay");
    top->renderLayer = 2;
    addQuad(16.f, 16.f, 48.f, 48.f, kGreen, "main");
    colourQuadEntity* bottom = addQuad(0.f, 0.f, 64.f, 64.f, kRed, "background");
    bottom->renderLayer = 1;

    for (bool glow : {false, true}) {
        manager->glowEnabled = glow;
        // Clearing both the log and the target makes the glow round see only its own draws.
        log.clear();
        clear();
        frame();
        EXPECT_EQ(log, (std::vector<std::string>{"background", "main", "overlay"})) << "glow " << glow;
        const auto centre = unpack(gl->readPixel(32, 32));
        EXPECT_EQ(centre.b, 255) << "the overlay is on top";
        EXPECT_EQ(centre.g, 0);
        const auto middle = unpack(gl->readPixel(20, 20));
        EXPECT_EQ(middle.g, 255);
        EXPECT_EQ(middle.r, 0);
        EXPECT_EQ(unpack(gl->readPixel(4, 4)).r, 255);
    }
}

// The white quad spans 24..40. Without glow, x=22 is two pixels outside it and black. With glow,
// x=22 must be brighter than 8 and brighter than x=19, while (2,2) stays black. The grey clear
// value must also still be 0.5 after the frame.
TEST_F(renderManagerTest, GlowPassBrightensAroundABrightQuad)
{
    colourQuadEntity* bright = addQuad(24.f, 24.f, 40.f, 40.f, kWhite, "bright");
    bright->glowFlag = true;

    frame();
    EXPECT_EQ(unpack(gl->readPixel(32, 32)).r, 255);
    const int plainNear = unpack(gl->readPixel(22, 32)).r;
    EXPECT_EQ(plainNear, 0);

    manager->glowEnabled = true;
    clear();
    // A view that clears to grey keeps its clear colour, and the glow does not
    // bring the grey along.
    glClearColor(0.5f, 0.5f, 0.5f, 1.f);
    frame();
    GLfloat clearColour[4] = {0.f, 0.f, 0.f, 0.f};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    EXPECT_EQ(clearColour[0], 0.5f);
    EXPECT_EQ(bright->glowCount, 1);
    EXPECT_EQ(unpack(gl->readPixel(32, 32)).r, 255) << "the quad itself is drawn over its glow";
    const int glowNear = unpack(gl->readPixel(22, 32)).r;
    const int glowFar = unpack(gl->readPixel(2, 2)).r;
    EXPECT_GT(glowNear, 8) << "two pixels outside the quad";
    EXPECT_GT(glowNear, unpack(gl->readPixel(19, 32)).r) << "the glow fades with distance";
    EXPECT_EQ(glowFar, 0);
}

// Glow mode is on, but the only entity that asks for glow is invisible; the main and overlay
// layers must still be drawn once each, and (50,10) stays free of the hidden blue quad.
TEST_F(renderManagerTest, GlowModeWithoutTriggersStillDrawsTheMainLayers)
{
    colourQuadEntity* plain = addQuad(0.f, 0.f, 32.f, 32.f, kRed, "plain");
    colourQuadEntity* overlay = addQuad(32.f, 32.f, 64.f, 64.f, kGreen, "overlay");
    overlay->renderLayer = 2;
    colourQuadEntity* hiddenGlow = addQuad(0.f, 0.f, 64.f, 64.f, kBlue, "hidden");
    hiddenGlow->glowFlag = true;
    hiddenGlow->visible = false;
    manager->glowEnabled = true;
    frame();
    EXPECT_EQ(plain->drawCount, 1);
    EXPECT_EQ(overlay->drawCount, 1);
    EXPECT_EQ(hiddenGlow->glowCount, 0) << "an invisible entity does not trigger the blur";
    EXPECT_EQ(unpack(gl->readPixel(10, 10)).r, 255);
    EXPECT_EQ(unpack(gl->readPixel(50, 50)).g, 255);
    EXPECT_EQ(unpack(gl->readPixel(50, 10)).b, 0);
}

// Building the offscreen buffers with argument 0 fails and warns for both buffer 0 and buffer 1,
// leaving offscreenCount at 0. Glow then draws the entity with no blur at x=22. Rebuilding with
// the default argument reports buffer 1 and gives two buffers.
TEST_F(renderManagerTest, IncompleteBlurBuffersAreReportedAndGlowDrawsStraightToTheTarget)
{
    {
        vxtest::StdoutCapture out;
        manager->createOffscreenBuffers(0);
        const std::string text = out.text();
        EXPECT_NE(text.find("renderManager::createOffscreenBuffers() - WARNING! Could not create offscreen frame "
                            "buffer 0 !"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("buffer 1 !"), std::string::npos);
    }
    EXPECT_EQ(manager->offscreenCount, 0);
    colourQuadEntity* bright = addQuad(24.f, 24.f, 40.f, 40.f, kWhite, "bright");
    bright->glowFlag = true;
    manager->glowEnabled = true;
    clear();
    frame();
    EXPECT_EQ(unpack(gl->readPixel(32, 32)).r, 255) << "the entity is still drawn";
    EXPECT_EQ(unpack(gl->readPixel(22, 32)).r, 0) << "no glow from a buffer that does not work";
    EXPECT_EQ(bright->glowCount, 0);

    {
        vxtest::StdoutCapture out;
        manager->createOffscreenBuffers();
        EXPECT_TRUE(out.contains("renderManager::createOffscreenBuffers() - Created offscreen frame buffer 1."));
    }
    EXPECT_EQ(manager->offscreenCount, 2);
}

// The first entity sets its own 16-pixel viewport. The next entity must see the viewport reset:
// 128 by 128 in the blur pass (the blur buffer) and 64 by 64 in the main pass (the screen).
TEST_F(renderManagerTest, OwnViewportEntityDoesNotResetTheBlurBufferViewport)
{
    colourQuadEntity* boxed = addQuad(0.f, 0.f, 8.f, 8.f, kRed, "boxed");
    boxed->ownViewport = true;
    boxed->viewportRect[0] = 0.f;
    boxed->viewportRect[1] = 0.f;
    boxed->viewportRect[2] = 16.f;
    boxed->viewportRect[3] = 16.f;
    boxed->glowFlag = true;
    colourQuadEntity* after = addQuad(40.f, 40.f, 50.f, 50.f, kGreen, "after");
    after->glowFlag = true;
    manager->glowEnabled = true;
    frame();
    EXPECT_EQ(boxed->glowViewport[2], 16);
    EXPECT_EQ(after->glowViewport[0], 0);
    EXPECT_EQ(after->glowViewport[2], 128) << "inside the blur pass the buffer's viewport is restored";
    EXPECT_EQ(after->glowViewport[3], 128);
    EXPECT_EQ(boxed->lastViewport[2], 16);
    EXPECT_EQ(after->lastViewport[2], 64) << "in the main pass the screen's";
    EXPECT_EQ(after->lastViewport[3], 64);
}

// addRenderEntity hands back a base pointer, and the cast is sound because a postEntity was just
// passed in. With glow on, each of the three draw hooks runs once, and light shows two pixels
// outside the quad.
TEST_F(renderManagerTest, PostPassDrawsPostShapesAndTheBlurredOverlay)
{
    postEntity* post = static_cast<postEntity*>(manager->addRenderEntity(
        std::make_unique<postEntity>(program, white.get(), 24.f, 24.f, 40.f, 40.f, kWhite, &log, "post")));
    post->post2Flag = true;
    manager->glowEnabled = true;
    frame();
    EXPECT_EQ(post->postCount, 1);
    EXPECT_EQ(post->post2Count, 1);
    EXPECT_EQ(post->drawCount, 1);
    EXPECT_EQ(unpack(gl->readPixel(32, 32)).r, 255);
    EXPECT_GT(unpack(gl->readPixel(22, 32)).r, 8) << "the blurred post image laid over the entity";
}

// Turning low quality on creates its buffer and reports it. The frame must still land in the
// target: red inside 8..24 at (16,16) and none at (40,40). The test's framebuffer must also be
// bound again afterwards.
TEST_F(renderManagerTest, LowQualityModeDrawsThroughItsBufferIntoTheTarget)
{
    addQuad(8.f, 8.f, 24.f, 24.f, kRed, "quad");
    {
        vxtest::StdoutCapture out;
        manager->setUseLowQualityRender(true);
        EXPECT_TRUE(
            out.contains("renderManager::setUseLowQualityRender() - Created offscreen low-quality frame buffer."));
    }
    clear();
    frame();
    EXPECT_EQ(unpack(gl->readPixel(16, 16)).r, 255);
    EXPECT_EQ(unpack(gl->readPixel(40, 40)).r, 0);
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), gl->getFramebuffer());

    // Switching off keeps the buffer; frames draw directly again.
    manager->setUseLowQualityRender(false);
    clear();
    frame();
    EXPECT_EQ(unpack(gl->readPixel(16, 16)).r, 255);
}

// createLowQualityBuffer(0, 0) fails, returns false and warns. Turning low quality on afterwards
// must still let the frame draw the quad into the target.
TEST_F(renderManagerTest, IncompleteLowQualityBufferIsReportedAndTheFrameDrawsDirectly)
{
    {
        vxtest::StdoutCapture out;
        EXPECT_FALSE(manager->createLowQualityBuffer(0, 0));
        EXPECT_TRUE(out.contains("renderManager::setUseLowQualityRender() - WARNING! Could not create offscreen "
                                 "low-quality frame buffer!"));
    }
    manager->setUseLowQualityRender(true);
    addQuad(8.f, 8.f, 24.f, 24.f, kRed, "quad");
    clear();
    frame();
    EXPECT_EQ(unpack(gl->readPixel(16, 16)).r, 255);
}

// Even with no entities, the frame must reset the 1-by-1 viewport to the 64-pixel screen and build
// the camera matrix. Here (20,30), the far corner of the {10,10,20,30} view, maps to (1,1). One
// frame leaves frameCounter at 1.
TEST_F(renderManagerTest, EmptyListStillSetsTheViewportAndMatrices)
{
    manager->cameraView = {10.f, 10.f, 20.f, 30.f};
    glViewport(0, 0, 1, 1);
    frame();
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 64);
    EXPECT_EQ(viewport[3], 64);
    float p[3];
    matrixTransformPoint(manager->cameraMatrix, 20.f, 30.f, 0.f, p);
    EXPECT_FLOAT_EQ(p[0], 1.f);
    EXPECT_FLOAT_EQ(p[1], 1.f);
    EXPECT_EQ(manager->frameCounter, 1.f);
}

// The 16-pixel quad shifted right by 8 covers x 8..24, so (20,8) is red and (4,8) is black, in
// both normal and low-quality modes.
TEST_F(renderManagerTest, ScreenOffsetMovesTheWholePictureInEveryMode)
{
    addQuad(0.f, 0.f, 16.f, 16.f, kRed, "quad");
    manager->setCameraScreenOffset(8.f, 0.f);
    for (bool lowQuality : {false, true}) {
        {
            // Swallows the buffer-creation message printed when low quality is first turned on.
            vxtest::StdoutCapture quiet;
            manager->setUseLowQualityRender(lowQuality);
        }
        clear();
        frame();
        EXPECT_EQ(unpack(gl->readPixel(20, 8)).r, 255) << "low quality " << lowQuality;
        EXPECT_EQ(unpack(gl->readPixel(4, 8)).r, 0) << "low quality " << lowQuality;
    }
}
