/*
 * Tests the shared game presentation layer through a fake game that has a render manager and body
 * manager over a 1024 x 768 screen. The fake game also has a text-label factory that keeps each
 * label in a fake entity and a particle factory that records requests instead of spawning effects.
 * Title displays, score tokens and describe panels are created with new and handed to the game,
 * which keeps them in lists. clearPresentation deletes them before the render manager that holds
 * their entities is reset. The cases cover score formatting and centring, token arrival and flash,
 * token flight, screen fitting and projections, banners, panels, icons, particle requests and
 * contact tag matching.
 */
#include "EngineCore/RenderEntities2ndGen/renderLayersTextureEntity.h"
#include "EngineCore/RenderEntities2ndGen/renderTransitionTextureEntity.h"
#include "EngineCore/game/basicDescribePanel.h"
#include "EngineCore/game/basicGameEffects.h"
#include "EngineCore/game/basicGameScoreToken.h"
#include "EngineCore/game/basicGameTitleDisplay.h"
#include "EngineCore/game/particleBehaviours.h"
#include "EngineCore/physics/baseBody.h"
#include "EngineCore/physics/basicForce.h"
#include "EngineCore/physics/basicParticlesBody.h"
#include "EngineCore/physics/bodyManager.h"
#include "EngineCore/render/particleEffectRequest.h"
#include "EngineCore/render/renderBasicTextureEntity.h"
#include "EngineCore/render/renderManager.h"
#include "EngineCore/render/textureUtil.h"
#include "tests/support/glTestContext.h"
#include "tests/support/testSupport.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Stands in for the game's text entity: keeps what it is told and answers a
// width of 10 units a character.
class fakeTextEntity : public renderBasicEntity {
public:
    fakeTextEntity() : renderBasicEntity(nullptr) {}
    void draw() override {}
    int getBodyType() override { return 19; }
    std::string text;
    glm::vec2 position = glm::vec2(0.f);
    float scale = 0.f;
};

// A game over a 1024 x 768 screen with plain programs, named textures and
// recorded particle requests.
class fakeGame : public basicGameEffects {
public:
    fakeGame()
    {
        vxtest::StdoutCapture quiet;
        const renderRect r{0.f, 0.f, 1024.f, 768.f};
        renders = std::make_unique<renderManager>(r, r, r);
        // Gives the particle and token code a body manager and one constant downward force of (0,
        // -1) to work with.
        bodies = std::make_unique<bodyManager>(-100.f, -50.f, 100.f, 50.f, 0.f, -10.f, 10.f);
        program = renders->loadShaderProgramFromFiles("base_texture_colour_vary_vshader",
                                                      "base_texture_colour_vary_fshader");
        forces.addForce(new constantForce(glm::vec2(0.f, -1.f)));
        // Every particle request is recorded and reported as handled; the destructor clears the
        // factory because the lambda captures this.
        setParticleEffectFactory([this](const particleEffectRequest& r) {
            requests.push_back(r);
            return true;
        });
    }
    ~fakeGame() override
    {
        setParticleEffectFactory(nullptr);
        vxtest::StdoutCapture quiet;
        // Presentation objects go first, while their render manager still exists.
        clearPresentation();
        renders.reset();
    }
    // The lists go before the render manager that holds their entities.
    void clearPresentation()
    {
        for (auto* t : scoreTokens)
            delete t;
        scoreTokens.clear();
        for (auto* d : titleDisplays)
            delete d;
        titleDisplays.clear();
        // removeDescribePanel takes the panel out of the list, so the loop ends once every listed
        // panel has been removed, duplicates included.
        while (!describePanels.empty())
            removeDescribePanel(describePanels.front());
    }

    renderManager* getRenderManager() override { return renders.get(); }
    bodyManager* getBodyManager() override { return bodies.get(); }
    forceManager* getForceManager() override { return &forces; }
    shaderProgram* getPlainProgram() override { return program; }
    shaderProgram* getParticleProgram() override { return program; }
    shaderProgram* getParticleDistortProgram() override { return distort; }
    textureObject* getGameTexture(const std::string& name) override
    {
        auto found = named.find(name);
        // Unknown names answer null, which is how makeBanner comes to report a missing texture.
        return found == named.end() ? nullptr : &found->second;
    }
    gameTextLabel createTextLabel(textureObject* fontTexture) override
    {
        // Label entities live in the render manager; labels keeps them in creation order, so
        // back() is the newest label.
        auto* e = static_cast<fakeTextEntity*>(renders->addRenderEntity(std::make_unique<fakeTextEntity>()));
        labels.push_back(e);
        gameTextLabel label;
        label.entity = e;
        label.setPosition = [e](const glm::vec2& p) { e->position = p; };
        label.setScale = [e](float s) { e->scale = s; };
        label.setText = [e](const std::string& t) { e->text = t; };
        // For example "125" measures 30, which the centring check in the title display test relies
        // on.
        label.getRenderWidth = [e] { return 10.f * float(e->text.size()); };
        return label;
    }
    // Keeps the body for inspection and returns a fresh fake entity without adding it to the
    // render manager.
    renderBasicEntity* createParticlesEntity(basicParticlesBody* body, textureObject* texture, float size) override
    {
        particleBodies.push_back(body);
        return new fakeTextEntity();
    }

