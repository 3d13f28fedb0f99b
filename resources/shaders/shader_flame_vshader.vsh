#version 120
// Flame segments: texture coordinates only; the colour is a uniform.
attribute vec4 v_position;
attribute vec2 v_texCoord;
uniform mat4 v_mvpMatrix;
varying vec2 f_texCoord;

void main()
{
    f_texCoord = v_texCoord;
    gl_Position = v_mvpMatrix * v_position;
}
