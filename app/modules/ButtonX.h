#pragma once
// The library's button with the extras the modules' picture buttons use: an
// image icon drawn at a size of its own and shifted by an offset, and a
// background drawn only while the button is hovered or pressed.
#include <nanogui/button.h>

#include <string>

namespace vx::modules {

class ButtonX : public nanogui::Button {
public:
    ButtonX(nanogui::Widget* parent, const std::string& caption = "Untitled", int icon = 0);

    // Size of an image icon in pixels; (0, 0) keeps the library's size (the
    // font height, the image's aspect).
    void setIconImageSize(const nanogui::Vector2f& size) { iconImageSize = size; }
    const nanogui::Vector2f& getIconImageSize() const { return iconImageSize; }
    // Added to the icon's place as the icon position puts it.
    void setIconOffset(const nanogui::Vector2f& offset) { iconOffset = offset; }
    const nanogui::Vector2f& getIconOffset() const { return iconOffset; }
    void setBackgroundOnHoverOnly(bool flag) { backgroundOnHoverOnly = flag; }
    bool isBackgroundOnHoverOnly() const { return backgroundOnHoverOnly; }

    void draw(NVGcontext* ctx) override;

private:
    void drawBackground(NVGcontext* ctx);

    nanogui::Vector2f iconImageSize{0.f, 0.f};
    nanogui::Vector2f iconOffset{0.f, 0.f};
    bool backgroundOnHoverOnly = false;
};

} // namespace vx::modules
