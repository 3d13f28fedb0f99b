/*
 * Shared draw helpers built in three steps: begin builds the program when needed and binds it with
 * the matrix and texture unit 0, the array step points the enabled attributes at client arrays,
 * and end undoes what effectQuad::begin set. The three calls must come in this order.
 * drawColourVertices runs them all around one glDrawArrays call.
 */
#include "EngineCore/RenderEntities2ndGen/colourVertexDraw.h"

#include "EngineCore/render/shaderProgram.h"
#include "EngineCore/render/textureObject.h"

namespace {
void pointIfPresent(GLint location, int size, const float* data)
{
    // Skips an attribute the program lacks (location -1) or an array that is null. Stride 0 means
    // tightly packed floats.
    if (location >= 0 && data)
        glVertexAttribPointer(static_cast<GLuint>(location), size, GL_FLOAT, GL_FALSE, 0, data);
}
} // namespace

bool beginColourVertexDraw(shaderProgram* program, const esMatrix& matrix, const textureObject* texture,
                           colourVertexAttribs& attribs)
{
    if (!program)
        return false;
    // Builds the program lazily; a programId of 0 afterwards means no usable program, and the
    // function returns before anything is bound.
    program->buildIfNeeded();
    if (program->programId == 0)
        return false;
    attribs = effectQuad::begin(program, matrix);
    effectQuad::bindTexture(program, "base_texture", 0, texture);
    return true;
}

void setColourVertexArrays(const colourVertexAttribs& attribs, const float* positions, const float* texCoords,
                           const float* colours)
{
    pointIfPresent(attribs.position, 3, positions);
    pointIfPresent(attribs.texCoord, 2, texCoords);
    pointIfPresent(attribs.colour, 4, colours);
}

void endColourVertexDraw(const colourVertexAttribs& attribs)
{
    effectQuad::end(attribs);
}

void drawColourVertices(shaderProgram* program, const esMatrix& matrix, const textureObject* texture, GLenum mode,
                        const float* positions, const float* texCoords, const float* colours, int count)
{
    // A count of 0 or less returns before the program is built or bound.
    if (count <= 0)
        return;
    colourVertexAttribs attribs;
    if (!beginColourVertexDraw(program, matrix, texture, attribs))
        return;
    setColourVertexArrays(attribs, positions, texCoords, colours);
    glDrawArrays(mode, 0, count);
    endColourVertexDraw(attribs);
}
