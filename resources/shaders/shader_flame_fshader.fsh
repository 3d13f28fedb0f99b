#version 120
// Ripples the flame texture: each axis is displaced by a sine of the other
// axis, moving with base_time. wave_number counts waves across the texture,
// wave_freq / phase_mult set how fast they run.
uniform sampler2D base_texture;
uniform vec4 p_color;
uniform float base_time;
uniform vec2 wave_mag;
uniform vec2 wave_freq;
uniform vec2 phase_mult;
uniform vec2 wave_number;
varying vec2 f_texCoord;

void main()
{
    vec2 uv = f_texCoord;
    vec2 phase = base_time * wave_freq * 0.01 * phase_mult;
    uv.x += wave_mag.x * sin(6.2831853 * wave_number.x * f_texCoord.y + phase.x);
    uv.y += wave_mag.y * sin(6.2831853 * wave_number.y * f_texCoord.x + phase.y);
    gl_FragColor = texture2D(base_texture, uv) * p_color;
}
