/*
 * Exercises renderManager through the shared renderManagerTest fixture, which supplies a 64 x 64
 * target, a test program, a white texture, the draw log and the addQuad, frame, clear and order
 * helpers. Construction, missing shaders, the ordered entity list with its pending and second
 * lists, dead-entity removal, camera maths, per-entity matrices, shake, scissor boxes, the shared
 * effect clock, target framebuffers, weapon renders and destruction are each checked by reading
 * state or pixels. Most tests follow the same order: add quads, run one or more frames, then
 * inspect the entity counters, the log or the framebuffer.
 */
#include "EngineCore/render/renderManager.h"
#include "EngineCore/render/renderPhysicsLink.h"
#include "EngineCore/render/textureUtil.h"

#include "tests/EngineCore/render/renderTestSupport.h"
#include "tests/support/glTestContext.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

using rendertest::colourQuadEntity;
using rendertest::fakePhysics;
using rendertest::kBlue;
using rendertest::kGreen;
using rendertest::kRed;
using rendertest::renderManagerTest;
using rendertest::unpack;

namespace {

// Adds an entity to the pending list from inside its first update.
class spawningEntity : public colourQuadEntity {
public:
    using colourQuadEntity::colourQuadEntity;
    // On its first update only, this queues one blue child through addRenderEntity with true, so
    // the child lands on the pending list; later updates queue nothing. The returned base pointer
    // is cast back so the test can read the child's counters.
    void update(renderManager* managerIn) override
    {
        colourQuadEntity::update(managerIn);
        if (!spawned) {
            spawned = true;
            const float c[4] = {0.f, 0.f, 1.f, 1.f};
            child = static_cast<colourQuadEntity*>(managerIn->addRenderEntity(
                std::make_unique<colourQuadEntity>(program, texture, 40.f, 40.f, 50.f, 50.f, c, log, "child"),
                true));
        }
    }
    // Guards the single spawn across frames.
    bool spawned = false;
    // Non-owning; the manager owns the child once it has been added.
    colourQuadEntity* child = nullptr;
};

} // namespace

// A fresh manager has two 128-wide offscreen buffers, glow off and depth testing on. Each named
// program comes from the shader registry, and each has a non-zero GL id.
TEST_F(renderManagerTest, ConstructionLoadsTheManagerProgramsAndBlurBuffers)
{
    EXPECT_EQ(manager->offscreenCount, 2);
    EXPECT_EQ(manager->offscreenWidth, 128);
    ASSERT_NE(manager->horizontalBlurProgram, nullptr);
    EXPECT_EQ(manager->horizontalBlurProgram->tagName, "RenderManager_Horizontal_Blur_Shader");
    EXPECT_EQ(manager->shaders->getProgram("RenderManager_Vertical_Blur_Shader"), manager->verticalBlurProgram);
    EXPECT_EQ(manager->shaders->getProgram("RenderManager_Base_Texture_Shader"), manager->baseTextureProgram);
    EXPECT_EQ(manager->shaders->getProgram("RenderManager_Brightness_Cutoff_Shader"),
              manager->brightnessCutoffProgram);
    EXPECT_EQ(manager->shaders->getProgram("RenderManager_Erase_Shader"), manager->eraseProgram);
    EXPECT_TRUE(manager->depthTestEnabled);
    EXPECT_FALSE(manager->glowEnabled);
    for (shaderProgram* p : {manager->horizontalBlurProgram, manager->verticalBlurProgram,
                             manager->baseTextureProgram, manager->brightnessCutoffProgram, manager->eraseProgram})
        EXPECT_NE(p->programId, 0u) << p->tagName;
}

