/*
 * Holds the delegate's table of utility window accessors and class names, and two controllers the
 * shell drives directly. The checkpoint controller reads the change dates from a project's change
 * archive, lists them in a sheet, and on a confirmed Restore ends the sheet and passes the archive
 * path and row to its restore handler; Remove deletes the archive and reloads the now empty list.
 * The texture regions controller lists the texture mesh grid's regions and shows only the chosen
 * region's render in the texture grid window's view. Both build their widgets lazily in loadWindow
 * and reach them through window().
 */
#include "app/shell/UtilityWindows.h"

#include "EngineCore/animation/archiverDoc.h"
#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/mesh/meshGrid.h"
#include "EngineCore/mesh/meshGridEntity.h"
#include "app/shell/MainWindowController.h"
#include "app/shell/TextureGridWindowController.h"
#include "platform/ui/alertService.h"
#include "platform/ui/sheetDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// Built once on first call; entries stay in this order, which is the creation order the delegate's
// accessors index into.
const std::vector<UtilityWindowEntry>& utilityWindowTable() {
    static const std::vector<UtilityWindowEntry> table = {
        {"getMotorInstallWindowController", "MotorInstallWindowController"},
        {"getDeformMotorInstallWindowController", "DeformMotorWindowController"},
        {"getConvertFKWindowController", "ConvertFKViewController"},
        {"getRemeshWindowController", "RemeshWindowController"},
        {"getAddRegionWindowController", "AddRegionWindowController"},
        {"getAffectedRegionsWindowController", "AffectedRegionsWindowController"},
        {"getSwapImageWindowController", "SwapImageWindowController"},
        {"getAnimClipManagerWindowController", "AnimClipManagerWindowController"},
        {"getExportVideoWindowController", "ExportVideoWindowController"},
        {"getExportJSONWindowController", "ExportJSONWindowController"},
        {"getGhostingWindowController", "GhostingWindowController"},
        {"getPathTransferWindowController", "PartsTransferWindowController"},
        {"getExpressionWindowController", "ExpressionWindowController"},
        {"getGuideInstallWindowController", "GuideInstallWindowController"},
        {"getMotionCaptureWindowController", "MotionCaptureWindowController"},
        {"getMocapProgressWindowController", "MocapProgressWindowController"},
        {"getStartScreenWindowController", "StartScreenWindowController"},
        {"getCreateProjectWindowController", "CreateProjectWindowController"},
        {"getRestorePreviousWindowController", "RestorePreviousWindowController"},
        {"getSpriteSwapWindowController", "SpriteSwapWindowController"},
        {"getTransformWindow", "TransformDialog"},
        {"getPSDWindow", "PSDWindowController"},
        {"getResWindow", "ResWindowController"},
        {"getDataInputWindow", "DataInputWindowController"},
        {"getRigBonesDebugWindow", "RigBonesDebugWindowController"},
        {"getPoseCaptureWindow", "PoseCaptureWindowController"},
        {"getRangeInputWindow", "RangeInputWindowController"},
        {"getTrackBoneWindow", "TrackBoneDialog"},
        {"getReductionWindow", "ReductionWindowController"},
        {"getImagerPackerWindow", "ImagerPackerWindowController"},
        {"getFrameRangeWindow", "AnimFrameRangeWindowController"},
        {"getAnimCaptureWindow", "AnimCaptureWindowController"},
        {"getAnimCaptureListWindow", "AnimCaptureListWindowController"},
        {"getSoundAssetWindow", "SoundAssetWindowController"},
        {"getLipSyncWindow", "LipSyncwindowController"},
        {"getFieldInstallWindow", "FieldInstallMotorWindowController"},
        {"getFieldAssignWindow", "FieldAssignWindowController"},
        {"getVideoPostProcessWindow", "VideoPostProcessWindowController"},
        {"getPathBonesMotorWindow", "PathBonesListWindowController"},
        {"getGuideCanvasWindow", "GuideCanvasDialog"},
        {"getAnchorPointWindow", "AnchorPointWindowController"},
        {"getLightingWindow", "LightingWindowController"},
        {"getSplashScreenWindow", "SplashScreenGLController"},
        {"getAnimLayoutWindow", "AnimLayoutWindowController"},
        {"getAnimLayerOrderWindow", "AnimLayerOrderWindowController"},
    };
    return table;
}