    std::unique_ptr<renderManager> renders;
    std::unique_ptr<bodyManager> bodies;
    forceManager forces;
    shaderProgram* program = nullptr;
    // A distinct non-null value; the score-token test checks that the burst request carries this
    // exact pointer.
    shaderProgram* distort = reinterpret_cast<shaderProgram*>(0x44);
    std::map<std::string, textureObject> named;
    std::vector<fakeTextEntity*> labels;
    std::vector<particleEffectRequest> requests;
    std::vector<basicParticlesBody*> particleBodies;
};

class gameEffectsTest : public vxtest::GLTest {
protected:
    void SetUp() override
    {
        vxtest::GLTest::SetUp();
        // Set before the game is built so that its shader files can be found; an existing value is
        // overwritten.
        setenv("VX_RESOURCE_DIR", VX_RESOURCE_DIR, 1);
        game = std::make_unique<fakeGame>();
    }
    void TearDown() override
    {
        game.reset();
        vxtest::GLTest::TearDown();
    }
    std::unique_ptr<fakeGame> game;
    textureObject texture;
};

} // namespace

TEST_F(gameEffectsTest, TitleDisplayShowsNumbersOrMinutesAndSeconds)
{
    auto* display = new basicGameTitleDisplay(&texture, &texture, &texture, nullptr, glm::vec2(100.f, 100.f), 60.f,
                                              30.f, 2.f, glm::vec2(0.f, 5.f), nullptr, game.get(), false);
    game->addTitleDisplay(display);
    const struct {
        int mode, score;
        const char* text;
    } cases[] = {{1, 125, "2:05"}, {1, 600, "10:00"}, {1, 59, "0:59"}, {0, 125, "125"}, {2, 125, ""}};
    for (const auto& c : cases) {
        display->mode = c.mode;
        display->score = c.score;
        display->update();
        EXPECT_EQ(game->labels.back()->text, c.text) << c.mode << " " << c.score;
    }
    // Centred by the text of the previous update (empty: width 0).
    display->mode = 0;
    // The previous text was empty (mode 2), so x stays at 100, and y is 100 plus the offset of 5.
    display->update();
    EXPECT_EQ(game->labels.back()->position, glm::vec2(100.f, 105.f));
    // The previous text is now "125", 30 units wide, so the label moves left by half of that, 15.
    display->update();
    EXPECT_EQ(game->labels.back()->position, glm::vec2(100.f - 15.f, 105.f));
    EXPECT_FALSE(game->labels.back()->useCamera);
}

