#pragma once
// The mesh view (main mode 0). It draws the cleared background in the
// preference colour on every refresh while active and keeps the texture the
// main window hands it and the mesh mode for the meshing that draws into it.

#include "app/glviews/GLRenderViewBase.h"
#include "app/shell/ShellViewInterfaces.h"

#include <atomic>
#include <mutex>
#include <string>

class TextureGridRenderView : public GLEditingView<MeshViewInterface> {
public:
    explicit TextureGridRenderView(QWidget* parent = nullptr);

    void delaySwapNewTexture(const std::string& filename) override;
    std::string pendingTexture() const;
    // 0 select, 1 boundary drawing, 2 sculpt add, 3 sculpt remove.
    int getMeshMode() const override { return meshMode_; }
    void setMeshMode(int mode) override { meshMode_ = mode; }

protected:
    void drawView() override;

private:
    mutable std::mutex textureNameLock_;
    std::string pendingTexture_;
    std::atomic<int> meshMode_{0};
};
