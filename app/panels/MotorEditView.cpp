/*
 * Drives the bone-motor panel: each refresh reads the selected motor and its dataExchangeWorker
 * descriptor from the document, fills the name and type labels, and enables each action by whether
 * a motor is selected and whether its sheet or list window exists. It also rebuilds one row of
 * controls per field the descriptor reports. Those rows mirror the fields by index, so the option
 * methods act only while constants_ui_list and getFields() have the same length. Option writes and
 * motor replacements run under the animate view's draw lock. Replacements first detach the old
 * motors from the worker registry and clear the inspector and panes. Afterwards the panel posts
 * the selection-change notification, which it ignores from itself, and refreshes directly.
 */
#include "app/panels/MotorEditView.h"

#include "app/panels/MotorPanelWindows.h"
#include "app/panels/PanelAnimateView.h"
#include "app/panels/PropertyInspectorView.h"

#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "EngineCore/motors/bone/dataExchangeWorker.h"
#include "EngineCore/motors/bone/dataWorkerRegistry.h"
#include "EngineCore/motors/bone/meshBoneUtil_fkConversion.h"
#include "EngineCore/motors/bone/meshBoneUtil_motors.h"
#include "EngineCore/motors/bone/meshBonesMotor.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "EngineCore/motors/bone/meshFKMotor.h"
#include "EngineCore/motors/bone/meshIKMotor.h"
#include "EngineCore/motors/bone/meshPinRopePhysicsMotor.h"
#include "EngineCore/render/renderPoseMeshEntity.h"
#include "platform/ui/alertService.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>

#include <string>
#include <tuple>

namespace {

constexpr const char* kEmpty = "<EMPTY>";
// Reported by the removal actions when PanelDrawLock does not own the lock.
constexpr const char* kBusy = "The animation is busy; try again when it has finished.";

// The descriptor attached to the selected bone motor, or none.
dataExchangeWorker* selectedMotorWorker() {
    meshBonesMotor* motor = EngineAppUtilities::getSelectedBoneMotor();
    // A motor the registry has no worker for counts as no motor here, so the panel shows the empty
    // labels even though a motor is selected.
    return motor == nullptr ? nullptr : dataWorkerRegistry::getInstance().findWorkerForNode(motor);
}

// Used by both removal actions; the title speaks of installing because removal is done by
// installing FK motors.
void showInstallError(QWidget* sheetParent, const std::string& message) {
    AlertRequest alert;
    alert.messageText = "Error installing motor";
    alert.informativeText = QString::fromStdString(message);
    alert.sheetParent = sheetParent;
    alertService().runAlert(alert);
}

// The window that lists the names a named-item option of the type can take.
const char* nameListOf(const std::string& typeName) {
    // Only these two motor types have a list to pick a named item from. Every other type gets
    // nullptr, which keeps its item buttons disabled.
    if (typeName == "meshCustomCycleMotor") {
        return PanelWindows::kAnimCaptureList;
    }
    if (typeName == "meshPathBoneMotor") {
        return PanelWindows::kPathBonesList;
    }
    return nullptr;
}

bool takesPathTransfer(meshBonesMotor* motor) {
    // Path transfer is offered only for FK, IK and pin-rope physics motors; any other type
    // disables the button even when the sheet exists.
    return dynamic_cast<meshFKMotor*>(motor) != nullptr || dynamic_cast<meshIKMotor*>(motor) != nullptr ||
           dynamic_cast<meshPinRopePhysicsMotor*>(motor) != nullptr;
}

} // namespace

