// The animate view's rig modes, bone renders, bone selection and the mouse and
// key dispatch of bone mode.
#include "app/glviews/BoneGizmos.h"
#include "app/glviews/RigRenderView.h"

#include "EngineCore/animation/basicInterpolator.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/document/meshBoneComposition.h"
#include "EngineCore/document/meshBoneEdits.h"
#include "EngineCore/document/motorInstallation.h"
#include "EngineCore/game/basicGame.h"
#include "EngineCore/document/meshBoneUtil_animationBake.h"
#include "EngineCore/game/descripTextRenderComponent.h"
#include "EngineCore/game/simpleAxisComponents.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "EngineCore/RenderEntities2ndGen/renderCurveEntity.h"
#include "EngineCore/Utilities/MeshBoneCurvePose.h"
#include "EngineCore/render/MeshBoneCurvePose_motors.h"
#include "EngineCore/render/renderManager.h"
#include "EngineCore/render/renderPoseMeshEntity.h"
#include "EngineCore/motors/bone/meshBonesMotor.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "app/shell/MainWindowController.h"
#include "app/shell/ShellAppDelegate.h"
#include "platform/ui/mainQueue.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"

#include <QKeyEvent>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// Gizmos are looked up by these names in the "ui" group, and each controller is built with the
// matching name.
constexpr const char* kBoundsDrawName = "bounds_draw_component";
constexpr const char* kCageName = "bones_cage_component";

// Appends the bone unless it is already there.
void appendOnce(std::vector<meshBone*>& bones, meshBone* bone) {
    // A null bone is ignored. The search is linear, so each append costs one comparison per bone
    // already selected.
    if (bone != nullptr && std::find(bones.begin(), bones.end(), bone) == bones.end()) {
        bones.push_back(bone);
    }
}

} // namespace

// A bone counts as shown only when both the bones list and the motor class filter let it through.
bool RigRenderView::boneShown(const meshBone* bone) const {
    return EngineAppUtilities::isItemVisible("animateBones", bone->getName()) &&
           bone_motor_class_controller.isBoneVisible(bone);
}

// This needs basic_game and render_manager to exist already. Each draw component is added under
// its name before the controller given that name is built.
void RigRenderView::initPickerComponents() {
    createTransformGizmos();
    auto curve = std::make_unique<renderCurveEntity>(basic_game->getPlainProgram(),
                                                     basic_game->getGameTexture("line-red-block.png", false));
    curve->renderLayer = 2;
    // addRenderEntity takes the unique_ptr and returns a base pointer. pose_curve_render keeps
    // only that pointer, cast back to the curve type.
    pose_curve_render = static_cast<renderCurveEntity*>(render_manager->addRenderEntity(std::move(curve)));
    auto* bounds = new boneBoundsDraw(kBoundsDrawName, basic_game.get());
    basic_game->addGameProcessObject("ui", bounds);
    // The bounds draw starts hidden.
    bounds->setShown(false);
    bones_select_bounds_controller =
        std::make_shared<AppSideUtil::bonesSelectBoundsController>(kBoundsDrawName, basic_game.get());
    basic_game->addGameProcessObject("ui", new boneCageRenderComponent(kCageName, basic_game.get(), nullptr));
    bones_cage_controller = std::make_shared<AppSideUtil::bonesCageBoundsController>(kCageName, basic_game.get());
}

boneBoundsDraw* RigRenderView::getBoundsDraw() const {
    // Yields null when there is no game, no object under the name, or an object of another type.
    return basic_game ? dynamic_cast<boneBoundsDraw*>(basic_game->getDirectibleObject("ui", kBoundsDrawName))
                      : nullptr;
}

// ---- Rig modes ---------------------------------------------------------------------

void RigRenderView::setRigMode(int mode) {
    // With no character loaded the mode is not changed at all, and rig_mode keeps its old value.
    if (render_anim_pose == nullptr) {
        return;
    }
    // The motor selection is cleared only after the lock scope ends, once the new mode has been
    // stored.
    bool clearMotor = false;
    {
        std::lock_guard<std::timed_mutex> lock(*drawLock());
        const char* text = nullptr;
        // Codes used here: 100 bone, 102 region, 103 path, 105 guide, 106 mesh warp, 108 force
        // field, 110 bone record. Other codes, such as 101, 104 and 107 handled by the mouse
        // dispatch, reach default: they show no message and change no visibility.
        switch (mode) {
        case 100:
            showBoneRenders(true);
            setRefreshVisible(true);
            showAllRegions();
            text = "Bone Mode";
            break;
        case 102:
            showBoneRenders(false);
            setShouldShowSelectedRegions(true);
            hidePickerComponents();
            clearMotor = true;
            text = "Region Mode";
            break;
        case 103:
            showBoneRenders(false);
            setShouldShowSelectedRegions(false);
            hidePickerComponents();
            text = "Path Mode";
            break;
        case 105:
            text = "Guide Mode";
            break;
        case 106:
            showBoneRenders(false);
            text = "Mesh Warp Mode";
            break;
        case 108:
            showBoneRenders(false);
            clearMotor = true;
            text = "Force Field Mode";
            break;
        case 110:
            text = "Bone Record Mode";
            break;
        default:
            break;
        }
        if (text != nullptr) {
            setFrameInfoMessage(text);
        }
        // Every code is stored, including those with no case.
        rig_mode = mode;
    }
    if (clearMotor) {
        clearBoneMotorSelection();
    }
}

// ---- Bone renders ------------------------------------------------------------------

void RigRenderView::createBoneRenders() {
    meshBoneComposition* rig = EngineAppUtilities::getBoneComposition();
    // Without a rig or game nothing is created, and any existing renders stay in the list.
    if (rig == nullptr || !basic_game) {
        return;
    }
    const std::vector<meshBone*>& selected = EngineAppUtilities::getSelectedBones();
    // One render is made per bone, in rig order. It is visible only in bone or record mode and
    // starts selected when the bone is already in the selection.
    for (meshBone* bone : meshBoneUtil::getAllBonesInOrder(rig)) {
        auto* render = new boneRenderComponent(basic_game.get(), bone);
        render->setUseRestPose(false);
        render->setBoneSize(EngineAppUtilities::getBoneSize());
        // Calling this again without removeBoneRenders first appends a second render per bone.
        render->setVisible(rig_mode == 100 || rig_mode == 110);
        render->setSelected(std::find(selected.begin(), selected.end(), bone) != selected.end());
        bone_renders.push_back(render);
    }
}

