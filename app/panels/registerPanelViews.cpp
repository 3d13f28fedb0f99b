/*
 * Registers, by name, factories that ShellViewFactories uses to build the rig list, parts, texture
 * region and motor panels for the main window. Panels that need the animate view get a
 * RigRenderViewPanelAdapter over the window's RigRenderView, and an AdapterHolder child of the
 * panel keeps that adapter alive. Other window services reach the panels as lambdas that capture
 * the window by reference and look up the wanted view on each call, so the window must outlive
 * every panel built here.
 */
#include "app/panels/registerPanelViews.h"

#include "app/glviews/RigRenderView.h"
#include "app/panels/DeformMotorEditView.h"
#include "app/panels/MotorEditHolderView.h"
#include "app/panels/MotorEditView.h"
#include "app/panels/PanelAnimateView.h"
#include "app/panels/PartsView.h"
#include "app/panels/RigListViews.h"
#include "app/panels/TextureRegionEditHolderView.h"
#include "app/panels/TextureRegionsView.h"
#include "app/shell/MainWindowController.h"
#include "app/shell/DialogInterfaces.h"
#include "app/shell/ShellAppDelegate.h"
#include "app/shell/ShellViewFactories.h"

#include <memory>

namespace {

// The main window's animate view as the panels see it.
class RigRenderViewPanelAdapter : public PanelAnimateView {
public:
    // Each call forwards to the RigRenderView; renameRegion maps to renameMeshRegion.
    explicit RigRenderViewPanelAdapter(RigRenderView* view) : view_(view) {}
    void setRigMode(int mode) override { view_->setRigMode(mode); }
    void renameBone(meshBone* bone, const std::string& newName) override { view_->renameBone(bone, newName); }
    void renameRegion(meshRenderRegion* region, const std::string& newName) override {
        view_->renameMeshRegion(region, newName);
    }
    void setRecomputeCache(bool flag) override { view_->setRecomputeCache(flag); }
    void setRunBlockRecomputeCache(bool flag) override { view_->setRunBlockRecomputeCache(flag); }
    std::timed_mutex* getDrawLock() override { return view_->getDrawLock(); }

private:
    RigRenderView* view_;
};

// Keeps a panel's adapter alive as long as the panel (a child made after
// the panel's own controls, so it goes after them).
class AdapterHolder : public QObject {
public:
    // Parenting the holder to the panel makes Qt delete it, and the adapter with it, when the
    // panel is deleted.
    AdapterHolder(std::unique_ptr<PanelAnimateView> adapter, QObject* owner)
        : QObject(owner), adapter_(std::move(adapter)) {}

private:
    std::unique_ptr<PanelAnimateView> adapter_;
};

std::unique_ptr<PanelAnimateView> adapterFor(MainWindowController& window) {
    // When the window's render view is not a RigRenderView, the result is null and panels receive
    // a null PanelAnimateView pointer.
    if (auto* view = dynamic_cast<RigRenderView*>(window.getRigRenderView())) {
        return std::make_unique<RigRenderViewPanelAdapter>(view);
    }
    return nullptr;
}

std::function<void(int)> transportOf(MainWindowController& window) {
    // The playback view is looked up each time a frame is set; when there is none, the frame is
    // dropped.
    return [&window](int frame) {
        if (PlaybackViewInterface* transport = window.getPlaybackView()) {
            transport->setTime(frame);
        }
    };
}

TimelineAccess timelineOf(MainWindowController& window) {
    // The timeline view is looked up lazily, on each call.
    return [&window] { return window.getTimelineView(); };
}

// A motor panel with its own adapter, moving the transport through the window.
template <class Panel>
void registerMotorPanel(const char* name) {
    ShellViewFactories::registerFactory(name, [](MainWindowController& window) -> QWidget* {
        std::unique_ptr<PanelAnimateView> adapter = adapterFor(window);
        // The raw pointer stays valid after the move below, because only ownership moves to the
        // AdapterHolder and the adapter object is not moved.
        auto* panel = new Panel(adapter.get(), transportOf(window), timelineOf(window));
        new AdapterHolder(std::move(adapter), panel);
        return panel;
    });
}

RigListHost rigListHostOf(MainWindowController& window) {
    RigListHost host;
    host.rigView = [&window] { return window.getBoneRenderView(); };
    // A hidden window gives no sheet parent, so prompts then open on their own.
    host.sheetParent = [&window]() -> QWidget* { return window.isVisible() ? &window : nullptr; };
    host.openTransformSheet = [&window] {
        // The transform sheet opens only when both the delegate and its transform window exist;
        // otherwise the request does nothing.
        ShellAppDelegate* app = window.getDelegate();
        auto* dialog = app == nullptr ? nullptr : app->utilityWindowAs<TransformDialogInterface>("getTransformWindow");
        if (dialog != nullptr) {
            dialog->beginTransformSheet(&window);
        }
    };
    return host;
}

} // namespace

void registerPanelViews() {
    ShellViewFactories::registerFactory("BoneTabHolderView",
                                        [](MainWindowController&) -> QWidget* { return new BoneTabHolderView; });
    ShellViewFactories::registerFactory("BoneBoneView", [](MainWindowController& window) -> QWidget* {
        return new BoneBoneView(rigListHostOf(window));
    });
    ShellViewFactories::registerFactory("BoneRegionView", [](MainWindowController& window) -> QWidget* {
        return new BoneRegionView(rigListHostOf(window));
    });
    ShellViewFactories::registerFactory("PartsView", [](MainWindowController& window) -> QWidget* {
        std::unique_ptr<PanelAnimateView> adapter = adapterFor(window);
        auto* parts = new PartsView(
            adapter.get(),
            [&window](int tab) {
                if (MotorEditHolderInterface* holder = window.getMotorEditHolderView()) {
                    holder->setTab(tab);
                }
            },
            timelineOf(window));
        // initUI runs after the constructor, once the adapter and the callbacks are in place.
        parts->initUI();
        new AdapterHolder(std::move(adapter), parts);
        return parts;
    });
    ShellViewFactories::registerFactory("TextureRegionsHolderView",
                                        [](MainWindowController&) -> QWidget* { return new TextureRegionsHolderView; });
    ShellViewFactories::registerFactory("TextureRegionEditHolderView", [](MainWindowController& window) -> QWidget* {
        MeshPanelHost host;
        // Each callback asks the window when it runs, so a view the window creates or replaces
        // later is the one used.
        host.meshView = [&window] { return window.getTextureRenderView(); };
        host.regionList = [&window] { return window.getTextureRegionsView(); };
        host.reloadRegionsDisplayTables = [&window] { window.reloadRegionsDisplayTables(); };
        host.switchTextureSculptMeshMode = [&window] { window.switchTextureSculptMeshMode(); };
        host.restoreNormalTextureMeshMode = [&window] { window.restoreNormalTextureMeshMode(); };
        host.openRegionRemeshSheet = [&window] { window.remeshRegionSheet(); };
        host.sheetParent = [&window]() -> QWidget* { return window.isVisible() ? &window : nullptr; };
        return new TextureRegionEditHolderView(std::move(host));
    });
    ShellViewFactories::registerFactory("MotorEditHolderView",
                                        [](MainWindowController&) -> QWidget* { return new MotorEditHolderView; });
    // Both motor panels share the adapter, transport and timeline wiring of registerMotorPanel.
    registerMotorPanel<MotorEditView>("MotorEditView");
    registerMotorPanel<DeformMotorEditView>("DeformMotorEditView");
}
