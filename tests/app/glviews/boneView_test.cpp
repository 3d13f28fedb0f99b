// The rig view on the test's X server: deferred requests, the camera, regions
// added, named, selected, scaled and dropped, bones clicked out, chained,
// re-parented and removed, read back from the document and the pixels.
#include "EngineCore/document/meshBoneComposition.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshTriPackage.h"
#include "EngineCore/render/renderGeneralTrianglesEntity.h"
#include "app/glviews/BoneRenderView.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"
#include "tests/app/glviews/meshViewFixture.h"

#include <QMouseEvent>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// Scripted answers that also note whether the view's draw lock was free
// while the modal window would have been up.
class LockProbeAlerts : public ScriptedAlertService {
public:
    // The lock is only borrowed and never freed here, so the view that owns it must outlive every
    // prompt this service answers.
    explicit LockProbeAlerts(std::timed_mutex* lockIn) : lock(lockIn) {}
    // The probe runs before the scripted answer is returned, so the lock is sampled at the moment
    // a real modal window would be open.
    int runAlert(const AlertRequest& request) override {
        probe();
        return ScriptedAlertService::runAlert(request);
    }
    ValuePromptResult runValuePrompt(const ValuePromptRequest& request) override {
        probe();
        return ScriptedAlertService::runValuePrompt(request);
    }
    // Counts prompts during which the draw lock was held; the tests expect it to stay 0.
    int lockedWhileModal = 0;

private:
    // A successful try_lock means nobody held the lock, and it is released at once so the probe
    // never keeps the view from drawing; a failed one is counted.
    void probe() {
        if (lock->try_lock()) {
            lock->unlock();
        } else {
            ++lockedWhileModal;
        }
    }
    std::timed_mutex* lock;
};

// Yields null when there is no composition or no root, for example after the root was removed. The
// tests also find the root itself this way ("Bone_0"), so the lookup has to include the bone it
// starts from.
meshBone* boneNamed(const std::string& name) {
    meshBoneComposition* rig = EngineAppUtilities::getBoneComposition();
    return rig != nullptr && rig->getRootBone() != nullptr ? rig->getRootBone()->getChildByName(name) : nullptr;
}

} // namespace

class BoneViewTest : public MeshViewTestBase {
protected:
    // Observers go first because the test bodies register lambdas that capture their local
    // counters by reference, and those counters are already out of scope here; the view is then
    // destroyed before the base fixture tears down.
    void TearDown() override {
        NotificationCenter::removeObservers(this);
        view.reset();
        MeshViewTestBase::TearDown();
    }

    // The picture's project open, in a shown rig view, in bone edit mode.
    BoneRenderView& showRigView(int boneEditMode) {
        // The bone edit mode is set before the view is built, and one frame is drawn so each test
        // starts from a view that has rendered once.
        makeProject();
        EngineAppUtilities::setBoneEditMode(boneEditMode);
        view = std::make_unique<BoneRenderView>();
        show(*view, 320, 320);
        drawFrames(*view, 1);
        return *view;
    }

    // Names come in the texture mesh grid's entity order, which is also the order addAllRegions
    // queues them in.
    std::vector<std::string> meshRegionNames() const {
        std::vector<std::string> names;
        for (const meshGridEntity& region : EngineAppUtilities::getTextureMeshGrid()->getEntities()) {
            names.push_back(region.getName());
        }
        return names;
    }

    std::vector<std::string> rigRegionNames() const {
        std::vector<std::string> names;
        // Names come in the view's package order, which the uniqueness test expects to follow the
        // order the names were queued in.
        for (const AppSideUtil::triPacketData& record : view->getTriPackages()) {
            names.push_back(record.package->getName());
        }
        return names;
    }

    // World-to-screen positions count y up from the bottom, while Qt widget y counts down from the
    // top, so y is flipped against the height: with a height of 320, screen y 0 becomes widget y
    // 320.
    QPointF widgetPointOf(const glm::vec2& world) const {
        const glm::vec2 screen = view->getScreenPosFromWorld(world);
        return QPointF(screen.x, view->height() - screen.y);
    }

    void mouse(QEvent::Type type, const QPointF& at, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // sendEvent delivers the event synchronously, so the view's handler has finished by the
        // time this returns and the next check sees its result.
        QMouseEvent event(type, at, view->mapToGlobal(at), button, buttons, modifiers);
        QCoreApplication::sendEvent(view.get(), &event);
    }

