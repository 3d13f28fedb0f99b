// The rig view's preparation, drawn frame, requests, camera and input dispatch.
#include "app/glviews/BoneRenderView.h"

#include "app/glviews/BoneGizmos.h"
#include "app/glviews/ClearColourFrame.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/document/meshBoneComposition.h"
#include "EngineCore/game/basicGame.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshGrid.h"
#include "EngineCore/mesh/meshGridEntity.h"
#include "EngineCore/mesh/meshTriPackage.h"
#include "EngineCore/render/renderGeneralTrianglesEntity.h"
#include "EngineCore/render/renderManager.h"
#include "EngineCore/RenderEntities2ndGen/renderCurveEntity.h"
#include "platform/ui/mainQueue.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>

#include <algorithm>

namespace {

// The smallest camera view: a thousandth of the 1024-unit world on each axis.
constexpr float kMinCameraSize = 1.024f;

} // namespace

// ---- Posts made under the lock go out after it -------------------------------------------

BoneRenderView::DrawLockedEdit::DrawLockedEdit(BoneRenderView& viewIn) : view(viewIn), lock(*viewIn.drawLock()) {}

// The lock is released before posting, so observers run without the draw lock. The pending list is
// swapped out first, which leaves the view's list empty again.
BoneRenderView::DrawLockedEdit::~DrawLockedEdit() {
    lock.unlock();
    std::vector<std::string> posts;
    posts.swap(view.pending_posts);
    for (const std::string& name : posts) {
        NotificationCenter::post(name, &view);
    }
}

// Outside a frame, the names are queued without duplicates until the enclosing DrawLockedEdit
// ends. For example, two region changes within one edit produce a single post.
void BoneRenderView::postNotification(const char* name) {
    if (insideFrame()) {
        // Observers hear it after the frame, on the main queue.
        NotificationCenter::post(name, this);
        return;
    }
    if (std::find(pending_posts.begin(), pending_posts.end(), name) == pending_posts.end()) {
        pending_posts.emplace_back(name);
    }
}

// ---- Life cycle --------------------------------------------------------------------------

BoneRenderView::BoneRenderView(QWidget* parent) : GLEditingView("BoneRenderView", parent) {
    // Drops carry mesh region names; see dropEvent.
    setAcceptDrops(true);
    // A rig visibility change only raises a flag, and updateVisible does the work in the next
    // frame.
    NotificationCenter::addObserver(this, MAIN_NOTIFY_RIG_VIS_CHANGE,
                                    [this](const NotificationCenter::Notification&) { setRefreshVisible(true); });
}

// Observers are removed first so no callback reaches a half-destroyed view. Without a ready GL
// context there is nothing to release.
BoneRenderView::~BoneRenderView() {
    NotificationCenter::removeObservers(this);
    if (!isGLReady()) {
        return;
    }
    // The context is made current so GL resources are freed against it.
    makeCurrent();
    // The bone renders and gizmos are game objects: they go with the game.
    bone_renders.clear();
    tri_packages.clear();
    // These entities belong to the render manager, which took them by unique_ptr, so the view only
    // drops its pointers.
    select_mesh_render = nullptr;
    bone_rig_curve_render = nullptr;
    package_texture = nullptr;
    core.release();
    doneCurrent();
}

