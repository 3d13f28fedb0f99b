/*
 * Draws two kinds of flame quad through the effectQuad helpers, each draw bracketed by
 * effectQuad::begin and effectQuad::end. The shader flame advances its time on every draw and
 * uploads its colour and wave uniforms. computeChain then fixes one start point and step for the
 * frame, and segmentCorners places each of segmentCount quads along that chain, or stretches them
 * to targetPoint. The noise flame advances its three scroll times and its angle in update. Its
 * draw binds three textures and feeds four extra texture-coordinate streams alongside the mask
 * coordinates into a single strip.
 */
#include "EngineCore/RenderEntities2ndGen/renderFlameEntities.h"

#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/physics/baseBody.h"
#include "EngineCore/render/effectQuad.h"

#include <glm/geometric.hpp>

namespace {

// Scales v to length 1, but returns it unchanged when its length is below single-precision
// epsilon, so a zero offset gives a zero step instead of a division by zero.
glm::vec2 unitOrSelf(const glm::vec2& v)
{
    const float length = glm::length(v);
    return length < 1.1920929e-7f ? v : v / length;
}

// Scroll times restart after this much, keeping them small for the shader.
constexpr float kScrollWrap = 200.f;

} // namespace

// ---- Shader flame ---------------------------------------------------------------------

renderShaderFlameEntity::renderShaderFlameEntity(baseBody* bodyIn, shaderProgram* programIn, textureObject* textureIn,
                                                 float widthIn, float heightIn)
    : renderBasicEntity(bodyIn), program(programIn), texture(textureIn), width(widthIn), height(heightIn)
{
}

// With no body the chain starts at the origin. Example: offset (3,4), angle 0, segmentSpacing 2
// gives start = body centre + (3,4) and step (1.2,1.6). A zero offset gives a zero step, so every
// segment sits on the start.
void renderShaderFlameEntity::computeChain(glm::vec2& start, glm::vec2& step, float& angleDegrees)
{
    const glm::vec2 bodyPosition = body ? body->getCenterPosition() : glm::vec2(0.f);
    float a = absoluteAngle ? angle : -angle;
    glm::vec2 turned = rotateVec2(offset, degreesToRadians(a));
    // Mirroring applies only to a body-relative angle: the offset's y is flipped and the flame is
    // turned a further half turn.
    if (body && body->mirrored && !absoluteAngle) {
        a += 180.f;
        turned = rotateVec2(glm::vec2(offset.x, -offset.y), degreesToRadians(a));
    }
    start = bodyPosition + turned;
    step = unitOrSelf(turned) * segmentSpacing;
    angleDegrees = a;
}

// In target mode i, step and angle are ignored, and every segment gets the same quad. Example:
// start (0,0), target (10,0), height 2 gives v=(2,0), p=(0,2) and corners
// (0,2),(10,2),(0,-2),(10,-2), so the band is 2*height thick. If the target equals the start, all
// four corners collapse onto it.
void renderShaderFlameEntity::segmentCorners(int i, const glm::vec2& start, const glm::vec2& step,
                                             float angleDegrees, float out[12]) const
{
    if (targetMode) {
        const glm::vec2 v = unitOrSelf(targetPoint - start) * height;
        const glm::vec2 p(-v.y, v.x);
        const glm::vec2 quad[4] = {start + p, targetPoint + p, start - p, targetPoint - p};
        for (int k = 0; k < 4; ++k) {
            out[k * 3] = quad[k].x;
            out[k * 3 + 1] = quad[k].y;
            out[k * 3 + 2] = 0.f;
        }
        return;
    }
    // Segment i is centred i steps from the start; the angle is in degrees here and is converted
    // to radians for effectQuad.
    effectQuad::corners(start + float(i) * step, width, height, degreesToRadians(angleDegrees), out);
}

void renderShaderFlameEntity::draw()
{
    // Time advances before the program check, so the animation clock runs even while nothing is
    // drawn.
    time += timeStep;
    if (!program)
        return;
    const effectQuad::streams s = effectQuad::begin(program, matrix);
    effectQuad::bindTexture(program, "base_texture", 0, texture);
    // All four components are scaled, so the default white colour with alpha 0.5 uploads
    // (0.5,0.5,0.5,0.5).
    const glm::vec4 c = colour * alpha;
    glUniform4f(program->getUniformLocation("p_color"), c.r, c.g, c.b, c.a);
    glUniform1f(program->getUniformLocation("base_time"), time);
    glUniform2f(program->getUniformLocation("wave_mag"), waveMagnitude.x, waveMagnitude.y);
    glUniform2f(program->getUniformLocation("wave_freq"), waveFrequency.x, waveFrequency.y);
    glUniform2f(program->getUniformLocation("phase_mult"), phaseMultiplier.x, phaseMultiplier.y);
    glUniform2f(program->getUniformLocation("wave_number"), waveNumber.x, waveNumber.y);
    glm::vec2 start;
    glm::vec2 step;
    float a = 0.f;
    computeChain(start, step, a);
    float uvs[8];
    effectQuad::rectTexCoords(texture, uvs);
    // The program takes its colour from "p_color"; the colour stream is unused.
    float colours[16];
    effectQuad::fillColour(1.f, colours);
    float positions[12];
    // A segmentCount of zero or less draws nothing; each segment is its own strip with the same
    // texture coordinates.
    for (int i = 0; i < segmentCount; ++i) {
        segmentCorners(i, start, step, a, positions);
        effectQuad::drawStrip(s, positions, uvs, colours);
    }
    effectQuad::end(s);
}

