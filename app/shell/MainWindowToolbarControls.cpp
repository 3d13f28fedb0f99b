// The toolbar controls of the rig mode and the mesh mode: their handlers,
// methods of the main window on the main thread.

#include "app/shell/MainWindowController.h"

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "app/shell/DialogInterfaces.h"
#include "app/shell/ShellAppDelegate.h"
#include "app/shell/ShellPanels.h"
#include "platform/ui/alertService.h"
#include "platform/ui/mainQueue.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"

#include <QButtonGroup>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <iostream>

// Segment 0 is region, 1 is bone and 2 is test, and each records edit mode 1, 2 or 3. Any other
// segment is ignored. Every call first clears the previous mode's toolbar items, picker, weight
// radii and test render, then builds the chosen mode.
void MainWindowController::boneModeSelect(int segment) {
    if (segment < 0 || segment > 2) {
        return;
    }
    // Items from position 2 onward are removed, so only the chosen segment's items are inserted
    // after it.
    removeToolbarItemsFrom(2);
    bone_render_view->hidePickerComponent();
    bone_render_view->hideAllAutoWeightRadius();
    bone_render_view->removePoseTestRender();
    swapBoneSplitView(-1);
    switch (segment) {
    case 0:
        bone_render_view->setBoneRendersMode(1);
        bone_render_view->setShowEditRenders(true);
        bone_render_view->setBoneWeightVis(false);
        bone_render_view->showBoneRenders(false);
        bone_render_view->setShowBoneSizer(false);
        bone_render_view->setRefreshVisible(true);
        bone_render_view->clearBoneSelection();
        insertToolbarItem("MAIN_APP_TOOLBAR_BONE_TRANSFORM_ID");
        insertToolbarItem("MAIN_APP_TOOLBAR_BONE_ADD_REGION_ID");
        EngineAppUtilities::setBoneEditMode(1);
        bone_render_view->setFrameMessage("Region Rig Mode");
        bone_render_view->setBoneSubmode(9);
        bone_render_view->setTransformMode(1);
        bone_render_view->showPickerComponent();
        bone_tab_holder_view->setTab(2);
        break;
    case 1:
        bone_render_view->setBoneRendersMode(1);
        bone_render_view->setShowEditRenders(true);
        bone_render_view->setBoneWeightVis(false);
        bone_render_view->showBoneRenders(true);
        bone_render_view->setShowBoneSizer(true);
        bone_render_view->setBoneSubmode(9);
        bone_render_view->clearBoneSelection();
        bone_render_view->delayInitSelectMeshRender(-1);
        bone_render_view->setRefreshVisible(true);
        insertToolbarItem("MAIN_APP_TOOLBAR_BONE_EDIT_ID");
        EngineAppUtilities::setBoneEditMode(2);
        bone_render_view->setFrameMessage("Bone Rig Mode");
        bone_tab_holder_view->setTab(1);
        break;
    // The range check makes this the test segment only.
    default:
        bone_render_view->setShowEditRenders(false);
        bone_render_view->createPoseTestRender();
        bone_render_view->showBoneRenders(true);
        bone_render_view->setShowBoneSizer(false);
        bone_render_view->setBoneRendersMode(0);
        EngineAppUtilities::setBoneEditMode(3);
        bone_render_view->setFrameMessage("Test Rig Mode");
        bone_tab_holder_view->setTab(0);
        break;
    }
    bone_tab_holder_view->viewWidget()->setVisible(true);
}

// Segment 0 creates, 1 selects and 2 weights; other values are ignored. The weight-mode control is
// removed on every call and inserted again only for segment 2. When it is absent, indexOf gives -1
// and nothing is removed.
void MainWindowController::boneEditMode(int segment) {
    if (segment < 0 || segment > 2) {
        return;
    }
    const int weighting = static_cast<int>(toolbarItemIdentifiers().indexOf("MAIN_APP_TOOLBAR_BONE_WEIGHT_MODE_ID"));
    if (weighting >= 0) {
        // Identifiers count from item 1.
        removeToolbarItemsFrom(weighting + 1);
    }
    bone_render_view->hideAllAutoWeightRadius();
    if (segment == 2) {
        bone_render_view->setFrameMessage("Bone Weight Mode");
        bone_render_view->setBoneSubmode(10);
        bone_render_view->setBoneWeightVis(true);
        bone_render_view->setShowBoneSizer(false);
        bone_render_view->delayInitSelectMeshRender(-1);
        insertToolbarItem("MAIN_APP_TOOLBAR_BONE_WEIGHT_MODE_ID");
        bone_render_view->setBoneWeightStyle(12);
        bone_render_view->showBoneWeightCircle(true);
        swapBoneSplitView(12);
        return;
    }
    // Create uses submode 8 and select uses 9. The bone sizer shows only while selecting.
    const bool create = segment == 0;
    bone_render_view->setFrameMessage(create ? "Bone Create Rig Mode" : "Bone Select Rig Mode");
    bone_render_view->setBoneWeightVis(false);
    bone_render_view->setShowBoneSizer(!create);
    bone_render_view->setBoneSubmode(create ? 8 : 9);
    swapBoneSplitView(-1);
    bone_tab_holder_view->setTab(1);
    // The weight region of a newly drawn bone is chosen while creating.
    bone_bone_view->enableRegionCreateCombo(create);
}

