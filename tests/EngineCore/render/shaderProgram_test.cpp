/*
 * Tests how shaderProgram builds lazily, reports failures on standard output and caches input
 * locations, and how shaderManager queues and finds programs. A program starts with id 0 and
 * needsBuild set. buildIfNeeded compiles and links once. A failure leaves id 0 with needsBuild
 * cleared, so later passes skip the program until setSources queues it again. StdoutCapture
 * collects the build log so tests can match its exact messages, and the last test builds every
 * named pair of shader resources.
 */
#include "EngineCore/render/shaderManager.h"
#include "EngineCore/render/shaderProgram.h"

#include "EngineCore/animation/engineUtil.h"
#include "platform/image/platformFiles.h"
#include "tests/EngineCore/render/renderTestSupport.h"
#include "tests/support/glTestContext.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A matching GLSL 1.20 pair that uses v_position, v_color, v_mvpMatrix and p_alpha, so the linker
// keeps them all and location queries return non-negative values.
const char* kVertex = "#version 120\n"
                      "attribute vec4 v_position;\n"
                      "attribute vec4 v_color;\n"
                      "uniform mat4 v_mvpMatrix;\n"
                      "varying vec4 f_color;\n"
                      "void main() { f_color = v_color; gl_Position = v_mvpMatrix * v_position; }\n";
const char* kFragment = "#version 120\n"
                        "varying vec4 f_color;\n"
                        "uniform float p_alpha;\n"
                        "void main() { gl_FragColor = f_color * p_alpha; }\n";
// Refers to an undeclared identifier, so vertex compilation fails before any linking.
const char* kBrokenVertex = "#version 120\nvoid main() { gl_Position = undefined_thing; }\n";

class shaderProgramTest : public vxtest::GLTest {};

} // namespace

TEST_F(shaderProgramTest, BuildsLazilyAndAnswersLocations)
{
    shaderProgram program(kVertex, kFragment);
    program.tagName = "Test";
    // Constructing only stores the sources; no GL program exists until a build.
    EXPECT_EQ(program.programId, 0u);
    EXPECT_TRUE(program.needsBuild);
    EXPECT_EQ(program.getUniformLocation("v_mvpMatrix"), -1) << "an unbuilt program has no inputs";

    vxtest::StdoutCapture out;
    program.buildIfNeeded();
    const std::string log = out.text();
    // The log reports each source's length in characters, so the expected text is built from the
    // same strings.
    EXPECT_NE(log.find("shaderProgram::buildIfNeeded() - Building shader program, size: " +
                       std::to_string(std::string(kVertex).size()) + " and fragment program, size: " +
                       std::to_string(std::string(kFragment).size())),
              std::string::npos);
    EXPECT_NE(log.find("shaderProgram::buildIfNeeded() - Tag Name is: Test"), std::string::npos);
    ASSERT_NE(program.programId, 0u);
    EXPECT_FALSE(program.needsBuild);
    EXPECT_GE(program.getAttribLocation("v_position"), 0);
    EXPECT_GE(program.getUniformLocation("p_alpha"), 0);
    // Unknown names answer -1, the same value glGetUniformLocation uses.
    EXPECT_EQ(program.getUniformLocation("no_such_uniform"), -1);
    EXPECT_TRUE(glIsProgram(program.programId));
}

TEST_F(shaderProgramTest, BrokenVertexShaderLeavesProgramZeroAndIsNotRetried)
{
    shaderManager shaders;
    shaderProgram* program = shaders.addProgram(kBrokenVertex, kFragment);
    {
        vxtest::StdoutCapture out;
        shaders.buildAllIfNeeded();
        const std::string log = out.text();
        EXPECT_NE(log.find("esLoadShader:: Error compiling shader:"), std::string::npos) << log;
        EXPECT_NE(log.find("esLoadProgram() - ERROR! Failed to load vertex shader!"), std::string::npos) << log;
    }
    EXPECT_EQ(program->programId, 0u);
    // needsBuild is cleared even on failure, and that is what keeps the next pass from retrying.
    EXPECT_FALSE(program->needsBuild);
    EXPECT_EQ(program->getAttribLocation("v_position"), -1);
    {
        // The next frame's build leaves the failed program alone.
        vxtest::StdoutCapture out;
        shaders.buildAllIfNeeded();
        // The build banner is absent, which shows that no compile was attempted.
        EXPECT_EQ(out.text().find("Building shader program"), std::string::npos);
    }
    // New texts put it back in the queue, and it builds.
    program->setSources(kVertex, kFragment);
    EXPECT_TRUE(program->needsBuild);
    shaders.buildAllIfNeeded();
    EXPECT_NE(program->programId, 0u);
}

