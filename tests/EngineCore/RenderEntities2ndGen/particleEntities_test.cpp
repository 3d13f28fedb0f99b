/*
 * Tests particle quad building and the particle render entities. buildParticleQuads is called
 * directly on bare particleSystems to check vertex counts, corner placement, colour, UVs and
 * per-particle wobble. particleEntityTest then runs whole frames through a renderManagerTest with
 * a bodyManager and its render link. Those tests cover culling, GL state after a draw, the lit
 * path, effect creation and relaunch, the staged firework, the line of effects and requests
 * through the installed factory. Bodies are handed to the bodyManager and entities to the render
 * manager, so TearDown clears the entities before the link and the bodies go.
 */
#include "EngineCore/RenderEntities2ndGen/basicParticlesRenderEntity.h"
#include "EngineCore/RenderEntities2ndGen/particleEffect.h"
#include "EngineCore/RenderEntities2ndGen/particleQuads.h"
#include "EngineCore/RenderEntities2ndGen/particleStageEntities.h"

#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/physics/basicParticlesBody.h"
#include "EngineCore/physics/bodyManager.h"
#include "EngineCore/render/bodyManagerRenderLink.h"
#include "EngineCore/render/particleEffectRequest.h"
#include "tests/EngineCore/render/renderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

std::unique_ptr<particleSystem> systemAt(const std::vector<glm::vec2>& positions)
{
    auto system = std::make_unique<particleSystem>(static_cast<int>(positions.size()), nullptr);
    for (size_t i = 0; i < positions.size(); ++i)
        system->getParticles()[i].position = positions[i];
    return system;
}

glm::vec2 vertexAt(const particleQuadBuffers& b, int v)
{
    // Positions are stored as three floats a vertex.
    return {b.positions[static_cast<size_t>(v) * 3], b.positions[static_cast<size_t>(v) * 3 + 1]};
}

particleWobble wobbleOf(float amplitudeX)
{
    particleWobble w;
    // All four entries are set alike, each pushing along x only. With frequency 0 and phase pi / 2
    // the sine is always 1, so the test below sees a steady shift of amplitudeX.
    for (int k = 0; k < 4; ++k) {
        w.amplitude[k] = glm::vec2(amplitudeX, 0.f);
        // sin(pi / 2) whatever the clock: frequency 0
        w.phase[k] = 1.5707964f;
        w.frequency[k] = 0.f;
    }
    return w;
}

} // namespace

TEST(buildParticleQuads, VertexCountIsSixPerParticleLessTwoAndBuffersFollowIt)
{
    // For n particles the strip holds 4 corners each plus 2 joining vertices between neighbours: 1
    // gives 4, 3 gives 12 + 4 = 16, and none gives 0. Each buffer grows in step: 3 position
    // floats, 4 colour floats and 2 UV floats a vertex.
    for (const auto& c : {std::pair<int, int>{0, 0}, {1, 4}, {3, 16}}) {
        particleSystem system(c.first, nullptr);
        particleQuadBuffers out;
        EXPECT_EQ(buildParticleQuads(system, out, nullptr, false, 10.f, 10.f, 0.f, 1.f, 1.f, 1.f, nullptr, nullptr,
                                     nullptr),
                  c.second);
        EXPECT_EQ(out.positions.size(), static_cast<size_t>(c.second) * 3);
        EXPECT_EQ(out.colours.size(), static_cast<size_t>(c.second) * 4);
        EXPECT_EQ(out.uvs.size(), static_cast<size_t>(c.second) * 2);
    }
}

