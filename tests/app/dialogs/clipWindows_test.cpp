// The clip manager, the frame-range window and the range input dialog over
// a document of two or three clips, with a key pane showing the current
// clip's motors as the editors do.
#include "app/dialogs/AnimClipManagerWindowController.h"
#include "app/dialogs/AnimFrameRangeWindowController.h"
#include "app/dialogs/RangeInputWindowController.h"

#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "app/timeline/KnotEditorHolderView.h"
#include "platform/ui/alertService.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"
#include "tests/EngineCore/document/documentFixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace EngineAppUtilities;

namespace {

// Clip names in stored order; rowOf relies on the table rows following this same order.
std::vector<std::string> clipNames() {
    std::vector<std::string> names;
    for (const meshAnimClip& clip : getAnimClips()) {
        names.push_back(clip.name);
    }
    return names;
}

class ClipWindowsTest : public ::testing::Test {
protected:
    // Clips "run" (two motors) and "walk" (five), "run" current; the
    // playback range is run's, 0 to 280.
    void SetUp() override {
        docfixture::fillState(4, 2, 3, 6, 2, 1, 4);
        // Run's playback range; the range window test reads it back as 0 to 280.
        setPlaybackRange(0, 280);
        resetAnimClips();
        ASSERT_TRUE(duplicateAnimClip("run"));
        // Dropping the first clip leaves the duplicated "run" as the only one, as the assert below
        // confirms.
        getAnimClips().erase(getAnimClips().begin());
        setCurrentClip("run");
        setDocumentText(docfixture::writeStateText());
        // Walk is made current before the five motors are added, so that they belong to walk, and
        // then run is switched back in.
        ASSERT_TRUE(createAnimClip("walk"));
        setCurrentClip("walk");
        docfixture::addBoneMotors(*getBonesMotorManager(), *getBoneComposition(), 5, 1, 3);
        ASSERT_TRUE(switchAnimClip("run", true));
        setCurrentClip("run");
        ASSERT_EQ(clipNames(), (std::vector<std::string>{"run", "walk"}));

        AnimClipManagerWindowController::MainWindowHooks hooks;
        // Counts the hook calls; returning true lets the clip change go ahead.
        hooks.stopAllRenders = [this] {
            ++stops;
            return true;
        };
        hooks.resumeAnimateDrawing = [this] { ++resumes; };
        clips.setMainWindowHooks(hooks);
        clips.window();
        // Counts the clear notifications. It is removed in TearDown before the document is reset,
        // so no callback can reach a fixture that is gone.
        NotificationCenter::addObserver(this, MAIN_NOTIFY_ANIM_CLEAR_INTERPS,
                                        [this](const NotificationCenter::Notification&) { ++clearInterps; });
    }
    void TearDown() override {
        NotificationCenter::removeObservers(this);
        resetDocumentState();
    }

    int rowOf(const std::string& name) const {
        const std::vector<std::string> names = clipNames();
        // Gives the number of names when the name is absent, which the delete test uses to show
        // that the clip is gone.
        return static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
    }
    // Compares pointers with the bone motors of the clip that is current now.
    static bool inCurrentClip(const interpolatorManager* motor) {
        for (const auto& candidate : getBonesMotorManager()->getMotors()) {
            if (candidate.get() == motor) {
                return true;
            }
        }
        return false;
    }

    // Scripted alerts record every prompt and answer prompts from promptReplies in order.
    ScopedScriptedAlerts alerts;
    AnimClipManagerWindowController clips;
    int stops = 0;
    int resumes = 0;
    int clearInterps = 0;
};

} // namespace

