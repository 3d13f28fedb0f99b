// The off-screen target: sizes, read-back with the box filter, the four post
// filters and the fitted draw.
#include "EngineCore/render/renderOffScreenObject.h"
#include "tests/EngineCore/render/renderTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace rendertest;

namespace {

// Fixture over renderManagerTest, which supplies manager, program and gl. fill limits the clear to
// a rectangle with the scissor and disables it again, so later clears cover the whole target.
class offScreenTest : public renderManagerTest {
protected:
    // Clears the rectangle (pixels) of the bound framebuffer to a colour.
    static void fill(int x, int y, int w, int h, float r, float g, float b, float a)
    {
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, y, w, h);
        glClearColor(r, g, b, a);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }
    shaderProgram* filterProgram(const char* fragment)
    {
        // Captures the loader's standard output to keep the test quiet. buildAllIfNeeded compiles
        // the program before a filter uses it.
        vxtest::StdoutCapture quiet;
        shaderProgram* p = manager->loadShaderProgramFromFiles("base_texture_colour_vary_vshader", fragment);
        manager->shaders->buildAllIfNeeded();
        return p;
    }
    // Runs the filter over a 64 x 64 picture that paint draws and answers the
    // result, rows bottom first.
    std::vector<uint8_t> runFilter(const std::shared_ptr<renderOffScreenFilter::baseFilter>& filter,
                                   const std::function<void()>& paint)
    {
        // The framebuffer is bound before the clear and paint so that both draw into the target.
        // The filter is added only after painting, and readPixels hands back the 64 x 64 x 4
        // result bytes.
        renderOffScreenObject target(64, 64, false, 1);
        target.createFrameBuffer();
        glBindFramebuffer(GL_FRAMEBUFFER, target.getFrameBuffer());
        fill(0, 0, 64, 64, 0.f, 0.f, 0.f, 0.f);
        paint();
        target.addFilter(filter);
        target.applyFilters();
        const uint8_t* pixels = target.readPixels();
        return std::vector<uint8_t>(pixels, pixels + 64 * 64 * 4);
    }
    static rgba8 px(const std::vector<uint8_t>& p, int x, int y)
    {
        // Bytes are RGBA and rows run bottom first, so the offset is (y x 64 + x) x 4.
        const uint8_t* q = &p[(static_cast<size_t>(y) * 64 + x) * 4];
        return {q[0], q[1], q[2], q[3]};
    }
};

TEST_F(offScreenTest, SupersamplingFallsBackToTheRequestedSizeBeyondTheTextureLimit)
{
    // 800 x 600 at factor 4 renders 3200 x 2400, within the 4096 limit. With a 2048 limit, 3200 is
    // too wide, so supersampling is off and rendering stays at the requested 800 x 600.
    renderOffScreenObject large(800, 600, true, 4, 4096);
    EXPECT_TRUE(large.isSupersampled());
    EXPECT_EQ(large.getWidth(), 3200);
    EXPECT_EQ(large.getHeight(), 2400);
    EXPECT_EQ(large.getOutputWidth(), 800);
    EXPECT_EQ(large.getOutputHeight(), 600);
    EXPECT_TRUE(large.isReady());

    renderOffScreenObject limited(800, 600, true, 4, 2048);
    EXPECT_FALSE(limited.isSupersampled());
    EXPECT_EQ(limited.getWidth(), 800);
    EXPECT_EQ(limited.getOutputWidth(), 800);
    EXPECT_EQ(limited.getOutputHeight(), 600);
    EXPECT_EQ(limited.getSecondFrameBuffer(), 0u);
}

TEST_F(offScreenTest, BoxFilterAveragesEachBlockAndTruncates)
{
    // A 1 x 1 output at factor 2 reads one 2 x 2 block of RGBA render bytes. Each channel is
    // summed over the four pixels, divided by 4 and truncated rather than rounded.
    renderOffScreenObject target(1, 1, true, 2, 4096);
    ASSERT_EQ(target.getWidth(), 2);
    std::vector<uint8_t>& render = target.getRenderPixels();
    const uint8_t pixels[16] = {0, 10, 1, 255, 0, 10, 2, 255, 0, 10, 2, 255, 255, 11, 2, 255};
    std::copy(pixels, pixels + 16, render.begin());
    target.downsample();
    const std::vector<uint8_t>& out = target.getOutputPixels();
    EXPECT_EQ(out[0], 63);   // 255 / 4 = 63.75
    EXPECT_EQ(out[1], 10);   // 41 / 4 = 10.25
    EXPECT_EQ(out[2], 1);    // 7 / 4 = 1.75
    EXPECT_EQ(out[3], 255);
}

