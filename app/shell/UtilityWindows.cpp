#include "app/shell/UtilityWindows.h"

#include "EngineCore/animation/archiverDoc.h"
#include "platform/ui/sheetDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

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

bool RestorePreviousWindowController::loadChangeList(const std::string& archivePath) {
    archivePath_ = archivePath;
    changeDates_.clear();
    VersionArchiver::archiverDoc archive;
    const bool read = archive.readFile(archivePath);
    if (read) {
        changeDates_ = archive.getChangeDates();
    }
    if (isWindowLoaded()) {
        fillList();
    }
    return read;
}

QWidget* RestorePreviousWindowController::loadWindow() {
    auto* sheet = new SheetDialog(definitionName());
    sheet->setWindowTitle("Restore Previous Checkpoint");
    auto* layout = new QVBoxLayout(sheet);
    layout->addWidget(new QLabel("Pick the checkpoint to restore the project to:"));
    auto* list = new QListWidget;
    list->setObjectName("changeList");
    layout->addWidget(list);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton("Cancel");
    auto* restore = new QPushButton("Restore");
    restore->setObjectName("restoreButton");
    restore->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(restore);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, sheet, [sheet] { sheet->endSheet(kSheetCancel); });
    QObject::connect(restore, &QPushButton::clicked, this, [this, list] {
        if (list->currentRow() >= 0) {
            confirmRestore(list->currentRow());
        }
    });
    return sheet;
}

void RestorePreviousWindowController::fillList() {
    auto* list = window()->findChild<QListWidget*>("changeList");
    list->clear();
    for (const std::string& date : changeDates_) {
        // The archive keeps asctime's trailing newline.
        list->addItem(QString::fromStdString(date).trimmed());
    }
    if (list->count() > 0) {
        list->setCurrentRow(list->count() - 1);
    }
}

void RestorePreviousWindowController::presentSheet(QWidget* parent) {
    fillList();
    static_cast<SheetDialog*>(window())->beginSheet(parent, nullptr);
}

void RestorePreviousWindowController::confirmRestore(int row) {
    if (row < 0 || row >= static_cast<int>(changeDates_.size())) {
        return;
    }
    static_cast<SheetDialog*>(window())->endSheet(kSheetConfirm);
    if (restoreHandler_) {
        restoreHandler_(archivePath_, row);
    }
}