TEST(buildParticleQuads, CornersFollowSizeAngleAndTheJoinIsDegenerate)
{
    auto system = systemAt({{20.f, 30.f}, {50.f, 30.f}});
    system->getParticles()[0].angle = 90.f;
    system->getParticles()[0].life = 0.5f;
    textureObject texture;
    texture.uMin = 0.25f;
    texture.uMax = 0.75f;
    particleQuadBuffers out;
    ASSERT_EQ(buildParticleQuads(*system, out, &texture, false, 10.f, 10.f, 0.3f, 1.f, 0.5f, 0.f, nullptr, nullptr,
                                 nullptr),
              10);
    const glm::vec2 c0 = vertexAt(out, 0);
    // Unturned, corner 0 sits at (-5, -5) from the centre, as particle 1's (45, 25) shows. Turned
    // 90 degrees about (20, 30), that offset becomes (5, -5), giving (25, 25).
    EXPECT_NEAR(c0.x, 25.f, 1e-4f);
    EXPECT_NEAR(c0.y, 25.f, 1e-4f);
    // The third float of each vertex is the 0.3 passed after the two sizes.
    EXPECT_FLOAT_EQ(out.positions[2], 0.3f);
    // colour (r, g, b) x life, alpha life
    EXPECT_FLOAT_EQ(out.colours[0], 0.5f);
    EXPECT_FLOAT_EQ(out.colours[1], 0.25f);
    EXPECT_FLOAT_EQ(out.colours[3], 0.5f);
    // Corner 0 takes the texture's uMin and V 1.
    EXPECT_FLOAT_EQ(out.uvs[0], 0.25f);
    EXPECT_FLOAT_EQ(out.uvs[1], 1.f);
    // join: corner 3 again, then the next quad's corner 0
    EXPECT_EQ(vertexAt(out, 4), vertexAt(out, 3));
    EXPECT_EQ(vertexAt(out, 5), vertexAt(out, 6));
    EXPECT_EQ(vertexAt(out, 6), glm::vec2(45.f, 25.f));
}

TEST(buildParticleQuads, WithoutCullingParticleIWobblesByRecordI)
{
    // Nothing is culled here, so the far-off particle at x -100 still gets a quad, and quad i
    // keeps record i.
    auto system = systemAt({{-100.f, 10.f}, {20.f, 20.f}, {40.f, 40.f}});
    const std::vector<particleWobble> wobble = {wobbleOf(1.f), wobbleOf(2.f), wobbleOf(3.f)};
    particleQuadBuffers out;

    ASSERT_EQ(buildParticleQuads(*system, out, nullptr, false, 10.f, 10.f, 0.f, 1.f, 1.f, 1.f, nullptr, nullptr,
                                 &wobble),
              16);
    // Vertices 0, 6 and 12 begin the three quads; each sits 5 left of its particle, shifted by its
    // own record's amplitude: -105 + 1, 15 + 2, 35 + 3.
    EXPECT_NEAR(vertexAt(out, 0).x, -105.f + 1.f, 1e-4f);
    EXPECT_NEAR(vertexAt(out, 6).x, 15.f + 2.f, 1e-4f);
    EXPECT_NEAR(vertexAt(out, 12).x, 35.f + 3.f, 1e-4f);
}

class particleEntityTest : public rendertest::renderManagerTest {
protected:
    void SetUp() override
    {
        renderManagerTest::SetUp();
        bodies = std::make_unique<bodyManager>(0.f, 0.f, 64.f, 64.f, 0.f, 0.f, 10.f);
        link = std::make_unique<bodyManagerRenderLink>(bodies.get());
    }
    void TearDown() override
    {
        // Entities were built around bodies the bodyManager holds, so they are cleared before the
        // link and the bodies are dropped.
        manager->clearRenderEntities();
        link.reset();
        bodies.reset();
        renderManagerTest::TearDown();
    }

    // A body of particles at the given points, size 1 (10 x 10 quads), drawn by a new entity.
    basicParticlesRenderEntity* addParticles(const std::vector<glm::vec2>& positions, textureObject* texture)
    {
        auto body = std::make_unique<basicParticlesBody>(0, static_cast<int>(positions.size()), glm::vec2(0.f), 0.f);
        for (size_t i = 0; i < positions.size(); ++i) {
            body->getParticleSystem()->getParticles()[i].position = positions[i];
            body->getParticleSystem()->getParticles()[i].previous = positions[i];
        }
        // Ownership passes to the bodyManager; the raw pointer is kept for the entity.
        basicParticlesBody* bodyPtr = body.release();
        bodies->addBody(bodyPtr);
        auto entity = std::make_unique<basicParticlesRenderEntity>(bodyPtr, texture, program, 10.f, 10.f);
        // addRenderEntity returns the base type, so the result is cast back.
        return static_cast<basicParticlesRenderEntity*>(manager->addRenderEntity(std::move(entity)));
    }