// Each failed load returns null and prints its own error. The missing-file warning comes from the
// resource path lookup, so all three messages land in one capture.
TEST_F(renderManagerTest, MissingShaderResourceGivesNullAndAMessage)
{
    vxtest::StdoutCapture out;
    EXPECT_EQ(manager->loadShaderProgramFromFiles("no_such_vshader", "base_texture_fshader"), nullptr);
    EXPECT_EQ(manager->loadShaderProgramFromFiles("base_texture_vshader", "no_such_fshader"), nullptr);
    const std::string text = out.text();
    EXPECT_NE(text.find("renderManager::loadShaderProgramFromFiles() - ERROR! Failed to load vertex shader: "),
              std::string::npos);
    EXPECT_NE(text.find("renderManager::loadShaderProgramFromFiles() - ERROR! Failed to load fragment shader "),
              std::string::npos);
    EXPECT_NE(text.find("getResourcePathString() - WARNING! No file found in resource! File is: "), std::string::npos);
}

// First frame: the log holds only spawner and last, so the child queued mid-pass is neither
// updated nor drawn and pixel (45, 45) has no blue. The pending list is still emptied at the pass
// end. Second frame: the child runs after the earlier entities.
TEST_F(renderManagerTest, PendingEntityIsDrawnFromTheNextFrameAfterTheOthers)
{
    auto spawner = std::make_unique<spawningEntity>(program, white.get(), 0.f, 0.f, 10.f, 10.f, kRed, &log, "spawner");
    spawningEntity* s = static_cast<spawningEntity*>(manager->addRenderEntity(std::move(spawner)));
    addQuad(20.f, 20.f, 30.f, 30.f, kGreen, "last");

    frame();
    EXPECT_EQ(log, (std::vector<std::string>{"spawner", "last"}));
    ASSERT_NE(s->child, nullptr);
    EXPECT_EQ(s->child->drawCount, 0);
    EXPECT_EQ(s->child->updateCount, 0);
    EXPECT_EQ(unpack(gl->readPixel(45, 45)).b, 0);
    EXPECT_EQ(manager->getPendingCount(), 0u) << "the pass end moved it into the list";
    EXPECT_EQ(s->child->manager, manager.get());

    log.clear();
    clear();
    frame();
    EXPECT_EQ(log, (std::vector<std::string>{"spawner", "last", "child"}));
    EXPECT_EQ(unpack(gl->readPixel(45, 45)).b, 255);
}

// Runs one frame with glow off and one with glow on. Both update the hidden entity (count 2), but
// neither calls draw, glow or either post hook, even though its glow and post2 flags are set.
TEST_F(renderManagerTest, InvisibleEntityIsUpdatedButNeverDrawn)
{
    colourQuadEntity* hidden = addQuad(0.f, 0.f, 64.f, 64.f, kRed, "hidden");
    hidden->visible = false;
    hidden->glowFlag = true;
    hidden->post2Flag = true;
    for (bool glow : {false, true}) {
        manager->glowEnabled = glow;
        frame();
    }
    EXPECT_EQ(hidden->updateCount, 2);
    EXPECT_EQ(hidden->drawCount + hidden->glowCount + hidden->postCount + hidden->post2Count, 0);
    EXPECT_EQ(unpack(gl->readPixel(32, 32)).r, 0);
}

