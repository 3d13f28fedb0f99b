#pragma once
// Transitions that count drawn frames: a texture grows (scale transition) or
// slides in as two halves (merge transition), holds, then fades out while an
// optional follow-up texture grows and fades behind it. Once faded they ask
// to be removed.

#include "EngineCore/render/effectQuad.h"
#include "EngineCore/render/renderBasicEntity.h"
#include "EngineCore/render/shaderProgram.h"
#include "EngineCore/render/textureObject.h"

#include <glm/vec2.hpp>

#include <memory>

class bodyManager;
class forceManager;

// What both transitions share: the hold, fade and follow-up rules.
class renderTransitionEntity : public renderBasicEntity {
public:
    renderTransitionEntity(shaderProgram* programIn, textureObject* textureIn);
    ~renderTransitionEntity() override;

    int getBodyType() override { return 7; }
    // Sets the follow-up texture and its rates; its alpha starts at 1.
    void setFollowUp(textureObject* next, float growthRate, float alphaFactor);

    shaderProgram* program;
    textureObject* texture;
    // Size of the main quad (at scale 1).
    float width = 0.f;
    float height = 0.f;
    glm::vec2 centre = glm::vec2(0.f);
    // Frames after the entrance before fading starts.
    float holdFrames = 15.f;
    // Frames since the entrance ended.
    float frameCounter = 0.f;
    float alpha = 1.f;
    float alphaStep = -0.1f;
    bool removeWhenFaded = true;
    textureObject* nextTexture = nullptr;
    float nextGrowthRate = 0.f;
    float nextAlphaFactor = 0.f;
    float nextWidth = 0.f;
    float nextHeight = 0.f;
    float nextAlpha = 1.f;

protected:
    // One frame after the entrance: fade after the hold, grow the follow-up.
    void stepHoldAndFade();
    // Flags removal once faded, then the base update.
    void finishUpdate(renderManager* managerIn);
    // The follow-up quad, when there is one, with the main texture's rectangle.
    void drawFollowUp(const effectQuad::streams& s);
};

class renderScaleTransitionTextureEntity : public renderTransitionEntity {
public:
    renderScaleTransitionTextureEntity(shaderProgram* programIn, textureObject* textureIn);

    void update(renderManager* managerIn) override;
    void draw() override;
    void startScaleTo(textureObject* next, float growthRate, float alphaFactor)
    {
        setFollowUp(next, growthRate, alphaFactor);
    }

    float scale = 1.f;
    float growStep = 0.f;
    float growFrames = 0.f;
    float growCounter = 0.f;
};

class renderMergeTransitionTextureEntity : public renderTransitionEntity {
public:
    renderMergeTransitionTextureEntity(shaderProgram* programIn, textureObject* textureIn);
    ~renderMergeTransitionTextureEntity() override;

    void update(renderManager* managerIn) override;
    void draw() override;
    // The pieces start at the two points and reach the centre after frames updates.
    void startMerge(const glm::vec2& lowerStart, const glm::vec2& upperStart, float frames);
    void setFollowUpTexture(textureObject* next, float growthRate, float alphaFactor)
    {
        setFollowUp(next, growthRate, alphaFactor);
    }
    void setupDust(textureObject* particleTextureIn, shaderProgram* particleProgramIn,
                   shaderProgram* particleOverlayProgramIn, int particleCountIn, float particleSizeIn,
                   bodyManager* bodiesIn, int particleBodyKindIn);
    // Asks the particle effect factory for a puff of dust at the point.
    void raiseDust(const glm::vec2& point);

    // Height of each half.
    float halfHeight = 0.f;
    // Where the texture is split.
    float middleV = 0.5f;
    // Top edge of the lower half and bottom edge of the upper half, at their centres.
    glm::vec2 lowerPiecePosition = glm::vec2(0.f);
    glm::vec2 upperPiecePosition = glm::vec2(0.f);
    glm::vec2 lowerPieceVelocity = glm::vec2(0.f);
    glm::vec2 upperPieceVelocity = glm::vec2(0.f);
    float mergeFrames = 0.f;
    float mergeCounter = 0.f;
    // Handed to the dust; a constant (0, -400).
    std::unique_ptr<forceManager> forces;
    textureObject* particleTexture = nullptr;
    shaderProgram* particleProgram = nullptr;
    shaderProgram* particleOverlayProgram = nullptr;
    int particleCount = 0;
    int particleBodyKind = 0;
    float particleSize = 0.f;
    bodyManager* bodies = nullptr;
};
