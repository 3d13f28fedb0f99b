// The rig view's bones: bone renders, selection, the create and select
// submodes, the chain along a drawn curve, re-parenting and removal.
#include "app/glviews/BoneRenderView.h"

#include "app/glviews/BoneGizmos.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/document/meshBoneComposition.h"
#include "EngineCore/document/meshBoneEdits.h"
#include "EngineCore/document/motorInstallation.h"
#include "EngineCore/game/basicGame.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "EngineCore/mesh/meshTriPackage.h"
#include "EngineCore/render/renderPoseMeshEntity.h"
#include "EngineCore/RenderEntities2ndGen/renderCurveEntity.h"
#include "EngineCore/Utilities/MeshBoneCurvePose.h"
#include "platform/ui/alertService.h"
#include "platform/ui/notificationNames.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cstdio>

namespace {

// Returns the first render composition of the posed character entity, or null when there is no
// such entity or it holds no compositions.
meshRenderBoneComposition* characterComposition() {
    renderPoseMeshEntity* posed = EngineAppUtilities::getCharacterRenderEntity();
    return posed != nullptr && !posed->getRenderCompositions().empty() ? posed->getRenderCompositions().front()
                                                                        : nullptr;
}

// Finds a bone by searching down from the rig's root; gives null for an empty name, when there is
// no rig or when the rig has no root bone yet.
meshBone* findBone(const std::string& name) {
    meshBoneComposition* rig = EngineAppUtilities::getBoneComposition();
    meshBone* root = rig != nullptr ? rig->getRootBone() : nullptr;
    return root != nullptr && !name.empty() ? root->getChildByName(name) : nullptr;
}

} // namespace

// ---- Bone renders --------------------------------------------------------------------------

void BoneRenderView::createBoneRenders() {
    // Makes one bone render per bone, in the order meshBoneUtil gives. Nothing is made before the
    // view's core exists or when the document has no rig.
    meshBoneComposition* rig = EngineAppUtilities::getBoneComposition();
    if (rig == nullptr || !core.exists()) {
        return;
    }
    for (meshBone* bone : meshBoneUtil::getAllBonesInOrder(rig)) {
        appendBoneRender(bone);
    }
}

// The new render takes its settings from the view's current state: the rest or posed flag, the
// shared bone size, and visibility. It is visible only when bone renders are shown and the bone is
// not hidden in the "rigBones" visibility list.
void BoneRenderView::appendBoneRender(meshBone* bone) {
    auto* render = new boneRenderComponent(core.getGame(), bone);
    render->setUseRestPose(bone_renders_rest);
    render->setBoneSize(EngineAppUtilities::getBoneSize());
    render->setVisible(show_bone_renders && EngineAppUtilities::isItemVisible("rigBones", bone->getName()));
    bone_renders.push_back(render);
}

// Renders are hidden and marked dead rather than deleted here. removeBone clears the dead objects
// from the game before it takes the bone out, so no render is left pointing at a removed bone.
void BoneRenderView::clearBoneRenders() {
    for (boneRenderComponent* render : bone_renders) {
        render->setHidden(true);
        render->dead = true;
    }
    bone_renders.clear();
}

// Runs every frame. While a re-parent candidate is named, that bone's body alpha follows the
// bounce value so it pulses. Every other bone stays at full alpha.
void BoneRenderView::updateBoneRenders() {
    try_parent_bounce.step();
    const float size = EngineAppUtilities::getBoneSize();
    for (boneRenderComponent* render : bone_renders) {
        render->setBoneSize(size);
        render->bodyAlphaFactor = !try_parent_bone_name.empty() && render->getBone()->getName() == try_parent_bone_name
                                      ? try_parent_bounce.getValue()
                                      : 1.f;
    }
}

