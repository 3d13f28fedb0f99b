#version 120
uniform sampler2D base_texture;
varying vec2 f_texCoord;
varying vec4 f_color;
// Ghosts: the picture's luminance tinted by p_ambient_color, at opacity p_alpha.
uniform vec3 p_ambient_color;
uniform float p_alpha;

void main()
{
    vec4 c = texture2D(base_texture, f_texCoord) * f_color;
    float luminance = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    vec3 tinted = luminance + p_ambient_color * c.a;
    gl_FragColor = vec4(tinted, c.a) * p_alpha;
}
