// The rig view's regions: records and renders, adding, selecting, the picker
// gizmos and their drags, nudges, scaling, draw order, copies, names and removal.
#include "app/glviews/BoneRenderView.h"

#include "app/glviews/BoneGizmos.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/document/meshBoneComposition.h"
#include "EngineCore/document/meshBoneEdits.h"
#include "EngineCore/game/basicGame.h"
#include "EngineCore/game/simpleAxisComponents.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshGrid.h"
#include "EngineCore/mesh/meshGridEntity.h"
#include "EngineCore/mesh/meshTriPackage.h"
#include "EngineCore/render/renderGeneralTrianglesEntity.h"
#include "EngineCore/render/renderManager.h"
#include "EngineCore/render/textureManager.h"
#include "EngineCore/render/textureObject.h"
#include "EngineCore/render/textureUtil.h"
#include "platform/ui/notificationNames.h"

#include <glm/geometric.hpp>

#include <cmath>
#include <iostream>

namespace {

// Every gizmo, the sizer and the group box are created under these names in the "ui" layer and
// found again by name, so each name must match between creation and lookup.
const char* const kTranslateName = "bone_ui_translate_component";
const char* const kRotateName = "bone_ui_rotate_component";
const char* const kScaleName = "bone_ui_scale_component";
const char* const kSizerName = "bone_sizer_component";
const char* const kGroupBoxName = "group_box_component";
// The shared region image is registered with the texture manager under this name.
const char* const kPackageTextureName = "rig_package_texture";

// Lengths below this count as zero in unitOrSelf.
constexpr float kTinyLength = 1.1920929e-7f;

// A vector shorter than kTinyLength is returned as it is instead of being divided. A zero drag
// therefore stays zero instead of turning into NaN.
glm::vec2 unitOrSelf(const glm::vec2& v) {
    const float length = glm::length(v);
    return length < kTinyLength ? v : v / length;
}

float vectorAngle(const glm::vec2& v) { return std::atan2(v.y, v.x); }

// Clears whatever handle offsets or extensions the gizmo's type holds, so a gizmo shown again
// starts at its plain size.
void resetGizmo(directibleGameProcessInterface* gizmo) {
    if (auto* scale = dynamic_cast<simpleAxisScaleComponent*>(gizmo)) {
        scale->resetAxisOffsets();
        scale->resetAxisExtensions();
    } else if (auto* rotate = dynamic_cast<simpleAxisRotateComponent*>(gizmo)) {
        rotate->resetSizeOffset();
    } else if (auto* move = dynamic_cast<simpleAxisMoveComponent*>(gizmo)) {
        move->resetAxisValues();
    }
}

} // namespace

// ---- Gizmos ------------------------------------------------------------------------------

void BoneRenderView::initPickerComponents() {
    // The three region gizmos share one size, position, alpha and angle to begin with, and start
    // hidden. showPicker and updatePickerComponent place them later.
    basicGame* game = core.getGame();
    const std::string ball = "ui-translate-ball.png";
    auto* move = new simpleAxisMoveComponent(kTranslateName, "ui-translate-arrow1.png", "ui-translate-arrow2.png",
                                             ball, game);
    auto* rotate = new simpleAxisRotateComponent(kRotateName, "ui-rotate.png", game);
    auto* scale = new simpleAxisScaleComponent(kScaleName, "ui-scale-arrow1.png", "ui-scale-arrow2.png", ball, game);
    for (directibleGameProcessInterface* gizmo : std::initializer_list<directibleGameProcessInterface*>{move, rotate, scale}) {
        game->addGameProcessObject("ui", gizmo);
        gizmo->setPropertyValue("width", 1.f);
        gizmo->setPropertyValue("height", 1.f);
        gizmo->setPropertyValue("posX", 0.f);
        gizmo->setPropertyValue("posY", 0.f);
        gizmo->setPropertyValue("alpha", 0.8f);
        gizmo->setPropertyValue("angle", 0.f);
        gizmo->setVisible(false);
    }
    auto* sizer = new boundControlNodes(kSizerName, game, "black.png", "bone-dark-circle.png", glm::vec2(0.f), 1.f, 1.f);
    game->addGameProcessObject("ui", sizer);
    sizer->setVisible(false);
    // The group box gets a minimum group count of 2.
    auto* boxes = new groupBoxRenderComponent(kGroupBoxName, game);
    boxes->setMinGroupCount(2);
    game->addGameProcessObject("ui", boxes);
    // The controller keeps a pointer to tri_packages and works with indexes into it. Those indexes
    // must stay in step with the records whenever the vector is rebuilt.
    rig_regions_controller = std::make_shared<AppSideUtil::rigRegionsController>(&tri_packages, kGroupBoxName, game);
}

boundControlNodes* BoneRenderView::getBoneSizer() const {
    // Before the core exists there is no game, so null is returned.
    return core.exists() ? dynamic_cast<boundControlNodes*>(core.getGame()->getDirectibleObject("ui", kSizerName))
                         : nullptr;
}

