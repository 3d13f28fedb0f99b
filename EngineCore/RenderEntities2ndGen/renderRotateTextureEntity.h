#pragma once
// A spinning texture that leaves a trail of fading, still-spinning copies.
// It animates in its draw; its update is the textured quad's.

#include "EngineCore/render/renderBasicTextureEntity.h"

#include <glm/vec2.hpp>

#include <vector>

struct rotateTrailEntry {
    glm::vec2 centre = glm::vec2(0.f);
    float angle = 0.f;
    float angularStep = 0.f;
    float alpha = 0.f;
};

class renderRotateTextureEntity : public renderBasicTextureEntity {
public:
    renderRotateTextureEntity(baseBody* bodyIn, shaderProgram* programIn, textureObject* textureIn);
    ~renderRotateTextureEntity() override;

    void draw() override;

    // Oldest first.
    std::vector<rotateTrailEntry> trail;
    float trailAlphaStep = -0.1f;
    int trailLimit = 20;
    // radians per draw
    float angularStep;
    float rotationAngle = 0.f;
};
