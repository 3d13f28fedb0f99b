#pragma once
// The immediate-mode host a rig view drives (app/shell/ImmediateWindowHost.h):
// one library context per view, the rig image overlay as its window.
#include "app/modules/IMGuiManager.h"
#include "app/shell/ImmediateWindowHost.h"

#include <memory>

class RigOverlayImage;

class RigImmediateHost : public ImmediateWindowHost {
public:
    RigImmediateHost();
    ~RigImmediateHost() override;

    int clientCount() const override { return imgui.clientCount(); }
    void frame(float width, float height, float mouseX, float mouseY, bool leftDown) override;
    void addInputCharacter(unsigned int character) override;
    bool hasRigOverlay() const override { return overlay != nullptr; }
    void createRigOverlay(renderManager* renders, shaderProgram* program) override;
    void showRigOverlay(bool show) override;
    bool takeSetImageRequest() override;
    void setOverlayImageFilename(const std::string& path) override;

    IMGuiManager::manager& manager() { return imgui; }
    RigOverlayImage* getOverlay() const { return overlay.get(); }

private:
    IMGuiManager::manager imgui;
    std::shared_ptr<RigOverlayImage> overlay;
};

// Registers the host maker the views find through ImmediateWindowHosts.
void registerImmediateWindowHosts();