TEST_F(gameEffectsTest, TokenReachingTheDisplayCountsOnceFlashesAndFades)
{
    textureObject hit;
    auto* display = new basicGameTitleDisplay(&texture, &texture, &texture, &hit, glm::vec2(100.f, 100.f), 60.f,
                                              30.f, 2.f, glm::vec2(0.f), &game->forces, game.get(), true);
    game->addTitleDisplay(display);
    // near starts 10 units from the display at (100, 100), and far starts hundreds of units away,
    // so only near arrives on the first update.
    auto* near = new basicGameScoreToken(&texture, &texture, glm::vec2(110.f, 100.f), glm::vec2(100.f, 100.f),
                                         glm::vec2(0.f), 100.f, game.get());
    auto* far = new basicGameScoreToken(&texture, &texture, glm::vec2(500.f, 500.f), glm::vec2(100.f, 100.f),
                                        glm::vec2(0.f), 100.f, game.get());
    near->value = 7;
    game->addScoreToken(near);
    game->addScoreToken(far);
    display->tokens = {near, far};
    // Saved first because the arriving token leaves the game's list, and its picture must still be
    // checked for the removal flag.
    renderLayersTextureEntity* picture = near->layers;

    display->update();
    EXPECT_EQ(display->score, 7);
    EXPECT_EQ(game->scoreTokens, std::vector<basicGameScoreToken*>{far});
    EXPECT_EQ(display->tokens, std::vector<basicGameScoreToken*>{far});
    EXPECT_TRUE(picture->removeFlag);
    ASSERT_EQ(game->requests.size(), 1u);
    const particleEffectRequest& burst = game->requests[0];
    EXPECT_EQ(burst.position, glm::vec2(110.f, 100.f));
    // The arrival burst has 50 particles at up to speed 50, using the display's forces and the
    // game's distort program.
    EXPECT_EQ(burst.particleCount, 50);
    EXPECT_EQ(burst.forces, &game->forces);
    EXPECT_EQ(burst.maxSpeed, 50.f);
    EXPECT_EQ(burst.replacementProgram, game->distort);

    // Full flash on arrival, gone over 20 updates.
    float previous = display->flash + 0.05f;
    EXPECT_FLOAT_EQ(previous, 1.f);
    // For 19 more updates the alpha stays positive and falls strictly each time.
    for (int k = 1; k < 20; ++k) {
        EXPECT_GT(display->flashEntity->alpha, 0.f) << k;
        EXPECT_LT(display->flashEntity->alpha, previous);
        previous = display->flashEntity->alpha;
        display->update();
    }
    // After 20 steps of 0.05 the flash is about zero; one more update leaves it at exactly 0, so
    // it stops falling there.
    EXPECT_NEAR(display->flashEntity->alpha, 0.f, 1e-6f);
    display->update();
    EXPECT_EQ(display->flashEntity->alpha, 0.f);
    EXPECT_EQ(display->score, 7);
}

TEST_F(gameEffectsTest, TokenIsNotCountedWhileCountingIsOff)
{
    auto* display = new basicGameTitleDisplay(&texture, &texture, &texture, nullptr, glm::vec2(0.f), 60.f, 30.f,
                                              2.f, glm::vec2(0.f), nullptr, game.get(), true);
    game->addTitleDisplay(display);
    // With counting off, the arriving token still leaves the game's list but adds nothing and
    // makes no burst.
    display->counting = false;
    auto* token = new basicGameScoreToken(&texture, &texture, glm::vec2(0.f), glm::vec2(0.f), glm::vec2(0.f), 10.f,
                                          game.get());
    token->value = 3;
    game->addScoreToken(token);
    display->tokens = {token};
    display->update();
    EXPECT_EQ(display->score, 0);
    EXPECT_TRUE(game->scoreTokens.empty());
    EXPECT_TRUE(game->requests.empty());
}

TEST_F(gameEffectsTest, ScoreTokenFliesTowardsItsTargetWithTwoPulsingLayers)
{
    // Heads from the origin towards (1000, 0) with a maximum speed of 10000.
    auto* token = new basicGameScoreToken(&texture, &texture, glm::vec2(0.f), glm::vec2(1000.f, 0.f), glm::vec2(0.f),
                                          10000.f, game.get());
    game->addScoreToken(token);
    ASSERT_EQ(token->layers->layers.size(), 2u);
    EXPECT_EQ(token->layers->width, 80.f);
    game->updatePresentation();
    // One game update moves it to x of about 22.22 (20000 / 900), and the picture follows the
    // motion position.
    EXPECT_NEAR(token->motion.position.x, 20000.f / 900.f, 1e-3f);
    EXPECT_EQ(token->layers->position, token->motion.position);
    // The layers animate with the entity's own update, in the render pass.
    token->layers->update(nullptr);
    // After one entity update the first layer has turned 10 degrees with alpha 0.55, while the
    // second stays unrotated.
    EXPECT_FLOAT_EQ(token->layers->layers[0]->angle, degreesToRadians(10.f));
    EXPECT_FLOAT_EQ(token->layers->layers[0]->alpha, 0.55f);
    EXPECT_EQ(token->layers->layers[1]->angle, 0.f);

    // A lower maximum speed moves it less.
    auto* slow = new basicGameScoreToken(&texture, &texture, glm::vec2(0.f), glm::vec2(1000.f, 0.f), glm::vec2(0.f),
                                         300.f, game.get());
    game->addScoreToken(slow);
    slow->update();
    // With a maximum speed of 300 one update moves it 10 units, against about 22.22 for the faster
    // token.
    EXPECT_NEAR(slow->motion.position.x, 10.f, 1e-4f);
}

