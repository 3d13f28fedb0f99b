// The bone cage, guide mode, the edit rig modes' mouse targets, region
// picking, hover and the selection operations of the animate view, driven
// with mouse events on a real GL context.
#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/Utilities/MeshCoords.h"
#include "EngineCore/document/meshBoneCage.h"
#include "EngineCore/game/meshGuideMotor.h"
#include "EngineCore/game/simpleAxisComponents.h"
#include "EngineCore/mesh/meshRenderRegion.h"
#include "EngineCore/motors/bone/meshBoneUtil_motors.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "EngineCore/render/renderBasicTextureEntity.h"
#include "app/glviews/AppSideUtil.h"
#include "tests/app/glviews/posingFixture.h"

#include "platform/ui/notificationNames.h"

#include <QEnterEvent>

#include <memory>
#include <mutex>

using namespace posingtest;

namespace {

// A guide over a world rectangle that records the mouse operations it gets.
class boxGuide : public meshGuideMotor {
public:
    boxGuide(const glm::vec2& lowIn, const glm::vec2& highIn) : low(lowIn), high(highIn) {}
    bool containsPoint(float x, float y) override {
        return x >= low.x && x <= high.x && y >= low.y && y <= high.y;
    }
    void tap(int kind, float, float) override { kinds.push_back(kind); }
    glm::vec2 low;
    glm::vec2 high;
    std::vector<int> kinds;
};

// Mouse actions the edit modes hand on, as (kind, x, y).
struct recordedAction {
    int kind;
    glm::vec2 value;
};

class fakeDeformGizmo : public deformEditGizmoInterface {
public:
    void mouseAction(int kind, bool, bool, const glm::vec2& point) override { actions.push_back({kind, point}); }
    void trackAction(int kind, const glm::vec2& point) override { tracks.push_back({kind, point}); }
    bool hasChanged() const override { return changed; }
    std::vector<recordedAction> actions;
    std::vector<recordedAction> tracks;
    bool changed = true;
};

class fakeNodePanel : public nodeEditPanelInterface {
public:
    void mouseActionDown(float x, float y) override { actions.push_back({0, {x, y}}); }
    void mouseActionDragged(float dx, float dy) override { actions.push_back({1, {dx, dy}}); }
    void mouseActionUp(float x, float y) override { actions.push_back({2, {x, y}}); }
    std::vector<recordedAction> actions;
};

std::vector<int> kindsOf(const std::vector<recordedAction>& actions) {
    std::vector<int> kinds;
    for (const recordedAction& action : actions) {
        kinds.push_back(action.kind);
    }
    return kinds;
}

} // namespace

class CagesGuidesTest : public BonePosingTest {
protected:
    // The test character with its root driven by a motor of the type (the
    // view gives a bone without motors an FK motor), posed and baked.
    void showWithRootMotor(const char* type) {
        openProject();
        std::string error;
        ASSERT_TRUE(meshBoneUtil::createBoneMotor(EngineAppUtilities::getBonesMotorManager(), type,
                                                  {documentBone("root")}, error, 0.f))
            << error;
        showView(480, 480);
        view->tryInstantCreatePose();
        settle();
        ASSERT_NE(view->getPoseAnimRender(), nullptr);
    }

    // A rubber band from beside the bones around both of them.
    void bandAroundBothBones() {
        // The rubber band is built from the root's start and the tip's end, so it depends on both
        // bones being posed before it is called.
        const glm::vec2 rootStart = xy(documentBone("root")->getWorldStartPt());
        const glm::vec2 tipEnd = xy(documentBone("tip")->getWorldEndPt());
        // Taking the component-wise min and max makes the band cover both points whichever way the
        // bones point. For example, a root start of (0,0) and a tip end of (2,10) give a band from
        // (-3,-3) to (5,13), three world units of margin on every side.
        const glm::vec2 low = glm::min(rootStart, tipEnd) - glm::vec2(3.f);
        const glm::vec2 high = glm::max(rootStart, tipEnd) + glm::vec2(3.f);
        // There is a single move between press and release, so whatever handles the band sees one
        // drag step before the release at the far corner.
        mouse(QEvent::MouseButtonPress, widgetPoint(low), Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseMove, widgetPoint(high), Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, widgetPoint(high), Qt::LeftButton, Qt::NoButton);
    }

