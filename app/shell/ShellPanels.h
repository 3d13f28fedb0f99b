#pragma once
// The panels and holders of the main window's split views, as much of them
// as the shell itself calls: tab holders, list reloads, the editors' dropping
// of the motors they show. Each is named after the panel class it stands for
// (its object name), so the layout can be checked and the panels replaced
// one by one.

#include "app/shell/ShellViewInterfaces.h"

#include <QString>
#include <QWidget>

class QLabel;
class QTabWidget;

// A panel showing its title until its own controls exist.
class PanelView : public QWidget {
public:
    PanelView(const QString& className, const QString& title, QWidget* parent = nullptr);
    int reloadCount() const { return reloadCount_; }
    void reloadData() { ++reloadCount_; }
    // Lays the controls out for the current size.
    void placeUI();

private:
    int reloadCount_ = 0;
};

// A tabbed holder: each added view is one tab whose label is its type string.
class HolderView : public QWidget {
public:
    explicit HolderView(const QString& className, QWidget* parent = nullptr);
    void addHolderView(QWidget* view, const QString& type);
    void setTab(int index);
    int currentTab() const;
    QString currentType() const;
    QTabWidget* getTabView() { return tabs_; }

private:
    QTabWidget* tabs_;
};

// The mesh mode's places for the region list and the region tools while no
// panel is registered for them (tests of other views): no rows, no tools.
class EmptyTextureRegionsView : public QWidget, public TextureRegionsViewInterface {
public:
    EmptyTextureRegionsView();
    QWidget* viewWidget() override { return this; }
    void reloadData() override {}
    int selectedRow() const override { return -1; }
    void selectRow(int) override {}
    void setListEnabled(bool enable) override { setEnabled(enable); }
};

class EmptyTextureRegionEditHolder : public HolderView, public TextureRegionEditHolderInterface {
public:
    EmptyTextureRegionEditHolder();
    QWidget* viewWidget() override { return this; }
    void setTab(int index) override { HolderView::setTab(index); }
    int currentTab() const override { return HolderView::currentTab(); }
    void placeUI() override {}
};

// The rig mode's lists and their holder while no panel is registered for
// them (tests of other views): no rows, nothing to remove or move.
class EmptyRigBoneList : public PanelView, public RigBoneListInterface {
public:
    EmptyRigBoneList() : PanelView("BoneBoneView", "Bones") {}
    QWidget* viewWidget() override { return this; }
    void reloadData() override { PanelView::reloadData(); }
    void refreshUI() override {}
    void enableRegionCreateCombo(bool) override {}
    void removeClick() override {}
};

class EmptyRigRegionList : public PanelView, public RigRegionListInterface {
public:
    EmptyRigRegionList() : PanelView("BoneRegionView", "Regions") {}
    QWidget* viewWidget() override { return this; }
    void reloadData() override { PanelView::reloadData(); }
    void refreshUI() override {}
    void updateSplitView() override {}
    void removeClick() override {}
    void moveUpClick() override {}
    void moveDownClick() override {}
    void transformClick() override {}
};

// The weighting panel of the rig mode: manual or automatic controls.
class BoneWeightView : public PanelView {
public:
    BoneWeightView() : PanelView("BoneWeightView", "Bone Weighting") {}
    void createManualWeightControls() { automatic_ = false; }
    void createAutoWeightControls() { automatic_ = true; }
    void refreshUI() { reloadData(); }
    bool isAutomatic() const { return automatic_; }

private:
    bool automatic_ = false;
};

class EmptyRigTabHolder : public HolderView, public RigTabHolderInterface {
public:
    EmptyRigTabHolder() : HolderView("BoneTabHolderView") {}
    QWidget* viewWidget() override { return this; }
    void addHolderView(QWidget* view, const std::string& type) override {
        HolderView::addHolderView(view, QString::fromStdString(type));
    }
    void setTab(int index) override { HolderView::setTab(index); }
    int currentTab() const override { return HolderView::currentTab(); }
    std::string currentType() const override { return HolderView::currentType().toStdString(); }
    int tabCount() const override;
    void removeTabsFrom(int index) override;
};

// The motor editors: each drops the motor it shows before a document is replaced.
class MotorPropertyPanel : public PanelView {
public:
    using PanelView::PanelView;
    // Drops the edited motor (the property view's manager) and its controls.
    void clearEditedMotor() { hasEditedMotor_ = false; }
    bool hasEditedMotor() const { return hasEditedMotor_; }

private:
    bool hasEditedMotor_ = false;
};

// A motor page while no panel is registered for it (tests of other views):
// it shows its title only.
class EmptyMotorEditView : public MotorPropertyPanel, public MotorPanelInterface {
public:
    EmptyMotorEditView(const QString& className, const QString& title) : MotorPropertyPanel(className, title) {}
    QWidget* viewWidget() override { return this; }
    void placeUI() override { MotorPropertyPanel::placeUI(); }
    void clearEditedMotor() override { MotorPropertyPanel::clearEditedMotor(); }
};

class PathEditView : public PanelView {
public:
    PathEditView() : PanelView("PathEditView", "Paths") {}
};

class GuideEditView : public PanelView {
public:
    GuideEditView() : PanelView("GuideEditView", "Guides") {}
};

class WarpEditView : public PanelView {
public:
    WarpEditView() : PanelView("WarpEditView", "Warps") {}
};

class ForceEditView : public PanelView {
public:
    ForceEditView() : PanelView("ForceEditView", "Force Fields") {}
};

// The motor panel stack while no holder is registered (tests of other
// views): pages switch; pages after the six base pages can be removed.
class EmptyMotorEditHolderView : public HolderView, public MotorEditHolderInterface {
public:
    EmptyMotorEditHolderView() : HolderView("MotorEditHolderView") {}
    QWidget* viewWidget() override { return this; }
    void addHolderView(QWidget* panel, const std::string& type) override {
        HolderView::addHolderView(panel, QString::fromStdString(type));
    }
    void setTab(int index) override { HolderView::setTab(index); }
    void setTopTab() override;
    QWidget* getTabSubview(int index) const override;
    QWidget* getTopTabSubview() const override;
    void removeHolderView(int index) override;
    void removeTopHolderView() override;
    void enableView(bool enable) override;
};

// The animate mode's place for the part lists while no parts view is
// registered (tests of other views): it shows no list.
class EmptyPartsView : public QWidget, public PartsViewInterface {
public:
    EmptyPartsView();
    QWidget* viewWidget() override { return this; }
    void reloadRigDataLists() override {}
    void reloadAllLists() override {}
    void selectFirstTab() override {}
    void enableView(bool enable) override { setVisible(enable); }
};