    void press(const glm::vec2& world, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // A press names the left button both as the cause and as held.
        mouse(QEvent::MouseButtonPress, widgetPointOf(world), Qt::LeftButton, Qt::LeftButton, modifiers);
    }
    void dragTo(const QPointF& at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Qt drag moves report no causing button, with the left button still held.
        mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, modifiers);
    }
    void release(const QPointF& at) { mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); }
    // The press and release land on the same point with no move in between, so the view sees no
    // drag.
    void click(const glm::vec2& world) {
        press(world);
        release(widgetPointOf(world));
    }

    // Every name of the texture mesh added as a region, the first selected.
    void addAllRegions() {
        // Queued names only become packages on a drawn frame, so selecting index 0 is queued after
        // that frame, once package 0 exists.
        view->setDelayAddMeshStrings(meshRegionNames());
        drawFrames(*view, 1);
        view->delayInitSelectMeshRender(0);
        drawFrames(*view, 2);
    }

    // A chain of bones clicked out in create mode at x = 0, 4, 8 ...
    void clickBones(int count) {
        // Each click after the first adds a child of the newly selected bone, so clickBones(3)
        // clicks at x = 0, 4 and 8 and yields the chain Bone_0 → Bone_1 → Bone_2.
        view->setBoneSubmode(8);
        for (int i = 0; i < count; ++i) {
            click(glm::vec2(4.f * i, 0.f));
        }
        drawFrames(*view, 1);
    }

    // Owned by the fixture so that TearDown can destroy it before the base fixture's teardown.
    std::unique_ptr<BoneRenderView> view;
};

TEST_F(BoneViewTest, DeferredSelectionsBeforeOneFrameKeepTheLast) {
    showRigView(1);
    addAllRegions();
    // All of the picture's mesh regions were added, so indices 0 to 2 are valid here.
    ASSERT_EQ(view->getTriPackages().size(), 3u);
    // Both requests come before any frame, and only the last one, index 2, takes effect; the
    // index, the group selection, the target package and the select render all follow it.
    view->delayInitSelectMeshRender(0);
    view->delayInitSelectMeshRender(2);
    drawFrames(*view, 1);
    EXPECT_EQ(view->getSelectTriDataIndex(), 2);
    EXPECT_EQ(view->getGroupSelectMeshIds(), std::vector<int>{2});
    EXPECT_EQ(view->getTargetPackage(), view->getTriPackages()[2].package);
    ASSERT_NE(view->getSelectMeshRender(), nullptr);
    EXPECT_TRUE(view->getSelectMeshRender()->visible);

    // Index -1 clears the selection; the select render still exists but is hidden.
    view->delayInitSelectMeshRender(-1);
    drawFrames(*view, 1);
    EXPECT_EQ(view->getSelectTriDataIndex(), -1);
    EXPECT_EQ(view->getTargetPackage(), nullptr);
    EXPECT_FALSE(view->getSelectMeshRender()->visible);
}

TEST_F(BoneViewTest, QueuedRegionsTakeTheirPositionsOnceThenTheCameraCentre) {
    showRigView(1);
    const std::vector<std::string> names = meshRegionNames();
    // The position belongs to this batch only and is consumed when the frame adds the region.
    view->setDelayAddMeshStringsAndPositions({names[0]}, {{5.f, -3.f}});
    drawFrames(*view, 1);
    ASSERT_EQ(view->getTriPackages().size(), 1u);
    EXPECT_EQ(view->getTriPackages()[0].package->getTranslate(), glm::vec2(5.f, -3.f));

    // A later batch of the same length must not reuse the consumed positions.
    view->setDelayAddMeshStrings({names[1]});
    drawFrames(*view, 1);
    ASSERT_EQ(view->getTriPackages().size(), 2u);
    // With no positions queued, a region is placed at the camera centre.
    EXPECT_EQ(view->getTriPackages()[1].package->getTranslate(), view->getCameraPos());
}

