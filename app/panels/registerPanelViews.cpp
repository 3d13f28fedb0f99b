#include "app/panels/registerPanelViews.h"

#include "app/glviews/RigRenderView.h"
#include "app/panels/PanelAnimateView.h"
#include "app/panels/PartsView.h"
#include "app/shell/MainWindowController.h"
#include "app/shell/ShellPanels.h"
#include "app/shell/ShellViewFactories.h"

#include <memory>

namespace {

// The main window's animate view as the panels see it.
class RigRenderViewPanelAdapter : public PanelAnimateView {
public:
    explicit RigRenderViewPanelAdapter(RigRenderView* view) : view_(view) {}
    // The animate view switches its rig mode itself once it has the part
    // edit modes; until then a tab changes only the edit panel.
    void setRigMode(int) override {}
    void renameBone(meshBone* bone, const std::string& newName) override { view_->renameBone(bone, newName); }
    void renameRegion(meshRenderRegion* region, const std::string& newName) override {
        view_->renameMeshRegion(region, newName);
    }
    void setRecomputeCache(bool flag) override { view_->setRecomputeCache(flag); }
    std::timed_mutex* getDrawLock() override { return view_->getDrawLock(); }

private:
    RigRenderView* view_;
};

// Owned by the parts view (deleted with it).
class OwningPartsView : public PartsView {
public:
    OwningPartsView(std::unique_ptr<PanelAnimateView> animateView, std::function<void(int)> setEditTab)
        : PartsView(animateView.get(), std::move(setEditTab)), animateView_(std::move(animateView)) {}
    ~OwningPartsView() override {
        // The lists (children) use the adapter until they are gone.
        qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    }

private:
    std::unique_ptr<PanelAnimateView> animateView_;
};

} // namespace

void registerPanelViews() {
    ShellViewFactories::registerFactory("PartsView", [](MainWindowController& window) -> QWidget* {
        std::unique_ptr<PanelAnimateView> adapter;
        if (auto* view = dynamic_cast<RigRenderView*>(window.getRigRenderView())) {
            adapter = std::make_unique<RigRenderViewPanelAdapter>(view);
        }
        auto* parts = new OwningPartsView(std::move(adapter), [&window](int tab) {
            if (MotorEditHolderView* holder = window.getMotorEditHolderView()) {
                holder->setTab(tab);
            }
        });
        parts->initUI();
        return parts;
    });
}
