/*
 * Timed full-screen-style transitions built on a shared base. The base counts hold frames, then
 * fades alpha by alphaStep down to 0, and it can remove the entity once faded. It can also show a
 * follow-up texture behind, which grows linearly and fades geometrically while the hold and fade
 * phase runs. The scale transition first grows for growFrames updates, and the merge transition
 * first slides a lower and an upper half of the texture toward centre for mergeFrames updates,
 * raising dust at their outer edges; only then does each call the shared step. Both draw the
 * follow-up first and their own quads over it.
 */
#include "EngineCore/RenderEntities2ndGen/renderTransitionTextureEntity.h"

#include "EngineCore/physics/basicForce.h"
#include "EngineCore/render/particleEffectRequest.h"
#include "EngineCore/render/renderManager.h"

// ---- Shared hold, fade and follow-up ------------------------------------------

renderTransitionEntity::renderTransitionEntity(shaderProgram* programIn, textureObject* textureIn)
    : renderBasicEntity(nullptr), program(programIn), texture(textureIn)
{
    renderLayer = 2;
}

renderTransitionEntity::~renderTransitionEntity() = default;

void renderTransitionEntity::setFollowUp(textureObject* next, float growthRate, float alphaFactor)
{
    nextTexture = next;
    nextGrowthRate = growthRate;
    nextAlphaFactor = alphaFactor;
    // Each new follow-up starts fully opaque.
    nextAlpha = 1.f;
}

void renderTransitionEntity::stepHoldAndFade()
{
    // Alpha is unchanged while the counter is 0 through holdFrames; with holdFrames 2, fading
    // starts on the fourth call.
    if (frameCounter > holdFrames) {
        alpha += alphaStep;
        if (alpha < 0.f)
            alpha = 0.f;
    }
    if (nextTexture) {
        // The size grows linearly with the counter and the alpha decays geometrically: a rate of
        // 0.05 at counter 10 gives 1.5 times the size, and a factor of 0.9 leaves 0.9^n after n
        // calls.
        const float k = nextGrowthRate * frameCounter + 1.f;
        nextWidth = width * k;
        nextHeight = height * k;
        nextAlpha *= nextAlphaFactor;
    }
    // The counter only runs while the shared step is called, so it starts after the subclass's
    // grow or merge phase.
    frameCounter += 1.f;
}

void renderTransitionEntity::finishUpdate(renderManager* managerIn)
{
    // Without removeWhenFaded the entity stays alive at alpha 0.
    if (alpha <= 0.f && removeWhenFaded)
        removeFlag = true;
    renderBasicEntity::update(managerIn);
}

void renderTransitionEntity::drawFollowUp(const effectQuad::streams& s)
{
    if (!nextTexture)
        return;
    // The follow-up is centred on centre, unrotated, and takes its UVs from the main texture's
    // rectangle.
    effectQuad::bindTexture(program, "base_texture", 0, nextTexture);
    float positions[12];
    effectQuad::corners(centre, nextWidth, nextHeight, 0.f, positions);
    float uvs[8];
    effectQuad::rectTexCoords(texture, uvs);
    float colours[16];
    effectQuad::fillColour(nextAlpha, colours);
    effectQuad::drawStrip(s, positions, uvs, colours);
}

// ---- Scale transition -----------------------------------------------------------

renderScaleTransitionTextureEntity::renderScaleTransitionTextureEntity(shaderProgram* programIn,
                                                                       textureObject* textureIn)
    : renderTransitionEntity(programIn, textureIn)
{
}

void renderScaleTransitionTextureEntity::update(renderManager* managerIn)
{
    // While growing, scale rises by growStep per update and the hold counter does not run.
    if (growCounter < growFrames) {
        scale += growStep;
        growCounter += 1.f;
    } else {
        stepHoldAndFade();
    }
    finishUpdate(managerIn);
}

void renderScaleTransitionTextureEntity::draw()
{
    if (!program)
        return;
    const effectQuad::streams s = effectQuad::begin(program, matrix);
    drawFollowUp(s);
    effectQuad::bindTexture(program, "base_texture", 0, texture);
    float positions[12];
    // The scale is applied about centre, so the quad grows evenly on every side.
    effectQuad::corners(centre, width * scale, height * scale, 0.f, positions);
    float uvs[8];
    effectQuad::rectTexCoords(texture, uvs);
    float colours[16];
    effectQuad::fillColour(alpha, colours);
    effectQuad::drawStrip(s, positions, uvs, colours);
    effectQuad::end(s);
}

// ---- Merge transition -----------------------------------------------------------

renderMergeTransitionTextureEntity::renderMergeTransitionTextureEntity(shaderProgram* programIn,
                                                                       textureObject* textureIn)
    : renderTransitionEntity(programIn, textureIn), forces(std::make_unique<forceManager>())
{
    // The v midpoint where the texture splits into the lower and upper halves; with no texture the
    // default is kept.
    if (textureIn)
        middleV = (textureIn->vMin + textureIn->vMax) / 2.f;
    // A constant downward force of 400, shared by every dust request through request.forces.
    forces->addForce(new constantForce(glm::vec2(0.f, -400.f)));
}