// ---- Noise flame -----------------------------------------------------------------------

renderNoiseFlameEntity::renderNoiseFlameEntity(baseBody* bodyIn, shaderProgram* programIn,
                                               textureObject* colourTextureIn, textureObject* baseTextureIn,
                                               textureObject* maskTextureIn, float widthIn, float heightIn)
    : renderBasicEntity(bodyIn), program(programIn), colourTexture(colourTextureIn), baseTexture(baseTextureIn),
      maskTexture(maskTextureIn), width(widthIn), height(heightIn)
{
    // dynamicBody may stay null; draw then uses the position and angle fields directly.
    dynamicBody = effectQuad::followDynamicBody(bodyIn, width, height);
}

// Each scroll time grows by its speed once per update and drops back to 0 only after exceeding
// kScrollWrap; at the default speed of 0.05 that takes roughly 4000 updates.
void renderNoiseFlameEntity::update(renderManager* managerIn)
{
    for (int k = 0; k < 3; ++k) {
        scrollTimes[k] += scrollSpeeds[k];
        if (scrollTimes[k] > kScrollWrap)
            scrollTimes[k] = 0.f;
    }
    angle += angularSpeed;
    renderBasicEntity::update(managerIn);
}

void renderNoiseFlameEntity::draw()
{
    if (!program)
        return;
    // Extra locations are -1 when the program lacks that attribute; those streams are skipped
    // below. Their order matches coords[0..3].
    const effectQuad::streams s = effectQuad::begin(program, matrix, "v_maskTextureCoord");
    static const char* const layerNames[3] = {"v_textureCoord1", "v_textureCoord2", "v_textureCoord3"};
    GLint extra[4] = {program->getAttribLocation("v_colorTextureCoord"), program->getAttribLocation(layerNames[0]),
                      program->getAttribLocation(layerNames[1]), program->getAttribLocation(layerNames[2])};
    effectQuad::bindTexture(program, "color_texture", 0, colourTexture);
    effectQuad::bindTexture(program, "base_texture", 1, baseTexture);
    effectQuad::bindTexture(program, "mask_texture", 2, maskTexture);
    static const char* const timeNames[3] = {"scroll_time1", "scroll_time2", "scroll_time3"};
    static const char* const distortionNames[3] = {"distortion1", "distortion2", "distortion3"};
    for (int k = 0; k < 3; ++k) {
        glUniform1f(program->getUniformLocation(timeNames[k]), scrollTimes[k]);
        glUniform2f(program->getUniformLocation(distortionNames[k]), distortion[k].x, distortion[k].y);
    }
    glUniform1f(program->getUniformLocation("distortionScale"), distortionScale);
    glUniform1f(program->getUniformLocation("distortionBias"), distortionBias);

    glm::vec2 centre = position;
    float a = angle;
    if (dynamicBody)
        effectQuad::bodyPose(dynamicBody, centre, a);
    // Negating the x offsets swaps the left and right corners, flipping the texture horizontally.
    const float mx = mirrored ? -1.f : 1.f;
    const glm::vec2 offsets[4] = {{-width / 2.f * mx, -height / 2.f},
                                  {width / 2.f * mx, -height / 2.f},
                                  {-width / 2.f * mx, height / 2.f},
                                  {width / 2.f * mx, height / 2.f}};
    float positions[12];
    effectQuad::turnedCorners(centre, offsets, a, positions);
    float maskUVs[8];
    effectQuad::rectTexCoords(maskTexture, maskUVs);
    float coords[4][8];
    // Even entries are u and odd entries are v, so k % 2 picks the matching scale; a scale of
    // (2,1) doubles only u.
    for (int k = 0; k < 8; ++k)
        coords[0][k] = maskUVs[k] * colourTextureScale[k % 2];
    for (int layer = 0; layer < 3; ++layer) {
        const glm::vec4& r = layerRects[layer];
        effectQuad::rectTexCoords(r.x, r.y, r.z, r.w, coords[layer + 1]);
    }
    // These attributes point at stack arrays and are disabled again after drawStrip, so no later
    // draw reads pointers that have gone out of scope.
    for (int k = 0; k < 4; ++k) {
        if (extra[k] < 0)
            continue;
        glEnableVertexAttribArray(static_cast<GLuint>(extra[k]));
        glVertexAttribPointer(static_cast<GLuint>(extra[k]), 2, GL_FLOAT, GL_FALSE, 0, coords[k]);
    }
    float colours[16];
    // Unlike the shader flame, this program gets its colour per vertex, so the same colour is
    // copied to all four vertices.
    for (int k = 0; k < 4; ++k)
        for (int c = 0; c < 4; ++c)
            colours[k * 4 + c] = colour[c];
    effectQuad::drawStrip(s, positions, maskUVs, colours);
    for (GLint location : extra)
        if (location >= 0)
            glDisableVertexAttribArray(static_cast<GLuint>(location));
    effectQuad::end(s);
}
