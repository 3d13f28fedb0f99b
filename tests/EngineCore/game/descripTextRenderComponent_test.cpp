/*
 * Checks the descriptive-text component against a real 128 x 128 GL framebuffer. A fixture builds
 * a render manager and a host that hands out that manager, the plain shader program and cached
 * textures. It draws frames into the framebuffer and reads the pixels back to measure the bounding
 * boxes of bright and dark ink. The tests cover the ID counter shared with plain game processes,
 * where the front text and its shadow land, the periodic move of the front text to the end of the
 * entity list, and alpha, visibility and removal.
 */
#include "EngineCore/game/descripTextRenderComponent.h"

#include "EngineCore/RenderEntities2ndGen/RenderTextEntity/renderTextEntity.h"
#include "EngineCore/game/gameRenderHost.h"
#include "EngineCore/render/renderManager.h"
#include "EngineCore/render/textureManager.h"
#include "EngineCore/render/textureUtil.h"
#include "tests/EngineCore/render/renderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace {

// A view's game as the component sees it: a 128 x 128 pixel view with the
// plain program and textures loaded from the application resources.
class testGameHost : public gameRenderHost {
public:
    renderManager* getRenderManager() override { return manager; }
    shaderProgram* getPlainProgram() override { return program; }
    // Looks the name up in the cache first. On a miss it loads the image, treats texture id 0 as a
    // failed load and answers null, and otherwise names the texture and moves it into the cache,
    // returning the cached pointer. The quiet flag is ignored.
    textureObject* getGameTexture(const std::string& name, bool quiet) override
    {
        if (textureObject* cached = textures.getTexture(name))
            return cached;
        auto texture = loadTextureFromImageNamed(name, true, false);
        if (texture->textureId == 0)
            return nullptr;
        texture->name = name;
        return textures.addTexture(std::move(texture));
    }

    renderManager* manager = nullptr;
    shaderProgram* program = nullptr;
    textureManager textures;
};

struct pixelBox {
    // Starts inverted so that empty() holds until the first passing pixel widens the box; a single
    // pixel at (3, 4) leaves x0 = x1 = 3 and y0 = y1 = 4.
    int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
    bool empty() const { return x0 > x1; }
};

class descripTextTest : public vxtest::GLTest {
protected:
    int contextWidth() const override { return 128; }
    int contextHeight() const override { return 128; }

    void SetUp() override
    {
        vxtest::GLTest::SetUp();
        vxtest::StdoutCapture quiet;
        rendertest::useSourceResources();
        const renderRect r{0.f, 0.f, 128.f, 128.f};
        // The same 128 x 128 rectangle is passed for each of the three areas the manager takes.
        manager = std::make_unique<renderManager>(r, r, r);
        host.manager = manager.get();
        host.program =
            manager->loadShaderProgramFromFiles("base_texture_colour_vary_vshader", "base_texture_colour_vary_fshader");
    }
    void TearDown() override
    {
        vxtest::StdoutCapture quiet;
        // The manager is released while the GL context is still up, then the cached textures, and
        // only then the context itself.
        manager.reset();
        host.textures.clearTextures();
        vxtest::GLTest::TearDown();
    }

    void frame()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, gl->getFramebuffer());
        // Mid-grey background: its red channel of about 128 passes neither the white test (over
        // 200) nor the black test (under 60), so only drawn ink is counted.
        glClearColor(0.5f, 0.5f, 0.5f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        vxtest::StdoutCapture quiet;
        manager->drawPass(nullptr, gl->getFramebuffer());
        // Waits for the pass to complete so that readPixel sees the finished frame.
        glFinish();
    }

    // The box of the pixels whose red channel passes the test.
    template <class Test>
    pixelBox boxOf(Test test) const
    {
        pixelBox box;
        // The tests treat smaller y as lower on screen, since the shadow box sits one below the
        // front box.
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
                if (test(rendertest::unpack(gl->readPixel(x, y)).r)) {
                    box.x0 = std::min(box.x0, x);
                    box.y0 = std::min(box.y0, y);
                    box.x1 = std::max(box.x1, x);
                    box.y1 = std::max(box.y1, y);
                }
        return box;
    }

    std::unique_ptr<renderManager> manager;
    testGameHost host;
};

bool whiteInk(int r)
{
    return r > 200;
}

bool blackInk(int r)
{
    return r < 60;
}

} // namespace

