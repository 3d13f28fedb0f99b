/*
 * Draws a page as a kPageSamples-square grid mesh whose rows are lifted onto a 2D curve.
 * resetCurve lays four base points along y, and setFlip turns them into a cubic Bezier by flip
 * amount t, sampling it into profile. update then writes each profile point into one grid row of
 * the mapped position buffer. draw binds that buffer with the static colour, texture-coordinate
 * and index buffers and renders one indexed strip with depth testing. The constructor must run the
 * mesh, curve and flip steps in that order, since each uses the previous one's output.
 */
#include "EngineCore/RenderEntities2ndGen/renderFlipPaper3D.h"

#include "EngineCore/RenderEntities2ndGen/colourVertexDraw.h"
#include "EngineCore/animation/Spline_Object.h"
#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/render/glBufferObject.h"

#include <glm/geometric.hpp>

#include <algorithm>

namespace {

// Used both as the grid size and as the row stride in vertexAddress, so the grid's column count
// must equal it.
constexpr int kPageSamples = 50;

glm::vec2 unitOrSelf(const glm::vec2& v)
{
    const float length = glm::length(v);
    return length < 1.1920929e-7f ? v : v / length;
}

// The cubic at count equally spaced parameters from 0 to 1.
void sampleCubicBezier(const glm::vec2 control[4], int count, std::vector<glm::vec2>& out)
{
    const float xs[4] = {control[0].x, control[1].x, control[2].x, control[3].x};
    const float ys[4] = {control[0].y, control[1].y, control[2].y, control[3].y};
    Spline_Object curve(xs, ys, 4);
    out.resize(size_t(count));
    for (int i = 0; i < count; ++i)
        curve.getPoint(out[size_t(i)].x, out[size_t(i)].y, count > 1 ? float(i) / float(count - 1) : 0.f);
}

} // namespace

renderFlipPaper3D::renderFlipPaper3D(shaderProgram* programIn, textureObject* textureIn, float halfSize,
                                     float pageLengthIn)
    : renderBasicEntity(nullptr), program(programIn), texture(textureIn), pageLength(pageLengthIn)
{
    createPageMesh(halfSize);
    resetCurve();
    setFlip(0.f);
}

// Only the grid needs explicit freeing; the unique_ptrs release the buffers.
renderFlipPaper3D::~renderFlipPaper3D()
{
    freeGridMesh(pageGrid);
}

// Positions use GL_STREAM_DRAW because update rewrites them; the other buffers never change after
// this. Colours are opaque white, four floats per vertex. The uint16_t indices match
// GL_UNSIGNED_SHORT in draw.
void renderFlipPaper3D::createPageMesh(float halfSize)
{
    generateGridPlane(kPageSamples, kPageSamples, pageGrid, halfSize);
    const std::vector<float> uvs = planeTexCoords(pageGrid, halfSize);
    const std::vector<float> colours(size_t(pageGrid.vertexCount) * 4, 1.f);
    positionBuffer = std::make_unique<glBufferObject>(GL_ARRAY_BUFFER, pageGrid.points.data(),
                                                      pageGrid.points.size() * sizeof(float), GL_STREAM_DRAW);
    colourBuffer = std::make_unique<glBufferObject>(GL_ARRAY_BUFFER, colours.data(), colours.size() * sizeof(float),
                                                    GL_STREAM_DRAW);
    texCoordBuffer = std::make_unique<glBufferObject>(GL_ARRAY_BUFFER, uvs.data(), uvs.size() * sizeof(float),
                                                      GL_STATIC_DRAW);
    indexBuffer = std::make_unique<glBufferObject>(GL_ELEMENT_ARRAY_BUFFER, pageGrid.indices.data(),
                                                   pageGrid.indices.size() * sizeof(uint16_t), GL_STATIC_DRAW);
}

// With pageLength 30, b is 20 and the points lie at y = 0, 20, 40, 60.
void renderFlipPaper3D::resetCurve()
{
    const float b = pageLength * 2.f / 3.f;
    for (int k = 0; k < 4; ++k)
        baseControlPoints[k] = glm::vec2(0.f, b * float(k));
}

