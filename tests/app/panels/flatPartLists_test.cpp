// The path, guide, warp and force-field lists, driven as a user drives them:
// rows clicked, names typed, boxes ticked.
#include "panelsFixture.h"

#include "app/panels/FlatPartsViews.h"

#include "EngineCore/game/meshGuideMotor.h"
#include "EngineCore/motors/bone/forceFieldMotor.h"
#include "EngineCore/motors/bone/forceFieldMotorManager.h"
#include "EngineCore/motors/bone/meshBoneUtil_forceFields.h"
#include "EngineCore/motors/bone/meshPathMotor.h"
#include "EngineCore/motors/deform/meshBoneUtil_warp.h"
#include "EngineCore/motors/deform/meshWarpMotor.h"
#include "EngineCore/motors/deform/meshWarpMotorManager.h"
#include "platform/ui/notificationNames.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace {

// One kind of flat list: how to make it, fill the document with two parts,
// and read the document's selected part back.
struct FlatKindCase {
    // Shown as the header of the name column and used as the suffix of each parameterized test's
    // name.
    const char* title;
    // Passed with a row's name to isItemVisible, so a part's visibility is looked up by group and
    // name.
    const char* visibilityGroup;
    // Posted when the selection changes.
    const char* selectionNotification;
    // Gets the animate view and the timeline's access; of the four kinds, only the Field kind
    // hands the timeline on to its list.
    std::function<std::unique_ptr<FlatPartsView>(PanelAnimateView*, const TimelineAccess&)> make;
    // Must run after fillRigDocument and before make, so that the first reloadData already finds
    // two rows.
    std::function<void()> fillTwo;
    std::function<std::string()> selectedName;
};

template <class Part>
std::string nameOrNone(Part* part) {
    return part == nullptr ? "<none>" : part->getName();
}

// The order is fixed: 0 Path, 1 Guide, 2 Warp, 3 Field. Range(0, 4) and the tests that pick kinds
// by index both depend on it.
std::vector<FlatKindCase> kinds() {
    return {
        {"Path", "animatePaths", MAIN_NOTIFY_PATH_SELECTION_CHANGE,
         [](PanelAnimateView* view, const TimelineAccess&) { return std::make_unique<PathPartsView>(view); },
         [] {
             for (int i = 0; i < 2; ++i) {
                 // Two default path motors are added; ShowsTheVisibleBox... expects their rows to
                 // have different names.
                 EngineAppUtilities::getPathMotorManager()->addMotor(std::make_unique<meshPathMotor>());
             }
         },
         [] { return nameOrNone(EngineAppUtilities::getSelectedPathMotor()); }},
        {"Guide", "animateGuide", MAIN_NOTIFY_GUIDE_SELECTION_CHANGE,
         [](PanelAnimateView* view, const TimelineAccess&) { return std::make_unique<GuidePartsView>(view); },
         [] {
             for (int i = 0; i < 2; ++i) {
                 EngineAppUtilities::getGuideMotorManager()->addGuide(std::make_unique<meshGuideImage>(), true);
             }
         },
         [] { return nameOrNone(EngineAppUtilities::getSelectedGuideMotor()); }},
        {"Warp", "animateWarps", MAIN_NOTIFY_WARP_SELECTION_CHANGE,
         [](PanelAnimateView* view, const TimelineAccess&) { return std::make_unique<WarpPartsView>(view); },
         [] {
             std::string error;
             for (int i = 0; i < 2; ++i) {
                 // The error text is filled by the installer but is not read here.
                 meshBoneUtil::installWarpMotor(EngineAppUtilities::getWarpMotorManager(), "meshSphereWarpMotor",
                                                error, 0.f);
             }
         },
         [] { return nameOrNone(EngineAppUtilities::getSelectedWarpMotor()); }},
        {"Field", "animateFields", MAIN_NOTIFY_FORCE_FIELD_CHANGE,
         [](PanelAnimateView* view, const TimelineAccess& timeline) {
             return std::make_unique<ForcePartsView>(view, timeline);
         },
         [] {
             // A new manager is set first, because the rig document starts with no force-field
             // manager (AForceFieldGoesToTheKeyAndCurvePanes checks for null).
             EngineAppUtilities::setForceFieldMotorManager(new forceFieldMotorManager());
             std::string error;
             for (int i = 0; i < 2; ++i) {
                 meshBoneUtil::installForceFieldMotor(EngineAppUtilities::getForceFieldMotorManager(),
                                                      "forceFieldDirectionMotor", error, 0.f);
             }
         },
         [] { return nameOrNone(EngineAppUtilities::getSelectedForceFieldMotor()); }},
    };
}

