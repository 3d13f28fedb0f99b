#pragma once
// A headless GL context with a NanoVG context and a widget screen over it.
#include "app/modules/ScreenX.h"
#include "tests/support/glTestContext.h"

#include <epoxy/gl.h>

#include <nanogui/object.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace vxtest {

class WidgetScreenTest : public GLTest {
protected:
    int contextWidth() const override { return 200; }
    int contextHeight() const override { return 200; }
    void SetUp() override;
    void TearDown() override;

    // Clears the framebuffer to white and draws one frame of the screen.
    void drawFrame();
    // Grey level (R channel) at x, y counted from the top left.
    int greyAt(int x, int y) const;
    // The most frequent grey level below 250 inside the rectangle (top-left
    // origin); 255 when every pixel is (nearly) white.
    int commonestDarkIn(int x0, int y0, int x1, int y1) const;

    NVGcontext* vg = nullptr;
    nanogui::ref<nanogui::ScreenX> screen;
    double now = 1000.0;
    std::vector<uint8_t> pixels;
};

} // namespace vxtest
