#version 120
uniform sampler2D base_texture;
varying vec2 f_texCoord;
varying vec4 f_color;
// Keeps only the bright parts of the picture (luminance above half of the
// pixel's alpha), the source of a glow.

void main()
{
    vec4 c = texture2D(base_texture, f_texCoord) * f_color;
    float luminance = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    gl_FragColor = luminance > 0.5 * c.a ? c : vec4(0.0);
}
