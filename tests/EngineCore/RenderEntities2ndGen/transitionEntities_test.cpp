/*
 * Steps transition entities through update() and checks counters, positions and alphas, with pixel
 * checks where the drawing matters. The scale transition grows, holds, then fades and can flag
 * itself for removal. The merge transition slides two halves toward a centre, can follow with a
 * growing texture, and sends dust requests through a replaceable particle factory. The
 * fade-transit entity jumps when its bounce value returns to zero, and the rotate entity keeps a
 * trail of fading copies. Tests outside the fixture pass null program and texture because they
 * only update.
 */
#include "EngineCore/RenderEntities2ndGen/renderFadeTransitEntity.h"
#include "EngineCore/RenderEntities2ndGen/renderRotateTextureEntity.h"
#include "EngineCore/RenderEntities2ndGen/renderTransitionTextureEntity.h"
#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/physics/basicForce.h"
#include "EngineCore/render/particleEffectRequest.h"
#include "tests/EngineCore/RenderEntities2ndGen/effectTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using fxtest::EffectGLTest;

TEST(renderScaleTransitionTextureEntity, HoldsFifteenFramesThenFadesOutInTenUpdates)
{
    renderScaleTransitionTextureEntity entity(nullptr, nullptr);
    entity.growFrames = 2.f;
    entity.growStep = 0.5f;
    entity.scale = 0.f;
    entity.update(nullptr);
    // Two updates of step 0.5 take the scale from 0 to 1 over the two grow frames.
    entity.update(nullptr);
    EXPECT_FLOAT_EQ(entity.scale, 1.f);
    int fading = 0;
    int updates = 0;
    // The 100-update cap ends the loop if removal never comes.
    while (!entity.removeFlag && updates < 100) {
        // The counter is read before each update so the first fading update can be identified by
        // its starting frame.
        const float counter = entity.frameCounter;
        const float before = entity.alpha;
        entity.update(nullptr);
        ++updates;
        if (entity.alpha != before) {
            // The first change comes in the update that starts at frame 16.
            if (fading == 0) {
                EXPECT_EQ(counter, 16.f);
            }
            ++fading;
        }
    }
    EXPECT_TRUE(entity.removeFlag);
    // Exactly ten fading updates end at alpha 0, at which point removeFlag is set.
    EXPECT_EQ(fading, 10);
    EXPECT_EQ(entity.alpha, 0.f);
}

TEST(renderScaleTransitionTextureEntity, StaysWhenRemovalIsOff)
{
    renderScaleTransitionTextureEntity entity(nullptr, nullptr);
    entity.removeWhenFaded = false;
    // Forty updates run well past the fade; alpha still reaches 0 but the entity is not flagged
    // for removal.
    for (int k = 0; k < 40; ++k)
        entity.update(nullptr);
    EXPECT_EQ(entity.alpha, 0.f);
    EXPECT_FALSE(entity.removeFlag);
}

TEST(renderMergeTransitionTextureEntity, PiecesMoveTheFifthOfTheWayEachFrameAndMeet)
{
    renderMergeTransitionTextureEntity entity(nullptr, nullptr);
    entity.centre = glm::vec2(512.f, 400.f);
    entity.startMerge(glm::vec2(0.f, 400.f), glm::vec2(1024.f, 400.f), 5.f);
    // Each piece's velocity is its distance to the centre over the frame count: 512 / 5 = 102.4,
    // with opposite signs.
    EXPECT_FLOAT_EQ(entity.lowerPieceVelocity.x, 102.4f);
    EXPECT_FLOAT_EQ(entity.upperPieceVelocity.x, -102.4f);
    entity.update(nullptr);
    EXPECT_FLOAT_EQ(entity.lowerPiecePosition.x, 102.4f);
    for (int k = 0; k < 4; ++k)
        entity.update(nullptr);
    EXPECT_NEAR(entity.lowerPiecePosition.x, 512.f, 1e-3f);
    EXPECT_NEAR(entity.upperPiecePosition.x, 512.f, 1e-3f);
    // After the fifth update both pieces reach 512 and frameCounter is back at 0.
    EXPECT_EQ(entity.frameCounter, 0.f);
}

