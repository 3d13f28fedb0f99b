#version 120
// Cross-fade of two textures by p_blend_factor (0: the first, 1: the second).
uniform sampler2D base_texture1;
uniform sampler2D base_texture2;
uniform float p_blend_factor;
varying vec2 f_texCoord;
varying vec4 f_color;

void main()
{
    vec4 a = texture2D(base_texture1, f_texCoord);
    vec4 b = texture2D(base_texture2, f_texCoord);
    gl_FragColor = mix(a, b, p_blend_factor) * f_color;
}
