#pragma once
// The bone-motor panel of the animate mode: the selected bone motor's name
// and type, the options its type publishes (a physics mode, the valid IK
// angles, a capture or path name), its keyed properties and the removal of
// its animation. It keeps no engine state: every refresh reads the selected
// motor from the document and the options from the motor's descriptor.

#include "app/panels/MotorPanelBase.h"

#include <functional>
#include <vector>

class PanelAnimateView;
class PropertyInspectorView;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

class MotorEditView : public MotorPanelBase {
public:
    MotorEditView(PanelAnimateView* animateView, std::function<void(int)> moveTransport, QWidget* parent = nullptr);
    ~MotorEditView() override;

    // Full refresh from the selected bone motor.
    void updateViewData();
    void placeUI() override;

    void createConstantsUIList();
    void updateConstantsUIList();
    // Writes the controls' choices into the motor; true when it changed.
    bool setConstantsFromUIList();
    // Replaces the selected motor by a plain FK motor on the selected bones.
    void removeSelectedMotorBtn();
    void showBonesCheckClick();

    // For the owner's tests and layout.
    QToolButton* removeButton() const { return removeMotorBtn; }
    QCheckBox* showBonesCheckbox() const { return showBonesPlaybackCheckbox; }
    struct motorConstantsUI {
        QLabel* label = nullptr;
        QComboBox* choiceBox = nullptr;
        QPushButton* itemButton = nullptr;
    };
    const std::vector<motorConstantsUI>& constantsRows() const { return constants_ui_list; }

private:
    QToolButton* removeMotorBtn = nullptr;
    QCheckBox* showBonesPlaybackCheckbox = nullptr;
    std::vector<motorConstantsUI> constants_ui_list;
};
