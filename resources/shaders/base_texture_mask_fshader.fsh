#version 120
// The picture shows where the mask is opaque: the whole premultiplied colour
// is scaled by the mask's alpha.
uniform sampler2D base_texture;
uniform sampler2D mask_texture;
varying vec2 f_texCoord;
varying vec2 f_maskTexCoord;
varying vec4 f_color;

void main()
{
    float mask = texture2D(mask_texture, f_maskTexCoord).a;
    gl_FragColor = texture2D(base_texture, f_texCoord) * f_color * mask;
}
