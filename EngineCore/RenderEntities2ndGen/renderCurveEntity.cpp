/*
 * Keeps a curve's control points both as a vector and as parallel x, y and width arrays, which
 * setControlPoints fills and every build reads. Until buildStripBuffers runs, draw renders GL
 * lines between neighbouring points. After it, draw binds three GL buffers holding a strip, built
 * by buildStrip in the shared strip buffers with optional v shifts and per-point alphas.
 * scrollStripUVs edits the UV buffer in place, so it does nothing before a strip is built.
 * clearControlPoints frees the arrays without touching the GL buffers, and draw then stops because
 * xValues is null.
 */
#include "EngineCore/RenderEntities2ndGen/renderCurveEntity.h"

#include "EngineCore/RenderEntities2ndGen/colourVertexDraw.h"
#include "EngineCore/RenderEntities2ndGen/stripGeometry.h"
#include "EngineCore/render/shaderProgram.h"
#include "EngineCore/render/textureObject.h"

#include <algorithm>

renderCurveEntity::renderCurveEntity(shaderProgram* shaderIn, textureObject* textureIn)
    : renderBasicEntity(nullptr), shader(shaderIn), texture(textureIn)
{
    typeName = "Curve";
    renderLayer = 0;
}

renderCurveEntity::~renderCurveEntity() = default;

void renderCurveEntity::setControlPoints(const std::vector<glm::vec2>& points, float widthIn)
{
    width = widthIn;
    // The arrays are reallocated when the count changes or after clearControlPoints has freed
    // them. The address check skips copying when the entity's own controlPoints is passed in.
    if (points.size() != arrayCount || !xValues) {
        if (&points != &controlPoints)
            controlPoints = points;
        arrayCount = controlPoints.size();
        xValues = std::make_unique<float[]>(arrayCount);
        yValues = std::make_unique<float[]>(arrayCount);
        widths = std::make_unique<float[]>(arrayCount);
    } else if (&points != &controlPoints) {
        controlPoints = points;
    }
    for (size_t i = 0; i < arrayCount; ++i) {
        xValues[i] = controlPoints[i].x;
        yValues[i] = controlPoints[i].y;
        // Every point gets the same width, so the strip's width is uniform along the curve.
        widths[i] = width;
    }
}

void renderCurveEntity::clearControlPoints()
{
    xValues.reset();
    yValues.reset();
    widths.reset();
    arrayCount = 0;
    controlPoints.clear();
}

glm::vec2 renderCurveEntity::getLastPoint() const
{
    return controlPoints.empty() ? glm::vec2(0.f) : controlPoints.back();
}

int renderCurveEntity::buildStrip()
{
    const int n = static_cast<int>(arrayCount);
    // With fewer than two points there is no strip, and buildStripBuffers then creates no buffers.
    if (n < 2 || !xValues)
        return 0;
    float* positions = getStripPositionBuffer();
    float* uvs = getStripUVBuffer();
    const stripUVRect rect = stripUVRectOf(texture);
    int vertexCount = 0;
    if (baselineMode)
        buildStripToBaseline(xValues.get(), yValues.get(), n, widths.get(), positions, uvs, z, baselineY, rect,
                             vertexCount, false, false, vertical);
    else
        ::buildStrip(xValues.get(), yValues.get(), n, widths.get(), positions, uvs, z, rect, vertexCount, false,
                     false, vertical);
    // Each point yields two vertices, side A then side B, so the UVs hold u, v, u, v per point.
    // Index i * 4 + 1 is side A's v and i * 4 + 3 is side B's.
    const int points = vertexCount / 2;
    if (vShiftA != 0.f || vShiftB != 0.f) {
        for (int i = 0; i < points; ++i) {
            uvs[i * 4 + 1] += vShiftA;
            uvs[i * 4 + 3] += vShiftB;
        }
    }
    float* colours = fillStripColours(vertexCount, alpha, alpha, alpha, alpha);
    // Per-point alphas apply only when there is exactly one per control point. All eight colour
    // floats of a point's two RGBA vertices get alpha times its value, so the colour channels dim
    // along with the alpha.
    if (pointAlphas.size() == arrayCount) {
        for (int i = 0; i < points; ++i) {
            const float a = alpha * pointAlphas[static_cast<size_t>(i)];
            std::fill(colours + i * 8, colours + i * 8 + 8, a);
        }
    }
    return vertexCount;
}