// The path is stored and the old dates dropped before reading, so a missing or unreadable archive
// leaves an empty list that still remembers its path for a later reload or removal.
bool RestorePreviousWindowController::loadChangeList(const std::string& archivePath) {
    archivePath_ = archivePath;
    changeDates_.clear();
    bool read = false;
    if (fileExists(archivePath)) {
        VersionArchiver::archiverDoc archive;
        read = archive.readFile(archivePath);
        if (read) {
            changeDates_ = archive.getChangeDates();
        }
    }
    // Only refills an already built window; checking first avoids building the widgets just to
    // load data, and loadWindow fills the list itself when it is built later.
    if (isWindowLoaded()) {
        fillList();
    }
    return read;
}

// Builds the sheet the first time window() is asked for it; the buttons start disabled because
// fillList ends by updating them for an empty selection.
QWidget* RestorePreviousWindowController::loadWindow() {
    auto* sheet = new SheetDialog(definitionName());
    sheet->setWindowTitle("Restore Previous Checkpoint");
    auto* layout = new QVBoxLayout(sheet);
    layout->addWidget(new QLabel("Pick the checkpoint to restore the project to:"));
    changeListView = new QListWidget;
    changeListView->setObjectName("changeList");
    changeListView->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(changeListView);
    auto* buttons = new QHBoxLayout;
    compactBtn = new QPushButton("Remove all backups");
    compactBtn->setObjectName("compactButton");
    compactBtn->setToolTip("Remove every stored checkpoint to save disk space");
    cancelBtn = new QPushButton("Cancel");
    restoreBtn = new QPushButton("Restore");
    restoreBtn->setObjectName("restoreButton");
    restoreBtn->setDefault(true);
    buttons->addWidget(compactBtn);
    buttons->addStretch(1);
    buttons->addWidget(cancelBtn);
    buttons->addWidget(restoreBtn);
    layout->addLayout(buttons);
    // Each button and the list's selection change are routed to the controller's handlers; the
    // connections use this as context, so they end with the controller.
    QObject::connect(cancelBtn, &QPushButton::clicked, this, [this] { cancelClick(); });
    QObject::connect(restoreBtn, &QPushButton::clicked, this, [this] { restoreClick(); });
    QObject::connect(compactBtn, &QPushButton::clicked, this, [this] { compactClick(); });
    QObject::connect(changeListView, &QListWidget::itemSelectionChanged, this,
                     [this] { tableViewSelectionDidChange(); });
    fillList();
    return sheet;
}

// Does nothing before the window exists. Rows are added in the order of changeDates_, so a row
// number is also an index into that vector, which confirmRestore and the restore handler rely on.
void RestorePreviousWindowController::fillList() {
    if (changeListView == nullptr) {
        return;
    }
    changeListView->clear();
    for (const std::string& date : changeDates_) {
        // The archive keeps asctime's trailing newline.
        changeListView->addItem(QString::fromStdString(date).trimmed());
    }
    // Called explicitly because the clear has dropped any selection, so Restore and Remove go back
    // to disabled.
    tableViewSelectionDidChange();
}

void RestorePreviousWindowController::tableViewSelectionDidChange() {
    // Both buttons follow the selection alone, even though compactClick itself only needs a
    // non-empty list.
    const bool selected = selectedRow() >= 0;
    restoreBtn->setEnabled(selected);
    compactBtn->setEnabled(selected);
}

// Answers -1 both when the window was never built and when nothing is selected; with single
// selection the first selected item is the only one.
int RestorePreviousWindowController::selectedRow() const {
    if (changeListView == nullptr) {
        return -1;
    }
    const QList<QListWidgetItem*> items = changeListView->selectedItems();
    return items.isEmpty() ? -1 : changeListView->row(items.first());
}

void RestorePreviousWindowController::selectRow(int row) {
    // Forces the window to be built so changeListView exists; any row outside 0..count-1,
    // including -1, clears the selection instead.
    window();
    if (row < 0 || row >= changeListView->count()) {
        changeListView->clearSelection();
        return;
    }
    changeListView->setCurrentRow(row);
}

void RestorePreviousWindowController::presentSheet(QWidget* parent) {
    // window() builds the sheet first time, and fillList then refreshes it, so a sheet presented
    // again shows dates loaded since.
    window();
    fillList();
    static_cast<SheetDialog*>(window())->beginSheet(parent, nullptr);
}