TEST_F(shaderProgramTest, BrokenFragmentShaderAndBrokenLinkAreReported)
{
    // Only the fragment stage is broken, so the vertex stage compiles and the failure names the
    // fragment shader.
    shaderProgram badFragment(kVertex, "#version 120\nvoid main() { gl_FragColor = nothing; }\n");
    {
        vxtest::StdoutCapture out;
        badFragment.buildIfNeeded();
        EXPECT_TRUE(out.contains("esLoadProgram() - ERROR! Failed to load fragment shader!"));
    }
    EXPECT_EQ(badFragment.programId, 0u);

    // Each stage compiles alone, but the fragment stage reads a varying the vertex stage never writes.
    shaderProgram badLink("#version 120\nattribute vec4 v_position;\nvoid main() { gl_Position = v_position; }\n",
                          "#version 120\nvarying vec4 missing_varying;\nvoid main() { gl_FragColor = "
                          "missing_varying; }\n");
    {
        vxtest::StdoutCapture out;
        badLink.buildIfNeeded();
        const std::string log = out.text();
        // Link errors carry the shader loader's own prefix, which differs from the compile-error
        // message checked above.
        EXPECT_NE(log.find("esLoadShader:: Error linking program:"), std::string::npos) << log;
    }
    EXPECT_EQ(badLink.programId, 0u);
}

TEST_F(shaderProgramTest, LocationCacheIsKeyedByTheNameText)
{
    shaderProgram program(kVertex, kFragment);
    program.buildIfNeeded();
    // Two different buffers with the same characters answer the same location.
    char first[] = "p_alpha";
    std::string second = std::string("p_") + "alpha";
    // Guards the premise: if both names shared storage, the test would prove nothing.
    ASSERT_NE(static_cast<const void*>(first), static_cast<const void*>(second.c_str()));
    const GLint a = program.getUniformLocation(first);
    const GLint b = program.getUniformLocation(second);
    EXPECT_GE(a, 0);
    EXPECT_EQ(a, b);
    // A reused buffer holding another name is looked up afresh.
    std::string reused = "p_alpha";
    EXPECT_EQ(program.getUniformLocation(reused), a);
    // This is the same std::string object with new contents, so a cache keyed by pointer would
    // return p_alpha's location here.
    reused = "v_mvpMatrix";
    // Compared against GL directly rather than against a fixed number, since the driver chooses
    // uniform locations.
    EXPECT_EQ(program.getUniformLocation(reused), glGetUniformLocation(program.programId, "v_mvpMatrix"));
    EXPECT_NE(program.getUniformLocation(reused), a);
}

TEST_F(shaderProgramTest, RebuildForgetsCachedLocations)
{
    shaderProgram program(kVertex, kFragment);
    program.buildIfNeeded();
    EXPECT_GE(program.getUniformLocation("p_alpha"), 0);
    // The new fragment text has no p_alpha: the old answer must not survive.
    program.setSources(kVertex, "#version 120\nvarying vec4 f_color;\nvoid main() { gl_FragColor = f_color; }\n");
    program.buildIfNeeded();
    ASSERT_NE(program.programId, 0u);
    // -1 here shows the cache was emptied; a stale entry would still answer the old location.
    EXPECT_EQ(program.getUniformLocation("p_alpha"), -1);
}

