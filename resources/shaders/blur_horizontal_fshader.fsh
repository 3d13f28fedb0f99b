#version 120
// Nine-tap Gaussian along one axis of the 128 x 128 blur buffer. The buffer
// holds premultiplied colour, so colour and alpha blur alike.
uniform sampler2D blur_texture;
varying vec2 f_texCoord;

void main()
{
    vec2 stepSize = vec2(1.0 / 128.0, 0.0);
    vec4 sum = texture2D(blur_texture, f_texCoord) * 0.2270270270;
    sum += texture2D(blur_texture, f_texCoord + stepSize * 1.0) * 0.1945945946;
    sum += texture2D(blur_texture, f_texCoord - stepSize * 1.0) * 0.1945945946;
    sum += texture2D(blur_texture, f_texCoord + stepSize * 2.0) * 0.1216216216;
    sum += texture2D(blur_texture, f_texCoord - stepSize * 2.0) * 0.1216216216;
    sum += texture2D(blur_texture, f_texCoord + stepSize * 3.0) * 0.0540540541;
    sum += texture2D(blur_texture, f_texCoord - stepSize * 3.0) * 0.0540540541;
    sum += texture2D(blur_texture, f_texCoord + stepSize * 4.0) * 0.0162162162;
    sum += texture2D(blur_texture, f_texCoord - stepSize * 4.0) * 0.0162162162;
    gl_FragColor = sum;
}