// Each leg's angle is clamped to ±90 degrees. For t=0 the offsets give 18, 0 and -36 degrees. At
// t=-0.6 all three clamp to -90, and at t=0.7 all clamp to 90.
void renderFlipPaper3D::setFlip(float t)
{
    float angles[3];
    for (int k = 0; k < 3; ++k)
        angles[k] = degreesToRadians(clampFloat((angleOffsets[k] + t) * 180.f - 90.f, -90.f, 90.f));
    // d is 2/9 of pageLength, making the legs b (3d), 2d and 3d long. Only the first leg takes its
    // length from the base points.
    const float d = pageLength * 2.f / 3.f / 3.f;
    const glm::vec2* p = baseControlPoints;
    controlPoints[0] = p[0];
    controlPoints[1] = rotateVec2(p[1] - p[0], angles[0]);
    controlPoints[2] = controlPoints[1] + rotateVec2(unitOrSelf(p[2] - p[0]), angles[1]) * (2.f * d);
    controlPoints[3] = controlPoints[2] + rotateVec2(unitOrSelf(p[3] - p[0]), angles[2]) * (3.f * d);
    sampleCubicBezier(controlPoints, sampleCount, profile);
    // Reflects each profile point about pageLength/2, so x=0 maps to pageLength.
    if (mirror)
        for (glm::vec2& point : profile)
            point.x = pageLength - point.x;
}

// Row-major with three floats per vertex; the stride is kPageSamples, not pageGrid.columns.
float* renderFlipPaper3D::vertexAddress(int row, int column, float* vertices)
{
    return vertices + size_t(row * kPageSamples + column) * 3;
}

void renderFlipPaper3D::setVertex(int row, int column, const glm::vec3& point, float* vertices)
{
    float* v = vertexAddress(row, column, vertices);
    v[0] = point.x;
    v[1] = point.y;
    v[2] = point.z;
}

// Each grid row gets one profile point: x stays the grid's, while the profile's x and y become the
// vertex's y and z, curling the page about the x axis. If mapping fails, nothing is written, but
// the buffer is still unbound.
void renderFlipPaper3D::update(renderManager* managerIn)
{
    if (!positionBuffer || pageGrid.points.empty())
        return;
    positionBuffer->bind();
    auto* vertices = static_cast<float*>(glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY));
    if (vertices) {
        // If the profile is shorter than the grid, the remaining rows keep their previous
        // positions.
        const int rows = std::min(pageGrid.rows, int(profile.size()));
        for (int i = 0; i < rows; ++i) {
            for (int j = 0; j < pageGrid.columns; ++j) {
                // The mapping is write-only: x comes from the grid.
                const float x = pageGrid.points[size_t(i * pageGrid.columns + j) * 3];
                setVertex(i, j, glm::vec3(x, profile[size_t(i)].x, profile[size_t(i)].y), vertices);
            }
        }
        glUnmapBuffer(GL_ARRAY_BUFFER);
    }
    positionBuffer->unbind();
}

void renderFlipPaper3D::draw()
{
    if (!program || !positionBuffer)
        return;
    // Depth testing is enabled only for this draw and switched off at the end, so later entities
    // do not inherit it.
    glEnable(GL_DEPTH_TEST);
    esMatrix placed;
    matrixCopy(matrix, placed);
    // Translating a copy leaves the entity's own matrix unchanged.
    matrixTranslate(placed, position.x, position.y, position.z);
    colourVertexAttribs attribs;
    if (beginColourVertexDraw(program, placed, texture, attribs)) {
        const struct {
            GLint location;
            const glBufferObject* buffer;
            GLint size;
        } streams[3] = {{attribs.colour, colourBuffer.get(), 4},
                        {attribs.position, positionBuffer.get(), 3},
                        {attribs.texCoord, texCoordBuffer.get(), 2}};
        for (const auto& stream : streams) {
            if (stream.location < 0)
                continue;
            stream.buffer->bind();
            glVertexAttribPointer(static_cast<GLuint>(stream.location), stream.size, GL_FLOAT, GL_FALSE, 0, nullptr);
        }
        indexBuffer->bind();
        // With an index buffer bound, the null pointer is an offset of 0 into it.
        glDrawElements(GL_TRIANGLE_STRIP, pageGrid.indexCount, GL_UNSIGNED_SHORT, nullptr);
        indexBuffer->unbind();
        // An array buffer left bound would make later client-side vertex pointers be read as
        // buffer offsets.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        endColourVertexDraw(attribs);
    }
    glDisable(GL_DEPTH_TEST);
}
