// The rig mode's bone and region lists over a small rig, with a fake rig
// view that records what the lists ask of it.
#include "panelsFixture.h"

#include "app/panels/RigListViews.h"

#include "EngineCore/document/meshBoneComposition.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshTriPackage.h"
#include "platform/ui/alertService.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Stands in for the rig view. Most overrides do nothing, and the rest record the names, indexes,
// calls and scales they get in public fields that the tests script and read.
class FakeRigListView : public RigViewInterface {
public:
    QWidget* viewWidget() override { return nullptr; }
    void setDrawActive(bool) override {}
    bool getDrawActive() const override { return false; }
    std::timed_mutex* getDrawLock() override { return &drawLock; }
    void setShouldRefreshTexture(bool) override {}
    void setShouldUpdateWithNewData() override {}
    void showBoneWeightCircle(bool) override {}
    void clearBoneSelection() override {}
    void setTransformMode(int) override {}
    int getTransformMode() const override { return 1; }
    void showBoneRenders(bool) override {}
    void setRefreshVisible(bool) override {}
    void setCanBoneRigCurve(bool) override {}

    // Empty when no bone is selected.
    std::string getSelectedBoneName() const override { return selectedBone == nullptr ? std::string() : selectedBone->getName(); }
    void delaySelectBoneByName(const std::string& name, bool) override { delaySelected = name; }
    void renameTriPackagesBone(const std::string& oldName, const std::string& newName) override {
        // Called after the list let go of the lock.
        EXPECT_TRUE(drawLock.try_lock());
        // The try_lock that succeeded took the lock, so it is released before the call is
        // recorded.
        drawLock.unlock();
        calls.push_back("weights " + oldName + "->" + newName);
    }
    void removeBone(const std::string& name) override { calls.push_back("removeBone " + name); }
    void setCreateBoneRegionName(const std::string& name) override { createRegion.push_back(name); }
    // The region index the list reads as selected; -1 by default.
    int getSelectTriDataIndex() const override { return selectIndex; }
    std::vector<int> getGroupSelectMeshIds() const override { return group; }
    // Stores the group indexes the list sends, which getGroupSelectMeshIds then returns.
    void addGroupSelectMeshRender(const std::vector<int>& indexes) override { group = indexes; }
    void delayInitSelectMeshRender(int index) override { calls.push_back("select " + std::to_string(index)); }
    void renameTriPackage(const std::string& oldName, const std::string& newName) override {
        calls.push_back("rename " + oldName + "->" + newName);
    }
    void removeTriPackage(const std::string& name) override { calls.push_back("remove " + name); }
    void removeAllTriPackages(const std::set<int>& indexes) override {
        std::string text = "removeAll";
        for (int i : indexes) {
            text += " " + std::to_string(i);
        }
        calls.push_back(text);
    }
    bool moveTriPackage(const std::string& name, bool towardsStart) override {
        calls.push_back("move " + name + " " + std::to_string(towardsStart ? 1 : 0));
        // Returns moveSucceeds, so a test can script a failed move.
        return moveSucceeds;
    }
    void duplicateTriPackage(int index) override { calls.push_back("dup " + std::to_string(index)); }
    bool globalScaleAllPackages(float scaleX, float scaleY) override {
        // The list scales both axes by the one factor typed.
        EXPECT_EQ(scaleX, scaleY);
        scales.push_back(scaleX);
        return true;
    }

    // A timed mutex, so the list can give up after waiting; the bone rename test holds it to make
    // the list fail.
    std::timed_mutex drawLock;
    meshBone* selectedBone = nullptr;
    std::string delaySelected;
    int selectIndex = -1;
    std::vector<int> group;
    bool moveSucceeds = true;
    std::vector<std::string> calls;
    std::vector<std::string> createRegion;
    std::vector<float> scales;
};

class RigListsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Bones root, arm and leg, and regions body, head and tail at indexes 0, 1 and 2.
        rig = fillRigDocument({{"root", -1}, {"arm", 0}, {"leg", 0}});
        for (const char* name : {"body", "head", "tail"}) {
            auto* package = new meshTriPackage();
            package->setName(name);
            // The rig's package list holds raw pointers, and tests that shrink it delete the
            // package themselves.
            rig->getTriPackages().push_back(package);
        }
        EngineAppUtilities::setMainMode(1);
        // Every list built with host reaches the fake view.
        host.rigView = [this]() -> RigViewInterface* { return &view; };
        // The alert service is replaced by a scripted one, kept in alerts so tests can queue
        // replies; TearDown puts the previous service back.
        previousAlerts = setAlertService(std::unique_ptr<AlertService>(alerts = new ScriptedAlertService));
    }
    void TearDown() override {
        setAlertService(std::move(previousAlerts));
        EngineAppUtilities::resetDocumentState();
    }
    // Types into the name cell of the row of that name.
    bool rename(PartListView* list, const std::string& from, const std::string& typed) {
        PartListModel* model = list->partModel();
        const QModelIndex cell =
            model->indexOfRow(model->rowOfName(from), model->columnOf(PartColumn::MainName));
        // True only when the model accepted the rename.
        return model->setData(cell, QString::fromStdString(typed), Qt::EditRole);
    }
    std::vector<std::string> packageNames() const {
        std::vector<std::string> names;
        for (meshTriPackage* package : rig->getTriPackages()) {
            names.push_back(package->getName());
        }
        return names;
    }

    meshBoneComposition* rig = nullptr;
    FakeRigListView view;
    RigListHost host;
    ScriptedAlertService* alerts = nullptr;
    std::unique_ptr<AlertService> previousAlerts;
};