void BoneRenderView::prepareOpenGL() {
    // A 1024 x 1024 world centred on the origin.
    core.initCore(2.f, 2.f);
    // This matches kMinCameraSize, so the render manager and applyCameraClamped agree on the
    // smallest view.
    core.getRenderManager()->minViewSize = glm::vec2(kMinCameraSize, kMinCameraSize);
    transform_mode = 1;
    transform_submode = 0;
    bone_submode = 9;
    select_tri_data_index = -1;
    selected_bone = nullptr;
    bone_handle_select = -1;
    // fade_value is read and stepped each frame in updateState to colour the selected region mesh.
    fade_value = singleBounceValue(0.2f, 1.f, 0.01f);
    initPickerComponents();
    // The curve entity moves into the render manager and only the raw pointer is kept. It stays
    // hidden until a rig curve is drawn.
    auto curve = std::make_unique<renderCurveEntity>(core.getGame()->getPlainProgram(),
                                                     core.getGame()->getGameTexture("line-block.png", false));
    curve->renderLayer = 2;
    curve->visible = false;
    bone_rig_curve_render =
        static_cast<renderCurveEntity*>(core.getRenderManager()->addRenderEntity(std::move(curve)));
    if (EngineAppUtilities::getBoneComposition() != nullptr) {
        // Whatever the document holds shows from the first frame on.
        should_update_with_new_data = true;
        should_refresh_texture = true;
    }
    // The camera starts at the origin with a 30 × 30 view, and is then fitted to the widget's
    // frame size.
    core.setCameraPos(glm::vec2(0.f, 0.f));
    applyCameraClamped(30.f, 30.f);
    core.updateCameraWithFrameSize(static_cast<float>(width()), static_cast<float>(height()));
    // init_ready opens mouse input and lets clearAllData run.
    init_ready = true;
    setDrawActiveFlag(true);
}

void BoneRenderView::drawView() {
    const float w = static_cast<float>(width());
    const float h = static_cast<float>(height());
    renderManager* renderer = core.getRenderManager();
    // A size change is detected by comparing the render manager's screen rect with the widget. The
    // camera is clamped again after refitting.
    if (renderer->screenRect.width() != w || renderer->screenRect.height() != h) {
        core.updateCameraWithFrameSize(w, h);
        applyCameraClamped(core.getCameraWidth(), core.getCameraHeight());
    }
    renderer->setCameraScreenOffset(0.f, 0.f);
    clearViewToPreferenceColour(*this);
    // Queued requests are applied before the draw pass, so anything asked for since the last frame
    // shows in this one.
    updateState();
    core.drawPass(defaultFramebufferObject());
}

void BoneRenderView::updateState() {
    if (should_update_with_new_data.load()) {
        // The document was replaced (load, undo): the records may point at
        // freed packages and bones, so none of the requests below may touch them.
        clearAllData();
    }
    // Requests first, in their fixed order.
    std::vector<addTriData> singleAdds;
    std::vector<std::string> names;
    std::vector<glm::vec2> positions;
    std::string selectBoneName;
    bool selectBone = false;
    {
        // Every queue is swapped out under request_lock and processed after it is released, so
        // callers are not blocked while meshes are built.
        std::lock_guard<std::mutex> lock(request_lock);
        singleAdds.swap(add_tri_data);
        names.swap(delay_add_mesh_strings);
        // Both lists are consumed together: positions left behind would
        // place the next, unrelated batch.
        positions.swap(delay_add_mesh_positions);
        // exchange consumes the flag, and the name is copied under the same lock so a concurrent
        // request cannot mix an old name with a new flag.
        if (should_select_bone.exchange(false)) {
            selectBone = true;
            selectBoneName = delay_select_bone_name;
        }
    }
    if (!singleAdds.empty()) {
        for (const addTriData& data : singleAdds) {
            addTriPackageByName(data.name, data.pos);
        }
        // After single adds, the last package becomes the selection. For example, three adds to an
        // empty list select index 2.
        delay_select_tri_data_index = static_cast<int>(tri_packages.size()) - 1;
        should_select_tri_data = true;
    }
    // Positions are used only when their count matches the names. For example, three names and no
    // positions all go to the camera centre.
    const bool placed = positions.size() == names.size();
    for (size_t i = 0; i < names.size(); ++i) {
        addTriPackageByName(names[i], placed ? positions[i] : core.getCameraPos());
    }
    // Selection runs after the adds, so an index that refers to a package just added is valid. The
    // picker shows only when initSelectMeshRender leaves a valid index.
    if (should_select_tri_data.exchange(false)) {
        const int index = delay_select_tri_data_index.load();
        initSelectMeshRender(index);
        if (select_tri_data_index < 0) {
            hidePicker();
        } else {
            showPicker();
        }
    }
    if (should_add_bone.exchange(false)) {
        // The new bone is parented to the selected bone and then becomes the selection, so each
        // further tap hangs a bone from the last one.
        if (meshBone* bone = addBone(delay_tap_pos, selected_bone)) {
            selected_bone = bone;
        }
    }
    if (selectBone) {
        meshBoneComposition* rig = EngineAppUtilities::getBoneComposition();
        meshBone* root = rig != nullptr ? rig->getRootBone() : nullptr;
        // The bone is found by name under the root, and a failed lookup passes nullptr to
        // doSelectBone. The refresh flag is cleared once it has been used.
        doSelectBone(root != nullptr ? root->getChildByName(selectBoneName) : nullptr, delay_select_refresh.load());
        delay_select_refresh = false;
    }
    // The texture refresh runs before the rebuild from new data.
    if (should_refresh_texture.exchange(false)) {
        refreshPackageTexture();
    }
    if (should_update_with_new_data.exchange(false)) {
        updateWithNewData();
    }
    meshBoneComposition* rig = EngineAppUtilities::getBoneComposition();
    if (rig != nullptr && rig->getRootBone() != nullptr && EngineAppUtilities::getBoneEditMode() != 3) {
        // Every bone edit shows at once; the test mode keeps its rest pose.
        rig->getRootBone()->computeRestParentTransforms();
    }
    updatePickerComponent();
    // The fade value is read before stepping and applied to all four colour channels of the
    // selected mesh.
    const float v = fade_value.getValue();
    fade_value.step();
    if (select_mesh_render != nullptr) {
        select_mesh_render->setAllColors(v, v, v, v);
    }
    updateVisible();
    updateBoneRenders();
    updateBoneRigCurve();
    if (rig_regions_controller) {
        rig_regions_controller->refreshBoxes();
    }
}

