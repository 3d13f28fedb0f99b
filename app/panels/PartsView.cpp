/*
 * Builds the animate mode's six part-list tabs and links them to the window. kTabs gives each tab
 * its label, holder name and rig mode; choosing a tab asks for the matching edit panel and
 * switches the animate view to that rig mode. Rig-mode notifications hide the tab strip during a
 * part edit mode and show it again on a plain rig mode switch. The getters and reload methods go
 * through the holders, so before initUI they return null or do nothing.
 */
#include "app/panels/PartsView.h"

#include "app/panels/FlatPartsViews.h"
#include "app/panels/PanelAnimateView.h"
#include "app/panels/PartListView.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"

#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

struct PartsTab {
    const char* label;
    const char* holderName;
    int rigMode;
};

// Tab i shows motor edit panel i.
constexpr PartsTab kTabs[] = {
    {"Bones", "RigPartsHolderView", 100},  {"Regions", "RegionPartsHolderView", 102},
    {"Paths", "PathPartsHolderView", 103}, {"Guides", "GuidePartsHolderView", 105},
    {"Warps", "WarpPartsHolderView", 106}, {"Force Fields", "ForcePartsHolderView", 108},
};

} // namespace

PartsView::PartsView(PanelAnimateView* animateView, std::function<void(int)> setEditTab, TimelineAccess timeline)
    : animateView_(animateView), setEditTab_(std::move(setEditTab)), timeline_(std::move(timeline)) {
    setObjectName("PartsView");
    setMinimumSize(40, 40);
}

// Drops the notification observers registered in initUI, so none of them runs against a destroyed
// view.
PartsView::~PartsView() { NotificationCenter::removeObservers(this); }

void PartsView::initUI() {
    // Building happens once; a second call returns without touching the tabs.
    if (tab_view != nullptr) {
        return;
    }
    tab_view = new QTabWidget;
    rig_parts_holder_view = new PartsHolderView(kTabs[0].holderName, new RigPartsView(animateView_, timeline_));
    region_parts_holder_view =
        new PartsHolderView(kTabs[1].holderName, new RegionPartsView(animateView_, timeline_));
    path_parts_holder_view = new PartsHolderView(kTabs[2].holderName, new PathPartsView(animateView_));
    guide_parts_holder_view = new PartsHolderView(kTabs[3].holderName, new GuidePartsView(animateView_));
    warp_parts_holder_view = new PartsHolderView(kTabs[4].holderName, new WarpPartsView(animateView_));
    force_parts_holder_view =
        new PartsHolderView(kTabs[5].holderName, new ForcePartsView(animateView_, timeline_));
    // The holders must stay in kTabs order, because tab i gets holders[i] together with the label
    // of kTabs[i].
    PartsHolderView* holders[] = {rig_parts_holder_view,   region_parts_holder_view, path_parts_holder_view,
                                  guide_parts_holder_view, warp_parts_holder_view,   force_parts_holder_view};
    for (size_t i = 0; i < std::size(kTabs); ++i) {
        tab_view->addTab(holders[i], kTabs[i].label);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tab_view);
    // Connected after the tabs exist: building selects no rig mode.
    connect(tab_view, &QTabWidget::currentChanged, this, [this](int index) { tabSelected(index); });

    // The strip is hidden while an edit mode of one kind of part runs; the
    // chosen tab stays.
    NotificationCenter::addObserver(this, MAIN_NOTIFY_RIG_MODE_SWITCH, [this](const NotificationCenter::Notification&) {
        tab_view->tabBar()->setVisible(true);
    });
    // Each of these edit-mode notifications hides the strip; a separate observer is registered for
    // each name.
    for (const char* name : {MAIN_NOTIFY_RIG_DEFORM_MODE_SWITCH, MAIN_NOTIFY_RIG_PATH_MODE_SWITCH,
                             MAIN_NOTIFY_RIG_GUIDE_MODE_SWITCH, MAIN_NOTIFY_RIG_WARP_MODE_SWITCH,
                             MAIN_NOTIFY_RIG_FORCE_FIELD_MODE_SWITCH}) {
        NotificationCenter::addObserver(this, name, [this](const NotificationCenter::Notification&) {
            tab_view->tabBar()->setVisible(false);
        });
    }
}

void PartsView::tabSelected(int index) {
    // QTabWidget reports -1 when no tab is current; that index, and any index past kTabs, does
    // nothing.
    if (index < 0 || index >= static_cast<int>(std::size(kTabs))) {
        return;
    }
    if (setEditTab_) {
        // The panel is switched before the rig mode, and each step is skipped when its target is
        // absent.
        setEditTab_(index);
    }
    if (animateView_ != nullptr) {
        // Example: choosing Guides (index 3) sets rig mode 105.
        animateView_->setRigMode(kTabs[index].rigMode);
    }
}

namespace {

template <class List>
List* listOf(PartsHolderView* holder) {
    // The static_cast relies on each holder being built with a list of the matching kind, as
    // initUI pairs them; a holder with no list gives null.
    return holder == nullptr ? nullptr : static_cast<List*>(holder->list());
}

} // namespace

RigPartsView* PartsView::getRigPartsView() const { return listOf<RigPartsView>(rig_parts_holder_view); }
RegionPartsView* PartsView::getRegionPartsView() const { return listOf<RegionPartsView>(region_parts_holder_view); }
PathPartsView* PartsView::getPathPartsView() const { return listOf<PathPartsView>(path_parts_holder_view); }
GuidePartsView* PartsView::getGuidePartsView() const { return listOf<GuidePartsView>(guide_parts_holder_view); }
WarpPartsView* PartsView::getWarpPartsView() const { return listOf<WarpPartsView>(warp_parts_holder_view); }
ForcePartsView* PartsView::getForcePartsView() const { return listOf<ForcePartsView>(force_parts_holder_view); }

void PartsView::reloadRigDataLists() {
    // Only the bone, region and force field lists are rebuilt here; paths, guides and warps wait
    // for reloadAllLists.
    for (PartsHolderView* holder : {rig_parts_holder_view, region_parts_holder_view, force_parts_holder_view}) {
        if (holder != nullptr) {
            holder->reloadData();
        }
    }
}

void PartsView::reloadAllLists() {
    for (PartsHolderView* holder : {rig_parts_holder_view, region_parts_holder_view, path_parts_holder_view,
                                    guide_parts_holder_view, warp_parts_holder_view, force_parts_holder_view}) {
        if (holder != nullptr) {
            holder->reloadData();
        }
    }
}

void PartsView::selectFirstTab() {
    if (tab_view != nullptr) {
        // Setting index 0 emits currentChanged only when another tab was current, so only then
        // does it reach tabSelected and the Bones rig mode.
        tab_view->setCurrentIndex(0);
    }
}

void PartsView::enableView(bool enable) {
    if (tab_view != nullptr) {
        // Hides the whole tab widget, not just the strip that the notifications toggle.
        tab_view->setVisible(enable);
    }
}
