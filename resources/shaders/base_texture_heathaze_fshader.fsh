#version 120
uniform sampler2D base_texture;
varying vec2 f_texCoord;
varying vec4 f_color;
// Heat shimmer: a scrolling distortion map (red and green around 0.5) pushes
// the lookup; riseFactor sets how fast the map rises with time.
uniform sampler2D distortionMapTexture;
uniform float distortionFactor;
uniform float riseFactor;
uniform float time;

void main()
{
    vec2 mapUV = vec2(f_texCoord.x, f_texCoord.y - time * riseFactor);
    vec2 offset = (texture2D(distortionMapTexture, mapUV).rg - 0.5) * distortionFactor;
    gl_FragColor = texture2D(base_texture, f_texCoord + offset) * f_color;
}