// Segment 0 uses style 11 with the weight circle shown. Segment 1 uses style 12 with the circle
// hidden. Any other value leaves the circle and radii hidden and the style unchanged.
void MainWindowController::boneWeightMode(int segment) {
    bone_render_view->showBoneWeightCircle(false);
    bone_render_view->hideAllAutoWeightRadius();
    if (segment == 0) {
        bone_render_view->setBoneWeightStyle(11);
        bone_render_view->showBoneWeightCircle(true);
        swapBoneSplitView(11);
    } else if (segment == 1) {
        bone_render_view->setBoneWeightStyle(12);
        swapBoneSplitView(12);
    }
}

// Identifier i belongs to toolbar action i + 1, so the toolbar must hold at least one more action
// than there are identifiers. Only the bone edit control is touched, and in it only segment id 2,
// the weight segment.
void MainWindowController::setEnableBoneWeightMode(bool enable) {
    const QStringList identifiers = toolbarItemIdentifiers();
    const QList<QAction*> items = mainToolBar->actions();
    for (int i = 0; i < identifiers.size(); ++i) {
        // Identifiers count from item 1.
        QWidget* control = mainToolBar->widgetForAction(items[i + 1]);
        if (control == nullptr || identifiers[i] != "MAIN_APP_TOOLBAR_BONE_EDIT_ID") {
            continue;
        }
        for (QButtonGroup* group : control->findChildren<QButtonGroup*>()) {
            if (group->button(2) != nullptr) {
                group->button(2)->setEnabled(enable);
            }
        }
    }
}

// In region mode the region setup is rebuilt. In bone mode Select is checked, Weight is disabled
// and the select setup is rebuilt. In test mode, or when nothing is checked, nothing changes.
void MainWindowController::resetBoneEditSegmentControl() {
    if (boneModeSegmentControl == nullptr) {
        return;
    }
    const int mode = boneModeSegmentControl->checkedId();
    if (mode == 0) {
        boneModeSelect(0);
    } else if (mode == 1 && boneEditSegmentControl != nullptr) {
        boneEditSegmentControl->button(1)->setChecked(true);
        boneEditSegmentControl->button(2)->setEnabled(false);
        boneEditMode(1);
    }
}

// Segments 0 to 2 become view modes 1 to 3; any other segment is ignored. rigNudge acts only in
// mode 1.
void MainWindowController::transformBoneRegion(int segment) {
    if (segment >= 0 && segment <= 2 && bone_render_view != nullptr) {
        bone_render_view->setTransformMode(segment + 1);
    }
}

void MainWindowController::pictureBtnClick() {
    QMenu menu("Import Image", this);
    menu.addAction("Import Single Image", this, [this] { singleImportPictureClick(); });
    menu.addAction("Import Multiple PNGs/Photoshop PSD File using Image Packer", this,
                   [this] { multipleImportPictureClick(); });
    // The menu opens under the picture button's bottom-left corner, or at the window's top-left
    // when there is no button. exec blocks until the menu closes.
    const QPoint at = pictureBtn != nullptr ? pictureBtn->mapToGlobal(QPoint(0, pictureBtn->height()))
                                            : mapToGlobal(QPoint(0, 0));
    menu.exec(at);
}

void MainWindowController::singleImportPictureClick() {
    FilePanelRequest request;
    request.title = "Import Single Image";
    request.allowedTypes = {"png"};
    request.sheetParent = isVisible() ? this : nullptr;
    const QStringList chosen = alertService().runOpenPanel(request);
    // The remesh question is asked only after a successful import. Button 0 is Yes.
    if (chosen.isEmpty() || !importSinglePicture(chosen.first())) {
        return;
    }
    AlertRequest remesh;
    remesh.messageText = "Remesh because you just imported a new texture image?";
    remesh.buttons = {"Yes", "No"};
    remesh.sheetParent = request.sheetParent;
    if (alertService().runAlert(remesh) == 0) {
        // The sheet keeps the mode it was last shown in.
        if (auto* sheet = delegate_ != nullptr
                              ? delegate_->utilityWindowAs<RemeshSheetInterface>("getRemeshWindowController")
                              : nullptr) {
            sheet->beginRemeshSheet(this);
        }
    }
}

