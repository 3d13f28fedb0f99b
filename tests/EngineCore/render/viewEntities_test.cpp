// The textured quad and the free triangle mesh, drawn headless and read back.
#include "EngineCore/render/renderBasicTextureEntity.h"
#include "EngineCore/render/renderGeneralTrianglesEntity.h"
#include "tests/EngineCore/render/renderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace rendertest;

namespace {

// Adds clearTransparent, which clears colour to all zero including alpha so that any written pixel
// shows, and at, which reads one pixel unpacked into channels.
class viewEntityTest : public renderManagerTest {
protected:
    void clearTransparent()
    {
        // Bound first so that the clear lands on the framebuffer that readPixel reads.
        glBindFramebuffer(GL_FRAMEBUFFER, gl->getFramebuffer());
        glClearColor(0.f, 0.f, 0.f, 0.f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    rgba8 at(int x, int y) { return unpack(gl->readPixel(x, y)); }
};

TEST_F(viewEntityTest, TintedHalfOpaqueQuadReadsBackPremultiplied)
{
    // With a white texture, a tint of (1, 0.5, 0) and alpha 0.5, premultiplied output is r =
    // 255·1·0.5 ≈ 128, g = 255·0.5·0.5 ≈ 64, b = 0 and a ≈ 128, each within 1.
    auto* quad = static_cast<renderBasicTextureEntity*>(
        manager->addRenderEntity(std::make_unique<renderBasicTextureEntity>(nullptr, program, white.get())));
    quad->position = glm::vec2(32.f, 32.f);
    quad->setColor(1.f, 0.5f, 0.f);
    quad->alpha = 0.5f;
    clearTransparent();
    frame();
    const rgba8 inside = at(32, 32);
    EXPECT_NEAR(inside.r, 128, 1);
    EXPECT_NEAR(inside.g, 64, 1);
    EXPECT_EQ(inside.b, 0);
    EXPECT_NEAR(inside.a, 128, 1);
    // 20 x 20 about (32, 32): nothing beyond x = 42.
    EXPECT_EQ(at(50, 32).a, 0);
}

TEST_F(viewEntityTest, ZeroAlphaQuadDrawsNothingAndLeavesBlendingOn)
{
    auto* quad = static_cast<renderBasicTextureEntity*>(
        manager->addRenderEntity(std::make_unique<renderBasicTextureEntity>(nullptr, program, white.get())));
    quad->position = glm::vec2(32.f, 32.f);
    // Zero alpha together with disableBlending: the quad must leave alpha 0, and GL_BLEND must
    // still be on after the frame so that later draws still blend.
    quad->alpha = 0.f;
    quad->disableBlending = true;
    clearTransparent();
    frame();
    EXPECT_EQ(at(32, 32).a, 0);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

// A stand-in lit program: the brightness filter with its uniforms unset
// (contrast 0) turns every opaque pixel mid grey, where the unlit draw of a
// white texture stays white.
shaderProgram* greyProgram(renderManager& manager)
{
    // Hides the shader load output; the program is built before it is returned so that it can be
    // drawn with at once.
    vxtest::StdoutCapture quiet;
    shaderProgram* p =
        manager.loadShaderProgramFromFiles("base_texture_colour_vary_vshader", "base_texture_brightness_fshader");
    manager.shaders->buildAllIfNeeded();
    return p;
}

TEST_F(viewEntityTest, LightingSwitchesTheQuadToTheLitProgramOnlyWithANormalMap)
{
    auto* quad = static_cast<renderBasicTextureEntity*>(
        manager->addRenderEntity(std::make_unique<renderBasicTextureEntity>(nullptr, program, white.get())));
    quad->position = glm::vec2(32.f, 32.f);
    // Lighting is on with a lit program but no normal map, so the white texture stays unlit at
    // 255; adding the normal texture switches to the grey program, about 128.
    quad->lighting.enabled = true;
    quad->lighting.normalProgram = greyProgram(*manager);
    clearTransparent();
    frame();
    EXPECT_EQ(at(32, 32).r, 255);  // no normal map: unlit
    quad->lighting.normalTexture = white.get();
    clearTransparent();
    frame();
    EXPECT_NEAR(at(32, 32).r, 128, 1);
}

TEST(renderBasicTextureEntity, PickAreaIsTheQuadEnlargedByTheMargin)
{
    // Null program and textures are enough here, because containsPoint only does geometry.
    renderBasicTextureEntity quad(nullptr, nullptr, nullptr);
    quad.width = 10.f;
    quad.height = 10.f;
    // Half of the width of 10 is 5; with the default margin the edge falls between 6.9 and 7.1.
    EXPECT_TRUE(quad.containsPoint({6.9f, 0.f}));
    EXPECT_FALSE(quad.containsPoint({7.1f, 0.f}));
    // With no margin, the corner (5, 5) still counts, so the boundary is inclusive; 5.1 is
    // outside.
    quad.pickMargin = 0.f;
    EXPECT_TRUE(quad.containsPoint({5.f, 5.f}));
    EXPECT_FALSE(quad.containsPoint({5.1f, 0.f}));
    // Turned a quarter: the long side now runs along y.
    quad.width = 20.f;
    quad.angle = 1.5707964f;
    EXPECT_TRUE(quad.containsPoint({0.f, 9.9f}));
    EXPECT_FALSE(quad.containsPoint({9.9f, 0.f}));
}

TEST(renderBasicTextureEntity, SetFromTwoPointsStretchesBetweenThem)
{
    renderBasicTextureEntity quad(nullptr, nullptr, nullptr);
    // The centre is the midpoint (0, 5), the angle is atan2(10, 0) = π/2, the width is the
    // distance 10, and the height is the thickness 2.
    quad.setFromTwoPoints({0.f, 0.f}, {0.f, 10.f}, 2.f);
    EXPECT_FLOAT_EQ(quad.position.x, 0.f);
    EXPECT_FLOAT_EQ(quad.position.y, 5.f);
    EXPECT_NEAR(quad.angle, 1.5707964f, 1e-6f);
    EXPECT_FLOAT_EQ(quad.width, 10.f);
    EXPECT_FLOAT_EQ(quad.height, 2.f);
}

// A square from (x0, y0) to (x1, y1) as two triangles of four points.
renderGeneralTrianglesEntity* addSquare(renderManager& manager, shaderProgram* program, textureObject* texture,
                                        float x0, float y0, float x1, float y1)
{
    auto* mesh = static_cast<renderGeneralTrianglesEntity*>(
        manager.addRenderEntity(std::make_unique<renderGeneralTrianglesEntity>(program, texture)));
    // Space for 4 points and 2 triangles. The last argument of setMesh flips v to 1 - v, which the
    // mesh test checks.
    mesh->allocate(4, 2);
    mesh->setMesh({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, {0, 1, 2, 0, 2, 3},
                  {{0.f, 0.f}, {1.f, 0.f}, {1.f, 1.f}, {0.2f, 0.3f}}, true);
    return mesh;
}

TEST_F(viewEntityTest, FreeMeshDrawsItsTrianglesInPointColoursAndFlipsV)
{
    renderGeneralTrianglesEntity* mesh = addSquare(*manager, program, white.get(), 10.f, 10.f, 30.f, 30.f);
    // uvs are flat u, v pairs: index 6 and 7 are point 3's (0.2, 1 - 0.3 = 0.7), and index 1 is
    // point 0's v, flipped from 0 to 1.
    EXPECT_FLOAT_EQ(mesh->uvs[6], 0.2f);
    EXPECT_FLOAT_EQ(mesh->uvs[7], 0.7f);
    EXPECT_FLOAT_EQ(mesh->uvs[1], 1.f);
    EXPECT_EQ(mesh->triangleCount, 2);
    // (20, 20) and (12, 27) lie inside the square from 10 to 30, one in each triangle; (40, 20)
    // lies outside it.
    mesh->setAllColors(0.f, 1.f, 0.f, 1.f);
    clearTransparent();
    frame();
    EXPECT_EQ(at(20, 20).g, 255);
    EXPECT_EQ(at(12, 27).g, 255);
    EXPECT_EQ(at(40, 20).a, 0);
}

TEST_F(viewEntityTest, DisplacedMeshDrawsMovedButHitTestsWhereItsPointsAre)
{
    renderGeneralTrianglesEntity* mesh = addSquare(*manager, program, white.get(), 5.f, 5.f, 15.f, 15.f);
    // One displacement per point. update writes displacedPositions as x, y, z triples, so point 0
    // at (5, 5) plus (1, 2) becomes (6, 7, 0).
    mesh->enableDisplacements(true);
    ASSERT_EQ(mesh->getDisplacements().size(), 4u);
    mesh->getDisplacements()[0] = glm::vec2(1.f, 2.f);
    mesh->update(manager.get());
    EXPECT_FLOAT_EQ(mesh->displacedPositions[0], 6.f);
    EXPECT_FLOAT_EQ(mesh->displacedPositions[1], 7.f);
    EXPECT_FLOAT_EQ(mesh->displacedPositions[2], 0.f);

    // Moving every point by 30 draws the square at 35 to 45, yet containsPoint still tests the
    // points where they were set.
    for (glm::vec2& d : mesh->getDisplacements())
        d = glm::vec2(30.f, 30.f);
    clearTransparent();
    frame();
    EXPECT_EQ(at(40, 40).a, 255);
    EXPECT_EQ(at(10, 10).a, 0);
    EXPECT_TRUE(mesh->containsPoint({10.f, 10.f}));
    EXPECT_FALSE(mesh->containsPoint({40.f, 40.f}));
}

TEST_F(viewEntityTest, WireframeDrawsOutlinesAndPutsFillBack)
{
    renderGeneralTrianglesEntity* mesh = addSquare(*manager, program, white.get(), 10.f, 10.f, 50.f, 50.f);
    mesh->setWireframe(true);
    clearTransparent();
    frame();
    // After the frame, the polygon mode must be back to fill so that wireframe does not spill onto
    // later draws.
    GLint modes[2] = {0, 0};
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_FILL);
    EXPECT_EQ(at(20, 40).a, 0);  // inside, off every edge
    // Three columns are sampled around x = 10 because the rasterised line may land on either
    // neighbour of the edge.
    int onLeftEdge = 0;
    for (int x = 9; x <= 11; ++x)
        onLeftEdge += at(x, 30).a == 255;
    EXPECT_GE(onLeftEdge, 1);
}

TEST_F(viewEntityTest, MeshTakesTheFullProgramOnlyWithEveryMap)
{
    // The full program is taken only when the normal program and map, the full program, maps
    // enabled, and the ambient and specular maps are all set. Without the specular map the quad
    // stays on the plain program, at 255; with it, it turns grey, about 128.
    renderGeneralTrianglesEntity* mesh = addSquare(*manager, program, white.get(), 10.f, 10.f, 30.f, 30.f);
    shaderProgram* grey = greyProgram(*manager);
    lightingSettings& lighting = mesh->lighting;
    lighting.enabled = true;
    lighting.normalProgram = program;
    lighting.normalTexture = white.get();
    lighting.fullProgram = grey;
    lighting.mapsEnabled = true;
    lighting.ambientTexture = white.get();
    clearTransparent();
    frame();
    EXPECT_EQ(at(20, 20).r, 255);  // no specular map: normal-lit
    lighting.specularTexture = white.get();
    clearTransparent();
    frame();
    EXPECT_NEAR(at(20, 20).r, 128, 1);
}

TEST(renderGeneralTrianglesEntity, KeepFirstTrianglesZeroesTheRest)
{
    // Five points and three appended triangles. keepFirstTriangles(1) zeroes the indices after the
    // first triangle but keeps the size of 9 and a triangleCount of 3; -1 leaves the size at 9.
    renderGeneralTrianglesEntity mesh(nullptr, nullptr);
    mesh.allocate(5, 0);
    mesh.appendTriangle(0, 1, 2);
    mesh.appendTriangle(1, 2, 3);
    mesh.appendTriangle(2, 3, 4);
    mesh.keepFirstTriangles(1);
    EXPECT_EQ(mesh.indices, (std::vector<int>{0, 1, 2, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(mesh.triangleCount, 3);
    mesh.keepFirstTriangles(-1);
    EXPECT_EQ(mesh.indices.size(), 9u);
}

TEST_F(viewEntityTest, ClearedOrMisindexedMeshDrawsNothingAndHitsNothing)
{
    renderGeneralTrianglesEntity* mesh = addSquare(*manager, program, white.get(), 10.f, 10.f, 30.f, 30.f);
    // Once the buffers are cleared, nothing is drawn and no point hits.
    mesh->clearBuffers();
    clearTransparent();
    frame();
    EXPECT_EQ(at(20, 20).a, 0);
    EXPECT_FALSE(mesh->containsPoint({20.f, 20.f}));

    // An index past the points: no draw, no read outside the buffers.
    mesh->allocate(3, 0);
    // Point 0 is left where allocate puts it, and the other two span a triangle over (5, 5), so
    // only the bad index 7 keeps that pixel empty.
    mesh->setPointPosition(1, 40.f, 0.f);
    mesh->setPointPosition(2, 0.f, 40.f);
    mesh->setIndices({0, 1, 7});
    frame();
    EXPECT_EQ(at(5, 5).a, 0);
    EXPECT_FALSE(mesh->containsPoint({5.f, 5.f}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(renderGeneralTrianglesEntity, ModelMatrixAppliesBeforeTheEntityMatrix)
{
    renderGeneralTrianglesEntity mesh(nullptr, nullptr);
    // Scale by 2 with no model matrix: getFinalMatrix returns matrix itself, the same object.
    matrixLoadIdentity(mesh.matrix);
    matrixScale(mesh.matrix, 2.f, 2.f, 1.f);
    EXPECT_EQ(&mesh.getFinalMatrix(), &mesh.matrix);
    // With the model matrix on, (1, 1) moves to (2, 1) first and is then scaled to (4, 2); the
    // other order would give (3, 2).
    matrixTranslate(mesh.modelMatrix, 1.f, 0.f, 0.f);
    mesh.useModelMatrix = true;
    float out[3];
    matrixTransformPoint(mesh.getFinalMatrix(), 1.f, 1.f, 0.f, out);
    EXPECT_FLOAT_EQ(out[0], 4.f);
    EXPECT_FLOAT_EQ(out[1], 2.f);
}

} // namespace
