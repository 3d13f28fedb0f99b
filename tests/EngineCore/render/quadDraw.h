#pragma once
// One textured, coloured quad drawn with client-side arrays through a program
// with the engine's attribute and uniform names; shared by the render tests'
// quad entities and the render benchmark.

#include "platform/gl/glHeaders.h"

#include "EngineCore/render/renderMatrix.h"
#include "EngineCore/render/shaderProgram.h"

namespace rendertest {

// positions: four (x, y, z) corners in strip order; colours: four RGBA.
inline void drawTexturedQuad(shaderProgram* program, GLuint textureId, const esMatrix& matrix,
                             const float positions[12], const float colours[16])
{
    static const float uvs[8] = {0.f, 0.f, 1.f, 0.f, 0.f, 1.f, 1.f, 1.f};
    const GLint pos = program->getAttribLocation("v_position");
    const GLint uv = program->getAttribLocation("v_texCoord");
    const GLint col = program->getAttribLocation("v_color");
    glUseProgram(program->programId);
    glUniformMatrix4fv(program->getUniformLocation("v_mvpMatrix"), 1, GL_FALSE, &matrix.m[0][0]);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, textureId);
    glUniform1i(program->getUniformLocation("base_texture"), 0);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(static_cast<GLuint>(pos));
    glEnableVertexAttribArray(static_cast<GLuint>(uv));
    glEnableVertexAttribArray(static_cast<GLuint>(col));
    glVertexAttribPointer(static_cast<GLuint>(pos), 3, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(static_cast<GLuint>(uv), 2, GL_FLOAT, GL_FALSE, 0, uvs);
    glVertexAttribPointer(static_cast<GLuint>(col), 4, GL_FLOAT, GL_FALSE, 0, colours);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableVertexAttribArray(static_cast<GLuint>(pos));
    glDisableVertexAttribArray(static_cast<GLuint>(uv));
    glDisableVertexAttribArray(static_cast<GLuint>(col));
}

} // namespace rendertest
