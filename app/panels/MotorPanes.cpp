/*
 * Feeds motors to the timeline's key pane and curve pane. The constructor fetches both panes once;
 * show adds each motor to both, then highlights and refreshes them; clear empties both. A missing
 * timeline or pane leaves that pointer null, and every call then skips it.
 */
#include "app/panels/MotorPanes.h"

#include <QWidget>

MotorPanes::MotorPanes(const TimelineAccess& timeline) {
    TimelineViewInterface* view = timeline ? timeline() : nullptr;
    if (view != nullptr) {
        keys_ = view->getKnotHolderView();
        curves_ = view->getSplineHolderView();
    }
}

void MotorPanes::add(InterpolatorPaneInterface* pane, interpolatorManager* motor) {
    // Editor views are built only when addInterpolateManager reports the motor as newly added, so
    // a motor already in the pane is not built twice.
    if (pane != nullptr && motor != nullptr && pane->addInterpolateManager(motor)) {
        pane->createEditorViews();
    }
}

void MotorPanes::show(const std::vector<interpolatorManager*>& motors, const std::string& highlight) {
    for (interpolatorManager* motor : motors) {
        add(keys_, motor);
        add(curves_, motor);
    }
    if (keys_ != nullptr) {
        keys_->highlightSelectedMotor(highlight);
        keys_->refreshEditorViews();
    }
    if (curves_ != nullptr) {
        curves_->highlightSelectedMotor(highlight);
        curves_->refreshEditorViews();
    }
}

void MotorPanes::clear() {
    // The cast gives the braced list a single element type, since keys_ and curves_ are different
    // pane types.
    for (InterpolatorPaneInterface* pane : {static_cast<InterpolatorPaneInterface*>(keys_), curves_}) {
        if (pane != nullptr) {
            pane->clearInterpolateManagers();
            pane->viewWidget()->update();
        }
    }
}
