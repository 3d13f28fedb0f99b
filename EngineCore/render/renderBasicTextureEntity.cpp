/*
 * Positions, hit-tests and draws a single textured quad. computeCorners takes the corners from the
 * explicit list or from getCentreAndAngle and the size, and containsPoint uses the same centre and
 * angle. draw picks the lit or plain program, binds the texture and emits one coloured strip.
 */
#include "EngineCore/render/renderBasicTextureEntity.h"

#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/physics/baseBody.h"
#include "EngineCore/render/effectQuad.h"

#include <cmath>

renderBasicTextureEntity::renderBasicTextureEntity(baseBody* bodyIn, shaderProgram* programIn,
                                                   textureObject* textureIn)
    : renderBasicEntity(bodyIn), program(programIn), texture(textureIn)
{
    typeName = "BasicTexture";
    dynamicBody = effectQuad::followDynamicBody(bodyIn, width, height);
}

renderBasicTextureEntity::~renderBasicTextureEntity() = default;

int renderBasicTextureEntity::getBodyType()
{
    return effectQuad::bodyTypeOf(body);
}

void renderBasicTextureEntity::setFromTwoPoints(const glm::vec2& first, const glm::vec2& second, float thickness)
{
    const glm::vec2 d = second - first;
    const float length = vec2Length(d);
    position = (first + second) * 0.5f;
    // A zero-length span keeps the raw difference, so atan2(0, 0) gives angle 0 instead of
    // dividing by zero. Example: (0, 0) to (10, 0) with thickness 2 gives centre (5, 0), angle 0,
    // 10 wide and 2 high.
    const glm::vec2 unit = length < 1.1920929e-7f ? d : d / length;
    angle = std::atan2(unit.y, unit.x);
    width = length;
    height = thickness;
}

void renderBasicTextureEntity::getCentreAndAngle(glm::vec2& centre, float& angleOut)
{
    effectQuad::centreAndAngle(dynamicBody, position, angle, centre, angleOut);
}

void renderBasicTextureEntity::computeCorners()
{
    // Any other corner count, including an empty list, falls back to the rectangle; z is always 0.
    if (corners.size() == 8) {
        for (int k = 0; k < 4; ++k) {
            cornerPositions[k * 3] = corners[size_t(k) * 2];
            cornerPositions[k * 3 + 1] = corners[size_t(k) * 2 + 1];
            cornerPositions[k * 3 + 2] = 0.f;
        }
        return;
    }
    glm::vec2 centre;
    float a = 0.f;
    getCentreAndAngle(centre, a);
    effectQuad::corners(centre, width, height, a, cornerPositions);
}

void renderBasicTextureEntity::draw()
{
    if (alpha <= 0.f || !program || !texture)
        return;
    // Blending is turned off only for this quad and switched back on before end.
    if (disableBlending)
        glDisable(GL_BLEND);
    computeCorners();
    const bool lit = lighting.choosePath() != lightingPath::unlit;
    shaderProgram* drawProgram = program;
    // With no full program the normal-mapped one is used.
    if (lit)
        drawProgram = lighting.fullProgram ? lighting.fullProgram : lighting.normalProgram;
    const effectQuad::streams s = effectQuad::begin(drawProgram, matrix);
    effectQuad::bindTexture(drawProgram, "base_texture", 0, texture);
    if (lit) {
        applyLightingUniforms(lighting, drawProgram,
                              lighting.fullProgram ? lightingPath::fullyLit : lightingPath::normalLit);
    } else {
        // Filtering is set only on the unlit path.
        const GLint filter = linearFiltering ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    }
    float uvs[8];
    effectQuad::rectTexCoords(texture, uvs);
    float colours[16];
    // Colours are premultiplied: tint (1, 0.5, 0) at alpha 0.5 gives (0.5, 0.25, 0, 0.5) on all
    // four corners.
    for (int k = 0; k < 4; ++k) {
        colours[k * 4] = tint.r * alpha;
        colours[k * 4 + 1] = tint.g * alpha;
        colours[k * 4 + 2] = tint.b * alpha;
        colours[k * 4 + 3] = alpha;
    }
    effectQuad::drawStrip(s, cornerPositions, uvs, colours);
    if (disableBlending)
        glEnable(GL_BLEND);
    effectQuad::end(s);
}

bool renderBasicTextureEntity::containsPoint(const glm::vec2& point)
{
    glm::vec2 centre;
    float a = 0.f;
    getCentreAndAngle(centre, a);
    const glm::vec2 local = rotateVec2(point - centre, -a);
    // The default margin 0.2 gives m = 0.7, so a 20-wide quad accepts local x from -14 to 14
    // instead of its own half-width of 10.
    const float m = pickMargin + 0.5f;
    return -width * m <= local.x && local.x <= width * m && -height * m <= local.y && local.y <= height * m;
}
