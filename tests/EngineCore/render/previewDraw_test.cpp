// The preview world: its frame loop, layout, NanoVG frame and clean-up.
#include "EngineCore/render/previewDraw.h"

#include "EngineCore/physics/bodyManager.h"
#include "EngineCore/render/renderPoseMeshEntity.h"
#include "tests/EngineCore/render/renderTestSupport.h"

#define NANOVG_GL3
#include <nanovg.h>
#include <nanovg_gl.h>

#include <gtest/gtest.h>

using namespace rendertest;

namespace {

// Fixture with a 100 x 100 GL context; the pixel positions read below depend on that size.
class previewDrawTest : public vxtest::GLTest {
protected:
    int contextWidth() const override { return 100; }
    int contextHeight() const override { return 100; }
    // Builds a PreviewDraw over the fixture's source entity, with null for the other two
    // arguments. The layout is the context's full 100 x 100 screen, a -50..50 camera view and
    // -100..100 world limits.
    std::unique_ptr<PreviewDraw> make()
    {
        // Swallows what construction prints.
        vxtest::StdoutCapture quiet;
        auto preview = std::make_unique<PreviewDraw>(source, nullptr, nullptr);
        preview->setLayout({0.f, 0.f}, {100.f, 100.f}, {-50.f, -50.f}, {50.f, 50.f}, {-100.f, -100.f},
                           {100.f, 100.f});
        return preview;
    }
    renderPoseMeshEntity source{nullptr, nullptr};
};

// The range is 10..20. Stepping from 20 wraps to 10. Stepping from 3, below the range, jumps
// straight to 10 rather than to 4. The next step gives 11, so each step adds one frame.
TEST_F(previewDrawTest, FrameLoopsOverTheRangeAndJumpsInFromBelow)
{
    auto preview = make();
    preview->setFrameRange(10.f, 20.f);
    preview->setFrame(20.f);
    preview->stepFrame();
    EXPECT_FLOAT_EQ(preview->getFrame(), 10.f);
    preview->setFrame(3.f);
    preview->stepFrame();
    EXPECT_FLOAT_EQ(preview->getFrame(), 10.f);
    preview->stepFrame();
    EXPECT_FLOAT_EQ(preview->getFrame(), 11.f);
}

// Screen size 1000 x 800 gives a 200 x 160 preview. Its rectangle spans y 640..800, which is the
// top in GL's bottom-up rows. Camera view and world limits come straight from the third and sixth
// arguments.
TEST_F(previewDrawTest, LayoutIsAFifthOfTheViewInItsTopLeftCorner)
{
    auto preview = make();
    preview->setLayout({0.f, 0.f}, {1000.f, 800.f}, {-5.f, -4.f}, {5.f, 4.f}, {-50.f, -40.f}, {50.f, 40.f});
    EXPECT_FLOAT_EQ(preview->getPreviewWidth(), 200.f);
    EXPECT_FLOAT_EQ(preview->getPreviewHeight(), 160.f);
    const renderRect screen = preview->getRenderer()->screenRect;
    EXPECT_FLOAT_EQ(screen.x0, 0.f);
    EXPECT_FLOAT_EQ(screen.y0, 640.f);
    EXPECT_FLOAT_EQ(screen.x1, 200.f);
    EXPECT_FLOAT_EQ(screen.y1, 800.f);
    EXPECT_FLOAT_EQ(preview->getRenderer()->cameraView.x0, -5.f);
    EXPECT_FLOAT_EQ(preview->getRenderer()->worldLimits.x1, 50.f);
    EXPECT_FLOAT_EQ(preview->getPhysics()->worldScale, 2.f);
    EXPECT_EQ(preview->getPhysics()->subSteps, 8);
}

// A preview is disabled until setEnabled(true), and a null NanoVG context is accepted then. Update
// leaves the frame at 0, even outside the 10..20 range, keeps the character's time at 4, and draws
// nothing in the corner at (5, 95).
TEST_F(previewDrawTest, DisabledPreviewDrawsNothingAndKeepsThePose)
{
    auto preview = make();
    preview->getCharacter()->setCurrentTime(4.f);
    preview->setFrameRange(10.f, 20.f);
    glBindFramebuffer(GL_FRAMEBUFFER, gl->getFramebuffer());
    glClearColor(0.f, 0.f, 0.f, 0.f);
    glClear(GL_COLOR_BUFFER_BIT);
    preview->update(nullptr, 7.f);
    EXPECT_FLOAT_EQ(preview->getFrame(), 0.f);
    EXPECT_FLOAT_EQ(preview->getCharacter()->getCurrentTime(), 4.f);
    EXPECT_EQ(unpack(gl->readPixel(5, 95)).a, 0);
}

// Enabled, one update with 3 moves the frame from 0 to 1, a single step whatever the argument. The
// character's time becomes 3.
TEST_F(previewDrawTest, EnabledPreviewDrawsBackdropAndBorderInTheCornerOnly)
{
    NVGcontext* vg = nvgCreateGL3(NVG_ANTIALIAS);
    ASSERT_NE(vg, nullptr);
    auto preview = make();
    preview->setFrameRange(0.f, 5.f);
    preview->setEnabled(true);
    glBindFramebuffer(GL_FRAMEBUFFER, gl->getFramebuffer());
    glViewport(0, 0, 100, 100);
    glClearColor(0.f, 0.f, 0.f, 0.f);
    // The stencil is cleared as well because the GL3 NanoVG back end fills paths through the
    // stencil buffer.
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    nvgBeginFrame(vg, 100.f, 100.f, 1.f);
    {
        vxtest::StdoutCapture quiet;
        preview->update(vg, 3.f);
    }
    EXPECT_FLOAT_EQ(preview->getFrame(), 1.f);
    EXPECT_FLOAT_EQ(preview->getCharacter()->getCurrentTime(), 3.f);
    // The 20 x 20 corner at the top left has something drawn; below it nothing.
    int drawn = 0;
    // Rows 80..99 are the top in GL's bottom-up rows; a fifth of 100 gives the 20 x 20 corner.
    for (int y = 80; y < 100; ++y)
        for (int x = 0; x < 20; ++x)
            drawn += unpack(gl->readPixel(x, y)).a > 0;
    EXPECT_GT(drawn, 40);
    EXPECT_EQ(unpack(gl->readPixel(50, 50)).a, 0);
    // Just below the corner, at y 60, nothing is drawn.
    EXPECT_EQ(unpack(gl->readPixel(10, 60)).a, 0);
    preview.reset();
    nvgDeleteGL3(vg);
}

// A NanoVG context whose back end only records the viewport each frame
// begins with.
struct ViewportRecorder {
    // Every callback that returns int reports success. nvgCreateInternal calls the create and
    // texture callbacks while it sets up and fails if they return 0.
    static int create(void*) { return 1; }
    static int createTexture(void*, int, int, int, int, const unsigned char*) { return 1; }
    static int deleteTexture(void*, int) { return 1; }
    static int updateTexture(void*, int, int, int, int, int, const unsigned char*) { return 1; }
    // Every texture reports 512 x 512.
    static int textureSize(void*, int, int* w, int* h)
    {
        *w = *h = 512;
        return 1;
    }
    // Keeps only the device pixel ratio passed with each frame start; width and height are
    // ignored.
    static void viewport(void* self, float, float, float ratio)
    {
        static_cast<ViewportRecorder*>(self)->ratios.push_back(ratio);
    }
    static void nothing(void*) {}
    static void fill(void*, NVGpaint*, NVGcompositeOperationState, NVGscissor*, float, const float*,
                     const NVGpath*, int)
    {
    }
    static void stroke(void*, NVGpaint*, NVGcompositeOperationState, NVGscissor*, float, float, const NVGpath*,
                       int)
    {
    }
    static void triangles(void*, NVGpaint*, NVGcompositeOperationState, NVGscissor*, const NVGvertex*, int) {}

