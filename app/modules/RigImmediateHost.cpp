/*
 * Adapts one immediate-mode context (the IMGuiManager manager) to the view's host interface. frame
 * passes the view size and pointer into it and runs its clients. The rig overlay is created once
 * and registered as the client "rig overlay", and the destructor removes it by that same name. The
 * other calls forward to the overlay when it exists.
 */
#include "app/modules/RigImmediateHost.h"

#include "app/modules/RigOverlayImage.h"

#include <imgui.h>

RigImmediateHost::RigImmediateHost() = default;

RigImmediateHost::~RigImmediateHost() {
    imgui.removeClient("rig overlay");
}

void RigImmediateHost::frame(float width, float height, float mouseX, float mouseY, bool leftDown) {
    // Until createRigOverlay adds a client, frames are skipped entirely, so the size and pointer
    // are not even stored.
    if (imgui.clientCount() == 0) {
        return;
    }
    imgui.setDisplaySize(width, height);
    ImGuiIO& io = imgui.getIO();
    io.MousePos = ImVec2(mouseX, mouseY);
    io.MouseDown[0] = leftDown;
    imgui.update();
}

void RigImmediateHost::addInputCharacter(unsigned int character) {
    imgui.getIO().AddInputCharacter(character);
}

void RigImmediateHost::createRigOverlay(renderManager* renders, shaderProgram* program) {
    if (overlay) {
        return;
    }
    overlay = std::make_shared<RigOverlayImage>(renders, program);
    imgui.addClient("rig overlay", overlay);
}

void RigImmediateHost::showRigOverlay(bool show) {
    if (overlay) {
        overlay->setVisible(show);
    }
}

bool RigImmediateHost::takeSetImageRequest() {
    return overlay && overlay->takeSetImageRequest();
}

void RigImmediateHost::setOverlayImageFilename(const std::string& path) {
    if (overlay) {
        overlay->setImageFilename(path);
    }
}

// Each maker call builds a fresh host, so every view that asks gets its own context.
void registerImmediateWindowHosts() {
    ImmediateWindowHosts::registerFactory([] { return std::make_unique<RigImmediateHost>(); });
}
