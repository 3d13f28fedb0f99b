#pragma once
// The curve pane, the "Spline" tab of the timeline. Curve editing is not
// built yet: the pane keeps the motors it is handed, as the key pane does,
// and lists their names, the selected one marked.

#include "app/shell/ShellViewInterfaces.h"

#include <QWidget>

#include <string>
#include <vector>

class QListWidget;

class SplineEditorHolderView : public QWidget, public CurvePaneInterface {
public:
    explicit SplineEditorHolderView(QWidget* parent = nullptr);
    ~SplineEditorHolderView() override;

    QWidget* viewWidget() override { return this; }
    bool addInterpolateManager(interpolatorManager* motor) override;
    void createEditorViews() override;
    void highlightSelectedMotor(const std::string& motorName) override;
    void refreshEditorViews() override;
    void clearInterpolateManagers() override;
    void disableView(bool disable) override;

    const std::vector<interpolatorManager*>& getInterpolateManagers() const { return interpolate_managers; }
    QListWidget* getMotorList() const { return motorList_; }

private:
    std::vector<interpolatorManager*> interpolate_managers;
    std::vector<std::string> motorNames_;
    QListWidget* motorList_;
    std::string highlighted_;
};