directibleGameProcessInterface* BoneRenderView::currentGizmo() const {
    if (!core.exists()) {
        return nullptr;
    }
    const int mode = transform_mode.load();
    // Mode 2 gives the rotate gizmo and mode 3 the scale gizmo. Mode 1, and any other value, gives
    // translate.
    const char* name = mode == 2 ? kRotateName : mode == 3 ? kScaleName : kTranslateName;
    return core.getGame()->getDirectibleObject("ui", name);
}

void BoneRenderView::showPicker() {
    meshTriPackage* package = getTargetPackage();
    directibleGameProcessInterface* gizmo = currentGizmo();
    if (package == nullptr || gizmo == nullptr) {
        return;
    }
    // With two or more regions selected, the gizmo sits at the group's centroid; otherwise it sits
    // at the target region's translation. The angle always comes from the target region.
    const glm::vec2 centre = rig_regions_controller && rig_regions_controller->getSelected().size() >= 2
                                 ? rig_regions_controller->getCentroid()
                                 : package->getTranslate();
    gizmo->setVisible(true);
    gizmo->setPropertyValue("alpha", 0.8f);
    gizmo->setPropertyValue("posX", centre.x);
    gizmo->setPropertyValue("posY", centre.y);
    gizmo->setPropertyValue("angle", package->getAngle());
    // Reset before showing so that handle state from an earlier drag does not carry over.
    resetGizmo(gizmo);
    gizmo->bringToFront(true);
}

void BoneRenderView::hidePicker() {
    if (!core.exists()) {
        return;
    }
    // All three gizmos are hidden, not just the current one, because the mode may have changed
    // since one was shown.
    for (const char* name : {kTranslateName, kRotateName, kScaleName}) {
        if (directibleGameProcessInterface* gizmo = core.getGame()->getDirectibleObject("ui", name)) {
            resetGizmo(gizmo);
            gizmo->setVisible(false);
        }
    }
}

void BoneRenderView::showPickerComponent() {
    DrawLockedEdit edit(*this);
    showPicker();
}

void BoneRenderView::hidePickerComponent() {
    DrawLockedEdit edit(*this);
    hidePicker();
}

void BoneRenderView::setTransformMode(int mode) {
    // Only modes 1 to 3 are accepted; other values are ignored.
    if (mode < 1 || mode > 3) {
        return;
    }
    // With no core there are no gizmos to hide, so only the mode is stored.
    if (core.exists()) {
        DrawLockedEdit edit(*this);
        hidePicker();
        transform_mode = mode;
        transform_submode = 0;
    } else {
        transform_mode = mode;
    }
    // The new mode's gizmo shows on the next frame.
    delayInitSelectMeshRender(select_tri_data_index);
}

int BoneRenderView::cycleTransformMode() {
    // Translate -> Scale -> Rotate -> Translate.
    const int mode = transform_mode.load();
    // Example: 1 gives 3, 3 gives 2, and 2 gives 1.
    const int next = mode == 1 ? 3 : mode - 1;
    setTransformMode(next);
    return next;
}

void BoneRenderView::updatePickerComponent() {
    meshTriPackage* package = getTargetPackage();
    directibleGameProcessInterface* gizmo = currentGizmo();
    if (package == nullptr || gizmo == nullptr) {
        return;
    }
    // The gizmo is sized to a twentieth of the camera width so it looks the same at any zoom. A
    // 40-unit-wide camera gives a 2-unit gizmo and a 0.4-unit handle offset.
    const float s = core.getCameraWidth() / 20.f;
    const glm::vec2 centre = rig_regions_controller && rig_regions_controller->getSelected().size() >= 2
                                 ? rig_regions_controller->getCentroid()
                                 : package->getTranslate();
    gizmo->setPropertyValue("width", s);
    gizmo->setPropertyValue("height", s);
    gizmo->setPropertyValue("posX", centre.x);
    gizmo->setPropertyValue("posY", centre.y);
    const float offset = 0.2f * s;
    if (auto* scale = dynamic_cast<simpleAxisScaleComponent*>(gizmo)) {
        gizmo->setPropertyValue("angle", package->getAngle());
        // The extension is the scale change since the press, as a fraction of the start. Example:
        // a start of 20 and a current scale of 25 give 0.25. A zero start gives 0 instead of
        // dividing.
        const float rx = transform_scale_x_start != 0.f ? package->getScaleX() / transform_scale_x_start - 1.f : 0.f;
        const float ry = transform_scale_y_start != 0.f ? package->getScaleY() / transform_scale_y_start - 1.f : 0.f;
        // Submode 0 means nothing is held. 4 is the rotate handle, 5 and 6 scale one axis, and 7
        // scales both axes and extends both by the larger change.
        switch (transform_submode) {
        case 0:
            scale->resetAxisOffsets();
            scale->resetAxisExtensions();
            break;
        case 4:
            scale->setAxisOffset(3, offset);
            break;
        case 5:
            scale->setAxisOffset(2, offset);
            scale->setAxisExtension(2, rx);
            break;
        case 6:
            scale->setAxisOffset(1, offset);
            scale->setAxisExtension(1, ry);
            break;
        case 7:
            scale->setAxisOffset(3, offset);
            scale->setAxisExtension(1, std::max(rx, ry));
            scale->setAxisExtension(2, std::max(rx, ry));
            break;
        default:
            break;
        }
    } else if (auto* rotate = dynamic_cast<simpleAxisRotateComponent*>(gizmo)) {
        // The rotate gizmo turns with the region only while its handle is held.
        if (transform_submode == 4) {
            gizmo->setPropertyValue("angle", package->getAngle());
            rotate->setSizeOffset(offset);
        } else if (transform_submode == 0) {
            rotate->resetSizeOffset();
        }
    } else if (auto* move = dynamic_cast<simpleAxisMoveComponent*>(gizmo)) {
        gizmo->setPropertyValue("angle", package->getAngle());
        // Move submode 1 offsets axis 2 and submode 2 offsets axis 1, mirroring the hit mapping in
        // determineTransformSubmode. Submodes 3 and 4 both offset the centre handle.
        switch (transform_submode) {
        case 0:
            move->resetAxisValues();
            break;
        case 1:
            move->setAxisValue(2, offset);
            break;
        case 2:
            move->setAxisValue(1, offset);
            break;
        case 3:
        case 4:
            move->setAxisValue(3, offset);
            break;
        default:
            break;
        }
    }
}