void RigRenderView::removeBoneRenders() {
    // Renders are never deleted here: each is hidden and marked dead, and then the list forgets
    // it.
    for (boneRenderComponent* render : bone_renders) {
        render->setHidden(true);
        render->dead = true;
    }
    bone_renders.clear();
}

void RigRenderView::updateBoneRenders() {
    const float size = EngineAppUtilities::getBoneSize();
    for (boneRenderComponent* render : bone_renders) {
        render->setBoneSize(size);
    }
    // The cage's node scale follows the bone size, so cage nodes and bones stay the same size.
    if (auto* cage = dynamic_cast<boneCageRenderComponent*>(findGizmo(kCageName))) {
        cage->setNodeScale(size);
    }
}

void RigRenderView::showBoneRenders(bool show) {
    for (boneRenderComponent* render : bone_renders) {
        render->setVisible(show);
    }
    if (auto* cage = dynamic_cast<boneCageRenderComponent*>(findGizmo(kCageName))) {
        // The cage is shown only when show is true and the cage controller exists and reports
        // itself shown.
        cage->setShown(show && bones_cage_controller && bones_cage_controller->isShown());
    }
}

void RigRenderView::updateBoneSelectionChange() {
    // exchange consumes the flag atomically, so several selection changes between calls produce a
    // single refresh, and no change produces none.
    if (!bone_selection_change.exchange(false)) {
        return;
    }
    const std::vector<meshBone*>& selected = EngineAppUtilities::getSelectedBones();
    for (boneRenderComponent* render : bone_renders) {
        render->setSelected(std::find(selected.begin(), selected.end(), render->getBone()) != selected.end());
    }
}

// ---- Selection operations ----------------------------------------------------------

void RigRenderView::clearAllSelection() {
    // Regions are cleared here too, and no notification is posted, unlike clearBoneMotorSelection.
    selected_motor = nullptr;
    EngineAppUtilities::setSelectedBoneMotor(nullptr);
    EngineAppUtilities::getSelectedBones().clear();
    EngineAppUtilities::getSelectedRegions().clear();
}

// Regions are left selected. Only the motor and the bones are cleared before the queued
// notification.
void RigRenderView::clearBoneMotorSelection() {
    selected_motor = nullptr;
    EngineAppUtilities::setSelectedBoneMotor(nullptr);
    EngineAppUtilities::getSelectedBones().clear();
    postBoneUserSelectionChange();
}

void RigRenderView::postBoneUserSelectionChange() {
    // Queued, so observers run after the current handler returns rather than inside it.
    QMetaObject::invokeMethod(
        this, [this] { NotificationCenter::post(MAIN_NOTIFY_BONE_USER_SELECTION_CHANGE, this); },
        Qt::QueuedConnection);
}

void RigRenderView::selectBoneNextParent() {
    {
        std::lock_guard<std::timed_mutex> lock(*drawLock());
        meshBoneComposition* rig = EngineAppUtilities::getBoneComposition();
        // Without a rig there is no root; appendOnce then skips the null parent and the selection
        // stays as it was.
        meshBone* root = rig != nullptr ? rig->getRootBone() : nullptr;
        std::vector<meshBone*>& selected = EngineAppUtilities::getSelectedBones();
        // Siblings share their parent: it joins the selection once.
        for (meshBone* bone : meshBoneUtil::getTopmostBones(selected)) {
            appendOnce(selected, root != nullptr ? meshBoneUtil::findParentBone(root, bone) : nullptr);
        }
        // The flag is set under the lock, and updateBoneSelectionChange later syncs the render
        // highlights from it.
        bone_selection_change = true;
    }
    // This post is synchronous, unlike postBoneUserSelectionChange, and is made after the lock is
    // released.
    NotificationCenter::post(MAIN_NOTIFY_BONE_USER_SELECTION_CHANGE, this);
}

void RigRenderView::selectBoneAndChildren() {
    {
        std::lock_guard<std::timed_mutex> lock(*drawLock());
        std::vector<meshBone*>& selected = EngineAppUtilities::getSelectedBones();
        // Children are added only when exactly one bone is selected. Otherwise just the flag and
        // notification are issued.
        if (selected.size() == 1 && selected.front() != nullptr) {
            for (meshBone* bone : selected.front()->getAllChildren()) {
                appendOnce(selected, bone);
            }
        }
        bone_selection_change = true;
    }
    NotificationCenter::post(MAIN_NOTIFY_BONE_USER_SELECTION_CHANGE, this);
}

// ---- Mouse and keys ----------------------------------------------------------------

void RigRenderView::mouseDownSelectBone(const glm::vec2& world, bool additive) {
    std::vector<meshBone*>& selected = EngineAppUtilities::getSelectedBones();
    // The additive (Control) press keeps earlier bones in the selection. The non-additive press
    // starts over.
    if (!additive) {
        selected.clear();
    }
    // Every render's highlight is cleared, even when additive, so only the bone hit by this press
    // is highlighted afterwards.
    for (boneRenderComponent* render : bone_renders) {
        render->setSelected(false);
    }
    for (boneRenderComponent* render : bone_renders) {
        // The first render in list order whose body is hit and whose bone is shown wins; the
        // others are not tested.
        if (render->hitTestBody(world) && boneShown(render->getBone())) {
            render->setSelected(true);
            appendOnce(selected, render->getBone());
            break;
        }
    }
    // A band selection starts at the press point only when nothing ends up selected. An additive
    // miss with bones already selected starts no band.
    if (selected.empty()) {
        bones_select_bounds_controller->beginSelection(world);
    }
}