    // The two moves, one to the midpoint and one to the end, give every target a press, two drag
    // steps and a release. That is why the recorded kind sequences in these tests read 0, 1, 1, 2.
    void drag(const glm::vec2& from, const glm::vec2& to, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        mouse(QEvent::MouseButtonPress, widgetPoint(from), Qt::LeftButton, Qt::LeftButton, modifiers);
        mouse(QEvent::MouseMove, widgetPoint((from + to) / 2.f), Qt::NoButton, Qt::LeftButton, modifiers);
        mouse(QEvent::MouseMove, widgetPoint(to), Qt::NoButton, Qt::LeftButton, modifiers);
        mouse(QEvent::MouseButtonRelease, widgetPoint(to), Qt::LeftButton, Qt::NoButton, modifiers);
    }

    // A failed dynamic_cast returns null, and callers dereference the result directly. The named
    // gizmo must therefore exist and be a boneCageRenderComponent.
    boneCageRenderComponent* cageGizmo() {
        return dynamic_cast<boneCageRenderComponent*>(view->findGizmo("bones_cage_component"));
    }

    // The manager is created only when none is set, so repeated calls in one test return the same
    // manager.
    meshGuideMotorManager* guideManager() {
        if (EngineAppUtilities::getGuideMotorManager() == nullptr) {
            EngineAppUtilities::setGuideMotorManager(new meshGuideMotorManager());
        }
        return EngineAppUtilities::getGuideMotorManager();
    }
};

// ---- Bone cage ---------------------------------------------------------------------------