renderMergeTransitionTextureEntity::~renderMergeTransitionTextureEntity() = default;

void renderMergeTransitionTextureEntity::startMerge(const glm::vec2& lowerStart, const glm::vec2& upperStart,
                                                    float frames)
{
    lowerPiecePosition = lowerStart;
    upperPiecePosition = upperStart;
    mergeFrames = frames;
    mergeCounter = 0.f;
    // Velocities that land both pieces on centre after exactly frames updates: centre (0,0), start
    // (0,-300) and 30 frames give (0,10) per update.
    lowerPieceVelocity = (centre - lowerStart) / frames;
    upperPieceVelocity = (centre - upperStart) / frames;
}

void renderMergeTransitionTextureEntity::setupDust(textureObject* particleTextureIn, shaderProgram* particleProgramIn,
                                                   shaderProgram* particleOverlayProgramIn, int particleCountIn,
                                                   float particleSizeIn, bodyManager* bodiesIn,
                                                   int particleBodyKindIn)
{
    particleTexture = particleTextureIn;
    particleProgram = particleProgramIn;
    particleOverlayProgram = particleOverlayProgramIn;
    particleCount = particleCountIn;
    particleSize = particleSizeIn;
    bodies = bodiesIn;
    particleBodyKind = particleBodyKindIn;
}

void renderMergeTransitionTextureEntity::update(renderManager* managerIn)
{
    if (mergeCounter < mergeFrames) {
        lowerPiecePosition += lowerPieceVelocity;
        upperPiecePosition += upperPieceVelocity;
        mergeCounter += 1.f;
        // Dust is raised only after setupDust has supplied a particle texture and both programs.
        if (particleTexture && particleProgram && particleOverlayProgram) {
            // Dust comes from the lower piece's bottom edge and the upper piece's top edge, one
            // request each per merge update.
            raiseDust(glm::vec2(lowerPiecePosition.x, lowerPiecePosition.y - halfHeight));
            raiseDust(glm::vec2(upperPiecePosition.x, upperPiecePosition.y + halfHeight));
        }
    } else {
        stepHoldAndFade();
    }
    finishUpdate(managerIn);
}

void renderMergeTransitionTextureEntity::raiseDust(const glm::vec2& point)
{
    particleEffectRequest request;
    request.position = point;
    request.forces = forces.get();
    request.angularVelocityMin = 1500.f;
    request.angularVelocityMax = 2000.f;
    request.startBoxHalfSize = 5.f;
    request.lifeChange = -0.005f;
    request.sizeMin = particleSize;
    request.sizeMax = particleSize * 2.f;
    request.sizeGrowth = 0.001f;
    request.directionMin = 40.f;
    request.directionMax = 150.f;
    request.maxSpeed = 100.f;
    request.program = particleProgram;
    request.replacementProgram = particleOverlayProgram;
    request.texture = particleTexture;
    request.bodies = bodies;
    request.renders = manager;
    request.renderLayer = 0;
    request.particleBodyKind = particleBodyKind;
    request.particleCount = particleCount;
    request.cameraFlag = useCamera;
    // The particles follow the camera, or else take a copy of this entity's matrix.
    request.ownMatrix = !useCamera;
    if (!useCamera)
        matrixCopy(matrix, request.matrix);
    requestParticleEffect(request);
}

void renderMergeTransitionTextureEntity::draw()
{
    if (!program)
        return;
    const effectQuad::streams s = effectQuad::begin(program, matrix);
    drawFollowUp(s);
    effectQuad::bindTexture(program, "base_texture", 0, texture);
    const float uMin = texture ? texture->uMin : 0.f;
    const float uMax = texture ? texture->uMax : 1.f;
    const float vMin = texture ? texture->vMin : 0.f;
    const float vMax = texture ? texture->vMax : 1.f;
    float colours[16];
    effectQuad::fillColour(alpha, colours);
    float positions[12];
    float uvs[8];
    // Lower half: its top edge at the lower piece's position.
    const glm::vec2 lowerCentre(lowerPiecePosition.x, lowerPiecePosition.y - halfHeight / 2.f);
    effectQuad::corners(lowerCentre, width, halfHeight, 0.f, positions);
    // The lower quad shows vMin to middleV and the upper quad middleV to vMax, each halfHeight
    // tall.
    effectQuad::rectTexCoords(uMin, vMin, uMax, middleV, uvs);
    effectQuad::drawStrip(s, positions, uvs, colours);
    // Upper half: its bottom edge at the upper piece's position.
    const glm::vec2 upperCentre(upperPiecePosition.x, upperPiecePosition.y + halfHeight / 2.f);
    effectQuad::corners(upperCentre, width, halfHeight, 0.f, positions);
    effectQuad::rectTexCoords(uMin, middleV, uMax, vMax, uvs);
    effectQuad::drawStrip(s, positions, uvs, colours);
    effectQuad::end(s);
}
