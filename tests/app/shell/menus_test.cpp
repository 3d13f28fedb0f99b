// The main window's View, Rig, Animate and Tools menus: the one enabling rule
// over main mode, rig sub-mode, rig mode, playback and allow_menus; shortcuts
// that obey it; and the Animate menu's actions on a small document.

#include "EngineCore/document/keyClipboards.h"
#include "EngineCore/motors/bone/forwardBoneMotor.h"
#include "EngineCore/motors/bone/meshBoneUtil_motors.h"
#include "EngineCore/motors/bone/soundMotor.h"
#include "app/shell/AnimateWindowInterfaces.h"
#include "app/shell/UtilityWindowFactories.h"
#include "tests/EngineCore/document/keyRows.h"
#include "tests/app/shell/shellFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QStatusBar>

#include <atomic>
#include <cctype>
#include <chrono>
#include <map>
#include <thread>

namespace {

// The transport as the shell reaches it: by its slots.
class SlotTransport : public QWidget, public PlaybackViewInterface {
    Q_OBJECT

public:
    // Carries the same name as the key under which MenuTest::SetUp registers its factory with
    // ShellViewFactories.
    SlotTransport() { setObjectName("PlaybackView"); }
    QWidget* viewWidget() override { return this; }
    // Writes both its own frame and the engine's current frame, so a key-frame jump can be checked
    // through either one; the next/previous key-frame test expects both to end on the same frame.
    void setTime(int frame) override {
        frame_ = frame;
        EngineAppUtilities::setCurrentFrame(frame);
    }
    int time() const override { return frame_; }
    void enableUI(bool) override {}
    // One label per slot call, in call order, so a test can compare the whole sequence of
    // transport buttons that menu items and shortcuts pressed.
    std::vector<std::string> clicks;

public slots:
    // The shell reaches these by slot, so each one only appends its label: forward, backward,
    // play, start (back skip) and end (forward skip).
    void forwardClick() { clicks.push_back("forward"); }
    void backwardClick() { clicks.push_back("backward"); }
    void playClick() { clicks.push_back("play"); }
    void backSkipClick() { clicks.push_back("start"); }
    void forwardSkipClick() { clicks.push_back("end"); }

private:
    int frame_ = 0;
};

// Counts initControls calls; the guide canvas test expects exactly one after a single trigger of
// the Draw Guides item.
class FakeGuideCanvas : public WindowController, public GuideCanvasWindowInterface {
public:
    FakeGuideCanvas() : WindowController("GuideCanvasDialog") {}
    void initControls() override { ++inits; }
    int inits = 0;
};

class FakeMotionEnhanceDialog : public WindowController, public MotionEnhanceDialogInterface {
public:
    FakeMotionEnhanceDialog() : WindowController("MotionEnhanceDialog") {}
    // Records only the motor's name, in a static list, because the dialog is built by the factory
    // and the test never holds this instance.
    void setForwardMotor(std::shared_ptr<forwardBoneMotor> motor) override { opened.push_back(motor->getName()); }
    void runModal() override {}
    // Shared by every instance and kept between tests, which is why SetUp clears it before each
    // launch.
    static std::vector<std::string> opened;
};
std::vector<std::string> FakeMotionEnhanceDialog::opened;

// Answers with the test's range and done value.
class FakeRangeInput : public WindowController, public RangeInputWindowInterface {
public:
    // Registered in place of the range dialog: it records what the shell asked for and answers
    // with whatever the test put in doneVal, start and end.
    FakeRangeInput() : WindowController("RangeInputWindowController") {}
    void prepareWithRange(int startFrame, int endFrame) override { prepared = {startFrame, endFrame}; }
    void setTitle(const char* text) override { title = text; }
    void runModal() override { ++runs; }
    // With doneVal left at 0 the removal test sees the shell do nothing; set to 1 it makes the
    // shell act on the start and end values, for example 5 to 25.
    int getDoneVal() const override { return doneVal; }
    float getStartVal() const override { return start; }
    float getEndVal() const override { return end; }
    // Stays at -1, -1 until prepareWithRange is called, so an equality check against the playback
    // range also proves the call happened.
    std::pair<int, int> prepared{-1, -1};
    std::string title;
    int runs = 0;
    int doneVal = 0;
    float start = 0.f;
    float end = 0.f;
};

// Stands in for the bone tracking dialog; prepared shows the frame range it was given and runs
// counts how often it was shown modally.
class FakeTrackBone : public WindowController, public TrackBoneWindowInterface {
public:
    FakeTrackBone() : WindowController("TrackBoneDialog") {}
    void prepareData(int startFrame, int endFrame) override { prepared = {startFrame, endFrame}; }
    void runModal() override { ++runs; }
    std::pair<int, int> prepared{-1, -1};
    int runs = 0;
};

// Launches the shell with fake views and utility windows, and offers short accessors to them plus
// helpers that build a small animate-mode document.
class MenuTest : public ShellTest {
protected:
    // Every factory is registered before launch() so that whatever the launch builds under these
    // names comes from the fakes rather than real dialogs.
    void SetUp() override {
        ShellTest::SetUp();
        ShellViewFactories::registerFactory("PlaybackView", [](MainWindowController&) { return new SlotTransport; });
        UtilityWindowFactories::registerFactory("GuideCanvasDialog",
                                                [] { return std::make_unique<FakeGuideCanvas>(); });
        UtilityWindowFactories::registerFactory("MotionEnhanceDialog",
                                                [] { return std::make_unique<FakeMotionEnhanceDialog>(); });
        UtilityWindowFactories::registerFactory("RangeInputWindowController",
                                                [] { return std::make_unique<FakeRangeInput>(); });
        UtilityWindowFactories::registerFactory("TrackBoneDialog", [] { return std::make_unique<FakeTrackBone>(); });
        // The static list outlives each test, so it is emptied here before anything can open the
        // dialog.
        FakeMotionEnhanceDialog::opened.clear();
        launch();
        splash()->window()->hide();
        // The enabling cases show that with allow_menus off nearly every item is disabled, so
        // every test starts with menus allowed.
        window().setAllowMenus(true);
    }

    // Utility window factories are removed after the base teardown so that later suites
    // registering the same names start from an empty slot.
    void TearDown() override {
        ShellTest::TearDown();
        UtilityWindowFactories::unregisterFactory("GuideCanvasDialog");
        UtilityWindowFactories::unregisterFactory("MotionEnhanceDialog");
        UtilityWindowFactories::unregisterFactory("RangeInputWindowController");
        UtilityWindowFactories::unregisterFactory("TrackBoneDialog");
    }

