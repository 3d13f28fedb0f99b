/*
 * Checks that the shared GL fixture gives a compatibility-profile context of at least OpenGL 3.3
 * that draws into its own framebuffer, then draws one triangle with GLSL 1.20 shaders and
 * client-side vertex arrays and reads the result back through the fixture's readPixel and
 * readPixels. The fixture supplies gl. Going by the byte count readPixels returns, its framebuffer
 * is 64 x 64 RGBA.
 */
#include "tests/support/glTestContext.h"

#include <string>

using vxtest::GLTest;

TEST_F(GLTest, ContextIsCompatibilityProfileAtLeast33)
{
    // libepoxy reports the version as major times ten plus minor, so 33 means 3.3.
    EXPECT_GE(epoxy_gl_version(), 33) << gl->getVersionString();
    EXPECT_FALSE(gl->isCoreProfile());
    EXPECT_NE(gl->getFramebuffer(), 0u) << "the engine never draws into framebuffer 0";
}

TEST_F(GLTest, DrawsColouredTriangleAndReadsItBack)
{
    static const char* vsh = "#version 120\n"
                             "attribute vec2 v_position;\n"
                             "attribute vec4 v_color;\n"
                             "varying vec4 f_color;\n"
                             "void main() { f_color = v_color; gl_Position = vec4(v_position, 0.0, 1.0); }\n";
    static const char* fsh = "#version 120\n"
                             "varying vec4 f_color;\n"
                             "void main() { gl_FragColor = f_color; }\n";
    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in functions
    // returning void, and this lambda returns the shader name.
    auto compile = [](GLenum type, const char* src) {
        GLuint s = glCreateShader(type);
        glShaderSource(s, 1, &src, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        EXPECT_TRUE(ok);
        return s;
    };
    GLuint prog = glCreateProgram();
    GLuint vs = compile(GL_VERTEX_SHADER, vsh);
    GLuint fs = compile(GL_FRAGMENT_SHADER, fsh);
    glAttachShader(prog, vs);
    glAttachShader(prog, fs);
    // Attribute locations only take effect at link time, so they must be bound before
    // glLinkProgram; 0 and 1 match the glVertexAttribPointer indices below.
    glBindAttribLocation(prog, 0, "v_position");
    glBindAttribLocation(prog, 1, "v_color");
    glLinkProgram(prog);
    GLint linked = 0;
    glGetProgramiv(prog, GL_LINK_STATUS, &linked);
    ASSERT_TRUE(linked);

    glClearColor(0.f, 0.f, 1.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(prog);
    // Client-side arrays: only a compatibility context draws these.
    const float pos[] = {-1.f, -1.f, 1.f, -1.f, -1.f, 1.f};
    const float col[] = {1.f, 0.f, 0.f, 1.f, 1.f, 0.f, 0.f, 1.f, 1.f, 0.f, 0.f, 1.f};
    // With no array buffer bound, the pointer arguments below are read as client memory addresses
    // rather than offsets into a buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    // Positions are 2 floats per vertex and colours 4, tightly packed (stride 0); the three
    // vertices cover the lower-left half of clip space.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, pos);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 0, col);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // Waits for the draw to complete before the error check and the readback.
    glFinish();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Lower-left is inside the triangle, upper-right outside it.
    EXPECT_EQ(gl->readPixel(4, 4), 0xFF0000FFu);
    // The expected words put red in the top byte and alpha in the bottom: red at (4, 4) is
    // 0xFF0000FF and the blue clear colour is 0x0000FFFF.
    EXPECT_EQ(gl->readPixel(60, 60), 0x0000FFFFu);
    auto pixels = gl->readPixels();
    // 64 * 64 * 4 = 16384 bytes, one RGBA quadruple per pixel of a 64 x 64 framebuffer.
    ASSERT_EQ(pixels.size(), 64u * 64u * 4u);
    // Top row first: the top-right pixel is the first row's last one.
    EXPECT_EQ(pixels[63 * 4 + 0], 0);
    // Pixel 63 of the first row starts at byte 63 * 4; offset 0 is its red and offset 2 its blue,
    // so blue 255 with red 0 is the clear colour. The last row starts at byte 63 * 64 * 4.
    EXPECT_EQ(pixels[63 * 4 + 2], 255);
    // Bottom-left pixel is in the last row.
    EXPECT_EQ(pixels[(63 * 64) * 4 + 0], 255);

    glDeleteShader(vs);
    glDeleteShader(fs);
    glDeleteProgram(prog);
}
