// The animate view's rig modes, bone renders, bone selection and the mouse and
// key dispatch of bone mode.
#include "app/glviews/BoneGizmos.h"
#include "app/glviews/RigRenderView.h"

#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/document/meshBoneComposition.h"
#include "EngineCore/document/meshBoneEdits.h"
#include "EngineCore/document/motorInstallation.h"
#include "EngineCore/game/basicGame.h"
#include "EngineCore/game/descripTextRenderComponent.h"
#include "EngineCore/mesh/meshBone.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"

#include <QKeyEvent>

#include <algorithm>
#include <mutex>

namespace {

constexpr const char* kBoundsDrawName = "bounds_draw_component";

// Appends the bone unless it is already there.
void appendOnce(std::vector<meshBone*>& bones, meshBone* bone) {
    if (bone != nullptr && std::find(bones.begin(), bones.end(), bone) == bones.end()) {
        bones.push_back(bone);
    }
}

bool boneShown(const meshBone* bone) { return EngineAppUtilities::isItemVisible("animateBones", bone->getName()); }

} // namespace

void RigRenderView::initPickerComponents() {
    auto* bounds = new boneBoundsDraw(kBoundsDrawName, basic_game.get());
    basic_game->addGameProcessObject("ui", bounds);
    bounds->setShown(false);
}

boneBoundsDraw* RigRenderView::getBoundsDraw() const {
    return basic_game ? dynamic_cast<boneBoundsDraw*>(basic_game->getDirectibleObject("ui", kBoundsDrawName))
                      : nullptr;
}

// ---- Rig modes ---------------------------------------------------------------------

void RigRenderView::setRigMode(int mode) {
    if (render_anim_pose == nullptr) {
        return;
    }
    bool clearMotor = false;
    {
        std::lock_guard<std::timed_mutex> lock(*drawLock());
        const char* text = nullptr;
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
            clearMotor = true;
            text = "Region Mode";
            break;
        case 103:
            showBoneRenders(false);
            setShouldShowSelectedRegions(false);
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
        rig_mode = mode;
    }
    if (clearMotor) {
        clearBoneMotorSelection();
    }
}

// ---- Bone renders ------------------------------------------------------------------

void RigRenderView::createBoneRenders() {
    meshBoneComposition* rig = EngineAppUtilities::getBoneComposition();
    if (rig == nullptr || !basic_game) {
        return;
    }
    const std::vector<meshBone*>& selected = EngineAppUtilities::getSelectedBones();
    for (meshBone* bone : meshBoneUtil::getAllBonesInOrder(rig)) {
        auto* render = new boneRenderComponent(basic_game.get(), bone);
        render->setUseRestPose(false);
        render->setBoneSize(EngineAppUtilities::getBoneSize());
        render->setVisible(rig_mode == 100 || rig_mode == 110);
        render->setSelected(std::find(selected.begin(), selected.end(), bone) != selected.end());
        bone_renders.push_back(render);
    }
}

void RigRenderView::removeBoneRenders() {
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
}

void RigRenderView::showBoneRenders(bool show) {
    for (boneRenderComponent* render : bone_renders) {
        render->setVisible(show);
    }
}

void RigRenderView::updateBoneSelectionChange() {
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
    selected_motor = nullptr;
    EngineAppUtilities::setSelectedBoneMotor(nullptr);
    EngineAppUtilities::getSelectedBones().clear();
    EngineAppUtilities::getSelectedRegions().clear();
}

void RigRenderView::clearBoneMotorSelection() {
    selected_motor = nullptr;
    EngineAppUtilities::setSelectedBoneMotor(nullptr);
    EngineAppUtilities::getSelectedBones().clear();
    postBoneUserSelectionChange();
}

void RigRenderView::postBoneUserSelectionChange() {
    QMetaObject::invokeMethod(
        this, [this] { NotificationCenter::post(MAIN_NOTIFY_BONE_USER_SELECTION_CHANGE, this); },
        Qt::QueuedConnection);
}