    // These static_casts assume the window's views were made by the fake factories; nothing checks
    // the type.
    FakeTimelineView& timeline() { return *static_cast<FakeTimelineView*>(window().getTimelineView()); }
    FakeKeyPane& keys() { return timeline().keys; }
    SlotTransport& transport() { return *static_cast<SlotTransport*>(window().getPlaybackView()); }
    // Looks an action up by its selector-like name, such as "myUndo:"; the enabling test asserts
    // it is not null before using it.
    QAction* item(const char* action) { return window().menuAction(action); }
    FakeRigView& rigView() { return *static_cast<FakeRigView*>(window().getBoneRenderView()); }

    // The animate mode on a rig of `bones` bones ("bone_0" ... , bone i under
    // bone (i - 1) / 2) with one region and no motor.
    void enterAnimateMode(int bones = 3) {
        keyrows::freshState(bones);
        // The 0 to 100 range is what the range input and bone tracking windows are later expected
        // to be prepared with.
        EngineAppUtilities::setPlaybackRange(0, 100);
        window().switchMainMode(2);
        // 100 is the value the enabling cases treat as the plain animate bone mode; 101, 103, 104
        // and 107 stand for the other sub-modes used below.
        animateView().rigMode = 100;
    }

    // Maps each index to a bone from getAllBones, creates a motor of the named type on those
    // bones, and returns the manager's last motor, taken to be the one just made; the error text
    // is not read.
    meshBonesMotor* addMotor(const char* type, const std::vector<int>& boneIndices) {
        std::vector<meshBone*> bones;
        for (int index : boneIndices) {
            bones.push_back(EngineAppUtilities::getBoneComposition()->getAllBones()[static_cast<size_t>(index)]);
        }
        std::string error;
        meshBonesMotorManager* manager = EngineAppUtilities::getBonesMotorManager();
        meshBoneUtil::createBoneMotor(manager, type, bones, error, 0.f);
        return manager->getMotors().back().get();
    }
};

// ---- The enabling rule -------------------------------------------------------------------------

struct EnablingCase {
    const char* name;
    int mainMode;
    int boneEditMode;
    int rigMode;
    bool playing;
    bool allowMenus;
    // Only the items named here are checked for a case; any item left out is free to take either
    // state.
    std::map<std::string, bool> expected;
};

class MenuEnablingTest : public MenuTest, public ::testing::WithParamInterface<EnablingCase> {};

// Everything except the five rule inputs is set up so that items could be enabled: a rig, a
// project folder, undo and redo at any level, and a key pane with a selection and a clipboard.
// Whatever is disabled is therefore disabled by the rule alone.
TEST_P(MenuEnablingTest, ItemsFollowModesPlaybackAndAllowMenus) {
    const EnablingCase& c = GetParam();
    installRigWithRootAndRegion();
    EngineAppUtilities::setProjectFolder(dir.path().toStdString());
    // Undo and redo report true for every level, so when Undo shows disabled it is the mode or
    // playback that turned it off.
    services->undoable = [](int) { return true; };
    services->redoable = [](int) { return true; };
    // A selection and a clipboard let the copy, paste and remove knot items be enabled whenever
    // the rule allows them.
    keys().hasSelection = keys().hasClipboard = true;
    // The main mode is switched before the sub-modes are set, so anything switchMainMode resets is
    // overwritten by the case's own values before validation.
    window().switchMainMode(c.mainMode);
    EngineAppUtilities::setBoneEditMode(c.boneEditMode);
    animateView().rigMode = c.rigMode;
    animateView().shouldPlayback = c.playing;
    window().setAllowMenus(c.allowMenus);
    window().validateMenuItems();
    for (const auto& [action, enabled] : c.expected) {
        ASSERT_NE(item(action.c_str()), nullptr) << action;
        EXPECT_EQ(item(action.c_str())->isEnabled(), enabled) << c.name << ": " << action;
        // The stored enabled state and a fresh validateMenuItem answer must agree, so the bulk
        // pass and a per-item query follow the same rule.
        EXPECT_EQ(window().validateMenuItem(item(action.c_str())), enabled) << c.name << ": " << action;
    }
}

// Mesh mode: editing, saving, zoom and mode switching stay on, the animate, rig and tools items
// are off, Children Select stays on, and terminate is always on.
const std::map<std::string, bool> kMeshMode = {
    {"myUndo:", true},          {"myRedo:", true},
    {"saveDocument:", true},    {"myModeAnimate:", true},
    {"myViewMenuZoomIn:", true},
    {"myAnimMenuPlayStepForward:", false},  {"myAnimMenuCopyKnots:", false},
    {"myRigMenuNudgeLeft:", false},         {"myRigMenuSwitchRegion:", false},
    {"myAnimGuideCanvas:", false},          {"myAnimMenuChildrenSelect:", true},
    {"myAnimMotionEnhanceMotor:", false},   {"myToolsMenuMeshImagerPacker:", false},
    {"terminate:", true},
};

// Each case lists its fields in this order: name, main mode, bone edit mode, rig mode, playing,
// allow menus. For example, "animate path edit" (rig mode 104) disables Undo but keeps Redo, while
// "animate playing" disables stepping but keeps Play/Stop and the jumps.
INSTANTIATE_TEST_SUITE_P(
    Menus, MenuEnablingTest,
    ::testing::Values(
        EnablingCase{"mesh mode", 0, 1, 100, false, true, kMeshMode},
        EnablingCase{"rig regions", 1, 1, 100, false, true,
                     {{"myUndo:", true},
                      {"openDocument:", true},
                      {"myRigMenuSwitchRegion:", true},
                      {"myRigMenuSwitchBone:", true},
                      // The Test segment waits for MAIN_NOTIFY_TEST_AVAILABLE.
                      {"myRigMenuSwitchTest:", false},
                      {"myAnimMenuPlayStepForward:", false},
                      {"myAnimMenuJumpNextKeyFrame:", false},
                      {"myAnimGuideCanvas:", false}}},
        EnablingCase{"rig test", 1, 3, 100, false, true,
                     {{"myUndo:", false},
                      {"myRedo:", false},
                      {"openDocument:", false},
                      {"saveDocument:", false},
                      {"newDocument:", true}}},
        EnablingCase{"animate bone mode", 2, 1, 100, false, true,
                     {{"myUndo:", true},
                      {"myRedo:", true},
                      {"saveDocument:", true},
                      {"myModeMeshing:", true},
                      {"myViewMenuZoomIn:", true},
                      {"myAnimMenuPlayStepForward:", true},
                      {"myAnimMenuPlayStepPlayStop:", true},
                      {"myAnimMenuJumpNextKeyFrame:", true},
                      {"myAnimMenuCopyKnots:", true},
                      {"myAnimMenuPasteKnots:", true},
                      {"myAnimMenuRemoveSelectedKnots:", true},
                      {"myRigMenuNudgeLeft:", true},
                      {"myAnimGuideCanvas:", true},
                      {"myAnimMotionEnhanceMotor:", true},
                      {"myRigMenuTransform:", false},
                      {"myRigMenuSwitchRegion:", false},
                      // Not built into the program: the items are off.
                      {"myAnimMenuLoopAnalysis:", false},
                      {"myAnimAnchorPoint:", false},
                      {"myToolsMenuAnimateSpriteDimensions:", false}}},
        EnablingCase{"animate path edit", 2, 1, 104, false, true,
                     {{"myUndo:", false},
                      {"myRedo:", true},
                      {"openDocument:", false},
                      {"myModeMeshing:", false},
                      {"myModeAnimate:", false},
                      {"myRigMenuNudgeLeft:", false},
                      {"myAnimMenuPlayStepForward:", true}}},
        EnablingCase{"animate deform edit", 2, 1, 101, false, true,
                     {{"myUndo:", false}, {"myRedo:", false}, {"newDocument:", false}, {"myModeRig:", false}}},
        EnablingCase{"animate playing", 2, 1, 100, true, true,
                     {{"myUndo:", false},
                      {"myRedo:", false},
                      {"myAnimMenuPlayStepForward:", false},
                      {"myAnimMenuPlayStepBackward:", false},
                      {"myAnimMenuPlayStepPlayStop:", true},
                      {"myAnimMenuJumpStart:", true},
                      {"myAnimMenuJumpEnd:", true},
                      {"myAnimMenuCopyKnots:", true},
                      {"myAnimMenuRemoveSelectedKnots:", false},
                      {"myAnimGuideCanvas:", false},
                      {"myAnimMenuMouseRecord:", true},
                      {"myAnimMotionEnhanceMotor:", false}}},
        EnablingCase{"allow_menus off", 2, 1, 100, false, false,
                     {{"myUndo:", false},
                      {"myViewMenuZoomIn:", false},
                      {"myAnimMenuChildrenSelect:", false},
                      {"myAnimMenuPreview:", false},
                      {"showPreferences:", false},
                      {"aboutAction:", false},
                      {"myAnimMenuPlayStepPlayStop:", false},
                      // Quitting is the application's, not the main window's.
                      {"terminate:", true}}}),
    [](const ::testing::TestParamInfo<EnablingCase>& info) {
        // gtest parameter names may hold only letters, digits and underscores, so every other
        // character becomes '_': "allow_menus off" becomes "allow_menus_off". The cast to unsigned
        // char is needed because std::isalnum is undefined for negative values other than EOF.
        std::string name = info.param.name;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) {
                ch = '_';
            }
        }
        return name;
    });