void BoneRenderView::updateVisible() {
    // This runs only when the flag is set. Each item is shown only if its global toggle is on and
    // its name is visible in the "rigBones" or "rigRegions" list.
    if (!refresh_visible.exchange(false)) {
        return;
    }
    for (boneRenderComponent* render : bone_renders) {
        render->setVisible(show_bone_renders && EngineAppUtilities::isItemVisible("rigBones", render->getBone()->getName()));
    }
    for (AppSideUtil::triPacketData& record : tri_packages) {
        // Records without a render entity are skipped.
        if (record.render != nullptr) {
            record.render->visible =
                show_edit_renders && EngineAppUtilities::isItemVisible("rigRegions", record.package->getName());
        }
    }
}

void BoneRenderView::updateWithNewData() {
    clearAllData();
    bone_composition = EngineAppUtilities::getBoneComposition();
    // With no composition the view stays empty, since it was already cleared above.
    if (bone_composition == nullptr) {
        return;
    }
    for (meshTriPackage* package : bone_composition->getTriPackages()) {
        tri_packages.push_back(makeRegionRecord(package));
    }
    createBoneRenders();
    // In edit mode 1 the bone renders are hidden and show_bone_renders is turned off.
    if (EngineAppUtilities::getBoneEditMode() == 1) {
        show_bone_renders = false;
        for (boneRenderComponent* render : bone_renders) {
            render->setVisible(false);
        }
    }
    // The visibility filters are applied later in this same updateState, when updateVisible runs.
    refresh_visible = true;
    postNotification(MAIN_NOTIFY_USER_RIG_REGION_CHANGE);
    postNotification(MAIN_NOTIFY_USER_RIG_BONE_CHANGE);
    // Testing needs at least one bone render and at least one region package.
    const bool testable = !bone_renders.empty() && !bone_composition->getTriPackages().empty();
    postNotification(testable ? MAIN_NOTIFY_TEST_AVAILABLE : MAIN_NOTIFY_TEST_EMPTY);
}