MotorEditView::MotorEditView(PanelAnimateView* animateView, std::function<void(int)> moveTransport,
                             TimelineAccess timeline, QWidget* parent)
    : MotorPanelBase("MotorEditView", animateView, std::move(moveTransport), std::move(timeline), 0, parent) {
    installMotorBtn = makeButton("Install Motor",
                                  "Installs a new bones motor to the selected bones. This will overwrite any existing "
                                  "motor affecting the selected bones.");
    connect(installMotorBtn, &QToolButton::clicked, this, [this] { installMotorBtnClick(); });

    convertFKMotorsBtn = makeButton("Convert to FK",
                                     "Converts the all bones affected by the current motor into corresponding FK "
                                     "motors. Use this operation to obtain a direct animation spline for each bone.");
    QMenu* convertMenu = attachMenu(convertFKMotorsBtn, "Convert to FK Method");
    // attachMenu sets an instant popup, so a click opens this menu and the actions stand in for a
    // plain click handler.
    convertSelectedAction_ = convertMenu->addAction("Convert Selected Motor to FK", this, [this] { runRegularConvertFK(); });
    convertAllAction_ = convertMenu->addAction("Convert ALL Motors to FK", this, [this] { runAllConvertFK(); });

    pathTransferMotorBtn =
        makeButton("Path Transfer", "Transfers a path onto the selected bone motor.");
    connect(pathTransferMotorBtn, &QToolButton::clicked, this, [this] { pathTransferMotorBtnClick(); });

    removeMotorBtn = makeButton("Remove Motor", "Removes the motor from this region.");
    QMenu* removeMenu = attachMenu(removeMotorBtn, "Remove Motor(s)");
    removeSelectedAction_ =
        removeMenu->addAction("Remove/Clear Animation from Selected Motor", this, [this] { removeSelectedMotorBtn(); });
    removeAllAction_ =
        removeMenu->addAction("Remove/Clear Animation from ALL Motors", this, [this] { removeAllMotorsBtn(); });

    showBonesPlaybackCheckbox = new QCheckBox("Show Bones on Playback", this);
    connect(showBonesPlaybackCheckbox, &QCheckBox::clicked, this, [this] { showBonesCheckClick(); });

    // The first refresh runs before the observer is added, so the panel starts with the current
    // selection.
    updateViewData();
    // The bone list derives the selected motor and tells its followers.
    NotificationCenter::addObserver(this, MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE,
                                    [this](const NotificationCenter::Notification& note) {
                                        // This panel posts the notification itself after it has
                                        // already refreshed. Skipping its own posts avoids
                                        // rebuilding the rows a second time.
                                        if (note.object != this) {
                                            updateViewData();
                                        }
                                    });
}

MotorEditView::~MotorEditView() = default;

void MotorEditView::updateViewData() {
    meshBonesMotor* motor = EngineAppUtilities::getSelectedBoneMotor();
    dataExchangeWorker* worker = selectedMotorWorker();
    properties_inspector_view->setInterpolateManager(motor);
    // The inspector resync is deferred to the event loop, so it runs after setInterpolateManager
    // and the rest of this refresh.
    QTimer::singleShot(0, this, [this] { updatePropertiesView(); });
    const bool hasMotor = worker != nullptr;
    if (hasMotor) {
        typeValueLabel->setText(QString::fromStdString(worker->getDisplayName()));
        nameValueLabel->setText(QString::fromStdString(worker->getNodeName()));
    } else {
        typeValueLabel->setText(kEmpty);
        nameValueLabel->setText(kEmpty);
    }
    // A window that is not built into the program leaves its control off.
    installMotorBtn->setEnabled(PanelWindows::findSheet(PanelWindows::kMotorInstall) != nullptr);
    convertFKMotorsBtn->setEnabled(hasMotor);
    // convertAllAction_ is not touched here; it can only be reached through the convert button,
    // which needs a selected motor.
    convertSelectedAction_->setEnabled(PanelWindows::findSheet(PanelWindows::kConvertFK) != nullptr);
    pathTransferMotorBtn->setEnabled(hasMotor && takesPathTransfer(motor) &&
                                     PanelWindows::findSheet(PanelWindows::kPathTransfer) != nullptr);
    removeMotorBtn->setEnabled(hasMotor);
    // The checkbox follows the stored visibility flag, so a change made elsewhere appears on the
    // next refresh.
    showBonesPlaybackCheckbox->setChecked(EngineAppUtilities::isItemVisible("main_animation", "show_playback_bones"));
    createConstantsUIList();
    // Must follow the row rebuild: placeUI positions each row, and the number of rows sets where
    // the inspector starts.
    placeUI();
}

