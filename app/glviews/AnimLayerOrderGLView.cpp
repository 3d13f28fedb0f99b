/*
 * Hosts the layer-order module in a view that draws only the scene pass and sends the undo
 * shortcut to the main window's undo. A reload request sets an atomic flag and asks for a frame.
 * The next per-frame refresh clears the flag and has the module reload, so several requests
 * between frames cost one reload.
 */
#include "app/glviews/AnimLayerOrderGLView.h"

#include "app/shell/MainWindowController.h"
#include "EngineCore/document/EngineAppUtilities.h"

namespace {

BaseOpenGLRenderView::HostSettings layerOrderSettings() {
    BaseOpenGLRenderView::HostSettings settings;
    settings.undoShortcut = true;
    settings.drawSceneOnly = true;
    return settings;
}

} // namespace

AnimLayerOrderGLView::AnimLayerOrderGLView(QWidget* parent, ModuleFactory factory)
    : BaseOpenGLRenderView("AnimLayerOrderGLView", std::move(factory), layerOrderSettings(), parent) {
    setUndoHandlers([] { return EngineAppUtilities::canUndo(EngineAppUtilities::getMainMode()); },
                    [] {
                        if (MainWindowController* window = getMainWindowController()) {
                            window->myUndo();
                        }
                    });
}

void AnimLayerOrderGLView::reloadData() {
    shouldUpdate.store(true);
    requestFrame();
}

void AnimLayerOrderGLView::perFrameRefresh(HostedModule& target) {
    // exchange reads and clears the flag in one step, so a request that arrives during the refresh
    // sets it again for the next frame instead of being lost.
    if (!shouldUpdate.exchange(false)) {
        return;
    }
    if (auto* layerOrder = dynamic_cast<LayerOrderModuleInterface*>(&target)) {
        layerOrder->reloadData(true);
    }
}