void MainWindowController::multipleImportPictureClick() {
    if (WindowController* packer = delegate_ != nullptr ? delegate_->utilityWindow("getImagerPackerWindow") : nullptr) {
        packer->showWindow();
    }
}

// Fails at once when no project folder is set. The checkpoint is taken before the copy and dropped
// again if the copy fails, so a failed import leaves no undo step. The image name is set only
// after a full copy, and undo later restores the earlier name through undoOrRedoOperation.
bool MainWindowController::importSinglePicture(const QString& path) {
    const std::string& folder = EngineAppUtilities::getProjectFolder();
    if (folder.empty()) {
        return false;
    }
    EngineAppUtilities::addUndoCheckpoint(0, false, true);
    const std::string name = EngineAppUtilities::makeFreeCharacterImageFilename();
    // The document keeps its image unless the copy is complete.
    if (!fileCopy(path.toStdString(), folder + "/" + name)) {
        EngineAppUtilities::dropLastUndoCheckpoint(0);
        AlertRequest request;
        request.messageText = "Could not import the image";
        request.informativeText = QString("%1 could not be copied into the project folder.").arg(path);
        request.sheetParent = isVisible() ? this : nullptr;
        alertService().runAlert(request);
        return false;
    }
    EngineAppUtilities::setCharacterImageFilename(name);
    texture_render_view->swapNewTexture(name);
    reloadRegionsDisplayTables();
    return true;
}

// The toolbar button asks for a global remesh, while the region sheet passes false. Without the
// sheet window neither does anything.
void MainWindowController::remeshBtnClick() { presentRemeshSheet(true); }

void MainWindowController::remeshRegionSheet() { presentRemeshSheet(false); }

void MainWindowController::presentRemeshSheet(bool global) {
    auto* sheet =
        delegate_ != nullptr ? delegate_->utilityWindowAs<RemeshSheetInterface>("getRemeshWindowController") : nullptr;
    if (sheet != nullptr) {
        sheet->setGlobalRemesh(global);
        sheet->beginRemeshSheet(this);
    }
}

// Locks the toolbar and region list, shows every region outline and enters mesh mode 1, the
// boundary mode. It stays there until restoreNormalTextureMeshMode goes back to mode 0.
void MainWindowController::remeshSelectionBtnClick() {
    enableToolbarItems(false);
    texture_regions_view->setListEnabled(false);
    texture_region_edit_holder_view->setTab(1);
    texture_render_view->visAllRegionRenders();
    texture_render_view->setMeshMode(1);
}

// Same lock as the boundary mode, but on tab 2 with mesh mode 2, a sculpt mode.
void MainWindowController::switchTextureSculptMeshMode() {
    enableToolbarItems(false);
    texture_regions_view->setListEnabled(false);
    texture_region_edit_holder_view->setTab(2);
    texture_render_view->setMeshMode(2);
}

void MainWindowController::restoreNormalTextureMeshMode() {
    // The return to normal mode is queued on the main queue.
    MainQueue::async(this, [this] { restoreNormalTextureMeshModeNow(); });
}

// Undoes both locked modes: toolbar and list enabled, tab 0, mesh mode 0, and the boundary button
// unchecked.
void MainWindowController::restoreNormalTextureMeshModeNow() {
    enableToolbarItems(true);
    texture_regions_view->setListEnabled(true);
    texture_region_edit_holder_view->setTab(0);
    texture_render_view->setMeshMode(0);
    // Hiding every outline also drops the view's selected region; the
    // notification below has it outline the list's selection again.
    texture_render_view->invisAllRegionRenders();
    if (remeshBoundaryBtn != nullptr) {
        remeshBoundaryBtn->setChecked(false);
    }
    NotificationCenter::post(MAIN_NOTIFY_TEXTURE_REGION_SELECTION_CHANGE, this);
}

void MainWindowController::addRegionBtnClick() {
    auto* sheet = delegate_ != nullptr
                      ? delegate_->utilityWindowAs<AddRegionSheetInterface>("getAddRegionWindowController")
                      : nullptr;
    if (sheet == nullptr) {
        return;
    }
    // Rendering starts before the sheet opens. Only result code -1002 hands the sheet's selected
    // meshes to the rig view through its delayed setter; any other code leaves the view unchanged.
    sheet->startRender(true);
    sheet->beginAddRegionSheet(this, [this, sheet](int code) {
        if (code == -1002 && bone_render_view != nullptr) {
            bone_render_view->setDelayAddMeshStrings(sheet->getSelectedMeshes());
        }
    });
}
