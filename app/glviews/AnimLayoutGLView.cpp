/*
 * Hosts the animation layout module with right-drag reported as movement. Two atomic flags are
 * set, one by reloadData and one by the bone-motor selection notification, and both are consumed
 * on the next frame. A reload rebuilds the motor-class and bone trees. An update refreshes the
 * trees and selects the node of the selected motor and the selected bones. The class controller
 * set beforehand is handed to the module once GL is set up.
 */
#include "app/glviews/AnimLayoutGLView.h"

#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/motors/bone/meshBonesMotor.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"

namespace {

BaseOpenGLRenderView::HostSettings layoutSettings() {
    BaseOpenGLRenderView::HostSettings settings;
    settings.rightDragAsDelta = true;
    return settings;
}

} // namespace

AnimLayoutGLView::AnimLayoutGLView(QWidget* parent, ModuleFactory factory)
    : BaseOpenGLRenderView("AnimLayoutGLView", std::move(factory), layoutSettings(), parent) {
    NotificationCenter::addObserver(this, MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE,
                                    [this](const NotificationCenter::Notification&) {
                                        // Only an active host marks an update, and a selection
                                        // change made while it is inactive is not carried over to
                                        // a later frame.
                                        if (isActive()) {
                                            shouldUpdate.store(true);
                                            requestFrame();
                                        }
                                    });
}

AnimLayoutGLView::~AnimLayoutGLView() { NotificationCenter::removeObservers(this); }

void AnimLayoutGLView::reloadData() {
    shouldReloadData.store(true);
    requestFrame();
}

void AnimLayoutGLView::setMotorClassController(AppSideUtil::boneMotorClassController* controller) {
    motorClassController = controller;
}

void AnimLayoutGLView::afterInitGL(HostedModule& target) {
    if (auto* layout = dynamic_cast<AnimLayoutModuleInterface*>(&target)) {
        layout->setMotorClassController(motorClassController);
    }
}

void AnimLayoutGLView::perFrameRefresh(HostedModule& target) {
    auto* layout = dynamic_cast<AnimLayoutModuleInterface*>(&target);
    if (!layout) {
        return;
    }
    // The rebuild runs before the refresh, so a frame with both flags set refreshes the newly
    // built trees.
    if (shouldReloadData.exchange(false)) {
        layout->buildMotorClassTree();
        layout->buildBoneTree();
    }
    if (shouldUpdate.exchange(false)) {
        layout->refreshTrees();
        const meshBonesMotor* motor = EngineAppUtilities::getSelectedBoneMotor();
        // With no selected motor, an empty name is passed.
        layout->selectNodeByName(motor ? motor->getName() : std::string());
        layout->markSelectedBones(EngineAppUtilities::getSelectedBones());
    }
}
