#version 120
uniform sampler2D base_texture;
varying vec2 f_texCoord;
varying vec4 f_color;
// Brightness (added, -1 to 1) and contrast (a factor around mid grey) on the
// straight colour, premultiplied again after.
uniform float brightness;
uniform float contrast;

void main()
{
    vec4 c = texture2D(base_texture, f_texCoord) * f_color;
    if (c.a <= 0.0) {
        gl_FragColor = vec4(0.0);
        return;
    }
    vec3 straight = c.rgb / c.a;
    straight = clamp((straight - 0.5) * contrast + 0.5 + brightness, 0.0, 1.0);
    gl_FragColor = vec4(straight * c.a, c.a);
}