TEST_F(gameEffectsTest, ScreenFitsPicturesByAspect)
{
    const struct {
        float w, h, width, height;
    } cases[] = {{100.f, 100.f, 768.f, 768.f}, {200.f, 100.f, 1024.f, 512.f}, {100.f, 200.f, 384.f, 768.f}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(game->fitWidth(c.w, c.h), c.width) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(game->fitHeight(c.w, c.h), c.height) << c.w << "x" << c.h;
    }
    EXPECT_EQ(game->getScreenWidth(), 1024.f);
    // 0.5 of the 768 screen height is 384.
    EXPECT_EQ(game->scaleByScreenHeight(0.5f), 384.f);
}

TEST_F(gameEffectsTest, ScreenProjectionMapsTheFixedScreenToClipSpace)
{
    // The screen projection maps the top corner (1024, 768) to (1, 1), and the view projection for
    // 200 x 100 maps the origin to (-1, -1).
    const esMatrix m = game->makeScreenOrtho();
    float out[3];
    matrixTransformPoint(m, 1024.f, 768.f, 0.f, out);
    EXPECT_NEAR(out[0], 1.f, 1e-6f);
    EXPECT_NEAR(out[1], 1.f, 1e-6f);
    matrixTransformPoint(game->makeViewOrtho(200.f, 100.f), 0.f, 0.f, 0.f, out);
    EXPECT_NEAR(out[0], -1.f, 1e-6f);
    EXPECT_NEAR(out[1], -1.f, 1e-6f);
}

TEST_F(gameEffectsTest, BannerSlidesInFromBothEdgesOverFiveFrames)
{
    // operator[] default-constructs an entry so that the name resolves to a texture.
    game->named["win"];
    renderMergeTransitionTextureEntity* banner = game->makeBanner("win", 30.f, 1.f, glm::vec2(0.f));
    ASSERT_NE(banner, nullptr);
    // The banner spans the 1024 screen width, is 250 high with a half height of 125, and is
    // centred at (512, 400).
    EXPECT_EQ(banner->width, 1024.f);
    EXPECT_EQ(banner->height, 250.f);
    EXPECT_EQ(banner->halfHeight, 125.f);
    EXPECT_EQ(banner->centre, glm::vec2(512.f, 400.f));
    EXPECT_EQ(banner->renderLayer, 2);
    EXPECT_FALSE(banner->useCamera);
    EXPECT_TRUE(banner->ownMatrix);
    EXPECT_EQ(banner->alphaStep, -0.2f);
    EXPECT_EQ(banner->nextTexture, &game->named["win"]);
    // With an alpha step of -0.2, five updates bring both pieces to the screen centre x of 512,
    // and the banner is still registered afterwards.
    for (int k = 0; k < 5; ++k)
        banner->update(game->renders.get());
    EXPECT_NEAR(banner->lowerPiecePosition.x, 512.f, 1e-3f);
    EXPECT_NEAR(banner->upperPiecePosition.x, 512.f, 1e-3f);
    EXPECT_TRUE(game->renders->hasRenderEntity(banner));
}

TEST_F(gameEffectsTest, MissingBannerTextureIsReportedAndSkipped)
{
    const size_t before = game->renders->getEntities().size();
    vxtest::StdoutCapture out;
    // A missing texture gives null, prints a message naming it, and adds no entity.
    EXPECT_EQ(game->makeBanner("nothing", 10.f, 1.f, glm::vec2(0.f)), nullptr);
    EXPECT_TRUE(out.contains("nothing"));
    EXPECT_EQ(game->renders->getEntities().size(), before);
}