void MotorEditView::createConstantsUIList() {
    // Old rows are deleted outright and rebuilt from scratch. Widget pointers read earlier through
    // constantsRows are dangling after this loop.
    for (motorConstantsUI& row : constants_ui_list) {
        delete row.label;
        delete row.choiceBox;
        delete row.itemButton;
    }
    constants_ui_list.clear();
    dataExchangeWorker* worker = selectedMotorWorker();
    if (worker == nullptr) {
        return;
    }
    // The selected motor is not null here, because selectedMotorWorker returns a worker only for a
    // non-null motor.
    const std::string typeName = EngineAppUtilities::getSelectedBoneMotor()->getTypeName();
    const std::vector<dataExchangeField> fields = worker->getFields();
    for (size_t i = 0; i < fields.size(); ++i) {
        const dataExchangeField& field = fields[i];
        motorConstantsUI row;
        row.label = new QLabel(QString::fromStdString(field.name), this);
        // A field that is neither a named item nor a choice still gets a label but no control. Its
        // row keeps its place, so row indexes still match field indexes.
        if (field.kind == dataExchangeField::kNamedItem) {
            row.itemButton = new QPushButton(QString::fromStdString(field.textValue), this);
            const char* list = nameListOf(typeName);
            // Only the first option picks from a list; without the list window there is nothing to pick from.
            row.itemButton->setEnabled(i == 0 && list != nullptr && PanelWindows::findList(list) != nullptr);
            // The row index is captured by value; textBtnClick only acts for index 0.
            const int tag = static_cast<int>(i);
            connect(row.itemButton, &QPushButton::clicked, this, [this, tag] { textBtnClick(tag); });
        } else if (field.kind == dataExchangeField::kChoice) {
            row.choiceBox = new QComboBox(this);
            const QSignalBlocker blocker(row.choiceBox);
            for (const auto& choice : field.choices) {
                // Each item shows the choice's text and carries its key as item data. The keys,
                // not the item positions, are compared with chosenIndex.
                row.choiceBox->addItem(QString::fromStdString(choice.second), choice.first);
            }
            // Only a user's choice writes the motor, never the filling.
            connect(row.choiceBox, &QComboBox::activated, this, [this] { setConstantsFromUIList(); });
        }
        constants_ui_list.push_back(row);
    }
    // Children added to a widget that is already visible stay hidden until shown, so each created
    // control is shown explicitly.
    for (const motorConstantsUI& row : constants_ui_list) {
        for (QWidget* widget : {static_cast<QWidget*>(row.label), static_cast<QWidget*>(row.choiceBox),
                                static_cast<QWidget*>(row.itemButton)}) {
            if (widget != nullptr) {
                widget->show();
            }
        }
    }
    // Sets each choice box to the motor's current value; the creation loop only gave the item
    // buttons their text.
    updateConstantsUIList();
}

void MotorEditView::updateConstantsUIList() {
    dataExchangeWorker* worker = selectedMotorWorker();
    if (worker == nullptr) {
        return;
    }
    const std::vector<dataExchangeField> fields = worker->getFields();
    // A length mismatch means the rows belong to another field set, and nothing is touched.
    if (fields.empty() || fields.size() != constants_ui_list.size()) {
        return;
    }
    for (size_t i = 0; i < fields.size(); ++i) {
        const motorConstantsUI& row = constants_ui_list[i];
        if (fields[i].kind == dataExchangeField::kNamedItem && row.itemButton != nullptr) {
            row.itemButton->setText(QString::fromStdString(fields[i].textValue));
        } else if (fields[i].kind == dataExchangeField::kChoice && row.choiceBox != nullptr) {
            const QSignalBlocker blocker(row.choiceBox);
            // findData returns -1 for a key no item carries, which leaves the box with no
            // selection.
            row.choiceBox->setCurrentIndex(row.choiceBox->findData(fields[i].chosenIndex));
        }
    }
}