TEST_F(RigListsTest, BoneRenameIsTrimmedBeforeTheUniquenessTest) {
    BoneBoneView bones(host);
    struct Case {
        std::string typed;
        bool accepted;
    };
    // " leg " must not pass as a second "leg" (the typed text before trimming is free).
    for (const Case& c : {Case{"arm", false}, Case{"leg", false}, Case{"   ", false}, Case{" leg ", false}}) {
        EXPECT_FALSE(rename(bones.outline(), "arm", c.typed)) << c.typed;
        EXPECT_NE(rig->getRootBone()->getChildByName("arm"), nullptr) << c.typed;
    }
    // Rejected renames push nothing on undo stack 1 and never reach the view.
    EXPECT_FALSE(EngineAppUtilities::canUndo(1));
    EXPECT_TRUE(view.calls.empty());

    // "  hand " is trimmed to "hand", pushes one undo step and renames the weights once the lock
    // is free.
    EXPECT_TRUE(rename(bones.outline(), "arm", "  hand "));
    EXPECT_NE(rig->getRootBone()->getChildByName("hand"), nullptr);
    EXPECT_TRUE(EngineAppUtilities::canUndo(1));
    EXPECT_EQ(view.calls, std::vector<std::string>{"weights arm->hand"});
}

TEST_F(RigListsTest, BoneRenameWaitsForTheRigViewsLock) {
    BoneBoneView bones(host);
    // The view draws (holds its lock) for longer than the list waits.
    view.drawLock.lock();
    // The list waits on the held lock for a limited time, then rejects the rename.
    EXPECT_FALSE(rename(bones.outline(), "arm", "hand"));
    view.drawLock.unlock();
    EXPECT_NE(rig->getRootBone()->getChildByName("arm"), nullptr);
    EXPECT_FALSE(EngineAppUtilities::canUndo(1));
}

TEST_F(RigListsTest, WeightRegionComboHandsTheRegionNameOrEmptyForAllRegions) {
    BoneBoneView bones(host);
    QComboBox* combo = bones.regionCombo();
    // "All Regions" plus body, head and tail.
    ASSERT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->itemText(0), "All Regions");
    // Disabled until enableRegionCreateCombo(true).
    EXPECT_FALSE(combo->isEnabled());
    bones.enableRegionCreateCombo(true);
    combo->setCurrentIndex(2);
    // activated is emitted by hand, because Qt's setCurrentIndex doesn't emit it.
    emit combo->activated(2);
    combo->setCurrentIndex(0);
    emit combo->activated(0);
    // Index 2 hands "head", and index 0 hands an empty name for all regions.
    EXPECT_EQ(view.createRegion, (std::vector<std::string>{"head", ""}));

    // An index beyond the rebuilt list falls back to "All Regions".
    combo->setCurrentIndex(3);
    delete rig->getTriPackages().back();
    rig->getTriPackages().pop_back();
    delete rig->getTriPackages().back();
    rig->getTriPackages().pop_back();
    bones.reloadBoneRegionCombo();
    EXPECT_EQ(combo->currentIndex(), 0);
}