TEST_F(gameEffectsTest, DescribePanelAvoidsTheScreenEdgeAndItsArrowBobs)
{
    vxtest::StdoutCapture out;
    // At point + offset the panel would leave the screen on the right.
    auto* panel = new basicDescribePanel(game.get(), &texture, &texture, glm::vec2(900.f, 300.f),
                                         glm::vec2(200.f, 0.f), 200.f, 100.f, 20.f, 10.f, glm::vec2(100.f, 50.f));
    game->addDescribePanel(panel);
    // Point 900 plus offset 200 is 1100, past the 1024 edge, so the panel goes to 900 - 200 = 700
    // instead.
    EXPECT_EQ(panel->panelEntity->centre, glm::vec2(700.f, 300.f));
    // The corner (800, 350) and (800, 250) are equally near: the earlier wins.
    EXPECT_EQ(panel->anchor, glm::vec2(800.f, 350.f));
    EXPECT_NEAR(glm::length(panel->direction), 1.f, 1e-6f);
    // The direction from the anchor (800, 350) to the point (900, 300) is (100, -50), whose angle
    // prints as -26.5651 degrees.
    EXPECT_TRUE(out.contains("-26.5651"));
    EXPECT_EQ(panel->arrowEntity->renderLayer, 2);

    // After 20 updates the arrow is fully shown and sits 20 units from the anchor.
    for (int k = 0; k < 20; ++k)
        panel->update();
    EXPECT_EQ(panel->arrowEntity->alpha, 1.f);
    EXPECT_NEAR(glm::length(panel->arrowEntity->position - panel->anchor), 20.f, 1e-3f);
    // Past 30 the arrow heads back towards the anchor.
    singleBounceValue reference(0.f, 30.f, 1.f);
    // 35 reference steps match the panel's 20 plus 15 updates, by which point the bounce has
    // turned back below 30.
    for (int k = 0; k < 35; ++k)
        reference.step();
    for (int k = 0; k < 15; ++k)
        panel->update();
    EXPECT_LT(reference.getValue(), 30.f);
    EXPECT_NEAR(glm::length(panel->arrowEntity->position - panel->anchor), reference.getValue(), 1e-3f);

    // A negative alpha is clamped to 0.
    panel->setPanelAlpha(-3.f);
    EXPECT_EQ(panel->panelEntity->alpha, 0.f);
}

TEST_F(gameEffectsTest, PanelListedTwiceIsDeletedOnce)
{
    auto* panel = new basicDescribePanel(game.get(), &texture, &texture, glm::vec2(300.f, 300.f),
                                         glm::vec2(100.f, 0.f), 100.f, 50.f, 20.f, 10.f, glm::vec2(50.f, 25.f));
    auto* other = new basicDescribePanel(game.get(), &texture, &texture, glm::vec2(300.f, 300.f),
                                         glm::vec2(100.f, 0.f), 100.f, 50.f, 20.f, 10.f, glm::vec2(50.f, 25.f));
    game->addDescribePanel(panel);
    game->addDescribePanel(other);
    // The same panel is listed a second time.
    game->addDescribePanel(panel);
    renderBasicTextureEntity* arrow = panel->arrowEntity;
    // One removal drops both entries of the panel and flags its arrow for removal.
    game->removeDescribePanel(panel);
    EXPECT_EQ(game->describePanels, std::vector<basicDescribePanel*>{other});
    EXPECT_TRUE(arrow->removeFlag);
    // A second removal of the same pointer finds no entry and leaves the list unchanged.
    game->removeDescribePanel(panel);
    EXPECT_EQ(game->describePanels.size(), 1u);
}

TEST_F(gameEffectsTest, IconWithLabelSitsAtItsOffset)
{
    auto [icon, label] = game->makeIconWithLabel(glm::vec2(10.f, 20.f), glm::vec2(5.f, -8.f), &texture, &texture,
                                                 32.f, 16.f, 3.f);
    // The icon sits at the given point, and the label at point plus offset, (10 + 5, 20 - 8) =
    // (15, 12), with scale 3.
    EXPECT_EQ(icon->position, glm::vec2(10.f, 20.f));
    EXPECT_EQ(icon->width, 32.f);
    EXPECT_EQ(icon->renderLayer, 2);
    ASSERT_NE(label.entity, nullptr);
    EXPECT_EQ(game->labels.back()->position, glm::vec2(15.f, 12.f));
    EXPECT_EQ(game->labels.back()->scale, 3.f);
}

