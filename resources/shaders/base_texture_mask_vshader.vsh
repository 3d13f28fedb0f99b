#version 120
// Textured geometry with a second set of coordinates into a mask texture.
attribute vec4 v_position;
attribute vec2 v_texCoord;
attribute vec2 v_maskTexCoord;
attribute vec4 v_color;
uniform mat4 v_mvpMatrix;
varying vec2 f_texCoord;
varying vec2 f_maskTexCoord;
varying vec4 f_color;

void main()
{
    f_texCoord = v_texCoord;
    f_maskTexCoord = v_maskTexCoord;
    f_color = v_color;
    gl_Position = v_mvpMatrix * v_position;
}