TEST_F(CagesGuidesTest, DraggingTheCageTopEdgeMovesTheTopCornersAndPutsTheBonesWhereTheCageSays) {
    showWithRootMotor("meshFKMotor");
    // The same frame is used for the before and after images and for the key check on both bones'
    // angle interpolators.
    const int frame = 10;
    const QImage before = frameImage(frame);
    bandAroundBothBones();
    // The cage only appears for a selection of two bones, so the test stops here if the band
    // picked anything else.
    ASSERT_EQ(EngineAppUtilities::getSelectedBones().size(), 2u);
    AppSideUtil::bonesCageBoundsController* cage = view->getBonesCageController();
    ASSERT_TRUE(cage->isShown());
    // Built by the next frame, its nodes placed by the one after.
    drawFrames(2);
    ASSERT_NE(cage->getCage(), nullptr);
    ASSERT_TRUE(cageGizmo()->getShown());
    const std::vector<glm::vec2> cornersBefore = cage->getCage()->getCagePts();
    // Corners 2 and 3 span the cage's top edge. For example, corners (4,10) and (-4,10) put
    // topMiddle at (0,10), where the next line expects node 5 to sit.
    const glm::vec2 topMiddle = (cornersBefore[2] + cornersBefore[3]) / 2.f;
    EXPECT_NEAR(glm::length(cageGizmo()->getNode(5)->position - topMiddle), 0.f, 1e-4f);

    // Undo stack 2 is compared before and after so the drag's two move events can be counted as
    // checkpoints.
    const size_t undoBefore = EngineAppUtilities::getUndoStackSize(2);
    // The drag raises the top edge by four world units in two steps, ending exactly four above its
    // start.
    drag(topMiddle, topMiddle + glm::vec2(0.f, 4.f));
    EXPECT_TRUE(cage->isShown());
    const std::vector<glm::vec2> corners = cage->getCage()->getCagePts();
    const glm::vec2 offset = corners[2] - cornersBefore[2];
    EXPECT_NEAR(offset.y, 4.f, 0.1f);
    // Exact equality with corner 2's offset means both top corners moved by the same vector.
    EXPECT_EQ(corners[3] - cornersBefore[3], offset);
    // The bottom corners must come through the edge drag bit for bit unchanged.
    EXPECT_EQ(corners[0], cornersBefore[0]);
    EXPECT_EQ(corners[1], cornersBefore[1]);
    // Two drag events, one checkpoint.
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), undoBefore + 1);
    // Both bones' FK motors are keyed at the current frame.
    for (const char* name : {"root", "tip"}) {
        const std::vector<meshBonesMotor*> motors =
            EngineAppUtilities::getBonesMotorManager()->getMotorsWithBone(documentBone(name));
        ASSERT_EQ(motors.size(), 1u) << name;
        // The cast yields null if the motor's angle interpolator is not a bezier path spline, and
        // the next assertion reports that per bone.
        auto* angle = dynamic_cast<bezierPathSplineInterpolator*>(motors.front()->getInterpolator("angle"));
        ASSERT_NE(angle, nullptr) << name;
        EXPECT_TRUE(angle->findKeyAtFrame(static_cast<float>(frame))) << name;
    }

    // After the release's re-bake every bone points the way the moved cage
    // points it, and the root starts where the cage puts its start; the
    // bones' gizmos are drawn there.
    settle();
    const QImage after = frameImage(frame);
    for (const auto& [id, record] : cage->getCage()->getBoneRecords()) {
        // Each record keeps the bone's start and end as weights over the cage corners, so
        // interpolating with the moved corners gives where the cage now puts the bone.
        const glm::vec2 start = MeshCoords::interpolatePt(corners, record.startWeights);
        const glm::vec2 end = MeshCoords::interpolatePt(corners, record.endWeights);
        const glm::vec2 posedStart = xy(record.bone->getWorldStartPt());
        const glm::vec2 posedEnd = xy(record.bone->getWorldEndPt());
        // Only the root's start position is compared with the cage, and only to within 0.05. Every
        // bone is checked for direction alone.
        if (record.bone == documentBone("root")) {
            EXPECT_NEAR(glm::length(posedStart - start), 0.f, 0.05f);
        }
        // A dot product of unit vectors within 1e-3 of 1 allows about 2.6 degrees between the
        // posed direction and the cage's direction, since acos(0.999) is roughly 0.045 radians.
        EXPECT_NEAR(glm::dot(glm::normalize(posedEnd - posedStart), glm::normalize(end - start)), 1.f, 1e-3f)
            << record.bone->getName();
    }
    // The cage is drawn over the view as a dark quadrilateral.
    const QPoint insideCage = imagePoint(corners[0] + glm::vec2(0.5f, 0.5f));
    // The pixel half a unit inside corner 0 must be background before the band so that the dark
    // fill afterwards can only come from the cage.
    EXPECT_TRUE(isBackground(before.pixelColor(insideCage)));
    EXPECT_LT(after.pixelColor(insideCage).red(), 70);

    // Zoomed far in, the nodes keep their smallest size.
    view->setCameraDimensions(1.f, 1.f);
    drawFrames(2);
    EXPECT_FLOAT_EQ(cageGizmo()->getNode(0)->width, boneCageRenderComponent::kMinNodeSize);
    EXPECT_FLOAT_EQ(cageGizmo()->getNode(5)->width, boneCageRenderComponent::kMinNodeSize);
}

TEST_F(CagesGuidesTest, ACageNeedsTwoBonesDrivenFirstByFKMotors) {
    // With a bounce motor rather than an FK motor on the root, the cage must stay hidden even
    // though both bones get selected.
    showWithRootMotor("meshMoveBounceMotor");
    frameImage(0);
    bandAroundBothBones();
    ASSERT_EQ(EngineAppUtilities::getSelectedBones().size(), 2u);
    EXPECT_FALSE(view->getBonesCageController()->isShown());
    drawFrames(2);
    EXPECT_FALSE(cageGizmo()->getShown());
}

