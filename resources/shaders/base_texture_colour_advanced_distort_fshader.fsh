#version 120
uniform sampler2D base_texture;
varying vec2 f_texCoord;
varying vec4 f_color;
// As the particle distortion, with a second ripple of twice the frequency
// and a time (p_time) that moves both.
uniform float p_distortion;
uniform float p_time;

void main()
{
    vec2 ripple = vec2(sin(f_texCoord.y * 40.0 + p_time), cos(f_texCoord.x * 40.0 + p_time)) * 0.01;
    ripple += vec2(sin(f_texCoord.y * 80.0 - p_time), cos(f_texCoord.x * 80.0 - p_time)) * 0.005;
    gl_FragColor = texture2D(base_texture, f_texCoord + ripple * p_distortion * f_color.a) * f_color;
}