TEST(renderMergeTransitionTextureEntity, FollowUpGrowsAndFadesAfterTheMerge)
{
    textureObject next;
    renderMergeTransitionTextureEntity entity(nullptr, nullptr);
    entity.width = 100.f;
    entity.height = 50.f;
    entity.startMerge(glm::vec2(-10.f, 0.f), glm::vec2(10.f, 0.f), 1.f);
    // The follow-up texture is only passed by pointer here; the test reads back the next* fields.
    entity.setFollowUpTexture(&next, 0.3f, 0.7f);
    entity.update(nullptr);
    entity.update(nullptr);
    EXPECT_FLOAT_EQ(entity.nextWidth, 100.f);
    EXPECT_FLOAT_EQ(entity.nextAlpha, 0.7f);
    entity.update(nullptr);
    // One update after the merge the follow-up grows to 1.3 times its size (100→130, 50→65) and
    // its alpha drops from 0.7 to 0.49, which is 0.7 × 0.7.
    EXPECT_FLOAT_EQ(entity.nextWidth, 130.f);
    EXPECT_FLOAT_EQ(entity.nextHeight, 65.f);
    EXPECT_FLOAT_EQ(entity.nextAlpha, 0.49f);
}

TEST(renderMergeTransitionTextureEntity, DustRisesAtTheOuterEdgesWhileMoving)
{
    std::vector<particleEffectRequest> requests;
    // The factory receives every dust request the entity builds; the lambda records them in the
    // local vector.
    setParticleEffectFactory([&](const particleEffectRequest& r) {
        requests.push_back(r);
        return true;
    });
    textureObject dust;
    // Distinct dummy values, compared only by identity with the pointers copied into each request.
    shaderProgram* program = reinterpret_cast<shaderProgram*>(0x10);
    shaderProgram* overlay = reinterpret_cast<shaderProgram*>(0x20);
    renderMergeTransitionTextureEntity entity(nullptr, nullptr);
    entity.centre = glm::vec2(0.f, 0.f);
    entity.halfHeight = 25.f;
    entity.startMerge(glm::vec2(-20.f, 0.f), glm::vec2(20.f, 0.f), 2.f);
    entity.setupDust(&dust, program, overlay, 12, 3.f, nullptr, 4);
    entity.useCamera = false;
    // A translation in the entity matrix, checked later as copied into the request.
    entity.matrix.m[3][0] = 7.f;
    for (int k = 0; k < 4; ++k)
        entity.update(nullptr);
    // The lambda captures a local vector by reference, so the factory is cleared before that
    // vector goes out of scope.
    setParticleEffectFactory(nullptr);

    ASSERT_EQ(requests.size(), 4u);
    // The merge takes two frames, so only the first two updates move the pieces and the four
    // requests come two per update. After one update the lower piece is halfway from -20, at -10,
    // and dust rises at y -25; the upper piece sends from (10, 25).
    EXPECT_EQ(requests[0].position, glm::vec2(-10.f, -25.f));
    EXPECT_EQ(requests[1].position, glm::vec2(10.f, 25.f));
    const particleEffectRequest& r = requests[0];
    EXPECT_EQ(r.forces, entity.forces.get());
    EXPECT_EQ(r.forces->getForceAt(glm::vec2(0.f)), glm::vec2(0.f, -400.f));
    EXPECT_EQ(r.angularVelocityMin, 1500.f);
    EXPECT_EQ(r.angularVelocityMax, 2000.f);
    EXPECT_EQ(r.sizeMin, 3.f);
    EXPECT_EQ(r.sizeMax, 6.f);
    EXPECT_EQ(r.directionMin, 40.f);
    EXPECT_EQ(r.directionMax, 150.f);
    EXPECT_EQ(r.maxSpeed, 100.f);
    EXPECT_EQ(r.lifeChange, -0.005f);
    EXPECT_EQ(r.program, program);
    EXPECT_EQ(r.replacementProgram, overlay);
    EXPECT_EQ(r.particleCount, 12);
    EXPECT_EQ(r.particleBodyKind, 4);
    EXPECT_FALSE(r.cameraFlag);
    EXPECT_TRUE(r.ownMatrix);
    EXPECT_EQ(r.matrix.m[3][0], 7.f);
    EXPECT_TRUE(r.addAfterPass);
}