// ---- Records and renders -----------------------------------------------------------------

textureObject* BoneRenderView::getPackageTexture() {
    // The image is loaded once and cached. It stays null while there is no core or no texture mesh
    // grid.
    if (package_texture != nullptr || !core.exists()) {
        return package_texture;
    }
    meshGrid* grid = EngineAppUtilities::getTextureMeshGrid();
    if (grid == nullptr) {
        return nullptr;
    }
    std::unique_ptr<textureObject> loaded = loadTextureFromFile(grid->getTextureFilename(true), "", false, false, true);
    if (!loaded) {
        std::cout << "BoneRenderView::getPackageTexture() - ERROR! Could not load " << grid->getTextureFilename(true)
                  << std::endl;
        // When the image cannot be loaded, a plain white texture is used so the regions still
        // draw.
        loaded = createColorTexture(255, 255, 255, 255);
    }
    loaded->name = kPackageTextureName;
    // The texture manager takes ownership of the texture; the view keeps only the pointer it hands
    // back.
    package_texture = core.getTextureManager()->addTexture(std::move(loaded));
    return package_texture;
}

void BoneRenderView::refreshPackageTexture() {
    if (!core.exists() || EngineAppUtilities::getTextureMeshGrid() == nullptr) {
        return;
    }
    // On the first load, records made while there was no image are pointed at it.
    if (package_texture == nullptr) {
        getPackageTexture();
        // Records made before the image existed draw with it from now on.
        for (AppSideUtil::triPacketData& record : tri_packages) {
            if (record.render != nullptr) {
                record.render->texture = package_texture;
            }
        }
        return;
    }
    // When reloading fails, the old image is kept.
    std::unique_ptr<textureObject> loaded =
        loadTextureFromFile(EngineAppUtilities::getTextureMeshGrid()->getTextureFilename(true), "", false, false, true);
    if (loaded) {
        // The object stays, so every region render keeps its pointer; the GL
        // texture now belongs to it, not to the temporary.
        package_texture->assignFrom(*loaded);
        package_texture->name = kPackageTextureName;
        loaded->ownsTexture = false;
    }
}

// Each record gets two renders built from the region's final points: the textured region, and a
// dark translucent overlay that starts hidden. The render manager owns both; the record keeps raw
// pointers.
AppSideUtil::triPacketData BoneRenderView::makeRegionRecord(meshTriPackage* package) {
    AppSideUtil::triPacketData record;
    record.package = package;
    package->computeFinalPts();
    renderManager* renderer = core.getRenderManager();
    auto render = std::make_unique<renderGeneralTrianglesEntity>(core.getPlainProgram(), getPackageTexture());
    render->linearFiltering = false;
    AppSideUtil::loadPackageRender(render.get(), *package);
    render->setAllColors(1.f, 1.f, 1.f, 1.f);
    record.render = static_cast<renderGeneralTrianglesEntity*>(renderer->addRenderEntity(std::move(render)));
    auto overlay = std::make_unique<renderGeneralTrianglesEntity>(core.getPlainProgram(), core.getPlainTexture());
    AppSideUtil::loadPackageRender(overlay.get(), *package);
    overlay->setAllColors(0.1f, 0.1f, 0.1f, 0.35f);
    overlay->visible = false;
    record.overlay = static_cast<renderGeneralTrianglesEntity*>(renderer->addRenderEntity(std::move(overlay)));
    return record;
}

// Both renders are flagged for removal, and the record forgets them so nothing drawn or reloaded
// through it touches them again.
void BoneRenderView::dropRegionRecord(AppSideUtil::triPacketData& record) {
    for (renderGeneralTrianglesEntity* render : {record.render, record.overlay}) {
        if (render != nullptr) {
            render->removeFlag = true;
        }
    }
    record.render = nullptr;
    record.overlay = nullptr;
}