TEST_F(renderManagerTest, EntityListKeepsTheOrderTheOperationsAsk)
{
    colourQuadEntity* a = addQuad(0, 0, 1, 1, kRed, "a");
    colourQuadEntity* b = addQuad(0, 0, 1, 1, kRed, "b");
    colourQuadEntity* c = addQuad(0, 0, 1, 1, kRed, "c");
    EXPECT_EQ(a->manager, manager.get());
    EXPECT_TRUE(manager->hasRenderEntity(b));

    // Send to back puts c first; bring to front returns it to the end.
    manager->sendRenderEntityToBack(c);
    EXPECT_EQ(order(), (std::vector<std::string>{"c", "a", "b"}));
    manager->bringRenderEntityToFront(c);
    EXPECT_EQ(order(), (std::vector<std::string>{"a", "b", "c"}));

    auto d = std::make_unique<colourQuadEntity>(program, white.get(), 0.f, 0.f, 1.f, 1.f, kRed, &log, "d");
    colourQuadEntity* dPtr = d.get();
    // true inserts before the reference and false after it. The call returns the inserted entity
    // and sets its manager.
    EXPECT_EQ(manager->insertRenderEntityNextTo(std::move(d), b, true), dPtr);
    EXPECT_EQ(dPtr->manager, manager.get());
    EXPECT_EQ(order(), (std::vector<std::string>{"a", "d", "b", "c"}));
    auto e = std::make_unique<colourQuadEntity>(program, white.get(), 0.f, 0.f, 1.f, 1.f, kRed, &log, "e");
    manager->insertRenderEntityNextTo(std::move(e), b, false);
    EXPECT_EQ(order(), (std::vector<std::string>{"a", "d", "b", "e", "c"}));

    // A reference that is not in the list: nothing is inserted.
    colourQuadEntity outside(program, white.get(), 0.f, 0.f, 1.f, 1.f, kRed);
    auto f = std::make_unique<colourQuadEntity>(program, white.get(), 0.f, 0.f, 1.f, 1.f, kRed, &log, "f");
    // The reference is a stack entity the manager never held, so the call returns null and the
    // list stays at five.
    EXPECT_EQ(manager->insertRenderEntityNextTo(std::move(f), &outside, true), nullptr);
    EXPECT_EQ(order().size(), 5u);

    // Moving with false places a after c; moving with true then puts a before d, so a is first
    // again.
    manager->moveRenderEntityNextTo(a, c, false);
    EXPECT_EQ(order(), (std::vector<std::string>{"d", "b", "e", "c", "a"}));
    manager->moveRenderEntityNextTo(a, dPtr, true);
    EXPECT_EQ(order(), (std::vector<std::string>{"a", "d", "b", "e", "c"}));
    // Moving next to an absent reference leaves the entity where it was.
    manager->moveRenderEntityNextTo(b, &outside, true);
    EXPECT_EQ(order(), (std::vector<std::string>{"a", "d", "b", "e", "c"}));
    EXPECT_EQ(b->manager, manager.get());

    manager->removeRenderEntity(dPtr);
    EXPECT_EQ(order(), (std::vector<std::string>{"a", "b", "e", "c"}));
    // Removing an entity that is not in the list changes nothing.
    manager->removeRenderEntity(&outside);
    EXPECT_EQ(order().size(), 4u);

    vxtest::StdoutCapture out;
    manager->printNumObjects();
    EXPECT_EQ(out.text(), "renderManager() - Number of objects: 4\n");
}