TEST_F(EffectGLTest, MergedHalvesShowTheWholeTextureSplitAtTheCentre)
{
    // Lower half red (v 0 .. 0.5), upper half green.
    std::vector<unsigned char> bytes = {255, 0, 0, 255, 0, 255, 0, 255};
    auto texture = std::make_unique<textureObject>(bytes.data(), 1, 2, true);
    nearest(texture.get());
    renderMergeTransitionTextureEntity entity(plain, texture.get());
    entity.centre = glm::vec2(32.f, 32.f);
    entity.width = 40.f;
    entity.halfHeight = 20.f;
    entity.startMerge(glm::vec2(-40.f, 32.f), glm::vec2(100.f, 32.f), 3.f);
    drawEntity(entity);
    // Both pieces start outside the viewport, so the centre stays blank until they arrive.
    EXPECT_TRUE(blank(32, 22));
    for (int k = 0; k < 3; ++k)
        entity.update(nullptr);
    clear();
    drawEntity(entity);
    EXPECT_EQ(at(32, 22).r, 255);
    EXPECT_EQ(at(32, 42).g, 255);
    // After three frames the halves meet at y 32; halfHeight 20 ends the picture at 52, so y 55
    // stays blank.
    EXPECT_TRUE(blank(32, 55));
}

TEST(renderFadeTransitEntity, ReachingZeroMovesToANewPlaceOfTheBox)
{
    renderFadeTransitEntity entity(nullptr, nullptr, nullptr, new singleBounceValue(0.f, 1.f, 0.25f),
                                   glm::vec2(0.f), glm::vec2(100.f));
    // The bounce value climbs 0→1 in steps of 0.25 and then comes back down.
    EXPECT_EQ(entity.width, 20.f);
    // The value climbs to 1 and comes back; the place stays until it is 0.
    int updates = 0;
    glm::vec2 before = entity.position;
    do {
        before = entity.position;
        entity.update(nullptr);
        ++updates;
        if (entity.bounce->getValue() > 0.f) {
            EXPECT_EQ(entity.position, before) << updates;
        }
    } while (entity.bounce->getValue() > 0.f && updates < 20);
    EXPECT_LE(entity.bounce->getValue(), 0.f);
    EXPECT_GE(entity.position.x, 0.f);
    EXPECT_LT(entity.position.x, 100.f);
    // On reaching 0 the entity moves to a new x in [0,100) that lies on a multiple of 10.
    EXPECT_FLOAT_EQ(std::fmod(entity.position.x, 10.f), 0.f);
    // The angle grows by 0.5 on every update, moving or not.
    EXPECT_FLOAT_EQ(entity.angle, float(updates) * 0.5f);
    EXPECT_EQ(entity.getBodyType(), 7);
}

TEST_F(EffectGLTest, RotatingTextureLeavesElevenFadingCopies)
{
    renderRotateTextureEntity entity(nullptr, plain, white.get());
    entity.position = glm::vec2(32.f, 32.f);
    std::vector<size_t> sizes;
    for (int k = 0; k < 15; ++k) {
        drawEntity(entity);
        // Each draw adds one copy to the trail, so the size is 1 after the first draw.
        sizes.push_back(entity.trail.size());
    }
    EXPECT_EQ(sizes[0], 1u);
    EXPECT_EQ(sizes[10], 11u);
    // The trail stops growing at 11; the oldest copy's alpha has faded to nearly 0.
    EXPECT_EQ(sizes[14], 11u);
    EXPECT_LT(entity.trail.front().alpha, 1e-6f);
    // Each draw turns the texture by 10 degrees, so 15 draws give 150 degrees.
    EXPECT_FLOAT_EQ(entity.rotationAngle, 15.f * degreesToRadians(10.f));
    EXPECT_EQ(at(32, 32).a, 255);
}