void BoneRenderView::setBoneRendersMode(int mode) {
    DrawLockedEdit edit(*this);
    // Mode 0 shows the posed bones; any other value shows the rest pose.
    bone_renders_rest = mode != 0;
    for (boneRenderComponent* render : bone_renders) {
        render->setUseRestPose(bone_renders_rest);
    }
}

void BoneRenderView::showBoneRenders(bool show) {
    DrawLockedEdit edit(*this);
    show_bone_renders = show;
    for (boneRenderComponent* render : bone_renders) {
        // The per-bone "rigBones" visibility still applies, so showing the renders does not reveal
        // bones hidden in that list.
        render->setVisible(show && EngineAppUtilities::isItemVisible("rigBones", render->getBone()->getName()));
    }
}

void BoneRenderView::setShowBoneSizer(bool show) {
    DrawLockedEdit edit(*this);
    // The sizer is looked up by name, so this does nothing before the picker components exist.
    if (boundControlNodes* sizer = getBoneSizer()) {
        sizer->setVisible(show);
    }
}

boneRenderComponent* BoneRenderView::getSelectedBoneRender() const {
    if (selected_bone == nullptr) {
        return nullptr;
    }
    // Linear search over the renders. It gives null when the selected bone has no render, for
    // example between clearBoneRenders and createBoneRenders.
    for (boneRenderComponent* render : bone_renders) {
        if (render->getBone() == selected_bone) {
            return render;
        }
    }
    return nullptr;
}

std::string BoneRenderView::getSelectedBoneName() const {
    return selected_bone != nullptr ? selected_bone->getName() : std::string();
}

// ---- Selection -------------------------------------------------------------------------------

void BoneRenderView::doSelectBone(meshBone* bone, bool refresh) {
    // Every render is first deselected and its end highlight cleared. Only a bone that has a
    // render can become selected, so passing null, or a bone without a render, leaves nothing
    // selected.
    bone_handle_select = -1;
    selected_bone = nullptr;
    for (boneRenderComponent* render : bone_renders) {
        render->setSelected(false);
        render->setHighlightedEnd(-1);
    }
    for (boneRenderComponent* render : bone_renders) {
        if (bone != nullptr && render->getBone() == bone) {
            render->setSelected(true);
            selected_bone = bone;
            break;
        }
    }
    // The notification is posted even when nothing ends up selected. With refresh set, the
    // listeners are told the bone set changed rather than only the selection.
    postNotification(refresh ? MAIN_NOTIFY_USER_RIG_NEW_BONE_CHANGE : MAIN_NOTIFY_USER_RIG_BONE_SELECTION_CHANGE);
}

meshBone* BoneRenderView::boneUnderPoint(const glm::vec2& world, const meshBone* excluded) const {
    // The first render in list order wins where bodies overlap. Bones hidden in "rigBones" cannot
    // be hit, and passing the excluded bone lets a caller skip the bone being dragged.
    for (boneRenderComponent* render : bone_renders) {
        meshBone* bone = render->getBone();
        if (bone != excluded && render->hitTestBody(world) &&
            EngineAppUtilities::isItemVisible("rigBones", bone->getName())) {
            return bone;
        }
    }
    return nullptr;
}

void BoneRenderView::trySelectNewBone(const glm::vec2& world) {
    // A click on empty space selects null, which clears the bone selection.
    doSelectBone(boneUnderPoint(world, nullptr), false);
}

void BoneRenderView::clearBoneSelection() {
    DrawLockedEdit edit(*this);
    bone_handle_select = -1;
    // Posts a notification only when a bone was actually selected, so repeated clears stay silent.
    if (selected_bone != nullptr) {
        for (boneRenderComponent* render : bone_renders) {
            render->setSelected(false);
        }
        selected_bone = nullptr;
        postNotification(MAIN_NOTIFY_USER_RIG_BONE_SELECTION_CHANGE);
    }
}

// ---- Creating bones ------------------------------------------------------------------------

