#pragma once
// The region tool panels of main mode 0, one at a time in a holder without
// visible tabs below the mesh region list: the region tools (grow, subdivide,
// sculpt, region remesh), the boundary remesh panel and the sculpt panel.
// They hold no mesh state: every action goes to the mesh view or the main
// window, which switches the holder's tab together with the mesh view's mode.

#include "app/shell/ShellViewInterfaces.h"

#include <QWidget>

#include <functional>

class QButtonGroup;
class QLabel;
class QPushButton;
class QSlider;
class QStackedWidget;

// What the panels reach outside themselves; the main window fills it.
struct MeshPanelHost {
    std::function<MeshViewInterface*()> meshView;
    std::function<TextureRegionsViewInterface*()> regionList;
    std::function<void()> reloadRegionsDisplayTables;
    std::function<void()> switchTextureSculptMeshMode;
    std::function<void()> restoreNormalTextureMeshMode;
    // The remesh sheet in its region mode.
    std::function<void()> openRegionRemeshSheet;
    // The window the prompts are sheets of.
    std::function<QWidget*()> sheetParent;
};

class TextureRegionEditView : public QWidget {
    Q_OBJECT
public:
    // Grow steps asked at once. Each step adds a ring of triangles, so beyond
    // the grid's size more steps add nothing but time.
    static constexpr int kMaxGrowSteps = 100;

    explicit TextureRegionEditView(const MeshPanelHost& host, QWidget* parent = nullptr);
    ~TextureRegionEditView() override;
    void placeUI();
    // The four buttons follow whether a row of the region list is selected.
    void regionSelectionChange();
    void growClick();
    void subdivideClick();
    void sculptClick();
    void localRemeshClick();
    // The grow count typed in the prompt: 1 to kMaxGrowSteps, or 0 for text
    // that is no positive whole number.
    static int parseGrowCount(const QString& text);

    QPushButton* growBtn = nullptr;
    QPushButton* subdivideBtn = nullptr;
    QPushButton* sculptBtn = nullptr;
    QPushButton* localRemeshBtn = nullptr;

private:
    const MeshPanelHost& host_;
};

class TextureBoundaryRemeshView : public QWidget {
    Q_OBJECT
public:
    explicit TextureBoundaryRemeshView(const MeshPanelHost& host, QWidget* parent = nullptr);
    void placeUI() {}
    void remeshClick();
    void cancelClick();

    QLabel* instructLabel = nullptr;
    QPushButton* remeshBtn = nullptr;
    QPushButton* cancelBtn = nullptr;

private:
    const MeshPanelHost& host_;
};

class TextureRegionSculptView : public QWidget {
    Q_OBJECT
public:
    // Slider value / 100 x this: 0.0075 to 0.025 grid units.
    static constexpr float kRadiusScale = 0.025f;

    explicit TextureRegionSculptView(const MeshPanelHost& host, QWidget* parent = nullptr);
    void placeUI() {}
    void radiusValueChanged(int value);
    // 0 Add (mesh mode 2), 1 Remove (mesh mode 3).
    void sculptModeClick(int segment);
    void doneBtnClick();
    static float radiusForSliderValue(int value) { return static_cast<float>(value) / 100.f * kRadiusScale; }

    QLabel* radiusLabel = nullptr;
    QSlider* radiusSlider = nullptr;
    QButtonGroup* sculptModeControl = nullptr;
    QPushButton* doneBtn = nullptr;

private:
    const MeshPanelHost& host_;
};

// The holder; tab 0 region tools, 1 boundary remesh, 2 sculpt.
class TextureRegionEditHolderView : public QWidget, public TextureRegionEditHolderInterface {
    Q_OBJECT
public:
    explicit TextureRegionEditHolderView(MeshPanelHost host, QWidget* parent = nullptr);
    // Appends a tab whose identifier is the type text.
    void addHolderView(QWidget* view, const QString& type);

    QWidget* viewWidget() override { return this; }
    void setTab(int index) override;
    int currentTab() const override;
    void placeUI() override;

    TextureRegionEditView* getRegionEditView() const { return editView_; }
    TextureBoundaryRemeshView* getBoundaryRemeshView() const { return boundaryView_; }
    TextureRegionSculptView* getSculptView() const { return sculptView_; }
    QStackedWidget* getTabView() const { return tab_view; }

private:
    MeshPanelHost host_;
    QStackedWidget* tab_view;
    TextureRegionEditView* editView_;
    TextureBoundaryRemeshView* boundaryView_;
    TextureRegionSculptView* sculptView_;
};
