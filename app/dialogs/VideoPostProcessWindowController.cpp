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
    dialog->installEventFilter(this);
    return dialog;
}

bool VideoPostProcessWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (renderView_ && watched == window()) {
        if (event->type() == QEvent::Show) {
            windowShown();
        } else if (event->type() == QEvent::Hide) {
            renderView_->setDrawActive(false);
        }
    }
    return WindowController::eventFilter(watched, event);
}

void VideoPostProcessWindowController::windowShown() {
    EngineAppUtilities::setVideoSuperSample(false);
    std::timed_mutex* animateLock = nullptr;
    renderPoseMeshEntity* character = nullptr;
    if (MainWindowController* main = getMainWindowController()) {
        if (AnimateViewInterface* animate = main->getRigRenderView()) {
            animateLock = animate->getDrawLock();
            if (auto* rigView = dynamic_cast<RigRenderView*>(animate)) {
                character = rigView->getPoseAnimRender();
            }
        }
    }
    renderView_->setUpdateLock(animateLock);
    renderView_->setAnimData(character);
    renderView_->setCreateAnimPose(true);
    renderView_->setDrawActive(true);
}