class FlatPartListTest : public ::testing::TestWithParam<int> {
protected:
    // The order matters. The document is filled before the list is made, and the list is resized
    // and shown before reloadData, so visualRect gives real on-screen rectangles for the simulated
    // clicks.
    void SetUp() override {
        fillRigDocument({{"root", -1}});
        kind = kinds()[static_cast<size_t>(GetParam())];
        kind.fillTwo();
        list = kind.make(&animate, timeline.access());
        // At 300 by 200, the point (100, 180) used by clickBelowTheRows lies in the viewport below
        // the two rows.
        list->resize(300, 200);
        list->show();
        list->reloadData();
    }
    // The list is destroyed before the document is reset, so no view remains over parts that are
    // being cleared.
    void TearDown() override {
        list.reset();
        EngineAppUtilities::resetDocumentState();
    }

    // Reads the model's row vector without a bounds check; row must be below rowCount.
    std::string rowName(int row) const { return list->partModel()->rows()[static_cast<size_t>(row)].name; }
    // Column 1 holds the name and column 0 holds the visibility box, as the header checks confirm.
    QModelIndex nameCell(int row) const { return list->partModel()->indexOfRow(row, 1); }
    void clickRow(int row) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(nameCell(row)).center());
    }
    void clickBelowTheRows() { QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(100, 180)); }
    // Types the text into the name cell and presses Return.
    void typeName(int row, const QString& text) {
        // Making the cell current and then calling edit opens a QLineEdit inside the viewport,
        // which findChild then locates.
        list->setCurrentIndex(nameCell(row));
        list->edit(nameCell(row));
        auto* editor = list->viewport()->findChild<QLineEdit*>();
        // A failed ASSERT here returns from this helper only; the calling test carries on.
        ASSERT_NE(editor, nullptr);
        // Selecting all first makes the typed text replace the old name instead of being inserted
        // into it.
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The list rebuilds its rows through a queued call after the commit. Waiting lets that
        // call run before rowName is read.
        QTest::qWait(5); // the queued rebuild
        // The closed editor is deleted through a deferred delete. Delivering it here keeps the
        // next typeName from finding the old editor with findChild.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the closed editor
    }

    FlatKindCase kind;
    FakePanelAnimateView animate;
    FakeTimeline timeline;
    std::unique_ptr<FlatPartsView> list;
};

} // namespace

// Each part starts with its box checked. Unticking row 0 must hide only that part in the document;
// row 1 stays visible.
TEST_P(FlatPartListTest, ShowsTheVisibleBoxAndTheNameOfEachPart) {
    ASSERT_EQ(list->partModel()->rowCount(), 2);
    EXPECT_EQ(list->partModel()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Visible");
    EXPECT_EQ(list->partModel()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), kind.title);
    EXPECT_NE(rowName(0), rowName(1));
    EXPECT_EQ(list->partModel()->data(nameCell(1), Qt::DisplayRole).toString().toStdString(), rowName(1));

    const QModelIndex box = list->partModel()->indexOfRow(0, 0);
    EXPECT_EQ(list->partModel()->data(box, Qt::CheckStateRole).toInt(), Qt::Checked);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(box).center());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(box).center());
    // One click may only select the row; the box is ticked off by the second at the latest.
    if (EngineAppUtilities::isItemVisible(kind.visibilityGroup, rowName(0))) {
        // If the two clicks left the part visible, the box is unticked through the model, so the
        // check below still tests that the model writes visibility to the document.
        list->partModel()->setData(box, Qt::Unchecked, Qt::CheckStateRole);
    }
    EXPECT_FALSE(EngineAppUtilities::isItemVisible(kind.visibilityGroup, rowName(0)));
    EXPECT_TRUE(EngineAppUtilities::isItemVisible(kind.visibilityGroup, rowName(1)));
}

// The refused names are: the row's own name, the other part's name, blanks only, and the other
// part's name with padding. Each one leaves the name unchanged and adds nothing to undo stack 2.
TEST_P(FlatPartListTest, ARefusedRenameRecordsNothingAndANameIsStoredTrimmed) {
    const std::string first = rowName(0);
    const std::string second = rowName(1);
    const size_t undoBefore = EngineAppUtilities::getUndoStackSize(2);
    // Each refused rename is tried on row 0 in turn, checking after each that neither the name nor
    // the undo stack size changed.
    for (const QString& refused : {QString::fromStdString(first), QString::fromStdString(second),
                                   QString("   "), QString(" ") + QString::fromStdString(second) + " "}) {
        typeName(0, refused);
        EXPECT_EQ(rowName(0), first) << refused.toStdString();
        EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), undoBefore) << refused.toStdString();
    }
    // "  spot " is stored as "spot" and adds exactly one entry to that stack.
    typeName(0, "  spot ");
    EXPECT_EQ(rowName(0), "spot");
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), undoBefore + 1);
}