// removeDeadEntities drops flagged entities from both the main and the second list: b goes, and
// one of the two second entities goes. clearRenderEntities then empties only the main list.
TEST_F(renderManagerTest, DeadEntitiesOfBothListsAreDeletedAfterTheFrame)
{
    addQuad(0, 0, 1, 1, kRed, "a");
    colourQuadEntity* b = addQuad(0, 0, 1, 1, kRed, "b");
    addQuad(0, 0, 1, 1, kRed, "c");
    auto second = std::make_unique<colourQuadEntity>(program, white.get(), 0.f, 0.f, 1.f, 1.f, kRed);
    // addSecondEntity returns the added entity, so its flag can be set through the result.
    manager->addSecondEntity(std::move(second))->removeFlag = true;
    manager->addSecondEntity(std::make_unique<colourQuadEntity>(program, white.get(), 0.f, 0.f, 1.f, 1.f, kRed));
    b->removeFlag = true;
    manager->removeDeadEntities();
    EXPECT_EQ(order(), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(manager->getSecondCount(), 1u);
    manager->clearRenderEntities();
    EXPECT_TRUE(manager->getEntities().empty());
    EXPECT_EQ(manager->getSecondCount(), 1u) << "clearing leaves the second list alone";
}

// The two ints only provide distinct addresses to use as body pointers. An entity is flagged only
// when a physics link exists and reports its body as removed. Entities with a live body, or with
// no body, stay unflagged.
TEST_F(renderManagerTest, EntityFollowingARemovedBodyMarksItselfDead)
{
    int bodyA = 0;
    int bodyB = 0;
    baseBody* doomed = reinterpret_cast<baseBody*>(&bodyA);
    baseBody* alive = reinterpret_cast<baseBody*>(&bodyB);
    colourQuadEntity* follower = addQuad(0, 0, 1, 1, kRed, "follower");
    follower->body = doomed;
    colourQuadEntity* other = addQuad(0, 0, 1, 1, kRed, "other");
    other->body = alive;
    colourQuadEntity* free = addQuad(0, 0, 1, 1, kRed, "free");

    frame(nullptr);
    EXPECT_FALSE(follower->removeFlag) << "no physics world, nothing is removed";

    fakePhysics physics;
    // One frame with physics runs one weapon update.
    frame(&physics);
    EXPECT_FALSE(follower->removeFlag);
    EXPECT_EQ(physics.weaponUpdates, 1);
    physics.removed.insert(doomed);
    frame(&physics);
    EXPECT_TRUE(follower->removeFlag);
    EXPECT_FALSE(other->removeFlag);
    EXPECT_FALSE(free->removeFlag);
    manager->removeDeadEntities();
    EXPECT_EQ(order(), (std::vector<std::string>{"other", "free"}));
}

// World is 200 x 100 and the minimum view is 20 x 15.
TEST_F(renderManagerTest, CameraOperations)
{
    manager->worldLimits = {0.f, 0.f, 200.f, 100.f};
    manager->minViewSize = glm::vec2(20.f, 15.f);

    // Too small in one dimension: both become the minimum.
    manager->setCameraViewClamped(glm::vec2(100.f, 50.f), 10.f, 1000.f);
    EXPECT_FLOAT_EQ(manager->cameraView.width(), 20.f);
    EXPECT_FLOAT_EQ(manager->cameraView.height(), 15.f);
    EXPECT_EQ(manager->getCameraCenter(), glm::vec2(100.f, 50.f));

    // Clamped inside the world; a view wider than the world aligns its high edge.
    manager->setCameraViewClamped(glm::vec2(5.f, 95.f), 40.f, 30.f);
    EXPECT_FLOAT_EQ(manager->cameraView.x0, 0.f);
    EXPECT_FLOAT_EQ(manager->cameraView.y1, 100.f);
    manager->setCameraView(glm::vec2(100.f, 50.f), 300.f, 50.f);
    // A 300 wide view cannot fit in the 200 wide world; clamping aligns its right edge to 200,
    // leaving x0 at -100.
    manager->clampCameraToWorld();
    EXPECT_FLOAT_EQ(manager->cameraView.x1, 200.f);
    EXPECT_FLOAT_EQ(manager->cameraView.x0, -100.f);

    // Zoom: capped at the world width, height from the minimum-size ratio.
    manager->setCameraView(glm::vec2(100.f, 50.f), 40.f, 40.f);
    // Width is capped at the world's 200; height is 200 * 15 / 20 = 150, and the centre is kept.
    manager->zoomCameraByWidth(1000.f);
    EXPECT_FLOAT_EQ(manager->cameraView.width(), 200.f);
    EXPECT_FLOAT_EQ(manager->cameraView.height(), 150.f);
    EXPECT_EQ(manager->getCameraCenter(), glm::vec2(100.f, 50.f));
    manager->zoomCameraByHeight(3.f);
    EXPECT_FLOAT_EQ(manager->cameraView.height(), 15.f);
    EXPECT_FLOAT_EQ(manager->cameraView.width(), 20.f);

    manager->resetCameraToWorld();
    EXPECT_FLOAT_EQ(manager->cameraView.x1, 200.f);

    // Touching the view's edge is not being in view.
    manager->cameraView = {0.f, 0.f, 10.f, 10.f};
    EXPECT_FALSE(manager->isBoxInView(10.f, 0.f, 20.f, 10.f));
    EXPECT_TRUE(manager->isBoxInView(9.5f, 0.f, 20.f, 10.f));
    EXPECT_FALSE(manager->isBoxInView(2.f, -5.f, 3.f, 0.f));
    EXPECT_TRUE(manager->isBoxInView(-5.f, -5.f, 50.f, 50.f));

    // Screen and world conversions over a 64 x 64 screen showing 0..10.
    EXPECT_EQ(manager->worldToScreen(glm::vec2(5.f, 2.5f)), glm::vec2(32.f, 16.f));
    EXPECT_EQ(manager->screenToWorld(glm::vec2(32.f, 16.f)), glm::vec2(5.f, 2.5f));
    EXPECT_EQ(manager->worldToScreenSized(glm::vec2(5.f, 5.f), 100.f, 50.f), glm::vec2(50.f, 25.f));
    EXPECT_EQ(manager->screenToWorldSized(glm::vec2(50.f, 25.f), 100.f, 50.f), glm::vec2(5.f, 5.f));

    fakePhysics physics;
    physics.centre = glm::vec2(190.f, 50.f);
    int body = 0;
    manager->setPhysicsLink(&physics);
    // The body centre (190, 50) with a 40 x 20 view gives x 170..210, which is clamped to
    // 180..200; y spans 40..60.
    manager->centerCameraOnBody(reinterpret_cast<baseBody*>(&body), 40.f, 20.f);
    EXPECT_FLOAT_EQ(manager->cameraView.x1, 200.f) << "centred on the body, then clamped";
    EXPECT_FLOAT_EQ(manager->cameraView.y0, 40.f);
    // Detached so the manager does not keep a pointer to the local physics.
    manager->setPhysicsLink(nullptr);
}

// With a 200 x 100 camera view, a plain entity gets an orthographic camera matrix. An entity with
// useCamera off gets 64-pixel screen space even when usePerspective is set. A perspective entity
// gets exactly the manager's perspective matrix, and an ownMatrix entity is left untouched.
TEST_F(renderManagerTest, MatrixFollowsTheEntityFlags)
{
    manager->cameraView = {0.f, 0.f, 200.f, 100.f};
    colourQuadEntity* world = addQuad(0, 0, 1, 1, kRed, "world");
    colourQuadEntity* screen = addQuad(0, 0, 1, 1, kRed, "screen");
    screen->useCamera = false;
    screen->usePerspective = true;
    colourQuadEntity* perspective = addQuad(0, 0, 1, 1, kRed, "perspective");
    perspective->usePerspective = true;
    colourQuadEntity* own = addQuad(0, 0, 1, 1, kRed, "own");
    own->ownMatrix = true;
    matrixLoadIdentity(own->matrix);
    matrixScale(own->matrix, 7.f, 7.f, 7.f);
    const esMatrix ownBefore = own->matrix;

    frame();
    float p[3];
    matrixTransformPoint(world->matrix, 200.f, 100.f, 0.f, p);
    EXPECT_FLOAT_EQ(p[0], 1.f) << "camera view corner at the clip corner";
    EXPECT_FLOAT_EQ(p[1], 1.f);
    matrixTransformPoint(screen->matrix, 64.f, 64.f, 0.f, p);
    EXPECT_FLOAT_EQ(p[0], 1.f) << "screen pixels, even with the perspective flag";
    EXPECT_FLOAT_EQ(p[1], 1.f);
    EXPECT_EQ(std::memcmp(perspective->matrix.m, manager->perspectiveMatrix.m, sizeof(esMatrix)), 0);
    // The perspective aspect is the view's 2:1, not a fixed 4:3.
    EXPECT_NEAR(perspective->matrix.m[1][1] / perspective->matrix.m[0][0], 2.f, 1e-5f);
    // Point (100, 50) is the view centre; at z = -1 it maps to the clip centre.
    matrixTransformPoint(perspective->matrix, 100.f, 50.f, -1.f, p);
    EXPECT_NEAR(p[0], 0.f, 1e-5f);
    EXPECT_NEAR(p[1], 0.f, 1e-5f);
    EXPECT_EQ(std::memcmp(own->matrix.m, ownBefore.m, sizeof(esMatrix)), 0);
}

// A shake of (3, 0) shifts only camera-space entities: the world quad at 10..20 shows at 7..17,
// while the screen quad stays at 10..20.
TEST_F(renderManagerTest, ShakeMovesCameraEntitiesButNotScreenEntities)
{
    colourQuadEntity* world = addQuad(10.f, 0.f, 20.f, 10.f, kRed, "world");
    colourQuadEntity* screen = addQuad(10.f, 30.f, 20.f, 40.f, kGreen, "screen");
    screen->useCamera = false;
    fakePhysics physics;
    physics.shake = glm::vec2(3.f, 0.f);
    frame(&physics);
    // The camera looks 3 units further right, so the world quad appears at 7..17.
    EXPECT_EQ(unpack(gl->readPixel(8, 5)).r, 255);
    EXPECT_EQ(unpack(gl->readPixel(18, 5)).r, 0);
    EXPECT_EQ(unpack(gl->readPixel(11, 35)).g, 255);
    EXPECT_EQ(unpack(gl->readPixel(19, 35)).g, 255);
    EXPECT_EQ(unpack(gl->readPixel(8, 35)).g, 0);

    // The shake zoom narrows the camera by its amount on every side.
    physics.shake = glm::vec2(0.f);
    physics.zoom = 4.f;
    // A zoom of 4 narrows the view by 4 on each side, so (4, 60) lands on the clip corner (-1, 1).
    frame(&physics);
    float p[3];
    matrixTransformPoint(world->matrix, 4.f, 60.f, 0.f, p);
    EXPECT_FLOAT_EQ(p[0], -1.f);
    EXPECT_FLOAT_EQ(p[1], 1.f);

    // Restores the full 64-pixel screen viewport regardless of the earlier frames.
    manager->applyScreenViewport();
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 64);
}

