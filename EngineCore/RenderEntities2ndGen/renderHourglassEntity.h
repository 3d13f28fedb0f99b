#pragma once
// An hourglass: a frame texture over two sand textures whose visible parts
// follow the level, the fraction of sand still in the upper bulb.

#include "EngineCore/render/renderBasicEntity.h"
#include "EngineCore/render/shaderProgram.h"
#include "EngineCore/render/textureObject.h"

#include <glm/vec2.hpp>

class renderHourglassEntity : public renderBasicEntity {
public:
    renderHourglassEntity(shaderProgram* frameProgramIn, shaderProgram* sandProgramIn, textureObject* frameTextureIn,
                          textureObject* upperSandTextureIn, textureObject* lowerSandTextureIn);
    ~renderHourglassEntity() override;

    void draw() override;
    // Always the overlay layer, whatever renderLayer holds.
    int getRenderLayer() override { return 2; }
    int getBodyType() override { return 20; }

    void drawFrame();
    void drawSand();
    // Corners (strip order) and texture coordinates of the upper or lower sand quad.
    void computeSandQuad(bool upper, float positions[12], float texCoords[8]) const;

    shaderProgram* frameProgram;
    shaderProgram* sandProgram;
    textureObject* frameTexture;
    textureObject* upperSandTexture;
    textureObject* lowerSandTexture;
    glm::vec2 centre = glm::vec2(0.f);
    float width = 0.f;
    float height = 0.f;
    // radians
    float angle = 0.f;
    // 1: the upper bulb is full; 0: empty.
    float level = 1.f;
};