bool MotorEditView::setConstantsFromUIList() {
    dataExchangeWorker* worker = selectedMotorWorker();
    if (worker == nullptr) {
        return false;
    }
    const std::vector<dataExchangeField> fields = worker->getFields();
    if (fields.empty() || fields.size() != constants_ui_list.size()) {
        return false;
    }
    // The wanted values first: an unchanged choice records nothing.
    std::vector<dataExchangeField> changes;
    for (size_t i = 0; i < fields.size(); ++i) {
        const motorConstantsUI& row = constants_ui_list[i];
        if (fields[i].kind == dataExchangeField::kNamedItem && row.itemButton != nullptr) {
            const std::string text = row.itemButton->text().toStdString();
            if (text != fields[i].textValue) {
                dataExchangeField change(dataExchangeField::kNamedItem, fields[i].name);
                change.textValue = text;
                changes.push_back(change);
            }
        } else if (fields[i].kind == dataExchangeField::kChoice && row.choiceBox != nullptr &&
                   row.choiceBox->currentIndex() >= 0) {
            // The item data holds the choice key. For example, items keyed 0, 2 and 5 with the
            // third selected give key 5, whatever the item position.
            const int key = row.choiceBox->currentData().toInt();
            if (key != fields[i].chosenIndex) {
                dataExchangeField change(dataExchangeField::kChoice, fields[i].name);
                change.chosenIndex = key;
                changes.push_back(change);
            }
        }
    }
    if (changes.empty()) {
        return false;
    }
    // Counts only the changes setField accepted, so a rejected change does not mark the cache or
    // report success.
    int changed = 0;
    // A bake reads the options: the write waits for it.
    if (!editUnderDrawLock(animateView_, true, [&] {
            for (const dataExchangeField& change : changes) {
                changed += worker->setField(change) ? 1 : 0;
            }
        })) {
        updateConstantsUIList();
        return false;
    }
    if (changed > 0 && animateView_ != nullptr) {
        // Only a write that was accepted marks the animate view's cache for recomputation.
        animateView_->setRecomputeCache(true);
    }
    return changed > 0;
}

void MotorEditView::installMotorBtnClick() {
    if (PanelSheetWindow* sheet = PanelWindows::findSheet(PanelWindows::kMotorInstall)) {
        // Nothing happens when the sheet is absent; updateViewData disables the button in that
        // case.
        sheet->presentForPanel(window(), {});
    }
}

void MotorEditView::runRegularConvertFK() {
    if (PanelSheetWindow* sheet = PanelWindows::findSheet(PanelWindows::kConvertFK)) {
        sheet->presentForPanel(window(), {});
    }
}

void MotorEditView::runAllConvertFK() {
    ValuePromptRequest prompt;
    // Any text that parses as a float after trimming is accepted; for example, " 75 " gives 75.
    prompt.messageText = "Enter Conversion Detail ( 50 is the default, range is 1 to 100)";
    prompt.buttons = {"Ok", "Cancel"};
    prompt.proposedValue = "50";
    prompt.sheetParent = window();
    const ValuePromptResult answer = alertService().runValuePrompt(prompt);
    // Button 0 is the first in the list, Ok; any other answer cancels with no message.
    if (answer.button != 0) {
        return;
    }
    bool isNumber = false;
    const float detail = answer.value.trimmed().toFloat(&isNumber);
    if (!isNumber) {
        AlertRequest alert;
        alert.messageText = "The conversion detail must be a number.";
        alert.informativeText = QString("\"%1\" is not a number; nothing was converted.").arg(answer.value);
        alert.sheetParent = window();
        alertService().runAlert(alert);
        return;
    }
    meshBonesMotorManager* manager = EngineAppUtilities::getBonesMotorManager();
    if (manager == nullptr) {
        return;
    }
    meshBoneUtil::fkConversionSource source;
    // Without a character entity, the source keeps its default composition and bone cache.
    if (renderPoseMeshEntity* character = EngineAppUtilities::getCharacterRenderEntity()) {
        if (!character->getRenderCompositions().empty()) {
            source.composition = character->getRenderCompositions().front();
        }
        source.boneCache = character->getBoneCacheManager();
    }
    std::tie(source.startFrame, source.endFrame) = EngineAppUtilities::getPlaybackRange();
    // The panes and the inspector let go of the motors before they are replaced.
    dropReplacedMotors();
    // Every motor is detached from the registry before the conversion replaces it. The selection
    // is cleared because the selected motor is among the replaced ones.
    if (!editUnderDrawLock(animateView_, true, [&] {
            for (const auto& motor : manager->getMotors()) {
                dataWorkerRegistry::getInstance().detachNodeEverywhere(motor.get());
            }
            meshBoneUtil::convertAllMotorsToFK(manager, detail, source);
            EngineAppUtilities::setSelectedBoneMotor(nullptr);
        })) {
        return;
    }
    if (animateView_ != nullptr) {
        animateView_->setRunBlockRecomputeCache(true);
    }
    // Tells the other followers of the selection; this panel ignores its own post and refreshes on
    // the next line.
    NotificationCenter::post(MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE, this);
    updateViewData();
}