TEST_F(CagesGuidesTest, ACageGoesWhenPressedBesideItOrWhenABoneLosesItsFKMotor) {
    ASSERT_NE(showPosedCharacter(480, 480), nullptr);
    frameImage(0);
    AppSideUtil::bonesCageBoundsController* cage = view->getBonesCageController();
    bandAroundBothBones();
    drawFrames(2);
    ASSERT_TRUE(cage->isShown());
    // A press off the cage dismisses it and picks bones again.
    const glm::vec2 beside = cage->getCage()->getCagePts()[0] - glm::vec2(4.f);
    mouse(QEvent::MouseButtonPress, widgetPoint(beside), Qt::LeftButton, Qt::LeftButton);
    EXPECT_FALSE(cage->isShown());
    EXPECT_FALSE(cageGizmo()->getShown());
    // Dismissing the cage brings the bounds drawing back, which the selection of bones uses.
    EXPECT_TRUE(view->getBoundsDraw()->getShown());
    mouse(QEvent::MouseButtonRelease, widgetPoint(beside), Qt::LeftButton, Qt::NoButton);

    bandAroundBothBones();
    drawFrames(2);
    ASSERT_TRUE(cage->isShown());
    meshBonesMotorManager* motors = EngineAppUtilities::getBonesMotorManager();
    std::string error;
    {
        // The view's draw lock is held so drawing does not run while the motor manager is changed.
        std::lock_guard<std::timed_mutex> lock(*view->drawLock());
        // Removing motor_1 and giving the tip a bounce motor leaves a caged bone without an FK
        // motor.
        motors->removeMotor(motors->findMotor("motor_1"));
        ASSERT_TRUE(meshBoneUtil::createBoneMotor(motors, "meshMoveBounceMotor", {documentBone("tip")}, error, 0.f));
    }
    // The notification makes the view re-check the selected motors, which drops the cage within
    // the next frame.
    NotificationCenter::post(MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE, nullptr);
    drawFrames(1);
    EXPECT_FALSE(cage->isShown());
    EXPECT_TRUE(cage->getBones().empty());
    EXPECT_FALSE(cageGizmo()->getShown());
}

// ---- Handle gizmos -------------------------------------------------------------------------

TEST_F(CagesGuidesTest, APressOnBothHandleGizmosDragsTheSecondPointFromItsOwnGrabOffset) {
    ASSERT_NE(showPosedCharacter(480, 480), nullptr);
    frameImage(10);
    meshBonesMotor* motor = EngineAppUtilities::getBonesMotorManager()->findMotor("motor_1");
    // The selection is assigned directly rather than by clicking. The notification below is what
    // makes the view react to it.
    EngineAppUtilities::getSelectedBones() = {documentBone("tip")};
    EngineAppUtilities::setSelectedBoneMotor(motor);
    NotificationCenter::post(MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE, nullptr);
    drawFrames(2);
    // Selection type 2 is the state in which both translate gizmos are placed, which the rest of
    // the test needs.
    ASSERT_EQ(view->getGuiSelectType(), 2);
    directibleGameProcessInterface* primary = view->findGizmo("node_translate_component");
    directibleGameProcessInterface* secondary = view->findGizmo("node_secondary_translate_component");
    const glm::vec2 press = placedAt(primary);
    // The secondary gizmo sits a little off the primary, both centres under the press.
    const glm::vec2 secondAt = press + glm::vec2(0.05f, -0.04f);
    secondary->setPropertyValue("posX", secondAt.x);
    secondary->setPropertyValue("posY", secondAt.y);
    drawFrames(1);
    auto* node = dynamic_cast<meshBoneGuiTranslateAndMoveNode*>(motor->getGuiNodes().front().get());
    ASSERT_NE(node, nullptr);

    const QPointF pressPoint = widgetPoint(press);
    // Qt's widget y grows downward, so it is flipped against the view height before converting to
    // world. For example, y 100 in a 480-high view becomes 380.
    const glm::vec2 pressWorld =
        view->getWorldPosFromScreen(glm::vec2(static_cast<float>(pressPoint.x()),
                                              static_cast<float>(view->height() - pressPoint.y())));
    mouse(QEvent::MouseButtonPress, pressPoint, Qt::LeftButton, Qt::LeftButton);
    // Submode 10 is the one reached when the press hits both handle gizmos, and the drag checks
    // below only make sense in it.
    ASSERT_EQ(view->getTransformSubmode(), 10);
    // The pointer moves 20 points right and 10 points up in widget coordinates.
    const QPointF to = pressPoint + QPointF(20.0, -10.0);
    mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    const glm::vec2 toWorld = view->getWorldPosFromScreen(
        glm::vec2(static_cast<float>(to.x()), static_cast<float>(view->height() - to.y())));
    // The second point moves with the pointer from where its own gizmo was.
    const glm::vec2 moved(node->secondaryPosition.x, node->secondaryPosition.y);
    // The second point must move by the pointer's world movement from where its own gizmo was, not
    // jump to the press point.
    EXPECT_NEAR(glm::length(moved - (secondAt + (toWorld - pressWorld))), 0.f, 1e-3f);
    EXPECT_TRUE(node->moveMode);
    mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    // The test waits for any pending bake so none is still running when it ends.
    view->waitForBake();
}