meshBone* BoneRenderView::addBone(const glm::vec2& position, meshBone* parent) {
    // With no rig in the document, a fresh composition is installed and read back, so the pointer
    // used afterwards is the one EngineAppUtilities holds.
    meshBoneComposition* rig = EngineAppUtilities::getBoneComposition();
    if (rig == nullptr) {
        rig = new meshBoneComposition();
        EngineAppUtilities::setBoneComposition(rig);
        rig = EngineAppUtilities::getBoneComposition();
    }
    // Only one root may exist: a parentless add into a rig that already has a root does nothing
    // and returns null.
    if (parent == nullptr && rig->getRootBone() != nullptr) {
        std::printf("BoneRenderView::addBone() - Root Bone ALREADY EXISTS! Skipping add root bone.\n");
        return nullptr;
    }
    // The new bone points along its parent's rest direction in world space, or along +x when there
    // is no parent. The difference vector gets w = 0 so the matrix applies no translation to it.
    // Example: a parent running from (0,0) to (0,3) in world space gives direction (0,1), so a
    // bone placed at (5,5) ends at (5,6). A zero-length parent keeps +x.
    glm::vec4 direction(1.f, 0.f, 0.f, 0.f);
    if (parent != nullptr) {
        glm::vec4 along = parent->getLocalRestEndPt() - parent->getLocalRestStartPt();
        along.w = 0.f;
        along = parent->getRestWorldMat() * along;
        if (glm::length(along) > 0.f) {
            direction = glm::normalize(along);
        }
    }
    const glm::vec4 start(position.x, position.y, 0.f, 1.f);
    // The bone is always one world unit long at first, since the end point is the start plus a
    // unit direction. The create-mode drags stretch it out from there.
    auto* bone = new meshBone(meshBoneUtil::makeUniqueBoneName(rig), start, start + direction,
                              parent != nullptr ? parent->getRestWorldMat() : glm::mat4(1.f));
    bone->setTagId(rig->getBoneTagIdCnter());
    // The new bone's name is added to the regions' bone data before the bone joins the hierarchy.
    meshBoneUtil::addBoneToTriPackages(rig, bone->getName());
    if (parent != nullptr) {
        parent->addChild(bone);
        // Rest transforms are recomputed from the root, so the new child's rest matrices match its
        // parent's.
        rig->getRootBone()->computeRestParentTransforms();
    } else {
        rig->setRootBone(bone);
        bone->computeRestParentTransforms();
    }
    appendBoneRender(bone);
    postNotification(MAIN_NOTIFY_USER_RIG_BONE_CHANGE);
    // Test becomes available only once both a bone and at least one region exist.
    if (!rig->getTriPackages().empty()) {
        postNotification(MAIN_NOTIFY_TEST_AVAILABLE);
    }
    // When a region name has been set for creation and that region exists, the new bone affects
    // only that region.
    if (!create_bone_region_name.empty()) {
        if (meshTriPackage* package = meshBoneUtil::findTriPackage(rig, create_bone_region_name)) {
            meshBoneUtil::setBoneAffectedPackages(rig, bone, {package});
        }
    }
    return bone;
}

void BoneRenderView::setCreateBoneRegionName(const std::string& name) {
    DrawLockedEdit edit(*this);
    // The name only applies to bones added after this call.
    create_bone_region_name = name;
}

// ---- Mouse in bone rig mode (draw lock held) -----------------------------------------------