// The picker and the highlight are hidden because both were placed for the old records.
void BoneRenderView::rebuildRegionRecords() {
    hidePicker();
    if (select_mesh_render != nullptr) {
        select_mesh_render->visible = false;
    }
    for (AppSideUtil::triPacketData& record : tri_packages) {
        dropRegionRecord(record);
    }
    tri_packages.clear();
    // Records are rebuilt in the rig's order, so record index i matches the rig's region i.
    if (meshBoneComposition* rig = EngineAppUtilities::getBoneComposition()) {
        for (meshTriPackage* package : rig->getTriPackages()) {
            tri_packages.push_back(makeRegionRecord(package));
        }
    }
    // Visibility is recomputed on the next frame for the new renders.
    refresh_visible = true;
}

void BoneRenderView::createTriPackage(meshTriPackage* package) {
    meshBoneComposition* rig = EngineAppUtilities::getBoneComposition();
    if (rig == nullptr) {
        // A new document's first region: the rig starts here.
        rig = new meshBoneComposition();
        EngineAppUtilities::setBoneComposition(rig);
        rig = EngineAppUtilities::getBoneComposition();
    }
    // The record is appended and the region added to the rig, so a new region is always last in
    // both. duplicateTriPackage relies on this when it selects the final index.
    tri_packages.push_back(makeRegionRecord(package));
    rig->addTriPackage(package);
    // Bone weights are brought up to date so the new region has weight data for the rig's bones.
    meshBoneUtil::ensureBoneWeights(rig);
}

// A free name is returned unchanged. A taken one gets the first free numbered suffix: with "arm"
// taken, "arm_0" is tried, then "arm_1", and so on. An empty name that is taken builds on
// "region".
std::string BoneRenderView::getUniqueTriPackageName(const std::string& name) const {
    if (meshBoneUtil::findTriPackage(EngineAppUtilities::getBoneComposition(), name) == nullptr) {
        return name;
    }
    const std::string base = name.empty() ? std::string("region") : name;
    // A candidate counts as taken when either a record or the rig already uses it.
    const auto taken = [this](const std::string& candidate) {
        for (const AppSideUtil::triPacketData& record : tri_packages) {
            if (record.package != nullptr && record.package->getName() == candidate) {
                return true;
            }
        }
        return meshBoneUtil::findTriPackage(EngineAppUtilities::getBoneComposition(), candidate) != nullptr;
    };
    for (int n = 0;; ++n) {
        const std::string candidate = base + "_" + std::to_string(n);
        if (!taken(candidate)) {
            return candidate;
        }
    }
}

void BoneRenderView::addTriPackageByName(const std::string& name, const glm::vec2& position) {
    std::cout << "BoneRenderView::performDragOperation() - Dropped Region: " << name << std::endl;
    meshGrid* grid = EngineAppUtilities::getTextureMeshGrid();
    if (grid == nullptr) {
        return;
    }
    meshGridEntity* region = grid->getEntityByName(name);
    if (region == nullptr) {
        // Queued names come from the mesh region list; one renamed or removed
        // since adds nothing.
        std::cout << "BoneRenderView::addTriPackageByName() - No mesh region named " << name << std::endl;
        return;
    }
    // The region is cut from the texture mesh as a new package, placed at the drop point and
    // started at scale 20 on both axes.
    std::unique_ptr<meshTriPackage> package = region->buildTriPackage(*grid, true);
    if (!package) {
        return;
    }
    package->setName(getUniqueTriPackageName(name));
    package->setScale(20.f, 20.f);
    package->setTranslate(position);
    package->computeFinalPts();
    // The rig takes ownership of the package, so the unique pointer lets go of it.
    createTriPackage(package.release());
    postNotification(MAIN_NOTIFY_USER_RIG_REGION_CHANGE);
    // The rig exists here because createTriPackage makes one when it is missing.
    if (EngineAppUtilities::getBoneComposition()->getRootBone() != nullptr) {
        postNotification(MAIN_NOTIFY_TEST_AVAILABLE);
    }
}

// ---- Selection ---------------------------------------------------------------------------

meshTriPackage* BoneRenderView::getTargetPackage() {
    // -1, or any index past the records, means no target region.
    if (select_tri_data_index < 0 || static_cast<size_t>(select_tri_data_index) >= tri_packages.size()) {
        return nullptr;
    }
    return tri_packages[static_cast<size_t>(select_tri_data_index)].package;
}

std::vector<int> BoneRenderView::getGroupSelectMeshIds() const {
    // Before the picker components exist there is no controller, so the group is empty.
    return rig_regions_controller ? rig_regions_controller->getSelected() : std::vector<int>();
}

