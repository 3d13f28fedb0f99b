// The stack of motor panels: base pages chosen by the part lists, editing
// pages pushed and popped, and the program's main window wiring it to the
// part lists and the timeline's panes.
#include "panelsFixture.h"

#include "app/panels/MotorEditHolderView.h"
#include "app/panels/PartsView.h"
#include "app/panels/registerPanelViews.h"
#include "tests/app/shell/shellFixture.h"

#include "EngineCore/mesh/meshRenderRegion.h"
#include "EngineCore/motors/deform/meshBoneUtil_deform.h"
#include "EngineCore/motors/deform/meshDeformMotor.h"
#include "EngineCore/motors/deform/meshDeformMotorManager.h"
#include "EngineCore/motors/deform/meshOpacityMotor.h"
#include "EngineCore/motors/deform/meshUVMotorManager.h"
#include "EngineCore/motors/deform/meshUVSwapMotor.h"

#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

// Counts placeUI calls, so a test can tell whether the holder made a page lay itself out.
class CountingPanel : public QWidget, public MotorPanelInterface {
public:
    QWidget* viewWidget() override { return this; }
    void placeUI() override { ++placements; }
    void clearEditedMotor() override {}
    int placements = 0;
};

// Six base pages at indices 0 to 5, in the order of types. The holder is shown so that visibility
// checks mean something.
struct HolderWithPages {
    HolderWithPages() {
        const char* types[] = {"BonesTab", "DeformTab", "PathTab", "GuideTab", "WarpTab", "FieldTab"};
        for (int i = 0; i < 6; ++i) {
            base[i] = new CountingPanel;
            holder.addHolderView(base[i], types[i]);
        }
        holder.resize(300, 400);
        holder.show();
    }
    MotorEditHolderView holder;
    CountingPanel* base[6] = {};
};

} // namespace

// Choosing a base page lays it out once. A pushed page goes on top at index 6 and is shown without
// a placeUI call, and an unknown index is ignored.
TEST(MotorEditHolderView, ABasePageLaysItselfOutWhenChosenAPushedEditingPageDoesNot) {
    HolderWithPages pages;
    pages.holder.setTab(4);
    EXPECT_EQ(pages.holder.currentIndex(), 4);
    EXPECT_EQ(pages.base[4]->placements, 1);

    auto* editing = new CountingPanel;
    pages.holder.addHolderView(editing, "PATH_EDIT_MODE");
    pages.holder.setTopTab();
    EXPECT_EQ(pages.holder.currentIndex(), 6);
    EXPECT_EQ(pages.holder.getTopTabSubview(), editing);
    EXPECT_EQ(editing->placements, 0);
    EXPECT_EQ(pages.holder.typeOf(6), "PATH_EDIT_MODE");
    pages.holder.setTab(99); // no such page: nothing changes
    EXPECT_EQ(pages.holder.currentIndex(), 6);
}

