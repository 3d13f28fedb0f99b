#version 120
// The render manager's composites: the texture as it is (premultiplied).
uniform sampler2D base_texture;
varying vec2 f_texCoord;

void main()
{
    gl_FragColor = texture2D(base_texture, f_texCoord);
}
