/*
 * Tests renderPoseMeshEntity from rig to pixels. The characterRig helper builds two overlapping
 * squares weighted on one root bone and turns them into render data through meshBoneRenderManager,
 * and bakeSlide fills the bone cache with a root sliding along x. The first group of tests needs
 * no GL drawing: it checks buffer layout, mirroring, region opacity and tint, ghost offsets and
 * fading, copies that share data, picking, draw order from a layer switch, and OBJ export read
 * back through assimp. The poseMeshDrawTest fixture then draws through a real renderManager into a
 * 64-pixel target to check region order, ghost colours and normal-map lighting. The last test
 * checks how lightingSettings picks a path from which programs and maps are present.
 */
#include "EngineCore/render/renderPoseMeshEntity.h"

#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshBoneCacheManager.h"
#include "EngineCore/mesh/meshBoneRenderManager.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "EngineCore/mesh/meshTriPackage.h"
#include "EngineCore/motors/deform/meshLayerMotor.h"
#include "EngineCore/render/renderManager.h"
#include "EngineCore/render/shaderManager.h"
#include "EngineCore/render/textureUtil.h"
#include "tests/EngineCore/render/renderTestSupport.h"
#include "tests/support/testSupport.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using rendertest::unpack;

namespace {

// Gives a homogeneous point with w = 1, as the bone constructors and setters take.
glm::vec4 pt(float x, float y) { return glm::vec4(x, y, 0.f, 1.f); }

// A square package of the given corners, two counter-clockwise triangles,
// UVs in a 64-unit image, weighed fully on "root".
meshTriPackage* makeSquare(const std::string& name, int32_t tag, float x0, float y0, float x1, float y1)
{
    // The corners go counter-clockwise with y up, and indices {0,1,2, 0,2,3} split the square into
    // two triangles of the same winding. A UV scale of 1/64 gives a corner at x = 20 a u of 20/64.
    std::vector<glm::vec2> corners{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    // Builds a square package with the given corners and a UV scale of 1/64. The last argument is
    // false.
    auto* package = new meshTriPackage(name, corners, {0, 1, 2, 0, 2, 3}, glm::vec2(1.f / 64.f), false);
    package->setTagId(tag);
    package->getWeights("root") = std::vector<float>(4, 1.f);
    return package;
}

// Two overlapping squares under one root bone: region "back" (tag 1, listed
// first, so drawn first) and region "front" (tag 2).
struct characterRig {
    // The single bone runs from (0,0) to (10,0); every point of both squares is weighted fully on
    // it.
    std::unique_ptr<meshBone> root = std::make_unique<meshBone>("root", pt(0, 0), pt(10, 0));
    std::vector<std::unique_ptr<meshTriPackage>> packages;
    std::unique_ptr<meshSimpleRenderRig> rig;

    // With the defaults, back covers x 16..36 and front covers x 28..48, both over y 20..40, so
    // they overlap on x 28..36. Tests probe (32,30) there.
    characterRig(float backX0 = 16.f, float frontX0 = 28.f, float size = 20.f)
    {
        root->computeRestParentTransforms();
        packages.emplace_back(makeSquare("back", 1, backX0, 20.f, backX0 + size, 20.f + size));
        packages.emplace_back(makeSquare("front", 2, frontX0, 20.f, frontX0 + size, 20.f + size));
        rig = std::make_unique<meshSimpleRenderRig>(
            std::vector<meshTriPackage*>{packages[0].get(), packages[1].get()}, root.get());
    }

    // The builder is local to this call; the entity takes the one composition from it through
    // initFromBoneComposition.
    void build(renderPoseMeshEntity& entity)
    {
        meshBoneRenderManager builder;
        builder.addComposition(rig.get());
        entity.initFromBoneComposition(&builder, false, true);
    }
};

// Bakes frames first..last, the root moved dx per frame along x.
void bakeSlide(renderPoseMeshEntity& entity, meshBone* root, int32_t first, int32_t last, float dx)
{
    // The cache is sized to first..last before any frame is made. Each frame f puts the root at x
    // = dx·f, so with dx = 1, frame 8 moves back's first corner from 16 to 24.
    meshRenderBoneComposition* composition = entity.getRenderCompositions().front();
    meshBoneCacheManager* cache = entity.getBoneCacheManager();
    cache->init(first, last);
    for (int32_t f = first; f <= last; ++f) {
        root->setWorldStartPt(pt(dx * f, 0));
        root->setWorldEndPt(pt(dx * f + 10.f, 0));
        cache->makeCacheAtTime(f, composition->getBonesMap());
    }
    // Puts the composition back at its rest points, so the entity's own pose does not start at the
    // last baked frame.
    composition->resetToWorldRestPts();
}

meshRenderRegion* regionNamed(renderPoseMeshEntity& entity, const std::string& name)
{
    return entity.getRenderCompositions().front()->getRegionsMap().at(name);
}

} // namespace

// Two packages of four points and six indices give 8 points and 12 indices. Front starts at point
// 4 and index 6, and its first index reads 4, showing each package's indices are offset by the
// points before it.
TEST(renderPoseMeshEntity, BuildsOneRegionPerPackageOverSharedBuffers)
{
    characterRig rig;
    renderPoseMeshEntity entity(nullptr, nullptr);
    rig.build(entity);
    ASSERT_EQ(entity.getRenderCompositions().size(), 1u);
    EXPECT_EQ(entity.getNumPoints(), 8);
    EXPECT_EQ(entity.getNumIndices(), 12);
    meshRenderRegion* front = regionNamed(entity, "front");
    EXPECT_EQ(front->getStartPtIndex(), 4);
    EXPECT_EQ(front->getStartIndex(), 6);
    EXPECT_EQ(entity.getIndices()[6], 4u);
    EXPECT_EQ(front->getMainBone(), rig.root.get());
    EXPECT_FALSE(entity.hasNoActiveWeights());
}

// One negative scale mirrors a square and reverses its winding, so back becomes {0,2,1, 0,3,2}.
// Two negative scales cancel, so front keeps {4,5,6, 4,6,7}. With the V flip, the first corner's v
// (at y = 20) becomes 1 − 20/64.
TEST(meshBoneRenderManager, MirroredPackagesSwapWindingAndFlipVInvertsV)
{
    characterRig rig;
    rig.packages[0]->setScale(-1.f, 1.f);
    rig.packages[1]->setScale(-1.f, -1.f);
    meshBoneRenderManager builder;
    builder.addComposition(rig.rig.get());
    std::vector<meshRenderBoneComposition*> out;
    builder.buildRenderData(out, true);
    // The test takes ownership of the arrays and the composition the builder returns, so each is
    // freed at the end of the test.
    std::unique_ptr<uint32_t[]> indices(builder.getIndices());
    std::unique_ptr<float[]> points(builder.getPoints());
    std::unique_ptr<float[]> uvs(builder.getUVs());
    std::unique_ptr<meshRenderBoneComposition> composition(out.front());
    EXPECT_EQ(std::vector<uint32_t>(indices.get(), indices.get() + 6), (std::vector<uint32_t>{0, 2, 1, 0, 3, 2}));
    EXPECT_EQ(std::vector<uint32_t>(indices.get() + 6, indices.get() + 12),
              (std::vector<uint32_t>{4, 5, 6, 4, 6, 7}));
    EXPECT_FLOAT_EQ(uvs[1], 1.f - 20.f / 64.f);
}

// An opacity of 150 is clamped, so back's first colour is the tint (1, 0.5, 0, 1) unchanged. An
// opacity of −10 leaves all four floats of front's first point (offset 16 = point 4 × 4 floats) at
// zero.
TEST(renderPoseMeshEntity, RegionOpacityIsClampedAndTinted)
{
    characterRig rig;
    renderPoseMeshEntity entity(nullptr, nullptr);
    rig.build(entity);
    meshRenderRegion* back = regionNamed(entity, "back");
    meshRenderRegion* front = regionNamed(entity, "front");
    back->setOpacity(150.f);
    entity.setRegionTint(back, 1.f, 0.5f, 0.f, 1.f);
    front->setOpacity(-10.f);
    entity.update(nullptr);
    const float* c = entity.getColors();
    EXPECT_EQ(std::vector<float>(c, c + 4), (std::vector<float>{1.f, 0.5f, 0.f, 1.f}));
    EXPECT_EQ(std::vector<float>(c + 16, c + 20), (std::vector<float>{0.f, 0.f, 0.f, 0.f}));
}

TEST(renderPoseMeshEntity, GhostColoursFadeWithTheirDistance)
{
    struct fadeCase {
        int32_t step;
        float expected;
    };
    // With one ghost before and one after the current time, a step of 1, 2 and 3 must give every
    // ghost colour 0.5, 1/3 and 0.1. Both ghost buffers are checked at their first and eighth
    // float.
    for (const fadeCase& c : {fadeCase{1, 0.5f}, fadeCase{2, 0.33333334f}, fadeCase{3, 0.1f}}) {
        characterRig rig;
        renderPoseMeshEntity entity(nullptr, nullptr);
        rig.build(entity);
        bakeSlide(entity, rig.root.get(), 0, 10, 1.f);
        entity.setupGhosting(1, 1, c.step);
        entity.setGhostingEnabled(true);
        entity.setCurrentTime(5.f);
        entity.update(nullptr);
        ASSERT_EQ(entity.getGhostColors().size(), 2u);
        for (const auto& colours : entity.getGhostColors()) {
            EXPECT_EQ(colours[0], c.expected) << "step " << c.step;
            EXPECT_EQ(colours[7], c.expected) << "step " << c.step;
        }
    }
}

// At time 10, the last cached frame, a step of 2 asks for frames 8 and 12. Frame 12 lies outside
// 0..10 and is skipped, so frame 8 fills the first buffer (back's first x = 16 + 8 = 24). The
// second buffer stays at zero, and the live pose reads frame 10, at 26.
TEST(renderPoseMeshEntity, GhostsOutOfTheCachedRangeAreSkippedAndTheRestFillFromTheFirstBuffer)
{
    characterRig rig;
    renderPoseMeshEntity entity(nullptr, nullptr);
    rig.build(entity);
    bakeSlide(entity, rig.root.get(), 0, 10, 1.f);
    entity.setupGhosting(1, 1, 2);
    entity.setGhostingEnabled(true);
    entity.setCurrentTime(10.f);
    entity.update(nullptr);
    // The -2 ghost (frame 8) is in the first buffer; the second stays unposed.
    EXPECT_FLOAT_EQ(entity.getGhostPoints()[0][0], 16.f + 8.f);
    EXPECT_EQ(entity.getGhostPoints()[1][0], 0.f);
    EXPECT_FLOAT_EQ(entity.getRenderPoints()[0], 16.f + 10.f);
}

// The cache is re-initialised to 0..11 but only 0..10 were baked, so it counts as incomplete. The
// update must leave all 24 point floats as they were before baking. Back's alpha also stays 1
// despite opacity 0, so colours are not refreshed either.
TEST(renderPoseMeshEntity, GhostingWaitsForACompleteBoneCache)
{
    characterRig rig;
    renderPoseMeshEntity entity(nullptr, nullptr);
    rig.build(entity);
    entity.update(nullptr);
    const std::vector<float> before(entity.getRenderPoints(), entity.getRenderPoints() + 24);
    bakeSlide(entity, rig.root.get(), 0, 10, 1.f);
    entity.getBoneCacheManager()->init(0, 11);  // one frame more than baked: incomplete
    entity.setGhostingEnabled(true);
    entity.setCurrentTime(5.f);
    regionNamed(entity, "back")->setOpacity(0.f);
    entity.update(nullptr);
    EXPECT_EQ(std::vector<float>(entity.getRenderPoints(), entity.getRenderPoints() + 24), before);
    EXPECT_EQ(entity.getColors()[3], 1.f);
}

// Two earlier ghosts and one later ghost at step 3 give offsets −3, −6 and 3, earlier ones first.
// A setup with zero on both sides empties both the offsets and the ghost point buffers.
TEST(renderPoseMeshEntity, SetupGhostingOffsetsAndEmptySetup)
{
    renderPoseMeshEntity entity(nullptr, nullptr);
    entity.setupGhosting(2, 1, 3);
    EXPECT_EQ(entity.getGhostOffsets(), (std::vector<float>{-3.f, -6.f, 3.f}));
    entity.setupGhosting(0, 0, 3);
    EXPECT_TRUE(entity.getGhostOffsets().empty());
    EXPECT_TRUE(entity.getGhostPoints().empty());
}

// The copy shares the source's render points (the same pointer). It must keep its own two ghost
// buffers, 24 floats each (8 points × 3), when the source clears its ghost buffers. Destroying the
// copy must leave the source able to update at its rest x of 16.
TEST(renderPoseMeshEntity, CopyKeepsItsGhostBuffersWhenTheSourceClearsItsOwn)
{
    characterRig rig;
    auto source = std::make_unique<renderPoseMeshEntity>(nullptr, nullptr);
    rig.build(*source);
    source->setupGhosting(1, 1, 1);
    auto copy = std::make_unique<renderPoseMeshEntity>(nullptr, nullptr);
    copy->copyFrom(*source);
    EXPECT_TRUE(copy->sharesData);
    EXPECT_EQ(copy->getRenderPoints(), source->getRenderPoints());
    source->clearGhostBuffers();
    ASSERT_EQ(copy->getGhostPoints().size(), 2u);
    EXPECT_EQ(copy->getGhostPoints()[0].size(), 24u);
    // The copy frees nothing it shares: the source's buffers outlive it.
    copy.reset();
    source->update(nullptr);
    EXPECT_FLOAT_EQ(source->getRenderPoints()[0], 16.f);
}

// (32,30) lies in both squares and picks front, the later region. (18,30) lies only in back. (2,2)
// lies in neither and gives nullptr.
TEST(renderPoseMeshEntity, PickRegionPrefersTheLaterOfOverlappingRegions)
{
    characterRig rig;
    renderPoseMeshEntity entity(nullptr, nullptr);
    rig.build(entity);
    entity.update(nullptr);
    EXPECT_EQ(entity.pickRegion(glm::vec2(32.f, 30.f)), regionNamed(entity, "front"));
    EXPECT_EQ(entity.pickRegion(glm::vec2(18.f, 30.f)), regionNamed(entity, "back"));
    EXPECT_EQ(entity.pickRegion(glm::vec2(2.f, 2.f)), nullptr);
}

// The switch order {2,2,99,2} names front once, drops the repeats and the unknown 99, and then
// appends back because the order left it out.
TEST(renderPoseMeshEntity, DrawOrderSkipsRepeatedAndUnknownIds)
{
    characterRig rig;
    renderPoseMeshEntity entity(nullptr, nullptr);
    rig.build(entity);
    meshLayerMotorManager layers;
    entity.setLayerMotorManager(&layers);
    layers.addSwitch(0, *entity.getRenderCompositions().front());
    layers.getSwitchAtTime(0)->setSwitchOrder({2, 2, 99, 2});
    const uint32_t* order = entity.getDrawIndices();
    // front (points 4..7) first, then the back region the order left out.
    EXPECT_EQ(std::vector<uint32_t>(order, order + 12),
              (std::vector<uint32_t>{4, 5, 6, 4, 6, 7, 0, 1, 2, 0, 2, 3}));
}

// The entity is updated before export, so its rest points are posed. The assimp reader is called
// with no post-processing flags, and the file must read back as one mesh of four triangles.
TEST(renderPoseMeshEntity, ObjDumpReadsBackWithOneBasedFaces)
{
    characterRig rig;
    renderPoseMeshEntity entity(nullptr, nullptr);
    rig.build(entity);
    entity.update(nullptr);
    vxtest::TempDir dir;
    const std::string path = dir.path() + "/character.obj";
    ASSERT_TRUE(entity.writeObjFile(path));
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, 0);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    ASSERT_EQ(scene->mNumMeshes, 1u);
    const aiMesh* mesh = scene->mMeshes[0];
    ASSERT_EQ(mesh->mNumFaces, 4u);
    // The reader unshares vertices per face corner, in face order.
    const float* rest = entity.getRenderPoints();
    const uint32_t* indices = entity.getIndices();
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
        ASSERT_EQ(mesh->mFaces[f].mNumIndices, 3u);
        for (unsigned k = 0; k < 3; ++k) {
            const aiVector3D& v = mesh->mVertices[mesh->mFaces[f].mIndices[k]];
            const uint32_t p = indices[3 * f + k];
            // Each OBJ corner must match the rest point named by the entity's own index, three
            // floats per point, which shows the faces were written one-based and read back to the
            // right vertex.
            EXPECT_FLOAT_EQ(v.x, rest[3 * p]);
            EXPECT_FLOAT_EQ(v.y, rest[3 * p + 1]);
        }
    }
}