void RigRenderView::mouseDownAt(const QPointF& point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    // Only the left button presses; playback and a missing render manager ignore them.
    if (button != Qt::LeftButton || should_playback.load() || !render_manager) {
        return;
    }
    const glm::vec2 world = getWorldPosFromScreen(glm::vec2(static_cast<float>(point.x()), static_cast<float>(point.y())));
    bool announce = false;
    {
        // A bake holds the lock for its whole run: the press is dropped then
        // rather than freezing the window until the bake ends.
        std::unique_lock<std::timed_mutex> lock(*drawLock(), std::try_to_lock);
        if (!lock.owns_lock()) {
            return;
        }
        // A new press allows one fresh undo checkpoint on its first changing drag.
        undo_saved = false;
        if (bones_select_bounds_controller->isSelecting()) {
            // The release of the last band was dropped.
            bones_select_bounds_controller->endSelection();
        }
        // The press point is kept for axis-constrained moves. The offset starts at zero and
        // determineTransformSubmode may overwrite it when a handle is hit.
        mouse_down_global_pt = world;
        mouse_down_global_offset = glm::vec2(0.f);
        bone_just_selected = false;
        pose_curve_drawing = false;
        const bool shift = modifiers & Qt::ShiftModifier;
        const bool command = modifiers & Qt::ControlModifier;
        // Bone mode: shift draws the pose curve, even over a handle; a shown
        // cage takes the press first, and a press off its nodes dismisses it.
        // Otherwise a press on a handle of the selected motor grabs it;
        // anywhere else it picks a bone.
        bool selectBone = false;
        // The order decides ties: shift wins over a shown cage, and the cage wins over motor
        // handles. Mode 110 also goes through the handle test.
        if (rig_mode == 100 && shift) {
            pose_curve_drawing = true;
        } else if (rig_mode == 100 && bones_cage_controller->isShown()) {
            bones_cage_controller->mouseDown(world);
            // If the cage hid itself on this press, the press was off its nodes and falls through
            // to picking a bone.
            selectBone = !bones_cage_controller->isShown();
        } else if (rig_mode == 100 || rig_mode == 110) {
            // A hit on a handle of the selected motor returns true, so bone picking is skipped.
            selectBone = !mouseDownRigMotorNodeMode(world);
        } else if (rig_mode == 101 && deform_edit_gizmo != nullptr) {
            deform_edit_gizmo->mouseAction(0, shift, command, world);
        } else if (rig_mode == 102) {
            mouseDownSelectRegion(world);
        } else if (rig_mode == 104 && path_edit_view != nullptr) {
            path_edit_view->mouseActionDown(world.x, world.y);
        } else if (rig_mode == 105) {
            mouseDownGuideMotorMode(world);
        } else if (rig_mode == 107 && warp_edit_view != nullptr) {
            warp_edit_view->mouseActionDown(world.x, world.y);
        }
        if (selectBone) {
            // The transform gizmos are hidden before the pick, so they do not stay over a newly
            // chosen bone.
            hidePickerComponents();
            mouseDownSelectBone(world, command);
            bone_just_selected = true;
            announce = true;
        }
    }
    // Posted after the lock is released, and only when a bone pick ran.
    if (announce) {
        NotificationCenter::post(MAIN_NOTIFY_BONE_USER_SELECTION_CHANGE, this);
    }
}

void RigRenderView::panCamera(const QPointF& delta) {
    std::unique_lock<std::timed_mutex> lock(*drawLock(), std::try_to_lock);
    if (lock.owns_lock()) {
        // The scale converts pixels to world units, and the max keeps a zero width from dividing
        // by zero. With camera_width 12 and width 600 the scale is 0.02, so a delta of (10, 5)
        // moves the camera by (-0.2, 0.1).
        const float scale = camera_width / std::max(1.f, static_cast<float>(width()));
        moveCamera(glm::vec2(static_cast<float>(-delta.x()) * scale, static_cast<float>(delta.y()) * scale));
    }
}

void RigRenderView::mouseDraggedAt(const QPointF& point, const QPointF& delta, Qt::MouseButtons buttons,
                                   Qt::KeyboardModifiers modifiers) {
    if (!render_manager) {
        return;
    }
    // Right drags pan, and left drags with the space bar held; the world
    // moves with the pointer.
    if ((buttons & Qt::RightButton) || pan_key_down) {
        panCamera(delta);
        return;
    }
    if (!(buttons & Qt::LeftButton) || should_playback.load()) {
        return;
    }
    const glm::vec2 world = getWorldPosFromScreen(glm::vec2(static_cast<float>(point.x()), static_cast<float>(point.y())));
    // A busy lock drops this drag event; the drag resumes on the next event that gets the lock.
    std::unique_lock<std::timed_mutex> lock(*drawLock(), std::try_to_lock);
    if (!lock.owns_lock()) {
        return;
    }
    // Mode 110 records the pointer on every drag.
    if (rig_mode == 110) {
        processTransformRecord(world);
    } else if (rig_mode == 101 && deform_edit_gizmo != nullptr) {
        deform_edit_gizmo->mouseAction(1, modifiers & Qt::ShiftModifier, modifiers & Qt::ControlModifier, world);
        // A recompute is requested only when the gizmo reports a change.
        if (deform_edit_gizmo->hasChanged()) {
            setRunSingleNonHistoryCompute(true);
        }
    } else if (rig_mode == 104 && path_edit_view != nullptr) {
        // The world movement between the point and the point less the delta.
        const glm::vec2 before = getWorldPosFromScreen(
            glm::vec2(static_cast<float>(point.x() - delta.x()), static_cast<float>(point.y() - delta.y())));
        // The path editor receives a world-space displacement for this event, not an absolute
        // point.
        path_edit_view->mouseActionDragged(world.x - before.x, world.y - before.y);
    } else if (rig_mode == 105) {
        mouseDraggedGuideMotorMode(world);
    } else if (rig_mode == 107 && warp_edit_view != nullptr) {
        // The warp editor receives the raw screen delta, not converted to world units.
        warp_edit_view->mouseActionDragged(static_cast<float>(delta.x()), static_cast<float>(delta.y()));
    } else if (rig_mode == 100 && ((modifiers & Qt::ShiftModifier) || pose_curve_drawing)) {
        // Once set, curve drawing continues for the rest of the drag even if Shift is released.
        pose_curve_drawing = true;
        mouseDraggedPoseCurve(world);
    } else if (rig_mode == 100 && !bones_select_bounds_controller->isSelecting() && bones_cage_controller->isShown()) {
        if (!undo_saved) {
            EngineAppUtilities::addUndoCheckpoint(2, true, true);
            undo_saved = true;
        }
        // The root comes from the first render composition; with none, null is passed.
        meshBone* root = render_anim_pose != nullptr && !render_anim_pose->getRenderCompositions().empty()
                             ? render_anim_pose->getRenderCompositions().front()->getRootBone()
                             : nullptr;
        bones_cage_controller->mouseDragged(world, root, render_anim_pose,
                                            static_cast<float>(EngineAppUtilities::getCurrentFrame()));
    } else if (rig_mode == 100 && !bones_select_bounds_controller->isSelecting()) {
        // Drags a handle of the selected motor; this does nothing when the press hit no handle.
        mouseDraggedRigMotorNodeMode(world);
    } else if (rig_mode == 100) {
        // Bones of a hidden motor class are left out of the band candidates, while all renders are
        // still passed along.
        std::vector<meshBone*> bones;
        for (boneRenderComponent* render : bone_renders) {
            // Bones of a hidden motor class stay out of the band.
            if (bone_motor_class_controller.isBoneVisible(render->getBone())) {
                bones.push_back(render->getBone());
            }
        }
        bones_select_bounds_controller->dragSelection(world, bone_renders, bones);
    }
}

