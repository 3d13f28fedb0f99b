#pragma once
// The bone-motor panel of the animate mode: the selected bone motor's name
// and type, the options its type publishes (a physics mode, the valid IK
// angles, a capture or path name), its keyed properties, and the actions on
// bone motors: install, conversion to FK keys, path transfer and the removal
// of animation. It keeps no engine state: every refresh reads the selected
// motor from the document and the options from the motor's descriptor.

#include "app/panels/MotorPanelBase.h"

#include <functional>
#include <vector>

class PanelAnimateView;
class PropertyInspectorView;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

class MotorEditView : public MotorPanelBase {
public:
    MotorEditView(PanelAnimateView* animateView, std::function<void(int)> moveTransport, TimelineAccess timeline = {},
                  QWidget* parent = nullptr);
    ~MotorEditView() override;

    // Full refresh from the selected bone motor.
    void updateViewData();
    void placeUI() override;

    void createConstantsUIList();
    void updateConstantsUIList();
    // Writes the controls' choices into the motor; true when it changed.
    bool setConstantsFromUIList();

    // The actions of the buttons and their menus.
    void installMotorBtnClick();
    void runRegularConvertFK();
    // Asks for the conversion detail, then converts every motor of the clip.
    void runAllConvertFK();
    void pathTransferMotorBtnClick();
    // A named-item option: the capture or path list picks the name.
    void textBtnClick(int tag);
    // Replace the selected motor (or every motor) by plain FK motors on the same bones.
    void removeSelectedMotorBtn();
    void removeAllMotorsBtn();
    void showBonesCheckClick();

    // For the owner's tests and layout.
    QToolButton* installButton() const { return installMotorBtn; }
    QToolButton* pathTransferButton() const { return pathTransferMotorBtn; }
    QToolButton* removeButton() const { return removeMotorBtn; }
    // The install sheets turn it off while they run.
    QToolButton* getConvertFKBtn() const { return convertFKMotorsBtn; }
    QAction* convertSelectedAction() const { return convertSelectedAction_; }
    QAction* convertAllAction() const { return convertAllAction_; }
    QAction* removeSelectedAction() const { return removeSelectedAction_; }
    QAction* removeAllAction() const { return removeAllAction_; }
    QCheckBox* showBonesCheckbox() const { return showBonesPlaybackCheckbox; }
    struct motorConstantsUI {
        QLabel* label = nullptr;
        QComboBox* choiceBox = nullptr;
        QPushButton* itemButton = nullptr;
    };
    const std::vector<motorConstantsUI>& constantsRows() const { return constants_ui_list; }

private:
    // After the clip's motors were replaced: nothing may point at the old ones.
    void dropReplacedMotors();
    // The refresh after a removal, once the event that removed has finished.
    void queueRefreshAfterRemoval();

    QToolButton* installMotorBtn = nullptr;
    QToolButton* convertFKMotorsBtn = nullptr;
    QToolButton* pathTransferMotorBtn = nullptr;
    QToolButton* removeMotorBtn = nullptr;
    QAction* convertSelectedAction_ = nullptr;
    QAction* convertAllAction_ = nullptr;
    QAction* removeSelectedAction_ = nullptr;
    QAction* removeAllAction_ = nullptr;
    QCheckBox* showBonesPlaybackCheckbox = nullptr;
    std::vector<motorConstantsUI> constants_ui_list;
};