TEST_F(RigListsTest, BoneSelectionGoesToTheRigViewAndRemoveTakesItsSelectedBone) {
    BoneBoneView bones(host);
    bones.outline()->selectionModel()->select(
        bones.outline()->partModel()->indexOfRow(bones.outline()->partModel()->rowOfName("leg")),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Selecting the leg row asks the view to select "leg" and enables the remove button.
    EXPECT_EQ(view.delaySelected, "leg");
    EXPECT_TRUE(bones.removeButton()->isEnabled());

    // remove acts on the view's selected bone, not the list's row, so with none selected nothing
    // reaches the view.
    bones.removeClick();
    EXPECT_TRUE(view.calls.empty());
    view.selectedBone = rig->getRootBone()->getChildByName("leg");
    bones.removeClick();
    EXPECT_EQ(view.calls, std::vector<std::string>{"removeBone leg"});
}

TEST_F(RigListsTest, RegionSelectionIsRestoredFromTheRebuiltRows) {
    BoneRegionView regions(host);
    // Index 2 is tail.
    view.selectIndex = 2;
    regions.updateSelectedRegion();
    EXPECT_EQ(regions.outline()->selectedNames(), std::vector<std::string>{"tail"});

    // The rig view removed "body": its selected "tail" is now index 1. The
    // index must be read against the rebuilt rows, not the old ones ("head").
    delete rig->getTriPackages().front();
    rig->getTriPackages().erase(rig->getTriPackages().begin());
    view.selectIndex = 1;
    NotificationCenter::post(MAIN_NOTIFY_USER_RIG_REGION_CHANGE);
    // Lets the reaction to the notification run before the check.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(regions.outline()->selectedNames(), std::vector<std::string>{"tail"});
}

TEST_F(RigListsTest, RemoveMoveAndDuplicateIgnoreAnIndexOutsideTheRows) {
    BoneRegionView regions(host);
    // -1 is before the rows, 3 is one past the three rows and 7 is far past them; none of these
    // reach the view.
    for (int index : {-1, 3, 7}) {
        view.selectIndex = index;
        regions.removeClick();
        regions.moveUpClick();
        regions.moveDownClick();
        regions.dupClick();
    }
    EXPECT_TRUE(view.calls.empty());

    view.selectIndex = 2;
    // Remove passes the region's name, and duplicate passes its index.
    regions.removeClick();
    regions.dupClick();
    EXPECT_EQ(view.calls, (std::vector<std::string>{"remove tail", "dup 2"}));
}

TEST_F(RigListsTest, GroupSelectionEnablesOnlyDeleteAndRemovesTogether) {
    BoneRegionView regions(host);
    PartListModel* model = regions.outline()->partModel();
    QItemSelection selection;
    // Rows 0 and 2, across every column.
    selection.select(model->indexOfRow(0), model->indexOfRow(0, model->columnCount() - 1));
    selection.select(model->indexOfRow(2), model->indexOfRow(2, model->columnCount() - 1));
    regions.outline()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // The list hands the view the group's indexes.
    EXPECT_EQ(view.group, (std::vector<int>{0, 2}));
    const std::vector<QPushButton*>& buttons = regions.buttons();
    // With a group of two selected, only buttons 0 and 5 stay enabled.
    EXPECT_TRUE(buttons[0]->isEnabled());
    for (int i = 1; i <= 4; ++i) {
        EXPECT_FALSE(buttons[static_cast<size_t>(i)]->isEnabled()) << i;
    }
    EXPECT_TRUE(buttons[5]->isEnabled());
    view.calls.clear();
    // Removing a group passes all its indexes in one call.
    regions.removeClick();
    EXPECT_EQ(view.calls, std::vector<std::string>{"removeAll 0 2"});
}

TEST_F(RigListsTest, MovedRegionKeepsItsRowSelectedAndAFailedMoveChangesNothing) {
    BoneRegionView regions(host);
    view.selectIndex = 1;
    regions.updateSelectedRegion();
    view.moveSucceeds = false;
    // A failed move keeps head selected in its row.
    regions.moveUpClick();
    EXPECT_EQ(regions.outline()->selectedNames(), std::vector<std::string>{"head"});

    // The rig moved "head" to the front.
    view.moveSucceeds = true;
    // The fake doesn't reorder anything, so the swap stands in for the rig's move; after the move
    // the selection follows head to row 0.
    std::swap(rig->getTriPackages()[0], rig->getTriPackages()[1]);
    regions.moveUpClick();
    EXPECT_EQ(regions.outline()->selectedNames(), std::vector<std::string>{"head"});
    // Both clicks reach the view as moves of head toward the start.
    EXPECT_EQ(view.calls, (std::vector<std::string>{"move head 1", "move head 1"}));
}

TEST_F(RigListsTest, RegionRenameAndGlobalScale) {
    BoneRegionView regions(host);
    // " tail " trims to an existing name, and "head" is its own name; " face " is accepted as
    // "face".
    EXPECT_FALSE(rename(regions.outline(), "head", " tail "));
    EXPECT_FALSE(rename(regions.outline(), "head", "head"));
    EXPECT_TRUE(rename(regions.outline(), "head", " face "));
    EXPECT_EQ(view.calls, std::vector<std::string>{"rename head->face"});

    // Reply code 1 cancels, so nothing is scaled; code 0 with "1.0" scales by 1.
    alerts->promptReplies.push_back({1, "3"});
    regions.globalScaleClick();
    EXPECT_TRUE(view.scales.empty());
    alerts->promptReplies.push_back({0, "1.0"});
    regions.globalScaleClick();
    EXPECT_EQ(view.scales, std::vector<float>{1.f});
    ASSERT_EQ(alerts->prompts.size(), 2u);
    // The prompt proposes 1.0.
    EXPECT_EQ(alerts->prompts[0].proposedValue, "1.0");
}

} // namespace
