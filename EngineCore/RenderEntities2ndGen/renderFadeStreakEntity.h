#pragma once
// A trail of points drawn as a strip whose points fade out a little every update.

#include "EngineCore/render/renderBasicEntity.h"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <vector>

class shaderProgram;
class textureObject;

class renderFadeStreakEntity : public renderBasicEntity {
public:
    static constexpr int maxTrailPoints = 300;

    // Neither is owned.
    renderFadeStreakEntity(shaderProgram* shaderIn, textureObject* textureIn);

    // Every point's alpha moves the fade factor's fraction towards 0; with
    // removeWhenFaded set the entity removes itself once all have faded.
    void update(renderManager* managerIn) override;
    void draw() override;
    int getBodyType() override { return 7; }

    // Dropped when the trail already holds maxTrailPoints.
    void addPoint(float x, float y, float widthIn, float alphaIn);
    // Every point's alpha at most 0.025 (true without points).
    bool isFaded() const;

    textureObject* texture;
    bool removeWhenFaded = false;
    // x, y, width, alpha
    std::vector<glm::vec4> trailPoints;
    shaderProgram* shader;
    float fadeFactor = 0.2f;
    float scratchX[maxTrailPoints];
    float scratchY[maxTrailPoints];
    float scratchWidth[maxTrailPoints];
    glm::vec3 colour{1.f, 1.f, 1.f};
};