void BoneRenderView::addGroupSelectMeshRender(const std::vector<int>& indexes) {
    if (!rig_regions_controller) {
        return;
    }
    DrawLockedEdit edit(*this);
    // Each index is added to the group; no check against the record count is made here.
    for (const int index : indexes) {
        rig_regions_controller->addRegion(index);
    }
    postNotification(MAIN_NOTIFY_USER_RIG_REGION_SELECTION_CHANGE);
}

void BoneRenderView::refreshSelectedMesh() {
    // Final points are recomputed before the region render, its overlay and the visible highlight
    // are all reloaded from them.
    meshTriPackage* package = getTargetPackage();
    if (package == nullptr) {
        return;
    }
    package->computeFinalPts();
    AppSideUtil::loadPackageRender(tri_packages[static_cast<size_t>(select_tri_data_index)].render, *package);
    AppSideUtil::loadPackageRender(tri_packages[static_cast<size_t>(select_tri_data_index)].overlay, *package);
    if (select_mesh_render != nullptr && select_mesh_render->visible) {
        AppSideUtil::loadPackageRender(select_mesh_render, *package);
    }
}

void BoneRenderView::initSelectMeshRender(int index) {
    // The wireframe highlight is made once, on the first selection, and reused afterwards.
    if (select_mesh_render == nullptr) {
        auto highlight = std::make_unique<renderGeneralTrianglesEntity>(core.getPlainProgram(), core.getPlainTexture());
        highlight->setWireframe(true);
        highlight->visible = false;
        select_mesh_render =
            static_cast<renderGeneralTrianglesEntity*>(core.getRenderManager()->addRenderEntity(std::move(highlight)));
    }
    // The selection change is posted whether or not the index is valid. An out-of-range index,
    // such as -1, clears the selection.
    postNotification(MAIN_NOTIFY_USER_RIG_REGION_SELECTION_CHANGE);
    if (index < 0 || static_cast<size_t>(index) >= tri_packages.size()) {
        clearRegionSelection();
        return;
    }
    // When exactly one region is selected, a plain click replaces it. Example: A is selected and B
    // is clicked, so the group becomes just B. After a ctrl-click the group already holds two, so
    // it is not cleared and B stays beside A.
    if (rig_regions_controller->getSelected().size() == 1) {
        rig_regions_controller->clear();
    }
    rig_regions_controller->addRegion(index);
    select_tri_data_index = index;
    // The highlight follows a single selection only; with a group, the group box marks the regions
    // instead.
    if (rig_regions_controller->getSelected().size() <= 1) {
        const AppSideUtil::triPacketData& record = tri_packages[static_cast<size_t>(index)];
        select_mesh_render->visible = show_edit_renders;
        AppSideUtil::loadPackageRender(select_mesh_render, *record.package);
        select_mesh_render->setAllColors(1.f, 1.f, 1.f, 1.f);
        select_mesh_render->setWireframe(true);
        // The highlight is moved beside the region's render in the draw order.
        core.getRenderManager()->moveRenderEntityNextTo(select_mesh_render, record.render, true);
    } else {
        select_mesh_render->visible = false;
    }
}

void BoneRenderView::clearRegionSelection() {
    // The transform submode is reset along with the selection, so no gizmo drag carries on once
    // its target is gone.
    select_tri_data_index = -1;
    transform_submode = 0;
    if (rig_regions_controller) {
        rig_regions_controller->clear();
    }
    if (select_mesh_render != nullptr) {
        select_mesh_render->visible = false;
    }
    hidePicker();
}

// ---- Mouse in region rig mode (draw lock held) ---------------------------------------------

void BoneRenderView::mouseDownRegionMode(const glm::vec2& world, Qt::KeyboardModifiers modifiers) {
    // A gizmo handle under the press takes priority over the regions beneath it.
    if (getTargetPackage() != nullptr) {
        determineTransformSubmode(world);
        if (transform_submode != 0) {
            return;
        }
    }
    // Records are tested from last to first, so where regions overlap the one latest in the list
    // is picked. Regions hidden in "rigRegions" cannot be hit.
    for (int i = static_cast<int>(tri_packages.size()) - 1; i >= 0; --i) {
        meshTriPackage* package = tri_packages[static_cast<size_t>(i)].package;
        if (package == nullptr || !package->containsPt(world) ||
            !EngineAppUtilities::isItemVisible("rigRegions", package->getName())) {
            continue;
        }
        // Ctrl adds the region to the group at once, and the delayed select on the next frame then
        // keeps the group.
        if (modifiers & Qt::ControlModifier) {
            rig_regions_controller->addRegion(i);
            postNotification(MAIN_NOTIFY_USER_RIG_REGION_SELECTION_CHANGE);
        }
        delayInitSelectMeshRender(i);
        return;
    }
    // A press on empty space clears both selections and starts a selection box from that point.
    delayInitSelectMeshRender(-1);
    rig_regions_controller->clear();
    rig_regions_controller->beginBox(world);
}

void BoneRenderView::mouseDraggedRegionMode(const QPointF& point, const QPointF& delta) {
    if (transform_submode != 0) {
        processTransformSubmode(point, delta);
    } else {
        // The box corner follows the pointer's world position rather than adding up deltas.
        rig_regions_controller->dragBox(getWorldPosFromScreen(glm::vec2(point.x(), point.y())));
    }
}

