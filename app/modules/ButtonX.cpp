// epoxy before the library's GL header.
#include <epoxy/gl.h>

#include "app/modules/ButtonX.h"

#include <nanogui/opengl.h>
#include <nanogui/theme.h>
#include <nanovg.h>

namespace vx::modules {

ButtonX::ButtonX(nanogui::Widget* parent, const std::string& caption, int icon)
    : nanogui::Button(parent, caption, icon) {}

// The library's button face: gradient, optional colour, light and dark borders.
void ButtonX::drawBackground(NVGcontext* ctx) {
    // Unfocused colours are the default; a pressed button takes the pushed pair even while
    // hovered, and the hover pair applies only when the button is enabled.
    NVGcolor gradTop = mTheme->mButtonGradientTopUnfocused;
    NVGcolor gradBot = mTheme->mButtonGradientBotUnfocused;
    if (mPushed) {
        gradTop = mTheme->mButtonGradientTopPushed;
        gradBot = mTheme->mButtonGradientBotPushed;
    } else if (mMouseFocus && mEnabled) {
        gradTop = mTheme->mButtonGradientTopFocused;
        gradBot = mTheme->mButtonGradientBotFocused;
    }
    const float x = static_cast<float>(mPos.x());
    const float y = static_cast<float>(mPos.y());
    const float w = static_cast<float>(mSize.x());
    const float h = static_cast<float>(mSize.y());
    const float radius = static_cast<float>(mTheme->mButtonCornerRadius);
    nvgBeginPath(ctx);
    // The fill is inset by one pixel with a radius one smaller, so it sits inside the borders
    // stroked below.
    nvgRoundedRect(ctx, x + 1.f, y + 1.f, w - 2.f, h - 2.f, radius - 1.f);
    // A background colour with nonzero alpha is painted fully opaque first, and the gradient goes
    // over it: at alpha 0.8 when pressed, otherwise 1 minus the colour's alpha, so alpha 0.75
    // gives 0.25 when enabled and 0.625 (0.25 × 0.5 + 0.5) when disabled.
    if (mBackgroundColor.w() != 0.f) {
        nvgFillColor(ctx, nvgRGBAf(mBackgroundColor.r(), mBackgroundColor.g(), mBackgroundColor.b(), 1.f));
        nvgFill(ctx);
        if (mPushed) {
            gradTop.a = gradBot.a = 0.8f;
        } else {
            const float v = 1.f - mBackgroundColor.w();
            gradTop.a = gradBot.a = mEnabled ? v : v * 0.5f + 0.5f;
        }
    }
    // Fills the same rounded path again, this time with the vertical gradient from top to bottom.
    nvgFillPaint(ctx, nvgLinearGradient(ctx, x, y, x, y + h, gradTop, gradBot));
    nvgFill(ctx);

    nvgBeginPath(ctx);
    nvgStrokeWidth(ctx, 1.f);
    // When not pressed, the light border starts one pixel lower and is one pixel shorter, so it
    // shows as a highlight along the top under the dark border.
    nvgRoundedRect(ctx, x + 0.5f, y + (mPushed ? 0.5f : 1.5f), w - 1.f, h - 1.f - (mPushed ? 0.f : 1.f), radius);
    nvgStrokeColor(ctx, mTheme->mBorderLight);
    nvgStroke(ctx);
    nvgBeginPath(ctx);
    nvgRoundedRect(ctx, x + 0.5f, y + 0.5f, w - 1.f, h - 2.f, radius);
    nvgStrokeColor(ctx, mTheme->mBorderDark);
    nvgStroke(ctx);
}

void ButtonX::draw(NVGcontext* ctx) {
    nanogui::Widget::draw(ctx);
    // With the hover-only flag set, an idle button draws only its caption and icon.
    if (!backgroundOnHoverOnly || mMouseFocus || mPushed) {
        drawBackground(ctx);
    }

    // A font size of -1 means the theme's button font size.
    const float fontSize = static_cast<float>(mFontSize == -1 ? mTheme->mButtonFontSize : mFontSize);
    nvgFontSize(ctx, fontSize);
    nvgFontFace(ctx, "sans-bold");
    // Caption advance width; the caption starts at the centre minus half of it.
    const float tw = nvgTextBounds(ctx, 0.f, 0.f, mCaption.c_str(), nullptr, nullptr);
    const nanogui::Vector2f center = mPos.cast<float>() + mSize.cast<float>() * 0.5f;
    nanogui::Vector2f textPos(center.x() - tw * 0.5f, center.y() - 1.f);
    // A text colour with alpha 0 falls back to the theme's colour; a disabled button always uses
    // the disabled colour.
    NVGcolor textColour = mTextColor.w() == 0.f ? NVGcolor(mTheme->mTextColor) : NVGcolor(mTextColor);
    if (!mEnabled) {
        textColour = mTheme->mDisabledTextColor;
    }

    // A nonzero icon is either a font glyph or an image handle, and the font-icon test decides
    // which.
    if (mIcon) {
        const std::array<char, 8> glyph = nanogui::utf8(mIcon);
        float ih = fontSize;
        float iw = 0.f;
        if (nanogui::nvgIsFontIcon(mIcon)) {
            ih *= icon_scale();
            nvgFontSize(ctx, ih);
            nvgFontFace(ctx, "icons");
            iw = nvgTextBounds(ctx, 0.f, 0.f, glyph.data(), nullptr, nullptr);
        } else if (iconImageSize.x() > 0.f && iconImageSize.y() > 0.f) {
            iw = iconImageSize.x();
            ih = iconImageSize.y();
        } else {
            int w = 0;
            int h = 0;
            ih *= 0.9f;
            nvgImageSize(ctx, mIcon, &w, &h);
            iw = h > 0 ? static_cast<float>(w) * ih / static_cast<float>(h) : ih;
        }
        // With a caption, a gap of 15% of the button height joins the icon width: 4.5 pixels on a
        // 30-pixel button.
        if (!mCaption.empty()) {
            iw += static_cast<float>(mSize.y()) * 0.15f;
        }
        nvgFillColor(ctx, textColour);
        nvgTextAlign(ctx, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE);
        nanogui::Vector2f iconPos = center;
        iconPos.y() -= 1.f;
        switch (mIconPosition) {
        // Centres the icon and caption as one group: with tw 60, iw 20 and a centre at 100, the
        // icon starts at 60 and the caption at 80, so together they span 60 to 140.
        case IconPosition::LeftCentered:
            iconPos.x() -= (tw + iw) * 0.5f;
            textPos.x() += iw * 0.5f;
            break;
        case IconPosition::RightCentered:
            textPos.x() -= iw * 0.5f;
            iconPos.x() += tw * 0.5f;
            break;
        // Left and Right pin the icon eight pixels from that edge and leave the caption centred.
        case IconPosition::Left:
            iconPos.x() = static_cast<float>(mPos.x()) + 8.f;
            break;
        case IconPosition::Right:
            iconPos.x() = static_cast<float>(mPos.x() + mSize.x()) - iw - 8.f;
            break;
        }
        // The offset is added after placement, for font and image icons alike.
        iconPos += iconOffset;
        if (nanogui::nvgIsFontIcon(mIcon)) {
            nvgText(ctx, iconPos.x(), iconPos.y() + 1.f, glyph.data(), nullptr);
        } else {
            const NVGpaint image =
                nvgImagePattern(ctx, iconPos.x(), iconPos.y() - ih * 0.5f, iw, ih, 0.f, mIcon, mEnabled ? 1.f : 0.5f);
            nvgBeginPath(ctx);
            nvgRect(ctx, iconPos.x(), iconPos.y() - ih * 0.5f, iw, ih);
            nvgFillPaint(ctx, image);
            nvgFill(ctx);
        }
    }

    // Font and alignment are set again because the icon branch may have left the icons face and
    // its size current.
    nvgFontSize(ctx, fontSize);
    nvgFontFace(ctx, "sans-bold");
    nvgTextAlign(ctx, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE);
    // The shadow goes first at textPos, and the main colour is drawn one pixel lower over it.
    nvgFillColor(ctx, mTheme->mTextColorShadow);
    nvgText(ctx, textPos.x(), textPos.y(), mCaption.c_str(), nullptr);
    nvgFillColor(ctx, textColour);
    nvgText(ctx, textPos.x(), textPos.y() + 1.f, mCaption.c_str(), nullptr);
}

} // namespace vx::modules
