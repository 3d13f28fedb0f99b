/*
 * Builds a NanoVG GL3 context and a widget screen on the base GL test's framebuffer, draws one
 * frame and reads the pixels back. SetUp must run before drawFrame, and drawFrame must run before
 * greyAt or commonestDarkIn, because those two read the pixels vector it fills.
 */
#include "tests/app/modules/widgetTestSupport.h"

#define NANOVG_GL3
#include <nanovg.h>
#include <nanovg_gl.h>

#include <algorithm>
#include <array>

namespace vxtest {

void WidgetScreenTest::SetUp() {
    GLTest::SetUp();
    vg = nvgCreateGL3(NVG_ANTIALIAS | NVG_STENCIL_STROKES);
    ASSERT_NE(vg, nullptr);
    screen = new nanogui::ScreenX();
    screen->setClock([this] { return now; });
    screen->initializeContext(vg);
}

void WidgetScreenTest::TearDown() {
    // Dropping the screen ref before nvgDeleteGL3 lets the screen go while the NanoVG context it
    // was initialized with still exists.
    screen = nullptr;
    if (vg) {
        nvgDeleteGL3(vg);
    }
    GLTest::TearDown();
}

void WidgetScreenTest::drawFrame() {
    glBindFramebuffer(GL_FRAMEBUFFER, gl->getFramebuffer());
    glClearColor(1.f, 1.f, 1.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    screen->drawAll(contextWidth(), contextHeight());
    pixels = gl->readPixels();
}

int WidgetScreenTest::greyAt(int x, int y) const {
    // Each pixel takes four bytes, so the red byte of (x 3, y 2) at width 200 sits at (2*200+3)*4
    // = 1612.
    return pixels[(static_cast<std::size_t>(y) * contextWidth() + x) * 4];
}

int WidgetScreenTest::commonestDarkIn(int x0, int y0, int x1, int y1) const {
    std::array<int, 256> counts{};
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            ++counts[greyAt(x, y)];
        }
    }
    const auto commonest = std::max_element(counts.begin(), counts.begin() + 250);
    return *commonest > 0 ? static_cast<int>(commonest - counts.begin()) : 255;
}

} // namespace vxtest
