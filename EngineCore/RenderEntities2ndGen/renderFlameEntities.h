#pragma once
// Flames drawn by programs that animate their textures: a chain of rippling
// quads from a body (or one quad stretched to a target), and a quad mixing
// three scrolling noise layers with a colour texture and a mask.

#include "EngineCore/render/renderBasicEntity.h"
#include "EngineCore/render/shaderProgram.h"
#include "EngineCore/render/textureObject.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstdint>

class basicDynamicBody;

class renderShaderFlameEntity : public renderBasicEntity {
public:
    // The body is required: the chain starts at it.
    renderShaderFlameEntity(baseBody* bodyIn, shaderProgram* programIn, textureObject* textureIn, float widthIn,
                            float heightIn);

    void draw() override;
    int getBodyType() override { return 7; }

    // The chain's start, the step between segment centres and the angle
    // (degrees) the segments are turned by.
    void computeChain(glm::vec2& start, glm::vec2& step, float& angleDegrees);
    // Corners of segment i (strip order, z 0) for that chain.
    void segmentCorners(int i, const glm::vec2& start, const glm::vec2& step, float angleDegrees,
                        float out[12]) const;

    shaderProgram* program;
    textureObject* texture;
    float alpha = 0.5f;
    glm::vec2 waveMagnitude = glm::vec2(0.1f);
    glm::vec2 waveFrequency = glm::vec2(100.f);
    glm::vec2 phaseMultiplier = glm::vec2(2.f);
    glm::vec2 waveNumber = glm::vec2(1.f);
    glm::vec4 colour = glm::vec4(1.f);
    float time = 0.f;
    float timeStep = 0.05f;
    float segmentSpacing = 1.f;
    int32_t segmentCount = 8;
    float width;
    float height;
    // Start of the chain relative to the body, turned with the angle.
    glm::vec2 offset = glm::vec2(0.f);
    // degrees
    float angle = 0.f;
    bool targetMode = false;
    glm::vec2 targetPoint = glm::vec2(0.f);
    // Clear: the angle is negated and a mirrored body turns the flame round.
    bool absoluteAngle = false;
};

class renderNoiseFlameEntity : public renderBasicEntity {
public:
    renderNoiseFlameEntity(baseBody* bodyIn, shaderProgram* programIn, textureObject* colourTextureIn,
                           textureObject* baseTextureIn, textureObject* maskTextureIn, float widthIn, float heightIn);

    void update(renderManager* managerIn) override;
    void draw() override;
    int getBodyType() override { return 7; }

    shaderProgram* program;
    textureObject* colourTexture;
    textureObject* baseTexture;
    textureObject* maskTexture;
    glm::vec2 colourTextureScale = glm::vec2(1.f);
    glm::vec2 distortion[3] = {glm::vec2(0.05f), glm::vec2(0.06f), glm::vec2(0.09f)};
    float distortionScale = 3.f;
    float distortionBias = 0.5f;
    float scrollTimes[3] = {0.f, 0.f, 0.f};
    float scrollSpeeds[3] = {0.05f, 0.01f, 0.025f};
    glm::vec4 colour = glm::vec4(1.f);
    // Low corner, high corner of each noise layer's texture coordinates.
    glm::vec4 layerRects[3] = {glm::vec4(0.f, 0.f, 1.f, 1.f), glm::vec4(0.f, 0.f, 2.f, 2.f),
                               glm::vec4(0.f, 0.f, 4.f, 4.f)};
    glm::vec2 position = glm::vec2(0.f);
    float width;
    float height;
    basicDynamicBody* dynamicBody = nullptr;
    // radians
    float angle = 0.f;
    float angularSpeed = 0.f;
    bool mirrored = false;
};