void RigRenderView::selectBoneNextParent() {
    {
        std::lock_guard<std::timed_mutex> lock(*drawLock());
        meshBoneComposition* rig = EngineAppUtilities::getBoneComposition();
        meshBone* root = rig != nullptr ? rig->getRootBone() : nullptr;
        std::vector<meshBone*>& selected = EngineAppUtilities::getSelectedBones();
        // Siblings share their parent: it joins the selection once.
        for (meshBone* bone : meshBoneUtil::getTopmostBones(selected)) {
            appendOnce(selected, root != nullptr ? meshBoneUtil::findParentBone(root, bone) : nullptr);
        }
        bone_selection_change = true;
    }
    NotificationCenter::post(MAIN_NOTIFY_BONE_USER_SELECTION_CHANGE, this);
}

void RigRenderView::selectBoneAndChildren() {
    {
        std::lock_guard<std::timed_mutex> lock(*drawLock());
        std::vector<meshBone*>& selected = EngineAppUtilities::getSelectedBones();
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
    if (!additive) {
        selected.clear();
    }
    for (boneRenderComponent* render : bone_renders) {
        render->setSelected(false);
    }
    for (boneRenderComponent* render : bone_renders) {
        if (render->hitTestBody(world) && boneShown(render->getBone())) {
            render->setSelected(true);
            appendOnce(selected, render->getBone());
            break;
        }
    }
    if (selected.empty()) {
        if (boneBoundsDraw* bounds = getBoundsDraw()) {
            bounds->beginBox(world);
            bounds->setShown(true);
            bounds_selecting = true;
        }
    }
}

void RigRenderView::mouseDownAt(const QPointF& point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    if (button != Qt::LeftButton || should_playback.load() || !render_manager) {
        return;
    }
    const glm::vec2 world = getWorldPosFromScreen(glm::vec2(static_cast<float>(point.x()), static_cast<float>(point.y())));
    bool announce = false;
    {
        std::lock_guard<std::timed_mutex> lock(*drawLock());
        undo_saved = false;
        mouse_down_global_pt = world;
        mouse_down_global_offset = glm::vec2(0.f);
        bone_just_selected = false;
        if (rig_mode == 100 || rig_mode == 110) {
            mouseDownSelectBone(world, modifiers & Qt::ControlModifier);
            bone_just_selected = true;
            announce = true;
        }
    }
    if (announce) {
        NotificationCenter::post(MAIN_NOTIFY_BONE_USER_SELECTION_CHANGE, this);
    }
}

void RigRenderView::panCamera(const QPointF& delta) {
    std::unique_lock<std::timed_mutex> lock(*drawLock(), std::try_to_lock);
    if (lock.owns_lock()) {
        const float scale = camera_width / std::max(1.f, static_cast<float>(width()));
        moveCamera(glm::vec2(static_cast<float>(-delta.x()) * scale, static_cast<float>(delta.y()) * scale));
    }
}

void RigRenderView::mouseDraggedAt(const QPointF& point, const QPointF& delta, Qt::MouseButtons buttons,
                                   Qt::KeyboardModifiers) {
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
    std::lock_guard<std::timed_mutex> lock(*drawLock());
    if (rig_mode == 100 && bounds_selecting) {
        if (boneBoundsDraw* bounds = getBoundsDraw()) {
            bounds->dragBox(world);
            std::vector<meshBone*> shown;
            for (boneRenderComponent* render : bone_renders) {
                if (boneShown(render->getBone())) {
                    shown.push_back(render->getBone());
                }
            }
            bounds->collectBones(shown);
            EngineAppUtilities::getSelectedBones() = bounds->getBones();
            for (boneRenderComponent* render : bone_renders) {
                const std::vector<meshBone*>& inside = bounds->getBones();
                render->setSelected(std::find(inside.begin(), inside.end(), render->getBone()) != inside.end());
            }
        }
    }
}

void RigRenderView::mouseUpAt(const QPointF&, Qt::MouseButton button, Qt::KeyboardModifiers) {
    if (button != Qt::LeftButton || should_playback.load()) {
        return;
    }
    bool announce = false;
    {
        std::lock_guard<std::timed_mutex> lock(*drawLock());
        if (rig_mode == 100 && bounds_selecting) {
            bounds_selecting = false;
            if (boneBoundsDraw* bounds = getBoundsDraw()) {
                bounds->setShown(false);
            }
            announce = true;
        }
    }
    if (announce) {
        NotificationCenter::post(MAIN_NOTIFY_BONE_USER_SELECTION_CHANGE, this);
    }
}

void RigRenderView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) {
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
