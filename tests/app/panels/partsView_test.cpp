/*
 * Tests for the parts panel. A PartsView builds a tab widget with six tabs, each holding a named
 * holder view, and choosing a tab both passes its index to the edit-tab callback and sets the
 * animate view's rig mode. Rig edit-mode notifications hide the tab strip but keep the chosen tab,
 * and enableView shows or hides the whole tab widget. The reload methods refill the bone and
 * region lists from the rig document kept by EngineAppUtilities. The holder and region lists are
 * also checked on their own for layout and enabling.
 */
#include "panelsFixture.h"

#include "app/panels/PartListView.h"
#include "app/panels/PartsView.h"
#include "platform/ui/notificationNames.h"

#include <QTabBar>
#include <QTabWidget>

#include <gtest/gtest.h>

TEST(PartsView, SixTabsNameTheHolderTheRigModeAndTheEditPanel) {
    FakePanelAnimateView animate;
    int editTab = -1;
    PartsView parts(&animate, [&editTab](int tab) { editTab = tab; });
    parts.initUI();
    QTabWidget* tabs = parts.getTabView();
    ASSERT_EQ(tabs->count(), 6);
    EXPECT_EQ(editTab, -1); // building selects nothing
    // Building already puts the animate view in the first tab's rig mode, 100, without going
    // through the callback.
    EXPECT_EQ(animate.rigMode, 100);

    struct Tab {
        const char* label;
        const char* holder;
        int rigMode;
    } expected[] = {{"Bones", "RigPartsHolderView", 100},   {"Regions", "RegionPartsHolderView", 102},
                    {"Paths", "PathPartsHolderView", 103},  {"Guides", "GuidePartsHolderView", 105},
                    {"Warps", "WarpPartsHolderView", 106},  {"Force Fields", "ForcePartsHolderView", 108}};
    // From the last tab back, so each choice is a change.
    for (int i = 5; i >= 0; --i) {
        tabs->setCurrentIndex(i);
        EXPECT_EQ(tabs->tabText(i), expected[i].label);
        EXPECT_EQ(tabs->widget(i)->objectName(), expected[i].holder);
        EXPECT_EQ(animate.rigMode, expected[i].rigMode) << expected[i].label;
        // The callback gets the tab's index: choosing Force Fields at index 5 records 5 and sets
        // rig mode 108.
        EXPECT_EQ(editTab, i) << expected[i].label;
    }
    EXPECT_EQ(parts.getRigPartsView()->objectName(), "RigPartsView");
    EXPECT_EQ(parts.getRegionPartsView()->objectName(), "RegionPartsView");
}

TEST(PartsView, EditModesHideTheTabStripAndKeepTheChosenTab) {
    // The panel is built without an animate view or an edit callback, since the notifications
    // alone drive the tab strip here.
    PartsView parts(nullptr, {});
    parts.initUI();
    // Shown, because Qt's isVisible is true only for widgets whose window has been shown.
    parts.show();
    QTabWidget* tabs = parts.getTabView();
    tabs->setCurrentIndex(2);
    for (const char* mode : {MAIN_NOTIFY_RIG_PATH_MODE_SWITCH, MAIN_NOTIFY_RIG_DEFORM_MODE_SWITCH,
                             MAIN_NOTIFY_RIG_GUIDE_MODE_SWITCH, MAIN_NOTIFY_RIG_WARP_MODE_SWITCH,
                             MAIN_NOTIFY_RIG_FORCE_FIELD_MODE_SWITCH}) {
        // Each round first posts the plain rig mode, which brings the strip back, so every edit
        // mode is seen hiding it from a visible state.
        NotificationCenter::post(MAIN_NOTIFY_RIG_MODE_SWITCH, nullptr);
        EXPECT_TRUE(tabs->tabBar()->isVisible());
        NotificationCenter::post(mode, nullptr);
        EXPECT_FALSE(tabs->tabBar()->isVisible()) << mode;
        // Paths, at index 2, stays current through every edit mode.
        EXPECT_EQ(tabs->currentIndex(), 2);
    }
    // enableView hides the whole tab widget, not just its strip.
    parts.enableView(false);
    EXPECT_FALSE(tabs->isVisible());
    parts.enableView(true);
    EXPECT_TRUE(tabs->isVisible());
}

TEST(PartsView, ReloadsTheListsOfTheRig) {
    // Two bones, root and its child tip, so the bone list expects two rows.
    fillRigDocument({{"root", -1}, {"tip", 0}});
    PartsView parts(nullptr, {});
    parts.initUI();
    parts.reloadRigDataLists();
    EXPECT_EQ(parts.getRigPartsView()->partModel()->rows().size(), 2u);
    // No posed character: the region list stays empty.
    EXPECT_EQ(parts.getRegionPartsView()->partModel()->rowCount(), 0);

    // With the bone composition cleared, reloadAllLists has nothing to list and the bone list
    // empties.
    EngineAppUtilities::setBoneComposition(nullptr);
    parts.reloadAllLists();
    EXPECT_EQ(parts.getRigPartsView()->partModel()->rowCount(), 0);
}

TEST(PartsHolderView, TheListFillsTheLowerNineTenths) {
    PartsHolderView holder("RigPartsHolderView", new RigPartsView(nullptr));
    holder.resize(300, 200);
    holder.show();
    // For a 300x200 holder the list starts at y = 20, one tenth of 200, and takes the other 180.
    EXPECT_EQ(holder.list()->geometry(), QRect(0, 20, 300, 180));
}

TEST(RegionPartsView, WithoutACharacterHasNoRowsAndADeformEditModeDisablesIt) {
    fillRigDocument({{"root", -1}});
    RegionPartsView list(nullptr);
    list.reloadData();
    EXPECT_EQ(list.partModel()->rowCount(), 0);
    // A deform edit-mode notification disables the list, and the plain rig mode enables it again.
    NotificationCenter::post(MAIN_NOTIFY_RIG_DEFORM_MODE_SWITCH, nullptr);
    EXPECT_FALSE(list.isEnabled());
    NotificationCenter::post(MAIN_NOTIFY_RIG_MODE_SWITCH, nullptr);
    EXPECT_TRUE(list.isEnabled());
}