// ---- Drawing, read back ---------------------------------------------------------

namespace {

// Sets up a renderManager whose three rects all span 64 pixels and loads four shader pairs. The
// programs are only built by buildAllIfNeeded, after all of them are loaded. The quiet capture
// swallows the loading output.
class poseMeshDrawTest : public vxtest::GLTest {
protected:
    void SetUp() override
    {
        vxtest::GLTest::SetUp();
        vxtest::StdoutCapture quiet;
        rendertest::useSourceResources();
        const renderRect r{0.f, 0.f, 64.f, 64.f};
        manager = std::make_unique<renderManager>(r, r, r);
        mainProgram = manager->loadShaderProgramFromFiles("base_texture_colour_vary_vshader",
                                                          "base_texture_colour_vary_ambient_fshader");
        ghostProgram = manager->loadShaderProgramFromFiles("base_texture_colour_vary_vshader",
                                                           "base_texture_colour_luminance_fshader");
        normalProgram = manager->loadShaderProgramFromFiles("standard_vshader", "standard_fshader");
        fullProgram = manager->loadShaderProgramFromFiles("standard_vshader", "standard_ambient_fshader");
        manager->shaders->buildAllIfNeeded();
        white = createBlankTexture();
    }
    // The manager goes first, so its entities are gone before the white texture they draw with;
    // both go before the GL context is torn down.
    void TearDown() override
    {
        vxtest::StdoutCapture quiet;
        manager.reset();
        white.reset();
        vxtest::GLTest::TearDown();
    }