// Counting from &File at 0, Animate is the sixth title, which is why its menu is read at index 5.
TEST_F(MenuTest, TheFourMenusComeAfterModeWithTheirItemsInOrder) {
    QStringList titles;
    for (QAction* menu : window().menuBar()->actions()) {
        titles << menu->text();
    }
    EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "&Mode", "View", "Rig", "Animate", "Tools", "&Help"}));
    QMenu* animate = window().menuBar()->actions()[5]->menu();
    QStringList items;
    for (QAction* entry : animate->actions()) {
        if (!entry->isSeparator()) {
            items << entry->text();
        }
    }
    // Separators are skipped, so 34 counts only real entries, from Step Forward through the Motion
    // Enhance submenu.
    EXPECT_EQ(items.size(), 34);
    EXPECT_EQ(items.front(), "Step Forward");
    EXPECT_EQ(items.back(), "Motion Enhance");
    QStringList enhance;
    // The order of this list matters: MotionEnhanceTest picks entries by index, and expects index
    // 0 to be Physics Motion and index 1 Amplify Delta Motion.
    for (QAction* entry : window().getMenuMotionEnhanceList()) {
        enhance << entry->text();
    }
    EXPECT_EQ(enhance, (QStringList{"Physics Motion", "Amplify Delta Motion", "Amplify Average Motion"}));
    // Outside the animate mode the submenu has nothing to offer.
    EXPECT_FALSE(animate->actions().back()->isEnabled());
    EXPECT_EQ(item("myAnimMenuCopyKnots:")->shortcut(), QKeySequence("Ctrl+Alt+C"));
    // The delegate's named item and the window's action lookup must return the same QAction, not a
    // copy of it.
    EXPECT_EQ(delegate->menuItem("animateAnimGuideCanvasItem"), item("myAnimGuideCanvas:"));
}

// In mesh mode the Animate item waits until a rig exists, while Rig is available at once.
// Sub-modes 101, 104 and 107 then disable all three mode items, whatever the main mode is.
TEST_F(MenuTest, AnimateModeItemWaitsForARigAndEditSubModesLockEveryModeItem) {
    window().switchMainMode(0);
    window().validateMenuItems();
    EXPECT_FALSE(item("myModeAnimate:")->isEnabled());
    EXPECT_TRUE(item("myModeRig:")->isEnabled());
    installRigWithRootAndRegion();
    window().validateMenuItems();
    EXPECT_TRUE(item("myModeAnimate:")->isEnabled());
    for (int editMode : {101, 104, 107}) {
        animateView().rigMode = editMode;
        window().validateMenuItems();
        for (const char* action : {"myModeMeshing:", "myModeRig:", "myModeAnimate:"}) {
            EXPECT_FALSE(item(action)->isEnabled()) << editMode << " " << action;
        }
    }
}

