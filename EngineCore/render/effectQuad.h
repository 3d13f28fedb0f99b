#pragma once
// Drawing aids the effect entities share: the program set-up every effect
// draw makes (position, texture-coordinate and colour streams, the entity's
// matrix, premultiplied blending) and quads in strip corner order: lower
// left, lower right, upper left, upper right.

#include "platform/gl/glHeaders.h"

#include "EngineCore/render/renderMatrix.h"
#include "EngineCore/render/shaderProgram.h"
#include "EngineCore/render/textureObject.h"

#include <glm/vec2.hpp>

class baseBody;
class basicDynamicBody;

namespace effectQuad {

// Attribute locations of "v_position" (3 floats), "v_texCoord" (2) and
// "v_color" (4); -1 for one the program lacks.
struct streams {
    GLint position = -1;
    GLint texCoord = -1;
    GLint colour = -1;
};

// Uses the program, enables the three streams, uploads the matrix as
// "v_mvpMatrix" and sets the blend function to (one, one minus source alpha).
streams begin(shaderProgram* program, const esMatrix& matrix, const char* texCoordName = "v_texCoord");
void end(const streams& s);
// Binds the texture on the unit and points the sampler at it; a null texture
// binds none.
void bindTexture(shaderProgram* program, const char* samplerName, int unit, const textureObject* texture);
// Points the streams at the arrays (client memory) and draws count vertices.
void drawArrays(const streams& s, GLenum mode, const float* positions, const float* texCoords, const float* colours,
                int count);
// Four vertices as a triangle strip.
void drawStrip(const streams& s, const float positions[12], const float texCoords[8], const float colours[16]);

// Corners of a w x h quad about the origin, turned by angle (radians,
// counter-clockwise) and moved to the centre; z for every corner.
void corners(const glm::vec2& centre, float w, float h, float angle, float out[12], float z = 0.f);
// The same from explicit corner offsets (strip order) before the turn.
void turnedCorners(const glm::vec2& centre, const glm::vec2 offsets[4], float angle, float out[12], float z = 0.f);
// (uMin, vMin), (uMax, vMin), (uMin, vMax), (uMax, vMax) of the texture's rectangle.
void rectTexCoords(const textureObject* texture, float out[8]);
void rectTexCoords(float uLow, float vLow, float uHigh, float vHigh, float out[8]);
// Premultiplied white of opacity a: (a, a, a, a) at each of count vertices.
void fillColour(float a, float* out, int count = 4);

// The body's centre (baseBody::getCenterPosition) and the angle of its first
// rigid body (radians; 0 without one).
void bodyPose(baseBody* body, glm::vec2& centre, float& angle);
// The body when it is a basicDynamicBody, else null.
basicDynamicBody* asDynamicBody(baseBody* body);
// The same, and a dynamic body's size replaces width and height.
basicDynamicBody* followDynamicBody(baseBody* body, float& width, float& height);
// The dynamic body's pose, else the given position and angle.
void centreAndAngle(basicDynamicBody* dynamicBody, const glm::vec2& position, float angle, glm::vec2& centre,
                    float& angleOut);
// The body's type code; 7 without a body.
int bodyTypeOf(baseBody* body);

} // namespace effectQuad
