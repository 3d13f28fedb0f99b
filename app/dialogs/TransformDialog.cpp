/*
 * Builds the Transform Region sheet, fills it from the rig view's target region, and applies the
 * typed transform on OK. beginTransformSheet refreshes the fields before showing the sheet.
 * okClick parses all five fields and refuses non-numbers, non-finite values and zero scales with
 * an alert. Otherwise it adds an undo checkpoint and transforms the region, converting the angle
 * from degrees to radians.
 */
#include "app/dialogs/TransformDialog.h"

#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/mesh/meshTriPackage.h"
#include "app/dialogs/SheetButtons.h"
#include "app/shell/MainWindowController.h"
#include "app/shell/ShellViewInterfaces.h"
#include "platform/ui/alertService.h"
#include "platform/ui/sheetDialog.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <tuple>

#include <cmath>

TransformDialog::TransformDialog() : WindowController("TransformDialog") {
    // The view is resolved on each use and is null when there is no main window.
    rigView_ = []() -> RigViewInterface* {
        MainWindowController* window = getMainWindowController();
        return window != nullptr ? window->getBoneRenderView() : nullptr;
    };
}

QWidget* TransformDialog::loadWindow() {
    auto* sheet = new SheetDialog(definitionName());
    sheet->setWindowTitle("Transform Region");
    auto* layout = new QVBoxLayout(sheet);
    auto* form = new QFormLayout;
    const struct {
        QLineEdit** field;
        const char* label;
        const char* name;
    } fields[] = {{&posX_Text, "Position X:", "posX_Text"},   {&posY_Text, "Position Y:", "posY_Text"},
                  {&angle_Text, "Angle (degrees):", "angle_Text"}, {&scaleX_Text, "Scale X:", "scaleX_Text"},
                  {&scaleY_Text, "Scale Y:", "scaleY_Text"}};
    for (const auto& entry : fields) {
        *entry.field = new QLineEdit("0");
        (*entry.field)->setObjectName(entry.name);
        form->addRow(entry.label, *entry.field);
        // Return in any field does what OK does.
        QObject::connect(*entry.field, &QLineEdit::returnPressed, this, [this] { okClick(); });
    }
    // Scales start at 1, which leaves size unchanged, while position and angle start at 0.
    scaleX_Text->setText("1");
    scaleY_Text->setText("1");
    layout->addLayout(form);
    std::tie(okBtn, cancelBtn) =
        addOkCancelButtons(layout, this, [this] { okClick(); }, [this] { cancelClick(); }, false);
    return sheet;
}

void TransformDialog::beginTransformSheet(QWidget* parent) {
    refreshUI();
    static_cast<SheetDialog*>(window())->beginSheet(parent, nullptr);
}

void TransformDialog::refreshUI() {
    window();
    RigViewInterface* view = rigView_ ? rigView_() : nullptr;
    meshTriPackage* region = view != nullptr ? view->getTargetPackage() : nullptr;
    // With no target region the fields keep whatever values they last held.
    if (region == nullptr) {
        return;
    }
    posX_Text->setText(QString::number(region->getTranslate().x));
    posY_Text->setText(QString::number(region->getTranslate().y));
    // The angle is stored in radians and shown in degrees; a stored 1.5708 shows as about 90.
    angle_Text->setText(QString::number(region->getAngle() * kRadiansToDegrees));
    scaleX_Text->setText(QString::number(region->getScaleX()));
    scaleY_Text->setText(QString::number(region->getScaleY()));
}

bool TransformDialog::okClick() {
    window();
    float values[5] = {};
    QLineEdit* fields[5] = {posX_Text, posY_Text, angle_Text, scaleX_Text, scaleY_Text};
    bool valid = true;
    for (int i = 0; i < 5; ++i) {
        bool ok = false;
        // trimmed lets surrounding spaces through, and toFloat sets ok to false for empty or
        // non-numeric text.
        values[i] = fields[i]->text().trimmed().toFloat(&ok);
        // isfinite also rejects infinity and NaN, should the parse produce them.
        valid = valid && ok && std::isfinite(values[i]);
    }
    // A scale of 0 on either axis shows the alert and changes nothing; the sheet stays open.
    if (!valid || values[3] == 0.f || values[4] == 0.f) {
        AlertRequest request;
        request.messageText = "Invalid transform";
        request.informativeText = "Position, angle and scale must be numbers, and neither scale may be 0.";
        // The alert is parented to the sheet only while it is visible; otherwise it runs without a
        // parent.
        request.sheetParent = window()->isVisible() ? window() : nullptr;
        alertService().runAlert(request);
        return false;
    }
    EngineAppUtilities::addUndoCheckpoint(1, false, true);
    if (RigViewInterface* view = rigView_ ? rigView_() : nullptr) {
        view->transformTargetPackage(values[0], values[1], values[2] * kDegreesToRadians, values[3], values[4]);
    }
    // After applying, the sheet ends and true is returned; the false path above leaves the sheet
    // open for correction.
    static_cast<SheetDialog*>(window())->endSheet(kSheetConfirm);
    return true;
}

void TransformDialog::cancelClick() {
    // The opener's completion does nothing; the values go only with OK.
    static_cast<SheetDialog*>(window())->endSheet(kSheetConfirm);
}
