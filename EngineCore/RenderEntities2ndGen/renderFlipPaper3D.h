#pragma once
// A square page drawn as a grid mesh that curls up and over like a turning
// page. The flip parameter runs from -0.6 (flat on one side) to 0.7 (flat on
// the other); the curl is a cubic Bezier profile swept along x.

#include "EngineCore/render/gridMesh.h"
#include "EngineCore/render/renderBasicEntity.h"
#include "EngineCore/render/shaderProgram.h"
#include "EngineCore/render/textureObject.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <memory>
#include <vector>

class glBufferObject;

class renderFlipPaper3D : public renderBasicEntity {
public:
    // Needs a current GL context: builds the page grid and its buffers.
    renderFlipPaper3D(shaderProgram* programIn, textureObject* textureIn, float halfSize, float pageLengthIn);
    ~renderFlipPaper3D() override;

    // Copies the profile into the position buffer (not the base update).
    void update(renderManager* managerIn) override;
    void draw() override;
    int getBodyType() override { return 7; }

    void setFlip(float t);
    void createPageMesh(float halfSize);
    void resetCurve();
    static float* vertexAddress(int row, int column, float* vertices);
    static void setVertex(int row, int column, const glm::vec3& point, float* vertices);

    shaderProgram* program;
    textureObject* texture;
    // Added to the entity's matrix when drawing.
    glm::vec3 position = glm::vec3(0.f);
    // Grid rows and columns, and profile points.
    int sampleCount = 50;
    gridMesh pageGrid;
    std::unique_ptr<glBufferObject> positionBuffer;
    std::unique_ptr<glBufferObject> colourBuffer;
    std::unique_ptr<glBufferObject> texCoordBuffer;
    std::unique_ptr<glBufferObject> indexBuffer;
    float pageLength;
    glm::vec2 baseControlPoints[4];
    glm::vec2 controlPoints[4];
    float angleOffsets[3] = {0.6f, 0.5f, 0.3f};
    std::vector<glm::vec2> profile;
    bool mirror = false;
};