TEST_F(BoneViewTest, ZoomStopsAtTheSmallestView) {
    showRigView(1);
    const float height = view->getCameraHeight();
    EXPECT_FLOAT_EQ(height, 30.f);
    // zoomCamera divides the height by the factor: 30 / 2 = 15.
    view->zoomCamera(2.f);
    EXPECT_FLOAT_EQ(view->getCameraHeight(), 15.f);
    // 15 / 10 = 1.5, and the next zoom would give 0.15, which is below the floor, so every later
    // zoom stays at 1.024; the view is 320 by 320, so the width stops at the same value.
    for (int i = 0; i < 10; ++i) {
        view->zoomCamera(10.f);
    }
    EXPECT_FLOAT_EQ(view->getCameraWidth(), 1.024f);
    EXPECT_FLOAT_EQ(view->getCameraHeight(), 1.024f);
    // The screen-to-world mapping uses the clamped size, so the full widget spans 1.024 world
    // units.
    const glm::vec2 low = view->getWorldPosFromScreen(glm::vec2(0.f, 0.f));
    const glm::vec2 high = view->getWorldPosFromScreen(glm::vec2(view->width(), view->height()));
    EXPECT_NEAR(high.x - low.x, 1.024f, 1e-4f);
}

TEST_F(BoneViewTest, RegionNamesStayUnique) {
    showRigView(1);
    meshGrid* grid = EngineAppUtilities::getTextureMeshGrid();
    grid->getEntities()[0].setName("arm");
    grid->getEntities()[1].setName("");
    // With entity 0 renamed "arm" and entity 1 given an empty name, the first "arm" keeps its name
    // and the repeats get _0 and _1. The first empty name stays empty and the second becomes
    // "region_0". The document receives all five packages.
    view->setDelayAddMeshStrings({"arm", "arm", "arm", "", ""});
    drawFrames(*view, 1);
    EXPECT_EQ(rigRegionNames(), (std::vector<std::string>{"arm", "arm_0", "arm_1", "", "region_0"}));
    EXPECT_EQ(EngineAppUtilities::getBoneComposition()->getTriPackages().size(), 5u);
}

TEST_F(BoneViewTest, OnlyNamesOfMeshRegionsCanBeDropped) {
    showRigView(1);
    const glm::vec2 centre(view->width() / 2.f, view->height() / 2.f);
    // A name that matches no mesh region is refused outright.
    EXPECT_FALSE(view->performDropOfName("no such region", centre));
    // Queued names that are not regions (renamed since) add nothing either.
    view->setDelayAddMeshStrings({"no such region"});
    drawFrames(*view, 2);
    EXPECT_TRUE(view->getTriPackages().empty());

    // A region's name is accepted, and after the frames the dropped region exists and is selected.
    EXPECT_TRUE(view->performDropOfName(meshRegionNames()[0], centre));
    drawFrames(*view, 2);
    ASSERT_EQ(view->getTriPackages().size(), 1u);
    EXPECT_EQ(view->getSelectTriDataIndex(), 0);
}

TEST_F(BoneViewTest, AddedRegionIsDrawnWhereItWasPlaced) {
    showRigView(1);
    view->setDelayAddMeshStringsAndPositions({meshRegionNames()[2]}, {{0.f, 0.f}});
    drawFrames(*view, 2);
    const QImage image = view->grabFramebuffer();
    // grabFramebuffer returns device pixels, so the widget point is scaled by the device pixel
    // ratio before the pixel is read.
    const QPointF at = widgetPointOf(glm::vec2(0.f, 0.f)) * view->devicePixelRatioF();
    const QColor inside = image.pixelColor(at.toPoint());
    // The picture's dark blue (0, 0, 160) over the grey background.
    EXPECT_GT(inside.blue(), 120);
    EXPECT_LT(inside.red(), 40);
    const QColor outside = image.pixelColor(5, 5);
    // The corner pixel shows only the grey background, where blue and red are nearly equal.
    EXPECT_NEAR(outside.blue(), outside.red(), 4);

    // The image read again: the same region shows it without a rebuild.
    view->setShouldRefreshTexture(true);
    drawFrames(*view, 2);
    const QColor again = view->grabFramebuffer().pixelColor(at.toPoint());
    EXPECT_GT(again.blue(), 120);
    EXPECT_LT(again.red(), 40);
}

