// The NanoVG host view: context made once, the source set up once and asked
// to redraw on each paint; what it draws reaches the view's framebuffer, text
// included (the "regular" and "bold" fonts).
#include "app/glviews/NanoVGFonts.h"
#include "app/glviews/NanoVGView.h"
#include "tests/support/testSupport.h"

#include <nanovg.h>

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Draws an orange 40x30 rectangle at (10, 10), then "WWWW" in each font at y 50 and y 75. It
// records how often it is set up and redrawn, and which context it saw at set-up.
class SquareSource : public NanoVGRenderSource {
public:
    explicit SquareSource(NanoVGView& hostView) : view(hostView) {}
    void setupData() override {
        ++setups;
        // Compared later with the view's context, to show the context already existed at set-up
        // and was not replaced afterwards.
        contextAtSetup = view.nanoCtx();
    }
    void redraw() override {
        ++redraws;
        NVGcontext* vg = view.nanoCtx();
        // The viewport is in physical pixels: 120x110 at a ratio of 2 gives 240x220.
        const float ratio = static_cast<float>(view.devicePixelRatioF());
        glViewport(0, 0, static_cast<int>(view.width() * ratio), static_cast<int>(view.height() * ratio));
        glClearColor(0.f, 0.f, 0.f, 1.f);
        // Stencil is cleared as well because NanoVG's fills use the stencil buffer.
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        // NanoVG takes the logical size plus the ratio, so the coordinates below are in logical
        // pixels.
        nvgBeginFrame(vg, static_cast<float>(view.width()), static_cast<float>(view.height()), ratio);
        nvgBeginPath(vg);
        nvgRect(vg, 10.f, 10.f, 40.f, 30.f);
        nvgFillColor(vg, nvgRGBA(255, 128, 0, 255));
        nvgFill(vg);
        for (const char* face : {"regular", "bold"}) {
            nvgFontFace(vg, face);
            nvgFontSize(vg, 24.f);
            nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_TOP);
            nvgFillColor(vg, nvgRGBA(255, 255, 255, 255));
            // Regular text goes at y 50 and bold at y 75, in line with the bands 50–74 and 75–99
            // that whiteIn counts.
            nvgText(vg, 10.f, face[0] == 'r' ? 50.f : 75.f, "WWWW", nullptr);
        }
        nvgEndFrame(vg);
    }
    // A reference, so the view must outlive the source, as it does in the test below.
    NanoVGView& view;
    NVGcontext* contextAtSetup = nullptr;
    int setups = 0;
    int redraws = 0;
};

TEST(NanoVGView, SourceIsSetUpOnceWithTheContextAndItsDrawingIsShown) {
    NanoVGView view;
    view.setup();
    SquareSource source(view);
    view.setRenderSource(&source);
    view.resize(120, 110);
    {
        vxtest::StdoutCapture quiet;
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        // Gives the queued paints time to run before the framebuffer is grabbed.
        QTest::qWait(30);
    }
    ASSERT_NE(view.nanoCtx(), nullptr);
    EXPECT_EQ(source.contextAtSetup, view.nanoCtx());
    const QImage frame = view.grabFramebuffer();
    EXPECT_EQ(source.setups, 1);
    EXPECT_GE(source.redraws, 1);
    // (30, 25) lies inside the rectangle (x 10–50, y 10–40); (110, 20) lies right of it, in the
    // black clear colour.
    const QColor inside = frame.pixelColor(30, 25);
    EXPECT_EQ(inside.red(), 255);
    EXPECT_NEAR(inside.green(), 128, 2);
    EXPECT_EQ(frame.pixelColor(110, 20).red(), 0);

    // Both fonts were found and draw: white text in each band.
    EXPECT_GE(view.swapfontNormal, 0);
    EXPECT_GE(view.swapfontBold, 0);
    // Counts pixels with lightness above 200 across the full width in rows y0 up to y1 - 1. A
    // threshold of 60 needs real glyphs, not stray edge pixels.
    const auto whiteIn = [&](int y0, int y1) {
        int count = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = 0; x < frame.width(); ++x) {
                count += frame.pixelColor(x, y).lightness() > 200 ? 1 : 0;
            }
        }
        return count;
    };
    EXPECT_GT(whiteIn(50, 74), 60);
    EXPECT_GT(whiteIn(75, 100), 60);
}

TEST(NanoVGView, FontResourcesFallBackToThePackagedDejaVuFonts) {
    vxtest::StdoutCapture quiet;
    for (const char* name : {"Font-Regular.ttf", "Font-Bold.ttf"}) {
        // Both packaged faces resolve to some path, while an unknown name gives an empty one.
        EXPECT_FALSE(nanoVGFontPath(name).empty()) << name;
    }
    EXPECT_TRUE(nanoVGFontPath("Font-Missing.ttf").empty());
    NanoVGFonts none;
    // With no context to load into, the load reports failure.
    EXPECT_FALSE(loadNanoVGFonts(nullptr, none));
}

} // namespace
