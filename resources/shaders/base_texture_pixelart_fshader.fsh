#version 120
uniform sampler2D base_texture;
varying vec2 f_texCoord;
varying vec4 f_color;
// Pixelation: block_size blocks across, block_size * block_ratio down; each
// block shows the colour at its centre.
uniform float block_size;
uniform float block_ratio;

void main()
{
    vec2 blocks = max(vec2(block_size, block_size * block_ratio), vec2(1.0));
    vec2 uv = (floor(f_texCoord * blocks) + 0.5) / blocks;
    gl_FragColor = texture2D(base_texture, uv) * f_color;
}
