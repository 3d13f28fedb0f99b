#version 120
// Three noise samples (the base texture's red channel, moved to -1..1 and
// distorted per layer) displace the lookup into the colour texture; the mask
// shapes the flame, stronger towards its root.
uniform sampler2D color_texture;
uniform sampler2D base_texture;
uniform sampler2D mask_texture;
uniform vec2 distortion1;
uniform vec2 distortion2;
uniform vec2 distortion3;
uniform float distortionScale;
uniform float distortionBias;
varying vec2 f_maskCoord;
varying vec2 f_colorCoord;
varying vec2 f_coord1;
varying vec2 f_coord2;
varying vec2 f_coord3;
varying vec4 f_color;

void main()
{
    vec2 n1 = (texture2D(base_texture, f_coord1).rr * 2.0 - 1.0) * distortion1;
    vec2 n2 = (texture2D(base_texture, f_coord2).rr * 2.0 - 1.0) * distortion2;
    vec2 n3 = (texture2D(base_texture, f_coord3).rr * 2.0 - 1.0) * distortion3;
    vec2 noise = n1 + n2 + n3;
    float perturb = (1.0 - f_maskCoord.y) * distortionScale + distortionBias;
    vec2 shifted = clamp(f_maskCoord + noise * perturb, 0.0, 1.0);
    float mask = texture2D(mask_texture, shifted).a;
    vec4 c = texture2D(color_texture, f_colorCoord + noise * perturb);
    gl_FragColor = c * mask * f_color;
}
