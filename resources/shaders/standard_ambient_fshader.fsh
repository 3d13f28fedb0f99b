#version 120
uniform sampler2D base_texture;
uniform sampler2D normal_texture;
uniform vec3 v_lightPos;
uniform vec3 v_eyePos;
uniform float p_ambient_factor;
uniform vec3 p_ambientColor;
uniform vec3 p_specularColor;
uniform float p_specularPower;
varying vec2 f_texCoord;
varying vec4 f_color;
varying vec3 f_position;
// Full lighting: normal-map lighting plus an ambient map (weighted by
// p_ambient_texture_factor) and a specular map that scales the highlight.
uniform sampler2D ambient_texture;
uniform sampler2D specular_texture;
uniform float p_ambient_texture_factor;

void main()
{
    vec4 base = texture2D(base_texture, f_texCoord) * f_color;
    vec3 n = normalize(texture2D(normal_texture, f_texCoord).rgb * 2.0 - 1.0);
    vec3 l = normalize(v_lightPos - f_position);
    vec3 e = normalize(v_eyePos - f_position);
    float diffuse = max(dot(n, l), 0.0);
    float specular = pow(max(dot(reflect(-l, n), e), 0.0), max(p_specularPower, 1.0));
    vec3 ambientMap = texture2D(ambient_texture, f_texCoord).rgb * p_ambient_texture_factor;
    vec3 specularMap = texture2D(specular_texture, f_texCoord).rgb;
    vec3 light = p_ambientColor + vec3(p_ambient_factor) + ambientMap + vec3(diffuse);
    gl_FragColor = vec4(base.rgb * light + p_specularColor * specularMap * specular * base.a, base.a);
}