// The first box gets index 0. The clipped red quad covers 0..64 but shows only inside x < 32, and
// the green quad after it draws in full. The scissor test is off once the frame ends, and an
// unknown index leaves it off.
TEST_F(renderManagerTest, ScissorBoxLimitsItsEntitiesAndIsSwitchedOffAfter)
{
    const int box = manager->addScissorBox(glm::vec2(0.f, 0.f), glm::vec2(32.f, 64.f));
    EXPECT_EQ(box, 0);
    colourQuadEntity* clipped = addQuad(0.f, 0.f, 64.f, 32.f, kRed, "clipped");
    clipped->scissorBoxIndex = box;
    addQuad(0.f, 40.f, 64.f, 64.f, kGreen, "free");
    frame();
    EXPECT_EQ(unpack(gl->readPixel(10, 10)).r, 255);
    EXPECT_EQ(unpack(gl->readPixel(50, 10)).r, 0);
    EXPECT_EQ(unpack(gl->readPixel(50, 50)).g, 255) << "the next entity draws unclipped";
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    manager->applyScissorBox(7);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST)) << "a box that does not exist clips nothing";
}

// An entity without a manager reports zero view bounds. A held one reports the manager's 64 x 64
// screen. Defaults are checked too: pick margin 0.2 and scissor index -1.
TEST_F(renderManagerTest, ViewBoundsAreTheManagersScreenOrZero)
{
    colourQuadEntity loose(program, white.get(), 0.f, 0.f, 1.f, 1.f, kRed);
    auto none = loose.getViewBounds();
    EXPECT_EQ(none.first, glm::vec2(0.f));
    EXPECT_EQ(none.second, glm::vec2(0.f));
    colourQuadEntity* held = addQuad(0, 0, 1, 1, kRed);
    EXPECT_EQ(held->getViewBounds().second, glm::vec2(64.f, 64.f));
    EXPECT_EQ(held->typeName, "TestQuad");
    EXPECT_EQ(loose.pickMargin, 0.2f);
    EXPECT_EQ(loose.scissorBoxIndex, -1);
}