// Cycling through 1, 2 and 0 means every item gets both checked and cleared, and in each mode
// exactly one item carries the mark.
TEST_F(MenuTest, ModeCheckMarksFollowTheMainMode) {
    installRigWithRootAndRegion();
    for (int mode : {1, 2, 0}) {
        window().switchMainMode(mode);
        EXPECT_EQ(item("myModeMeshing:")->isChecked(), mode == 0);
        EXPECT_EQ(item("myModeRig:")->isChecked(), mode == 1);
        EXPECT_EQ(item("myModeAnimate:")->isChecked(), mode == 2);
    }
}

// Switch Test stays off until the test segment is announced; the short wait gives the event loop a
// turn to handle the notification before the item is checked again.
TEST_F(MenuTest, RigTestFollowsTheTestSegmentAndTheSwitchItemsMoveTheControl) {
    window().switchMainMode(1);
    window().validateMenuItems();
    EXPECT_FALSE(item("myRigMenuSwitchTest:")->isEnabled());
    NotificationCenter::post(MAIN_NOTIFY_TEST_AVAILABLE, nullptr);
    QTest::qWait(10);
    EXPECT_TRUE(item("myRigMenuSwitchTest:")->isEnabled());

    // The menu item and the segment control must agree: after Switch Bone, segment id 1 is
    // checked, the Bone item is checked and the Region item is not.
    item("myRigMenuSwitchBone:")->trigger();
    QTest::qWait(10);
    EXPECT_EQ(window().getBoneModeSegmentControl()->checkedId(), 1);
    EXPECT_TRUE(item("myRigMenuSwitchBone:")->isChecked());
    EXPECT_FALSE(item("myRigMenuSwitchRegion:")->isChecked());
}

// ---- Shortcuts ---------------------------------------------------------------------------------