// Nothing happens without a selected row. runAlert's answer is the index of the pressed button, so
// 0 means OK; the alert attaches to the window only while it is on screen.
void RestorePreviousWindowController::restoreClick() {
    const int row = selectedRow();
    if (row < 0) {
        return;
    }
    AlertRequest request;
    request.messageText = "Restore to selected Checkpoint?";
    request.buttons = {"OK", "Cancel"};
    request.sheetParent = window()->isVisible() ? window() : nullptr;
    if (alertService().runAlert(request) == 0) {
        confirmRestore(row);
    }
}

// Checks the row against the loaded dates rather than the list, so a stale or -1 row is ignored.
// The sheet ends with kSheetConfirm before the handler runs, and with no handler set the sheet
// still closes.
void RestorePreviousWindowController::confirmRestore(int row) {
    if (row < 0 || row >= static_cast<int>(changeDates_.size())) {
        return;
    }
    static_cast<SheetDialog*>(window())->endSheet(kSheetConfirm);
    if (restoreHandler_) {
        restoreHandler_(archivePath_, row);
    }
}

// An empty list returns at once without asking. After OK the archive file is removed if present
// and the same path is reloaded; since the file is now gone the reload lists nothing and returns
// false, leaving the sheet open with both buttons disabled.
void RestorePreviousWindowController::compactClick() {
    if (changeDates_.empty()) {
        return;
    }
    AlertRequest request;
    request.messageText = "Remove all backups to save disk space?";
    request.buttons = {"OK", "Cancel"};
    request.sheetParent = window()->isVisible() ? window() : nullptr;
    if (alertService().runAlert(request) != 0) {
        return;
    }
    if (fileExists(archivePath_)) {
        VersionArchiver::archiverDoc().removeArchiveFile(archivePath_);
    }
    loadChangeList(archivePath_);
}

// Ends the sheet with kSheetCancel without touching the archive or calling the handler.
void RestorePreviousWindowController::cancelClick() {
    static_cast<SheetDialog*>(window())->endSheet(kSheetCancel);
}

// Builds an empty list; rows appear only when reloadData runs.
QWidget* TextureRegionsWindowController::loadWindow() {
    auto* frame = new QWidget;
    frame->setWindowTitle("Texture Regions");
    auto* layout = new QVBoxLayout(frame);
    regionsListView = new QListWidget;
    regionsListView->setObjectName("regionsListView");
    regionsListView->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(regionsListView);
    QObject::connect(regionsListView, &QListWidget::itemSelectionChanged, this,
                     [this] { tableViewSelectionDidChange(); });
    return frame;
}

// Calling window() first guarantees the list exists before it is returned, so every caller may use
// the pointer directly.
QListWidget* TextureRegionsWindowController::getRegionsListView() {
    window();
    return regionsListView;
}

// The blocker keeps the clear and refill from firing the selection handler and changing the render
// view. Rows follow the order of getEntities, so row n names entity n; without a texture mesh grid
// the list stays empty.
void TextureRegionsWindowController::reloadData() {
    QListWidget* list = getRegionsListView();
    const QSignalBlocker blocker(list);
    list->clear();
    if (meshGrid* grid = EngineAppUtilities::getTextureMeshGrid()) {
        for (const meshGridEntity& region : grid->getEntities()) {
            list->addItem(QString::fromStdString(region.getName()));
        }
    }
}

// Out-of-range rows, including -1, clear the selection; either way the selection signal drives
// what the view shows.
void TextureRegionsWindowController::selectRow(int row) {
    QListWidget* list = getRegionsListView();
    if (row < 0 || row >= list->count()) {
        list->clearSelection();
        return;
    }
    list->setCurrentRow(row);
}

// Without a texture grid window or its render view nothing changes. Otherwise every region render
// is hidden first and then only the selected row's index, which equals its entity index, is made
// visible; an empty selection leaves all hidden.
void TextureRegionsWindowController::tableViewSelectionDidChange() {
    TextureGridWindowController* gridWindow = getTextureGridController();
    MeshViewInterface* view = gridWindow != nullptr ? gridWindow->getRenderView() : nullptr;
    if (view == nullptr) {
        return;
    }
    view->invisAllRegionRenders();
    const QList<QListWidgetItem*> selected = regionsListView->selectedItems();
    if (!selected.isEmpty()) {
        view->setRegionRenderVisible(regionsListView->row(selected.first()), true);
    }
}