void BoneRenderView::mouseDownBoneEditMode(const glm::vec2& world) {
    // Submode 8 adds a bone on each press. It does nothing while a delayed add is still waiting
    // for the next frame.
    if (bone_submode == 8) {
        if (should_add_bone.load()) {
            return;
        }
        // With nothing selected, the root is used as the parent. An empty rig therefore gets a
        // root bone, and a rig with a root gets a child of the root.
        if (selected_bone == nullptr) {
            meshBoneComposition* rig = EngineAppUtilities::getBoneComposition();
            selected_bone = rig != nullptr ? rig->getRootBone() : nullptr;
        }
        EngineAppUtilities::addUndoCheckpoint(1, false, true);
        // Marking the undo step as saved here keeps the drags of this same press from recording a
        // second checkpoint through tryUndoSave.
        undo_saved = true;
        // Made here, not on a later frame: the drags of this press pull out
        // the new bone's end.
        if (meshBone* bone = addBone(world, selected_bone)) {
            doSelectBone(bone, true);
        }
        return;
    }
    // Only submode 9 picks end handles, selects bodies and drives the sizer. Any other submode
    // ignores presses.
    if (bone_submode != 9) {
        return;
    }
    bone_handle_select = -1;
    for (boneRenderComponent* render : bone_renders) {
        // Only the selected bone's end handles can be grabbed. pickEndHandle gives -1 on a miss,
        // and the drag handler reads handle 1 as the end point and any other index as the start.
        if (!render->getSelected() || render->getBone() != selected_bone) {
            continue;
        }
        const int handle = render->pickEndHandle(world);
        if (handle >= 0) {
            bone_handle_select = handle;
            render->setHighlightedEnd(handle);
            break;
        }
    }
    // When no handle was hit, the press selects the body under the point instead, or clears the
    // selection on empty space.
    if (bone_handle_select < 0) {
        trySelectNewBone(world);
    }
    // The sizer is reachable only when the press leaves no bone selected, so bones take priority
    // over its nodes.
    if (selected_bone == nullptr) {
        if (boundControlNodes* sizer = getBoneSizer()) {
            if (sizer->visible) {
                sizer->pickNode(world);
            }
        }
    }
}

void BoneRenderView::mouseDraggedBoneEditMode(const glm::vec2& world, const QPointF& delta) {
    const glm::vec4 point(world.x, world.y, 0.f, 1.f);
    // In create mode, the drag pulls the end of the bone that the press just made and selected.
    if (bone_submode == 8) {
        if (selected_bone != nullptr) {
            selected_bone->setRestEndPt(point);
        }
        return;
    }
    if (bone_submode != 9) {
        return;
    }
    if (selected_bone != nullptr && bone_handle_select >= 0) {
        tryUndoSave();
        // Handle 1 moves the end point; every other handle index moves the start point.
        if (bone_handle_select == 1) {
            selected_bone->setRestEndPt(point);
        } else {
            selected_bone->setRestStartPt(point);
        }
        return;
    }
    boundControlNodes* sizer = getBoneSizer();
    // The sizer moves only while one of its nodes is active, and pickNode is what activates it on
    // the press.
    if (selected_bone == nullptr && sizer != nullptr && sizer->getActiveNode() >= 0) {
        tryUndoSave();
        // In points, whatever the zoom.
        sizer->dragCorner(sizer->getActiveNode(),
                          glm::vec2(static_cast<float>(delta.x()) * 0.03f, static_cast<float>(delta.y()) * -0.03f));
    }
}

void BoneRenderView::mouseUpBoneEditMode() {
    // Releasing clears the grabbed handle, every end highlight and the sizer's active node, so the
    // next drag starts with nothing held.
    bone_handle_select = -1;
    for (boneRenderComponent* render : bone_renders) {
        render->setHighlightedEnd(-1);
    }
    if (boundControlNodes* sizer = getBoneSizer()) {
        sizer->releaseNode();
    }
}

// ---- Chain along a drawn curve ---------------------------------------------------------------

void BoneRenderView::mouseDraggedBoneRigCurve(const glm::vec2& world) {
    // A point is kept only when it lies more than one world unit from the last one. A 0.5-unit
    // move adds nothing, which keeps the curve from filling up with near-duplicates.
    if (bone_rig_curve_points.empty() || glm::length(world - bone_rig_curve_points.back()) > 1.f) {
        bone_rig_curve_points.push_back(world);
    }
    if (bone_rig_curve_render != nullptr) {
        bone_rig_curve_render->setControlPoints(bone_rig_curve_points, 2.f);
    }
}