TEST(basicGameProcessInterface, IdsFollowOneAnotherWhateverTheClass)
{
    // One counter serves every process class, so a component built between two plain processes
    // takes the middle ID; a null host is accepted at construction.
    basicGameProcessInterface first;
    descripTextRenderComponent second(nullptr, glm::vec2(0.f), 1.f);
    basicGameProcessInterface third;
    EXPECT_GT(first.id, 0);
    EXPECT_EQ(second.id, first.id + 1);
    EXPECT_EQ(third.id, first.id + 2);
    EXPECT_FALSE(first.dead);
    EXPECT_FALSE(first.externallyOwned);
    EXPECT_EQ(first.getProcessKind(), 0);
}

TEST_F(descripTextTest, TextShowsAtItsPixelPositionWithTheShadowOneRightOneDown)
{
    descripTextRenderComponent text(&host, glm::vec2(50.f, 50.f), 1.f);
    text.setText("II");
    // no screen size yet: a zero projection shows nothing
    text.update();
    frame();
    EXPECT_TRUE(boxOf(whiteInk).empty());

    // With the screen size known, the next update gives the texts a real projection and places
    // them.
    text.setScreenSize(128.f, 128.f);
    text.update();
    frame();
    const pixelBox front = boxOf(whiteInk);
    const pixelBox shadow = boxOf(blackInk);
    ASSERT_FALSE(front.empty());
    ASSERT_FALSE(shadow.empty());
    // "I" stands on the baseline at y = 50 and starts after its left bearing
    EXPECT_EQ(front.y0, 50);
    EXPECT_GE(front.x0, 50);
    EXPECT_LE(front.x0, 54);
    // the shadow shows below and right of the front text by one pixel
    EXPECT_EQ(shadow.x1, front.x1 + 1);
    EXPECT_EQ(shadow.y0, front.y0 - 1);

    // setPosition alone changes nothing on screen; the frame in between still shows y = 50 until
    // update copies the new position to both entities.
    text.setPosition(glm::vec2(20.f, 30.f));
    frame();
    EXPECT_EQ(boxOf(whiteInk).y0, 50);
    text.update();
    frame();
    EXPECT_EQ(boxOf(whiteInk).y0, 30);
    EXPECT_EQ(boxOf(blackInk).y0, 29);
}

TEST_F(descripTextTest, FrontTextIsRaisedOnEveryTenthUpdate)
{
    descripTextRenderComponent text(&host, glm::vec2(10.f, 10.f), 2.f);
    const auto& entities = manager->getEntities();
    // Construction adds exactly two entities, shadow first, so the front text draws over its
    // shadow.
    ASSERT_EQ(entities.size(), 2u);
    EXPECT_EQ(entities[0].get(), text.shadowText);
    EXPECT_EQ(entities[1].get(), text.frontText);
    EXPECT_EQ(text.frontText->renderLayer, 2);
    EXPECT_FALSE(text.frontText->useCamera);
    EXPECT_TRUE(text.frontText->ownMatrix);

    // An entity appended after the texts stays last through nine updates; the tenth update moves
    // the front text to the end of the list again.
    rendertest::colourQuadEntity* later = static_cast<rendertest::colourQuadEntity*>(manager->addRenderEntity(
        std::make_unique<rendertest::colourQuadEntity>(nullptr, nullptr, 0.f, 0.f, 1.f, 1.f, rendertest::kRed)));
    for (int update = 1; update <= 9; ++update) {
        text.update();
        EXPECT_EQ(entities.back().get(), later) << update;
    }
    text.update();
    EXPECT_EQ(entities.back().get(), text.frontText);
    EXPECT_FLOAT_EQ(text.frontText->scale, 2.f);
    // The shadow sits at position plus (1, -1): one right and, in these coordinates, one down.
    EXPECT_EQ(text.shadowText->position, glm::vec2(11.f, 9.f));
}

TEST_F(descripTextTest, AlphaVisibilityAndRemoval)
{
    // Held in a unique_ptr so destruction can be tested: after reset and removeDeadEntities the
    // manager holds nothing, so destroying the component flags both texts for removal.
    auto text = std::make_unique<descripTextRenderComponent>(&host, glm::vec2(10.f, 10.f), 1.f);
    text->setAlpha(0.25f);
    EXPECT_FLOAT_EQ(text->getAlpha(), 0.25f);
    // setAlpha reaches the shadow as well as the front text.
    EXPECT_FLOAT_EQ(text->shadowText->alpha, 0.25f);
    text->setVisible(false);
    EXPECT_FALSE(text->frontText->visible);
    EXPECT_FALSE(text->shadowText->visible);
    text.reset();
    manager->removeDeadEntities();
    EXPECT_TRUE(manager->getEntities().empty());
}
