#pragma once
// A textured disc, or a pie-shaped part of it, drawn as a triangle fan of a
// centre and 30 rim points. Follows a dynamic body when given one.

#include "EngineCore/render/renderBasicEntity.h"
#include "EngineCore/render/shaderProgram.h"
#include "EngineCore/render/textureObject.h"

#include <glm/vec2.hpp>

class basicDynamicBody;

class renderCircleFanEntity : public renderBasicEntity {
public:
    renderCircleFanEntity(baseBody* bodyIn, shaderProgram* shaderIn, textureObject* textureIn);

    void draw() override;
    int getBodyType() override;
    // Inside the disc's bounding box, edges included.
    bool containsPoint(const glm::vec2& point) override;

    // Vertices the next draw gives the fan: 0 when the fill leaves no triangle.
    int fanVertexCount() const;
    void getCentreAndAngle(glm::vec2& centre, float& angleOut);

    float width = 20.f;
    float height = 20.f;
    shaderProgram* shader;
    textureObject* texture;
    basicDynamicBody* dynamicBody = nullptr;
    glm::vec2 position = glm::vec2(0.f);
    float alpha = 1.f;
    // radians
    float angle = 0.f;
    bool opaque = false;
    // Part of the circle drawn, counter-clockwise from the +x axis.
    float fillFraction = 1.f;
    // Unit circle: the centre, then 30 rim points (the last closes the ring).
    float vertices[31 * 3];
    float colours[31 * 4];
    float uvs[31 * 2];
};