TEST_F(CagesGuidesTest, DirectControlsHideOnRequestAndWhenPlaybackStarts) {
    ASSERT_NE(showPosedCharacter(480, 480), nullptr);
    frameImage(10);
    EngineAppUtilities::getSelectedBones() = {documentBone("tip")};
    EngineAppUtilities::setSelectedBoneMotor(EngineAppUtilities::getBonesMotorManager()->findMotor("motor_1"));
    // The safe selection change shows both gizmos at once, without drawing a frame.
    view->doSafeMotorSelectionChange();
    directibleGameProcessInterface* primary = view->findGizmo("node_translate_component");
    directibleGameProcessInterface* secondary = view->findGizmo("node_secondary_translate_component");
    ASSERT_TRUE(primary->visible);
    ASSERT_TRUE(secondary->visible);

    view->safeShowDirectUIControls(false);
    EXPECT_FALSE(primary->visible);
    EXPECT_FALSE(secondary->visible);
    view->safeShowDirectUIControls(true);
    EXPECT_TRUE(primary->visible);

    // One frame is drawn with playback on. The gizmos must still be hidden after playback is
    // switched off.
    view->setShouldPlayback(true);
    drawFrames(1);
    view->setShouldPlayback(false);
    EXPECT_FALSE(primary->visible);
    EXPECT_FALSE(secondary->visible);

    // Without a selected motor the safe selection change leaves them alone.
    view->safeShowDirectUIControls(true);
    EngineAppUtilities::setSelectedBoneMotor(nullptr);
    view->doSafeMotorSelectionChange();
    EXPECT_TRUE(primary->visible);
}

TEST_F(CagesGuidesTest, MotorHighlightsMarkTheSelectedMotorsBones) {
    ASSERT_NE(showPosedCharacter(), nullptr);
    EngineAppUtilities::setSelectedBoneMotor(EngineAppUtilities::getBonesMotorManager()->findMotor("motor_1"));
    view->setBoneMotorHighlights();
    drawFrames(1);
    // Highlighted bones draw a white start circle and a full-width body.
    boneRenderComponent* root = renderOf(documentBone("root"));
    boneRenderComponent* tip = renderOf(documentBone("tip"));
    // In this character only the tip is marked for motor_1, so the root's start circle stays
    // black.
    EXPECT_EQ(root->getStartCircle()->tint, glm::vec3(0.f));
    EXPECT_EQ(tip->getStartCircle()->tint, glm::vec3(1.f));
    EngineAppUtilities::setSelectedBoneMotor(nullptr);
    view->setBoneMotorHighlights();
    drawFrames(1);
    // With no motor selected, the root's start circle returns to white.
    EXPECT_EQ(root->getStartCircle()->tint, glm::vec3(1.f));
}

// ---- Region and guide modes ------------------------------------------------------------------

