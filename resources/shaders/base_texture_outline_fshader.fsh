#version 120
uniform sampler2D base_texture;
varying vec2 f_texCoord;
varying vec4 f_color;
// A one-texel stroke of outlineColor around the parts whose alpha reaches
// alphaThreshold; fWidth and fHeight are the picture size in texels.
uniform float fWidth;
uniform float fHeight;
uniform float alphaThreshold;
uniform vec3 outlineColor;

void main()
{
    vec4 c = texture2D(base_texture, f_texCoord) * f_color;
    if (c.a >= alphaThreshold) {
        gl_FragColor = c;
        return;
    }
    vec2 texel = vec2(1.0 / max(fWidth, 1.0), 1.0 / max(fHeight, 1.0));
    float around = max(max(texture2D(base_texture, f_texCoord + vec2(texel.x, 0.0)).a,
                           texture2D(base_texture, f_texCoord - vec2(texel.x, 0.0)).a),
                       max(texture2D(base_texture, f_texCoord + vec2(0.0, texel.y)).a,
                           texture2D(base_texture, f_texCoord - vec2(0.0, texel.y)).a));
    gl_FragColor = around >= alphaThreshold ? vec4(outlineColor, 1.0) : c;
}