void RigRenderView::mouseUpAt(const QPointF& point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    if (button != Qt::LeftButton || should_playback.load() || !render_manager) {
        return;
    }
    const glm::vec2 world = getWorldPosFromScreen(glm::vec2(static_cast<float>(point.x()), static_cast<float>(point.y())));
    bool announce = false;
    {
        // If the lock is busy the release is dropped. A band left running is ended by the next
        // press.
        std::unique_lock<std::timed_mutex> lock(*drawLock(), std::try_to_lock);
        if (!lock.owns_lock()) {
            return;
        }
        switch (rig_mode) {
        case 100:
            // Only bone mode can announce. It does so when a band selection ended, because a click
            // pick was already announced on press.
            announce = mouseUpBoneMode();
            break;
        case 101:
            if (deform_edit_gizmo != nullptr) {
                deform_edit_gizmo->mouseAction(2, modifiers & Qt::ShiftModifier, modifiers & Qt::ControlModifier,
                                               world);
            }
            // The recompute is requested only when should_compute_deform_motor_mode is set.
            if (should_compute_deform_motor_mode) {
                setRunBlockRecomputeCache(true);
            }
            break;
        case 104:
            if (path_edit_view != nullptr) {
                path_edit_view->mouseActionUp(world.x, world.y);
            }
            break;
        case 105:
            mouseUpGuideMotorMode(world);
            break;
        case 107:
            if (warp_edit_view != nullptr) {
                warp_edit_view->mouseActionUp(world.x, world.y);
            }
            break;
        case 110:
            // The next drawn frame replays the recorded path.
            exec_transform_record = true;
            break;
        default:
            break;
        }
    }
    if (announce) {
        NotificationCenter::post(MAIN_NOTIFY_BONE_USER_SELECTION_CHANGE, this);
    }
}

bool RigRenderView::mouseUpBoneMode() {
    // A curve release applies the curve and resets the cage, and announces nothing.
    if (pose_curve_drawing) {
        mouseUpPoseCurve();
        pose_curve_drawing = false;
        bones_cage_controller->reset();
        return false;
    }
    // A press that just picked a bone moved no handle, so handle release handling is skipped.
    if (!bone_just_selected) {
        mouseUpBoneRigMotorNodeMode();
    }
    const bool banding = bones_select_bounds_controller->isSelecting();
    if (banding) {
        bones_select_bounds_controller->endSelection();
    }
    // A shown cage finishes its drag and triggers a recompute. Otherwise a new cage is built
    // around the selection after a band or a click pick.
    if (bones_cage_controller->isShown()) {
        bones_cage_controller->mouseUp();
        setRunBlockRecomputeCache(true);
    } else if (banding || bone_just_selected) {
        buildCageAroundSelection();
    }
    return banding;
}

void RigRenderView::buildCageAroundSelection() {
    // The cage is built from the current selection and motor manager at the current frame.
    bones_cage_controller->buildForBones(EngineAppUtilities::getSelectedBones(),
                                         EngineAppUtilities::getBonesMotorManager(),
                                         static_cast<float>(EngineAppUtilities::getCurrentFrame()));
}

void RigRenderView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) {
        // The space bar only sets the pan flag; every key still reaches the base class.
        pan_key_down = true;
    }
    GLEditingView::keyPressEvent(event);
}

void RigRenderView::keyReleaseEvent(QKeyEvent* event) {
    // Holding a key repeats press-release pairs; only the real release ends the pan.
    if (!event->isAutoRepeat()) {
        pan_key_down = false;
    }
    GLEditingView::keyReleaseEvent(event);
}

// ---- Picker gizmos and handle dragging ----------------------------------------------

namespace {

constexpr const char* kTranslateName = "node_translate_component";
constexpr const char* kSecondaryName = "node_secondary_translate_component";
constexpr const char* kTranslateScaleName = "node_translate_scale_component";
constexpr const char* kRotateName = "node_rotate_component";
constexpr const char* kScaleName = "node_scale_component";

void setGizmoProperties(directibleGameProcessInterface* gizmo, float size) {
    // Every gizmo starts as a square of the given size at the origin, with alpha 0.8 and angle 0.
    for (const auto& [name, value] : {std::pair<const char*, float>{"width", size},
                                      {"height", size},
                                      {"posX", 0.f},
                                      {"posY", 0.f},
                                      {"alpha", 0.8f},
                                      {"angle", 0.f}}) {
        gizmo->setPropertyValue(name, value);
    }
}

void placeGizmo(directibleGameProcessInterface* gizmo, const glm::vec2& at) {
    // Null is tolerated because findGizmo returns null when the object is missing.
    if (gizmo != nullptr) {
        gizmo->setPropertyValue("posX", at.x);
        gizmo->setPropertyValue("posY", at.y);
    }
}

void showGizmo(directibleGameProcessInterface* gizmo, bool show) {
    if (gizmo != nullptr) {
        gizmo->setVisible(show);
    }
}

// The value last set on a property; the property's own value follows it only
// at the gizmo's next update.
float propertyNow(directibleGameProcessInterface* gizmo, const char* name) {
    basicInterpolator* interpolator = gizmo->getPropertyInterpolator(name);
    // A property with no interpolator reads as 0.
    return interpolator != nullptr ? interpolator->getValueAt(0.f) : 0.f;
}

glm::vec2 gizmoPosition(directibleGameProcessInterface* gizmo) {
    return glm::vec2(propertyNow(gizmo, "posX"), propertyNow(gizmo, "posY"));
}

// Hit part of a move gizmo to submode: centre 3, second arrow 1, first arrow 2.
int submodeForHit(int hit) {
    // A miss (-1, including a missing gizmo) and any unknown part give 0, meaning no submode.
    switch (hit) {
    case 3:
        return 3;
    case 2:
        return 1;
    case 1:
        return 2;
    default:
        return 0;
    }
}

} // namespace