TEST_F(ClipWindowsTest, DeletingTheCurrentClipShowsTheFirstAndAnotherReturnsToTheCurrent) {
    ASSERT_TRUE(createAnimClip("jump"));
    setCurrentClip("jump");
    setDocumentText(docfixture::writeStateText());
    // current clip, clip to delete, clip shown afterwards
    struct Case {
        const char* current;
        const char* deleted;
        const char* shown;
    };
    // Deleting walk while jump is current keeps jump; deleting the current jump shows the first
    // clip, run.
    for (const Case& c : {Case{"jump", "walk", "jump"}, Case{"jump", "jump", "run"}}) {
        ASSERT_TRUE(switchAnimClip(c.current, true));
        setCurrentClip(c.current);
        // A checkpoint made before the delete, so the size of zero afterwards shows that deleting
        // emptied the undo stack.
        addUndoCheckpoint(2, true, true);
        clips.reloadData();
        clips.selectRow(rowOf(c.deleted));
        EXPECT_TRUE(clips.deleteDidEnd()) << c.deleted;
        EXPECT_EQ(getCurrentClipName(), c.shown) << c.deleted;
        EXPECT_EQ(rowOf(c.deleted), static_cast<int>(getAnimClips().size())) << c.deleted;
        // Clip changes cannot be undone.
        EXPECT_EQ(getUndoStackSize(2), 0u) << c.deleted;
    }
    EXPECT_EQ(clipNames(), (std::vector<std::string>{"run"}));
    // Two deletes, each stopping renders, resuming and posting one clear.
    EXPECT_EQ(stops, 2);
    EXPECT_EQ(resumes, 2);
    EXPECT_EQ(clearInterps, 2);
    // One clip left: a selected row offers Load and Duplicate, not Delete.
    clips.reloadData();
    clips.selectRow(0);
    EXPECT_TRUE(clips.loadBtn->isEnabled());
    EXPECT_TRUE(clips.duplicateBtn->isEnabled());
    EXPECT_FALSE(clips.deleteBtn->isEnabled());
}

TEST_F(ClipWindowsTest, ADuplicateWithAUsedNameLeavesTheShownMotorsInTheDocument) {
    KnotEditorHolderView pane(nullptr);
    // The pane holds a raw pointer to one of run's motors.
    interpolatorManager* shown = getBonesMotorManager()->getMotors().front().get();
    ASSERT_TRUE(pane.addInterpolateManager(shown));
    pane.createEditorViews();

    clips.reloadData();
    clips.selectRow(rowOf("walk"));
    // "run" is already used, so the duplicate is refused: run stays current, the pane keeps its
    // motor and no clear is posted.
    alerts->promptReplies.push_back({0, "run"});
    clips.duplicateClick();
    ASSERT_EQ(alerts->prompts.size(), 1u);
    EXPECT_EQ(alerts->prompts.back().messageText, "Enter name of duplicated animation clip:");
    EXPECT_EQ(getCurrentClipName(), "run");
    EXPECT_TRUE(inCurrentClip(shown));
    // The pane still shows a motor of the current clip.
    EXPECT_EQ(pane.getInterpolateManagers(), (std::vector<interpolatorManager*>{shown}));
    EXPECT_EQ(getBonesMotorManager()->getMotors().size(), 2u);
    EXPECT_EQ(clipNames(), (std::vector<std::string>{"run", "walk"}));
    EXPECT_EQ(clearInterps, 0);

    // A new name copies walk's motors into the new clip, and the pane lets go.
    EXPECT_TRUE(clips.duplicateDidEnd("walk2"));
    EXPECT_EQ(getCurrentClipName(), "walk2");
    EXPECT_EQ(getBonesMotorManager()->getMotors().size(), 5u);
    EXPECT_EQ(clipNames(), (std::vector<std::string>{"run", "walk", "walk2"}));
    EXPECT_TRUE(pane.getInterpolateManagers().empty());
}