TEST_F(CagesGuidesTest, RegionModePicksTheShownRegionUnderThePointAndPostsOnce) {
    ASSERT_NE(showPosedCharacter(480, 480), nullptr);
    frameImage(0);
    // Mode 102 is the region picking mode.
    view->setRigMode(102);
    // The point one unit above the root's start is expected to lie on a region. The point 12 units
    // to the right is expected to lie on none.
    const glm::vec2 onCharacter = xy(documentBone("root")->getWorldStartPt()) + glm::vec2(0.f, 1.f);
    const glm::vec2 offCharacter = onCharacter + glm::vec2(12.f, 0.f);
    // The expected region is asked for directly from the render, so the mouse pick can be compared
    // against it.
    meshRenderRegion* region = view->getPoseAnimRender()->pickRegion(onCharacter);
    ASSERT_NE(region, nullptr);
    struct pickCase {
        const char* what;
        glm::vec2 at;
        bool shown;
        std::vector<meshRenderRegion*> expected;
    };
    // The cases run in order, and each one sets the region's visibility itself. Only the last
    // case, "hidden", switches it off.
    for (const pickCase& c : {pickCase{"on it", onCharacter, true, {region}}, pickCase{"beside it", offCharacter, true, {}},
                              pickCase{"hidden", onCharacter, false, {}}}) {
        EngineAppUtilities::setItemVisible("animateRegions", region->getName(), c.shown);
        // A new counter for each case means every case counts its own notices.
        postCounter posted(MAIN_NOTIFY_REGION_USER_SELECTION_CHANGE);
        mouse(QEvent::MouseButtonPress, widgetPoint(c.at), Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, widgetPoint(c.at), Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(EngineAppUtilities::getSelectedRegions(), c.expected) << c.what;
        // The notice is queued rather than sent during the event, so it appears only after
        // processEvents, and exactly once per click.
        EXPECT_EQ(posted.count, 0) << c.what << ": posted after the event";
        QCoreApplication::processEvents();
        EXPECT_EQ(posted.count, 1) << c.what;
    }
}

TEST_F(CagesGuidesTest, GuideModePicksTheTopShownGuideAndOnlyAGuideDragRecordsUndo) {
    ASSERT_NE(showPosedCharacter(480, 480), nullptr);
    // The static_casts rely on addGuide returning the guide just added.
    auto* lower = static_cast<boxGuide*>(
        guideManager()->addGuide(std::make_unique<boxGuide>(glm::vec2(-4.f), glm::vec2(4.f)), true));
    auto* upper = static_cast<boxGuide*>(
        guideManager()->addGuide(std::make_unique<boxGuide>(glm::vec2(0.f), glm::vec2(6.f)), true));
    view->setRigMode(105);
    EXPECT_EQ(view->getFrameInfoMessage(), "Guide Mode");
    const glm::vec2 overBoth(2.f, 2.f);
    const glm::vec2 overNone(-8.f, -8.f);

    // The last listed guide is on top and takes the whole press.
    EngineAppUtilities::clearUndoStacks();
    postCounter posted(MAIN_NOTIFY_GUIDE_USER_SELECTION_CHANGE);
    drag(overBoth, overBoth + glm::vec2(1.f, 0.f));
    EXPECT_EQ(EngineAppUtilities::getSelectedGuideMotor(), upper);
    // The top guide must hear the whole drag: a press, the two moves from drag() and the release.
    EXPECT_EQ(upper->kinds, (std::vector<int>{0, 1, 1, 2}));
    EXPECT_TRUE(lower->kinds.empty());
    // A drag on a guide adds exactly one checkpoint to stack 2.
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), 1u);

    // Hidden in the guide list, the top guide lets the press through.
    EngineAppUtilities::setItemVisible("animateGuide", upper->getName(), false);
    upper->kinds.clear();
    drag(overBoth, overBoth + glm::vec2(1.f, 0.f));
    EXPECT_EQ(EngineAppUtilities::getSelectedGuideMotor(), lower);
    EXPECT_TRUE(upper->kinds.empty());
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), 2u);

    // A drag that hits no guide changes nothing: no checkpoint, and the redo
    // history survives it.
    ASSERT_TRUE(EngineAppUtilities::undo(2, EngineAppUtilities::getCurrentClipName()));
    ASSERT_TRUE(EngineAppUtilities::canRedo(2));
    const size_t undoBefore = EngineAppUtilities::getUndoStackSize(2);
    drag(overNone, overNone + glm::vec2(1.f, 1.f));
    EXPECT_EQ(EngineAppUtilities::getSelectedGuideMotor(), nullptr);
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), undoBefore);
    EXPECT_TRUE(EngineAppUtilities::canRedo(2));
    QCoreApplication::processEvents();
    // One selection notice per press, hit or not.
    EXPECT_EQ(posted.count, 3);
}

