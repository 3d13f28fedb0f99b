/*
 * Draws a textured disc or pie slice as a triangle fan. The fan lies on a unit circle built once
 * in the constructor and is scaled to width and height, rotated and moved to the centre on each
 * draw. fillFraction sets, through fanVertexCount, how many rim points the fan uses. The centre
 * and angle come from getCentreAndAngle, which is given the followed dynamic body along with the
 * entity's own position and angle.
 */
#include "EngineCore/RenderEntities2ndGen/renderCircleFanEntity.h"

#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/physics/baseBody.h"
#include "EngineCore/render/effectQuad.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kRimPoints = 30;

} // namespace

renderCircleFanEntity::renderCircleFanEntity(baseBody* bodyIn, shaderProgram* shaderIn, textureObject* textureIn)
    : renderBasicEntity(bodyIn), shader(shaderIn), texture(textureIn)
{
    dynamicBody = effectQuad::followDynamicBody(bodyIn, width, height);
    // Vertex 0 is the fan's centre; the rim points follow from index 1.
    vertices[0] = vertices[1] = vertices[2] = 0.f;
    uvs[0] = uvs[1] = 0.5f;
    for (int k = 0; k < kRimPoints; ++k) {
        // 29 steps of 360/29 degrees: the last rim point meets the first.
        const float theta = degreesToRadians(float(k) * 360.f / 29.f);
        float* v = &vertices[(k + 1) * 3];
        v[0] = std::cos(theta);
        v[1] = std::sin(theta);
        v[2] = 0.f;
        // The texture's 0..1 square is mapped onto the unit circle, with the centre at (0.5, 0.5)
        // and the rim touching the square's edges.
        uvs[(k + 1) * 2] = 0.5f + 0.5f * std::cos(theta);
        uvs[(k + 1) * 2 + 1] = 0.5f + 0.5f * std::sin(theta);
    }
    effectQuad::fillColour(alpha, colours, kRimPoints + 1);
}

int renderCircleFanEntity::getBodyType()
{
    return effectQuad::bodyTypeOf(body);
}

int renderCircleFanEntity::fanVertexCount() const
{
    // The count is the centre plus fillFraction's share of the 30 rim points, truncated. Example:
    // 0.5 gives int(16) = 16, and 0.05 gives int(2.5) = 2. Two or fewer vertices form no triangle,
    // so the result is 0. Values above 1 are capped at 31.
    const int count = static_cast<int>(fillFraction * float(kRimPoints) + 1.f);
    return count <= 2 ? 0 : std::min(count, kRimPoints + 1);
}

void renderCircleFanEntity::getCentreAndAngle(glm::vec2& centre, float& angleOut)
{
    effectQuad::centreAndAngle(dynamicBody, position, angle, centre, angleOut);
}

void renderCircleFanEntity::draw()
{
    const int count = fanVertexCount();
    if (count == 0 || !shader)
        return;
    if (opaque)
        glDisable(GL_BLEND);
    // The colours are refilled on every draw so that changes to alpha show.
    effectQuad::fillColour(alpha, colours, kRimPoints + 1);
    glm::vec2 centre;
    float a = 0.f;
    getCentreAndAngle(centre, a);
    esMatrix model;
    matrixLoadIdentity(model);
    matrixTranslate(model, centre.x, centre.y, 0.f);
    matrixRotate(model, radiansToDegrees(a), 0.f, 0.f, 1.f);
    // Half the width and height are used because the unit circle spans 2 across.
    matrixScale(model, width / 2.f, height / 2.f, 1.f);
    esMatrix mvp;
    // The model transform is combined with the entity's matrix into the single matrix the shader
    // receives.
    matrixMultiply(mvp, model, matrix);
    const effectQuad::streams s = effectQuad::begin(shader, mvp);
    effectQuad::bindTexture(shader, "base_texture", 0, texture);
    effectQuad::drawArrays(s, GL_TRIANGLE_FAN, vertices, uvs, colours, count);
    effectQuad::end(s);
    if (opaque)
        glEnable(GL_BLEND);
}

bool renderCircleFanEntity::containsPoint(const glm::vec2& point)
{
    glm::vec2 centre;
    float a = 0.f;
    getCentreAndAngle(centre, a);
    return centre.x - width / 2.f <= point.x && point.x <= centre.x + width / 2.f &&
           centre.y - height / 2.f <= point.y && point.y <= centre.y + height / 2.f;
}