// The effect clock is global: each drawPass adds 0.1, whichever manager runs it. Two passes on two
// managers give 0.2, while this manager's own frame counter reads 1.
TEST_F(renderManagerTest, EffectClockAdvancesOnceAFrameAcrossManagers)
{
    const renderRect r{0.f, 0.f, 64.f, 64.f};
    std::unique_ptr<renderManager> second;
    {
        vxtest::StdoutCapture quiet;
        second = std::make_unique<renderManager>(r, r, r);
    }
    const float start = getEffectClock();
    frame();
    EXPECT_NEAR(getEffectClock() - start, 0.1f, 1e-5f);
    {
        vxtest::StdoutCapture quiet;
        second->drawPass(nullptr, gl->getFramebuffer());
        second.reset();
    }
    EXPECT_NEAR(getEffectClock() - start, 0.2f, 1e-5f);
    EXPECT_EQ(manager->frameCounter, 1.f);
}

// The pass draws into the framebuffer it is handed and leaves it bound. The red quad appears
// there, and the view's own framebuffer stays black.
TEST_F(renderManagerTest, DrawsIntoTheFramebufferItIsGiven)
{
    renderFrameBuffer target;
    ASSERT_TRUE(target.create(64, 64, gl->getFramebuffer()));
    glBindFramebuffer(GL_FRAMEBUFFER, target.getFramebuffer());
    glClearColor(0.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    addQuad(0.f, 0.f, 64.f, 64.f, kRed);
    {
        vxtest::StdoutCapture quiet;
        manager->drawPass(nullptr, target.getFramebuffer());
    }
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), target.getFramebuffer()) << "the target stays bound";
    unsigned char pixel[4] = {0, 0, 0, 0};
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(unpack(gl->readPixel(10, 10)).r, 0) << "the view's own framebuffer is untouched";
}