    renderPoseMeshEntity* addCharacter(characterRig& rig)
    {
        auto entity = std::make_unique<renderPoseMeshEntity>(mainProgram, white.get());
        rig.build(*entity);
        entity->setGhostShaderProgram(ghostProgram);
        return static_cast<renderPoseMeshEntity*>(manager->addRenderEntity(std::move(entity)));
    }

    // Binds the test framebuffer and clears it to opaque black before the pass, and calls glFinish
    // so pixel reads see the finished frame.
    void frame()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, gl->getFramebuffer());
        glClearColor(0.f, 0.f, 0.f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        vxtest::StdoutCapture quiet;
        manager->drawPass(nullptr, gl->getFramebuffer());
        glFinish();
    }

    std::unique_ptr<renderManager> manager;
    shaderProgram* mainProgram = nullptr;
    shaderProgram* ghostProgram = nullptr;
    shaderProgram* normalProgram = nullptr;
    shaderProgram* fullProgram = nullptr;
    std::unique_ptr<textureObject> white;
};

} // namespace

// Back is tinted red and front blue. Times 0 and 2.9 use the switch keyed at 0, where front is on
// top; 3.9 uses the switch keyed at 3, whose order {2,1} draws front first so back ends on top.
// Each time is checked with uvSwapDraw both off and on, while the non-overlapping parts keep their
// colours.
TEST_F(poseMeshDrawTest, ReversedDrawOrderSwitchPutsTheOtherRegionOnTop)
{
    characterRig rig;
    renderPoseMeshEntity* character = addCharacter(rig);
    character->setRegionTint(regionNamed(*character, "back"), 1.f, 0.f, 0.f, 1.f);
    character->setRegionTint(regionNamed(*character, "front"), 0.f, 0.f, 1.f, 1.f);
    meshLayerMotorManager layers;
    character->setLayerMotorManager(&layers);
    meshRenderBoneComposition& composition = *character->getRenderCompositions().front();
    layers.addSwitch(0, composition);
    layers.addSwitch(3, composition);
    layers.getSwitchAtTime(3)->setSwitchOrder({2, 1});

    struct orderCase {
        float time;
        bool frontOnTop;
    };
    for (const orderCase& c : {orderCase{0.f, true}, orderCase{2.9f, true}, orderCase{3.9f, false}}) {
        character->setCurrentTime(c.time);
        for (bool regionByRegion : {false, true}) {
            character->uvSwapDraw = regionByRegion;
            frame();
            const auto overlap = unpack(gl->readPixel(32, 30));
            EXPECT_EQ(overlap.b == 255, c.frontOnTop) << "t " << c.time << " region by region " << regionByRegion;
            EXPECT_EQ(overlap.r == 255, !c.frontOnTop) << "t " << c.time << " region by region " << regionByRegion;
            EXPECT_EQ(unpack(gl->readPixel(20, 30)).r, 255);
            EXPECT_EQ(unpack(gl->readPixel(44, 30)).b, 255);
        }
    }
}

