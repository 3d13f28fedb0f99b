#pragma once
// A textured quad seen through a mask texture laid over a fixed rectangle of
// the world: each corner also carries its place inside that rectangle.

#include "EngineCore/render/renderBasicTextureEntity.h"

#include <glm/vec2.hpp>

class renderMaskTextureEntity : public renderBasicTextureEntity {
public:
    renderMaskTextureEntity(baseBody* bodyIn, shaderProgram* programIn, textureObject* textureIn,
                            shaderProgram* maskProgramIn, textureObject* maskTextureIn);
    ~renderMaskTextureEntity() override;

    void draw() override;
    // World units; set before the first draw.
    void setMaskBounds(const glm::vec2& minimum, const glm::vec2& maximum);
    // Mask coordinates of the four corners (strip order), as the next draw gives them.
    void computeMaskCoords(float out[8]);

    shaderProgram* maskProgram;
    textureObject* maskTexture;
    glm::vec2 maskMin = glm::vec2(0.f);
    glm::vec2 maskMax = glm::vec2(1.f);
};