void BoneRenderView::mouseUpRegionMode() {
    // A box drag ends by making the first region in the group the target on the next frame.
    if (transform_submode == 0) {
        rig_regions_controller->endBox();
        if (!rig_regions_controller->getSelected().empty()) {
            delayInitSelectMeshRender(rig_regions_controller->getSelected().front());
        }
    }
    transform_submode = 0;
}

void BoneRenderView::determineTransformSubmode(const glm::vec2& world) {
    transform_submode = 0;
    directibleGameProcessInterface* gizmo = currentGizmo();
    if (auto* scale = dynamic_cast<simpleAxisScaleComponent*>(gizmo)) {
        // Scale hits 1 to 4 map to submodes 6 (y), 5 (x), 7 (both) and 4 (rotate); a miss gives 0.
        static const int kScaleSubmodes[] = {0, 6, 5, 7, 4};
        const int hit = scale->pickAxis(world.x, world.y);
        transform_submode = hit >= 1 && hit <= 4 ? kScaleSubmodes[hit] : 0;
        if (meshTriPackage* package = getTargetPackage()) {
            // The scales at the press are kept so updatePickerComponent can show how far they have
            // changed.
            transform_scale_x_start = package->getScaleX();
            transform_scale_y_start = package->getScaleY();
        }
    } else if (auto* rotate = dynamic_cast<simpleAxisRotateComponent*>(gizmo)) {
        transform_submode = rotate->hitTest(world.x, world.y) ? 4 : 0;
    } else if (auto* move = dynamic_cast<simpleAxisMoveComponent*>(gizmo)) {
        // Move hits 1 to 4 map to submodes 2 (y), 1 (x), 3 (both) and 4 (rotate).
        static const int kMoveSubmodes[] = {0, 2, 1, 3, 4};
        const int hit = move->pickHandle(world.x, world.y);
        transform_submode = hit >= 1 && hit <= 4 ? kMoveSubmodes[hit] : 0;
    }
    // Rotation measures from the press point onward.
    if (transform_submode == 4) {
        transform_rotate_start_point = world;
    }
}

void BoneRenderView::processTransformSubmode(const QPointF& point, const QPointF& delta) {
    // The drag in points becomes world units by the camera-to-view ratio. Example: an
    // 800-point-wide view with a 40-unit-wide camera turns 10 points into 0.5 units. y is negated,
    // and a size of 0 is read as 1 to avoid dividing by zero.
    const float dx = static_cast<float>(delta.x()) / static_cast<float>(std::max(1, width())) * core.getCameraWidth();
    const float dy =
        -static_cast<float>(delta.y()) / static_cast<float>(std::max(1, height())) * core.getCameraHeight();
    // The undo step is recorded once per press, before the first change.
    tryUndoSave();
    // With two or more regions selected, every handle moves the whole group by the drag.
    if (rig_regions_controller->getSelected().size() >= 2) {
        rig_regions_controller->translate(dx, dy);
        return;
    }
    nudgePackage(dx, dy, transform_submode, &point);
}

void BoneRenderView::nudgePackage(float dx, float dy, int submode, const QPointF* eventPoint) {
    meshTriPackage* package = getTargetPackage();
    if (package == nullptr) {
        return;
    }
    // Rotation needs the pointer's position. Calls from menus pass no point, so a rotate submode
    // does nothing for them.
    const auto rotate = [&] {
        if (eventPoint != nullptr) {
            nudgeRotate(getWorldPosFromScreen(glm::vec2(eventPoint->x(), eventPoint->y())));
        }
    };
    switch (transform_mode.load()) {
    case 1:
        if (submode == 1) {
            package->setTranslate(package->getTranslate() + glm::vec2(dx, 0.f));
        } else if (submode == 2) {
            package->setTranslate(package->getTranslate() + glm::vec2(0.f, dy));
        } else if (submode == 3) {
            package->setTranslate(package->getTranslate() + glm::vec2(dx, dy));
        } else if (submode == 4) {
            rotate();
        }
        break;
    case 2:
        if (submode == 4) {
            rotate();
        }
        break;
    // Scale handles add 1.5 times the world drag, so a 0.5-unit drag adds 0.75 to the scale.
    case 3:
        if (submode == 4) {
            rotate();
        } else if (submode == 5) {
            package->setScale(package->getScaleX() + 1.5f * dx, package->getScaleY());
        } else if (submode == 6) {
            package->setScale(package->getScaleX(), package->getScaleY() + 1.5f * dy);
        } else if (submode == 7) {
            // By the drag's direction only: at most 0.25 a step, whatever its length.
            const float t = 0.25f * glm::dot(glm::vec2(0.70710677f, 0.70710677f), unitOrSelf(glm::vec2(dx, dy)));
            package->setScale(package->getScaleX() + t, package->getScaleY() + t);
        }
        break;
    default:
        break;
    }
    // Always refreshes, so the renders match whatever changed.
    refreshSelectedMesh();
}