// Rendering an empty list does nothing; with two renderers each is called once per render.
TEST(renderWeapons, NeutralBasesAndEmptyRendererList)
{
    weaponRenderManager renders;
    esMatrix m;
    matrixLoadIdentity(m);
    renders.render(m);

    struct countingRender : baseWeaponRender {
        countingRender(int* c) : baseWeaponRender(nullptr), count(c) {}
        void render(const esMatrix&) override { ++*count; }
        int* count;
    };
    int count = 0;
    renders.renders.push_back(std::make_unique<countingRender>(&count));
    renders.renders.push_back(std::make_unique<countingRender>(&count));
    renders.render(m);
    EXPECT_EQ(count, 2);

    // Without a physics link, position and angle are just the offsets, and the other getters give
    // zero values.
    baseWeapon weapon(nullptr);
    weapon.offset = glm::vec2(2.f, 3.f);
    weapon.angleOffset = 0.5f;
    EXPECT_EQ(weapon.getPosition(), glm::vec2(2.f, 3.f));
    EXPECT_EQ(weapon.getAngle(), 0.5f);
    EXPECT_EQ(weapon.getAttachedValue(), 0.f);
    EXPECT_EQ(weapon.getKind(), 0);
    EXPECT_EQ(weapon.getVectorA(), glm::vec2(0.f));

    struct physicsWithPoints : renderPhysicsLink {
        glm::vec2 getBodyReferencePoint(const baseBody*) const override { return glm::vec2(10.f, 20.f); }
        float getBodyReferenceAngle(const baseBody*) const override { return 1.f; }
        glm::vec2 getBodyCenter(const baseBody*) const override { return glm::vec2(5.f, 5.f); }
    } physics;
    // With a link, position is the body reference point plus the offset: (10 + 1, 20 + 1). The
    // attached position falls back to the owner's centre.
    baseWeapon held(nullptr, &physics);
    held.offset = glm::vec2(1.f, 1.f);
    EXPECT_EQ(held.getPosition(), glm::vec2(11.f, 21.f));
    EXPECT_EQ(held.getAngle(), 1.f);
    EXPECT_EQ(held.getAttachedPosition(), glm::vec2(5.f, 5.f)) << "no attached body: the owner's centre";

    // An entity hands its matrix to each attached renderer, and deletes them with itself.
    struct recordingRender : baseWeaponRender {
        recordingRender(float* seen, int* gone) : baseWeaponRender(nullptr), seenScale(seen), destroyed(gone) {}
        ~recordingRender() override { ++*destroyed; }
        void render(const esMatrix& m) override { *seenScale = m.m[0][0]; }
        float* seenScale;
        int* destroyed;
    };
    float seen = 0.f;
    int destroyed = 0;
    {
        const float c[4] = {1.f, 1.f, 1.f, 1.f};
        // No program or texture is passed, and this entity is never drawn: only its attached
        // renderers run. It reports layer 0 and no hit for (0.5, 0.5).
        colourQuadEntity entity(nullptr, nullptr, 0.f, 0.f, 1.f, 1.f, c);
        EXPECT_EQ(entity.getRenderLayer(), 0);
        EXPECT_FALSE(entity.containsPoint(glm::vec2(0.5f, 0.5f)));
        matrixScale(entity.matrix, 4.f, 4.f, 4.f);
        entity.attachedRenders.push_back(std::make_unique<recordingRender>(&seen, &destroyed));
        entity.attachedRenders.push_back(std::make_unique<recordingRender>(&seen, &destroyed));
        // Each renderer receives the entity's matrix, so the scale of 4 is seen. Both renderers
        // are destroyed with the entity at the end of this scope.
        entity.drawAttachedRenders();
    }
    EXPECT_EQ(seen, 4.f);
    EXPECT_EQ(destroyed, 2);
}

