// Renaming bones and bone motors from the layout module: what is refused
// (without an undo checkpoint) and what a rename posts; the layout's
// selection applied to the rig.
#include "app/glviews/AppSideUtil.h"
#include "app/glviews/HostedModule.h"
#include "app/glviews/ModuleBridge.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"
#include "tests/EngineCore/document/documentFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>
#include <string>

namespace {

// The undo-stack mode the tests query. Renames that succeed are expected to leave a checkpoint
// there.
constexpr int kAnimateMode = 2;

// Fills the document and clears the undo stacks. It then counts four notifications by name in
// posted, delivered on the posting thread, so the counts are already updated when a bridge call
// returns.
class ModuleBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Bones "bone_0" .. "bone_2", motors "motor_1" and "motor_2".
        docfixture::fillState(4, 1, 3, 3, 2, 0, 0);
        // With empty stacks at the start, any undo step seen later was made by the test.
        EngineAppUtilities::clearUndoStacks();
        for (const char* name : {MAIN_NOTIFY_ANIM_RESYNC_INTERPS, MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE,
                                 MAIN_NOTIFY_BONE_USER_SELECTION_CHANGE, MAIN_NOTIFY_ANIM_VIS_CHANGE}) {
            // The fixture itself is the observer key, so the single removeObservers call in
            // TearDown drops all four.
            NotificationCenter::addObserver(
                this, name, [this, name](const NotificationCenter::Notification&) { ++posted[name]; },
                NotificationCenter::Delivery::PostingThread);
        }
    }
    void TearDown() override {
        NotificationCenter::removeObservers(this);
        // Clears the hooks so that no later test calls lambdas that captured this test's locals.
        // Only then is the document reset.
        ModuleBridge::setAppHooks({});
        EngineAppUtilities::resetDocumentState();
    }
    // Keyed by notification name. Reading a missing name with [] inserts a zero, so posted.empty()
    // is checked before any such read.
    std::map<std::string, int> posted;
};

TEST_F(ModuleBridgeTest, RefusedRenamesChangeNothingAndRecordNoCheckpoint) {
    const struct {
        bool motor;
        const char* from;
        const char* to;
    } refused[] = {
        {true, "motor_1", "motor_1"}, {true, "motor_1", "motor_2"}, {true, "motor_1", "   "},
        {true, "missing", "fresh"},   {false, "bone_1", "bone_1"},  {false, "bone_1", "bone_2"},
        {false, "bone_1", " \t"},     {false, "missing", "fresh"},
    };
    for (const auto& c : refused) {
        const bool done = c.motor ? renameBoneMotorFromLayout(c.from, c.to) : renameBoneFromLayout(c.from, c.to);
        EXPECT_FALSE(done) << c.from << " -> " << c.to;
    }
    // None of the refused calls recorded an undo step.
    EXPECT_FALSE(EngineAppUtilities::canUndo(kAnimateMode));
    EXPECT_TRUE(posted.empty());
    EXPECT_NE(EngineAppUtilities::getBonesMotorManager()->findMotor("motor_1"), nullptr);
    EXPECT_EQ(EngineAppUtilities::getBoneComposition()->getRootBone()->getChildByName("fresh"), nullptr);
}

// A motor rename frees the old name and finds the motor under the new one. It records a checkpoint
// and posts each of the three observed changes once.
TEST_F(ModuleBridgeTest, MotorRenameRecordsACheckpointAndPostsThreeChanges) {
    ASSERT_TRUE(renameBoneMotorFromLayout("motor_2", "Tail swing"));
    meshBonesMotorManager* manager = EngineAppUtilities::getBonesMotorManager();
    EXPECT_EQ(manager->findMotor("motor_2"), nullptr);
    EXPECT_NE(manager->findMotor("Tail swing"), nullptr);
    EXPECT_TRUE(EngineAppUtilities::canUndo(kAnimateMode));
    EXPECT_EQ(posted[MAIN_NOTIFY_ANIM_RESYNC_INTERPS], 1);
    EXPECT_EQ(posted[MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE], 1);
    EXPECT_EQ(posted[MAIN_NOTIFY_BONE_USER_SELECTION_CHANGE], 1);
}

TEST_F(ModuleBridgeTest, BoneRenameGoesThroughTheAnimateViewAndRefreshesTheRigData) {
    meshBone* renamed = nullptr;
    int refreshes = 0;
    ModuleBridge::AppHooks appHooks;
    // The hook does the rename itself. The test expects the name change to come from this hook,
    // applied to the bone found by name.
    appHooks.renameBone = [&](meshBone* bone, const std::string& name) {
        renamed = bone;
        bone->setName(name);
    };
    appHooks.refreshRigDataView = [&] { ++refreshes; };
    ModuleBridge::setAppHooks(appHooks);
    meshBone* root = EngineAppUtilities::getBoneComposition()->getRootBone();
    // Taken before the rename, so that identity can be checked afterwards.
    meshBone* bone = root->getChildByName("bone_2");
    ASSERT_TRUE(renameBoneFromLayout("bone_2", "forearm"));
    EXPECT_EQ(renamed, bone);
    EXPECT_EQ(root->getChildByName("forearm"), bone);
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(EngineAppUtilities::canUndo(kAnimateMode));
    EXPECT_EQ(posted[MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE], 1);
    // A bone rename posts the motor selection change, but not the user selection change.
    EXPECT_EQ(posted[MAIN_NOTIFY_BONE_USER_SELECTION_CHANGE], 0);
}

