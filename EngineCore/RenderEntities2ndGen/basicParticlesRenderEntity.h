#pragma once
// Draws the particles of one particle body as textured, coloured quads that
// follow each particle's size and angle: one strip, one draw call. Optional
// per-corner wobble, culling to the camera view, a lit path with a normal
// texture and a replacement program.

#include "EngineCore/RenderEntities2ndGen/particleQuads.h"
#include "EngineCore/render/renderBasicEntity.h"

#include <glm/vec3.hpp>

#include <vector>

class basicParticlesBody;
class shaderProgram;
class textureObject;

class basicParticlesRenderEntity : public renderBasicEntity {
public:
    // Texture and program are not owned. Without a texture the entity reports
    // the error and draws nothing.
    basicParticlesRenderEntity(basicParticlesBody* particleBodyIn, textureObject* textureIn, shaderProgram* programIn,
                               float spriteWidthIn, float spriteHeightIn);
    ~basicParticlesRenderEntity() override;

    void draw() override;
    // The body's kind; 7 without a body.
    int getBodyType() override;

    // One wobble item per particle: corners 0 and 1 still, corners 2 and 3
    // the given amplitude; phases random whole numbers in [phaseMin, phaseMax).
    void setupWobble(const glm::vec2& amplitude, int phaseMin, int phaseMax, float frequency);
    // modelMatrix x matrix with ownTransform, else matrix.
    esMatrix getDrawMatrix() const;
    // The vertex count of the last draw.
    int getLastVertexCount() const { return lastVertexCount; }

    basicParticlesBody* particleBody;
    textureObject* texture;
    // lit path only
    textureObject* normalTexture = nullptr;
    // quad width and height per unit of particle size
    float spriteWidth;
    float spriteHeight;
    // each particle's texture rectangle is the frame of its age
    bool animatedTexture = false;
    particleVisibleList visibleParticles;
    std::vector<particleWobble> wobble;
    shaderProgram* program;
    // used when the normal texture is set too
    shaderProgram* litProgram = nullptr;
    // used instead of the others when set, with "base_time"
    shaderProgram* replacementProgram = nullptr;
    // z of every vertex
    float depth = 0.f;
    // multiplied by each particle's life
    glm::vec3 colour{1.f, 1.f, 1.f};
    glm::vec3 specularColour{1.f, 1.f, 1.f};
    float ambientFactor = 0.4f;
    float specularPower = 5.f;
    // light and eye positions of the lit path, in the particles' coordinates
    glm::vec3 lightPosition{0.f, 0.f, 100.f};
    glm::vec3 eyePosition{0.f, 0.f, 100.f};
    // false: blending is off while the entity draws
    bool blending = true;
    bool ownTransform = false;
    esMatrix modelMatrix;
    particleQuadBuffers vertices;

private:
    int lastVertexCount = 0;
};