// Both squares span 20..28 and move 10 a frame: frame 0 covers 20..28, frame 1 covers 30..38 and
// frame 2 covers 40..48. So x = 24 samples the previous ghost, 34 the character and 44 the next
// ghost. With the ghost program removed, nothing is drawn at x = 24.
TEST_F(poseMeshDrawTest, PreviousGhostIsRedAndNextGhostCyan)
{
    characterRig rig(20.f, 20.f, 8.f);
    renderPoseMeshEntity* character = addCharacter(rig);
    // The character slides 10 units a frame; at frame 1 it covers x 30..38.
    bakeSlide(*character, rig.root.get(), 0, 2, 10.f);
    character->setupGhosting(1, 1, 1);
    character->setGhostingEnabled(true);
    character->setCurrentTime(1.f);
    frame();
    const auto previous = unpack(gl->readPixel(24, 24));
    const auto current = unpack(gl->readPixel(34, 24));
    const auto next = unpack(gl->readPixel(44, 24));
    EXPECT_GT(previous.r, previous.g + 40);
    EXPECT_GT(previous.r, previous.b + 40);
    EXPECT_GT(next.g, next.r + 40);
    EXPECT_GT(next.b, next.r + 40);
    EXPECT_EQ(current.r, 255);
    EXPECT_EQ(current.g, 255);
    EXPECT_EQ(current.b, 255);

    character->setGhostShaderProgram(nullptr);
    frame();
    EXPECT_EQ(unpack(gl->readPixel(24, 24)).r, 0);
}

