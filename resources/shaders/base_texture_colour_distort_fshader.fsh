#version 120
uniform sampler2D base_texture;
varying vec2 f_texCoord;
varying vec4 f_color;
// Particles that bend what they show: the lookup is pushed along a ripple
// whose strength is the vertex alpha times p_distortion (0 unless set).
uniform float p_distortion;

void main()
{
    vec2 ripple = vec2(sin(f_texCoord.y * 40.0), cos(f_texCoord.x * 40.0)) * 0.01 * p_distortion * f_color.a;
    gl_FragColor = texture2D(base_texture, f_texCoord + ripple) * f_color;
}
