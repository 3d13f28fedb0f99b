#version 120
// Textured geometry with a premultiplied colour per vertex.
attribute vec4 v_position;
attribute vec2 v_texCoord;
attribute vec4 v_color;
uniform mat4 v_mvpMatrix;
varying vec2 f_texCoord;
varying vec4 f_color;

void main()
{
    f_texCoord = v_texCoord;
    f_color = v_color;
    gl_Position = v_mvpMatrix * v_position;
}
