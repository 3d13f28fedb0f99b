#version 120
uniform sampler2D base_texture;
varying vec2 f_texCoord;
varying vec4 f_color;
// Added to the colour (ghost tint; (0, 0, 0) for the plain draw), scaled by
// alpha to stay premultiplied.
uniform vec3 p_ambient_color;

void main()
{
    vec4 c = texture2D(base_texture, f_texCoord) * f_color;
    gl_FragColor = vec4(c.rgb + p_ambient_color * c.a, c.a);
}