// Popping removes only the pushed page and deletes it later; QPointer becomes null once the
// deferred delete is delivered.
TEST(MotorEditHolderView, FinishedEditingPopsThePushedPageAndNeverABasePage) {
    HolderWithPages pages;
    QPointer<QWidget> editing = new CountingPanel;
    pages.holder.addHolderView(editing, "MOTOR_EDIT_MODE");
    pages.holder.setTopTab();
    pages.holder.removeTopHolderView();
    pages.holder.setTab(1);
    EXPECT_EQ(pages.holder.count(), 6);
    EXPECT_EQ(pages.holder.currentIndex(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(editing.isNull());

    // A second "Finished Editing" finds no editing page: the base pages stay.
    pages.holder.removeTopHolderView();
    // Removing index 0 leaves every base page in place: there are still six, and page 5 is
    // unchanged.
    pages.holder.removeHolderView(0);
    EXPECT_EQ(pages.holder.count(), 6);
    EXPECT_EQ(pages.holder.getTabSubview(5), pages.base[5]);
}

// Disabling hides both the tab view and the page on top; enabling shows that page again.
TEST(MotorEditHolderView, DuringPlaybackNothingShowsAndThenThePageOnTopShowsAgain) {
    HolderWithPages pages;
    auto* editing = new CountingPanel;
    pages.holder.addHolderView(editing, "WARP_EDIT_MODE");
    pages.holder.setTopTab();
    pages.holder.enableView(false);
    EXPECT_FALSE(pages.holder.getTabView()->isVisible());
    EXPECT_FALSE(editing->isVisible());
    pages.holder.enableView(true);
    EXPECT_TRUE(editing->isVisible());
}

namespace {

// The main window with the real part lists and motor panels, the shell's
// fake views and a fake timeline whose panes record what they are handed.
class MainWindowPanelsTest : public ShellTest {
protected:
    // The timeline factory keeps a pointer to the fake it builds, so tests can read what its panes
    // received. Main mode 2 is switched to before each test.
    void SetUp() override {
        ShellTest::SetUp();
        registerPanelViews();
        ShellViewFactories::registerFactory("TimelineView", [this](MainWindowController&) {
            timeline = new FakeTimeline;
            return timeline;
        });
        launch();
        window().switchMainMode(2);
    }
    // Removes the factories this fixture relied on, so later tests do not build from them.
    void TearDown() override {
        ShellTest::TearDown();
        for (const char* name : {"TimelineView", "MotorEditHolderView", "MotorEditView", "DeformMotorEditView"}) {
            ShellViewFactories::unregisterFactory(name);
        }
    }
    // Dereferences the casts without a check; ThePartListTabsChooseTheMotorPanelPage asserts that
    // they are not null.
    PartsView& parts() { return *dynamic_cast<PartsView*>(window().getPartsView()); }
    MotorEditHolderView& holder() { return *dynamic_cast<MotorEditHolderView*>(window().getMotorEditHolderView()); }

    FakeTimeline* timeline = nullptr;
};

} // namespace

TEST_F(MainWindowPanelsTest, ThePartListTabsChooseTheMotorPanelPage) {
    ASSERT_NE(dynamic_cast<PartsView*>(window().getPartsView()), nullptr);
    ASSERT_NE(dynamic_cast<MotorEditHolderView*>(window().getMotorEditHolderView()), nullptr);
    EXPECT_EQ(holder().count(), 6);
    EXPECT_EQ(holder().getTabSubview(0), window().getMotorEditView()->viewWidget());
    EXPECT_EQ(holder().getTabSubview(1), window().getDeformMotorEditView()->viewWidget());
    QTabBar* tabs = parts().getTabView()->tabBar();
    // The tabs are clicked out of order; each click must bring up the holder page with the same
    // index.
    for (int tab : {4, 5, 2, 3, 1, 0}) {
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
        EXPECT_EQ(holder().currentIndex(), tab) << tabs->tabText(tab).toStdString();
    }
}

TEST_F(MainWindowPanelsTest, ARegionsMotorsReachTheTimelinesPanes) {
    ASSERT_NE(timeline, nullptr);
    struct {
        uint32_t indices[3] = {0, 1, 2};
        float points[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        float uvs[6] = {0, 0, 1, 0, 0, 1};
    } buffers;
    meshRenderRegion region(buffers.indices, buffers.points, buffers.uvs, 0, 2, 0, 2);
    region.setName("arm");
    EngineAppUtilities::setDeformMotorManager(new meshDeformMotorManager());
    EngineAppUtilities::setUVMotorManager(new meshUVMotorManager());
    EngineAppUtilities::setOpacityMotorManager(new meshOpacityMotorManager());
    std::unique_ptr<meshDeformMotor> flap = meshBoneUtil::createDeformMotorByType("meshDeformFlapMotor");
    flap->setRegion(&region);
    meshDeformMotor* deform = EngineAppUtilities::getDeformMotorManager()->addMotor(std::move(flap));
    region.setUseUvWarp(true);
    meshUVSwapMotor* swap = EngineAppUtilities::getUVMotorManager()->addMotorForRegion(&region);
    meshOpacityMotor* opacity = EngineAppUtilities::getOpacityMotorManager()->addMotorForRegion(&region);

    EngineAppUtilities::getSelectedRegions() = {&region};
    // The keys pane gets all three motors. The curves pane gets the deform and opacity motors but
    // not the UV swap motor, and the keys highlight is the opacity motor's name.
    parts().getRegionPartsView()->doMotorSelection();
    EXPECT_EQ(timeline->keys.motors, (std::vector<interpolatorManager*>{deform, swap, opacity}));
    EXPECT_EQ(timeline->curves.motors, (std::vector<interpolatorManager*>{deform, opacity}));
    EXPECT_EQ(timeline->keys.highlighted, opacity->getName());
    // The region lives on this test's stack, so it is removed from the document's selection before
    // it goes out of scope.
    EngineAppUtilities::getSelectedRegions().clear();
}