    particleEffectDesc effect(int count)
    {
        particleEffectDesc d;
        d.bodies = bodies.get();
        d.renderer = manager.get();
        d.program = program;
        d.texture = white.get();
        d.particleCount = count;
        d.position = glm::vec2(32.f, 32.f);
        return d;
    }

    // The view's end of a frame: drop dead entities, then delete removed bodies.
    void endFrame()
    {
        // Entities are removed before the bodies are cleaned up, so no remaining entity is left
        // with a body that has just been deleted.
        manager->removeDeadEntities();
        bodies->cleanupBodies();
    }

    int redAt(int x, int y) const { return rendertest::unpack(gl->readPixel(x, y)).r; }

    std::unique_ptr<bodyManager> bodies;
    std::unique_ptr<bodyManagerRenderLink> link;
};

TEST_F(particleEntityTest, CulledParticlesAreNeitherBuiltNorDrawn)
{
    basicParticlesRenderEntity* entity = addParticles({{20.f, 20.f}, {200.f, 20.f}, {44.f, 44.f}}, white.get());
    entity->wobble = {wobbleOf(1.f), wobbleOf(2.f), wobbleOf(3.f)};
    frame(link.get());
    // With the camera on, the particle at x 200 lies outside the 64 x 64 view, leaving two quads:
    // 6 x 2 - 2 = 10 vertices.
    EXPECT_EQ(entity->getLastVertexCount(), 10);
    ASSERT_EQ(entity->visibleParticles.sourceIndex, (std::vector<int>{0, 2}));
    // the second quad wobbles by record 2 (its source), not record 1
    EXPECT_NEAR(entity->vertices.positions[6 * 3], 39.f + 3.f, 1e-4f);
    EXPECT_EQ(redAt(20, 20), 255);
    EXPECT_EQ(redAt(44, 44), 255);
    // The point between the two particles stays unlit.
    EXPECT_EQ(redAt(32, 32), 0);

    // Without the camera nothing is culled, so all three quads are built: 16 vertices.
    entity->useCamera = false;
    frame(link.get());
    EXPECT_EQ(entity->getLastVertexCount(), 16);
}

TEST_F(particleEntityTest, BlendingOffIsRestoredAfterTheDraw)
{
    basicParticlesRenderEntity* entity = addParticles({{20.f, 20.f}}, white.get());
    entity->blending = false;
    frame(link.get());
    // After a draw with blending off, GL_BLEND reads as enabled again.
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(redAt(20, 20), 255);
}

TEST_F(particleEntityTest, MissingTextureIsReportedAndDrawsNothing)
{
    vxtest::StdoutCapture out;
    basicParticlesRenderEntity* entity = addParticles({{20.f, 20.f}}, nullptr);
    // The missing texture is reported when the entity is constructed, before any frame.
    EXPECT_TRUE(out.contains("basicParticlesRenderEntity() - ERROR! The particle effect has no texture"));
    frame(link.get());
    EXPECT_EQ(entity->getLastVertexCount(), 0);
    EXPECT_EQ(redAt(20, 20), 0);
}

TEST_F(particleEntityTest, WrappingBodyDrawsEveryParticle)
{
    basicParticlesRenderEntity* entity = addParticles({{20.f, 20.f}, {200.f, 20.f}}, white.get());
    entity->particleBody->wrapParticles = true;
    frame(link.get());
    // A wrapping body keeps the particle at x 200 as well, giving 10 vertices for two particles.
    EXPECT_EQ(entity->getLastVertexCount(), 10);
    EXPECT_EQ(redAt(20, 20), 255);
}

TEST_F(particleEntityTest, LitPathSetsOnlyTheNamedSamplers)
{
    shaderProgram* lit = manager->loadShaderProgramFromFiles("standard_vshader", "standard_add_normal_fshader");
    ASSERT_NE(lit, nullptr);
    lit->buildIfNeeded();
    ASSERT_NE(lit->programId, 0u);
    // a flat normal map: (0.5, 0.5, 1) encodes (0, 0, 1)
    auto normals = createColorTexture(128, 128, 255, 255);
    basicParticlesRenderEntity* entity = addParticles({{20.f, 20.f}}, white.get());
    entity->litProgram = lit;
    entity->normalTexture = normals.get();
    entity->lightPosition = glm::vec3(20.f, 20.f, 50.f);
    frame(link.get());
    GLint base = -1;
    GLint normal = -1;
    glGetUniformiv(lit->programId, lit->getUniformLocation("base_texture"), &base);
    glGetUniformiv(lit->programId, lit->getUniformLocation("normal_texture"), &normal);
    EXPECT_EQ(base, 0);
    EXPECT_EQ(normal, 1);
    // With a flat normal and the light straight above the particle, the lit pixel stays bright.
    EXPECT_GT(redAt(20, 20), 200);
    // Entities are cleared here, while the local normals texture they point at still exists.
    manager->clearRenderEntities();
}

