#pragma once
// A stroke through control points: drawn as lines of the given width, or,
// once buildStripBuffers has run, as a textured strip kept in GL buffers.

#include "EngineCore/render/glBufferObject.h"
#include "EngineCore/render/renderBasicEntity.h"
#include "platform/gl/glHeaders.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <memory>
#include <vector>

class shaderProgram;
class textureObject;

class renderCurveEntity : public renderBasicEntity {
public:
    // Neither is owned.
    renderCurveEntity(shaderProgram* shaderIn, textureObject* textureIn);
    ~renderCurveEntity() override;

    // Nothing without control points.
    void draw() override;
    int getBodyType() override { return 7; }

    // Stores the width; the per-point arrays are reallocated only when the
    // point count changes.
    void setControlPoints(const std::vector<glm::vec2>& points, float widthIn);
    void clearControlPoints();
    // Throws std::out_of_range past the end.
    const glm::vec2& getControlPoint(size_t index) const { return controlPoints.at(index); }
    // (0, 0) without control points.
    glm::vec2 getLastPoint() const;
    void setPointAlphas(const std::vector<float>& alphas) { pointAlphas = alphas; }
    // Builds the strip and keeps it in three GL buffers; the draw uses them from then on.
    void buildStripBuffers();
    // Adds delta to every v of the strip, wrapped into -50 .. 50.
    void scrollStripUVs(float delta);
    // The strip's vertex count in the shared strip buffers (0 when not built).
    int buildStrip();

    // optional alpha multiplier per point (used when one per point)
    std::vector<float> pointAlphas;
    shaderProgram* shader;
    // used instead when set, with the ambient and environment uniforms
    shaderProgram* lightingShader = nullptr;
    textureObject* texture;
    float alpha = 1.f;
    // strip half-width and line width
    float width = 1.f;
    std::vector<glm::vec2> controlPoints;
    std::unique_ptr<float[]> xValues;
    std::unique_ptr<float[]> yValues;
    std::unique_ptr<float[]> widths;
    std::unique_ptr<glBufferObject> positionBuffer;
    std::unique_ptr<glBufferObject> colourBuffer;
    std::unique_ptr<glBufferObject> uvBuffer;
    int bufferVertexCount = 0;
    // build down to a baseline instead of a mirrored strip
    bool baselineMode = false;
    float baselineY = 0.f;
    glm::vec3 ambientColour{0.f, 0.f, 0.f};
    float enviroFraction = 0.f;
    glm::vec3 enviroColour{0.f, 0.f, 0.f};
    // added to the v coordinates of side A and side B
    float vShiftA = 0.f;
    float vShiftB = 0.f;
    float z = 0.1f;
    // offsets vertically instead of along the normals
    bool vertical = false;

private:
    // the point count of the per-point arrays
    size_t arrayCount = 0;
    std::vector<float> lineVertices;
    std::vector<float> lineUVs;
    std::vector<float> lineColours;
};
