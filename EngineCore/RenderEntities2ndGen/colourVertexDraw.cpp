#include "EngineCore/RenderEntities2ndGen/colourVertexDraw.h"

#include "EngineCore/render/shaderProgram.h"
#include "EngineCore/render/textureObject.h"

namespace {
void enableIfPresent(GLint location)
{
    if (location >= 0)
        glEnableVertexAttribArray(static_cast<GLuint>(location));
}

void disableIfPresent(GLint location)
{
    if (location >= 0)
        glDisableVertexAttribArray(static_cast<GLuint>(location));
}

void pointIfPresent(GLint location, int size, const float* data)
{
    if (location >= 0 && data)
        glVertexAttribPointer(static_cast<GLuint>(location), size, GL_FLOAT, GL_FALSE, 0, data);
}
} // namespace

bool beginColourVertexDraw(shaderProgram* program, const esMatrix& matrix, const textureObject* texture,
                           colourVertexAttribs& attribs)
{
    if (!program)
        return false;
    program->buildIfNeeded();
    if (program->programId == 0)
        return false;
    glUseProgram(program->programId);
    attribs.position = program->getAttribLocation("v_position");
    attribs.texCoord = program->getAttribLocation("v_texCoord");
    attribs.colour = program->getAttribLocation("v_color");
    enableIfPresent(attribs.position);
    enableIfPresent(attribs.texCoord);
    enableIfPresent(attribs.colour);
    glUniformMatrix4fv(program->getUniformLocation("v_mvpMatrix"), 1, GL_FALSE, &matrix.m[0][0]);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture ? texture->textureId : 0);
    glUniform1i(program->getUniformLocation("base_texture"), 0);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // client-side arrays: no buffer object may be bound
    glBindBuffer(GL_ARRAY_BUFFER, 0);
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
    disableIfPresent(attribs.position);
    disableIfPresent(attribs.texCoord);
    disableIfPresent(attribs.colour);
}

void drawColourVertices(shaderProgram* program, const esMatrix& matrix, const textureObject* texture, GLenum mode,
                        const float* positions, const float* texCoords, const float* colours, int count)
{
    if (count <= 0)
        return;
    colourVertexAttribs attribs;
    if (!beginColourVertexDraw(program, matrix, texture, attribs))
        return;
    setColourVertexArrays(attribs, positions, texCoords, colours);
    glDrawArrays(mode, 0, count);
    endColourVertexDraw(attribs);
}