void BoneRenderView::clearAllData() {
    // Before prepareOpenGL there is nothing to clear.
    if (!init_ready) {
        return;
    }
    hidePicker();
    clearBoneRenders();
    for (AppSideUtil::triPacketData& record : tri_packages) {
        dropRegionRecord(record);
    }
    tri_packages.clear();
    // Dead game objects and render entities are swept now, so nothing keeps pointing at dropped
    // bones or packages.
    core.getGame()->removeDeadObjects();
    core.getRenderManager()->removeDeadEntities();
    bone_handle_select = -1;
    selected_bone = nullptr;
    select_tri_data_index = -1;
    transform_submode = 0;
    bone_rig_curve_drawing = false;
    try_parent_bone_name.clear();
    if (select_mesh_render != nullptr) {
        select_mesh_render->visible = false;
        select_mesh_render->clearBuffers();
    }
    if (rig_regions_controller) {
        rig_regions_controller->clear();
    }
}

// ---- Requests ----------------------------------------------------------------------------

void BoneRenderView::delayInitSelectMeshRender(int index) {
    // The index is stored before the flag, so updateState, which checks the flag first, reads the
    // matching index.
    delay_select_tri_data_index = index;
    should_select_tri_data = true;
}

void BoneRenderView::delayAddTriPackageByName(const std::string& name, const glm::vec2& position) {
    // Requests accumulate until the next frame, and all of them are added there.
    std::lock_guard<std::mutex> lock(request_lock);
    add_tri_data.push_back(addTriData{name, position});
}

void BoneRenderView::setDelayAddMeshStrings(const std::vector<std::string>& names) {
    std::lock_guard<std::mutex> lock(request_lock);
    // This replaces any pending names rather than appending to them.
    delay_add_mesh_strings = names;
}

void BoneRenderView::setDelayAddMeshStringsAndPositions(const std::vector<std::string>& names,
                                                        const std::vector<std::pair<float, float>>& positions) {
    std::lock_guard<std::mutex> lock(request_lock);
    delay_add_mesh_strings = names;
    delay_add_mesh_positions.clear();
    // Each x,y pair becomes a vec2, replacing any earlier positions.
    for (const auto& [x, y] : positions) {
        delay_add_mesh_positions.emplace_back(x, y);
    }
}

void BoneRenderView::delayAddBone(const glm::vec2& position) {
    // A second call before the frame overwrites the position, so only one bone is added.
    delay_tap_pos = position;
    should_add_bone = true;
}

void BoneRenderView::delaySelectBone(meshBone* bone, bool refresh) {
    // The request is forwarded by name, so the bone pointer need not stay valid until the frame.
    delaySelectBoneByName(bone != nullptr ? bone->getName() : std::string(), refresh);
}

void BoneRenderView::delaySelectBoneByName(const std::string& name, bool refresh) {
    std::lock_guard<std::mutex> lock(request_lock);
    delay_select_bone_name = name;
    delay_select_refresh = refresh;
    should_select_bone = true;
}

void BoneRenderView::setFrameMessage(const std::string& message) {
    // The message has its own lock, separate from request_lock, and getFrameMessage returns a
    // copy.
    std::lock_guard<std::mutex> lock(frame_message_lock);
    frame_info_msg = message;
}

std::string BoneRenderView::getFrameMessage() const {
    std::lock_guard<std::mutex> lock(frame_message_lock);
    return frame_info_msg;
}

void BoneRenderView::tryUndoSave() {
    // While undo_saved stays set, only the first call adds a checkpoint.
    if (!undo_saved) {
        EngineAppUtilities::addUndoCheckpoint(1, false, true);
        undo_saved = true;
    }
}

// ---- Camera ------------------------------------------------------------------------------

void BoneRenderView::applyCameraClamped(float width, float height) {
    // Both axes fall back to the minimum together, so the aspect ratio is not kept. For example,
    // 0.5 × 40 becomes 1.024 × 1.024.
    if (width < kMinCameraSize || height < kMinCameraSize) {
        width = kMinCameraSize;
        height = kMinCameraSize;
    }
    core.setCameraDimensions(width, height);
}

void BoneRenderView::zoomCamera(float factor) {
    // !(factor > 0) rejects zero, negative and NaN factors. Dividing by 1.1 shrinks the view, so
    // 30 becomes about 27.27, which zooms in.
    if (!core.exists() || !(factor > 0.f)) {
        return;
    }
    DrawLockedEdit edit(*this);
    applyCameraClamped(core.getCameraWidth() / factor, core.getCameraHeight() / factor);
}

