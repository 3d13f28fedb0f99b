#pragma once
// The source half shared by the bone and region lists: each row is a part
// driven by a motor of the current clip, shown and renamed in the motor
// columns. Motor is the motor class (a name and a class name).

#include "app/panels/PanelAnimateView.h"
#include "app/panels/PartListModel.h"

#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"

template <class Motor>
class DrivenPartSource : public PartListSource {
public:
    DrivenPartSource(PanelAnimateView* animateView, const char* partTitle, const char* visibilityGroup)
        : animateView_(animateView), partTitle_(partTitle), visibilityGroup_(visibilityGroup) {}

    std::vector<std::pair<PartColumn, QString>> columns() const override {
        return {{PartColumn::Visible, "Visible"},
                {PartColumn::MainName, partTitle_},
                {PartColumn::MotorName, "Motor Name"},
                {PartColumn::MotorType, "Motor Type"}};
    }
    std::string visibilityGroup() const override { return visibilityGroup_; }

    QString motorName(const PartRow& row) const override {
        const Motor* motor = motorOf(row);
        return motor == nullptr ? QString() : QString::fromStdString(motor->getName());
    }
    QString motorType(const PartRow& row) const override {
        const Motor* motor = motorOf(row);
        return motor == nullptr ? QString() : QString::fromStdString(motor->getTypeName());
    }

    // A part without a motor ignores the edit.
    bool renameMotor(const PartRow& row, const std::string& typed) override {
        Motor* motor = motorOf(row);
        if (motor == nullptr) {
            return false;
        }
        std::optional<std::string> name =
            acceptedRename(typed, motor->getName(), [this](const std::string& text) { return motorNameTaken(text); });
        if (!name || !editUnderDrawLock(animateView_, true, [&] { motor->setName(*name); })) {
            return false;
        }
        // The key and curve panes drop the motors they show.
        NotificationCenter::post(MAIN_NOTIFY_ANIM_CLEAR_INTERPS, this);
        return true;
    }

    void visibilityChanged() override { NotificationCenter::post(MAIN_NOTIFY_ANIM_VIS_CHANGE, this); }

protected:
    // The motor of the current clip that drives the row's part, or none.
    virtual Motor* motorOf(const PartRow& row) const = 0;
    virtual bool motorNameTaken(const std::string& name) const = 0;

    PanelAnimateView* animateView_;

private:
    const char* partTitle_;
    const char* visibilityGroup_;
};
