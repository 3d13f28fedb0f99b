/*
 * Builds the remesh sheet, reads its resolution and colour on OK, and runs the remesh on the mesh
 * view once the sheet has closed. The global flag chooses between remesh and remeshLocal, and also
 * sets the title text. A layout path set beforehand makes a whole-image remesh read that atlas
 * JSON into the texture mesh grid. The path is then cleared, so it applies to one remesh only. The
 * mesh view comes from a provider that is queried at run time.
 */
#include "app/dialogs/RemeshWindowController.h"

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/document/meshBoneUtil_layout.h"
#include "EngineCore/mesh/meshGrid.h"
#include "app/dialogs/SheetButtons.h"
#include "app/shell/MainWindowController.h"
#include "app/shell/ShellViewInterfaces.h"
#include "platform/ui/mainQueue.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"
#include "platform/ui/numbersOnly.h"
#include "platform/ui/sheetDialog.h"

#include <QColorDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <tuple>

#include <iostream>

RemeshWindowController::RemeshWindowController() : WindowController("RemeshWindowController") {
    // The main window is looked up on each use, so a window created later is found and a missing
    // one yields null.
    meshView_ = []() -> MeshViewInterface* {
        MainWindowController* window = getMainWindowController();
        return window != nullptr ? window->getTextureRenderView() : nullptr;
    };
}

void RemeshWindowController::setGlobalRemesh(bool global) {
    global_remesh = global;
    // Before loading, titleLabel does not exist yet; windowDidLoad sets the text then.
    if (isWindowLoaded()) {
        setTitleLabel();
    }
}

void RemeshWindowController::setTitleLabel() {
    titleLabel->setText(global_remesh ? "Remesh Texture" : "Remesh Region");
}

int RemeshWindowController::clampResolution(int value) {
    // For example, 1 gives 3, 500 gives 256, and the 0 that toInt returns for unparseable text
    // gives 3.
    return value < kMinResolution ? kMinResolution : (value > kMaxResolution ? kMaxResolution : value);
}

QWidget* RemeshWindowController::loadWindow() {
    auto* sheet = new SheetDialog(definitionName());
    sheet->setWindowTitle("Remesh");
    auto* layout = new QVBoxLayout(sheet);
    titleLabel = new QLabel;
    titleLabel->setObjectName("titleLabel");
    layout->addWidget(titleLabel);
    auto* form = new QFormLayout;
    xResTextField = new QLineEdit("50");
    yResTextField = new QLineEdit("50");
    for (QLineEdit* field : {xResTextField, yResTextField}) {
        field->setValidator(new NumbersOnly(field));
    }
    xResTextField->setObjectName("xResTextField");
    yResTextField->setObjectName("yResTextField");
    form->addRow(QString("Resolution X (%1 to %2):").arg(kMinResolution).arg(kMaxResolution), xResTextField);
    form->addRow("Resolution Y:", yResTextField);
    bgColorWell = new QPushButton;
    bgColorWell->setObjectName("bgColorWell");
    bgColorWell->setFixedSize(60, 24);
    form->addRow("Background threshold colour:", bgColorWell);
    layout->addLayout(form);
    std::tie(okBtn, cancelBtn) =
        addOkCancelButtons(layout, this, [this] { okClick(); }, [this] { cancelClick(); }, true);
    // The sheet is captured so the colour picker opens over it. A cancelled picker returns an
    // invalid colour, which keeps the previous one.
    QObject::connect(bgColorWell, &QPushButton::clicked, this, [this, sheet] {
        const QColor chosen =
            QColorDialog::getColor(bgColour_, sheet, "Background", QColorDialog::ShowAlphaChannel);
        if (chosen.isValid()) {
            bgColour_ = chosen;
            showColour();
        }
    });
    showColour();
    return sheet;
}

void RemeshWindowController::showColour() {
    bgColorWell->setStyleSheet(QString("background-color: %1;").arg(bgColour_.name(QColor::HexArgb)));
    // The colour is also stored as a button property, and okClick reads it back from there.
    bgColorWell->setProperty("colour", bgColour_);
}

void RemeshWindowController::beginRemeshSheet(QWidget* parent) {
    static_cast<SheetDialog*>(window())->beginSheet(parent, nullptr);
}

void RemeshWindowController::okClick() {
    window();
    const int xRes = clampResolution(xResTextField->text().toInt());
    const int yRes = clampResolution(yResTextField->text().toInt());
    const QColor colour = bgColorWell->property("colour").value<QColor>();
    // Each channel becomes a float from 0 to 1; the default alpha of 40 gives about 0.157.
    const float r = static_cast<float>(colour.redF());
    const float g = static_cast<float>(colour.greenF());
    const float b = static_cast<float>(colour.blueF());
    const float a = static_cast<float>(colour.alphaF());
    // The flag is copied into the lambda, so a setGlobalRemesh call made before the queued work
    // runs does not change this remesh.
    const bool global = global_remesh;
    // Runs after the sheet has closed.
    MainQueue::async(this, [this, global, xRes, yRes, r, g, b, a] {
        MeshViewInterface* view = meshView_ ? meshView_() : nullptr;
        if (view != nullptr) {
            if (global) {
                view->remesh(xRes, yRes, r, g, b, a);
                // The rename runs only when the path is non-empty and names an existing file;
                // otherwise the path is kept for a later remesh.
                if (!loadLayoutJson.empty() && fileExists(loadLayoutJson)) {
                    runRenameAndReassignment();
                }
            } else {
                view->remeshLocal(xRes, yRes, r, g, b, a);
            }
        }
        // This is posted even when no mesh view was found, so listeners refresh the region
        // selection either way.
        NotificationCenter::post(MAIN_NOTIFY_TEXTURE_REGION_SELECTION_CHANGE, this);
    });
    // The sheet ends here, before the queued remesh runs, because the work was posted to the main
    // queue rather than done inline.
    static_cast<SheetDialog*>(window())->endSheet(kSheetConfirm);
}

void RemeshWindowController::cancelClick() {
    static_cast<SheetDialog*>(window())->endSheet(kSheetCancel);
}

void RemeshWindowController::runRenameAndReassignment() {
    meshGrid* grid = EngineAppUtilities::getTextureMeshGrid();
    if (grid == nullptr) {
        return;
    }
    std::string errorText;
    // Read errors are only printed. The atlas path is still recorded as the import path and then
    // cleared.
    meshBoneUtil::readAtlasJson(loadLayoutJson, *grid, true, &errorText);
    if (!errorText.empty()) {
        std::cout << "RemeshWindowController::runRenameAndReassignment() - " << errorText << std::endl;
    }
    EngineAppUtilities::setImportAtlasJsonPath(loadLayoutJson);
    if (MainWindowController* window = getMainWindowController()) {
        window->reloadRegionsDisplayTables();
    }
    loadLayoutJson.clear();
}
