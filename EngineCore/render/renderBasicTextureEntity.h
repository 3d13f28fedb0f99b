#pragma once
// One texture on a quad: following a dynamic body (its size, centre and
// angle), placed freely by position, angle and size, or spanned over four
// explicit corners. Premultiplied tint and opacity; a hit test over the
// turned rectangle enlarged by the pick margin.

#include "EngineCore/render/lightingSettings.h"
#include "EngineCore/render/renderBasicEntity.h"
#include "EngineCore/render/shaderProgram.h"
#include "EngineCore/render/textureObject.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <vector>

class basicDynamicBody;

class renderBasicTextureEntity : public renderBasicEntity {
public:
    // The texture is required; program and texture are not owned.
    renderBasicTextureEntity(baseBody* bodyIn, shaderProgram* programIn, textureObject* textureIn);
    ~renderBasicTextureEntity() override;

    void draw() override;
    int getBodyType() override;
    bool containsPoint(const glm::vec2& point) override;

    void setColor(float r, float g, float b) { tint = glm::vec3(r, g, b); }
    void setTexture(textureObject* textureIn) { texture = textureIn; }
    // Stretches the quad from the first point to the second, thickness high.
    void setFromTwoPoints(const glm::vec2& first, const glm::vec2& second, float thickness);
    // The centre and angle (radians) the quad is drawn at.
    void getCentreAndAngle(glm::vec2& centre, float& angleOut);
    // Fills cornerPositions (strip order) from the body, the fields or corners.
    void computeCorners();

    float width = 20.f;
    float height = 20.f;
    shaderProgram* program;
    textureObject* texture;
    basicDynamicBody* dynamicBody = nullptr;
    glm::vec2 position = glm::vec2(0.f);
    float alpha = 1.f;
    // radians
    float angle = 0.f;
    bool disableBlending = false;
    glm::vec3 tint = glm::vec3(1.f);
    float cornerPositions[12] = {};
    // Lit when enabled with a normal program and map: drawn with the full
    // program (the normal program when there is none) and every map it has.
    lightingSettings lighting;
    // Exactly eight floats: the four corner points used instead of the rectangle.
    std::vector<float> corners;
    bool linearFiltering = true;
};
