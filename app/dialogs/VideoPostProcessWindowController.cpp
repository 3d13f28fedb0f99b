/*
 * Builds the post-processing window around one render view, with an event filter on the dialog
 * that ties the view's drawing to the window's visibility. Each show looks up the animate view
 * again, hands the render view its draw lock, its current character and a source that finds the
 * character anew on every frame, and asks for a character reload. Each hide turns drawing off.
 */
#include "app/dialogs/VideoPostProcessWindowController.h"

#include "app/dialogs/VideoPostProcessRenderView.h"
#include "app/glviews/RigRenderView.h"
#include "app/shell/MainWindowController.h"
#include "EngineCore/document/EngineAppUtilities.h"

#include <QDialog>
#include <QEvent>
#include <QVBoxLayout>

VideoPostProcessWindowController::VideoPostProcessWindowController()
    : WindowController("VideoPostProcessWindowController") {}

QWidget* VideoPostProcessWindowController::loadWindow() {
    auto* dialog = new QDialog();
    dialog->setWindowTitle("Video Post Processing");
    dialog->resize(1150, 750);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    renderView_ = new VideoPostProcessRenderView(dialog);
    layout->addWidget(renderView_);
    // The filter is installed on the dialog so that eventFilter sees its Show and Hide events.
    dialog->installEventFilter(this);
    return dialog;
}

bool VideoPostProcessWindowController::eventFilter(QObject* watched, QEvent* event) {
    // Only this window's events count, and only once the view exists; every event still goes on to
    // the base filter.
    if (renderView_ && watched == window()) {
        if (event->type() == QEvent::Show) {
            windowShown();
        } else if (event->type() == QEvent::Hide) {
            renderView_->setDrawActive(false);
        }
    }
    return WindowController::eventFilter(watched, event);
}

namespace {

// Null when there is no main window or when its rig view is not a RigRenderView.
RigRenderView* animateView() {
    MainWindowController* main = getMainWindowController();
    return main != nullptr ? dynamic_cast<RigRenderView*>(main->getRigRenderView()) : nullptr;
}

} // namespace

void VideoPostProcessWindowController::windowShown() {
    EngineAppUtilities::setVideoSuperSample(false);
    RigRenderView* animate = animateView();
    renderView_->setUpdateLock(animate != nullptr ? animate->getDrawLock() : nullptr);
    renderView_->setAnimData(animate != nullptr ? animate->getPoseAnimRender() : nullptr);
    // The source captures nothing and searches again on each call, so a character the animate view
    // replaces later is still found.
    renderView_->setAnimDataSource([] {
        RigRenderView* view = animateView();
        return view != nullptr ? view->getPoseAnimRender() : nullptr;
    });
    renderView_->setCreateAnimPose(true);
    renderView_->setDrawActive(true);
}