    // userPtr is this recorder, which is how the static viewport callback reaches its ratios.
    NVGcontext* open()
    {
        NVGparams params{};
        params.userPtr = this;
        params.edgeAntiAlias = 1;
        params.renderCreate = create;
        params.renderCreateTexture = createTexture;
        params.renderDeleteTexture = deleteTexture;
        params.renderUpdateTexture = updateTexture;
        params.renderGetTextureSize = textureSize;
        params.renderViewport = viewport;
        params.renderCancel = nothing;
        params.renderFlush = nothing;
        params.renderFill = fill;
        params.renderStroke = stroke;
        params.renderTriangles = triangles;
        params.renderDelete = nothing;
        return nvgCreateInternal(&params);
    }
    // One entry per renderViewport call, in call order.
    std::vector<float> ratios;
};

// The outer nvgBeginFrame records entry 0, and the preview's own frame records entry 1. That
// second entry must be the device ratio, not the 2.5 aspect of the 200 x 80 preview.
TEST_F(previewDrawTest, BorderFrameUsesTheDevicePixelRatioNotTheAspect)
{
    ViewportRecorder recorder;
    NVGcontext* vg = recorder.open();
    ASSERT_NE(vg, nullptr);
    auto preview = make();
    // A 1000 x 400 view: a 200 x 80 preview, aspect 2.5.
    preview->setLayout({0.f, 0.f}, {1000.f, 400.f}, {-5.f, -2.f}, {5.f, 2.f}, {-50.f, -20.f}, {50.f, 20.f});
    preview->setFrameRange(0.f, 5.f);
    preview->setEnabled(true);
    glBindFramebuffer(GL_FRAMEBUFFER, gl->getFramebuffer());
    for (float deviceRatio : {1.f, 2.f}) {
        preview->setDevicePixelRatio(deviceRatio);
        // Cleared on each pass so that index 1 is this iteration's preview frame.
        recorder.ratios.clear();
        nvgBeginFrame(vg, 1000.f, 400.f, deviceRatio);
        {
            vxtest::StdoutCapture quiet;
            preview->update(vg, 0.f);
        }
        ASSERT_EQ(recorder.ratios.size(), 2u);
        EXPECT_FLOAT_EQ(recorder.ratios[1], deviceRatio);
    }
    preview.reset();
    nvgDeleteInternal(vg);
}

// Construction makes kProgramCount live GL programs, and program 1 is tagged as the base texture
// program. Destroying the preview deletes every one of them.
TEST_F(previewDrawTest, DestroyingThePreviewReleasesItsPrograms)
{
    auto preview = make();
    std::vector<GLuint> ids;
    for (int i = 0; i < PreviewDraw::kProgramCount; ++i) {
        ASSERT_NE(preview->getProgram(i), nullptr) << i;
        ids.push_back(preview->getProgram(i)->programId);
        EXPECT_TRUE(glIsProgram(ids.back())) << i;
    }
    EXPECT_EQ(preview->getProgram(1)->tagName, "Base Texture Program");
    {
        vxtest::StdoutCapture quiet;
        preview.reset();
    }
    for (GLuint id : ids)
        EXPECT_FALSE(glIsProgram(id));
}

} // namespace