void RigRenderView::createTransformGizmos() {
    localGame* game = basic_game.get();
    const std::string arrow1 = "ui-translate-arrow1.png";
    const std::string arrow2 = "ui-translate-arrow2.png";
    const std::string ball = "ui-translate-ball.png";
    // The three move gizmos use size 0.5 and the rotate and scale gizmos use 1. All are handed to
    // the game under their names and start hidden.
    const std::pair<directibleGameProcessInterface*, float> gizmos[] = {
        {new simpleAxisMoveComponent(kTranslateName, arrow1, arrow2, ball, game), 0.5f},
        {new simpleAxisMoveComponent(kSecondaryName, arrow1, arrow2, ball, game), 0.5f},
        {new simpleAxisMoveScaleComponent(kTranslateScaleName, arrow1, arrow2, ball, "bone-weight-circle.png", game),
         0.5f},
        {new simpleAxisRotateComponent(kRotateName, "ui-rotate.png", game), 1.f},
        {new simpleAxisScaleComponent(kScaleName, "ui-scale-arrow1.png", "ui-scale-arrow2.png", ball, game), 1.f},
    };
    for (const auto& [gizmo, size] : gizmos) {
        game->addGameProcessObject("ui", gizmo);
        setGizmoProperties(gizmo, size);
        gizmo->setVisible(false);
    }
}

directibleGameProcessInterface* RigRenderView::findGizmo(const char* name) const {
    return basic_game ? basic_game->getDirectibleObject("ui", name) : nullptr;
}

void RigRenderView::hidePickerComponents() {
    for (const char* name : {kTranslateName, kSecondaryName, kTranslateScaleName, kRotateName, kScaleName}) {
        showGizmo(findGizmo(name), false);
    }
}

// Only the three move gizmos are affected; rotate and scale keep their visibility.
void RigRenderView::showDirectUIControls(bool show) {
    for (const char* name : {kTranslateName, kTranslateScaleName, kSecondaryName}) {
        showGizmo(findGizmo(name), show);
    }
}

// A locking wrapper for callers outside the draw lock; showDirectUIControls itself takes no lock.
void RigRenderView::safeShowDirectUIControls(bool show) {
    std::lock_guard<std::timed_mutex> lock(*drawLock());
    showDirectUIControls(show);
}

void RigRenderView::doSafeMotorSelectionChange() {
    // With no motor selected this returns without the lock, and the gizmos stay as they were.
    if (EngineAppUtilities::getSelectedBoneMotor() == nullptr) {
        return;
    }
    std::lock_guard<std::timed_mutex> lock(*drawLock());
    doMotorSelectionChange();
}

meshBoneGuiNode* RigRenderView::selectedGuiNode() const {
    // Yields null for no motor, a negative index, an index past the end, or an empty slot.
    if (selected_motor == nullptr || selected_motor_node_index < 0) {
        return nullptr;
    }
    const auto& nodes = selected_motor->getGuiNodes();
    if (static_cast<size_t>(selected_motor_node_index) >= nodes.size()) {
        return nullptr;
    }
    return nodes[static_cast<size_t>(selected_motor_node_index)].get();
}

void RigRenderView::doMotorSelectionChange() {
    const float frame = static_cast<float>(EngineAppUtilities::getCurrentFrame());
    // GUI nodes are refreshed at the current frame first, so the handle positions read below are
    // current.
    if (meshBonesMotorManager* motors = EngineAppUtilities::getBonesMotorManager()) {
        motors->updateGuiNodes(frame);
    }
    selected_motor = EngineAppUtilities::getSelectedBoneMotor();
    // The first node is used when any bone is selected; -1 means no handle, and the gizmos get
    // hidden.
    selected_motor_node_index = EngineAppUtilities::getSelectedBones().empty() ? -1 : 0;
    directibleGameProcessInterface* translate = findGizmo(kTranslateName);
    directibleGameProcessInterface* secondary = findGizmo(kSecondaryName);
    directibleGameProcessInterface* translateScale = findGizmo(kTranslateScaleName);
    for (directibleGameProcessInterface* gizmo : {translate, secondary, translateScale}) {
        if (gizmo != nullptr) {
            // The move gizmos are raised each time, so they draw above the other ui objects.
            gizmo->bringToFront(true);
        }
    }
    if (selected_motor == nullptr || selected_motor_node_index < 0) {
        for (directibleGameProcessInterface* gizmo : {translateScale, translate, secondary}) {
            showGizmo(gizmo, false);
        }
        return;
    }
    // A motor with no nodes leaves the gizmos' visibility unchanged.
    if (selected_motor->getGuiNodes().empty()) {
        return;
    }
    // A motor may leave a slot empty: there is no handle to show then.
    meshBoneGuiNode* node = selectedGuiNode();
    if (node == nullptr) {
        return;
    }
    const glm::vec2 at(node->position.x, node->position.y);
    // All move gizmos are hidden, and then only those matching the node type are shown. The
    // translate-scale type is checked first, translate-and-move second, and any other node gets
    // the plain translate gizmo.
    for (directibleGameProcessInterface* gizmo : {translate, secondary, translateScale}) {
        showGizmo(gizmo, false);
    }
    if (auto* scaleNode = dynamic_cast<meshBoneGuiTranslateScaleNode*>(node)) {
        showGizmo(translateScale, true);
        placeGizmo(translateScale, at);
        if (translateScale != nullptr) {
            translateScale->setPropertyValue("circle_width", scaleNode->circleWidth);
            translateScale->setPropertyValue("circle_height", scaleNode->circleHeight);
            translateScale->setPropertyValue("circle_scale_left", scaleNode->scaleLeft);
            translateScale->setPropertyValue("circle_scale_right", scaleNode->scaleRight);
            translateScale->setPropertyValue("circle_scale_top", scaleNode->scaleTop);
            translateScale->setPropertyValue("circle_scale_bottom", scaleNode->scaleBottom);
            translateScale->setPropertyValue("ground_y", scaleNode->groundY);
            if (auto* moveScale = dynamic_cast<simpleAxisMoveScaleComponent*>(translateScale)) {
                // The ground flag is set only when the gizmo really is the move-scale component.
                moveScale->showGround = scaleNode->ground;
            }
        }
    } else if (auto* moveNode = dynamic_cast<meshBoneGuiTranslateAndMoveNode*>(node)) {
        showGizmo(translate, true);
        placeGizmo(translate, at);
        showGizmo(secondary, true);
        placeGizmo(secondary, glm::vec2(moveNode->secondaryPosition.x, moveNode->secondaryPosition.y));
    } else {
        showGizmo(translate, true);
        placeGizmo(translate, at);
    }
}