void BoneRenderView::updateBoneRigCurve() {
    if (bone_rig_curve_render == nullptr) {
        return;
    }
    // While drawing, the alpha stays at 1. Afterwards it shrinks by a factor of 0.8 each frame: 1,
    // 0.8, 0.64, and so on. It drops below the 0.05 cutoff after 14 frames, since 0.8^14 is about
    // 0.044.
    bone_rig_curve_alpha = bone_rig_curve_drawing ? 1.f : std::max(0.f, bone_rig_curve_alpha * 0.8f);
    bone_rig_curve_render->alpha = bone_rig_curve_alpha;
    // A single point draws no curve, so at least two points are needed before it shows.
    bone_rig_curve_render->visible = bone_rig_curve_alpha > 0.05f && bone_rig_curve_points.size() > 1;
}

// The curve is a parameter of its own, so the prompt's event loop cannot change the points the
// chain is fitted to.
void BoneRenderView::runBoneChainPrompt(std::vector<glm::vec2> curve) {
    ValuePromptRequest request;
    request.messageText = "Create Chain of Bones";
    request.informativeText = "How many bones to create:";
    request.buttons = QStringList{"OK", "Cancel"};
    request.proposedValue = "2";
    request.sheetParent = window();
    const ValuePromptResult result = alertService().runValuePrompt(request);
    // Button 0 is OK; Cancel, or any other answer, stops here.
    if (result.button != 0) {
        return;
    }
    bool ok = false;
    // The text is trimmed before parsing. Non-numbers, zero and negative counts end quietly, and
    // counts above kMaxChainBones are refused with an alert.
    const int count = result.value.trimmed().toInt(&ok);
    if (!ok || count <= 0) {
        return;
    }
    if (count > kMaxChainBones) {
        AlertRequest refusal;
        refusal.messageText = "Create Chain of Bones";
        refusal.informativeText = QString("A chain holds at most %1 bones.").arg(kMaxChainBones);
        refusal.sheetParent = window();
        alertService().runAlert(refusal);
        return;
    }
    // The draw lock is taken only after both prompts have closed, so no modal window runs while
    // the lock is held.
    DrawLockedEdit edit(*this);
    meshBoneComposition* rig = EngineAppUtilities::getBoneComposition();
    // The chain grows from the selected bone, so with no bone selected nothing is built. The
    // selection is read here, after the prompt, because the prompt's event loop may have changed
    // it.
    if (rig == nullptr || selected_bone == nullptr) {
        return;
    }
    EngineAppUtilities::addUndoCheckpoint(1, false, true);
    const std::vector<meshBone*> bones = meshBoneUtil::addBoneChain(count, rig, selected_bone);
    if (bones.empty()) {
        return;
    }
    // The new bones are fitted to the drawn curve first, and then every rest transform is
    // recomputed from the root so the rest matrices match the fitted points.
    MeshBoneCurvePose::fitBonesToCurve(bones, rig->getRootBone(), curve);
    rig->getRootBone()->computeRestParentTransforms();
    for (meshBone* bone : bones) {
        appendBoneRender(bone);
    }
    postNotification(MAIN_NOTIFY_USER_RIG_BONE_CHANGE);
    if (!rig->getTriPackages().empty()) {
        postNotification(MAIN_NOTIFY_TEST_AVAILABLE);
    }
    // Selecting the chain's last bone waits for the next frame, with refresh set, so that
    // selection posts a bone-set change.
    delaySelectBone(bones.back(), true);
}

// ---- Re-parenting, renaming and removal (draw lock taken) -------------------------------------

