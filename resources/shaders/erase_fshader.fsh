#version 120
uniform sampler2D base_texture;
varying vec2 f_texCoord;
varying vec4 f_color;
// Black of the picture's alpha: blended one, one-minus-source-alpha it
// removes what lies under the picture.

void main()
{
    vec4 c = texture2D(base_texture, f_texCoord) * f_color;
    gl_FragColor = vec4(0.0, 0.0, 0.0, c.a);
}