// A layout module reduced to what the selection bridge reads.
class FakeLayout : public AnimLayoutModuleInterface {
public:
    // Stored so the bridge can reach the class controller through getMotorClassController.
    void setMotorClassController(AppSideUtil::boneMotorClassController* c) override { controller = c; }
    AppSideUtil::boneMotorClassController* getMotorClassController() const override { return controller; }
    void buildMotorClassTree() override {}
    void buildBoneTree() override {}
    void refreshTrees() override {}
    void selectNodeByName(const std::string&) override {}
    void markSelectedBones(const std::vector<meshBone*>&) override {}
    // Kind 1 gives the selected class name and kind 2 the selected motor name; any other kind
    // gives an empty string.
    std::string getSelectedName(int kind) const override { return kind == 1 ? className : kind == 2 ? motorName : ""; }
    // The tests use 0 for the class view and 1 for the renaming view.
    int getViewMode() const override { return mode; }

    AppSideUtil::boneMotorClassController* controller = nullptr;
    int mode = 0;
    std::string className;
    std::string motorName;
};

TEST_F(ModuleBridgeTest, LayoutSelectionSelectsTheMotorsFirstBoneOrShowsOnlyTheSelectedClass) {
    meshBonesMotorManager* motors = EngineAppUtilities::getBonesMotorManager();
    // Both motors are FK motors: one class.
    const std::string fkClass = motors->getBonesByMotorType().begin()->first;
    AppSideUtil::boneMotorClassController classes;
    // Builds the class map from the motor manager, so the FK class is known to the controller
    // before the first call.
    classes.rebuildClassMap(motors);
    FakeLayout layout;
    layout.setMotorClassController(&classes);
    // A reference to the document's selection, so the assertions see what the bridge changed. It
    // is cleared first so that any later entry comes from the bridge.
    std::vector<meshBone*>& selected = EngineAppUtilities::getSelectedBones();
    selected.clear();

    // Outside the class view (here: renaming) nothing happens.
    layout.mode = 1;
    // A motor is selected, but mode 1 is not the class view, so the call is ignored.
    layout.motorName = "motor_2";
    applyAnimLayoutSelection(layout);
    EXPECT_TRUE(selected.empty());
    EXPECT_TRUE(posted.empty());

    // A selected motor: its first bone becomes the only selected bone.
    layout.mode = 0;
    applyAnimLayoutSelection(layout);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0], motors->findMotor("motor_2")->getBones().front());
    EXPECT_EQ(posted[MAIN_NOTIFY_BONE_USER_SELECTION_CHANGE], 1);
    // Selecting a motor changes the bone selection, but posts no visibility change.
    EXPECT_EQ(posted[MAIN_NOTIFY_ANIM_VIS_CHANGE], 0);

    // A selected class other than the motors' hides theirs; no class selected
    // shows every class again.
    layout.motorName.clear();
    layout.className = "someOtherClass";
    // The first of four calls that each post a visibility change, at 386, 390, 393 and 395, which
    // gives the 4 checked below.
    applyAnimLayoutSelection(layout);
    EXPECT_FALSE(classes.isClassVisible(fkClass));
    // A class name not built from the motors still counts as visible.
    EXPECT_TRUE(classes.isClassVisible("someOtherClass"));
    layout.className = fkClass;
    applyAnimLayoutSelection(layout);
    EXPECT_TRUE(classes.isClassVisible(fkClass));
    layout.className = "someOtherClass";
    applyAnimLayoutSelection(layout);
    layout.className.clear();
    applyAnimLayoutSelection(layout);
    EXPECT_TRUE(classes.isClassVisible(fkClass));
    EXPECT_EQ(posted[MAIN_NOTIFY_ANIM_VIS_CHANGE], 4);
    // Selecting classes never posted the user selection change: the only one came from the motor
    // selection.
    EXPECT_EQ(posted[MAIN_NOTIFY_BONE_USER_SELECTION_CHANGE], 1);
}

TEST_F(ModuleBridgeTest, GizmoAndPlaybackRequestsReachTheirHooks) {
    int hides = 0;
    std::vector<bool> removeEnabled;
    std::vector<int> frames;
    ModuleBridge::AppHooks appHooks;
    appHooks.hidePickerComponents = [&] { ++hides; };
    appHooks.enableMotorRemoveButton = [&](bool on) { removeEnabled.push_back(on); };
    appHooks.setPlaybackTime = [&](int frame) { frames.push_back(frame); };
    ModuleBridge::setAppHooks(appHooks);
    // Each request goes straight to its hook: one hide and two button states, in call order.
    hideRigPickerComponents();
    enableMotorRemoveButton(true);
    enableMotorRemoveButton(false);
    // Without a running application the main queue runs the block at once.
    setPlaybackTimeOnMainQueue(42);
    EXPECT_EQ(hides, 1);
    EXPECT_EQ(removeEnabled, (std::vector<bool>{true, false}));
    EXPECT_EQ(frames, std::vector<int>{42});
    // Without hooks the requests do nothing.
    ModuleBridge::setAppHooks({});
    hideRigPickerComponents();
    setPlaybackTimeOnMainQueue(7);
    EXPECT_EQ(frames, std::vector<int>{42});
}

} // namespace