void BoneRenderView::moveCamera(const glm::vec2& delta) { setCameraPos(core.getCameraPos() + delta); }

void BoneRenderView::setCameraPos(const glm::vec2& position) {
    if (core.exists()) {
        core.setCameraPos(position);
    }
}

glm::vec2 BoneRenderView::getWorldPosFromScreen(const glm::vec2& viewPoint) const {
    return core.getWorldPosFromScreen(viewPoint, static_cast<float>(width()), static_cast<float>(height()));
}

glm::vec2 BoneRenderView::getScreenPosFromWorld(const glm::vec2& world) const {
    return core.getRenderManager()->worldToScreen(world);
}

void BoneRenderView::panBy(const QPointF& fromViewPoint, const QPointF& toViewPoint) {
    // Moving the camera by from - to keeps the world point under the cursor fixed. For example,
    // dragging right by 10 world units moves the camera 10 units left.
    const glm::vec2 from = getWorldPosFromScreen(glm::vec2(fromViewPoint.x(), fromViewPoint.y()));
    const glm::vec2 to = getWorldPosFromScreen(glm::vec2(toViewPoint.x(), toViewPoint.y()));
    moveCamera(from - to);
}

void BoneRenderView::scrollWheelStep(int step, const QPointF&) {
    // Only the sign of the step matters: positive zooms in by 1.1, negative zooms out by 0.9.
    if (drawActiveFlag() && step != 0) {
        zoomCamera(step > 0 ? 1.1f : 0.9f);
    }
}

bool BoneRenderView::event(QEvent* event) {
    // Pinch zoom runs under the draw lock and is then clamped. A handled event is not passed on.
    if (core.exists() && core.pinchZoom(event, *drawLock())) {
        applyCameraClamped(core.getCameraWidth(), core.getCameraHeight());
        return true;
    }
    return GLEditingView::event(event);
}

// ---- Mouse dispatch by bone edit mode ------------------------------------------------------

void BoneRenderView::mouseDownAt(const QPointF& point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    // Until the next frame rebuilds from a replaced document, the records are stale.
    if (!init_ready || should_update_with_new_data.load()) {
        return;
    }
    // The press position is stored even for other buttons, so a right-drag pan starts from the
    // press point.
    win_mouse_drag_pos = point;
    if (button != Qt::LeftButton || pan_key_down) {
        return;
    }
    DrawLockedEdit edit(*this);
    prepUndoSave();
    const glm::vec2 world = getWorldPosFromScreen(glm::vec2(point.x(), point.y()));
    switch (EngineAppUtilities::getBoneEditMode()) {
    case 1:
        mouseDownRegionMode(world, modifiers);
        break;
    case 2:
        // In bone mode, Shift begins a rig curve unless the submode is 10 or curves are not
        // allowed. The earlier points are discarded.
        if ((modifiers & Qt::ShiftModifier) && bone_submode != 10 && can_bone_rig_curve) {
            bone_rig_curve_drawing = true;
            bone_rig_curve_points.clear();
        } else {
            mouseDownBoneEditMode(world);
        }
        break;
    default:
        break;
    }
}

void BoneRenderView::mouseDraggedAt(const QPointF& point, const QPointF& delta, Qt::MouseButtons buttons,
                                    Qt::KeyboardModifiers modifiers) {
    // Until the next frame rebuilds from a replaced document, the records are stale.
    if (!init_ready || should_update_with_new_data.load()) {
        return;
    }
    const bool right = (buttons & Qt::RightButton) != 0;
    if (right || pan_key_down) {
        DrawLockedEdit edit(*this);
        // A Shift right-drag only records the name of the candidate parent, or an empty name if
        // there is none. A plain right-drag or space-drag pans, and the drag position is reset
        // each step so pans do not add up.
        if (right && (modifiers & Qt::ShiftModifier)) {
            const glm::vec2 world = getWorldPosFromScreen(glm::vec2(point.x(), point.y()));
            meshBone* candidate = boneUnderPoint(world, selected_bone);
            try_parent_bone_name = candidate != nullptr ? candidate->getName() : std::string();
        } else {
            panBy(win_mouse_drag_pos, point);
            win_mouse_drag_pos = point;
        }
        return;
    }
    if ((buttons & Qt::LeftButton) == 0) {
        return;
    }
    DrawLockedEdit edit(*this);
    const glm::vec2 world = getWorldPosFromScreen(glm::vec2(point.x(), point.y()));
    switch (EngineAppUtilities::getBoneEditMode()) {
    case 1:
        mouseDraggedRegionMode(point, delta);
        break;
    case 2:
        if ((modifiers & Qt::ShiftModifier) && bone_submode != 10 && can_bone_rig_curve) {
            bone_rig_curve_drawing = true;
        }
        if (bone_rig_curve_drawing) {
            mouseDraggedBoneRigCurve(world);
        } else {
            mouseDraggedBoneEditMode(world, delta);
        }
        break;
    default:
        break;
    }
}

