#include "app/glviews/TextureGridRenderView.h"

#include "app/glviews/ClearColourFrame.h"

TextureGridRenderView::TextureGridRenderView(QWidget* parent) : GLEditingView("TextureGridRenderView", parent) {}

void TextureGridRenderView::delaySwapNewTexture(const std::string& filename) {
    std::lock_guard<std::mutex> lock(textureNameLock_);
    pendingTexture_ = filename;
}

std::string TextureGridRenderView::pendingTexture() const {
    std::lock_guard<std::mutex> lock(textureNameLock_);
    return pendingTexture_;
}

void TextureGridRenderView::drawView() { clearViewToPreferenceColour(*this); }
