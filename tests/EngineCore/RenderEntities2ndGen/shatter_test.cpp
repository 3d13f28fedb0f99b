/*
 * Tests the triangle-mesh shatter pipeline: building a flat triangulated grid, carving it into
 * pieces, moving rigid or loose meshes under forces, filling per-thread vertex arrays, and
 * detaching triangles when they hit the ground. It also covers the shatter entities that burst,
 * fall, or replay a recorded block break. Pure tests pass a null program and texture. The
 * EffectGLTest ones draw into a small framebuffer and read pixels back. grid takes resolution as
 * points per side, so resolution r gives (r - 1)² cells of two triangles each: 2 for r = 2 and 8
 * for r = 3. Tests with random bursts seed the generator so results repeat.
 */
#include "EngineCore/RenderEntities2ndGen/meshTriangles.h"
#include "EngineCore/RenderEntities2ndGen/renderShatterEntities.h"
#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/physics/basicForce.h"
#include "EngineCore/physics/bodyManager.h"
#include "EngineCore/physics/shatterBody.h"
#include "tests/EngineCore/RenderEntities2ndGen/effectTestSupport.h"

#include <box2d/box2d.h>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <set>
#include <thread>

using fxtest::EffectGLTest;

namespace {

// The square runs from (-size/2, size/2) at the top left to (size/2, -size/2) at the bottom right,
// with UVs from 0 to 1. Resolution 43 gives 42 × 42 × 2 = 3528 triangles.
std::unique_ptr<flatTriangleMesh> grid(int resolution, float size = 2.f)
{
    return std::make_unique<flatTriangleMesh>(glm::vec2(-size / 2.f, size / 2.f), glm::vec2(size / 2.f, -size / 2.f),
                                              glm::vec2(0.f), glm::vec2(1.f), resolution, resolution);
}

} // namespace