void renderCurveEntity::buildStripBuffers()
{
    // The old buffers are released first, so a build with no vertices leaves none and draw goes
    // back to lines.
    positionBuffer.reset();
    colourBuffer.reset();
    uvBuffer.reset();
    bufferVertexCount = 0;
    const int count = buildStrip();
    if (count == 0)
        return;
    const size_t vertices = static_cast<size_t>(count);
    positionBuffer = std::make_unique<glBufferObject>(GL_ARRAY_BUFFER, getStripPositionBuffer(),
                                                      vertices * 3 * sizeof(float), GL_STATIC_DRAW);
    colourBuffer = std::make_unique<glBufferObject>(GL_ARRAY_BUFFER, getStripColourBuffer(),
                                                    vertices * 4 * sizeof(float), GL_STATIC_DRAW);
    // The UV buffer is the one scrollStripUVs maps and rewrites; it is created with
    // GL_STREAM_DRAW, while positions and colours use GL_STATIC_DRAW.
    uvBuffer = std::make_unique<glBufferObject>(GL_ARRAY_BUFFER, getStripUVBuffer(), vertices * 2 * sizeof(float),
                                                GL_STREAM_DRAW);
    bufferVertexCount = count;
}

void renderCurveEntity::scrollStripUVs(float delta)
{
    if (!uvBuffer || bufferVertexCount == 0)
        return;
    uvBuffer->bind();
    auto* uvs = static_cast<float*>(glMapBuffer(GL_ARRAY_BUFFER, GL_READ_WRITE));
    if (uvs) {
        // u, v of side A then of side B per strip point
        for (int i = 0; i < bufferVertexCount; ++i) {
            float& v = uvs[i * 2 + 1];
            v += delta;
            // Example: v = 49.8 with delta 0.5 gives 50.3, which wraps to 0.3.
            if (v > 50.f)
                v -= 50.f;
            else if (v < -50.f)
                v += 50.f;
        }
        glUnmapBuffer(GL_ARRAY_BUFFER);
    }
    // Unbinding keeps later client-memory attribute set-up from being read as offsets into this
    // buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void renderCurveEntity::draw()
{
    if (controlPoints.empty() || !xValues)
        return;
    // The lighting shader replaces the plain one, and only it receives the ambient and environment
    // uniforms.
    shaderProgram* program = lightingShader ? lightingShader : shader;
    colourVertexAttribs attribs;
    if (!beginColourVertexDraw(program, matrix, texture, attribs))
        return;
    if (lightingShader) {
        glUniform3f(program->getUniformLocation("p_ambient_color"), ambientColour.r, ambientColour.g, ambientColour.b);
        glUniform1f(program->getUniformLocation("p_enviro_fraction"), enviroFraction);
        glUniform3f(program->getUniformLocation("p_enviro_color"), enviroColour.r, enviroColour.g, enviroColour.b);
    }
    // Strip path: the attributes are read from the GL buffers instead of client memory.
    if (bufferVertexCount > 0 && positionBuffer) {
        const struct {
            GLint location;
            const glBufferObject* buffer;
            int size;
        } bindings[] = {{attribs.colour, colourBuffer.get(), 4},
                        {attribs.position, positionBuffer.get(), 3},
                        {attribs.texCoord, uvBuffer.get(), 2}};
        for (const auto& b : bindings) {
            // A negative location means the shader has no such active attribute, so it is skipped.
            if (b.location < 0)
                continue;
            b.buffer->bind();
            // With a buffer bound, the null pointer is an offset of 0 into that buffer.
            glVertexAttribPointer(static_cast<GLuint>(b.location), b.size, GL_FLOAT, GL_FALSE, 0, nullptr);
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, bufferVertexCount);
        endColourVertexDraw(attribs);
        return;
    }
    // Line mode: one segment per neighbouring pair, u along the curve.
    const size_t n = arrayCount;
    if (n >= 2) {
        // Each of the n - 1 segments has its own two vertices, so four points give 6 vertices.
        const size_t count = 2 * (n - 1);
        lineVertices.resize(count * 3);
        lineUVs.resize(count * 2);
        lineColours.assign(count * 4, alpha);
        for (size_t i = 1; i < n; ++i) {
            float* v = &lineVertices[(i - 1) * 6];
            v[0] = xValues[i - 1];
            v[1] = yValues[i - 1];
            v[2] = z;
            v[3] = xValues[i];
            v[4] = yValues[i];
            v[5] = z;
            float* t = &lineUVs[(i - 1) * 4];
            // u runs as i / n, so with n = 4 the segments span 0..0.25, 0.25..0.5 and 0.5..0.75.
            // The v coordinate stays at the texture's middle row.
            t[0] = static_cast<float>(i - 1) / static_cast<float>(n);
            t[1] = 0.5f;
            t[2] = static_cast<float>(i) / static_cast<float>(n);
            t[3] = 0.5f;
        }
        // Lines use the same width field that the strip uses for its half-width.
        glLineWidth(width);
        setColourVertexArrays(attribs, lineVertices.data(), lineUVs.data(), lineColours.data());
        glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(count));
    }
    // Runs even when a single point drew nothing, pairing the begin above.
    endColourVertexDraw(attribs);
}