void BoneRenderView::runReparentBone(const std::string& newParentName) {
    if (newParentName.empty()) {
        return;
    }
    std::string boneName;
    {
        DrawLockedEdit edit(*this);
        // Clearing the candidate name stops its pulse in updateBoneRenders whatever the outcome.
        try_parent_bone_name.clear();
        // Both bones are checked before the question is asked, so the alert appears only when the
        // re-parent can be tried. Only the name is kept, because the lock is released for the
        // alert.
        if (selected_bone == nullptr || findBone(newParentName) == nullptr) {
            return;
        }
        boneName = selected_bone->getName();
    }
    AlertRequest request;
    request.messageText = "Re-parent Bones?";
    request.informativeText = "Are you sure you want to re-parent to the new bone? This will remove all motors "
                              "associated with the current bone.";
    request.buttons = QStringList{"OK", "Cancel"};
    request.sheetParent = window();
    // runAlert returns 0 for OK; any other answer cancels.
    if (alertService().runAlert(request) != 0) {
        return;
    }
    DrawLockedEdit edit(*this);
    // Found again by name: the alert ran an event loop that may have changed the rig.
    meshBoneComposition* rig = EngineAppUtilities::getBoneComposition();
    meshBone* bone = findBone(boneName);
    meshBone* newParent = findBone(newParentName);
    if (rig != nullptr && bone != nullptr && newParent != nullptr) {
        EngineAppUtilities::addUndoCheckpoint(1, false, true);
        // A temporary composition rooted at the rig's root, with its bone map built, is handed to
        // the re-parent call and discarded afterwards.
        meshRenderBoneComposition composition;
        composition.setRootBone(rig->getRootBone());
        composition.initBonesMap();
        const std::pair<int, int> range = EngineAppUtilities::getPlaybackRange();
        // The motors are re-baked at the first frame of the playback range. When the re-parent
        // fails, its undo checkpoint is dropped so no empty step is left behind.
        if (!meshBoneUtil::reparentBone(bone, newParent, rig->getRootBone(), rig,
                                        EngineAppUtilities::getBonesMotorManager(), &composition,
                                        static_cast<float>(range.first))) {
            EngineAppUtilities::dropLastUndoCheckpoint(1);
        }
    }
    postNotification(MAIN_NOTIFY_USER_RIG_BONE_CHANGE);
}

void BoneRenderView::renameTriPackagesBone(const std::string& oldName, const std::string& newName) {
    DrawLockedEdit edit(*this);
    if (meshBoneComposition* rig = EngineAppUtilities::getBoneComposition()) {
        // Every region's weight entries are renamed, so weights follow a bone across a rename.
        for (meshTriPackage* package : rig->getTriPackages()) {
            package->renameWeightBone(oldName, newName);
        }
    }
}

void BoneRenderView::removeBone(const std::string& name) {
    DrawLockedEdit edit(*this);
    // The selection and any queued bone selection are cleared first, because either might name the
    // bone about to be removed. The queued flag is cleared under request_lock, like the other
    // request lists.
    selected_bone = nullptr;
    bone_handle_select = -1;
    {
        std::lock_guard<std::mutex> lock(request_lock);
        should_select_bone = false;
    }
    meshBoneComposition* rig = EngineAppUtilities::getBoneComposition();
    if (meshBone* bone = findBone(name)) {
        EngineAppUtilities::addUndoCheckpoint(1, false, true);
        // All renders are dropped and the dead objects cleared before the removal, and then
        // rebuilt from the rig. This also removes the renders of any bones that go with it.
        clearBoneRenders();
        core.getGame()->removeDeadObjects();
        meshBoneUtil::removeBone(rig, characterComposition(), EngineAppUtilities::getBonesMotorManager(), bone,
                                 static_cast<float>(EngineAppUtilities::getCurrentFrame()));
        createBoneRenders();
    }
    postNotification(MAIN_NOTIFY_USER_RIG_BONE_CHANGE);
    // Test is marked empty when no renders remain, when there is no rig, or when there are no
    // regions.
    if (bone_renders.empty() || rig == nullptr || rig->getTriPackages().empty()) {
        postNotification(MAIN_NOTIFY_TEST_EMPTY);
    }
}
