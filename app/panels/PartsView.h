#pragma once
// The tabbed panel of part lists beside the animate view. Choosing a tab
// switches the animate view to the matching rig mode and the motor edit
// holder to the matching panel, so tab, rig mode and edit panel always name
// the same kind of part.

#include "app/panels/MotorPanes.h"
#include "app/shell/ShellViewInterfaces.h"

#include <QWidget>

#include <functional>

class ForcePartsView;
class GuidePartsView;
class PanelAnimateView;
class PartsHolderView;
class PathPartsView;
class QTabWidget;
class RegionPartsView;
class RigPartsView;
class WarpPartsView;

class PartsView : public QWidget, public PartsViewInterface {
public:
    // setEditTab shows a panel of the motor edit holder (0 bones ... 5 force
    // fields); the lists hand the selected parts' motors to the timeline's panes.
    PartsView(PanelAnimateView* animateView, std::function<void(int)> setEditTab, TimelineAccess timeline = {});
    ~PartsView() override;
    void initUI();

    QWidget* viewWidget() override { return this; }
    void reloadRigDataLists() override;
    void reloadAllLists() override;
    void selectFirstTab() override;
    void enableView(bool enable) override;

    QTabWidget* getTabView() const { return tab_view; }
    PartsHolderView* getRigPartsHolderView() const { return rig_parts_holder_view; }
    PartsHolderView* getRegionPartsHolderView() const { return region_parts_holder_view; }
    PartsHolderView* getPathPartsHolderView() const { return path_parts_holder_view; }
    PartsHolderView* getGuidePartsHolderView() const { return guide_parts_holder_view; }
    PartsHolderView* getWarpPartsHolderView() const { return warp_parts_holder_view; }
    PartsHolderView* getForcePartsHolderView() const { return force_parts_holder_view; }
    RigPartsView* getRigPartsView() const;
    RegionPartsView* getRegionPartsView() const;
    PathPartsView* getPathPartsView() const;
    GuidePartsView* getGuidePartsView() const;
    WarpPartsView* getWarpPartsView() const;
    ForcePartsView* getForcePartsView() const;

private:
    void tabSelected(int index);

    PanelAnimateView* animateView_;
    std::function<void(int)> setEditTab_;
    TimelineAccess timeline_;
    QTabWidget* tab_view = nullptr;
    PartsHolderView* rig_parts_holder_view = nullptr;
    PartsHolderView* region_parts_holder_view = nullptr;
    PartsHolderView* path_parts_holder_view = nullptr;
    PartsHolderView* guide_parts_holder_view = nullptr;
    PartsHolderView* warp_parts_holder_view = nullptr;
    PartsHolderView* force_parts_holder_view = nullptr;
};
