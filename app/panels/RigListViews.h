#pragma once
// The rig mode's part lists beside the rig view: the bone tree ("Bones"),
// the regions in draw order ("Regions") and the tab holder around them. They
// keep no engine state: rows come from the document's rig, every action goes
// to the rig view through RigViewInterface.

#include "app/panels/PartListView.h"
#include "app/shell/ShellViewInterfaces.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QSplitter;
class QTabWidget;

class meshBoneComposition;

// The rig's bones as tree rows (each bone before its children); none without
// a rig or a root bone.
std::vector<PartRow> boneTreeRows(meshBoneComposition* rig);

// What the rig lists reach outside themselves.
struct RigListHost {
    // The rig view (null while the window has none).
    std::function<RigViewInterface*()> rigView;
    // The transform sheet for the rig view's selected region.
    std::function<void()> openTransformSheet;
    // The rig template window, run modally.
    std::function<void()> runRigTemplate;
    // The window prompts are sheets of (null: application-modal).
    std::function<QWidget*()> sheetParent;
};

class BoneBoneView : public QWidget, public RigBoneListInterface {
    Q_OBJECT
public:
    explicit BoneBoneView(RigListHost host, QWidget* parent = nullptr);
    ~BoneBoneView() override;

    QWidget* viewWidget() override { return this; }
    // Queues the rebuild followed by updateSelectedBone.
    void reloadData() override;
    void refreshUI() override;
    void enableRegionCreateCombo(bool enable) override;
    void removeClick() override;

    // Rebuilds the rows and the weight region combo now.
    void reloadDataWorker();
    // Selects the rig view's selected bone (main mode 1 only).
    void updateSelectedBone();
    void reloadBoneRegionCombo();
    const PartRow* getData(const std::string& name) const;

    PartListView* outline() const { return outline_; }
    QComboBox* regionCombo() const { return boneRegionCreateCombo_; }
    QPushButton* removeButton() const { return removeBtn_; }

private:
    RigListHost host_;
    PartListView* outline_;
    QSplitter* splitView_;
    QLabel* boneRegionCreateText_;
    QComboBox* boneRegionCreateCombo_;
    QPushButton* rigTemplateBtn_;
    QPushButton* removeBtn_;
};

class BoneRegionView : public QWidget, public RigRegionListInterface {
    Q_OBJECT
public:
    explicit BoneRegionView(RigListHost host, QWidget* parent = nullptr);
    ~BoneRegionView() override;

    QWidget* viewWidget() override { return this; }
    // Queues the rebuild of the rows.
    void reloadData() override;
    void refreshUI() override;
    void updateSplitView() override;
    void removeClick() override;
    void moveUpClick() override;
    void moveDownClick() override;
    void transformClick() override;
    void dupClick();
    void globalScaleClick();

    // Selects the rig view's selected region or group, replacing the list's selection.
    void updateSelectedRegion();
    const PartRow* getData(const std::string& name) const;

    PartListView* outline() const { return outline_; }
    // Delete, Move Back, Move Front, Duplicate, Transform, Global Scale All.
    const std::vector<QPushButton*>& buttons() const { return buttons_; }

private:
    void placeButtons();
    void selectRows(const std::vector<int>& rows);
    // The row of the rig view's selected region, or -1 when it names no row.
    int selectedRigRow() const;
    void moveSelected(int dir);

    RigListHost host_;
    PartListView* outline_;
    QSplitter* splitView_;
    QWidget* buttonPane_;
    std::vector<QPushButton*> buttons_;
    bool firstShown_ = true;
};

// The tabbed holder beside the rig view.
class BoneTabHolderView : public QWidget, public RigTabHolderInterface {
public:
    explicit BoneTabHolderView(QWidget* parent = nullptr);
    QWidget* viewWidget() override { return this; }
    void addHolderView(QWidget* view, const std::string& type) override;
    // Shows the tab; a list shown refreshes (the region list first lays out
    // its split view).
    void setTab(int index) override;
    int currentTab() const override;
    std::string currentType() const override;
    int tabCount() const override;
    void removeTabsFrom(int index) override;

private:
    void updateTabView(QWidget* view);
    QTabWidget* tabs_;
};
