// Bone gizmos, bone selection, rig modes and the mouse and key dispatch of
// the animate view, on a real GL context.
#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/document/meshBoneComposition.h"
#include "EngineCore/game/simpleAxisComponents.h"
#include "EngineCore/motors/bone/meshBonesMotor.h"
#include "EngineCore/motors/bone/meshBoneUtil_motors.h"
#include "EngineCore/motors/bone/meshFKMotor.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "EngineCore/game/basicGame.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/render/renderBasicTextureEntity.h"
#include "app/glviews/AppSideUtil.h"
#include "app/glviews/BoneGizmos.h"
#include "tests/app/glviews/posingFixture.h"

#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <mutex>

using namespace posingtest;

// ---- Gizmos ------------------------------------------------------------------------

TEST_F(BonePosingTest, EndHandlesGrowWithTheBoneSize) {
    // The draw lock is held for the whole test, so the frame loop does not run while the component
    // is changed and updated.
    openProject();
    showView();
    drawFrames(1);
    std::lock_guard<std::timed_mutex> lock(*view->drawLock());
    // The component is created on the heap for the gizmo game and is released through its dead
    // flag below.
    auto* render = new boneRenderComponent(gizmoGame(), documentBone("tip"));
    struct sizeCase {
        float boneSize;
        float highlighted;
        float other;
    };
    // In every case the other end is 0.8 times the highlighted one: 1 to 0.8, 10 to 8 and 0.5 to
    // 0.4. The highlighted width does not scale linearly with the bone size, since size 2 gives
    // 10.
    for (const sizeCase& c : {sizeCase{1.f, 1.f, 0.8f}, sizeCase{2.f, 10.f, 8.f}, sizeCase{0.5f, 0.5f, 0.4f}}) {
        render->setBoneSize(c.boneSize);
        render->setHighlightedEnd(1);
        // The widths are read only after update, which applies the size and the highlighted end.
        render->update();
        EXPECT_FLOAT_EQ(render->getEndHandle(1)->width, c.highlighted) << c.boneSize;
        EXPECT_FLOAT_EQ(render->getEndHandle(0)->width, c.other) << c.boneSize;
    }
    // Marked dead while the lock is still held, so the gizmo is removed by a later frame, not in
    // the middle of one.
    render->dead = true;
}

TEST_F(BonePosingTest, SizerCornerScalesTheRigAndStopsShortOfTheOppositeSide) {
    openProject();
    showView();
    drawFrames(1);
    std::lock_guard<std::timed_mutex> lock(*view->drawLock());
    meshBone* root = EngineAppUtilities::getBoneComposition()->getRootBone();
    meshBone* tip = documentBone("tip");
    auto* sizer = new boundControlNodes("bone_sizer_component", gizmoGame(), "black.png", "bone-dark-circle.png",
                                        glm::vec2(0.f), 1.f, 1.f);
    // Fits the node rectangle around the whole rig from the root. Every case starts from this fit.
    sizer->fitToBones(root);

    // Doubling the node rectangle's height from the top doubles every bone's
    // height above the bottom side.
    const float bottom = sizer->getNodePosition(1).y;
    // Node 0 is read as the top and node 1 as the bottom, so their difference is the rectangle's
    // height.
    const float nodeHeight = sizer->getNodePosition(0).y - bottom;
    const glm::vec2 tipEnd = xy(tip->getWorldRestEndPt());
    // Corner 3 is dragged up by one full height. With the bottom at 0, a height of 10 and the tip
    // end at y 8, the tip end should move to y 16.
    sizer->dragCornerNode(root, 3, glm::vec2(0.f, nodeHeight));
    EXPECT_NEAR(xy(tip->getWorldRestEndPt()).y - bottom, 2.f * (tipEnd.y - bottom), 1e-3f);
    // The drag is vertical only, so x must not change.
    EXPECT_NEAR(xy(tip->getWorldRestEndPt()).x, tipEnd.x, 1e-3f);

    // Every corner dragged far past the opposite sides stops 0.001 short of
    // them: the box keeps its orientation and the bones are not mirrored.
    const glm::vec2 far(1000.f);
    // Each push goes from its corner 1000 units out past the opposite corner of the box.
    const glm::vec2 pushes[4] = {{far.x, -far.y}, {far.x, far.y}, {-far.x, far.y}, {-far.x, -far.y}};
    for (int corner = 0; corner < 4; ++corner) {
        // The rectangle is refitted before each corner so every drag starts from the same box.
        sizer->fitToBones(root);
        sizer->dragCornerNode(root, corner, pushes[corner]);
        // Node 2 minus node 1 in x is the width. It must shrink to kMinSide and never go negative.
        EXPECT_NEAR(sizer->getNodePosition(2).x - sizer->getNodePosition(1).x, boundControlNodes::kMinSide, 1e-4f)
            << corner;
        EXPECT_NEAR(sizer->getNodePosition(0).y - sizer->getNodePosition(1).y, boundControlNodes::kMinSide, 1e-4f)
            << corner;
        // The root points upwards; mirrored it would point down.
        EXPECT_GE(root->getWorldRestEndPt().y, root->getWorldRestStartPt().y) << corner;
        EXPECT_GE(tip->getWorldRestEndPt().y, tip->getWorldRestStartPt().y) << corner;
    }
    // The sizer is released through its dead flag while the draw lock is still held.
    sizer->dead = true;
}

