#version 120
// Textured quads. The render manager's composites send their coordinates as
// v_textureCoord, entities as v_texCoord; the attribute not sent reads its
// default (0, 0), so the sum is whichever one was given. v_color defaults to
// opaque black when not sent (only the colour fragment shaders read it).
attribute vec4 v_position;
attribute vec2 v_textureCoord;
attribute vec2 v_texCoord;
attribute vec4 v_color;
uniform mat4 v_mvpMatrix;
varying vec2 f_texCoord;
varying vec4 f_color;

void main()
{
    f_texCoord = v_textureCoord + v_texCoord;
    f_color = v_color;
    gl_Position = v_mvpMatrix * v_position;
}
