#version 120
uniform sampler2D base_texture;
varying vec2 f_texCoord;
varying vec4 f_color;
// As the ambient program, for textures whose bytes are stored blue first
// (video frames): red and blue trade places.
uniform vec3 p_ambient_color;

void main()
{
    vec4 c = texture2D(base_texture, f_texCoord).bgra * f_color;
    gl_FragColor = vec4(c.rgb + p_ambient_color * c.a, c.a);
}
