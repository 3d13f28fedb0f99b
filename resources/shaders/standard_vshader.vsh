#version 120
// Lit textured geometry: hands the untransformed position on, so the
// fragment stage can aim the light and the eye at it.
attribute vec4 v_position;
attribute vec2 v_texCoord;
attribute vec4 v_color;
uniform mat4 v_mvpMatrix;
varying vec2 f_texCoord;
varying vec4 f_color;
varying vec3 f_position;

void main()
{
    f_texCoord = v_texCoord;
    f_color = v_color;
    f_position = v_position.xyz;
    gl_Position = v_mvpMatrix * v_position;
}