void BoneRenderView::mouseUpAt(const QPointF&, Qt::MouseButton button, Qt::KeyboardModifiers) {
    // Until the next frame rebuilds from a replaced document, the records are stale.
    if (!init_ready || should_update_with_new_data.load()) {
        return;
    }
    if (button == Qt::RightButton) {
        std::string candidate;
        {
            DrawLockedEdit edit(*this);
            // The name is swapped out under the lock, so each candidate is used at most once.
            candidate.swap(try_parent_bone_name);
        }
        if (!candidate.empty()) {
            // The confirmation is modal: it runs after this event, with no lock held.
            MainQueue::async(this, [this, candidate] { runReparentBone(candidate); });
        }
        return;
    }
    if (button != Qt::LeftButton) {
        return;
    }
    std::vector<glm::vec2> chainCurve;
    {
        DrawLockedEdit edit(*this);
        switch (EngineAppUtilities::getBoneEditMode()) {
        case 1:
            mouseUpRegionMode();
            break;
        case 2:
            if (bone_rig_curve_drawing) {
                bone_rig_curve_drawing = false;
                // Only a curve with more than two points leads to the chain prompt. It is copied
                // out before the lock is released.
                if (bone_rig_curve_points.size() > 2) {
                    chainCurve = bone_rig_curve_points;
                }
            } else {
                mouseUpBoneEditMode();
            }
            break;
        default:
            break;
        }
    }
    if (!chainCurve.empty()) {
        // The count prompt is modal: it runs after this event, with no lock held.
        MainQueue::async(this, [this, chainCurve] { runBoneChainPrompt(chainCurve); });
    }
}

void BoneRenderView::keyPressEvent(QKeyEvent* event) {
    // Auto-repeat is ignored, and the release of any non-repeated key clears the pan flag.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        pan_key_down = true;
    }
    GLEditingView::keyPressEvent(event);
}

void BoneRenderView::keyReleaseEvent(QKeyEvent* event) {
    if (!event->isAutoRepeat()) {
        pan_key_down = false;
    }
    GLEditingView::keyReleaseEvent(event);
}

// ---- Drop of a mesh region name ----------------------------------------------------------

void BoneRenderView::dragEnterEvent(QDragEnterEvent* event) {
    // Only text offered with a copy action is accepted.
    if (event->mimeData()->hasText() && (event->possibleActions() & Qt::CopyAction)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void BoneRenderView::dropEvent(QDropEvent* event) {
    const QPointF at = event->position();
    // The view's y axis runs from the bottom. For example, in a 600-high widget a drop at y 100
    // becomes 500.
    if (performDropOfName(event->mimeData()->text().toStdString(), glm::vec2(at.x(), height() - at.y()))) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

bool BoneRenderView::performDropOfName(const std::string& name, const glm::vec2& viewPoint) {
    meshGrid* grid = EngineAppUtilities::getTextureMeshGrid();
    // Any text can be dropped here: only a region of the texture mesh adds one.
    if (grid == nullptr || grid->getEntityByName(name) == nullptr || !core.exists()) {
        return false;
    }
    // The package is added on the next frame, so true means queued, not yet added.
    delayAddTriPackageByName(name, getWorldPosFromScreen(viewPoint));
    return true;
}