void RigRenderView::updateMotorSelectionChange() {
    // The flag is consumed, so the refresh and motor check run once per change.
    if (motor_selection_change.exchange(false)) {
        doMotorSelectionChange();
        // A cage keeps only bones still driven first by FK motors.
        if (bones_cage_controller) {
            bones_cage_controller->checkMotors(EngineAppUtilities::getBonesMotorManager());
        }
    }
}

void RigRenderView::updatePickerComponent() {
    const double boneSize = EngineAppUtilities::getBoneSize();
    // With bone size 0.5 and camera_width 12 the size is 0.5*0.75*1 = 0.375. With camera_width 4
    // it is 0.125, which is raised to the 0.2 floor. The bone size is capped at 0.6.
    const float size = std::max(0.2f, std::min(0.6f, static_cast<float>(boneSize)) * 0.75f * (camera_width / 12.f));
    for (const char* name : {kTranslateName, kSecondaryName, kTranslateScaleName, kScaleName, kRotateName}) {
        if (directibleGameProcessInterface* gizmo = findGizmo(name)) {
            gizmo->setPropertyValue("width", size);
            gizmo->setPropertyValue("height", size);
        }
    }
    const int submode = select_motor_transform_submode;
    // The axis highlight applies only in bone mode with submode 0 to 10.
    if (rig_mode != 100 || submode < 0 || submode > 10) {
        return;
    }
    const auto move = [this](const char* name) { return dynamic_cast<simpleAxisMoveComponent*>(findGizmo(name)); };
    simpleAxisMoveComponent* primary = move(kTranslateName);
    simpleAxisMoveComponent* secondary = move(kSecondaryName);
    simpleAxisMoveComponent* translateScale = move(kTranslateScaleName);
    // The highlight value grows with zoom: bone size 0.5 and camera_width 12 give 0.5*1*0.2 = 0.1.
    const float v = static_cast<float>(boneSize * ((static_cast<double>(camera_width) / 12.0) * 0.2));
    const auto mark = [v](std::initializer_list<simpleAxisMoveComponent*> gizmos, int axis) {
        for (simpleAxisMoveComponent* gizmo : gizmos) {
            if (gizmo != nullptr) {
                gizmo->setAxisValue(axis, v);
            }
        }
    };
    // Submode 0 resets all three gizmos. Submodes 1-3 mark axis 2, 1 and 3 on the primary and
    // translate-scale gizmos, and 8-10 do the same on the secondary; 4-7 change nothing. Since
    // submodeForHit swaps parts 1 and 2, the marked axis equals the part that was hit: part 1
    // gives submode 2, which marks axis 1.
    switch (submode) {
    case 0:
        for (simpleAxisMoveComponent* gizmo : {primary, secondary, translateScale}) {
            if (gizmo != nullptr) {
                gizmo->resetAxisValues();
            }
        }
        break;
    case 1:
    case 2:
    case 3:
        mark({primary, translateScale}, submode == 1 ? 2 : submode == 2 ? 1 : 3);
        break;
    case 8:
    case 9:
    case 10:
        mark({secondary}, submode == 8 ? 2 : submode == 9 ? 1 : 3);
        break;
    default:
        break;
    }
}

int RigRenderView::getGuiSelectType() const {
    meshBoneGuiNode* node = selectedGuiNode();
    // Translate-and-move is tested first, giving 2, then translate-scale, giving 1. Any other
    // node, or null, gives 0.
    if (dynamic_cast<meshBoneGuiTranslateAndMoveNode*>(node) != nullptr) {
        return 2;
    }
    if (dynamic_cast<meshBoneGuiTranslateScaleNode*>(node) != nullptr) {
        return 1;
    }
    return 0;
}

void RigRenderView::determineTransformSubmode(const glm::vec2& p) {
    // Reset first, so a press that hits no handle leaves submode 0.
    select_motor_transform_submode = 0;
    const auto move = [this](const char* name) { return dynamic_cast<simpleAxisMoveComponent*>(findGizmo(name)); };
    simpleAxisMoveComponent* primary = move(kTranslateName);
    simpleAxisMoveComponent* secondary = move(kSecondaryName);
    simpleAxisMoveComponent* translateScale = move(kTranslateScaleName);
    const auto hitOf = [&p](simpleAxisMoveComponent* gizmo) {
        return gizmo != nullptr ? gizmo->pickHandle(p.x, p.y) : -1;
    };
    switch (getGuiSelectType()) {
    case 0:
    case 1: {
        // A failed cast yields a null gizmo, so the press keeps submode 0 and the offset is not
        // changed.
        simpleAxisMoveComponent* gizmo = getGuiSelectType() == 0 ? primary : translateScale;
        if (gizmo == nullptr) {
            return;
        }
        select_motor_transform_submode = submodeForHit(hitOf(gizmo));
        // The offset is the press relative to the gizmo position, and is recorded even on a miss.
        mouse_down_global_offset = p - gizmoPosition(gizmo);
        break;
    }
    case 2: {
        const int primaryMode = submodeForHit(hitOf(primary));
        const int secondaryHit = hitOf(secondary);
        // Secondary hits map to the primary submode plus 7: part 3 gives 10, part 2 gives 8 and
        // part 1 gives 9. A secondary hit wins when both gizmos are hit.
        const int secondaryMode = secondaryHit == 3 ? 10 : secondaryHit == 2 ? 8 : secondaryHit == 1 ? 9 : 0;
        select_motor_transform_submode = secondaryMode != 0 ? secondaryMode : primaryMode;
        // The offset belongs to the gizmo whose submode is used.
        if (secondaryMode != 0) {
            mouse_down_global_offset = p - gizmoPosition(secondary);
        } else if (primaryMode != 0) {
            mouse_down_global_offset = p - gizmoPosition(primary);
        }
        break;
    }
    default:
        break;
    }
}

bool RigRenderView::mouseDownRigMotorNodeMode(const glm::vec2& world) {
    if (selected_motor == nullptr) {
        return false;
    }
    determineTransformSubmode(world);
    // A hit returns true, so mouseDownAt skips bone picking for this press.
    return select_motor_transform_submode != 0;
}

