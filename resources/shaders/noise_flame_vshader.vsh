#version 120
// Noise flame: mask, colour and three noise-layer coordinates per corner.
attribute vec4 v_position;
attribute vec2 v_maskTextureCoord;
attribute vec2 v_colorTextureCoord;
attribute vec2 v_textureCoord1;
attribute vec2 v_textureCoord2;
attribute vec2 v_textureCoord3;
attribute vec4 v_color;
uniform mat4 v_mvpMatrix;
uniform float scroll_time1;
uniform float scroll_time2;
uniform float scroll_time3;
varying vec2 f_maskCoord;
varying vec2 f_colorCoord;
varying vec2 f_coord1;
varying vec2 f_coord2;
varying vec2 f_coord3;
varying vec4 f_color;

void main()
{
    f_maskCoord = v_maskTextureCoord;
    f_colorCoord = v_colorTextureCoord;
    // The noise layers scroll downward at their own speeds.
    f_coord1 = v_textureCoord1 - vec2(0.0, scroll_time1);
    f_coord2 = v_textureCoord2 - vec2(0.0, scroll_time2);
    f_coord3 = v_textureCoord3 - vec2(0.0, scroll_time3);
    f_color = v_color;
    gl_Position = v_mvpMatrix * v_position;
}