TEST(flatTriangleMesh, TwoByTwoGridHasTwoTrianglesWithFreshIds)
{
    // The shared counter is incremented before each new triangle takes it, so this mesh's
    // triangles get before + 1 and before + 2.
    const int32_t before = nextMeshTriangleId();
    auto mesh = grid(2);
    ASSERT_EQ(mesh->points.size(), 4u);
    ASSERT_EQ(mesh->triangles.size(), 2u);
    const meshTriangle& a = mesh->triangles[0];
    const meshTriangle& b = mesh->triangles[1];
    // Point 0 is top left, 1 top right, 2 bottom left and 3 bottom right. The two triangles share
    // the diagonal from point 1 to point 2.
    EXPECT_EQ(std::vector<int32_t>(a.indices, a.indices + 3), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(std::vector<int32_t>(b.indices, b.indices + 3), (std::vector<int32_t>{1, 3, 2}));
    EXPECT_EQ(a.id, before + 1);
    EXPECT_EQ(b.id, before + 2);
    EXPECT_EQ(a.points[1], glm::vec2(1.f, 1.f));
    EXPECT_EQ(b.uvs[1], glm::vec2(1.f, 1.f));
    // The grid is symmetric about the origin, so its centroid is zero.
    EXPECT_EQ(mesh->getCentroid(), glm::vec2(0.f));
}

TEST(flatTriangleMesh, EveryTriangleCanBePicked)
{
    for (int resolution : {2, 3}) {
        auto mesh = grid(resolution);
        std::set<int32_t> picked;
        // The loop ends when no free triangle is left. The set would shrink if any id came back
        // twice.
        while (meshTriangle* t = mesh->pickFreeTriangle(true))
            picked.insert(t->id);
        EXPECT_EQ(picked.size(), mesh->triangles.size()) << resolution;
        // Once every triangle is used, even a call with false finds none.
        EXPECT_EQ(mesh->pickFreeTriangle(false), nullptr);
    }
}

TEST(trianglesMeshPiece, PiecesStopAtUsedUpNeighboursAndEmptyPicksGiveEmptyPieces)
{
    auto mesh = grid(2);
    trianglesMeshPiece cutter(mesh.get());
    // A piece asked for 1 holds one triangle and comes out rigid. The cutter marks that triangle
    // as used for later calls.
    std::unique_ptr<meshTriangles> one(cutter.makePiece(1));
    EXPECT_EQ(one->triangles.size(), 1u);
    EXPECT_TRUE(one->rigid);
    // The other triangle is a neighbour twice over: the piece takes it.
    std::unique_ptr<meshTriangles> rest(cutter.makePiece(5));
    EXPECT_EQ(rest->triangles.size(), 1u);
    // Both triangles are used now, so the piece is empty.
    std::unique_ptr<meshTriangles> none(cutter.makePiece(3));
    EXPECT_TRUE(none->triangles.empty());
    none->centerPoints();
    // Centering an empty piece leaves its centre at the origin.
    EXPECT_EQ(none->centre, glm::vec2(0.f));

    vxtest::StdoutCapture out;
    // collectFreeTriangles prints its totals and returns a loose mesh of whatever is still free,
    // here nothing.
    std::unique_ptr<meshTriangles> leftovers(mesh->collectFreeTriangles());
    EXPECT_TRUE(leftovers->triangles.empty());
    EXPECT_FALSE(leftovers->rigid);
    EXPECT_EQ(out.text(), "Total triangles: 2\nUnused triangles: 0\n");
}

TEST(meshTriangles, RigidMeshMovesByTheOldVelocityThenFeelsItsForces)
{
    auto flat = grid(2);
    meshTriangles mesh;
    mesh.triangles = flat->triangles;
    mesh.centerPoints();
    mesh.velocity = glm::vec2(2.f, 0.f);
    // The position moves by the velocity held before the step, (2, 0) × 0.5 = (1, 0). With no
    // forces the velocity stays.
    mesh.update(0.5f);
    EXPECT_EQ(mesh.position, glm::vec2(1.f, 0.f));
    EXPECT_EQ(mesh.velocity, glm::vec2(2.f, 0.f));
    forceManager forces;
    forces.addForce(new constantForce(glm::vec2(0.f, -4.f)));
    mesh.forces = &forces;
    // The position again uses the old velocity and reaches (2, 0). Only after that does the force
    // (0, -4) × 0.5 turn the velocity into (2, -2).
    mesh.update(0.5f);
    EXPECT_EQ(mesh.position, glm::vec2(2.f, 0.f));
    EXPECT_EQ(mesh.velocity, glm::vec2(2.f, -2.f));

    // Loose: each triangle by itself, centred on its own centroid.
    meshTriangles loose;
    loose.rigid = false;
    loose.triangles = flat->triangles;
    // A loose mesh centres each triangle on its own centroid, so its three local points sum to
    // zero.
    loose.centerPoints();
    EXPECT_EQ(loose.triangles[0].position, loose.triangles[0].centroid);
    EXPECT_NEAR(glm::length(loose.triangles[0].points[0] + loose.triangles[0].points[1] +
                            loose.triangles[0].points[2]),
                0.f, 1e-6f);
}

TEST(meshTriangles, RenderArraysRefuseAMeshThatWouldPassTheLimit)
{
    // 3,528 triangles: 31,752 floats of points fit, a second copy does not.
    auto flat = grid(43);
    meshTriangles mesh;
    mesh.triangles = flat->triangles;
    // Each call returns this thread's shared array, and the local copies carry the count that the
    // getters advance.
    renderPointArray points = getShatterPointBuffer();
    renderPointArray uvs = getShatterUVBuffer();
    EXPECT_TRUE(mesh.getRenderPoints(points, 0.1f));
    EXPECT_TRUE(mesh.getRenderUVs(uvs));
    // Each triangle is 3 vertices × 3 floats (x, y, z), and data[2] is the first z, set from the
    // depth argument 0.1.
    EXPECT_EQ(points.count, 3528 * 9);
    EXPECT_EQ(points.data[2], 0.1f);
    vxtest::StdoutCapture out;
    // A second copy would take the count to 63504, past the limit. The call refuses it and leaves
    // count as it was.
    EXPECT_FALSE(mesh.getRenderPoints(points, 0.1f));
    EXPECT_EQ(out.text(), "ERROR!  meshTriangles::getRenderPoints() - Exceeded point array! Num: 63504\n");
    EXPECT_EQ(points.count, 3528 * 9);
}

TEST(meshTriangles, EachThreadDrawsIntoArraysOfItsOwn)
{
    const float* mine = getShatterPointBuffer().data;
    EXPECT_EQ(getShatterPointBuffer().data, mine);
    const float* other = nullptr;
    // A new thread gets a buffer of its own, so the pointer differs from this thread's.
    std::thread([&] { other = getShatterPointBuffer().data; }).join();
    EXPECT_NE(other, mine);
    EXPECT_EQ(getShatterUVBuffer().count, 0);
}

TEST(meshGroundShatterTriangles, RestingAboveTheGroundKeepsEveryTriangle)
{
    auto flat = grid(3, 10.f);
    // The second argument is -100, far below the mesh at y 50, and there are no forces, so no
    // triangle reaches it.
    meshGroundShatterTriangles mesh(*flat, -100.f, 0.5f);
    mesh.position = glm::vec2(0.f, 50.f);
    for (int k = 0; k < 10; ++k)
        mesh.update(0.1f);
    // All 8 triangles of the resolution-3 grid stay attached, and the bounds keep the grid's 10 by
    // 10 size.
    EXPECT_EQ(mesh.attachedCount, 8);
    EXPECT_EQ(mesh.getBoundsSize(), glm::vec2(10.f, 10.f));
}

TEST(meshGroundShatterTriangles, FallingThroughTheGroundReleasesEachTriangleOnce)
{
    auto flat = grid(3, 10.f);
    meshGroundShatterTriangles mesh(*flat, 0.f, 0.5f);
    forceManager gravity;
    gravity.addForce(new constantForce(glm::vec2(0.f, -10.f)));
    mesh.forces = &gravity;
    mesh.position = glm::vec2(0.f, 20.f);
    int previous = mesh.attachedCount;
    for (int k = 0; k < 200; ++k) {
        mesh.update(0.1f);
        // attachedCount never rises and never drops below zero from one step to the next.
        EXPECT_LE(mesh.attachedCount, previous);
        EXPECT_GE(mesh.attachedCount, 0);
        previous = mesh.attachedCount;
    }
    EXPECT_LT(mesh.attachedCount, 8);
    const int released = int(std::count(mesh.attached.begin(), mesh.attached.end(), false));
    // The false flags match the drop in attachedCount, so no triangle is released twice.
    EXPECT_EQ(released, 8 - mesh.attachedCount);
}

TEST(triangleTriangleIntersect, CrossingAndSeparatedTriangles)
{
    const glm::vec3 p0(0, 0, 0), p1(2, 0, 0), p2(0, 2, 0);
    // Coplanar cases.
    EXPECT_TRUE(triangleTriangleIntersect(p0, p1, p2, {0.5f, 0.5f, 0}, {3, 0.5f, 0}, {0.5f, 3, 0}));
    // The second triangle lies in the same plane, well away from the first.
    EXPECT_FALSE(triangleTriangleIntersect(p0, p1, p2, {5, 5, 0}, {7, 5, 0}, {5, 7, 0}));
    // One inside the other: no edges cross, a vertex lies inside.
    EXPECT_TRUE(triangleTriangleIntersect(p0, p1, p2, {0.2f, 0.2f, 0}, {0.6f, 0.2f, 0}, {0.2f, 0.6f, 0}));
    // Piercing and parallel planes.
    EXPECT_TRUE(triangleTriangleIntersect(p0, p1, p2, {0.5f, 0.5f, -1}, {0.5f, 0.5f, 1}, {1.5f, 0.5f, 1}));
    // The planes are parallel, one unit apart.
    EXPECT_FALSE(triangleTriangleIntersect(p0, p1, p2, {0, 0, 1}, {2, 0, 1}, {0, 2, 1}));
    // This triangle lies in the plane y = 5 and crosses z = 0 far outside the first triangle.
    EXPECT_FALSE(triangleTriangleIntersect(p0, p1, p2, {5, 5, -1}, {5, 5, 1}, {6, 5, 1}));
}

TEST(renderTriangleEasyShatterEntity, BurstsUpwardAndRemovesItselfOnThe81stUpdate)
{
    // A fixed seed makes the random burst directions repeat from run to run.
    setRandomSeed(1000);
    vxtest::StdoutCapture out;
    renderTriangleEasyShatterEntity entity(nullptr, nullptr, nullptr, glm::vec2(5.f, 5.f), 3, 40.f, 40.f, 100.f,
                                           9.8f, 3);
    // The constructor logs the input position and the mesh centroid.
    EXPECT_TRUE(out.contains("Position_in: (5, 5) and Centroid: (0, 0)"));
    EXPECT_EQ(entity.renderLayer, 2);
    EXPECT_EQ(entity.getBodyType(), 7);
    size_t triangles = 0;
    for (const auto& mesh : entity.meshes) {
        triangles += mesh->triangles.size();
        // Every mesh shares the entity's own force manager.
        EXPECT_EQ(mesh->forces, entity.forces.get());
        // Burst velocities never point down, and any nonzero one has a length of at least 15, with
        // a 1e-3 tolerance.
        auto check = [](const glm::vec2& v) {
            EXPECT_GE(v.y, 0.f);
            if (v != glm::vec2(0.f)) {
                EXPECT_GE(glm::length(v), 15.f - 1e-3f);
            }
        };
        // Rigid meshes carry one velocity, and loose meshes carry one per triangle.
        if (mesh->rigid)
            check(mesh->velocity);
        else
            for (const meshTriangle& t : mesh->triangles)
                check(t.velocity);
    }
    EXPECT_EQ(triangles, 8u);
    for (int k = 1; k <= 80; ++k) {
        entity.update(nullptr);
        // None of the first 80 updates may set removeFlag.
        ASSERT_FALSE(entity.removeFlag) << k;
    }
    entity.update(nullptr);
    EXPECT_TRUE(entity.removeFlag);
    entity.draw();
    // After removal, drawing leaves the inner entity at alpha 0.
    EXPECT_EQ(entity.inner->alpha, 0.f);
}

TEST_F(EffectGLTest, TriangleShatterDrawsItsMeshesWithOneTexture)
{
    auto flat = std::make_unique<flatTriangleMesh>(glm::vec2(8.f, 56.f), glm::vec2(56.f, 8.f), glm::vec2(0.f),
                                                   glm::vec2(1.f), 4, 4);
    meshTriangles mesh;
    mesh.triangles = flat->triangles;
    renderTriangleShatterEntity entity(nullptr, plain, solid(255, 0, 0));
    entity.addMesh(&mesh);
    entity.alpha = 0.5f;
    drawEntity(entity);
    // Red at alpha 0.5 over the cleared framebuffer gives 255 × 0.5 ≈ 128 in the middle of the
    // square.
    EXPECT_NEAR(at(32, 32).r, 128, 1);
    EXPECT_NEAR(at(10, 54).a, 128, 1);
    // x 60 lies outside the square, which spans 8 to 56.
    EXPECT_TRUE(blank(60, 32));
}

TEST_F(EffectGLTest, DropShatterFallsAndBreaksOnTheGround)
{
    renderDropShatterEntity entity(nullptr, plain, white.get(), glm::vec2(32.f, 48.f), glm::vec2(0.f), 16.f, 16.f,
                                   0.f, 100.f, 50.f, 40.f, 10.f, 10.f, 20.f, 0.5f, 3, 0.f);
    EXPECT_FALSE(entity.isFinished());
    entity.update(nullptr);
    drawEntity(entity);
    // One update has faded it by 0.0125.
    EXPECT_NEAR(at(32, 48).r, 252, 1);
    for (int k = 0; k < 60; ++k)
        entity.update(nullptr);
    // After 61 updates the mesh sits below its start at y 48, and some of its 8 triangles have let
    // go.
    EXPECT_LT(entity.getMeshPosition().y, 48.f);
    EXPECT_LT(entity.groundMesh->attachedCount, 8);
}

TEST(renderBlockShatterEntity, PiecesAreNumberedColumnByColumn)
{
    blockShatterRecorder recording;
    recording.columns = 3;
    recording.rows = 2;
    renderBlockShatterEntity entity(nullptr, nullptr, nullptr, &recording);
    // 3 columns × 2 rows give 6 pieces.
    ASSERT_EQ(entity.pieceUVs.size(), 6u);
    // Pieces are numbered down each column: index 3 is column 3 / 2 = 1, row 3 % 2 = 1. So u runs
    // from 1/3 to 2/3 and v from 0.5 down to 0.
    const glm::vec4 piece = entity.pieceUVs[3];
    EXPECT_FLOAT_EQ(piece.x, 1.f / 3.f);
    EXPECT_FLOAT_EQ(piece.z, 2.f / 3.f);
    EXPECT_FLOAT_EQ(piece.y, 0.5f);
    EXPECT_FLOAT_EQ(piece.w, 0.f);

    // Mapped into a portion of the atlas.
    texturePortionHolder holder;
    holder.addPortion(texturePortion("block", 0.5f, 1.f, 0.f, 0.5f));
    entity.setTexturePortion(&holder, "block");
    // The portion spans u 0.5 to 1 and v 0 to 0.5. u 1/3 maps to 0.5 + 0.5 / 3, and v 0.5 maps to
    // 0.5 × 0.5 = 0.25.
    EXPECT_FLOAT_EQ(entity.pieceUVs[3].x, 0.5f + 0.5f / 3.f);
    EXPECT_FLOAT_EQ(entity.pieceUVs[3].y, 0.25f);
}

TEST_F(EffectGLTest, RecordedBlockShatterPlaysEveryTenthFrameThenRemovesItself)
{
    blockShatterRecorder recording;
    recording.columns = 1;
    recording.rows = 1;
    recording.width = 10.f;
    recording.height = 10.f;
    for (int f = 0; f < 40; ++f)
        recording.frames[f] = {glm::vec3(float(f), 0.f, 0.f)};
    renderBlockShatterEntity entity(nullptr, plain, white.get(), &recording);
    // The playback size matches the recorded 10 by 10, so one recorded unit becomes one pixel.
    entity.setPlaybackSize(glm::vec2(10.f, 10.f));
    entity.setPlaybackOrigin(glm::vec2(5.f, 32.f));
    std::vector<int> frames;
    for (int draw = 0; draw < 5; ++draw) {
        // Each draw moves playbackFrame on by 10, and reaching frame 40 sets removeFlag.
        frames.push_back(entity.playbackFrame);
        clear();
        drawEntity(entity);
        if (draw == 3) {
            // Frame 30: the piece is centred 30 units right of the origin.
            EXPECT_EQ(at(35, 32).r, 255);
            EXPECT_TRUE(blank(5, 32));
        }
    }
    EXPECT_EQ(frames, (std::vector<int>{0, 10, 20, 30, 40}));
    EXPECT_TRUE(entity.removeFlag);
}

TEST_F(EffectGLTest, MissingBlockPortionIsReportedAndNothingIsDrawn)
{
    blockShatterRecorder recording;
    recording.columns = 1;
    recording.rows = 1;
    recording.width = recording.height = 10.f;
    recording.frames[0] = {glm::vec3(0.f)};
    renderBlockShatterEntity entity(nullptr, plain, white.get(), &recording);
    entity.setPlaybackOrigin(glm::vec2(32.f, 32.f));
    entity.setPlaybackSize(glm::vec2(20.f, 20.f));
    texturePortionHolder holder;
    {
        vxtest::StdoutCapture out;
        entity.setTexturePortion(&holder, "wall");
        EXPECT_TRUE(out.contains("Texture portion with name:wall not found!"));
    }
    drawEntity(entity);
    // Without the portion nothing reaches the framebuffer.
    EXPECT_TRUE(blank(32, 32));
}

TEST_F(EffectGLTest, ShatterPiecesShowHorizontalBandsOfTheTexture)
{
    vxtest::StdoutCapture quiet;
    bodyManager world(-100.f, -100.f, 100.f, 100.f, 0.f, 0.f, 10.f);
    auto* body = new shatterBody(0, false, glm::vec2(0.f), 0.f);
    for (int i = 0; i < 2; ++i) {
        shatterPiece piece;
        piece.size = glm::vec2(10.f, 10.f);
        piece.position = glm::vec2(15.f + 30.f * float(i), 32.f);
        body->pieces.push_back(piece);
    }
    world.addBody(body);
    body->createPieces();
    // Bottom texel red, top texel green.
    std::vector<unsigned char> bytes = {255, 0, 0, 255, 0, 255, 0, 255};
    auto texture = std::make_unique<textureObject>(bytes.data(), 1, 2, true);
    // Nearest filtering makes each band sample one texel with no blend.
    nearest(texture.get());
    renderShatterEntity entity(body, plain, texture.get(), false);
    ASSERT_EQ(entity.pieceUVs.size(), 2u);
    // The pieces take horizontal bands from the top: piece 0 gets v from 1 to 0.5 (green), and
    // piece 1 gets 0.5 to 0 (red).
    EXPECT_EQ(entity.pieceUVs[0], glm::vec4(0.f, 1.f, 1.f, 0.5f));
    EXPECT_EQ(entity.pieceUVs[1], glm::vec4(0.f, 0.5f, 1.f, 0.f));
    EXPECT_EQ(entity.getBodyType(), 21);
    drawEntity(entity);
    EXPECT_EQ(at(15, 32).g, 255);
    EXPECT_EQ(at(45, 32).r, 255);
    // The gap between the pieces, at x 30, stays blank.
    EXPECT_TRUE(blank(30, 32));
}

TEST_F(EffectGLTest, LiveBlockPiecesFollowTheirRigidBodies)
{
    vxtest::StdoutCapture quiet;
    bodyManager world(-100.f, -100.f, 100.f, 100.f, 0.f, 0.f, 10.f);
    // A world scale of 1 lets body positions be read directly as pixels.
    world.worldScale = 1.f;
    auto* block = new blockShatterBody(0, 2, 1, false, glm::vec2(32.f, 32.f), 0.f, 20.f, 10.f, 0.3f, 0.f, 0.f, 0.f,
                                       1.f);
    world.addBody(block);
    block->createPieces();
    // The texture is one row, red on the left and green on the right, so piece 0 shows red and
    // piece 1 green.
    renderBlockShatterEntity entity(block, plain, row({0xff0000ff, 0x00ff00ff}), nullptr);
    ASSERT_EQ(entity.pieceUVs.size(), 2u);
    // A step of -0.5 leaves alpha at 0.5 after one update, so each piece draws at 255 × 0.5 ≈ 128.
    entity.setAlphaStep(-0.5f);
    entity.update(nullptr);
    drawEntity(entity);
    const b2Vec2 left = block->pieces[0]->GetPosition();
    const b2Vec2 right = block->pieces[1]->GetPosition();
    EXPECT_NEAR(at(int(left.x), int(left.y)).r, 128, 1);
    EXPECT_NEAR(at(int(right.x), int(right.y)).g, 128, 1);
}