namespace {
// Shows the off-screen buffers' GL names.
class inspectableManager : public renderManager {
public:
    using renderManager::renderManager;
    // Exposes the offscreen blur buffers and the low-quality buffer so the destruction test can
    // check their GL names afterwards.
    GLuint blurFramebuffer(int i) const { return offscreen[i].getFramebuffer(); }
    GLuint blurTexture(int i) const { return offscreen[i].getTexture(); }
    GLuint lowQualityFramebuffer() const { return lowQualityBuffer.getFramebuffer(); }
};
} // namespace

// The GL names are read before the reset. After the reset, the framebuffers, the texture and the
// program must no longer exist.
TEST_F(renderManagerTest, DestructionFreesEntitiesProgramsAndBuffers)
{
    const renderRect r{0.f, 0.f, 64.f, 64.f};
    std::unique_ptr<inspectableManager> owned;
    {
        vxtest::StdoutCapture quiet;
        owned = std::make_unique<inspectableManager>(r, r, r);
        owned->setUseLowQualityRender(true);
        owned->shaders->buildAllIfNeeded();
    }
    const GLuint blurFb = owned->blurFramebuffer(1);
    const GLuint blurTex = owned->blurTexture(0);
    const GLuint lowFb = owned->lowQualityFramebuffer();
    const GLuint programId = owned->baseTextureProgram->programId;
    ASSERT_TRUE(glIsFramebuffer(blurFb));
    ASSERT_TRUE(glIsTexture(blurTex));
    ASSERT_TRUE(glIsProgram(programId));
    int destroyed = 0;
    struct countedEntity : colourQuadEntity {
        countedEntity(int* c) : colourQuadEntity(nullptr, nullptr, 0.f, 0.f, 1.f, 1.f, kRed), counter(c) {}
        ~countedEntity() override { ++*counter; }
        int* counter;
    };
    // One entity on each list: main, pending (true) and second.
    owned->addRenderEntity(std::make_unique<countedEntity>(&destroyed));
    owned->addRenderEntity(std::make_unique<countedEntity>(&destroyed), true);
    owned->addSecondEntity(std::make_unique<countedEntity>(&destroyed));

    vxtest::StdoutCapture out;
    owned.reset();
    const std::string text = out.text();
    EXPECT_NE(text.find("renderManager::~renderManager() - Freeing offscreen buffers."), std::string::npos);
    EXPECT_NE(text.find("renderManager::~renderManager() - Freeing low quality buffers."), std::string::npos);
    // Each of the three lists deletes its entity when the manager is destroyed.
    EXPECT_EQ(destroyed, 3) << "the list, the pending list and the second list";
    EXPECT_FALSE(glIsFramebuffer(blurFb));
    EXPECT_FALSE(glIsTexture(blurTex));
    EXPECT_FALSE(glIsFramebuffer(lowFb));
    EXPECT_FALSE(glIsProgram(programId));
}