void BoneRenderView::nudgeRotate(const glm::vec2& world) {
    meshTriPackage* package = getTargetPackage();
    if (package == nullptr) {
        return;
    }
    // The turn is measured about the region's own translation. Example: with the centre at (0,0),
    // the start at (1,0) and the pointer at (0,1), the angle grows by the atan2 difference of
    // pi/2.
    const glm::vec2 c = package->getTranslate();
    const float a0 = vectorAngle(unitOrSelf(transform_rotate_start_point - c));
    const float a1 = vectorAngle(unitOrSelf(world - c));
    package->setAngle(a1 - a0 + package->getAngle());
    // The start moves to the current point, so each drag step adds only its own turn.
    transform_rotate_start_point = world;
}

// ---- Operations from the menus, lists and dialogs (draw lock taken) ------------------------

void BoneRenderView::nudgeTargetPackage(float dx, float dy, int submode) {
    DrawLockedEdit edit(*this);
    // No pointer is passed, so menu nudges can move and scale but cannot rotate.
    nudgePackage(dx, dy, submode, nullptr);
}

void BoneRenderView::transformTargetPackage(float x, float y, float angle, float scaleX, float scaleY) {
    DrawLockedEdit edit(*this);
    meshTriPackage* package = getTargetPackage();
    if (package == nullptr) {
        return;
    }
    package->setTranslate(glm::vec2(x, y));
    package->setAngle(angle);
    package->setScale(scaleX, scaleY);
    // The target's translation, angle and scale are all replaced, and its renders are reloaded.
    refreshSelectedMesh();
}

bool BoneRenderView::globalScaleAllPackages(float scaleX, float scaleY) {
    // A factor of 0 collapses every region to a point, and one that is not a
    // number poisons every point: both are refused.
    if (!std::isfinite(scaleX) || !std::isfinite(scaleY) || scaleX == 0.f || scaleY == 0.f) {
        return false;
    }
    DrawLockedEdit edit(*this);
    if (EngineAppUtilities::getBoneComposition() == nullptr) {
        return false;
    }
    // Its own step: never merged into the last drag's.
    EngineAppUtilities::addUndoCheckpoint(1, false, true);
    // When anything is selected, the selection is cleared on the next frame.
    if (rig_regions_controller && !rig_regions_controller->getSelected().empty()) {
        delayInitSelectMeshRender(-1);
    }
    // The selected index is passed on only for a single selection or none; with a group it is -1.
    const bool single = rig_regions_controller && rig_regions_controller->getSelected().size() <= 1;
    AppSideUtil::scaleAllRegions(glm::vec2(scaleX, scaleY), tri_packages, single ? select_tri_data_index : -1,
                                 select_mesh_render);
    // Overlays are reloaded here so they match the scaled regions.
    for (AppSideUtil::triPacketData& record : tri_packages) {
        if (record.package != nullptr) {
            AppSideUtil::loadPackageRender(record.overlay, *record.package);
        }
    }
    return true;
}

bool BoneRenderView::moveTriPackage(const std::string& name, bool towardsStart) {
    bool moved = false;
    DrawLockedEdit edit(*this);
    meshBoneComposition* rig = EngineAppUtilities::getBoneComposition();
    meshTriPackage* package = meshBoneUtil::findTriPackage(rig, name);
    if (package != nullptr) {
        EngineAppUtilities::addUndoCheckpoint(1, false, true);
        moved = rig->moveTriPackage(package, towardsStart);
        // The selected index is shifted one step in the move's direction.
        if (moved && select_tri_data_index >= 0) {
            select_tri_data_index += towardsStart ? -1 : 1;
        }
        const int selected = select_tri_data_index;
        // Records are rebuilt in the rig's new order. The group is cleared and the shifted index
        // is selected again on the next frame.
        rebuildRegionRecords();
        if (rig_regions_controller) {
            rig_regions_controller->clear();
        }
        select_tri_data_index = -1;
        delayInitSelectMeshRender(selected);
    }
    postNotification(MAIN_NOTIFY_USER_RIG_REGION_CHANGE);
    return moved;
}

void BoneRenderView::duplicateTriPackage(int index) {
    DrawLockedEdit edit(*this);
    if (index < 0 || static_cast<size_t>(index) >= tri_packages.size() || tri_packages[index].package == nullptr) {
        return;
    }
    EngineAppUtilities::addUndoCheckpoint(1, false, true);
    // The copy is a new package made from the original, with a unique name: a copy of "arm"
    // becomes "arm_0" when "arm" is taken.
    auto* copy = new meshTriPackage(*tri_packages[static_cast<size_t>(index)].package);
    copy->setName(getUniqueTriPackageName(copy->getName()));
    createTriPackage(copy);
    // The copy is appended last by createTriPackage, so the last index selects it.
    delayInitSelectMeshRender(static_cast<int>(tri_packages.size()) - 1);
    postNotification(MAIN_NOTIFY_USER_RIG_REGION_CHANGE);
    if (EngineAppUtilities::getBoneComposition()->getRootBone() != nullptr) {
        postNotification(MAIN_NOTIFY_TEST_AVAILABLE);
    }
}