TEST_F(particleEntityTest, EffectLaunchesWithinTheWholeDegreesOfItsRange)
{
    particleEffectDesc d = effect(200);
    d.directionMin = 40.7f;
    d.directionMax = 150.2f;
    d.maxSpeed = 100.f;
    d.minSpeed = 50.f;
    d.colour[1] = 0.5f;
    d.renderLayer = 2;
    const auto made = createParticleEffect(d, false);
    ASSERT_NE(made.first, nullptr);
    ASSERT_NE(made.second, nullptr);
    EXPECT_TRUE(bodies->hasBody(made.first));
    EXPECT_TRUE(manager->hasRenderEntity(made.second));
    EXPECT_EQ(made.second->renderLayer, 2);
    EXPECT_FLOAT_EQ(made.second->colour.g, 0.5f);
    EXPECT_EQ(made.second->getBodyType(), 6);
    for (const particleRecord& p : made.first->getParticleSystem()->getParticles()) {
        const glm::vec2 step = p.position - d.position;
        const float degrees = radiansToDegrees(std::atan2(step.y, step.x));
        // Launch directions stay between 40 and 150 degrees, so the range 40.7 to 150.2 counts
        // only its whole degrees.
        EXPECT_GE(degrees, 40.f - 1e-3f);
        EXPECT_LT(degrees, 150.f + 1e-3f);
    }

    particleEffectDesc none;
    vxtest::StdoutCapture out;
    // A default desc has no bodies or renderer, so no effect is made and an error is printed.
    EXPECT_EQ(createParticleEffect(none, false).first, nullptr);
    EXPECT_TRUE(out.contains("createParticleEffect() - ERROR!"));
}

TEST_F(particleEntityTest, RelaunchRevivesOnlyDeadParticles)
{
    particleEffectDesc d = effect(4);
    d.life = 0.9f;
    basicParticlesBody* body = createParticleEffect(d, false).first;
    std::vector<particleRecord>& ps = body->getParticleSystem()->getParticles();
    // Particle 1 is dead and should be revived with the desc's life; particle 2 is alive and
    // moved, and should stay exactly as set.
    ps[1].life = 0.f;
    ps[2].life = 0.5f;
    ps[2].position = glm::vec2(-7.f, -7.f);
    relaunchParticleEffect(d, body);
    EXPECT_FLOAT_EQ(ps[1].life, 0.9f);
    EXPECT_FLOAT_EQ(ps[2].life, 0.5f);
    EXPECT_EQ(ps[2].position, glm::vec2(-7.f, -7.f));
}

TEST_F(particleEntityTest, FireworkLaunchesTwoChildrenPerParticleThenRemovesItself)
{
    particleEffectDesc first = effect(10);
    particleEffectDesc second = effect(3);
    // A start box of zero places each child exactly at its parent particle's recorded position.
    second.startBoxHalfSize = 0.f;
    auto* firework =
        static_cast<renderFireWorksEntity*>(manager->addRenderEntity(std::make_unique<renderFireWorksEntity>(bodies.get())));
    firework->stageDescs = {&first, &second};

    frame(link.get());
    ASSERT_EQ(firework->runningStages.size(), 1u);
    basicParticlesBody* stage0 = firework->runningStages[0].body;
    // Moves particle 4 so the next frame's recorded position can be checked against it.
    stage0->getParticleSystem()->getParticles()[4].position = glm::vec2(11.f, 12.f);
    frame(link.get());
    EXPECT_EQ(firework->runningStages[0].positions[4], glm::vec2(11.f, 12.f));

    stage0->removalFlag = true;
    frame(link.get());
    endFrame();
    frame(link.get());
    // Each of stage 0's 10 particles launches two stage-1 effects, 20 in all. With stage 0's body
    // deleted, exactly those 20 bodies remain.
    ASSERT_EQ(firework->runningStages.size(), 20u);
    EXPECT_EQ(bodies->bodies.size(), 20u);
    for (const auto& s : firework->runningStages)
        EXPECT_EQ(s.stage, 1);
    // the fifth particle's children start where it was last seen
    EXPECT_EQ(firework->runningStages[8].body->getParticleSystem()->getParticles()[0].position, glm::vec2(11.f, 12.f));
    // The firework stays alive while any stage is running.
    EXPECT_FALSE(firework->removeFlag);

    for (const auto& s : firework->runningStages)
        s.body->removalFlag = true;
    frame(link.get());
    endFrame();
    frame(link.get());
    EXPECT_TRUE(firework->runningStages.empty());
    EXPECT_TRUE(firework->removeFlag);
}