void MotorEditView::pathTransferMotorBtnClick() {
    if (PanelSheetWindow* transfer = PanelWindows::findSheet(PanelWindows::kPathTransfer)) {
        transfer->presentForPanel(window(), {});
    }
}

void MotorEditView::textBtnClick(int tag) {
    meshBonesMotor* motor = EngineAppUtilities::getSelectedBoneMotor();
    // Only tag 0 passes, matching the enabling in createConstantsUIList, where only the first
    // option's button can be on.
    if (motor == nullptr || tag != 0 || tag >= static_cast<int>(constants_ui_list.size()) ||
        constants_ui_list[static_cast<size_t>(tag)].itemButton == nullptr) {
        return;
    }
    const char* listName = nameListOf(motor->getTypeName());
    NamedItemListWindow* list = listName == nullptr ? nullptr : PanelWindows::findList(listName);
    if (list == nullptr) {
        return;
    }
    // Cancel hands back nothing: an earlier choice is not applied again.
    const std::optional<std::string> chosen = list->chooseName(window());
    // An empty name is treated like Cancel.
    if (!chosen || chosen->empty()) {
        return;
    }
    constants_ui_list[static_cast<size_t>(tag)].itemButton->setText(QString::fromStdString(*chosen));
    // The button text is what setConstantsFromUIList compares with the field, so setting the text
    // first is what makes the write happen.
    setConstantsFromUIList();
}

void MotorEditView::dropReplacedMotors() {
    // The inspector lets go of the motor before its UI is removed, then the panes reached through
    // timeline_ are cleared.
    properties_inspector_view->setInterpolateManager(nullptr);
    properties_inspector_view->removeUI();
    MotorPanes(timeline_).clear();
}

void MotorEditView::queueRefreshAfterRemoval() {
    if (animateView_ != nullptr) {
        animateView_->setRecomputeCache(true);
    }
    // The cache is marked at once; the notification and the row rebuild wait for the event loop.
    QTimer::singleShot(0, this, [this] {
        NotificationCenter::post(MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE, this);
        updateViewData();
    });
}

void MotorEditView::removeSelectedMotorBtn() {
    meshBonesMotorManager* manager = EngineAppUtilities::getBonesMotorManager();
    const std::vector<meshBone*> bones = EngineAppUtilities::getSelectedBones();
    // This default error covers both a missing manager and an empty bone selection.
    std::string error = "No bones are selected.";
    bool installed = false;
    if (manager != nullptr && !bones.empty()) {
        // The lock is scoped to this block, so it is already released when the alert below runs.
        PanelDrawLock lock(animateView_);
        if (!lock.owns()) {
            error = kBusy;
        } else {
            // Recorded before the change, kept only when the install happened.
            EngineAppUtilities::addUndoCheckpoint(2, true, true);
            // The selected motor is the one the install will overwrite, so it is detached from
            // every worker first.
            if (meshBonesMotor* old = EngineAppUtilities::getSelectedBoneMotor()) {
                dataWorkerRegistry::getInstance().detachNodeEverywhere(old);
            }
            // Removal installs a plain meshFKMotor on the selected bones at the current frame,
            // overwriting the motor on those bones.
            installed = meshBoneUtil::installBoneMotor(manager, bones, "meshFKMotor", error,
                                                       static_cast<float>(EngineAppUtilities::getCurrentFrame()));
            if (installed) {
                // The old motor is gone: nothing may keep pointing at it.
                dropReplacedMotors();
                EngineAppUtilities::updateSelectedBoneMotor();
            } else {
                // A failed install discards the checkpoint added above, leaving the undo history
                // as it was.
                EngineAppUtilities::dropLastUndoCheckpoint(2);
            }
        }
    }
    // Alerts only once the draw lock is free.
    if (!installed) {
        showInstallError(window(), error);
        return;
    }
    queueRefreshAfterRemoval();
}

