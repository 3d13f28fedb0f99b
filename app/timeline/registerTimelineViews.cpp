#include "app/timeline/registerTimelineViews.h"

#include "app/shell/MainWindowController.h"
#include "app/shell/ShellViewFactories.h"
#include "app/shell/ShellViewInterfaces.h"
#include "app/timeline/PlaybackAnimateView.h"
#include "app/timeline/PlaybackView.h"

#include <memory>

namespace {

// The main window's animate view as the transport sees it.
class AnimateViewTransportAdapter : public PlaybackAnimateView {
public:
    explicit AnimateViewTransportAdapter(AnimateViewInterface* view) : view_(view) {}

    void setShouldPlayback(bool play) override { view_->setShouldPlayback(play); }
    void setShouldRepeatPlayback(bool repeat) override { view_->setShouldRepeatPlayback(repeat); }
    void updateToTime(float frame) override { view_->updateToTime(frame); }
    void safeUpdateRenderPose() override { view_->safeUpdateRenderPose(); }
    int getRigMode() const override { return view_->getRigMode(); }
    std::timed_mutex* getDrawLock() override { return view_->getDrawLock(); }
    // The animate view has no motor gizmos to refresh yet: selecting motors
    // arrives with the posing tools.
    void doMotorSelectionChange() override {}
    void setRecomputeCache(bool recompute) override { view_->setRecomputeCache(recompute); }

private:
    AnimateViewInterface* view_;
};

} // namespace

void registerTimelineViews() {
    ShellViewFactories::registerFactory("PlaybackView", [](MainWindowController& window) -> QWidget* {
        auto* bar = new PlaybackView;
        if (AnimateViewInterface* view = window.getRigRenderView()) {
            bar->adoptAnimateView(std::make_unique<AnimateViewTransportAdapter>(view));
        }
        return bar;
    });
}
