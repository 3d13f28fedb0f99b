// The picture button: background only while hovered or pressed, and an image
// icon drawn at its own size and offset.
#include "app/modules/ButtonX.h"
#include "tests/app/modules/widgetTestSupport.h"

#include <nanovg.h>

#include <gtest/gtest.h>

#include <vector>

using nanogui::Vector2i;

namespace {

class ButtonXTest : public vxtest::WidgetScreenTest {
protected:
    vx::modules::ButtonX* addButton() {
        auto* button = new vx::modules::ButtonX(screen.get(), "");
        button->setPosition(Vector2i(40, 40));
        button->setSize(Vector2i(120, 80));
        return button;
    }
    // A solid red image of 4 x 4 pixels.
    int redImage() {
        const std::vector<unsigned char> pixels(4 * 4 * 4, 0);
        std::vector<unsigned char> red = pixels;
        for (std::size_t i = 0; i < red.size(); i += 4) {
            red[i] = 255;
            red[i + 3] = 255;
        }
        return nvgCreateImageRGBA(vg, 4, 4, 0, red.data());
    }
    bool redAt(int x, int y) const {
        const std::size_t at = (static_cast<std::size_t>(y) * contextWidth() + x) * 4;
        return pixels[at] > 200 && pixels[at + 1] < 60 && pixels[at + 2] < 60;
    }
};

TEST_F(ButtonXTest, BackgroundOnlyWhileHoveredOrPressed) {
    vx::modules::ButtonX* button = addButton();
    button->setBackgroundOnHoverOnly(true);
    drawFrame();
    // The tree is drawn shifted by (-2, -2); the box centre is (98, 78).
    EXPECT_EQ(commonestDarkIn(60, 55, 140, 100), 255) << "no face while not hovered";
    screen->cursorPosCallbackEvent(100, 80);
    drawFrame();
    EXPECT_LT(commonestDarkIn(60, 55, 140, 100), 250) << "face drawn while hovered";
    screen->cursorPosCallbackEvent(190, 190);
    drawFrame();
    EXPECT_EQ(commonestDarkIn(60, 55, 140, 100), 255);

    button->setBackgroundOnHoverOnly(false);
    drawFrame();
    EXPECT_LT(commonestDarkIn(60, 55, 140, 100), 250) << "the library's face otherwise";
}

TEST_F(ButtonXTest, ImageIconIsDrawnAtItsSizeShiftedByItsOffset) {
    vx::modules::ButtonX* button = addButton();
    button->setBackgroundOnHoverOnly(true);
    button->setIcon(redImage());
    button->setIconImageSize(nanogui::Vector2f(40.f, 40.f));
    drawFrame();
    // Centred (empty caption): x 80..120, y 59..99 less the (-2, -2) shift.
    EXPECT_TRUE(redAt(98, 77));
    EXPECT_TRUE(redAt(80, 60));
    EXPECT_FALSE(redAt(72, 77));
    EXPECT_FALSE(redAt(124, 77));

    button->setIconOffset(nanogui::Vector2f(-30.f, 0.f));
    drawFrame();
    EXPECT_TRUE(redAt(60, 77));
    EXPECT_FALSE(redAt(98, 77));
}

} // namespace