TEST_F(CagesGuidesTest, OnlyTheSelectedGuideShowsItsHandles) {
    ASSERT_NE(showPosedCharacter(), nullptr);
    // The GL context is made current before the guides create their handles.
    view->makeCurrent();
    std::vector<boxGuide*> guides;
    for (int i = 0; i < 2; ++i) {
        auto* guide = static_cast<boxGuide*>(
            guideManager()->addGuide(std::make_unique<boxGuide>(glm::vec2(0.f), glm::vec2(1.f)), true));
        guide->setGame(view->getGame());
        // The two guides get handles at x 0 and x 1, so each handle can be matched to its guide.
        guide->addHandle(glm::vec2(static_cast<float>(i), 0.f));
        guides.push_back(guide);
    }
    for (boxGuide* selected : guides) {
        EngineAppUtilities::setSelectedGuideMotor(selected);
        // The view refreshes handle visibility only when asked. After each selection, exactly the
        // selected guide's handle must be visible.
        view->updateGuideSelectionChange();
        for (boxGuide* guide : guides) {
            EXPECT_EQ(guide->getHandles().front().entity->visible, guide == selected);
        }
    }
    // The handles live in the view's render manager: the guides go first.
    guideManager()->clearGuides();
}

// ---- Edit modes and hover --------------------------------------------------------------------

TEST_F(CagesGuidesTest, EditModesHandTheirMouseToTheirTargets) {
    ASSERT_NE(showPosedCharacter(480, 480), nullptr);
    fakeDeformGizmo gizmo;
    fakeNodePanel pathPanel;
    fakeNodePanel warpPanel;
    // The view holds raw pointers to these stack fakes. They are reset to null at the end of the
    // test, before the fakes go out of scope.
    view->setDeformEditGizmo(&gizmo);
    view->setPathEditView(&pathPanel);
    view->setWarpEditView(&warpPanel);
    const glm::vec2 from(1.f, 1.f);
    const glm::vec2 to(3.f, 2.f);

    // The gizmo gets the mouse only in mode 101 with deform motor computing switched on.
    view->setRigMode(101);
    view->setShouldComputeDeformMotorMode(true);
    drag(from, to);
    EXPECT_EQ(kindsOf(gizmo.actions), (std::vector<int>{0, 1, 1, 2}));
    // The first action carries the press's world position, to within 0.1.
    EXPECT_NEAR(glm::length(gizmo.actions.front().value - from), 0.f, 0.1f);
    view->waitForBake();

    view->setRigMode(104);
    drag(from, to);
    ASSERT_EQ(kindsOf(pathPanel.actions), (std::vector<int>{0, 1, 1, 2}));
    // The path panel gets world movements: the two drags add up to the whole way.
    const glm::vec2 pathMoved = pathPanel.actions[1].value + pathPanel.actions[2].value;
    // Only the x movement is compared, as an absolute value. Here to.x minus from.x is 2 world
    // units.
    EXPECT_NEAR(std::abs(pathMoved.x), std::abs(to.x - from.x), 0.15f);

    view->setRigMode(107);
    drag(from, to);
    ASSERT_EQ(kindsOf(warpPanel.actions), (std::vector<int>{0, 1, 1, 2}));
    // The warp panel gets the pointer's raw movement in view points.
    const glm::vec2 warpMoved = warpPanel.actions[1].value + warpPanel.actions[2].value;
    // The expected movement is measured in widget points, where y grows downward.
    const glm::vec2 pixels = glm::vec2(widgetPoint(to).x() - widgetPoint(from).x(), widgetPoint(to).y() - widgetPoint(from).y());
    EXPECT_NEAR(warpMoved.x, pixels.x, 0.5f);
    EXPECT_NEAR(warpMoved.y, pixels.y, 0.5f);

    // Only the deform edit mode hears the pointer hover.
    for (const int mode : {100, 101}) {
        view->setRigMode(mode);
        gizmo.tracks.clear();
        // The enter event starts the hover, the move without buttons tracks it, and the leave ends
        // it. In mode 101 these are expected as tracks 0, 1 and 2.
        QEnterEvent enter(widgetPoint(from), widgetPoint(from), view->mapToGlobal(widgetPoint(from)));
        QCoreApplication::sendEvent(view.get(), &enter);
        mouse(QEvent::MouseMove, widgetPoint(to), Qt::NoButton, Qt::NoButton);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(view.get(), &leave);
        EXPECT_EQ(kindsOf(gizmo.tracks), mode == 101 ? (std::vector<int>{0, 1, 2}) : std::vector<int>{}) << mode;
    }
    // All three targets are cleared so the view keeps no pointer to the fakes once the test
    // returns.
    view->setDeformEditGizmo(nullptr);
    view->setPathEditView(nullptr);
    view->setWarpEditView(nullptr);
}