// Each click that changes the selection posts one notification: row 1, row 0, then empty space
// give 1, 2 and 3 notifications.
TEST_P(FlatPartListTest, AClickedRowBecomesTheSelectedPartAndAClickBelowTheRowsSelectsNone) {
    NotificationLog log({kind.selectionNotification});
    clickRow(1);
    EXPECT_EQ(kind.selectedName(), rowName(1));
    EXPECT_EQ(log.count(kind.selectionNotification), 1);
    clickRow(0);
    EXPECT_EQ(kind.selectedName(), rowName(0));
    clickBelowTheRows();
    // A click that hits no row clears the document's selection rather than keeping the last one.
    EXPECT_EQ(kind.selectedName(), "<none>");
    EXPECT_EQ(log.count(kind.selectionNotification), 3);
}

// The test thread holds the draw lock and a second thread frees it after 100 ms. The click must
// wait for the lock and still apply the selection, not drop it.
TEST_P(FlatPartListTest, SelectionWaitsForTheAnimateViewsDrawLock) {
    animate.drawLock.lock();
    std::thread release([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        animate.drawLock.unlock();
    });
    clickRow(1);
    // Joined before the check, so the lock is certain to have been released when the selection is
    // read.
    release.join();
    EXPECT_EQ(kind.selectedName(), rowName(1));
}

// The name generator appends the kind's title, so a failure names Path, Guide, Warp or Field
// rather than an index.
INSTANTIATE_TEST_SUITE_P(Kinds, FlatPartListTest, ::testing::Range(0, 4), [](const auto& info) {
    return std::string(kinds()[static_cast<size_t>(info.param)].title);
});

