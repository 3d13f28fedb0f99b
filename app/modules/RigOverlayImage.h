#pragma once
// The rig view's "Rig Image Overlay" window: a reference picture (a PNG) laid
// over or under the character as a textured quad in the view's render list.
// Its placement lives in the document state (offset, scale, opacity), so it
// outlasts the window.
#include "app/modules/IMGuiManager.h"

#include <array>
#include <map>
#include <memory>
#include <string>

class renderManager;
class renderBasicTextureEntity;
class shaderProgram;
class textureObject;

class RigOverlayImage : public IMGuiManager::client {
public:
    // Neither is owned; both outlive the window (the rig view's).
    RigOverlayImage(renderManager* renderManagerIn, shaderProgram* programIn);
    // Marks the picture for removal by its render manager.
    ~RigOverlayImage() override;

    void update() override;

    void setVisible(bool flag) { visible = flag; }
    bool isVisible() const { return visible; }
    // Returns whether "Set Overlay Image..." was pressed since the last call.
    bool takeSetImageRequest();
    // The PNG to show from the next frame on (set from the main thread).
    void setImageFilename(const std::string& path);

    // The picture's quad, or null while none is shown.
    renderBasicTextureEntity* getOverlayRender() const { return overlayRender; }
    float getBaseWidth() const { return baseWidth; }
    float getBaseHeight() const { return baseHeight; }
    bool getOnTop() const { return onTop; }
    // Screen rectangle (x0, y0, x1, y1, top-left origin) of a control drawn in
    // the last frame, by its label; false when it was not drawn.
    bool controlRect(const std::string& label, float rect[4]) const;

    static constexpr const char* windowTitle = "Rig Image Overlay";

private:
    void syncImage();
    void dropOverlayRender();
    void remember(const std::string& label);

    renderBasicTextureEntity* overlayRender = nullptr;
    renderManager* renderMgr;
    shaderProgram* program;
    std::string requestedImage;
    std::string loadedImage;
    float baseWidth = 20.f;
    float baseHeight = 20.f;
    bool visible = false;
    bool setImageRequest = false;
    bool onTop = false;
    // The picture's texture; a dropped quad is hidden before it goes.
    std::unique_ptr<textureObject> texture;
    std::map<std::string, std::array<float, 4>> controlRects;
};