TEST(shaderManager, GetProgramFindsTheFirstExactTag)
{
    shaderManager shaders;
    // These sources are never built, so plain text is enough, and this plain TEST needs no GL
    // context.
    shaderProgram* a = shaders.addProgram("a", "b");
    shaderProgram* b = shaders.addProgram("c", "d");
    a->tagName = "Base Texture Program";
    b->tagName = "Base Texture Program";
    // When two programs share a tag, the one added first wins, and the match is case-sensitive.
    EXPECT_EQ(shaders.getProgram("Base Texture Program"), a);
    EXPECT_EQ(shaders.getProgram("base texture program"), nullptr);
    EXPECT_EQ(shaders.getProgram("Nothing"), nullptr);
    // Duplicate tags still count as separate programs.
    EXPECT_EQ(shaders.getProgramCount(), 2u);
}

TEST(shaderProgram, PrintsSourcesBetweenSeparatorLines)
{
    shaderProgram program("vertex text", "fragment text");
    program.tagName = "Tagged";
    vxtest::StdoutCapture out;
    program.printVertexSource();
    program.printFragmentSource();
    // Each source is framed by lines of 25 dashes, with the tag on the line before the text.
    const std::string sep(25, '-');
    EXPECT_EQ(out.text(), sep + "\nTagged source string:\nvertex text\n" + sep + "\n" + sep +
                              "\nTagged source string:\nfragment text\n" + sep + "\n");
}

// Every program the views and the render manager load, built from the shader resources.
TEST_F(shaderProgramTest, EveryNamedProgramBuildsFromTheResources)
{
    struct namedProgram {
        const char* vertex;
        const char* fragment;
    };
    // Each pair is loaded by name from shaders/, with the .vsh and .fsh extensions.
    const namedProgram programs[] = {
        {"blur_vshader", "blur_horizontal_fshader"},
        {"blur_vshader", "blur_vertical_fshader"},
        {"base_texture_vshader", "base_texture_fshader"},
        {"base_texture_colour_vary_vshader", "brightness_cutoff_fshader"},
        {"base_texture_colour_vary_vshader", "erase_fshader"},
        {"standard_vshader", "standard_fshader"},
        {"standard_vshader", "standard_ambient_fshader"},
        {"base_texture_colour_vary_vshader", "base_texture_colour_vary_ambient_fshader"},
        {"base_texture_colour_vary_vshader", "base_texture_colour_vary_ambient_swizzled_fshader"},
        {"base_texture_colour_vary_vshader", "base_texture_colour_luminance_fshader"},
        {"standard_vshader", "standard_add_normal_fshader"},
        {"base_texture_vshader", "base_texture_colour_fshader"},
        {"base_texture_colour_vary_vshader", "base_texture_colour_vary_fshader"},
        {"base_texture_colour_vary_vshader", "base_texture_colour_distort_fshader"},
        {"base_texture_colour_vary_vshader", "base_texture_colour_advanced_distort_fshader"},
        {"base_texture_colour_vary_vshader", "base_texture_blend_fshader"},
        {"base_texture_colour_vary_vshader", "base_texture_pixelart_fshader"},
        {"base_texture_colour_vary_vshader", "base_texture_brightness_fshader"},
        {"base_texture_colour_vary_vshader", "base_texture_heathaze_fshader"},
        {"base_texture_colour_vary_vshader", "base_texture_outline_fshader"},
    };
    for (const namedProgram& p : programs) {
        // An empty path means the resource was not found; ASSERT stops the loop there rather than
        // building from empty text.
        const std::string vertexPath = getResourcePathString(std::string("shaders/") + p.vertex, "vsh");
        const std::string fragmentPath = getResourcePathString(std::string("shaders/") + p.fragment, "fsh");
        ASSERT_FALSE(vertexPath.empty()) << p.vertex;
        ASSERT_FALSE(fragmentPath.empty()) << p.fragment;
        shaderProgram program(readFileToString(vertexPath), readFileToString(fragmentPath));
        // The capture is scoped to each pair, so a failure message prints only that pair's build
        // log.
        vxtest::StdoutCapture out;
        program.buildIfNeeded();
        const std::string log = out.text();
        EXPECT_NE(program.programId, 0u) << p.vertex << " + " << p.fragment << "\n" << log;
        // Every pair must keep v_mvpMatrix and v_position live after linking.
        EXPECT_GE(program.getUniformLocation("v_mvpMatrix"), 0) << p.vertex << " + " << p.fragment;
        EXPECT_GE(program.getAttribLocation("v_position"), 0) << p.vertex << " + " << p.fragment;
    }
}