TEST_F(MenuTest, AShortcutOfADisabledActionDoesNothing) {
    // Shortcuts are only delivered to an active, shown window, so the test shows it and waits for
    // activation before any key press.
    enterAnimateMode();
    window().show();
    QApplication::setActiveWindow(&window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    keys().hasSelection = true;

    // Ctrl+Alt+C is the Copy Knots shortcut checked in the menu order test. It copies once in
    // animate mode and does nothing in rig mode, so the count stays at 1.
    QTest::keyClick(&window(), Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(keys().copyRequests, 1);
    window().switchMainMode(1);
    QTest::keyClick(&window(), Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(keys().copyRequests, 1);

    // The playback flag changes without any notification: the key still
    // meets the state of its moment, both ways.
    window().switchMainMode(2);
    // Menus are validated before the playback flag flips, so the stored enabled state is stale.
    // The period key still blocks Step Forward while playing and lets it through once playback
    // stops.
    window().validateMenuItems();
    animateView().shouldPlayback = true;
    QTest::keyClick(&window(), Qt::Key_Period);
    EXPECT_TRUE(transport().clicks.empty());
    window().validateMenuItems();
    animateView().shouldPlayback = false;
    QTest::keyClick(&window(), Qt::Key_Period);
    EXPECT_EQ(transport().clicks, (std::vector<std::string>{"forward"}));
}

// In mesh mode, forcing the action enabled and triggering it still makes no copy request, because
// the handler checks the rule again when it runs.
TEST_F(MenuTest, TriggeringADisabledItemDoesNothing) {
    window().switchMainMode(0);
    keys().hasSelection = true;
    // A trigger that reaches the item despite its state (a stale shortcut).
    item("myAnimMenuCopyKnots:")->setEnabled(true);
    item("myAnimMenuCopyKnots:")->trigger();
    EXPECT_EQ(keys().copyRequests, 0);
}

// ---- Playing and baking from another thread -------------------------------------------------------

TEST_F(MenuTest, NotificationsFromAWorkerToggleTheControlsOnTheGuiThread) {
    // Both the start and the end of playback are posted from a short-lived thread. Right after
    // join nothing has changed: no playback worker and the key pane still enabled. Only after the
    // event loop runs do the items, the key pane and the export button switch.
    enterAnimateMode();
    window().validateMenuItems();
    ASSERT_TRUE(item("myAnimMenuPlayStepForward:")->isEnabled());

    animateView().shouldPlayback = true;
    std::thread([] { NotificationCenter::post(MAIN_NOTIFY_ANIM_START_PLAYING, nullptr); }).join();
    // The worker is gone and nothing has changed yet: the change is queued
    // for the GUI thread's event loop.
    EXPECT_EQ(window().playbackWorkerCount(), 0);
    EXPECT_TRUE(keys().isEnabled());
    QTest::qWait(20);
    EXPECT_EQ(window().playbackWorkerCount(), 1);
    EXPECT_FALSE(item("myAnimMenuPlayStepForward:")->isEnabled());
    EXPECT_TRUE(item("myAnimMenuPlayStepPlayStop:")->isEnabled());
    EXPECT_FALSE(keys().isEnabled());
    EXPECT_FALSE(window().getExportButton()->isEnabled());

    animateView().shouldPlayback = false;
    std::thread([] { NotificationCenter::post(MAIN_NOTIFY_ANIM_END_PLAYING, nullptr); }).join();
    // The end notification is still queued at this point, so the key pane stays disabled until the
    // wait below.
    EXPECT_FALSE(keys().isEnabled());
    QTest::qWait(20);
    EXPECT_TRUE(item("myAnimMenuPlayStepForward:")->isEnabled());
    EXPECT_TRUE(keys().isEnabled());
    EXPECT_TRUE(window().getExportButton()->isEnabled());
}

// ---- Animate actions ------------------------------------------------------------------------------

TEST_F(MenuTest, NextAndPreviousKeyFrameMoveTheTransport) {
    // With keys at 0, 10 and 20 and the transport at 5: Next goes to 10, then 20; Previous twice
    // goes to 10, then 0.
    enterAnimateMode();
    keyrows::addMotor(0, {0, 10, 20});
    transport().setTime(5);
    item("myAnimMenuJumpNextKeyFrame:")->trigger();
    EXPECT_EQ(transport().time(), 10);
    item("myAnimMenuJumpNextKeyFrame:")->trigger();
    EXPECT_EQ(transport().time(), 20);
    item("myAnimMenuJumpPrevKeyFrame:")->trigger();
    item("myAnimMenuJumpPrevKeyFrame:")->trigger();
    EXPECT_EQ(transport().time(), 0);
    EXPECT_EQ(EngineAppUtilities::getCurrentFrame(), 0);
}

// Each transport item presses exactly one transport slot, and the clicks arrive in the order the
// items were triggered.
TEST_F(MenuTest, TransportItemsRunTheTransportsOwnButtons) {
    enterAnimateMode();
    for (const char* action : {"myAnimMenuPlayStepForward:", "myAnimMenuPlayStepBackward:",
                               "myAnimMenuPlayStepPlayStop:", "myAnimMenuJumpStart:", "myAnimMenuJumpEnd:"}) {
        item(action)->trigger();
    }
    EXPECT_EQ(transport().clicks, (std::vector<std::string>{"forward", "backward", "play", "start", "end"}));
}

// Each of the five key pane items produces exactly one request of its own kind and none of
// another's.
TEST_F(MenuTest, KeyPaneItemsReachTheKeyPane) {
    enterAnimateMode();
    keys().hasSelection = keys().hasClipboard = true;
    window().validateMenuItems();
    for (const char* action : {"myAnimMenuCopyKnots:", "myAnimMenuCutKnots:", "myAnimMenuPasteKnots:",
                               "myAnimMenuKnotsSelectCurTime:", "myAnimMenuRemoveSelectedKnots:"}) {
        item(action)->trigger();
    }
    EXPECT_EQ(keys().copyRequests, 1);
    EXPECT_EQ(keys().cutRequests, 1);
    EXPECT_EQ(keys().pasteRequests, 1);
    EXPECT_EQ(keys().selectAtFrameRequests, 1);
    EXPECT_EQ(keys().removeRequests, 1);
}

// Frame 12 is a key only of the first motor (keys 0 and 12); the second has keys at 3 and 9. So
// only the first motor is added to both the key pane and the curve pane, and it is highlighted in
// both.
TEST_F(MenuTest, AddingEveryKeyedMotorShowsItInBothPanes) {
    enterAnimateMode();
    meshBonesMotor* keyed = keyrows::addMotor(0, {0, 12});
    keyrows::addMotor(1, {3, 9});
    EngineAppUtilities::setCurrentFrame(12);
    item("myAnimMenuAddCurKeyFrameKnots:")->trigger();
    for (FakeKeyPane* pane : {&timeline().keys, &timeline().curves}) {
        EXPECT_EQ(pane->motors, (std::vector<interpolatorManager*>{keyed}));
        EXPECT_EQ(pane->highlighted, keyed->getName());
    }
}

// In rig mode 103 copying logs nothing and leaves the copy buffer empty. In mode 100 it fills the
// buffer and logs how many values it copied, for example "Copied 4 motor vals" if four values were
// copied.
TEST_F(MenuTest, CopyingMotorValuesInPathModeDoesNothing) {
    enterAnimateMode();
    EngineAppUtilities::setSelectedBoneMotor(keyrows::addMotor(0, {0, 10}));
    EngineAppUtilities::setCurrentFrame(5);
    animateView().rigMode = 103;
    window().myAnimMenuCopySelectedMotor();
    EXPECT_TRUE(animateView().logMessages.empty());
    EXPECT_TRUE(EngineAppUtilities::getCopiedMotorValues().empty());

    animateView().rigMode = 100;
    window().myAnimMenuCopySelectedMotor();
    const size_t copied = EngineAppUtilities::getCopiedMotorValues().size();
    ASSERT_GT(copied, 0u);
    EXPECT_EQ(animateView().logMessages,
              (std::vector<std::string>{"Copied " + std::to_string(copied) + " motor vals"}));
}

// The buffer holds values copied from a motor, but no motor is selected, so the paste reports 0.
// No level-2 undo checkpoint is recorded, yet one recompute is still requested.
TEST_F(MenuTest, PastingMotorValuesWithoutAMotorShowsZeroAndRecordsNoCheckpoint) {
    enterAnimateMode();
    EngineAppUtilities::fillGlobalCopyMotorValues(keyrows::addMotor(0, {0, 10}), 5.f);
    EngineAppUtilities::setSelectedBoneMotor(nullptr);
    item("myAnimMenuPasteSelectedMotor:")->trigger();
    EXPECT_EQ(animateView().logMessages, (std::vector<std::string>{"Pasted 0 motor vals"}));
    EXPECT_FALSE(EngineAppUtilities::canUndo(2));
    EXPECT_EQ(animateView().recomputeRequests, 1);
}

// One Motion Enhance attempt: the selected bone indices, the motor type put on bones 0 and 1, the
// index into the enhance submenu, and the expected alert text.
struct EnhanceCase {
    const char* name;
    // bone indices selected; the motor type put on bones 0 and 1 (none: "")
    std::vector<int> selected;
    const char* motorType;
    size_t menuIndex;
    const char* alert;  // null: the dialog opens
};

class MotionEnhanceTest : public MenuTest, public ::testing::WithParamInterface<EnhanceCase> {};

// "meshFKMotor" puts one FK motor on each of bones 0 and 1; any other non-empty type puts one
// motor over both bones; "" adds none. The selection is then replaced by the case's bones.
TEST_P(MotionEnhanceTest, RefusesWithTheRightAlertOrOpensTheDialog) {
    const EnhanceCase& c = GetParam();
    enterAnimateMode(3);
    std::vector<meshBone*> all = EngineAppUtilities::getBoneComposition()->getAllBones();
    if (std::string(c.motorType) == "meshFKMotor") {
        addMotor("meshFKMotor", {0});
        addMotor("meshFKMotor", {1});
    } else if (*c.motorType != '\0') {
        addMotor(c.motorType, {0, 1});
    }
    EngineAppUtilities::getSelectedBones().clear();
    for (int index : c.selected) {
        EngineAppUtilities::getSelectedBones().push_back(all[static_cast<size_t>(index)]);
    }
    window().validateMenuItems();
    // at() checks the index, so a menuIndex beyond the three entries ends the test with an
    // exception rather than reading out of range.
    QAction* entry = window().getMenuMotionEnhanceList().at(c.menuIndex);
    ASSERT_TRUE(entry->isEnabled());
    entry->trigger();
    // When the dialog opens it must receive the forward motor at the same index as the menu entry,
    // compared by name.
    if (c.alert == nullptr) {
        EXPECT_TRUE(alerts->alerts.empty());
        EXPECT_EQ(FakeMotionEnhanceDialog::opened,
                  (std::vector<std::string>{meshBoneUtil::getForwardBoneMotors()[c.menuIndex]->getName()}));
    } else {
        // A refusal shows exactly one alert, attached as a sheet to the main window, and opens no
        // dialog.
        ASSERT_EQ(alerts->alerts.size(), 1u);
        EXPECT_EQ(alerts->alerts[0].messageText.toStdString(), c.alert);
        EXPECT_EQ(alerts->alerts[0].informativeText, "Unable run Motion Enhance");
        EXPECT_EQ(alerts->alerts[0].sheetParent, &window());
        EXPECT_TRUE(FakeMotionEnhanceDialog::opened.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Menus, MotionEnhanceTest,
    ::testing::Values(EnhanceCase{"NoBone", {}, "meshFKMotor", 0, "No Bone Selected!"},
                      EnhanceCase{"OneFKBoneForPhysics", {0}, "meshFKMotor", 0,
                                  "Incorrect number of bones for this action."},
                      EnhanceCase{"TwoFKBonesForPhysics", {0, 1}, "meshFKMotor", 0, nullptr},
                      EnhanceCase{"OneFKBoneForDelta", {1}, "meshFKMotor", 1, nullptr},
                      EnhanceCase{"IKDrivenBone", {0, 1}, "meshIKMotor", 0,
                                  "All bones must have a FK Motor assigned. Convert bones to FK and try again."}),
    [](const ::testing::TestParamInfo<EnhanceCase>& info) { return std::string(info.param.name); });

// Typed text is parsed and clamped to 0.1 to 10: "25" gives 10 and "0" gives 0.1. " 2.5 " is
// accepted despite the spaces, "abc" and "nan" are refused, and button 1 starts nothing whatever
// was typed.
TEST_F(MenuTest, RecordSpeedIsClampedAndTextThatIsNoNumberIsRefused) {
    enterAnimateMode();
    const struct {
        const char* typed;
        int button;
        float speed;  // -1: no record starts
    } cases[] = {{"25", 0, 10.f}, {"0", 0, 0.1f}, {" 2.5 ", 0, 2.5f}, {"abc", 0, -1.f}, {"nan", 0, -1.f},
                 {"3", 1, -1.f}};
    for (const auto& c : cases) {
        // Reset before each case so a refused entry cannot pass on the speed or start count left
        // by the case before it.
        animateView().recordSpeed = -1.f;
        animateView().recordStarts = 0;
        // One prompt reply is queued per case, so each call of myAnimMenuMouseRecord takes the
        // reply meant for it.
        alerts->promptReplies.push_back(ValuePromptResult{c.button, c.typed});
        window().myAnimMenuMouseRecord();
        EXPECT_FLOAT_EQ(animateView().recordSpeed, c.speed) << c.typed;
        EXPECT_EQ(animateView().recordStarts, c.speed > 0.f ? 1 : 0) << c.typed;
    }
    EXPECT_EQ(alerts->prompts.front().messageText, "Enter Record speed (0.1 - 10, Smaller is faster):");
    EXPECT_EQ(alerts->prompts.front().proposedValue, "1.0");
}

// Toggling the item flips both the check mark and the stored flag.
TEST_F(MenuTest, AnimationPreviewIsWrittenAtOnceAndChecked) {
    enterAnimateMode();
    const bool before = EngineAppUtilities::getAnimPreview();
    EXPECT_EQ(item("myAnimMenuPreview:")->isChecked(), before);
    item("myAnimMenuPreview:")->trigger();
    EXPECT_EQ(item("myAnimMenuPreview:")->isChecked(), !before);
    // What the next start reads back.
    EngineAppUtilities::setAnimPreview(before);
    EngineAppUtilities::loadPreferences();
    EXPECT_EQ(EngineAppUtilities::getAnimPreview(), !before);
}

// In animate mode with nothing playing, Draw Guides builds the canvas, initialises it once, shows
// it and marks the animate view's guide canvas as active.
TEST_F(MenuTest, DrawGuidesOpensTheSketchCanvasInTheAnimateModeWhileNothingPlays) {
    enterAnimateMode();
    window().validateMenuItems();
    ASSERT_TRUE(item("myAnimGuideCanvas:")->isEnabled());
    item("myAnimGuideCanvas:")->trigger();
    auto* canvas = delegate->utilityWindowAs<FakeGuideCanvas>("getGuideCanvasWindow");
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->inits, 1);
    EXPECT_TRUE(canvas->isWindowVisible());
    EXPECT_TRUE(animateView().guideCanvasActive);
}

// A second thread holds the draw lock for 150 ms while the main thread triggers Nudge Right. The
// nudge must block until the lock is free, then change the value, record a level-2 checkpoint and
// request one recompute.
TEST_F(MenuTest, NudgeInTheAnimateModeWaitsForTheDrawLockAndRecordsACheckpoint) {
    enterAnimateMode();
    meshBonesMotor* motor = keyrows::addMotor(0, {0, 10});
    EngineAppUtilities::setSelectedBoneMotor(motor);
    EngineAppUtilities::setCurrentFrame(10);
    auto* angle = keyrows::curveOf(motor);
    // Curves are sampled in time rather than frames, so frame 10 is read at 10 * dt.
    const float before = angle->getValueAt(10.f * angle->dt);

    std::timed_mutex* drawLock = animateView().getDrawLock();
    std::atomic<bool> held{false};
    std::thread frame([&] {
        std::lock_guard<std::timed_mutex> lock(*drawLock);
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    });
    // Spin until the thread really holds the lock, so the trigger is sure to meet a locked mutex.
    while (!held) {
        std::this_thread::yield();
    }
    const auto start = std::chrono::steady_clock::now();
    item("myRigMenuNudgeRight:")->trigger();
    const auto waited = std::chrono::steady_clock::now() - start;
    frame.join();

    // 100 ms rather than 150 leaves some slack for timers and for when the thread started counting
    // its sleep.
    EXPECT_GE(waited, std::chrono::milliseconds(100));
    // Nudge Right raises the value at the current frame by 0.25 here.
    EXPECT_NEAR(angle->getValueAt(10.f * angle->dt), before + 0.25f, 1e-5f);
    EXPECT_TRUE(EngineAppUtilities::canUndo(2));
    EXPECT_EQ(animateView().recomputeRequests, 1);
}

TEST_F(MenuTest, NudgeChangesNothingWhenABakeKeepsTheDrawLockPastTheWait) {
    enterAnimateMode();
    meshBonesMotor* motor = keyrows::addMotor(0, {0, 10});
    EngineAppUtilities::setSelectedBoneMotor(motor);
    EngineAppUtilities::setCurrentFrame(10);
    auto* angle = keyrows::curveOf(motor);
    const float before = angle->getValueAt(10.f * angle->dt);
    // Shortens how long the nudge waits for the draw lock, so the bake thread still holds it when
    // the wait runs out.
    window().setDrawStopWait(30);

    std::timed_mutex* drawLock = animateView().getDrawLock();
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    std::thread bake([&] {
        std::lock_guard<std::timed_mutex> lock(*drawLock);
        held = true;
        // The bake keeps the lock until it is told to let go, which only happens after the trigger
        // has returned, however long the wait is.
        while (!release) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    while (!held) {
        std::this_thread::yield();
    }
    item("myRigMenuNudgeLeft:")->trigger();
    release = true;
    bake.join();

    // After a timed-out wait nothing changes: no value change, no checkpoint, no recompute. The
    // status bar instead tells the user a bake is running.
    EXPECT_FLOAT_EQ(angle->getValueAt(10.f * angle->dt), before);
    EXPECT_FALSE(EngineAppUtilities::canUndo(2));
    EXPECT_EQ(animateView().recomputeRequests, 0);
    EXPECT_TRUE(window().statusBar()->currentMessage().contains("baking"));
}

TEST_F(MenuTest, FixingInvalidBoneMotorsAsksFirstThenClearsThePanesAndTheSelection) {
    enterAnimateMode();
    meshBonesMotor* motor = keyrows::addMotor(0, {0, 10});
    EngineAppUtilities::setSelectedBoneMotor(motor);
    keys().addInterpolateManager(motor);
    const int clearsBefore = keys().clearCount;
    // Reply 1 to the confirmation makes the first trigger change nothing: the panes are not
    // cleared and the motor stays selected.
    alerts->alertReplies.push_back(1);
    item("myAnimFixInvalidBoneMotors:")->trigger();
    EXPECT_EQ(keys().clearCount, clearsBefore);
    EXPECT_EQ(EngineAppUtilities::getSelectedBoneMotor(), motor);

    // The second trigger, with no reply queued, goes ahead: both panes are cleared once, the key
    // pane loses its motor, the selection is dropped and a checkpoint is recorded.
    item("myAnimFixInvalidBoneMotors:")->trigger();
    ASSERT_EQ(alerts->alerts.size(), 2u);
    EXPECT_EQ(alerts->alerts[1].messageText, "Fix Invalid Bone Motors");
    EXPECT_EQ(keys().clearCount, clearsBefore + 1);
    EXPECT_EQ(timeline().curves.clearCount, 1);
    EXPECT_TRUE(keys().motors.empty());
    EXPECT_EQ(EngineAppUtilities::getSelectedBoneMotor(), nullptr);
    EXPECT_TRUE(EngineAppUtilities::canUndo(2));
    EXPECT_EQ(animateView().recomputeRequests, 1);
}

// With keys at 0, 10, 20 and 30 and a range of 5 to 25, only 10 and 20 lie inside. The first run,
// answering 0, leaves all 4 keys; the second, answering 1, leaves 2.
TEST_F(MenuTest, RemovingKeysInARangeHappensOnlyWhenTheRangeWindowConfirms) {
    enterAnimateMode();
    meshBonesMotor* motor = keyrows::addMotor(0, {0, 10, 20, 30});
    auto* range = delegate->utilityWindowAs<FakeRangeInput>("getRangeInputWindow");
    ASSERT_NE(range, nullptr);
    range->start = 5.f;
    range->end = 25.f;
    window().validateMenuItems();
    ASSERT_TRUE(item("myAnimMenuRemoveAllKnotsInRange:")->isEnabled());

    item("myAnimMenuRemoveAllKnotsInRange:")->trigger();
    // The window is prepared with the playback range set by enterAnimateMode, not with the range
    // the fake answers.
    EXPECT_EQ(range->prepared, std::make_pair(0, 100));
    EXPECT_EQ(range->title, "Remove All Motor Animation Knots in Range");
    EXPECT_EQ(keyrows::curveOf(motor)->getKeyCount(), 4);
    EXPECT_FALSE(EngineAppUtilities::canUndo(2));

    range->doneVal = 1;
    item("myAnimMenuRemoveAllKnotsInRange:")->trigger();
    EXPECT_EQ(range->runs, 2);
    EXPECT_EQ(keyrows::curveOf(motor)->getKeyCount(), 2);
    EXPECT_TRUE(EngineAppUtilities::canUndo(2));
    EXPECT_EQ(animateView().recomputeRequests, 1);
}

// No motor selected gives "No Bone Selected!". An FK motor on one bone is refused for tracking.
// Only the IK motor over bones 0 and 1 opens the dialog, once, for the 0 to 100 range.
TEST_F(MenuTest, BoneTrackingNeedsASelectedMotorWithTargets) {
    enterAnimateMode();
    auto* track = delegate->utilityWindowAs<FakeTrackBone>("getTrackBoneWindow");
    ASSERT_NE(track, nullptr);
    item("myAnimMenuBoneTrack:")->trigger();
    EngineAppUtilities::setSelectedBoneMotor(addMotor("meshFKMotor", {0}));
    item("myAnimMenuBoneTrack:")->trigger();
    EXPECT_EQ(track->runs, 0);
    EngineAppUtilities::setSelectedBoneMotor(addMotor("meshIKMotor", {0, 1}));
    item("myAnimMenuBoneTrack:")->trigger();

    ASSERT_EQ(alerts->alerts.size(), 2u);
    EXPECT_EQ(alerts->alerts[0].messageText, "No Bone Selected!");
    EXPECT_EQ(alerts->alerts[1].messageText, "Selected Bone Motor cannot be used for Tracking!");
    EXPECT_EQ(alerts->alerts[1].informativeText, "Cannot run Track Bone");
    EXPECT_EQ(track->runs, 1);
    EXPECT_EQ(track->prepared, std::make_pair(0, 100));
}

// Putting sound knots in the key pane shows one motor: the first motor of the sound motor manager.
TEST_F(MenuTest, SoundKnotsPutTheFirstSoundTrackIntoTheKeyPane) {
    enterAnimateMode();
    item("myAnimMenuSoundKnots:")->trigger();
    ASSERT_EQ(keys().motors.size(), 1u);
    EXPECT_EQ(keys().motors[0], EngineAppUtilities::getSoundMotorManager()->getMotors().front().get());
}

// Each zoom goes only to the view of the current main mode: the mesh view in mode 0, the rig view
// in mode 1 and the animate view in mode 2. Zoom in uses a factor of 1.1 and zoom out 0.9.
TEST_F(MenuTest, ZoomReachesTheViewOfTheMainMode) {
    installRigWithRootAndRegion();
    auto& meshView = *static_cast<FakeMeshView*>(window().getTextureRenderView());
    window().switchMainMode(0);
    item("myViewMenuZoomIn:")->trigger();
    window().switchMainMode(1);
    item("myViewMenuZoomIn:")->trigger();
    window().switchMainMode(2);
    item("myViewMenuZoomOut:")->trigger();
    EXPECT_EQ(meshView.zoomFactors, (std::vector<float>{1.1f}));
    EXPECT_EQ(rigView().zooms, (std::vector<float>{1.1f}));
    EXPECT_EQ(animateView().zoomFactors, (std::vector<float>{0.9f}));
}

// Nudges in transform modes 2 and 3 do nothing and record no level-1 checkpoint. In mode 1 each
// direction moves by one nudge step s: left (-s, 0), right (s, 0), up (0, s), down (0, -s), each
// with 3 as the third value.
TEST_F(MenuTest, RigNudgeMovesTheRegionOnlyInTranslateMode) {
    installRigWithRootAndRegion();
    window().switchMainMode(1);
    EngineAppUtilities::setBoneEditMode(1);
    const float step = EngineAppUtilities::getNudgeStep();
    for (int mode : {2, 3}) {
        rigView().transformMode = mode;
        window().validateMenuItems();
        item("myRigMenuNudgeLeft:")->trigger();
    }
    EXPECT_TRUE(rigView().nudges.empty());
    EXPECT_FALSE(EngineAppUtilities::canUndo(1));

    rigView().transformMode = 1;
    for (const char* action : {"myRigMenuNudgeLeft:", "myRigMenuNudgeRight:", "myRigMenuNudgeUp:",
                               "myRigMenuNudgeDown:"}) {
        item(action)->trigger();
    }
    const std::vector<std::array<float, 3>> expected{
        {-step, 0.f, 3.f}, {step, 0.f, 3.f}, {0.f, step, 3.f}, {0.f, -step, 3.f}};
    EXPECT_EQ(rigView().nudges, expected);
    EXPECT_TRUE(EngineAppUtilities::canUndo(1));
}

// After switching to region editing the transform item is enabled, and three triggers step through
// modes 3, 2, then 1.
TEST_F(MenuTest, CycleTransformGoesScaleRotateTranslate) {
    installRigWithRootAndRegion();
    window().switchMainMode(1);
    EngineAppUtilities::setBoneEditMode(1);
    item("myRigMenuSwitchRegion:")->trigger();
    QTest::qWait(10);
    window().validateMenuItems();
    ASSERT_TRUE(item("myRigMenuSwitchTransform:")->isEnabled());
    std::vector<int> modes;
    for (int i = 0; i < 3; ++i) {
        item("myRigMenuSwitchTransform:")->trigger();
        modes.push_back(rigView().transformMode);
    }
    // 3 scale, 2 rotate, 1 translate.
    EXPECT_EQ(modes, (std::vector<int>{3, 2, 1}));
}

// One trigger creates the rig view's overlay once and shows it.
TEST_F(MenuTest, OverlayItemMakesAndShowsTheRigViewsOverlay) {
    window().switchMainMode(1);
    window().validateMenuItems();
    ASSERT_TRUE(item("myRigMenuOverlayReference:")->isEnabled());
    item("myRigMenuOverlayReference:")->trigger();
    EXPECT_EQ(rigView().overlayCreations, 1);
    EXPECT_TRUE(rigView().overlayShown);
}

// Without a rig the Animate command leaves main mode 1 and shows one alert. Once a rig exists the
// switch succeeds and adds no further alert.
TEST_F(MenuTest, AnimateWithoutARigIsRefusedWithItsAlert) {
    window().switchMainMode(1);
    window().myModeAnimate();
    EXPECT_EQ(EngineAppUtilities::getMainMode(), 1);
    ASSERT_EQ(alerts->alerts.size(), 1u);
    EXPECT_EQ(alerts->alerts[0].messageText, "Unable to Start Animating");
    installRigWithRootAndRegion();
    window().myModeAnimate();
    EXPECT_EQ(EngineAppUtilities::getMainMode(), 2);
    EXPECT_EQ(alerts->alerts.size(), 1u);
}

TEST_F(MenuTest, RigImportRefusesAFolderWithoutACharacterDocument) {
    installRigWithRootAndRegion();
    window().switchMainMode(1);
    // The panel reply is queued before the folder exists, which is fine because the panel is only
    // answered when myRigMenuTransfer runs.
    alerts->openPanelReplies.push_back({dir.path() + "/empty.vlxProj"});
    QDir().mkpath(dir.path() + "/empty.vlxProj");
    // The chosen folder is empty, so the import finds no character document inside and refuses
    // with "Invalid Project".
    window().myRigMenuTransfer();
    ASSERT_EQ(alerts->alerts.size(), 1u);
    EXPECT_EQ(alerts->alerts[0].messageText, "Invalid Project");
    EXPECT_EQ(alerts->openPanels.at(0).title, "Pick Project to import Rig from");
}

// In animate mode the zoom items and the bone selection and chain items all go to the animate
// view, once each, with zoom in at 1.1 followed by zoom out at 0.9.
TEST_F(MenuTest, ViewAndBoneCommandsReachTheAnimateView) {
    enterAnimateMode();
    item("myViewMenuZoomIn:")->trigger();
    item("myViewMenuZoomOut:")->trigger();
    item("myAnimMenuChildrenSelect:")->trigger();
    item("myAnimMenuParentSelect:")->trigger();
    item("myAnimMenuFixBoneChain:")->trigger();
    EXPECT_EQ(animateView().zoomFactors, (std::vector<float>{1.1f, 0.9f}));
    EXPECT_EQ(animateView().childSelections, 1);
    EXPECT_EQ(animateView().parentSelections, 1);
    EXPECT_EQ(animateView().chainFixes, 1);
}

} // namespace

#include "menus_test.moc"