TEST_F(particleEntityTest, FireworkWithoutStagesEndsOnItsFirstDraw)
{
    auto* firework =
        static_cast<renderFireWorksEntity*>(manager->addRenderEntity(std::make_unique<renderFireWorksEntity>(bodies.get())));
    frame(link.get());
    // With no stage descs the firework flags itself for removal at its first draw.
    EXPECT_TRUE(firework->removeFlag);
}

TEST_F(particleEntityTest, LineOfEffectsHalvesTheWayToTheEnd)
{
    auto desc = std::make_unique<particleEffectDesc>(effect(1));
    desc->position = glm::vec2(0.f);
    auto* line = static_cast<renderLineParticlesEntity*>(manager->addRenderEntity(
        std::make_unique<renderLineParticlesEntity>(std::move(desc), glm::vec2(0.f), glm::vec2(100.f, 0.f), 0.5f)));
    line->useCamera = false;
    for (int i = 0; i < 8 && !line->removeFlag; ++i)
        frame(link.get());
    EXPECT_TRUE(line->removeFlag);
    std::vector<float> xs;
    for (baseBody* body : bodies->bodies)
        xs.push_back(static_cast<basicParticlesBody*>(body)->getParticleSystem()->getParticles()[0].position.x);
    // Each new effect starts half the remaining way to (100, 0): 0, 50, 75, 87.5, 93.75. After the
    // fifth effect the line removes itself within the 8 frames.
    EXPECT_EQ(xs, (std::vector<float>{0.f, 50.f, 75.f, 87.5f, 93.75f}));
    size_t debugEntities = 0;
    for (const auto& e : manager->getEntities())
        debugEntities += e->typeName == "DEBUG_PARTICLES" && !e->useCamera ? 1 : 0;
    // Five entities typed DEBUG_PARTICLES with useCamera off are expected, one for each effect.
    EXPECT_EQ(debugEntities, 5u);
}

TEST_F(particleEntityTest, EffectRequestsBecomeEffectsThroughTheInstalledFactory)
{
    // Installs the factory that requestParticleEffect goes through; it is cleared at the end of
    // the test so it does not outlive the test.
    installParticleEffectFactory();
    particleEffectRequest request;
    request.bodies = bodies.get();
    request.renders = manager.get();
    request.program = program;
    request.texture = white.get();
    request.particleCount = 12;
    request.colour = glm::vec3(0.25f, 0.5f, 0.75f);
    request.renderLayer = 3;
    // With addAfterPass false, the entity is expected in the manager as soon as the request
    // returns, as the last entity.
    request.addAfterPass = false;
    const size_t before = manager->getEntities().size();
    EXPECT_TRUE(requestParticleEffect(request));
    ASSERT_EQ(manager->getEntities().size(), before + 1);
    const auto* entity = dynamic_cast<const basicParticlesRenderEntity*>(manager->getEntities().back().get());
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->renderLayer, 3);
    EXPECT_FLOAT_EQ(entity->colour.b, 0.75f);

    request.bodies = nullptr; // no world: refused, nothing added
    vxtest::StdoutCapture out;
    EXPECT_FALSE(requestParticleEffect(request));
    EXPECT_EQ(manager->getEntities().size(), before + 1);
    // Removes the installed factory before clearing this test's entities.
    setParticleEffectFactory(nullptr);
    manager->clearRenderEntities();
}