void RigRenderView::mouseDraggedRigMotorNodeMode(const glm::vec2& world) {
    // Drags are ignored while a cache compute runs or a blocking recompute is pending, and when
    // the press hit no handle.
    if (meshBoneUtil::isComputingCache() || run_blocked_recompute_cache.load() || selected_motor == nullptr ||
        selected_motor->getGuiNodes().empty() || select_motor_transform_submode == 0) {
        return;
    }
    meshBoneGuiNode* node = selectedGuiNode();
    if (node == nullptr) {
        return;
    }
    // One checkpoint per press, on its first handle drag.
    if (!undo_saved) {
        EngineAppUtilities::addUndoCheckpoint(2, true, true);
        undo_saved = true;
    }
    // Only translate-style nodes are moved by a drag.
    if (dynamic_cast<meshBoneGuiTranslateAndMoveNode*>(node) != nullptr ||
        dynamic_cast<meshBoneGuiTranslateNode*>(node) != nullptr ||
        dynamic_cast<meshBoneGuiTranslateScaleNode*>(node) != nullptr) {
        processTransformSubmodePosAndTime(world, static_cast<float>(EngineAppUtilities::getCurrentFrame()));
        setRunSingleNonHistoryCompute(true);
    }
}

void RigRenderView::processTransformSubmodePosAndTime(const glm::vec2& p, float time) {
    meshBoneGuiNode* node = selectedGuiNode();
    if (node == nullptr) {
        return;
    }
    directibleGameProcessInterface* primary = findGizmo(kTranslateName);
    directibleGameProcessInterface* secondary = findGizmo(kSecondaryName);
    directibleGameProcessInterface* translateScale = findGizmo(kTranslateScaleName);
    const glm::vec2 press = mouse_down_global_pt;
    const glm::vec2 offset = mouse_down_global_offset;
    const int submode = select_motor_transform_submode;
    // An axis move keeps the handle on its axis: the other coordinate keeps
    // the grab offset too, so the handle does not jump to the press point.
    const auto moved = [&](int axisMode, const glm::vec2& current) {
        // Example: press (5,5), gizmo (4,5), so the offset is (1,0); pointer p (8,7). Mode 1 gives
        // (7,5), mode 2 gives (4,7) and mode 3 gives (7,7).
        switch (axisMode) {
        case 1:
            return glm::vec2(p.x - offset.x, press.y - offset.y);
        case 2:
            return glm::vec2(press.x - offset.x, p.y - offset.y);
        case 3:
            return p - offset;
        default:
            return current;
        }
    };
    if (submode >= 1 && submode <= 3) {
        const glm::vec2 at = moved(submode, glm::vec2(node->position));
        node->position.x = at.x;
        node->position.y = at.y;
        // Moving the primary handle hides the secondary gizmo; mouseUpBoneRigMotorNodeMode shows
        // both again.
        showGizmo(secondary, false);
    } else if (submode >= 8 && submode <= 10) {
        auto* moveNode = dynamic_cast<meshBoneGuiTranslateAndMoveNode*>(node);
        if (moveNode == nullptr) {
            return;
        }
        // Subtracting 7 maps submodes 8, 9 and 10 back to axis modes 1, 2 and 3.
        const glm::vec2 at = moved(submode - 7, glm::vec2(moveNode->secondaryPosition));
        moveNode->secondaryPosition.x = at.x;
        moveNode->secondaryPosition.y = at.y;
        // moveMode is set whenever the secondary point is moved.
        moveNode->moveMode = true;
        showGizmo(primary, false);
    } else {
        return;
    }
    // The edited node values are written into the motor at the given time, which is the current
    // frame for drags and the mapped frame when a record is replayed.
    selected_motor->storeGuiNode(selected_motor_node_index, time);
    if (submode <= 3) {
        placeGizmo(primary, glm::vec2(node->position));
        placeGizmo(translateScale, glm::vec2(node->position));
    } else {
        // Only the 8-10 branch reaches here, and that branch already returned unless the node was
        // translate-and-move.
        const glm::vec2 second(static_cast<meshBoneGuiTranslateAndMoveNode*>(node)->secondaryPosition);
        placeGizmo(translateScale, second);
        placeGizmo(secondary, second);
    }
}

void RigRenderView::mouseUpBoneRigMotorNodeMode() {
    // Resetting the submode ends the handle drag, and refreshing the nodes re-reads the positions
    // the motor now holds.
    select_motor_transform_submode = 0;
    if (meshBonesMotorManager* motors = EngineAppUtilities::getBonesMotorManager()) {
        motors->updateGuiNodes(static_cast<float>(EngineAppUtilities::getCurrentFrame()));
    }
    if (selected_motor == nullptr || selected_motor->getGuiNodes().empty()) {
        return;
    }
    if (meshBoneGuiNode* node = selectedGuiNode()) {
        placeGizmo(findGizmo(kTranslateName), glm::vec2(node->position));
        placeGizmo(findGizmo(kTranslateScaleName), glm::vec2(node->position));
        if (auto* moveNode = dynamic_cast<meshBoneGuiTranslateAndMoveNode*>(node)) {
            placeGizmo(findGizmo(kSecondaryName), glm::vec2(moveNode->secondaryPosition));
            // After a translate-and-move drag, both gizmos are shown again, even the one hidden
            // during the drag.
            showGizmo(findGizmo(kTranslateName), true);
            showGizmo(findGizmo(kSecondaryName), true);
        }
    }
    // A blocking recompute is requested only when the selected motor has nodes.
    setRunBlockRecomputeCache(true);
}

// ---- Transform recording -------------------------------------------------------------

void RigRenderView::computeSelectedMotorAt(int frame) {
    if (render_anim_pose == nullptr || render_anim_pose->getRenderCompositions().empty() || selected_motor == nullptr) {
        return;
    }
    meshRenderBoneComposition* composition = render_anim_pose->getRenderCompositions().front();
    // Only the selected motor is computed, from the start of the playback range to the given
    // frame.
    meshBoneUtil::computeSingleMotorCache(
        EngineAppUtilities::getPlaybackRange().first, frame, render_anim_pose->getBoneCacheManager(),
        EngineAppUtilities::getBonesMotorManager(), render_anim_pose->getDisplacementCacheManager(),
        render_anim_pose->getUVWarpCacheManager(), render_anim_pose->getDeformMotorManager(),
        render_anim_pose->getUVMotorManager(), selected_motor, composition->getRootBone(),
        EngineAppUtilities::getSelectedRegionDeformMotor(), composition->getBonesMap(), composition->getRegionsMap());
}