TEST_F(offScreenTest, ReadPixelsReducesTheSupersampledFrameBottomRowFirst)
{
    renderOffScreenObject target(4, 4, true, 2, 4096);
    glBindFramebuffer(GL_FRAMEBUFFER, target.getFrameBuffer());
    // The 4 x 4 output at factor 2 renders 8 x 8, so the two bottom framebuffer rows reduce to
    // output row 0. readPixels also leaves framebuffer 0 bound.
    fill(0, 0, 8, 8, 0.f, 0.f, 1.f, 1.f);
    fill(0, 0, 8, 2, 1.f, 0.f, 0.f, 1.f);  // the bottom output row
    const uint8_t* out = target.readPixels();
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[4 * 4 + 2], 255);  // second row: blue
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);

    // Without supersampling the bytes are the framebuffer's own.
    renderOffScreenObject plain(4, 4, false, 4);
    // Factor 4 with supersampling off renders at 4 x 4, so the last pixel is byte offset 15 x 4.
    glBindFramebuffer(GL_FRAMEBUFFER, plain.getFrameBuffer());
    fill(0, 0, 4, 4, 0.f, 1.f, 0.f, 1.f);
    const uint8_t* same = plain.readPixels();
    EXPECT_EQ(same[1], 255);
    EXPECT_EQ(same[15 * 4 + 1], 255);
}

TEST_F(offScreenTest, FiltersPingPongBetweenThePairsAndRemovalChecksTheIndex)
{
    // Filters alternate between the two framebuffer and texture pairs: the first pass ends on the
    // second pair, the second on the first, the third on the second again.
    renderOffScreenObject target(16, 16, false, 1);
    target.createFrameBuffer();
    shaderProgram* p = filterProgram("base_texture_brightness_fshader");
    for (int i = 0; i < 3; ++i)
        target.addFilter(std::make_shared<renderOffScreenFilter::brightnessContrastFilter>(p, "Brightness/Contrast"));
    target.applyFilters();
    EXPECT_EQ(target.getCurrentFrameBuffer(), target.getSecondFrameBuffer());
    EXPECT_EQ(target.getCurrentTexture(), target.getSecondTexture());
    // Index 3 is past the three filters, so nothing is removed. After index 0 goes, two passes
    // from reset targets end back on the first framebuffer.
    target.removeFilter(3);
    EXPECT_EQ(target.getFilters().size(), 3u);
    target.removeFilter(0);
    target.resetTargets();
    target.applyFilters();
    EXPECT_EQ(target.getCurrentFrameBuffer(), target.getFrameBuffer());
}

TEST_F(offScreenTest, PixelArtMakesBlocksOfOneColour)
{
    auto filter = std::make_shared<renderOffScreenFilter::pixelArtFilter>(filterProgram("base_texture_pixelart_fshader"),
                                                                         "Pixel Art");
    // setParameterValue reports whether it took the value. A resolution of 4 gives four blocks
    // across the 64 pixels, each 16 wide.
    ASSERT_TRUE(filter->setParameterValue("Block Resolution", 4));
    // Sixteen columns of 4 pixels, each a different red.
    const auto out = runFilter(filter, [] {
        for (int c = 0; c < 16; ++c)
            fill(c * 4, 0, 4, 64, c / 15.f, 0.f, 0.f, 1.f);
    });
    // Four blocks across: pixels 0 to 15 show the block centre's colour.
    EXPECT_EQ(px(out, 0, 10).r, px(out, 15, 10).r);
    // The block takes the colour sampled at its centre, not at its left edge, so pixel 0 is not
    // column 0's zero red. Pixels 15 and 16 fall in different blocks.
    EXPECT_NE(px(out, 0, 10).r, 0);
    EXPECT_NE(px(out, 15, 10).r, px(out, 16, 10).r);
}

TEST_F(offScreenTest, BrightnessAndContrastMoveTheLevels)
{
    auto filter = std::make_shared<renderOffScreenFilter::brightnessContrastFilter>(
        filterProgram("base_texture_brightness_fshader"), "Brightness/Contrast");
    const auto grey = [] { fill(0, 0, 64, 64, 0.5f, 0.5f, 0.5f, 1.f); };
    // Default parameters keep 0.5 grey at about 128 (127.5 rounded either way).
    EXPECT_NEAR(px(runFilter(filter, grey), 10, 10).r, 128, 1);
    filter->setParameterValue("Brightness", 150);
    // A brightness of 150 pushes the grey to full red.
    EXPECT_EQ(px(runFilter(filter, grey), 10, 10).r, 255);
    filter->setParameterValue("Brightness", 100);
    filter->setParameterValue("Contrast", 200);
    // With contrast at 200, a level just above a quarter is driven to nearly zero.
    const auto out = runFilter(filter, [] { fill(0, 0, 64, 64, 0.25f, 0.25f, 0.25f, 1.f); });
    EXPECT_LE(px(out, 10, 10).r, 2);  // 64 / 255 is a hair above a quarter
    // Parameters stay in their bounds.
    filter->setParameterValue("Contrast", 900);
    // A value beyond the range leaves Contrast at 200.
    EXPECT_EQ(filter->getParameterValue("Contrast"), 200);
}

