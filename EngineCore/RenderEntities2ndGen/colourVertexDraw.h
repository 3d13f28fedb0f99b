#pragma once
// The draw set-up the text, strip and particle entities share: a program with
// the attributes "v_position" (3 floats), "v_texCoord" (2 floats) and
// "v_color" (4 floats), the matrix as "v_mvpMatrix", the texture on unit 0 as
// "base_texture" and premultiplied blending (one, one minus source alpha).
// Vertices come from client-side arrays.

#include "platform/gl/glHeaders.h"

#include "EngineCore/render/effectQuad.h"
#include "EngineCore/render/renderMatrix.h"

class shaderProgram;
class textureObject;

// The effect entities' streams; -1 for an attribute the program lacks.
using colourVertexAttribs = effectQuad::streams;

// Binds the program and texture and enables the attribute arrays the program
// has. False (and nothing bound) when the program is missing or not built.
bool beginColourVertexDraw(shaderProgram* program, const esMatrix& matrix, const textureObject* texture,
                           colourVertexAttribs& attribs);
// Points the enabled attributes at the arrays (3, 2 and 4 floats a vertex).
void setColourVertexArrays(const colourVertexAttribs& attribs, const float* positions, const float* texCoords,
                           const float* colours);
void endColourVertexDraw(const colourVertexAttribs& attribs);

// One whole draw: begin, arrays, glDrawArrays (mode, 0, count), end.
void drawColourVertices(shaderProgram* program, const esMatrix& matrix, const textureObject* texture, GLenum mode,
                        const float* positions, const float* texCoords, const float* colours, int count);