namespace {

// The main window's menus and editing controls stay off while a record runs.
void setRecordUIRunning(bool running) {
    ShellAppDelegate* delegate = shellAppDelegate();
    MainWindowController* window = delegate != nullptr ? delegate->getMainWindowController() : nullptr;
    // With no delegate or window the UI is left unchanged.
    if (window == nullptr) {
        return;
    }
    window->setAllowMenus(!running);
    if (running) {
        // Menus are turned off and the playback worker is started together, and ending the record
        // reverses both.
        window->startPlayBackWorker();
    } else {
        window->endPlayBackWorker();
    }
}

} // namespace

void RigRenderView::startTransformRecord() {
    // Without a character there is no record mode to end the record: the
    // menus would stay off.
    if (render_anim_pose == nullptr) {
        return;
    }
    // The UI change is posted to the main queue and not waited for.
    MainQueue::async(this, [] { setRecordUIRunning(true); });
    // One checkpoint before the record lets the whole record be undone as one step.
    EngineAppUtilities::addUndoCheckpoint(2, true, true);
    // setRigMode takes the draw lock itself and std::timed_mutex is not recursive, so it must run
    // before the lock below is taken.
    setRigMode(110);
    std::lock_guard<std::timed_mutex> lock(*drawLock());
    record_mouse_pos.clear();
}

void RigRenderView::processTransformRecord(const glm::vec2& world) {
    processTransformSubmodePosAndTime(world, static_cast<float>(EngineAppUtilities::getCurrentFrame()));
    setRunSingleNonHistoryCompute(true);
    // One point is stored per drag event, after it has been applied live at the current frame.
    record_mouse_pos.push_back(world);
}

std::vector<int> RigRenderView::transformRecordFrames(int startFrame, int endFrame, size_t points, float speed) {
    std::vector<int> frames;
    // Example: start 10, end 20, five points, speed 2.5 give frames 10, 13, 15, 18, 20. Speed 3
    // gives 10, 13, 16, 19; 22 is past the end and stops the loop. The first point is always kept,
    // even when start is past end, and zero points give an empty list.
    for (size_t i = 0; i < points; ++i) {
        // Halves go away from zero.
        const int frame = i == 0 ? startFrame : startFrame + static_cast<int>(std::round(static_cast<float>(i) * speed));
        if (i > 0 && frame > endFrame) {
            break;
        }
        frames.push_back(frame);
    }
    return frames;
}

void RigRenderView::endTransformRecord(float speed) {
    MainQueue::async(this, [] { setRecordUIRunning(false); });
    const int start = EngineAppUtilities::getCurrentFrame();
    // Replay starts at the current frame, not at the start of the playback range, and stops at the
    // range's end.
    const std::vector<int> frames =
        transformRecordFrames(start, EngineAppUtilities::getPlaybackRange().second, record_mouse_pos.size(), speed);
    // Recorded points beyond the frames that fit are dropped. Each kept point is applied at its
    // frame and then the motor is computed there, in order.
    for (size_t i = 0; i < frames.size(); ++i) {
        processTransformSubmodePosAndTime(record_mouse_pos[i], static_cast<float>(frames[i]));
        computeSelectedMotorAt(frames[i]);
    }
    select_motor_transform_submode = 0;
    setFrameInfoMessage("Bone Mode");
    // rig_mode is set directly rather than through setRigMode, so only the message and the mode
    // change here.
    rig_mode = 100;
    setRunBlockRecomputeCache(true);
    hidePickerComponents();
}

void RigRenderView::processExecTransformRecord() {
    // The flag is consumed, so one release ends the record only once.
    if (exec_transform_record.exchange(false)) {
        endTransformRecord(record_transform_speed);
    }
}

// ---- Pose curve ----------------------------------------------------------------------

void RigRenderView::mouseDraggedPoseCurve(const glm::vec2& world) {
    // Curve points are gathered only while posing by curve is allowed and the curve render exists.
    if (!can_pose_curve.load() || pose_curve_render == nullptr) {
        return;
    }
    // Points within 1 world unit of the last one are skipped: from (0,0), a move to (0.5,0.5) is
    // dropped and a move to (2,0) is kept.
    if (!pose_curve_points.empty() && glm::length(world - pose_curve_points.back()) <= 1.f) {
        return;
    }
    pose_curve_points.push_back(world);
    pose_curve_render->setControlPoints(pose_curve_points, 2.f);
}

bool RigRenderView::selectedBoneChains(MeshBoneCurvePose::boneChainGroup& group) const {
    if (render_anim_pose == nullptr || render_anim_pose->getRenderCompositions().empty()) {
        return false;
    }
    // The error text is discarded, and true is returned whenever a composition exists, even if no
    // chain was added.
    std::string error;
    group.addBones(render_anim_pose->getRenderCompositions().front()->getRootBone(),
                   EngineAppUtilities::getSelectedBones(), error);
    return true;
}

void RigRenderView::mouseUpPoseCurve() {
    MeshBoneCurvePose::boneChainGroup group;
    // At least 3 points are needed to pose.
    if (!can_pose_curve.load() || pose_curve_points.size() < 3 || !selectedBoneChains(group)) {
        return;
    }
    const std::pair<int, int> range = EngineAppUtilities::getPlaybackRange();
    // The checkpoint keeps the redo stacks until the curve has changed a key:
    // a curve that poses nothing leaves the history as it was.
    EngineAppUtilities::addUndoCheckpoint(2, true, false);
    if (MeshBoneCurvePose::applyCurveToFKMotors(group, render_anim_pose, pose_curve_points, true, range.first,
                                                static_cast<float>(range.second),
                                                EngineAppUtilities::getCurrentFrame())) {
        EngineAppUtilities::clearRedoStacks();
    } else {
        EngineAppUtilities::dropLastUndoCheckpoint(2);
    }
    // Points and the drawn curve are cleared only after an apply attempt; an early return leaves
    // them in place.
    pose_curve_points.clear();
    pose_curve_render->clearControlPoints();
    // The cache is recomputed whether or not the curve changed a key.
    setRecomputeCache(true);
}
