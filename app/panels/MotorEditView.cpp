#include "app/panels/MotorEditView.h"

#include "app/panels/PanelAnimateView.h"
#include "app/panels/PropertyInspectorView.h"

#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/motors/bone/dataExchangeWorker.h"
#include "EngineCore/motors/bone/dataWorkerRegistry.h"
#include "EngineCore/motors/bone/meshBoneUtil_motors.h"
#include "EngineCore/motors/bone/meshBonesMotor.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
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

namespace {

constexpr const char* kEmpty = "<EMPTY>";

// The descriptor attached to the selected bone motor, or none.
dataExchangeWorker* selectedMotorWorker() {
    meshBonesMotor* motor = EngineAppUtilities::getSelectedBoneMotor();
    return motor == nullptr ? nullptr : dataWorkerRegistry::getInstance().findWorkerForNode(motor);
}

} // namespace

MotorEditView::MotorEditView(PanelAnimateView* animateView, std::function<void(int)> moveTransport, QWidget* parent)
    : MotorPanelBase("MotorEditView", animateView, std::move(moveTransport), 0, parent) {

    removeMotorBtn = new QToolButton(this);
    removeMotorBtn->setText("Remove Motor");
    removeMotorBtn->setToolTip("Removes the motor from this region.");
    removeMotorBtn->setPopupMode(QToolButton::InstantPopup);
    auto* removeMenu = new QMenu("Remove Motor(s)", removeMotorBtn);
    removeMenu->addAction("Remove/Clear Animation from Selected Motor", this, [this] { removeSelectedMotorBtn(); });
    removeMotorBtn->setMenu(removeMenu);
    removeMotorBtn->setEnabled(false);

    showBonesPlaybackCheckbox = new QCheckBox("Show Bones on Playback", this);
    showBonesPlaybackCheckbox->setChecked(EngineAppUtilities::isItemVisible("main_animation", "show_playback_bones"));
    connect(showBonesPlaybackCheckbox, &QCheckBox::clicked, this, [this] { showBonesCheckClick(); });

    placeUI();
    // The bone list derives the selected motor and tells its followers.
    NotificationCenter::addObserver(this, MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE,
                                    [this](const NotificationCenter::Notification& note) {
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
    QTimer::singleShot(0, this, [this] { updatePropertiesView(); });
    if (worker != nullptr) {
        typeValueLabel->setText(QString::fromStdString(worker->getDisplayName()));
        nameValueLabel->setText(QString::fromStdString(worker->getNodeName()));
    } else {
        typeValueLabel->setText(kEmpty);
        nameValueLabel->setText(kEmpty);
    }
    removeMotorBtn->setEnabled(worker != nullptr);
    showBonesPlaybackCheckbox->setChecked(EngineAppUtilities::isItemVisible("main_animation", "show_playback_bones"));
    createConstantsUIList();
    placeUI();
}

void MotorEditView::createConstantsUIList() {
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
    for (const dataExchangeField& field : worker->getFields()) {
        motorConstantsUI row;
        row.label = new QLabel(QString::fromStdString(field.name), this);
        if (field.kind == dataExchangeField::kNamedItem) {
            // Choosing another capture or path needs the list windows that
            // come with the install sheets; the button shows the current one.
            row.itemButton = new QPushButton(QString::fromStdString(field.textValue), this);
            row.itemButton->setEnabled(false);
        } else if (field.kind == dataExchangeField::kChoice) {
            row.choiceBox = new QComboBox(this);
            const QSignalBlocker blocker(row.choiceBox);
            for (const auto& choice : field.choices) {
                row.choiceBox->addItem(QString::fromStdString(choice.second), choice.first);
            }
            // Only a user's choice writes the motor, never the filling.
            connect(row.choiceBox, &QComboBox::activated, this, [this] { setConstantsFromUIList(); });
        }
        constants_ui_list.push_back(row);
    }
    for (const motorConstantsUI& row : constants_ui_list) {
        for (QWidget* widget : {static_cast<QWidget*>(row.label), static_cast<QWidget*>(row.choiceBox),
                                static_cast<QWidget*>(row.itemButton)}) {
            if (widget != nullptr) {
                widget->show();
            }
        }
    }
    updateConstantsUIList();
}

void MotorEditView::updateConstantsUIList() {
    dataExchangeWorker* worker = selectedMotorWorker();
    if (worker == nullptr) {
        return;
    }
    const std::vector<dataExchangeField> fields = worker->getFields();
    if (fields.empty() || fields.size() != constants_ui_list.size()) {
        return;
    }
    for (size_t i = 0; i < fields.size(); ++i) {
        const motorConstantsUI& row = constants_ui_list[i];
        if (fields[i].kind == dataExchangeField::kNamedItem && row.itemButton != nullptr) {
            row.itemButton->setText(QString::fromStdString(fields[i].textValue));
        } else if (fields[i].kind == dataExchangeField::kChoice && row.choiceBox != nullptr) {
            const QSignalBlocker blocker(row.choiceBox);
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
        animateView_->setRecomputeCache(true);
    }
    return changed > 0;
}

void MotorEditView::removeSelectedMotorBtn() {
    meshBonesMotorManager* manager = EngineAppUtilities::getBonesMotorManager();
    const std::vector<meshBone*> bones = EngineAppUtilities::getSelectedBones();
    std::string error = "No bones are selected.";
    bool installed = false;
    if (manager != nullptr && !bones.empty()) {
        PanelDrawLock lock(animateView_);
        if (!lock.owns()) {
            error = "The animation is busy; try again when it has finished.";
        } else {
            // Recorded before the change, kept only when the install happened.
            EngineAppUtilities::addUndoCheckpoint(2, true, true);
            if (meshBonesMotor* old = EngineAppUtilities::getSelectedBoneMotor()) {
                dataWorkerRegistry::getInstance().detachNodeEverywhere(old);
            }
            installed = meshBoneUtil::installBoneMotor(manager, bones, "meshFKMotor", error,
                                                       static_cast<float>(EngineAppUtilities::getCurrentFrame()));
            if (installed) {
                // The old motor is gone: nothing may keep pointing at it.
                properties_inspector_view->setInterpolateManager(nullptr);
                properties_inspector_view->removeUI();
                EngineAppUtilities::updateSelectedBoneMotor();
            } else {
                EngineAppUtilities::dropLastUndoCheckpoint(2);
            }
        }
    }
    // Alerts only once the draw lock is free.
    if (!installed) {
        AlertRequest alert;
        alert.messageText = "Error installing motor";
        alert.informativeText = QString::fromStdString(error);
        alert.sheetParent = window();
        alertService().runAlert(alert);
        return;
    }
    if (animateView_ != nullptr) {
        animateView_->setRecomputeCache(true);
    }
    QTimer::singleShot(0, this, [this] {
        NotificationCenter::post(MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE, this);
        updateViewData();
    });
}

void MotorEditView::showBonesCheckClick() {
    EngineAppUtilities::setItemVisible("main_animation", "show_playback_bones",
                                       showBonesPlaybackCheckbox->isChecked());
}

void MotorEditView::placeUI() {
    removeMotorBtn->setGeometry(5, 50, 156, 30);
    showBonesPlaybackCheckbox->setGeometry(185, 50, 196, 30);
    int y = 90;
    for (const motorConstantsUI& row : constants_ui_list) {
        row.label->setGeometry(5, y, 115, 25);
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