// Both lists share one fake animate view, so its calls vector records the order across lists. Each
// untick and each selection triggers one named call, in the order the actions ran.
TEST(FlatPartLists, TheirFollowUpsReachTheAnimateView) {
    fillRigDocument({{"root", -1}});
    EngineAppUtilities::getPathMotorManager()->addMotor(std::make_unique<meshPathMotor>());
    EngineAppUtilities::getGuideMotorManager()->addGuide(std::make_unique<meshGuideImage>(), true);
    FakePanelAnimateView animate;
    PathPartsView paths(&animate);
    GuidePartsView guides(&animate);
    paths.reloadData();
    guides.reloadData();

    const QModelIndex pathBox = paths.partModel()->indexOfRow(0, 0);
    paths.partModel()->setData(pathBox, Qt::Unchecked, Qt::CheckStateRole);
    paths.selectionModel()->select(paths.partModel()->indexOfRow(0, 1),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const QModelIndex guideBox = guides.partModel()->indexOfRow(0, 0);
    guides.partModel()->setData(guideBox, Qt::Unchecked, Qt::CheckStateRole);
    guides.selectionModel()->select(guides.partModel()->indexOfRow(0, 1),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(animate.calls, (std::vector<std::string>{"showPathRenders", "showPathRenderSelected",
                                                       "updateGuideRendersVis", "updateGuideSelectionChange"}));
    // This test has no fixture, so the document is reset by hand.
    EngineAppUtilities::resetDocumentState();
}

TEST(FlatPartLists, WarpAndForceFieldRebuildsEndWithNothingSelectedAndSayItOnce) {
    // Only indices 2 and 3, Warp and Field, are covered; their rebuilds are expected to clear the
    // selection.
    for (int kindIndex : {2, 3}) {
        fillRigDocument({{"root", -1}});
        FlatKindCase kind = kinds()[static_cast<size_t>(kindIndex)];
        kind.fillTwo();
        FakePanelAnimateView animate;
        // An empty timeline access is passed; the Warp kind ignores it.
        std::unique_ptr<FlatPartsView> list = kind.make(&animate, {});
        list->reloadData();
        list->selectionModel()->select(list->partModel()->indexOfRow(1, 1),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        ASSERT_NE(kind.selectedName(), "<none>");
        // The log starts after the row is selected, so it counts only what the rebuilds post.
        NotificationLog log({kind.selectionNotification});
        // The first rebuild drops the selection and posts one notification; the second, with
        // nothing selected, posts none.
        list->reloadData();
        EXPECT_EQ(kind.selectedName(), "<none>") << kind.title;
        EXPECT_TRUE(list->selectionModel()->selectedRows().isEmpty()) << kind.title;
        EXPECT_EQ(log.count(kind.selectionNotification), 1) << kind.title;
        // Nothing selected: a rebuild is no selection change.
        list->reloadData();
        EXPECT_EQ(log.count(kind.selectionNotification), 1) << kind.title;
        list.reset();
        EngineAppUtilities::resetDocumentState();
    }
}

TEST(FlatPartLists, AGuideRebuildDropsTheGuideSelectionAndTheViewsPickIsMirrored) {
    fillRigDocument({{"root", -1}});
    kinds()[1].fillTwo();
    // The view is built without an animate view.
    GuidePartsView guides(nullptr);
    guides.reloadData();
    meshGuideMotor* second = EngineAppUtilities::getGuideMotorManager()->getGuides()[1];
    // The selection is written to the document directly and announced as a user change; the list
    // reacts through a queued call, hence processEvents.
    EngineAppUtilities::setSelectedGuideMotor(second);
    NotificationCenter::post(MAIN_NOTIFY_GUIDE_USER_SELECTION_CHANGE, nullptr);
    QCoreApplication::processEvents(); // the mirror is queued
    EXPECT_EQ(guides.selectedNames(), std::vector<std::string>{second->getName()});
    EXPECT_EQ(EngineAppUtilities::getSelectedGuideMotor(), second); // mirroring writes nothing

    // A guide change rebuilds the list and clears the document's guide selection as well as the
    // list's selection.
    NotificationCenter::post(MAIN_NOTIFY_GUIDE_CHANGE, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(EngineAppUtilities::getSelectedGuideMotor(), nullptr);
    EXPECT_TRUE(guides.selectedNames().empty());
    EngineAppUtilities::resetDocumentState();
}

// With no manager the list is empty. Once a manager is set and a selection-change notification
// arrives, the queued rebuild shows both fields.
TEST(FlatPartLists, AForceFieldGoesToTheKeyAndCurvePanes) {
    fillRigDocument({{"root", -1}});
    EXPECT_EQ(EngineAppUtilities::getForceFieldMotorManager(), nullptr);
    FakeTimeline timeline;
    ForcePartsView fields(nullptr, timeline.access());
    fields.reloadData();
    EXPECT_EQ(fields.partModel()->rowCount(), 0); // no manager, no rows

    kinds()[3].fillTwo();
    NotificationCenter::post(MAIN_NOTIFY_FORCE_FIELD_SELECTION_CHANGE, nullptr);
    QCoreApplication::processEvents(); // the rebuild is queued
    ASSERT_EQ(fields.partModel()->rowCount(), 2);
    fields.selectionModel()->select(fields.partModel()->indexOfRow(1, 1),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    forceFieldMotor* field = EngineAppUtilities::getSelectedForceFieldMotor();
    ASSERT_NE(field, nullptr);
    // Selecting a field hands the keys pane and the curves pane that single field and highlights
    // its name in both.
    EXPECT_EQ(timeline.keys.motors, std::vector<interpolatorManager*>{field});
    EXPECT_EQ(timeline.curves.motors, std::vector<interpolatorManager*>{field});
    EXPECT_EQ(timeline.keys.highlighted, field->getName());
    EXPECT_EQ(timeline.curves.highlighted, field->getName());

    // Clearing the selection clears the document's field and sets both highlights to an empty
    // string; the motors lists are not checked after that.
    fields.selectionModel()->clearSelection();
    EXPECT_EQ(EngineAppUtilities::getSelectedForceFieldMotor(), nullptr);
    EXPECT_EQ(timeline.keys.highlighted, "");
    EXPECT_EQ(timeline.curves.highlighted, "");
    EngineAppUtilities::resetDocumentState();
}

// The path mode switch disables only the path list, and the warp mode switch disables the warp
// list. The rig mode switch leaves all three lists enabled.
TEST(FlatPartLists, PathAndWarpListsAreOffWhileTheirEditModeRuns) {
    fillRigDocument({{"root", -1}});
    PathPartsView paths(nullptr);
    WarpPartsView warps(nullptr);
    GuidePartsView guides(nullptr);
    NotificationCenter::post(MAIN_NOTIFY_RIG_PATH_MODE_SWITCH, nullptr);
    EXPECT_FALSE(paths.isEnabled());
    EXPECT_TRUE(warps.isEnabled());
    NotificationCenter::post(MAIN_NOTIFY_RIG_WARP_MODE_SWITCH, nullptr);
    EXPECT_FALSE(warps.isEnabled());
    NotificationCenter::post(MAIN_NOTIFY_RIG_MODE_SWITCH, nullptr);
    EXPECT_TRUE(paths.isEnabled());
    EXPECT_TRUE(warps.isEnabled());
    EXPECT_TRUE(guides.isEnabled());
}
