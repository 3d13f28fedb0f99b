#version 120
uniform sampler2D base_texture;
varying vec2 f_texCoord;
varying vec4 f_color;

void main()
{
    gl_FragColor = texture2D(base_texture, f_texCoord) * f_color;
}