void MotorEditView::removeAllMotorsBtn() {
    meshBonesMotorManager* manager = EngineAppUtilities::getBonesMotorManager();
    if (manager == nullptr || manager->getMotors().empty()) {
        return;
    }
    std::string error;
    int installed = 0;
    PanelDrawLock lock(animateView_);
    if (!lock.owns()) {
        error = kBusy;
    } else {
        EngineAppUtilities::addUndoCheckpoint(2, true, true);
        // The bones first: each install replaces motors the list still holds.
        std::vector<std::vector<meshBone*>> chains;
        for (const auto& motor : manager->getMotors()) {
            chains.push_back(motor->getBones());
            dataWorkerRegistry::getInstance().detachNodeEverywhere(motor.get());
        }
        dropReplacedMotors();
        const float frame = static_cast<float>(EngineAppUtilities::getCurrentFrame());
        // Every chain is tried even after a failure, and only the first error is kept. For
        // example, three chains with the second failing give installed 2 plus that chain's error.
        for (const std::vector<meshBone*>& chain : chains) {
            std::string chainError;
            if (meshBoneUtil::installBoneMotor(manager, chain, "meshFKMotor", chainError, frame)) {
                ++installed;
            } else if (error.empty()) {
                error = chainError;
            }
        }
        // The checkpoint is kept as soon as at least one chain was installed.
        if (installed == 0) {
            EngineAppUtilities::dropLastUndoCheckpoint(2);
        }
        // The selection is derived again from the new motors whether or not any install worked.
        EngineAppUtilities::updateSelectedBoneMotor();
    }
    // This lock spans the whole method, so it is released explicitly here.
    lock.unlock();
    // Alerts only once the draw lock is free.
    if (!error.empty()) {
        showInstallError(window(), error);
    }
    // With a partial failure, both the alert and the refresh happen.
    if (installed > 0) {
        queueRefreshAfterRemoval();
    }
}

void MotorEditView::showBonesCheckClick() {
    EngineAppUtilities::setItemVisible("main_animation", "show_playback_bones",
                                       showBonesPlaybackCheckbox->isChecked());
}

void MotorEditView::placeUI() {
    // Fixed pixel layout: buttons in two columns at x 5 and 185, with rows 35 px apart from y 50.
    installMotorBtn->setGeometry(5, 50, 156, 30);
    convertFKMotorsBtn->setGeometry(185, 50, 156, 30);
    pathTransferMotorBtn->setGeometry(5, 85, 156, 30);
    removeMotorBtn->setGeometry(185, 85, 156, 30);
    showBonesPlaybackCheckbox->setGeometry(5, 120, 196, 30);
    // Option rows start at 155 and step 30 px each; for example, two fields put the inspector's
    // top at 155 + 2 × 30 = 215.
    int y = 155;
    for (const motorConstantsUI& row : constants_ui_list) {
        row.label->setGeometry(5, y, 115, 25);
        // A row holds either a combo box or an item button at the same spot, or neither.
        if (row.choiceBox != nullptr) {
            row.choiceBox->setGeometry(125, y, 150, 25);
        }
        if (row.itemButton != nullptr) {
            row.itemButton->setGeometry(125, y, 150, 25);
        }
        y += 30;
    }
    placeCommonUI(y);
}
