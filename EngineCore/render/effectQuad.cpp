/*
 * Shared GL steps for effect draws. begin makes the program current, looks up its three attribute
 * streams and enables those it has. drawArrays or drawStrip then feed client-memory arrays to
 * those streams, and end disables the same streams. So begin and end must pair around the draws
 * and use the streams that begin returned. The geometry helpers fill position and texture arrays
 * in strip corner order, and the body helpers read a body's pose and size for effects that follow
 * it.
 */
#include "EngineCore/render/effectQuad.h"

#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/physics/baseBody.h"

#include <box2d/box2d.h>

namespace effectQuad {

streams begin(shaderProgram* program, const esMatrix& matrix, const char* texCoordName)
{
    streams s;
    // The program is built first so that the attribute and uniform lookups below query a built
    // program.
    program->buildIfNeeded();
    s.position = program->getAttribLocation("v_position");
    s.texCoord = program->getAttribLocation(texCoordName);
    s.colour = program->getAttribLocation("v_color");
    glUseProgram(program->programId);
    // Client-side arrays: no buffer object may be bound while they are given.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    for (GLint location : {s.position, s.texCoord, s.colour})
        if (location >= 0)
            glEnableVertexAttribArray(static_cast<GLuint>(location));
    glUniformMatrix4fv(program->getUniformLocation("v_mvpMatrix"), 1, GL_FALSE, &matrix.m[0][0]);
    // Colours are taken as premultiplied by alpha, which is how fillColour makes them.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    return s;
}

void end(const streams& s)
{
    for (GLint location : {s.position, s.texCoord, s.colour})
        if (location >= 0)
            glDisableVertexAttribArray(static_cast<GLuint>(location));
}

void bindTexture(shaderProgram* program, const char* samplerName, int unit, const textureObject* texture)
{
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, texture ? texture->textureId : 0);
    glUniform1i(program->getUniformLocation(samplerName), unit);
    // Unit 0 is made active again so that later texture binds elsewhere land on the default unit.
    glActiveTexture(GL_TEXTURE0);
}

void drawArrays(const streams& s, GLenum mode, const float* positions, const float* texCoords, const float* colours,
                int count)
{
    if (count <= 0)
        return;
    // A stream the program lacks is skipped, so its array may be null.
    if (s.position >= 0)
        glVertexAttribPointer(static_cast<GLuint>(s.position), 3, GL_FLOAT, GL_FALSE, 0, positions);
    if (s.texCoord >= 0)
        glVertexAttribPointer(static_cast<GLuint>(s.texCoord), 2, GL_FLOAT, GL_FALSE, 0, texCoords);
    if (s.colour >= 0)
        glVertexAttribPointer(static_cast<GLuint>(s.colour), 4, GL_FLOAT, GL_FALSE, 0, colours);
    glDrawArrays(mode, 0, count);
}

void drawStrip(const streams& s, const float positions[12], const float texCoords[8], const float colours[16])
{
    drawArrays(s, GL_TRIANGLE_STRIP, positions, texCoords, colours, 4);
}

void turnedCorners(const glm::vec2& centre, const glm::vec2 offsets[4], float angle, float out[12], float z)
{
    for (int k = 0; k < 4; ++k) {
        // Each offset is turned about the origin before it moves to the centre; the output is
        // three floats per corner, 12 in all.
        const glm::vec2 p = centre + rotateVec2(offsets[k], angle);
        out[k * 3] = p.x;
        out[k * 3 + 1] = p.y;
        out[k * 3 + 2] = z;
    }
}

void corners(const glm::vec2& centre, float w, float h, float angle, float out[12], float z)
{
    // Strip order, e.g. w 4 and h 2 give (-2, -1), (2, -1), (-2, 1), (2, 1) before the turn.
    const glm::vec2 offsets[4] = {{-w / 2.f, -h / 2.f}, {w / 2.f, -h / 2.f}, {-w / 2.f, h / 2.f}, {w / 2.f, h / 2.f}};
    turnedCorners(centre, offsets, angle, out, z);
}

void rectTexCoords(float uLow, float vLow, float uHigh, float vHigh, float out[8])
{
    const float uv[8] = {uLow, vLow, uHigh, vLow, uLow, vHigh, uHigh, vHigh};
    for (int k = 0; k < 8; ++k)
        out[k] = uv[k];
}

void rectTexCoords(const textureObject* texture, float out[8])
{
    if (!texture) {
        // Without a texture, the whole 0 to 1 range is used on both axes.
        rectTexCoords(0.f, 0.f, 1.f, 1.f, out);
        return;
    }
    rectTexCoords(texture->uMin, texture->vMin, texture->uMax, texture->vMax, out);
}

void fillColour(float a, float* out, int count)
{
    // out must hold count * 4 floats, 16 for the default quad.
    for (int k = 0; k < count * 4; ++k)
        out[k] = a;
}

void bodyPose(baseBody* body, glm::vec2& centre, float& angle)
{
    centre = body->getCenterPosition();
    angle = body->simBodies.empty() ? 0.f : body->simBodies[0]->GetAngle();
}

basicDynamicBody* asDynamicBody(baseBody* body)
{
    return dynamic_cast<basicDynamicBody*>(body);
}

basicDynamicBody* followDynamicBody(baseBody* body, float& width, float& height)
{
    basicDynamicBody* dynamicBody = asDynamicBody(body);
    // When the body is not dynamic, width and height keep the values the caller passed in.
    if (dynamicBody) {
        width = dynamicBody->getWidth();
        height = dynamicBody->getHeight();
    }
    return dynamicBody;
}

void centreAndAngle(basicDynamicBody* dynamicBody, const glm::vec2& position, float angle, glm::vec2& centre,
                    float& angleOut)
{
    if (dynamicBody) {
        bodyPose(dynamicBody, centre, angleOut);
        return;
    }
    centre = position;
    angleOut = angle;
}

int bodyTypeOf(baseBody* body)
{
    return body ? body->getBodyKind() : 7;
}

} // namespace effectQuad