TEST_F(BoneViewTest, UniformScaleDragChangesByAtMostAQuarterPerEvent) {
    showRigView(1);
    view->setDelayAddMeshStringsAndPositions({meshRegionNames()[2]}, {{0.f, 0.f}});
    view->delayInitSelectMeshRender(0);
    drawFrames(*view, 2);
    // After setting the transform mode, three frames are drawn before the press on the gizmo.
    view->setTransformMode(3);
    drawFrames(*view, 3);
    meshTriPackage* package = view->getTargetPackage();
    ASSERT_NE(package, nullptr);
    const float start = package->getScaleX();
    // The ball at the gizmo's centre: scale both.
    QPointF at = widgetPointOf(glm::vec2(0.f, 0.f));
    press(glm::vec2(0.f, 0.f));
    ASSERT_EQ(view->getTransformSubmode(), 7);
    float last = start;
    float lastY = package->getScaleY();
    for (int i = 0; i < 4; ++i) {
        // Each move is 150 pixels right and 150 up (widget y grows downward); both axes grow by
        // the same amount, and each event adds at most 0.25.
        at += QPointF(150.0, -150.0);  // far up and right
        dragTo(at);
        EXPECT_LE(package->getScaleX() - last, 0.2501f);
        EXPECT_GT(package->getScaleX(), last);
        EXPECT_NEAR(package->getScaleY() - lastY, package->getScaleX() - last, 1e-5f);
        last = package->getScaleX();
        lastY = package->getScaleY();
    }
    // The four capped steps add 4 × 0.25 = 1, so every step hit the cap.
    EXPECT_NEAR(last - start, 1.f, 1e-3f);
    // A single 300-pixel move back still shrinks the scale by only one capped quarter.
    at += QPointF(-300.0, 300.0);  // down and left shrinks
    dragTo(at);
    EXPECT_NEAR(package->getScaleX(), last - 0.25f, 1e-3f);
    release(at);
    // Releasing ends the drag and sets the submode back to 0.
    EXPECT_EQ(view->getTransformSubmode(), 0);
}

TEST_F(BoneViewTest, TransformModeCyclesScaleRotateTranslate) {
    showRigView(1);
    EXPECT_EQ(view->getTransformMode(), 1);
    // Each call returns the new mode: starting from 1, the cycle goes 3, 2, 1.
    EXPECT_EQ(view->cycleTransformMode(), 3);
    EXPECT_EQ(view->cycleTransformMode(), 2);
    EXPECT_EQ(view->cycleTransformMode(), 1);
    EXPECT_EQ(view->getTransformMode(), 1);
}

