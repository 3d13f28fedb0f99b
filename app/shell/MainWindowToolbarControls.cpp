// The toolbar controls of the rig mode and the mesh mode: their handlers,
// methods of the main window on the main thread.

#include "app/shell/MainWindowController.h"

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "app/shell/DialogInterfaces.h"
#include "app/shell/ShellAppDelegate.h"
#include "platform/ui/alertService.h"
#include "platform/ui/mainQueue.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"

#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <iostream>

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

void MainWindowController::remeshBtnClick() {
    auto* sheet =
        delegate_ != nullptr ? delegate_->utilityWindowAs<RemeshSheetInterface>("getRemeshWindowController") : nullptr;
    if (sheet != nullptr) {
        sheet->setGlobalRemesh(true);
        sheet->beginRemeshSheet(this);
    }
}

void MainWindowController::remeshRegionSheet() {
    auto* sheet =
        delegate_ != nullptr ? delegate_->utilityWindowAs<RemeshSheetInterface>("getRemeshWindowController") : nullptr;
    if (sheet != nullptr) {
        sheet->setGlobalRemesh(false);
        sheet->beginRemeshSheet(this);
    }
}

void MainWindowController::remeshSelectionBtnClick() {
    enableToolbarItems(false);
    texture_regions_view->setListEnabled(false);
    texture_region_edit_holder_view->setTab(1);
    texture_render_view->visAllRegionRenders();
    texture_render_view->setMeshMode(1);
}

void MainWindowController::switchTextureSculptMeshMode() {
    enableToolbarItems(false);
    texture_regions_view->setListEnabled(false);
    texture_region_edit_holder_view->setTab(2);
    texture_render_view->setMeshMode(2);
}

void MainWindowController::restoreNormalTextureMeshMode() {
    MainQueue::async(this, [this] {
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
    });
}

void MainWindowController::addRegionBtnClick() {
    auto* sheet = delegate_ != nullptr
                      ? delegate_->utilityWindowAs<AddRegionSheetInterface>("getAddRegionWindowController")
                      : nullptr;
    if (sheet == nullptr) {
        return;
    }
    sheet->startRender(true);
    sheet->beginAddRegionSheet(this, [this, sheet](int code) {
        if (code == -1002 && bone_render_view != nullptr) {
            bone_render_view->setDelayAddMeshStrings(sheet->getSelectedMeshes());
        }
    });
}