bool BoneRenderView::hasTriPackage(const std::string& name) const {
    // Only the rig is checked, not the view's records.
    return meshBoneUtil::findTriPackage(EngineAppUtilities::getBoneComposition(), name) != nullptr;
}

void BoneRenderView::renameTriPackage(const std::string& oldName, const std::string& newName) {
    DrawLockedEdit edit(*this);
    // Records hold the package pointer, so they pick up the new name without rebuilding.
    if (meshTriPackage* package = meshBoneUtil::findTriPackage(EngineAppUtilities::getBoneComposition(), oldName)) {
        package->setName(newName);
    }
}

void BoneRenderView::postRegionRemoval() {
    // Any removal ends with the region selection cleared, since the removed index may have been
    // the target or part of the group.
    clearRegionSelection();
    postNotification(MAIN_NOTIFY_USER_RIG_REGION_CHANGE);
    meshBoneComposition* rig = EngineAppUtilities::getBoneComposition();
    if (rig == nullptr || rig->getTriPackages().empty()) {
        postNotification(MAIN_NOTIFY_TEST_EMPTY);
    }
}

void BoneRenderView::removeTriPackage(const std::string& name) {
    DrawLockedEdit edit(*this);
    meshBoneComposition* rig = EngineAppUtilities::getBoneComposition();
    // Only the first region with that name is removed. If none matches, the selection is still
    // cleared and a change posted.
    for (size_t i = 0; i < tri_packages.size(); ++i) {
        if (tri_packages[i].package == nullptr || tri_packages[i].package->getName() != name) {
            continue;
        }
        EngineAppUtilities::addUndoCheckpoint(1, false, true);
        // The renders are released before the record is erased, while the record still holds them.
        dropRegionRecord(tri_packages[i]);
        meshTriPackage* package = tri_packages[i].package;
        tri_packages.erase(tri_packages.begin() + static_cast<std::ptrdiff_t>(i));
        // The motors taken out with the region are kept for the life of the view.
        removed_package_motors.push_back(meshBoneUtil::removeTriPackage(
            rig, EngineAppUtilities::getDeformMotorManager(), EngineAppUtilities::getUVMotorManager(), package));
        break;
    }
    postRegionRemoval();
}

void BoneRenderView::removeAllTriPackages(const std::set<int>& indexes) {
    DrawLockedEdit edit(*this);
    meshBoneComposition* rig = EngineAppUtilities::getBoneComposition();
    std::vector<meshTriPackage*> doomed;
    for (size_t i = 0; i < tri_packages.size(); ++i) {
        // An empty set of indexes means every region.
        if (indexes.empty() || indexes.count(static_cast<int>(i)) > 0) {
            doomed.push_back(tri_packages[i].package);
        }
    }
    if (!doomed.empty() && rig != nullptr) {
        EngineAppUtilities::addUndoCheckpoint(1, false, true);
        for (meshTriPackage* package : doomed) {
            removed_package_motors.push_back(meshBoneUtil::removeTriPackage(
                rig, EngineAppUtilities::getDeformMotorManager(), EngineAppUtilities::getUVMotorManager(), package));
        }
        // The records are rebuilt from whatever the rig still holds after the removals.
        for (AppSideUtil::triPacketData& record : tri_packages) {
            dropRegionRecord(record);
        }
        tri_packages.clear();
        for (meshTriPackage* package : rig->getTriPackages()) {
            tri_packages.push_back(makeRegionRecord(package));
        }
    }
    postRegionRemoval();
}

void BoneRenderView::syncUpMeshingToRegions() {
    DrawLockedEdit edit(*this);
    if (EngineAppUtilities::getBoneComposition() == nullptr) {
        return;
    }
    // The regions are brought back in step with the texture mesh, then the target's renders are
    // reloaded.
    AppSideUtil::resyncRegionsToMesh(tri_packages);
    refreshSelectedMesh();
    postNotification(MAIN_NOTIFY_USER_RIG_REGION_CHANGE);
}

void BoneRenderView::setShowEditRenders(bool show) {
    DrawLockedEdit edit(*this);
    show_edit_renders = show;
    for (AppSideUtil::triPacketData& record : tri_packages) {
        if (record.render != nullptr) {
            record.render->visible = show;
        }
        // Hiding also hides the overlays, but showing does not bring them back.
        if (!show && record.overlay != nullptr) {
            record.overlay->visible = false;
        }
    }
    if (select_mesh_render != nullptr) {
        // The highlight comes back only for a single target region.
        select_mesh_render->visible = show && getTargetPackage() != nullptr &&
                                      rig_regions_controller->getSelected().size() <= 1;
    }
    // Bone renders follow the same switch, and per-bone visibility in "rigBones" still applies.
    show_bone_renders = show;
    for (boneRenderComponent* render : bone_renders) {
        render->setVisible(show && EngineAppUtilities::isItemVisible("rigBones", render->getBone()->getName()));
    }
}