TEST_F(BoneViewTest, GlobalScaleRecordsItsOwnStepAndRefusesZeroAndNonNumbers) {
    showRigView(1);
    view->setDelayAddMeshStringsAndPositions({meshRegionNames()[0]}, {{0.f, 0.f}});
    view->delayInitSelectMeshRender(0);
    drawFrames(*view, 2);
    meshTriPackage* package = view->getTargetPackage();
    ASSERT_NE(package, nullptr);
    // A move drag records the press's checkpoint first.
    press(glm::vec2(0.f, 0.f));
    ASSERT_NE(view->getTransformSubmode(), 0);
    const QPointF at = widgetPointOf(glm::vec2(0.f, 0.f));
    dragTo(at + QPointF(10.0, 0.0));
    release(at + QPointF(10.0, 0.0));
    EngineAppUtilities::clearUndoStacks();

    const float before = package->getScaleX();
    // Zero, NaN and infinity are each refused; the scale is unchanged and no undo step is
    // recorded.
    for (const float bad : {0.f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        EXPECT_FALSE(view->globalScaleAllPackages(bad, bad));
        EXPECT_FLOAT_EQ(package->getScaleX(), before);
    }
    EXPECT_FALSE(EngineAppUtilities::canUndo(1));
    // A valid factor scales the package (2 doubles scaleX) and records one undoable step.
    EXPECT_TRUE(view->globalScaleAllPackages(2.f, 2.f));
    EXPECT_FLOAT_EQ(package->getScaleX(), 2.f * before);
    EXPECT_TRUE(EngineAppUtilities::canUndo(1));
}

TEST_F(BoneViewTest, ClicksInAnEmptyRigMakeARootAlongXAndThenItsChild) {
    showRigView(2);
    view->setBoneSubmode(8);
    // In an empty rig the first click makes the root Bone_0, starting within 0.05 of the click and
    // ending exactly one unit along +x.
    click(glm::vec2(1.f, 2.f));
    meshBone* root = boneNamed("Bone_0");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(EngineAppUtilities::getBoneComposition()->getRootBone(), root);
    EXPECT_EQ(view->getSelectedBone(), root);
    const glm::vec4 start = root->getWorldRestStartPt();
    const glm::vec4 end = root->getWorldRestEndPt();
    EXPECT_NEAR(start.x, 1.f, 0.05f);
    EXPECT_NEAR(start.y, 2.f, 0.05f);
    EXPECT_NEAR(end.x - start.x, 1.f, 1e-4f);
    EXPECT_NEAR(end.y - start.y, 0.f, 1e-4f);

    // The second click adds Bone_1 as a child of the selected root and selects it; after a frame
    // its rest length is also one unit along x, and each bone has its own render.
    click(glm::vec2(5.f, 5.f));
    meshBone* child = boneNamed("Bone_1");
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(root->hasChild(child));
    EXPECT_EQ(view->getSelectedBone(), child);
    drawFrames(*view, 1);
    EXPECT_NEAR(child->getWorldRestEndPt().x - child->getWorldRestStartPt().x, 1.f, 1e-3f);
    EXPECT_EQ(view->getBoneRenders().size(), 2u);
}

TEST_F(BoneViewTest, DragOfTheCreatingPressPullsOutTheNewBone) {
    showRigView(2);
    view->setBoneSubmode(8);
    // The press creates the bone at once, so the drag that follows, with no frame in between,
    // moves that bone's end to (0, 3).
    press(glm::vec2(0.f, 0.f));
    // No frame drawn in between: the bone exists and takes the drag.
    const QPointF to = widgetPointOf(glm::vec2(0.f, 3.f));
    dragTo(to);
    release(to);
    meshBone* bone = boneNamed("Bone_0");
    ASSERT_NE(bone, nullptr);
    EXPECT_NEAR(bone->getWorldRestEndPt().y, 3.f, 0.1f);
    EXPECT_NEAR(bone->getWorldRestEndPt().x, 0.f, 0.1f);
}

TEST_F(BoneViewTest, RemovingTheRootEmptiesTheSkeletonAndPostsTestEmpty) {
    showRigView(2);
    clickBones(2);
    int empties = 0;
    NotificationCenter::addObserver(this, MAIN_NOTIFY_TEST_EMPTY,
                                    [&empties](const NotificationCenter::Notification&) { ++empties; });
    // Removing the root takes its whole chain with it: no root, no renders and no selection
    // remain, and TEST_EMPTY is posted exactly once.
    view->removeBone("Bone_0");
    EXPECT_EQ(empties, 1);
    EXPECT_EQ(EngineAppUtilities::getBoneComposition()->getRootBone(), nullptr);
    EXPECT_TRUE(view->getBoneRenders().empty());
    EXPECT_EQ(view->getSelectedBone(), nullptr);
    // Drawing two frames afterwards runs the view with no skeleton at all.
    drawFrames(*view, 2);
}

TEST_F(BoneViewTest, ReparentingOntoADescendantIsRefusedAndAsksWithoutTheLock) {
    showRigView(2);
    clickBones(3);
    auto* probe = new LockProbeAlerts(view->drawLock());
    // The service takes ownership of the probe; the raw pointer is kept only to read its counters,
    // and the previous service is put back at the end.
    std::unique_ptr<AlertService> previous = setAlertService(std::unique_ptr<AlertService>(probe));
    // Selection by name is deferred, so it only applies on the next drawn frame.
    view->delaySelectBoneByName("Bone_1", false);
    drawFrames(*view, 1);
    ASSERT_EQ(view->getSelectedBoneName(), "Bone_1");
    // Bone_2 is a child of Bone_1, so this reparent is refused with a single alert and the
    // hierarchy stays as it was.
    view->runReparentBone("Bone_2");
    EXPECT_EQ(probe->alerts.size(), 1u);
    EXPECT_TRUE(boneNamed("Bone_0")->hasChild(boneNamed("Bone_1")));
    EXPECT_TRUE(boneNamed("Bone_1")->hasChild(boneNamed("Bone_2")));

    view->delaySelectBoneByName("Bone_2", false);
    drawFrames(*view, 1);
    // Reparenting Bone_2 onto Bone_0 is allowed and moves it off Bone_1.
    view->runReparentBone("Bone_0");
    EXPECT_TRUE(boneNamed("Bone_0")->hasChild(boneNamed("Bone_2")));
    EXPECT_FALSE(boneNamed("Bone_1")->hasChild(boneNamed("Bone_2")));
    EXPECT_EQ(probe->lockedWhileModal, 0);
    setAlertService(std::move(previous));
}

TEST_F(BoneViewTest, ChainAlongACurveIsBoundedAndAsksWithoutTheLock) {
    showRigView(2);
    clickBones(1);
    view->setCanBoneRigCurve(true);
    auto* probe = new LockProbeAlerts(view->drawLock());
    std::unique_ptr<AlertService> previous = setAlertService(std::unique_ptr<AlertService>(probe));
    // The first curve is answered with one more bone than kMaxChainBones, the second with 3.
    probe->promptReplies.push_back(ValuePromptResult{0, QString::number(BoneRenderView::kMaxChainBones + 1)});
    probe->promptReplies.push_back(ValuePromptResult{0, "3"});
    const auto drawCurve = [this] {
        // With Shift held, the drag runs from (0, 4) up to (0, 16) in 9 moves of 1.5 units each.
        press(glm::vec2(0.f, 4.f), Qt::ShiftModifier);
        QPointF at;
        for (int i = 0; i <= 8; ++i) {
            at = widgetPointOf(glm::vec2(0.f, 4.f + 1.5f * i));
            dragTo(at, Qt::ShiftModifier);
        }
        release(at);
        // Pending events are processed so that the checks see the state after the release has been
        // fully handled.
        QCoreApplication::processEvents();
    };
    drawCurve();
    EXPECT_EQ(probe->prompts.size(), 1u);
    EXPECT_EQ(EngineAppUtilities::getBoneComposition()->getAllBones().size(), 1u);
    // The out-of-range count is rejected with an alert, and no bones are added.
    EXPECT_EQ(probe->alerts.size(), 1u);

    drawCurve();
    EXPECT_EQ(probe->prompts.size(), 2u);
    // The second curve adds three bones: 1 + 3 = 4. After a frame the last one, Bone_3, is
    // selected.
    EXPECT_EQ(EngineAppUtilities::getBoneComposition()->getAllBones().size(), 4u);
    EXPECT_EQ(view->getBoneRenders().size(), 4u);
    drawFrames(*view, 1);
    EXPECT_EQ(view->getSelectedBoneName(), "Bone_3");
    EXPECT_EQ(probe->lockedWhileModal, 0);
    setAlertService(std::move(previous));
}

TEST_F(BoneViewTest, RebuildFromTheDocumentKeepsRegionsAndBonesAndTellsWhetherTestingIsPossible) {
    showRigView(2);
    view->setDelayAddMeshStrings({meshRegionNames()[0], meshRegionNames()[1]});
    drawFrames(*view, 1);
    clickBones(2);
    int available = 0;
    int empty = 0;
    NotificationCenter::addObserver(this, MAIN_NOTIFY_TEST_AVAILABLE,
                                    [&available](const NotificationCenter::Notification&) { ++available; });
    NotificationCenter::addObserver(this, MAIN_NOTIFY_TEST_EMPTY,
                                    [&empty](const NotificationCenter::Notification&) { ++empty; });
    // A rebuild from the document keeps both regions and both bones, clears the bone selection and
    // posts TEST_AVAILABLE once.
    view->setShouldUpdateWithNewData();
    drawFrames(*view, 2);
    EXPECT_EQ(view->getTriPackages().size(), 2u);
    EXPECT_EQ(view->getBoneRenders().size(), 2u);
    EXPECT_EQ(view->getSelectedBone(), nullptr);
    EXPECT_EQ(available, 1);

    // Removing every package clears both the view and the document, and posts TEST_EMPTY right
    // away.
    view->removeAllTriPackages({});
    EXPECT_TRUE(view->getTriPackages().empty());
    EXPECT_TRUE(EngineAppUtilities::getBoneComposition()->getTriPackages().empty());
    EXPECT_EQ(empty, 1);
    // Bones without regions: nothing to test.
    view->setShouldUpdateWithNewData();
    drawFrames(*view, 2);
    // Rebuilding with bones but no regions posts TEST_EMPTY again and does not post
    // TEST_AVAILABLE.
    EXPECT_EQ(empty, 2);
    EXPECT_EQ(available, 1);
}
