#include "app/timeline/registerTimelineViews.h"

#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/motors/bone/meshBonesMotor.h"
#include "app/shell/MainWindowController.h"
#include "app/shell/ShellAppDelegate.h"
#include "app/shell/ShellViewFactories.h"
#include "app/shell/ShellViewInterfaces.h"
#include "app/timeline/KnotEditorHolderView.h"
#include "app/timeline/PlaybackAnimateView.h"
#include "app/timeline/PlaybackView.h"
#include "app/timeline/SplineEditorHolderView.h"
#include "app/timeline/TimelineView.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"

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

// The windows the key pane opens, from the running application's table.
template <class Window>
std::function<Window*()> utilityWindowOf(const char* accessor) {
    return [accessor]() -> Window* {
        ShellAppDelegate* delegate = shellAppDelegate();
        return delegate != nullptr ? delegate->utilityWindowAs<Window>(accessor) : nullptr;
    };
}

// The selected bone motor joins both panes and is highlighted there, so the
// animator sees the keys of the motor picked in the view or the lists.
void showSelectedBoneMotor(TimelineViewInterface* timeline) {
    meshBonesMotor* motor = EngineAppUtilities::getSelectedBoneMotor();
    for (InterpolatorPaneInterface* pane :
         {static_cast<InterpolatorPaneInterface*>(timeline->getKnotHolderView()), timeline->getSplineHolderView()}) {
        if (motor != nullptr && pane->addInterpolateManager(motor)) {
            pane->createEditorViews();
        }
        pane->highlightSelectedMotor(motor != nullptr ? motor->getName() : std::string());
        pane->refreshEditorViews();
    }
}

} // namespace

void registerTimelineViews() {
    ShellViewFactories::registerFactory("TimelineView", [](MainWindowController& window) -> QWidget* {
        auto* timeline = new TimelineView(window.getRigRenderView());
        timeline->initUI();
        // Moving the transport from a pane: the frame strips of both panes.
        const auto moveTransport = [&window](int frame) {
            if (PlaybackViewInterface* transport = window.getPlaybackView()) {
                transport->setTime(frame);
            }
        };
        timeline->knotHolderView()->setDialogs(
            {utilityWindowOf<ExpressionWindowInterface>("getExpressionWindowController"),
             utilityWindowOf<DataInputWindowInterface>("getDataInputWindow"), moveTransport});
        timeline->splineHolderView()->setDialogs(
            {utilityWindowOf<ExpressionWindowInterface>("getExpressionWindowController"), moveTransport});
        NotificationCenter::addObserver(timeline, MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE,
                                        [timeline](const NotificationCenter::Notification&) {
                                            showSelectedBoneMotor(timeline);
                                        });
        QObject::connect(timeline, &QObject::destroyed, [timeline] { NotificationCenter::removeObservers(timeline); });
        return timeline;
    });
    ShellViewFactories::registerFactory("PlaybackView", [](MainWindowController& window) -> QWidget* {
        auto* bar = new PlaybackView;
        if (AnimateViewInterface* view = window.getRigRenderView()) {
            bar->adoptAnimateView(std::make_unique<AnimateViewTransportAdapter>(view));
        }
        // A new range means new cell tables: the panes rebuild their rows.
        bar->setKeyPaneRebuild([&window] {
            if (TimelineViewInterface* timeline = window.getTimelineView()) {
                timeline->getKnotHolderView()->createEditorViews();
                timeline->getSplineHolderView()->createEditorViews();
            }
        });
        return bar;
    });
}
