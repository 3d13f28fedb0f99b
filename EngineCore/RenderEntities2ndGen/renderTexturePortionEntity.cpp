/*
 * Draws a list of quads that each show one named portion of an atlas texture. Units are held as
 * raw pointers that the entity never deletes; they are added, removed and read by index through
 * the inline accessors. draw binds the atlas once, looks up each unit's portion by name on every
 * draw, and draws an unrotated quad at the unit's centre at the shared depth. Each quad's alpha is
 * the unit's alpha times the entity's.
 */
#include "EngineCore/RenderEntities2ndGen/renderTexturePortionEntity.h"

#include "EngineCore/render/effectQuad.h"

#include <algorithm>

renderTexturePortionUnit::renderTexturePortionUnit(const glm::vec2& positionIn, const std::string& portionNameIn,
                                                   float widthIn, float heightIn)
    : position(positionIn), portionName(portionNameIn), width(widthIn), height(heightIn)
{
}

renderTexturePortionEntity::renderTexturePortionEntity(shaderProgram* programIn, textureObject* textureIn,
                                                       texturePortionHolder* holderIn)
    : renderBasicEntity(nullptr), program(programIn), texture(textureIn), portionHolder(holderIn)
{
}

renderTexturePortionEntity::~renderTexturePortionEntity() = default;

int renderTexturePortionEntity::getBodyType()
{
    return effectQuad::bodyTypeOf(body);
}

void renderTexturePortionEntity::removeUnit(renderTexturePortionUnit* unit)
{
    // Erase-remove drops every entry equal to the pointer; a pointer that is not in the list
    // changes nothing.
    units.erase(std::remove(units.begin(), units.end(), unit), units.end());
}

void renderTexturePortionEntity::removeUnitAt(int index)
{
    if (index < 0 || size_t(index) >= units.size())
        return;
    units.erase(units.begin() + index);
}

void renderTexturePortionEntity::draw()
{
    // Nothing is drawn at zero or negative alpha, or without a program or a portion holder.
    if (alpha <= 0.f || !program || !portionHolder)
        return;
    const effectQuad::streams s = effectQuad::begin(program, matrix);
    // When the flag is off the uniform is not set, so the program keeps whatever ambient colour it
    // last had.
    if (ambientFlag)
        glUniform3f(program->getUniformLocation("p_ambient_color"), ambientColour.r, ambientColour.g,
                    ambientColour.b);
    effectQuad::bindTexture(program, "base_texture", 0, texture);
    for (const renderTexturePortionUnit* unit : units) {
        // The lookup is by name on every draw, so a portion added to the holder later shows up
        // without any change here.
        const texturePortion* portion = portionHolder->getPortion(unit->portionName);
        if (!portion)
            continue;
        float positions[12];
        effectQuad::corners(unit->position, unit->width, unit->height, 0.f, positions, depth);
        // The quad's lower edge shows the portion's end V.
        float uvs[8];
        effectQuad::rectTexCoords(portion->startU, portion->endV, portion->endU, portion->startV, uvs);
        float colours[16];
        // Example: a unit at 0.5 in an entity at 0.8 is drawn at 0.4.
        effectQuad::fillColour(unit->alpha * alpha, colours);
        effectQuad::drawStrip(s, positions, uvs, colours);
    }
    effectQuad::end(s);
}