// Both squares span x 16..48, so one normal-map texel covers each half. Without lighting, both
// halves are full red. With a normal program but no normal map, the draw stays unlit. With the
// map, the light high above (32,32) keeps the left half above 240 and darkens the right half below
// 16.
TEST_F(poseMeshDrawTest, LitCharacterDiffersFromUnlitWhereTheNormalMapTurnsAway)
{
    characterRig rig(16.f, 16.f, 32.f);
    renderPoseMeshEntity* character = addCharacter(rig);
    // Left half of the map faces +z (towards the light), right half -z.
    const unsigned char normals[] = {128, 128, 255, 255, 128, 128, 0, 255};
    auto normalMap = std::make_unique<textureObject>(normals, 2, 1, true);
    // Nearest filtering keeps each half of the quad on its own texel instead of blending the two
    // across the middle.
    glBindTexture(GL_TEXTURE_2D, normalMap->textureId);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    frame();
    const auto unlitLeft = unpack(gl->readPixel(20, 30));
    const auto unlitRight = unpack(gl->readPixel(44, 30));
    EXPECT_EQ(unlitLeft.r, 255);
    EXPECT_EQ(unlitRight.r, 255);

    lightingSettings* lighting = character->getLightingSettings();
    lighting->enabled = true;
    lighting->lightPosition = glm::vec3(32.f, 32.f, 1000.f);
    lighting->specularColor = glm::vec3(0.f);
    lighting->normalProgram = normalProgram;
    // No normal map yet: the unlit draw.
    frame();
    EXPECT_EQ(unpack(gl->readPixel(44, 30)).r, 255);

    lighting->normalTexture = normalMap.get();
    frame();
    EXPECT_GT(unpack(gl->readPixel(20, 30)).r, 240);
    EXPECT_LT(unpack(gl->readPixel(44, 30)).r, 16);

    // Maps on but the specular map missing: still the normal-map draw.
    lighting->mapsEnabled = true;
    lighting->fullProgram = fullProgram;
    lighting->ambientTexture = white.get();
    // The full program and ambient map are set but the specular map is not, so the choice stays on
    // the normal-map path.
    EXPECT_EQ(lighting->choosePath(), lightingPath::normalLit);
    frame();
    EXPECT_LT(unpack(gl->readPixel(44, 30)).r, 16);
}

