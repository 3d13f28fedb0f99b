#pragma once
// The host of the layer-order module: draws the module's scene pass (the
// module draws its widgets there), reloads the module's switches when asked
// and answers Control-Z with the document undo.
#include "app/glviews/BaseOpenGLRenderView.h"

#include <atomic>

class AnimLayerOrderGLView : public BaseOpenGLRenderView {
public:
    explicit AnimLayerOrderGLView(QWidget* parent = nullptr, ModuleFactory factory = {});

    // The switches are read again at the next frame.
    void reloadData();

protected:
    void perFrameRefresh(HostedModule& target) override;

private:
    std::atomic<bool> shouldUpdate{false};
};