TEST_F(ClipWindowsTest, CreateProposesAFreeNameAndRefusesAUsedOne) {
    // The reply "walk" is taken, so nothing is created and run stays current.
    alerts->promptReplies.push_back({0, "walk"});
    clips.createClick();
    ASSERT_EQ(alerts->prompts.size(), 1u);
    EXPECT_EQ(alerts->prompts.back().messageText, "Enter name of new animation clip:");
    EXPECT_EQ(alerts->prompts.back().proposedValue, "default0");
    EXPECT_EQ(clipNames(), (std::vector<std::string>{"run", "walk"}));
    EXPECT_EQ(getCurrentClipName(), "run");

    // A new clip becomes current and starts with no motors.
    EXPECT_TRUE(clips.createDidEnd("jump"));
    EXPECT_EQ(getCurrentClipName(), "jump");
    EXPECT_TRUE(getBonesMotorManager()->getMotors().empty());
}

TEST_F(ClipWindowsTest, EscapeEndsTheClipSheetAsCancelDoes) {
    QWidget parent;
    parent.show();
    // The parent is shown so that the sheet can run over it; Escape ends the sheet, clears the
    // selection and disables Load.
    clips.beginClipManagerSheet(&parent);
    clips.selectRow(0);
    ASSERT_TRUE(clips.isSheetRunning());
    QTest::keyClick(clips.window(), Qt::Key_Escape);
    EXPECT_FALSE(clips.isSheetRunning());
    EXPECT_EQ(clips.selectedRow(), -1);
    EXPECT_FALSE(clips.loadBtn->isEnabled());
}

TEST_F(ClipWindowsTest, StoredFrameRangesAreBroughtIntoTheirClipsRange) {
    AnimFrameRangeWindowController ranges;
    ranges.window();
    ranges.reloadData();
    ASSERT_EQ(ranges.getFrameRangeMap().at("run"), (std::pair<int, int>(0, 280)));
    struct Case {
        const char* start;
        const char* end;
        std::pair<int, int> shown;
    };
    // Starting from run's 0 to 280: an end of 500 is cut to 280; a start of 300 or of "abc"
    // becomes 0; the reversed pair 40, 20 lies inside the range and is kept as typed.
    for (const Case& c : {Case{"0", "500", {0, 280}}, Case{"300", "100", {0, 100}}, Case{"abc", "12", {0, 12}},
                          Case{"40", "20", {40, 20}}}) {
        ranges.setObjectValue(c.start, AnimFrameRangeWindowController::kStartColumn, rowOf("run"));
        ranges.setObjectValue(c.end, AnimFrameRangeWindowController::kEndColumn, rowOf("run"));
        ranges.reloadData();
        EXPECT_EQ(ranges.getFrameRangeMap().at("run"), c.shown) << c.start << " " << c.end;
        // The table cell shows the stored end, not the typed text.
        EXPECT_EQ(ranges.objectValue(AnimFrameRangeWindowController::kEndColumn, rowOf("run")),
                  QString::number(c.shown.second));
    }
    ranges.clearRangeMap();
    EXPECT_TRUE(ranges.getFrameRangeMap().empty());
}

TEST_F(ClipWindowsTest, RangeInputGivesOneOnlyAfterOkAndFramesInsideThePlaybackRange) {
    setPlaybackRange(10, 100);
    RangeInputWindowController range;
    // Done reads 0 until OK. On OK, -20 and 500 are brought into the playback range 10 to 100,
    // while getEndVal reads the field as typed, 40.
    range.prepareWithRange(10, 100);
    EXPECT_EQ(range.getDoneVal(), 0);
    range.startText->setText("-20");
    range.endText->setText("500");
    range.okClick();
    EXPECT_EQ(range.getDoneVal(), 1);
    EXPECT_EQ(range.getStart(), 10);
    EXPECT_EQ(range.getEnd(), 100);
    range.endText->setText("40");
    EXPECT_EQ(range.getEndVal(), 40.f);

    // Escape after an earlier OK answers Cancel, not the remembered OK.
    range.window()->show();
    QTest::keyClick(range.window(), Qt::Key_Escape);
    EXPECT_EQ(range.getDoneVal(), 0);
    EXPECT_FALSE(range.window()->isVisible());
    range.okClick();
    // OK followed by Cancel also ends at 0.
    range.cancelClick();
    EXPECT_EQ(range.getDoneVal(), 0);
}
