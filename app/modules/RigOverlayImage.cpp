/*
 * Keeps a picture quad in the rig view's render list in step with the document's overlay settings.
 * Each update does three things. First it loads a newly requested PNG into a texture and a quad.
 * Then it copies the stored offset, scale and opacity onto the quad. Finally, when the window is
 * visible, it draws sliders that write those settings back. Pressing "Set Overlay Image..." only
 * raises a flag. The caller polls takeSetImageRequest and answers with setImageFilename, which
 * takes effect on the next update. Control rectangles are recorded each drawn frame for
 * controlRect.
 */
#include "app/modules/RigOverlayImage.h"

#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/render/renderBasicTextureEntity.h"
#include "EngineCore/render/renderManager.h"
#include "EngineCore/render/textureObject.h"
#include "EngineCore/render/textureUtil.h"

#include <imgui.h>

#include <algorithm>

RigOverlayImage::RigOverlayImage(renderManager* renderManagerIn, shaderProgram* programIn)
    : renderMgr(renderManagerIn), program(programIn) {}

RigOverlayImage::~RigOverlayImage() {
    dropOverlayRender();
}

void RigOverlayImage::dropOverlayRender() {
    if (overlayRender != nullptr) {
        // Hidden as well: the render manager deletes flagged entities on its
        // next pass, after this window's texture is gone.
        overlayRender->removeFlag = true;
        overlayRender->visible = false;
        overlayRender = nullptr;
    }
    texture.reset();
}

bool RigOverlayImage::takeSetImageRequest() {
    // Read and cleared in one call, so each press is reported once.
    const bool request = setImageRequest;
    setImageRequest = false;
    return request;
}

void RigOverlayImage::setImageFilename(const std::string& path) {
    requestedImage = path;
}

void RigOverlayImage::syncImage() {
    if (requestedImage == loadedImage) {
        return;
    }
    // A file that fails is not tried again until another one is chosen.
    loadedImage = requestedImage;
    std::unique_ptr<textureObject> loaded = loadTextureFromFile(loadedImage, "", true, false, true);
    // A failed load returns before dropOverlayRender, so the picture already shown stays on
    // screen.
    if (!loaded || loaded->textureId == 0 || loaded->width <= 0 || loaded->height <= 0) {
        return;
    }
    baseWidth = 20.f;
    baseHeight = 20.f;
    const float w = static_cast<float>(loaded->width);
    const float h = static_cast<float>(loaded->height);
    // The shorter side is 20 units.
    if (h < w) {
        baseWidth = w / h * 20.f;
    } else {
        baseHeight = h / w * 20.f;
    }
    // The old quad is flagged and hidden and its texture released before the new texture takes its
    // place.
    dropOverlayRender();
    texture = std::move(loaded);
    // Without a render manager the texture is kept but no quad exists, so update leaves placement
    // alone.
    if (renderMgr == nullptr) {
        return;
    }
    auto quad = std::make_unique<renderBasicTextureEntity>(nullptr, program, texture.get());
    quad->renderLayer = 2;
    overlayRender = static_cast<renderBasicTextureEntity*>(renderMgr->addRenderEntity(std::move(quad)));
    // A new quad starts on layer 2, and onTop is set to match the checkbox mapping in update.
    onTop = true;
}

void RigOverlayImage::remember(const std::string& label) {
    const ImVec2 low = ImGui::GetItemRectMin();
    const ImVec2 high = ImGui::GetItemRectMax();
    controlRects[label] = {low.x, low.y, high.x, high.y};
}

bool RigOverlayImage::controlRect(const std::string& label, float rect[4]) const {
    const auto found = controlRects.find(label);
    if (found == controlRects.end()) {
        return false;
    }
    std::copy(found->second.begin(), found->second.end(), rect);
    return true;
}

void RigOverlayImage::update() {
    IMGuiManager::client::update();
    // Cleared every frame, so while the window is hidden controlRect reports false for every
    // label.
    controlRects.clear();
    syncImage();

    float x = 0.f;
    float y = 0.f;
    float sx = 1.f;
    float sy = 1.f;
    float opacity = 1.f;
    EngineAppUtilities::getOverlayImageSettings(x, y, sx, sy, opacity);
    // Placement is applied even with the window hidden, so the picture follows settings changed
    // elsewhere.
    if (overlayRender != nullptr) {
        overlayRender->position = glm::vec2(x, y);
        overlayRender->width = sx * baseWidth;
        overlayRender->height = sy * baseHeight;
        overlayRender->alpha = std::clamp(opacity, 0.f, 1.f);
    }
    if (!visible) {
        return;
    }

    ImGui::SetNextWindowSize(ImVec2(360.f, 233.f), ImGuiCond_FirstUseEver);
    ImGui::Begin(windowTitle, nullptr,
                 ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse);
    if (ImGui::Button("Set Overlay Image...")) {
        setImageRequest = true;
    }
    remember("Set Overlay Image...");
    // Only sx seeds the slider, so a stored sy that differs from sx becomes sx on the first
    // visible frame.
    float s = sx;
    ImGui::SliderFloat("Size", &s, 0.1f, 6.f, "%.3f");
    ImGui::SliderFloat("PosX", &x, -80.f, 80.f, "%.3f");
    ImGui::SliderFloat("PosY", &y, -80.f, 80.f, "%.3f");
    ImGui::SliderFloat("Alpha", &opacity, 0.1f, 0.95f, "%.3f");
    // One "Size" scales both axes; stored every frame.
    EngineAppUtilities::setOverlayImageSettings(x, y, s, s, opacity);
    ImGui::Checkbox("On Top", &onTop);
    remember("On Top");
    if (overlayRender != nullptr) {
        // Layer 2 when on top, 1 otherwise; this runs only while the window is drawn.
        overlayRender->renderLayer = onTop ? 2 : 1;
    }
    if (ImGui::Button("Clear")) {
        // The loaded name stays: the same file does not come back until
        // another one has been loaded.
        dropOverlayRender();
    }
    remember("Clear");
    if (ImGui::Button("Reset Transform")) {
        EngineAppUtilities::setOverlayImageSettings(0.f, 0.f, 1.f, 1.f, 1.f);
    }
    remember("Reset Transform");
    if (ImGui::Button("Close")) {
        // Only the window closes; the quad stays on screen.
        visible = false;
    }
    remember("Close");
    ImGui::End();
}