TEST_F(gameEffectsTest, ParticleEffectsCarryTheirFixedValues)
{
    game->spawnParticleEffect(glm::vec2(1.f, 2.f), &texture, 30, true, 1, 0.5f, 1.f, 4.f, -0.01f, 80.f, 5.f, 10.f,
                              20.f, 0.002f, 30.f, 60.f, true);
    ASSERT_EQ(game->requests.size(), 1u);
    const particleEffectRequest& r = game->requests[0];
    EXPECT_EQ(r.forces, &game->forces);
    // These fields come out fixed whatever was passed in: swirlMin 100, life 1, own matrix and
    // camera flag set.
    EXPECT_EQ(r.swirlMin, 100.f);
    EXPECT_EQ(r.life, 1.f);
    EXPECT_TRUE(r.ownMatrix);
    EXPECT_TRUE(r.cameraFlag);
    // Either of two values is accepted, so the test does not pin down which one is chosen.
    EXPECT_TRUE(r.angularVelocityMin == 10.f || r.angularVelocityMin == -850.f);

    // With a spark count of 5 two requests are made: smoke with a start box half size and speed of
    // 20, then sparks of minimum size 0.25 at speed up to 100.
    game->spawnSmokeAndSparks(glm::vec2(0.f), &texture, &texture, nullptr, false, 1.f, 2.f, 0, 10, 5);
    ASSERT_EQ(game->requests.size(), 3u);
    EXPECT_EQ(game->requests[1].startBoxHalfSize, 20.f);
    EXPECT_EQ(game->requests[1].maxSpeed, 20.f);
    EXPECT_EQ(game->requests[2].sizeMin, 0.25f);
    EXPECT_EQ(game->requests[2].maxSpeed, 100.f);
    EXPECT_EQ(game->requests[2].particleCount, 5);
    // With a spark count of 0 only the smoke request is added.
    game->spawnSmokeAndSparks(glm::vec2(0.f), &texture, &texture, nullptr, false, 1.f, 2.f, 0, 10, 0);
    EXPECT_EQ(game->requests.size(), 4u);
}

TEST_F(gameEffectsTest, WindParticlesFillTheScreenBoxWithTheGamesForces)
{
    auto [body, entity] = game->spawnWindParticles(&texture, 40, true, 2, 8.f, 3.f);
    ASSERT_NE(body, nullptr);
    ASSERT_NE(entity, nullptr);
    EXPECT_TRUE(game->bodies->hasBody(body));
    EXPECT_TRUE(game->renders->hasRenderEntity(entity));
    EXPECT_EQ(entity->renderLayer, 2);
    EXPECT_TRUE(entity->ownMatrix);
    particleSystem* system = body->getParticleSystem();
    EXPECT_EQ(system->forces, &game->forces);
    ASSERT_NE(dynamic_cast<particlesSystemWindNoiseAI*>(system->getBehaviour()), nullptr);
    for (const particleRecord& p : system->particles) {
        // Particles start inside the screen width [0, 1024) with sizes in [0.5, 1).
        EXPECT_GE(p.position.x, 0.f);
        EXPECT_LT(p.position.x, 1024.f);
        EXPECT_GE(p.size, 0.5f);
        EXPECT_LT(p.size, 1.f);
    }

    auto [around, aroundEntity] =
        game->spawnCentripetalParticlesAround(&texture, 10, false, 0, glm::vec2(5.f, 5.f), 4.f, 100.f, 50.f, 0.f,
                                              2.f, 0.f, 90.f);
    ASSERT_NE(around, nullptr);
    // This call gives a system without the game's forces and an entity that does not own its
    // matrix.
    EXPECT_EQ(around->getParticleSystem()->forces, nullptr);
    EXPECT_FALSE(aroundEntity->ownMatrix);
}

TEST(basicGameEffects, ContactsMatchTagsInEitherOrder)
{
    basicDynamicBody three(1, false, glm::vec2(0.f), 0.f, 1.f, 1.f, 0.f, 0.f, 0.f, 0.f);
    basicDynamicBody seven(1, false, glm::vec2(0.f), 0.f, 1.f, 1.f, 0.f, 0.f, 0.f, 0.f);
    basicDynamicBody otherThree(2, false, glm::vec2(0.f), 0.f, 1.f, 1.f, 0.f, 0.f, 0.f, 0.f);
    // Two bodies share tag 3 and one has tag 7.
    three.tag = 3;
    seven.tag = 7;
    otherThree.tag = 3;
    simBodyLink a{0, &three, false};
    simBodyLink b{0, &seven, false};
    simBodyLink c{0, &otherThree, false};
    // With the last argument true the 3 and 7 pair matches in either order; with it false nothing
    // matches, a body never matches itself, and a null link never matches.
    EXPECT_TRUE(basicGameEffects::contactMatches(&a, &b, 3, 7, true));
    EXPECT_TRUE(basicGameEffects::contactMatches(&b, &a, 3, 7, true));
    EXPECT_FALSE(basicGameEffects::contactMatches(&a, &b, 3, 7, false));
    EXPECT_FALSE(basicGameEffects::contactMatches(&a, &c, 3, 7, false));
    EXPECT_FALSE(basicGameEffects::contactMatches(&a, &a, 3, 7, true));
    EXPECT_FALSE(basicGameEffects::contactMatches(&a, nullptr, 3, 7, true));
}