TEST(lightingSettings, PathChoiceFallsBackWhenAMapOrProgramIsMissing)
{
    // These pointers serve only as non-null values for the settings; the cases show the choice
    // depends only on which of them are present.
    shaderProgram* program = reinterpret_cast<shaderProgram*>(0x10);
    textureObject* map = reinterpret_cast<textureObject*>(0x20);
    struct pathCase {
        bool enabled, maps, normalProgram, normalMap, fullProgram, ambient, specular;
        lightingPath expected;
    };
    // Disabled lighting is always unlit. Without the normal program or normal map, lighting stays
    // unlit. Maps switched on but missing the specular map or the full program fall back to
    // normalLit, and only the full set gives fullyLit.
    const pathCase cases[] = {
        {false, true, true, true, true, true, true, lightingPath::unlit},
        {true, false, false, true, true, true, true, lightingPath::unlit},
        {true, false, true, false, true, true, true, lightingPath::unlit},
        {true, false, true, true, true, true, true, lightingPath::normalLit},
        {true, true, true, true, true, true, false, lightingPath::normalLit},
        {true, true, true, true, false, true, true, lightingPath::normalLit},
        {true, true, true, true, true, true, true, lightingPath::fullyLit},
    };
    for (const pathCase& c : cases) {
        lightingSettings lighting;
        lighting.enabled = c.enabled;
        lighting.mapsEnabled = c.maps;
        lighting.normalProgram = c.normalProgram ? program : nullptr;
        lighting.normalTexture = c.normalMap ? map : nullptr;
        lighting.fullProgram = c.fullProgram ? program : nullptr;
        lighting.ambientTexture = c.ambient ? map : nullptr;
        lighting.specularTexture = c.specular ? map : nullptr;
        // Streams the index of the failing case, found by subtracting the array start from its
        // address.
        EXPECT_EQ(lighting.choosePath(), c.expected) << &c - cases;
    }
}