// ---- Selection in the view -------------------------------------------------------

TEST_F(BonePosingTest, ClickOnABoneSelectsItDrawsItSelectedAndPostsOnce) {
    ASSERT_NE(showPosedCharacter(480, 480), nullptr);
    // Drawing frame 0 first brings the bones' world points up to date for the click below.
    frameImage(0);
    meshBone* tip = documentBone("tip");
    ASSERT_NE(renderOf(tip), nullptr);
    // One bone render per bone of the rig: root and tip.
    ASSERT_EQ(view->getBoneRenders().size(), 2u);
    const glm::vec2 middle = (xy(tip->getWorldStartPt()) + xy(tip->getWorldEndPt())) / 2.f;
    // The pixel at the tip's middle is taken before selection, while the bone is drawn dimmed.
    const QColor before = view->grabFramebuffer().pixelColor(imagePoint(middle));

    postCounter posted(MAIN_NOTIFY_BONE_USER_SELECTION_CHANGE);
    mouse(QEvent::MouseButtonPress, widgetPoint(middle), Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, widgetPoint(middle), Qt::LeftButton, Qt::NoButton);
    // Any queued posts are delivered before the post count is read.
    QCoreApplication::processEvents();
    // A press and release together post the user selection change exactly once.
    EXPECT_EQ(posted.count, 1);
    ASSERT_EQ(EngineAppUtilities::getSelectedBones(), std::vector<meshBone*>{tip});
    EXPECT_TRUE(renderOf(tip)->getSelected());
    EXPECT_FALSE(renderOf(documentBone("root"))->getSelected());

    // A selected bone is drawn at full brightness, an unselected one dimmed.
    drawFrames(1);
    const QColor after = view->grabFramebuffer().pixelColor(imagePoint(middle));
    // A rise of more than 40 in lightness separates the selected bone from its dimmed look. Both
    // colours are printed on failure.
    EXPECT_GT(after.lightness(), before.lightness() + 40) << before.name().toStdString() << " "
                                                          << after.name().toStdString();

    // A click on empty space drops the selection.
    const QPointF empty(5.0, 5.0);
    mouse(QEvent::MouseButtonPress, empty, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, empty, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(EngineAppUtilities::getSelectedBones().empty());
    EXPECT_FALSE(renderOf(tip)->getSelected());
}

TEST_F(BonePosingTest, ParentAndChildrenSelectionsHoldEachBoneOnce) {
    ASSERT_NE(showPosedCharacter(), nullptr);
    // root -> tip -> tipChild, and root -> side: the root has three descendants.
    meshBone* root = documentBone("root");
    meshBone* tip = documentBone("tip");
    // Side starts at the tip's rest start and reaches 2 units to the right, as a child of the
    // root. tipChild goes on 2 units up from the tip's rest end.
    auto* side = new meshBone("side", tip->getWorldRestStartPt(), tip->getWorldRestStartPt() + glm::vec4(2.f, 0.f, 0.f, 0.f),
                              root->getRestWorldMat());
    root->addChild(side);
    auto* tipChild = new meshBone("tipChild", tip->getWorldRestEndPt(),
                                  tip->getWorldRestEndPt() + glm::vec4(0.f, 2.f, 0.f, 0.f), tip->getRestWorldMat());
    tip->addChild(tipChild);
    // The rest transforms are computed again so the new bones have rest frames, as the project
    // builder does after adding a child.
    root->computeRestParentTransforms();

    postCounter posted(MAIN_NOTIFY_BONE_USER_SELECTION_CHANGE);
    // A reference to the document's selection, so the assignments below change it directly and
    // each result is read back from it.
    std::vector<meshBone*>& selected = EngineAppUtilities::getSelectedBones();
    selected = {tip, side};
    // Tip and side share the root as parent. It is appended once, after the bones already
    // selected.
    view->selectBoneNextParent();
    EXPECT_EQ(selected, (std::vector<meshBone*>{tip, side, root}));

    selected = {root};
    // The root has no parent, so the selection is left as it was.
    view->selectBoneNextParent();
    EXPECT_EQ(selected, std::vector<meshBone*>{root});

    // The root is followed by its descendants, depth first: tip's subtree, which holds tipChild,
    // comes before side.
    view->selectBoneAndChildren();
    EXPECT_EQ(selected, (std::vector<meshBone*>{root, tip, tipChild, side}));
    selected = {tip, side};
    view->selectBoneAndChildren();
    // With tip and side selected the selection is expected to keep its size of two.
    EXPECT_EQ(selected.size(), 2u);
    // One post for each of the four calls above, including the two that left the selection as it
    // was.
    EXPECT_EQ(posted.count, 4);

    // The next drawn frame shows the selection on the bone renders.
    selected = {tip};
    // The selection was assigned directly, so this post is what makes the view read it again on
    // the next frame.
    NotificationCenter::post(MAIN_NOTIFY_BONE_SELECTION_CHANGE, nullptr);
    drawFrames(1);
    EXPECT_TRUE(renderOf(tip)->getSelected());
    EXPECT_FALSE(renderOf(root)->getSelected());
}

TEST_F(BonePosingTest, RubberBandTakesShownBonesWithBothEndsInside) {
    ASSERT_NE(showPosedCharacter(480, 480), nullptr);
    frameImage(0);
    meshBone* root = documentBone("root");
    meshBone* tip = documentBone("tip");
    const glm::vec2 rootStart = xy(root->getWorldStartPt());
    const glm::vec2 rootEnd = xy(root->getWorldEndPt());
    const glm::vec2 tipEnd = xy(tip->getWorldEndPt());
    // The band's corners lie 3 world units outside all three bone points.
    const glm::vec2 low = glm::min(glm::min(rootStart, rootEnd), tipEnd) - glm::vec2(3.f);
    const glm::vec2 high = glm::max(glm::max(rootStart, rootEnd), tipEnd) + glm::vec2(3.f);

    struct bandCase {
        const char* what;
        glm::vec2 to;
        bool tipShown;
        std::vector<meshBone*> expected;
    };
    // The band starts beside the bones (nothing picked there) at the low corner.
    const glm::vec2 halfway(high.x, (rootStart.y + rootEnd.y) / 2.f);
    const bandCase cases[] = {
        {"around both", high, true, {root, tip}},
        {"tip hidden", high, false, {root}},
        {"over half the root", halfway, true, {}},
    };
    for (const bandCase& c : cases) {
        // The tip's visibility is set for each case. A hidden tip is not taken even when the band
        // surrounds it.
        EngineAppUtilities::setItemVisible("animateBones", "tip", c.tipShown);
        postCounter posted(MAIN_NOTIFY_BONE_USER_SELECTION_CHANGE);
        // The press lands beside the bones, where nothing is picked, so it starts a band.
        mouse(QEvent::MouseButtonPress, widgetPoint(low), Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseMove, widgetPoint(c.to), Qt::NoButton, Qt::LeftButton);
        // The band is shown while the drag is under way and hidden again after the release.
        EXPECT_TRUE(view->getBoundsDraw()->getShown()) << c.what;
        mouse(QEvent::MouseButtonRelease, widgetPoint(c.to), Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(EngineAppUtilities::getSelectedBones(), c.expected) << c.what;
        EXPECT_FALSE(view->getBoundsDraw()->getShown()) << c.what;
        // The press and the end of the band.
        EXPECT_EQ(posted.count, 2) << c.what;
    }
}

// ---- Rig modes ---------------------------------------------------------------------

TEST_F(BonePosingTest, RigModeNeedsTheCharacterAndSetsTextAndBoneVisibility) {
    openProject();
    showView();
    drawFrames(1);
    // Without a pose character, region mode 102 is refused and the view stays in bone mode 100.
    view->setRigMode(102);
    EXPECT_EQ(view->getRigMode(), 100);
    EXPECT_EQ(view->getFrameInfoMessage(), "Bone Mode");

    // The pose is built so the later mode switches have a character to act on.
    view->tryInstantCreatePose();
    settle();
    ASSERT_NE(view->getPoseAnimRender(), nullptr);
    struct modeCase {
        int mode;
        const char* text;
        bool bonesShown;
    };
    // Bone gizmos are shown only in mode 100. Mode 101 is expected to show the same text as 108.
    const modeCase cases[] = {{102, "Region Mode", false}, {100, "Bone Mode", true},  {103, "Path Mode", false},
                              {110, "Bone Record Mode", false}, {100, "Bone Mode", true}, {106, "Mesh Warp Mode", false},
                              {105, "Guide Mode", false},  {108, "Force Field Mode", false}, {101, "Force Field Mode", false}};
    for (const modeCase& c : cases) {
        view->setRigMode(c.mode);
        EXPECT_EQ(view->getRigMode(), c.mode);
        EXPECT_EQ(view->getFrameInfoMessage(), c.text) << c.mode;
        for (boneRenderComponent* render : view->getBoneRenders()) {
            EXPECT_EQ(render->getBody()->visible, c.bonesShown) << c.mode;
        }
    }
    // Hiding a bone in the bone list hides its gizmo on the next frame.
    view->setRigMode(100);
    EngineAppUtilities::setItemVisible("animateBones", "tip", false);
    // The post makes the view read the bone list's visibility again on the next frame.
    NotificationCenter::post(MAIN_NOTIFY_ANIM_VIS_CHANGE, nullptr);
    drawFrames(1);
    EXPECT_FALSE(renderOf(documentBone("tip"))->getBody()->visible);
    EXPECT_TRUE(renderOf(documentBone("root"))->getBody()->visible);
}

// ---- Camera input ------------------------------------------------------------------

TEST_F(BonePosingTest, OneWheelEventZoomsOnce) {
    showView();
    drawFrames(1);
    const float start = cameraWidth();
    // Each event zooms one step, whatever its size. 120 and 15 both divide the width by 1.1, and
    // -120 divides it by 0.9. A 30-unit view would go to about 27.27, then 24.79, then 27.55.
    for (const int delta : {120, 15, -120}) {
        const float before = cameraWidth();
        // The wheel motion is given as an angle delta of (0, delta) at widget point (100, 100).
        QWheelEvent wheel(QPointF(100, 100), view->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view.get(), &wheel);
        // The tolerance is scaled by the starting width, so it fits any initial camera size.
        EXPECT_NEAR(cameraWidth(), before / (delta > 0 ? 1.1f : 0.9f), 1e-3f * start) << delta;
    }
}

TEST_F(BonePosingTest, SpaceHeldPansOnLeftDragsThroughAutoRepeat) {
    ASSERT_NE(showPosedCharacter(), nullptr);
    // Drags 40 pixels to the right from (5, 5) and returns how far the camera's left edge moved.
    const auto leftDrag = [this] {
        const float before = view->getRenderManager()->cameraView.x0;
        mouse(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseMove, QPointF(45, 5), Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, QPointF(45, 5), Qt::LeftButton, Qt::NoButton);
        return view->getRenderManager()->cameraView.x0 - before;
    };
    // The second argument marks the key event as auto-repeat. The first press is a real one.
    key(QEvent::KeyPress, false);
    // Holding the key sends repeated release and press pairs.
    key(QEvent::KeyRelease, true);
    key(QEvent::KeyPress, true);
    key(QEvent::KeyRelease, true);
    // After an auto-repeat release the pan key must still count as held.
    EXPECT_TRUE(view->isPanKeyDown());
    // The world follows the pointer to the right: the camera moves left.
    EXPECT_NEAR(leftDrag(), -40.f * cameraWidth() / static_cast<float>(view->width()), 1e-3f);
    // A real release ends panning, so the same drag leaves the camera where it is.
    key(QEvent::KeyRelease, false);
    EXPECT_FALSE(view->isPanKeyDown());
    EXPECT_FLOAT_EQ(leftDrag(), 0.f);
}

// ---- Handle dragging ---------------------------------------------------------------

TEST_F(BonePosingTest, DraggingTheFKHandleKeysTheFrameRebakesAndUndoRestoresTheKeys) {
    ASSERT_NE(showPosedCharacter(480, 480), nullptr);
    // Frame 10 lies between the motor's keys at frames 0 and 20, so it starts without a key.
    const int frame = 10;
    const QImage before = frameImage(frame);
    meshBone* tip = documentBone("tip");
    meshBonesMotor* motor = EngineAppUtilities::getBonesMotorManager()->findMotor("motor_1");
    ASSERT_NE(motor, nullptr);
    auto* angle = dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator("angle"));
    ASSERT_NE(angle, nullptr);
    const std::vector<glm::vec2> keysBefore = angle->getPoints();
    // getValueAt takes a time, so the frame is multiplied by the interpolator's dt.
    const float valueBefore = angle->getValueAt(static_cast<float>(frame) * angle->dt);
    ASSERT_FALSE(angle->findKeyAtFrame(static_cast<float>(frame)));

    EngineAppUtilities::getSelectedBones() = {tip};
    EngineAppUtilities::setSelectedBoneMotor(motor);
    NotificationCenter::post(MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE, nullptr);
    // Placed by the first frame, drawn there by the next.
    drawFrames(2);
    ASSERT_EQ(view->getSelectedMotor(), motor);
    EXPECT_EQ(view->getGuiSelectType(), 2);
    directibleGameProcessInterface* handle = view->findGizmo("node_translate_component");
    ASSERT_NE(handle, nullptr);
    const glm::vec2 joint = xy(tip->getWorldStartPt());
    const glm::vec2 end = xy(tip->getWorldEndPt());
    // The translate handle sits on the tip's end.
    EXPECT_NEAR(placedAt(handle).x, end.x, 1e-3f);
    EXPECT_NEAR(placedAt(handle).y, end.y, 1e-3f);

    // Turn the end 30 degrees counter-clockwise about the joint.
    const float turn = glm::radians(30.f);
    const glm::vec2 arm = end - joint;
    // The arm from the joint to the end is turned with the 2D rotation matrix: x cos − y sin, x
    // sin + y cos.
    const glm::vec2 target =
        joint + glm::vec2(arm.x * std::cos(turn) - arm.y * std::sin(turn), arm.x * std::sin(turn) + arm.y * std::cos(turn));
    mouse(QEvent::MouseButtonPress, widgetPoint(end), Qt::LeftButton, Qt::LeftButton);
    // A press on the handle over the bone's end puts the view in submode 3. The release returns it
    // to 0.
    EXPECT_EQ(view->getTransformSubmode(), 3);
    // The drag passes a halfway point before reaching the target.
    mouse(QEvent::MouseMove, widgetPoint((end + target) / 2.f), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, widgetPoint(target), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, widgetPoint(target), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(view->getTransformSubmode(), 0);
    EXPECT_EQ(EngineAppUtilities::getSelectedBones(), std::vector<meshBone*>{tip});

    ASSERT_TRUE(angle->findKeyAtFrame(static_cast<float>(frame)));
    const float keyed = angle->getPointValueAtFrame(static_cast<float>(frame));
    // One pixel of pointer rounding at the bone's length is about half a degree.
    EXPECT_NEAR(std::abs(keyed - valueBefore), 30.f, 1.f);

    // The re-bake poses the character at the new key.
    settle();
    const QImage after = frameImage(frame);
    // The tip's end must land within 0.3 world units of the dragged-to point.
    EXPECT_NEAR(glm::length(xy(tip->getWorldEndPt()) - target), 0.f, 0.3f);
    // The bone's grey body covers the orange character where the bone now
    // lies; where it was, the character shows again.
    const QPoint oldMiddle = imagePoint((joint + end) / 2.f);
    const QPoint newMiddle = imagePoint((joint + target) / 2.f);
    // Red below 150 means the grey bone body covers the pixel. Red above 200 means the orange
    // character, red 240, shows there.
    EXPECT_LT(before.pixelColor(oldMiddle).red(), 150);
    EXPECT_GT(before.pixelColor(newMiddle).red(), 200);
    EXPECT_GT(after.pixelColor(oldMiddle).red(), 200);
    EXPECT_LT(after.pixelColor(newMiddle).red(), 150);

    // One undo brings the key table back exactly.
    ASSERT_TRUE(EngineAppUtilities::undo(2, EngineAppUtilities::getCurrentClipName()));
    view->tryInstantCreatePose();
    settle();
    meshBonesMotor* restored = EngineAppUtilities::getBonesMotorManager()->findMotor("motor_1");
    ASSERT_NE(restored, nullptr);
    auto* restoredAngle = dynamic_cast<bezierPathSplineInterpolator*>(restored->getInterpolator("angle"));
    ASSERT_NE(restoredAngle, nullptr);
    EXPECT_EQ(restoredAngle->getPoints(), keysBefore);
    // After the rebuild no motor is selected in the view.
    EXPECT_EQ(view->getSelectedMotor(), nullptr);
}

TEST_F(BonePosingTest, AnAxisDragKeepsTheHandleOnItsAxis) {
    ASSERT_NE(showPosedCharacter(480, 480), nullptr);
    frameImage(10);
    meshBone* tip = documentBone("tip");
    meshBonesMotor* motor = EngineAppUtilities::getBonesMotorManager()->findMotor("motor_1");
    EngineAppUtilities::getSelectedBones() = {tip};
    EngineAppUtilities::setSelectedBoneMotor(motor);
    NotificationCenter::post(MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE, nullptr);
    // Placed by the first frame, drawn there by the next.
    drawFrames(2);
    // The translate gizmo is cast to its axis-move type so its two arrows can be reached.
    auto* handle = dynamic_cast<simpleAxisMoveComponent*>(view->findGizmo("node_translate_component"));
    ASSERT_NE(handle, nullptr);
    ASSERT_TRUE(handle->visible);
    // Arrow 2 moves along x only, arrow 1 along y only; grabbed off-centre,
    // the handle must not jump to the press point on the other axis.
    struct axisCase {
        renderBasicTextureEntity* arrow;
        int submode;
        glm::vec2 drag;
    };
    // The second arrow enters submode 1 and moves along x only. The first enters submode 2 and
    // moves along y only. Each drag has a 1-unit part across its axis that must be ignored.
    for (const axisCase& c : {axisCase{handle->secondArrow, 1, {1.5f, 1.f}}, axisCase{handle->firstArrow, 2, {1.f, 1.5f}}}) {
        // The last drag's re-bake may land a frame or two late on a loaded
        // machine: start from where the handle settles.
        drawFrames(1);
        // Up to 20 frames are drawn until the handle moves less than 1e-6 between frames.
        glm::vec2 start = placedAt(handle);
        for (int i = 0; i < 20; ++i) {
            drawFrames(1);
            const glm::vec2 now = placedAt(handle);
            if (glm::distance(now, start) < 1e-6f) {
                break;
            }
            start = now;
        }
        // The outer part of the arrow, clear of the centre ball.
        const float a = c.arrow->angle;
        // The arrow's long side runs along its angle when it is wider than tall, and at right
        // angles to it otherwise.
        const glm::vec2 along = c.arrow->width >= c.arrow->height ? glm::vec2(std::cos(a), std::sin(a))
                                                                  : glm::vec2(-std::sin(a), std::cos(a));
        // The grab point is 0.3 of the arrow's longer side out from its centre, off-centre on
        // purpose.
        const glm::vec2 grab = c.arrow->position + along * std::max(c.arrow->width, c.arrow->height) * 0.3f;
        mouse(QEvent::MouseButtonPress, widgetPoint(grab), Qt::LeftButton, Qt::LeftButton);
        ASSERT_EQ(view->getTransformSubmode(), c.submode);
        mouse(QEvent::MouseMove, widgetPoint(grab + c.drag), Qt::NoButton, Qt::LeftButton);
        const glm::vec2 moved = placedAt(handle);
        if (c.submode == 1) {
            // The locked axis may not move by more than 1e-4. The free axis follows the drag
            // within 0.1.
            EXPECT_NEAR(moved.y, start.y, 1e-4f);
            EXPECT_NEAR(moved.x, start.x + c.drag.x, 0.1f);
        } else {
            EXPECT_NEAR(moved.x, start.x, 1e-4f);
            EXPECT_NEAR(moved.y, start.y + c.drag.y, 0.1f);
        }
        mouse(QEvent::MouseButtonRelease, widgetPoint(grab + c.drag), Qt::LeftButton, Qt::NoButton);
        // The release starts a re-bake. Waiting for it keeps one case's bake from running into the
        // next.
        view->waitForBake();
    }
}

TEST_F(BonePosingTest, AnEmptyHandleSlotShowsAndMovesNothing) {
    ASSERT_NE(showPosedCharacter(), nullptr);
    // A motor from the fixture, made on the stack, so it lives only for this test.
    emptySlotMotor motor;
    EngineAppUtilities::getSelectedBones() = {documentBone("tip")};
    EngineAppUtilities::setSelectedBoneMotor(&motor);
    {
        // The selection change runs directly under the draw lock instead of through a post and a
        // frame.
        std::lock_guard<std::timed_mutex> lock(*view->drawLock());
        view->doMotorSelectionChange();
    }
    EXPECT_EQ(view->getSelectedMotor(), &motor);
    // Select type 0: no handle is placed for this motor.
    EXPECT_EQ(view->getGuiSelectType(), 0);
    // A press and a drag where a handle would be are harmless, and key nothing.
    mouse(QEvent::MouseButtonPress, QPointF(240, 180), Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, QPointF(260, 180), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, QPointF(260, 180), Qt::LeftButton, Qt::NoButton);
    // Nothing is recorded for undo on channel 2.
    EXPECT_FALSE(EngineAppUtilities::canUndo(2));
    // Clears the view's pointer to the stack motor before the motor is destroyed.
    view->clearAllSelection();
}

TEST_F(BonePosingTest, TransformGizmosKeepAScreenSizeWithAFloor) {
    ASSERT_NE(showPosedCharacter(480, 480), nullptr);
    struct sizeCase {
        float boneSize;
        float cameraWidth;
        float expected;
    };
    // Each case pairs a bone size and a square camera width with an expected gizmo width: 2 at 30
    // gives 1.125, 0.1 at 12 gives 0.2, and 0.4 at 24 gives 0.6.
    for (const sizeCase& c : {sizeCase{2.f, 30.f, 1.125f}, sizeCase{0.1f, 12.f, 0.2f}, sizeCase{0.4f, 24.f, 0.6f}}) {
        EngineAppUtilities::setBoneSize(c.boneSize);
        view->setCameraDimensions(c.cameraWidth, c.cameraWidth);
        drawFrames(1);
        for (const char* name : {"node_translate_component", "node_secondary_translate_component",
                                 "node_translate_scale_component", "node_rotate_component", "node_scale_component"}) {
            directibleGameProcessInterface* gizmo = view->findGizmo(name);
            ASSERT_NE(gizmo, nullptr) << name;
            // Every one of the five gizmos must report the same width, read from its width
            // interpolator at time 0.
            EXPECT_NEAR(gizmo->getPropertyInterpolator("width")->getValueAt(0.f), c.expected, 1e-4f) << name;
        }
    }
}

// ---- Transform recording -----------------------------------------------------------

TEST(TransformRecordFrames, OnePointPerSpeedFramesUpToTheRangeEnd) {
    struct framesCase {
        int start;
        int end;
        size_t points;
        float speed;
        std::vector<int> expected;
    };
    // Point i goes to start + round(i × speed), and points stop once a frame would pass the end.
    // At speed 0.5 the offsets 0.5, 1, 1.5, 2 and 2.5 round to 1, 1, 2, 2 and 3.
    const framesCase cases[] = {
        {10, 280, 4, 2.f, {10, 12, 14, 16}},
        // Halves round away from zero: two points share each frame from start + 1.
        {10, 280, 6, 0.5f, {10, 11, 11, 12, 12, 13}},
        {278, 280, 4, 2.f, {278, 280}},
        // The first point is keyed at the current frame even past the range.
        {285, 280, 3, 1.f, {285}},
        {0, 280, 0, 1.f, {}},
    };
    for (const framesCase& c : cases) {
        // A static function, so it is tested without a view.
        EXPECT_EQ(RigRenderView::transformRecordFrames(c.start, c.end, c.points, c.speed), c.expected)
            << c.start << " " << c.speed;
    }
}

TEST_F(BonePosingTest, ARecordedDragIsReplayedAsKeysAtTheRecordSpeed) {
    ASSERT_NE(showPosedCharacter(480, 480), nullptr);
    const int frame = 10;
    frameImage(frame);
    meshBone* tip = documentBone("tip");
    meshBonesMotor* motor = EngineAppUtilities::getBonesMotorManager()->findMotor("motor_1");
    auto* angle = dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator("angle"));
    EngineAppUtilities::getSelectedBones() = {tip};
    EngineAppUtilities::setSelectedBoneMotor(motor);
    NotificationCenter::post(MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE, nullptr);
    drawFrames(2);

    // Speed 2 spaces the replayed points two frames apart.
    view->setTransformRecordSpeed(2.f);
    // Starting to record switches to mode 110 and already leaves an undo step on channel 2.
    view->startTransformRecord();
    EXPECT_EQ(view->getRigMode(), 110);
    EXPECT_EQ(view->getFrameInfoMessage(), "Bone Record Mode");
    EXPECT_TRUE(EngineAppUtilities::canUndo(2));
    drawFrames(1);

    const glm::vec2 joint = xy(tip->getWorldStartPt());
    const glm::vec2 end = xy(tip->getWorldEndPt());
    mouse(QEvent::MouseButtonPress, widgetPoint(end), Qt::LeftButton, Qt::LeftButton);
    ASSERT_EQ(view->getTransformSubmode(), 3);
    // Four points swinging the end further round the joint.
    for (int i = 1; i <= 4; ++i) {
        const float turn = glm::radians(10.f * static_cast<float>(i));
        const glm::vec2 arm = end - joint;
        const glm::vec2 to = joint + glm::vec2(arm.x * std::cos(turn) - arm.y * std::sin(turn),
                                               arm.x * std::sin(turn) + arm.y * std::cos(turn));
        mouse(QEvent::MouseMove, widgetPoint(to), Qt::NoButton, Qt::LeftButton);
    }
    // The release goes back to the starting end point. Recording stops and the view returns to
    // bone mode.
    mouse(QEvent::MouseButtonRelease, widgetPoint(end), Qt::LeftButton, Qt::NoButton);
    drawFrames(1);
    view->waitForBake();

    EXPECT_EQ(view->getRigMode(), 100);
    EXPECT_EQ(view->getFrameInfoMessage(), "Bone Mode");
    // Four points from frame 10 at speed 2 give keys at 10, 12, 14 and 16, the same frames
    // transformRecordFrames returns.
    for (const int keyed : {10, 12, 14, 16}) {
        EXPECT_TRUE(angle->findKeyAtFrame(static_cast<float>(keyed))) << keyed;
    }
    // The odd frames in between, and frames past the last point, get no key.
    for (const int skipped : {11, 13, 15, 17, 18}) {
        EXPECT_FALSE(angle->findKeyAtFrame(static_cast<float>(skipped))) << skipped;
    }
    // Each replayed point turns the end 10 degrees further.
    const float first = angle->getPointValueAtFrame(12.f);
    // Frame 12 holds the 20-degree point and frame 16 the 40-degree point, so their values differ
    // by about 20.
    EXPECT_NEAR(std::abs(angle->getPointValueAtFrame(16.f) - first), 20.f, 1.f);
}

// ---- Pose curve ----------------------------------------------------------------------

TEST_F(BonePosingTest, ShiftDrawsThePoseCurveWhichKeysTheChainFromThreePoints) {
    ASSERT_NE(showPosedCharacter(480, 480), nullptr);
    const int frame = 10;
    frameImage(frame);
    // Pose curves must be switched on before shift-drags draw one.
    view->setCanPoseCurve(true);
    meshBone* tip = documentBone("tip");
    meshBonesMotor* motor = EngineAppUtilities::getBonesMotorManager()->findMotor("motor_1");
    auto* angle = dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator("angle"));
    const glm::vec2 joint = xy(tip->getWorldStartPt());
    const glm::vec2 end = xy(tip->getWorldEndPt());
    // Shift is held on the press, on every move and on the release, so the whole stroke is a pose
    // curve.
    const auto stroke = [this](const std::vector<glm::vec2>& points) {
        mouse(QEvent::MouseButtonPress, widgetPoint(points.front()), Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
        for (size_t i = 1; i < points.size(); ++i) {
            mouse(QEvent::MouseMove, widgetPoint(points[i]), Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
        }
        mouse(QEvent::MouseButtonRelease, widgetPoint(points.back()), Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
    };
    // A line from the joint out to the right.
    const std::vector<glm::vec2> line = {joint, joint + glm::vec2(3.f, 0.f), joint + glm::vec2(6.f, 0.f),
                                         joint + glm::vec2(9.f, 0.f)};

    // No bone selected: the curve poses nothing and leaves the history alone.
    EngineAppUtilities::addUndoCheckpoint(2, true, true);
    ASSERT_TRUE(EngineAppUtilities::undo(2, EngineAppUtilities::getCurrentClipName()));
    view->tryInstantCreatePose();
    settle();
    // Undo brought back new objects, so the motor, interpolator and bone are looked up again.
    motor = EngineAppUtilities::getBonesMotorManager()->findMotor("motor_1");
    angle = dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator("angle"));
    tip = documentBone("tip");
    const std::vector<glm::vec2> keysBefore = angle->getPoints();
    ASSERT_EQ(EngineAppUtilities::getRedoStackSize(2), 1u);
    stroke(line);
    EXPECT_TRUE(view->getPoseCurvePoints().empty());
    EXPECT_FALSE(EngineAppUtilities::canUndo(2));
    // The redo step is still there, so the stroke recorded nothing.
    EXPECT_EQ(EngineAppUtilities::getRedoStackSize(2), 1u);
    EXPECT_EQ(angle->getPoints(), keysBefore);

    // Over the selected motor's handle shift still draws; two points are
    // neither applied nor cleared.
    EngineAppUtilities::getSelectedBones() = {tip};
    EngineAppUtilities::setSelectedBoneMotor(motor);
    NotificationCenter::post(MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE, nullptr);
    drawFrames(2);
    // The press only starts the curve; each drag adds a point.
    stroke({end, end + glm::vec2(2.f, 0.f), end + glm::vec2(4.f, 0.f)});
    // With shift held, the press over the handle does not start a transform drag.
    EXPECT_EQ(view->getTransformSubmode(), 0);
    EXPECT_EQ(view->getPoseCurvePoints().size(), 2u);
    EXPECT_FALSE(EngineAppUtilities::canUndo(2));
    EXPECT_EQ(angle->getPoints(), keysBefore);

    // From three points the chain is keyed at the current frame, once undoable.
    view->clearAllSelection();
    EngineAppUtilities::getSelectedBones() = {tip};
    // Press and three moves give three points, enough to key the chain at frame 10. The curve is
    // cleared, one undo step is added and the redo step is dropped.
    stroke(line);
    EXPECT_TRUE(view->getPoseCurvePoints().empty());
    EXPECT_TRUE(angle->findKeyAtFrame(static_cast<float>(frame)));
    EXPECT_TRUE(EngineAppUtilities::canUndo(2));
    EXPECT_EQ(EngineAppUtilities::getRedoStackSize(2), 0u);
}

// ---- Controllers -----------------------------------------------------------------------

TEST_F(BonePosingTest, HiddenMotorClassesHideTheirBonesFromViewAndPicking) {
    ASSERT_NE(showPosedCharacter(480, 480), nullptr);
    frameImage(0);
    meshBone* tip = documentBone("tip");
    meshBone* root = documentBone("root");
    AppSideUtil::boneMotorClassController* classes = view->getBoneMotorClassController();
    // The class map is built from the motors now in the document.
    classes->rebuildClassMap(EngineAppUtilities::getBonesMotorManager());
    EXPECT_TRUE(classes->isBoneVisible(tip));
    classes->setClassVisible("meshFKMotor", false);
    // Unknown types are ignored, and read as shown.
    classes->setClassVisible("noSuchMotor", false);
    EXPECT_TRUE(classes->isClassVisible("noSuchMotor"));
    // Both bones are FK-driven (the root by its default motor).
    EXPECT_FALSE(classes->isBoneVisible(tip));
    EXPECT_FALSE(classes->isBoneVisible(root));
    // A bone no motor drives is always shown.
    meshBone loose("loose", glm::vec4(0.f, 0.f, 0.f, 1.f), glm::vec4(1.f, 0.f, 0.f, 1.f));
    loose.setTagId(99);
    EXPECT_TRUE(classes->isBoneVisible(&loose));

    // The flag makes the next frame apply the class visibility to the bone gizmos.
    view->setRefreshVisible(true);
    drawFrames(1);
    EXPECT_FALSE(renderOf(tip)->getBody()->visible);
    EXPECT_FALSE(renderOf(root)->getBody()->visible);
    const glm::vec2 middle = (xy(tip->getWorldStartPt()) + xy(tip->getWorldEndPt())) / 2.f;
    // A click on the hidden tip picks nothing and leaves the selection empty.
    mouse(QEvent::MouseButtonPress, widgetPoint(middle), Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, widgetPoint(middle), Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(EngineAppUtilities::getSelectedBones().empty());

    // Showing every class again makes the tip visible, and the next refresh shows its gizmo.
    classes->setAllClassesVisible(true);
    EXPECT_TRUE(classes->isBoneVisible(tip));
    view->setRefreshVisible(true);
    drawFrames(1);
    EXPECT_TRUE(renderOf(tip)->getBody()->visible);
}

TEST_F(BonePosingTest, MotorsShortOfBonesMarkTheirBonesAndSelectTheirFirstBone) {
    ASSERT_NE(showPosedCharacter(), nullptr);
    meshBone* tip = documentBone("tip");
    // An IK motor needs two bones; this one has only the tip.
    std::unique_ptr<meshBonesMotor> ik = meshBoneUtil::createBoneMotorByType("meshIKMotor");
    ASSERT_NE(ik, nullptr);
    ik->addBones({tip});
    ik->setName("reach");
    EngineAppUtilities::getBonesMotorManager()->addMotor(std::move(ik));

    AppSideUtil::markIncompleteMotorBones(view->getBoneRenders());
    // Only the short motor is listed. motor_1 is complete.
    EXPECT_EQ(AppSideUtil::getIncompleteMotorNames(), std::vector<std::string>{"reach"});
    EXPECT_TRUE(renderOf(tip)->invalidMotor);
    EXPECT_FALSE(renderOf(documentBone("root"))->invalidMotor);

    AppSideUtil::selectMotorFirstBone("reach");
    EXPECT_EQ(EngineAppUtilities::getSelectedBones(), std::vector<meshBone*>{tip});
    // An unknown motor name leaves the selection as it was.
    AppSideUtil::selectMotorFirstBone("noSuchMotor");
    EXPECT_EQ(EngineAppUtilities::getSelectedBones(), std::vector<meshBone*>{tip});
}
