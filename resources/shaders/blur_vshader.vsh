#version 120
// Blur passes: a quad over the 128 x 128 buffer.
attribute vec4 v_position;
attribute vec2 v_textureCoord;
uniform mat4 v_mvpMatrix;
varying vec2 f_texCoord;

void main()
{
    f_texCoord = v_textureCoord;
    gl_Position = v_mvpMatrix * v_position;
}
