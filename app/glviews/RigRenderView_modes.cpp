// The animate view's region and guide modes, hover over the deform edit
// gizmo, and the selection operations the lists call.
#include "app/glviews/BoneGizmos.h"
#include "app/glviews/RigRenderView.h"

#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/game/meshGuideMotor.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshRenderRegion.h"
#include "EngineCore/motors/bone/meshBonesMotor.h"
#include "EngineCore/render/renderPoseMeshEntity.h"
#include "platform/ui/appKitGeometry.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"

#include <QEnterEvent>
#include <QMouseEvent>

#include <mutex>

// ---- Region mode -----------------------------------------------------------------------

void RigRenderView::mouseDownSelectRegion(const glm::vec2& world) {
    // The selection is emptied before picking, so a click on nothing, or on a region hidden in the
    // regions list, leaves no region selected.
    std::vector<meshRenderRegion*>& selected = EngineAppUtilities::getSelectedRegions();
    selected.clear();
    meshRenderRegion* region = render_anim_pose != nullptr ? render_anim_pose->pickRegion(world) : nullptr;
    if (region != nullptr && EngineAppUtilities::isItemVisible("animateRegions", region->getName())) {
        selected.push_back(region);
    }
    // The post is queued on the Qt event loop, so observers run after this press handler returns
    // and the caller has released the draw lock.
    QMetaObject::invokeMethod(
        this, [this] { NotificationCenter::post(MAIN_NOTIFY_REGION_USER_SELECTION_CHANGE, this); },
        Qt::QueuedConnection);
}

// ---- Guide mode ------------------------------------------------------------------------

void RigRenderView::mouseDownGuideMotorMode(const glm::vec2& world) {
    // Clearing first means a press that hits no visible guide leaves no guide selected.
    EngineAppUtilities::setSelectedGuideMotor(nullptr);
    if (meshGuideMotorManager* guides = EngineAppUtilities::getGuideMotorManager()) {
        const std::vector<meshGuideMotor*> listed = guides->getGuides();
        // The last listed guide is drawn on top.
        for (auto it = listed.rbegin(); it != listed.rend(); ++it) {
            meshGuideMotor* guide = *it;
            if (guide->containsPoint(world.x, world.y) &&
                EngineAppUtilities::isItemVisible("animateGuide", guide->getName())) {
                EngineAppUtilities::setSelectedGuideMotor(guide);
                // The guide receives tap kind 0 on press, 1 from each drag and 2 on release,
                // always at the world point.
                guide->tap(0, world.x, world.y);
                break;
            }
        }
    }
    QMetaObject::invokeMethod(
        this, [this] { NotificationCenter::post(MAIN_NOTIFY_GUIDE_USER_SELECTION_CHANGE, this); },
        Qt::QueuedConnection);
}

void RigRenderView::mouseDraggedGuideMotorMode(const glm::vec2& world) {
    meshGuideMotor* guide = EngineAppUtilities::getSelectedGuideMotor();
    // Without a guide the drag changes nothing: no checkpoint, the redo
    // history stays.
    if (guide == nullptr) {
        return;
    }
    // mouseDownAt resets undo_saved on each press, so a whole press and drag adds exactly one
    // checkpoint, on its first real move.
    if (!undo_saved) {
        EngineAppUtilities::addUndoCheckpoint(2, true, true);
        undo_saved = true;
    }
    guide->tap(1, world.x, world.y);
}

void RigRenderView::mouseUpGuideMotorMode(const glm::vec2& world) {
    if (meshGuideMotor* guide = EngineAppUtilities::getSelectedGuideMotor()) {
        guide->tap(2, world.x, world.y);
    }
}

// Only the selected guide shows its handles. With no selection every guide hides them, since no
// guide compares equal to null.
void RigRenderView::updateGuideSelectionChange() {
    std::lock_guard<std::timed_mutex> lock(*drawLock());
    meshGuideMotorManager* guides = EngineAppUtilities::getGuideMotorManager();
    if (guides == nullptr) {
        return;
    }
    const meshGuideMotor* selected = EngineAppUtilities::getSelectedGuideMotor();
    for (meshGuideMotor* guide : guides->getGuides()) {
        guide->setHandlesVisible(guide == selected);
    }
}

// ---- Motor highlights ------------------------------------------------------------------

void RigRenderView::setBoneMotorHighlights() {
    const meshBonesMotor* motor = EngineAppUtilities::getSelectedBoneMotor();
    for (boneRenderComponent* render : bone_renders) {
        // With no motor selected every bone render is highlighted; otherwise only bones the motor
        // uses are.
        render->setMotorHighlight(motor == nullptr || motor->usesBone(render->getBone()));
    }
}

// ---- Hover -----------------------------------------------------------------------------

void RigRenderView::trackDeformEditMouse(int kind, const QPointF& qtPoint) {
    // Hover is ignored during playback and before GL or the render manager exists.
    if (should_playback.load() || !isGLReady() || !render_manager) {
        return;
    }
    // The Qt point is converted using the view height before it is mapped to world space.
    const QPointF point = AppKitGeometry::fromQtPoint(qtPoint, height());
    const glm::vec2 world = getWorldPosFromScreen(glm::vec2(static_cast<float>(point.x()), static_cast<float>(point.y())));
    // A busy draw lock drops this hover event instead of blocking the UI thread; the next move
    // tries again.
    std::unique_lock<std::timed_mutex> lock(*drawLock(), std::try_to_lock);
    // Only mode 101 has a deform edit gizmo that tracks hover.
    if (lock.owns_lock() && rig_mode == 101 && deform_edit_gizmo != nullptr) {
        deform_edit_gizmo->trackAction(kind, world);
    }
}

void RigRenderView::mouseMoveEvent(QMouseEvent* event) {
    // A move with any button held is a drag, not a hover, so it is not sent as kind 1.
    if (event->buttons() == Qt::NoButton) {
        trackDeformEditMouse(1, event->position());
    }
    GLEditingView::mouseMoveEvent(event);
}

void RigRenderView::enterEvent(QEnterEvent* event) {
    // Kinds sent to the gizmo: 0 on enter, 1 on a button-less move, 2 on leave.
    trackDeformEditMouse(0, event->position());
    GLEditingView::enterEvent(event);
}

void RigRenderView::leaveEvent(QEvent* event) {
    // The leave event carries no position, so the current cursor is mapped into the view instead.
    trackDeformEditMouse(2, mapFromGlobal(QCursor::pos()));
    GLEditingView::leaveEvent(event);
}