TEST_F(offScreenTest, HeatHazeShiftsThePictureAndItsTimeOnlyGrows)
{
    // A map that pushes every lookup to the right.
    auto map = createColorTexture(255, 128, 128, 255);
    // The map texture is a single colour, so every lookup gets the same offset.
    auto filter = std::make_shared<renderOffScreenFilter::heathazeFilter>(filterProgram("base_texture_heathaze_fshader"),
                                                                         "Shimmer", map.get());
    const auto out = runFilter(filter, [] {
        fill(0, 0, 32, 64, 1.f, 0.f, 0.f, 1.f);
        fill(32, 0, 32, 64, 0.f, 0.f, 1.f, 1.f);
    });
    // Distortion 100: an offset of 0.05, about 3 pixels.
    EXPECT_EQ(px(out, 30, 20).b, 255);
    EXPECT_EQ(px(out, 10, 20).r, 255);
    // One apply advances time by 0.005.
    EXPECT_FLOAT_EQ(filter->time, 0.005f);
}

TEST_F(offScreenTest, OutlineStrokesAroundTheOpaqueParts)
{
    auto filter = std::make_shared<renderOffScreenFilter::outlineFilter>(filterProgram("base_texture_outline_fshader"),
                                                                        "Outline", 64.f, 64.f);
    filter->setParameterValue("Stroke R", 255);
    const auto out = runFilter(filter, [] { fill(20, 20, 24, 24, 1.f, 1.f, 1.f, 1.f); });
    // Pixel 19 is just outside the square and takes the opaque red stroke. Pixel 10 is far away
    // and stays transparent. Pixel 30 is inside and keeps the white, so its green is 255.
    const rgba8 edge = px(out, 19, 30);
    EXPECT_EQ(edge.r, 255);
    EXPECT_EQ(edge.g, 0);
    EXPECT_EQ(edge.a, 255);
    EXPECT_EQ(px(out, 10, 30).a, 0);
    EXPECT_EQ(px(out, 30, 30).g, 255);
}

TEST_F(offScreenTest, DrawFittedShowsTheWholePictureCentred)
{
    // Pictures wider and taller than the view in both orientations: the fit
    // depends on the picture's shape, not only on the view's.
    struct fitCase {
        int pw, ph;
        float vw, vh, x, y, w, h;
    };
    // Scale is the smaller of view/picture width and height, and the leftover space is split
    // evenly. For 300 x 200 in 800 x 600, the scale is min(2.667, 3) = 2.667, giving 800 x 533.33
    // at y 33.33. For 400 x 100 in 600 x 800, the scale is 1.5, giving 600 x 150 at y 325.
    const fitCase cases[] = {
        {400, 400, 800.f, 800.f, 0.f, 0.f, 800.f, 800.f},
        {400, 400, 800.f, 600.f, 100.f, 0.f, 600.f, 600.f},
        {400, 400, 600.f, 800.f, 0.f, 100.f, 600.f, 600.f},
        {400, 100, 800.f, 600.f, 0.f, 200.f, 800.f, 200.f},
        {400, 100, 600.f, 800.f, 0.f, 325.f, 600.f, 150.f},
        {100, 400, 800.f, 600.f, 325.f, 0.f, 150.f, 600.f},
        {100, 400, 600.f, 800.f, 200.f, 0.f, 200.f, 800.f},
        {300, 200, 800.f, 600.f, 0.f, 33.3333f, 800.f, 533.3333f},
    };
    for (const fitCase& c : cases) {
        renderOffScreenObject picture(c.pw, c.ph, false, 1);
        const renderOffScreenObject::rect r = picture.drawFitted(program, c.vw, c.vh);
        SCOPED_TRACE(testing::Message() << c.pw << "x" << c.ph << " in " << c.vw << "x" << c.vh);
        EXPECT_NEAR(r.x, c.x, 1e-3f);
        EXPECT_NEAR(r.y, c.y, 1e-3f);
        EXPECT_NEAR(r.width, c.w, 1e-3f);
        EXPECT_NEAR(r.height, c.h, 1e-3f);
    }

    // Read back: a picture of one colour drawn fitted into the 64 x 32 bottom
    // of the cleared window.
    const auto drawInWindow = [this](int w, int h, float r, float g, float b) {
        renderOffScreenObject picture(w, h, false, 1);
        glBindFramebuffer(GL_FRAMEBUFFER, picture.getFrameBuffer());
        fill(0, 0, w, h, r, g, b, 1.f);
        glBindFramebuffer(GL_FRAMEBUFFER, gl->getFramebuffer());
        glClearColor(0.f, 0.f, 0.f, 0.f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        picture.drawFitted(program, 64.f, 32.f);
    };
    drawInWindow(16, 16, 1.f, 0.f, 0.f);
    // 16 x 16 fitted into 64 x 32 becomes 32 x 32 centred at x 16 to 47. Pixel 5 lies beside it,
    // and y 40 lies above the 32-high area.
    EXPECT_EQ(unpack(gl->readPixel(32, 16)).r, 255);
    EXPECT_EQ(unpack(gl->readPixel(5, 16)).a, 0);
    EXPECT_EQ(unpack(gl->readPixel(32, 40)).a, 0);

    // A tall 8 x 32 picture: a 8 pixel wide column in the middle, nothing
    // beside it.
    drawInWindow(8, 32, 0.f, 0.f, 1.f);
    for (int y : {1, 16, 30}) {
        EXPECT_EQ(unpack(gl->readPixel(30, y)).b, 255) << y;
        EXPECT_EQ(unpack(gl->readPixel(33, y)).b, 255) << y;
        EXPECT_EQ(unpack(gl->readPixel(26, y)).a, 0) << y;
        EXPECT_EQ(unpack(gl->readPixel(37, y)).a, 0) << y;
    }
}

// The first pair's depth buffer is the one a scene is drawn with: depth
// written through the target's framebuffer reads back through a framebuffer
// of the test's own that holds only the returned renderbuffer.
TEST_F(offScreenTest, DepthBufferHoldsTheDepthOfTheFirstFrameBuffer)
{
    renderOffScreenObject target(16, 8, false, 1);
    target.createFrameBuffer();
    // getDepthBuffer answers the first pair's renderbuffer.
    const GLuint depth = target.getDepthBuffer();
    ASSERT_NE(depth, 0u);
    ASSERT_TRUE(glIsRenderbuffer(depth));

    glBindFramebuffer(GL_FRAMEBUFFER, target.getFrameBuffer());
    glEnable(GL_SCISSOR_TEST);
    const struct {
        int x;
        double depth;
    } halves[] = {{0, 0.25}, {8, 0.75}};
    // Each scissored clear writes one half: 0.25 on the left 8 columns, 0.75 on the right.
    for (const auto& half : halves) {
        glScissor(half.x, 0, 8, 8);
        glClearDepth(half.depth);
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
    // Resets the clear depth to 1.0, so the second pair's clear would overwrite the halves if that
    // pair shared the buffer.
    glClearDepth(1.0);
    // the second pair's depth is another buffer: clearing it changes nothing
    glBindFramebuffer(GL_FRAMEBUFFER, target.getSecondFrameBuffer());
    glClear(GL_DEPTH_BUFFER_BIT);

    GLuint own = 0;
    // A framebuffer holding only the depth attachment. Draw and read buffers are set to none
    // because it has no colour attachment.
    glGenFramebuffers(1, &own);
    glBindFramebuffer(GL_FRAMEBUFFER, own);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    std::vector<float> values(16 * 8, -1.f);
    glReadPixels(0, 0, 16, 8, GL_DEPTH_COMPONENT, GL_FLOAT, values.data());
    // Rebinds the window framebuffer and deletes the temporary one before asserting, so a failure
    // does not leave the fixture's binding changed.
    glBindFramebuffer(GL_FRAMEBUFFER, gl->getFramebuffer());
    glDeleteFramebuffers(1, &own);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            EXPECT_NEAR(values[static_cast<size_t>(y) * 16 + x], x < 8 ? 0.25f : 0.75f, 1e-5f) << x << "," << y;
        }
    }
}

TEST_F(offScreenTest, DrawRegionShowsOnlyThePartAsked)
{
    renderOffScreenObject target(16, 16, false, 1);
    glBindFramebuffer(GL_FRAMEBUFFER, target.getFrameBuffer());
    // The left half is red and the right half blue; drawRegion asks for the right half, x 8 to 16.
    fill(0, 0, 8, 16, 1.f, 0.f, 0.f, 1.f);
    fill(8, 0, 8, 16, 0.f, 0.f, 1.f, 1.f);
    glBindFramebuffer(GL_FRAMEBUFFER, gl->getFramebuffer());
    glViewport(0, 0, 64, 64);
    glClearColor(0.f, 0.f, 0.f, 0.f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    target.drawRegion(program, 8.f, 0.f, 8.f, 16.f);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // drawRegion leaves the 64-wide viewport set before it as it found it.
    EXPECT_EQ(viewport[2], 64);
    // Linear filtering blends the first few pixels with the red texel beside the region.
    for (int x : {20, 32, 61}) {
        const rgba8 p = unpack(gl->readPixel(x, 32));
        EXPECT_EQ(p.b, 255) << x;
        EXPECT_EQ(p.r, 0) << x;
    }
}

} // namespace
