// The three named module hosts on the test's X server, each with a minimal
// module (a list box in a dialog over a blue scene) that records what its host
// asks of it: the picture each host shows, the set-up around initGL, the
// per-frame requests, the rig template's file requests, and redraw on change.
#include "app/glviews/AnimLayerOrderGLView.h"
#include "app/glviews/AppSideUtil.h"
#include "app/glviews/AnimLayoutGLView.h"
#include "app/glviews/GLViewTicker.h"
#include "app/glviews/RigTemplateGLView.h"
#include "app/modules/VXBaseProcessModule.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/document/meshBoneComposition.h"
#include "EngineCore/mesh/meshBone.h"
#include "platform/ui/alertService.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"
#include "tests/app/modules/listDialog.h"
#include "tests/EngineCore/document/documentFixture.h"
#include "tests/support/testSupport.h"

#include <QCoreApplication>
#include <QImage>
#include <QElapsedTimer>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Implements every host's module interface and records the calls.
class MinimalModule : public VXBaseProcessModule,
                      public AnimLayoutModuleInterface,
                      public RigTemplateModuleInterface,
                      public LayerOrderModuleInterface {
public:
    // Ordered log of host requests. Entries are method names, some with a suffix after a colon (a
    // path, a name or a count), so tests can check both the order and the arguments.
    std::vector<std::string> calls;
    // Stays {0, 0} until the host calls initGL. The frame test then expects 1920x1200 for two
    // hosts and -1x-1 for the rig template host.
    glm::ivec2 initSize{0, 0};
    // renders counts render() and sceneDraws counts draw(). Render's qualified call to the base
    // draw skips this class's override, so sceneDraws grows only when a host calls draw itself.
    int renders = 0;
    int sceneDraws = 0;
    // Null until initScreen runs; the picture and wheel tests reach the list box through it.
    vxtest::ListDialog* dialog = nullptr;
    // Not owned; the layout test hands in the address of a local controller that outlives the
    // check.
    AppSideUtil::boneMotorClassController* classController = nullptr;
    // Shared requests from the rig template host; the request test calls fileLoad, fileExport,
    // fileImport and webBrowse through it.
    std::shared_ptr<CRigTemplateCallbacks> callbacks;
    std::vector<AppSideUtil::triPacketData> packets;
    meshBone* root = nullptr;
    // Returned by loadTemplate; set to false to make the module report an unreadable file.
    bool loadAnswer = true;
    // Returned by getImportRootBone; null until the import part of the request test sets it.
    meshBone* importRoot = nullptr;

    // Logs the call before handing over to the base. That lets the ordering tests see set-up calls
    // land before or after it.
    void initGL(int width, int height, bool supersample) override {
        // Recorded before the base runs, so the log shows the host's order even if the base's
        // set-up calls back into the module.
        calls.push_back("initGL");
        initSize = glm::ivec2(width, height);
        VXBaseProcessModule::initGL(width, height, supersample);
    }
    // The full-frame entry point: draws the scene through the base, offscreen only when initGL
    // made an offscreen target, then the widgets over it.
    void render(int width, int height, float) override {
        ++renders;
        VXBaseProcessModule::draw(width, height, getOffScreenTarget() != nullptr, 0.f);
        drawGui(width, height);
    }
    // As the layer-order module: its scene pass draws its widgets too.
    void draw(int width, int height, bool toOffscreen, float time) override {
        // Counted apart from renders so the frame test can tell that the layer-order host uses
        // draw instead of render.
        ++sceneDraws;
        VXBaseProcessModule::draw(width, height, toOffscreen, time);
        drawGui(width, height);
    }

    // Kept unowned and handed back by getMotorClassController; the layout test checks the host
    // passed its own controller.
    void setMotorClassController(AppSideUtil::boneMotorClassController* controller) override {
        calls.push_back("setMotorClassController");
        classController = controller;
    }
    AppSideUtil::boneMotorClassController* getMotorClassController() const override { return classController; }
    // The tree builds are only logged; the layout test expects one of each after reloadData and a
    // frame.
    void buildMotorClassTree() override { calls.push_back("buildMotorClassTree"); }
    void buildBoneTree() override { calls.push_back("buildBoneTree"); }
    void refreshTrees() override { calls.push_back("refreshTrees"); }
    // An empty name logs exactly "selectNodeByName:", which the layout test counts when no motor
    // is selected.
    void selectNodeByName(const std::string& name) override { calls.push_back("selectNodeByName:" + name); }
    void markSelectedBones(const std::vector<meshBone*>& bones) override {
        // Logs only the count; one selected bone gives "markSelectedBones:1".
        calls.push_back("markSelectedBones:" + std::to_string(bones.size()));
    }
    std::string getSelectedName(int) const override { return {}; }
    int getViewMode() const override { return 0; }

    // Moved in, so the module holds one share of the requests for as long as it lives.
    void setTemplateCallbacks(std::shared_ptr<CRigTemplateCallbacks> requests) override {
        calls.push_back("setTemplateCallbacks");
        callbacks = std::move(requests);
    }
    // Copied so the size can be checked later; the rig template test's controller supplies two
    // records, so it expects 2.
    void setTriPackages(const std::vector<AppSideUtil::triPacketData>& records) override {
        calls.push_back("setTriPackages");
        packets = records;
    }
    void setReloadTexture(bool) override { calls.push_back("setReloadTexture"); }
    void setRootBone(meshBone* bone) override {
        calls.push_back("setRootBone");
        root = bone;
    }
    // Logs the chosen path and answers loadAnswer; a false answer is what the host must turn into
    // an alert.
    bool loadTemplate(const std::string& path) override {
        calls.push_back("loadTemplate:" + path);
        return loadAnswer;
    }
    bool saveTemplate(const std::string& path) override {
        calls.push_back("saveTemplate:" + path);
        return true;
    }
    meshBone* getImportRootBone() const override { return importRoot; }
    // Fixed map that the import test expects the host to pass, unchanged, to the transfer
    // callback.
    std::map<std::string, std::vector<std::string>> getImportWeightNames() const override {
        return {{"arm", {"left arm"}}};
    }

    // Records whether the host asked for the lock; the layer-order test expects
    // "reloadData:locked".
    void reloadData(bool takeLock) override { calls.push_back(takeLock ? "reloadData:locked" : "reloadData"); }
    // Deltas are kept in arrival order as the host passes them; an empty list means the widgets
    // took the wheel.
    void scrollWheel(int delta) override { wheels.push_back(delta); }
    std::vector<int> wheels;

    // Counts exact matches only. "selectNodeByName:" therefore matches the empty-name entry but
    // not "selectNodeByName:torso".
    int count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }

protected:
    void initScreen() override {
        // Pure blue clear colour; the picture test reads it back at (20, 120), beside the dialog.
        setBackgroundColour(0.f, 0.f, 1.f, 1.f);
        screen = new nanogui::ScreenX();
        // The screen draws with the module's NanoVG context, so the widgets share the module's
        // frame.
        screen->initializeContext(nvg_context);
        dialog = new vxtest::ListDialog(screen.get(), {140, 90}, 1);
        // The dialog centres itself in the screen's size: give it the view's.
        screen->setSize({320, 240});
        // Set up only after the size is set, so the dialog centres in the 320x240 view and not in
        // a default size.
        dialog->setup();
    }
};

enum class Host { Layout, RigTemplate, LayerOrder };

// The name is the factory key, the trace label and part of the saved image's file name.
const char* hostName(Host host) {
    switch (host) {
    case Host::Layout:
        return "AnimLayoutGLView";
    case Host::RigTemplate:
        return "RigTemplateGLView";
    case Host::LayerOrder:
        return "AnimLayerOrderGLView";
    }
    // Reached only with a value outside the three listed hosts.
    return "";
}

class NamedHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With the ticker's timer off, frames come only from the tick() calls in the helpers
        // below, so frame counts are exact.
        GLViewTicker::shared().setTimerEnabled(false);
        docfixture::fillState(4, 1, 3, 3, 2, 0, 0);
    }
    void TearDown() override {
        // The view goes first, while the factories and document state it was built with are still
        // in place.
        view.reset();
        for (Host host : {Host::Layout, Host::RigTemplate, Host::LayerOrder}) {
            // All three names are dropped, so the next show() in any test registers afresh.
            ModuleHostFactories::unregisterFactory(hostName(host));
        }
        EngineAppUtilities::resetDocumentState();
    }

    // The host made as its window would, its module taken from the factory
    // registered under the host's name.
    BaseOpenGLRenderView& show(Host host) {
        // Registered before the host is made. The module itself is created only on activation,
        // which is why the picture test sees no start module before activate().
        ModuleHostFactories::registerFactory(hostName(host), [] { return std::make_unique<MinimalModule>(); });
        switch (host) {
        case Host::Layout:
            view = std::make_unique<AnimLayoutGLView>();
            break;
        case Host::RigTemplate:
            view = std::make_unique<RigTemplateGLView>();
            break;
        case Host::LayerOrder:
            view = std::make_unique<AnimLayerOrderGLView>();
            break;
        }
        // The same 320x240 that initScreen gives the widget screen, so pixel positions agree
        // between the two.
        view->resize(320, 240);
        view->show();
        // EXPECT rather than ASSERT because a fatal assertion cannot return from a function that
        // returns a reference.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return *view;
    }
    void activate() {
        vxtest::StdoutCapture quiet;
        view->setActive(true);
        // Two frames so the module created on activation is both initialised and drawn before the
        // tests inspect it.
        drawFrames(2);
    }
    void drawFrames(int frames) {
        // The target is relative to the frames drawn so far. At most 200 ticks of 5 ms (about 1 s)
        // pass, so a view that stops drawing returns here instead of hanging; callers check the
        // outcome.
        const int target = view->drawnFrameCount() + frames;
        for (int i = 0; i < 200 && view->drawnFrameCount() < target; ++i) {
            GLViewTicker::shared().tick();
            QTest::qWait(5);
        }
    }
    // Ticks the shared ticker and lets the paints run; answers the frames drawn.
    int framesDuringTicks(int ticks) {
        // Runs every tick with no early stop, so a result of 0 proves the view drew nothing at all
        // over that span.
        const int before = view->drawnFrameCount();
        for (int i = 0; i < ticks; ++i) {
            GLViewTicker::shared().tick();
            QTest::qWait(5);
        }
        return view->drawnFrameCount() - before;
    }
    // Ticks until no frame has been drawn for 1.2 s (longer than a tooltip
    // takes to fade in, and a loaded machine may paint a change's frames
    // late); answers the frames drawn before the view went idle.
    int framesUntilIdle() {
        const int before = view->drawnFrameCount();
        // quiet restarts on each new frame and total caps the wait at 20 s. A last frame at 300 ms
        // returns at about 1.5 s; a view that never settles returns at 20 s.
        int seen = before;
        QElapsedTimer quiet;
        quiet.start();
        QElapsedTimer total;
        total.start();
        while (quiet.elapsed() < 1200 && total.elapsed() < 20000) {
            GLViewTicker::shared().tick();
            QTest::qWait(5);
            if (view->drawnFrameCount() != seen) {
                seen = view->drawnFrameCount();
                quiet.restart();
            }
        }
        return view->drawnFrameCount() - before;
    }
    // Null before activation, because a static_cast of a null pointer stays null; otherwise the
    // factory registered in show() made a MinimalModule.
    MinimalModule* module() { return static_cast<MinimalModule*>(view->getStartModule()); }

    std::unique_ptr<BaseOpenGLRenderView> view;
};

TEST_F(NamedHostTest, EachHostDrawsItsModuleListBoxOverTheBlueScene) {
    // One fixture serves all three hosts: each pass ends with view.reset(), so the next show()
    // starts from scratch.
    for (Host host : {Host::Layout, Host::RigTemplate, Host::LayerOrder}) {
        SCOPED_TRACE(hostName(host));
        show(host);
        drawFrames(2);
        EXPECT_EQ(view->getStartModule(), nullptr) << "not active yet";
        activate();
        ASSERT_NE(module(), nullptr);
        ASSERT_NE(module()->dialog, nullptr);
        // Saved as an artefact so a failed pixel check can be inspected by eye.
        const QImage frame = view->grabFramebuffer();
        const std::string dir = VX_TEST_ARTIFACT_DIR;
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(frame.save(QString::fromStdString(dir + "/" + hostName(host) + "-listbox.png")));

        // The second row's selection bar is drawn over the list.
        nanogui::ListBox* list = module()->dialog->list;
        const nanogui::Vector2i at = list->absolutePosition() - nanogui::Vector2i(2, 2);
        // The list's content height split over four rows. Samples fall mid-row 2 (1.5 rows) and
        // mid-row 4 (3.5 rows); content of 80 px gives offsets 30 and 70.
        const float rowHeight = list->contentHeight() / 4.f;
        const QColor bar = frame.pixelColor(at.x() + 110, at.y() + static_cast<int>(rowHeight * 1.5f));
        const QColor plain = frame.pixelColor(at.x() + 110, at.y() + static_cast<int>(rowHeight * 3.5f));
        // The selection bar must add more than 20 to blue over an unselected row.
        EXPECT_GT(bar.blue(), plain.blue() + 20);
        // Beside the dialog the module's blue scene shows.
        const QColor scene = frame.pixelColor(20, 120);
        // Blue high and red low match the clear colour that initScreen set.
        EXPECT_GT(scene.blue(), 200);
        EXPECT_LT(scene.red(), 30);
        view.reset();
    }
}

TEST_F(NamedHostTest, EachHostCallsItsModulesFrameAndGivesItsInitSize) {
    // initSize is what the host must pass to initGL. sceneOnly says whether the host calls draw()
    // instead of render().
    const struct {
        Host host;
        glm::ivec2 initSize;
        bool sceneOnly;
    } cases[] = {
        {Host::Layout, {1920, 1200}, false},
        {Host::RigTemplate, {-1, -1}, false},
        {Host::LayerOrder, {1920, 1200}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(hostName(c.host));
        show(c.host);
        activate();
        ASSERT_NE(module(), nullptr);
        EXPECT_EQ(module()->initSize, c.initSize);
        // An offscreen target is expected exactly when the init width is positive, so the rig
        // template host's -1 size must leave none.
        EXPECT_EQ(module()->getOffScreenTarget() != nullptr, c.initSize.x > 0);
        EXPECT_EQ(module()->sceneDraws > 0, c.sceneOnly);
        EXPECT_EQ(module()->renders > 0, !c.sceneOnly);
        view.reset();
    }
}

TEST_F(NamedHostTest, WheelReachesTheWidgetsScaledPerHostAndTheModuleTimesTen) {
    const struct {
        Host host;
        // Factor applied by each host to the wheel before the widgets see it.
        float widgetScale;
    } cases[] = {{Host::Layout, 1.f}, {Host::RigTemplate, 55.f}, {Host::LayerOrder, 1.f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(hostName(c.host));
        show(c.host);
        activate();
        ASSERT_NE(module(), nullptr);
        // Over the list box (the press puts the widgets' pointer there): one
        // notch down scrolls it by the host's scale x 0.005 percent.
        nanogui::ListBox* list = module()->dialog->list;
        const nanogui::Vector2i inList = list->absolutePosition() + nanogui::Vector2i(20, 20);
        // The press moves the widgets' pointer over the list; the wheel event alone does not.
        QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(inList.x(), inList.y()));
        // An angle delta of -120 is one notch down. The event is built once and sent twice, inside
        // the dialog and then outside it.
        QWheelEvent down(QPointF(inList.x(), inList.y()), view->mapToGlobal(QPointF(inList.x(), inList.y())),
                         QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view.get(), &down);
        // Rig template: 55 x 0.005 = 0.275; the other two hosts: 0.005.
        EXPECT_NEAR(list->scroll(), c.widgetScale * 0.005f, 1e-5f);
        // A wheel taken by the widgets must not also reach the module.
        EXPECT_TRUE(module()->wheels.empty());
        // Outside the modal dialog the widgets refuse it: the module gets x 10.
        QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 120));
        QCoreApplication::sendEvent(view.get(), &down);
        // Exactly one delta, -10, reaches the module for the one notch.
        EXPECT_EQ(module()->wheels, std::vector<int>{-10});
        view.reset();
    }
}

TEST_F(NamedHostTest, LayoutHostRebuildsOnReloadAndRefreshesOnMotorSelectionOnlyWhileActive) {
    auto& layout = static_cast<AnimLayoutGLView&>(show(Host::Layout));
    AppSideUtil::boneMotorClassController classes;
    // Given while inactive, before any module exists; the host must keep it and pass it on after
    // initGL.
    layout.setMotorClassController(&classes);
    // Inactive: the selection change is not remembered.
    NotificationCenter::post(MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE);
    QCoreApplication::processEvents();
    activate();
    ASSERT_NE(module(), nullptr);
    EXPECT_EQ(module()->classController, &classes);
    const auto initAt = std::find(module()->calls.begin(), module()->calls.end(), "initGL");
    const auto controllerAt = std::find(module()->calls.begin(), module()->calls.end(), "setMotorClassController");
    // Iterator order stands for call order; a missing "initGL" would make find answer end() and
    // fail this check.
    EXPECT_LT(initAt, controllerAt) << "the controller is given after initGL";
    // Zero here shows that the selection change posted while inactive was dropped, not replayed on
    // activation.
    EXPECT_EQ(module()->count("refreshTrees"), 0);

    layout.reloadData();
    // The rebuild is done on a frame, so one is drawn before the counts are read.
    drawFrames(1);
    EXPECT_EQ(module()->count("buildMotorClassTree"), 1);
    EXPECT_EQ(module()->count("buildBoneTree"), 1);

    // Selects only the root bone, so the host reports a count of 1 and, with no motor selected, an
    // empty name.
    EngineAppUtilities::getSelectedBones() = {EngineAppUtilities::getBoneComposition()->getRootBone()};
    NotificationCenter::post(MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE);
    QCoreApplication::processEvents();
    drawFrames(1);
    EXPECT_EQ(module()->count("refreshTrees"), 1);
    EXPECT_EQ(module()->count("selectNodeByName:"), 1) << "no motor selected: empty name";
    EXPECT_EQ(module()->count("markSelectedBones:1"), 1);
    drawFrames(2);
    // Further frames must not repeat the refresh for the one notification.
    EXPECT_EQ(module()->count("refreshTrees"), 1) << "handled once";
}

TEST_F(NamedHostTest, LayerOrderHostReloadsWithTheModulesLock) {
    auto& layerOrder = static_cast<AnimLayerOrderGLView&>(show(Host::LayerOrder));
    activate();
    ASSERT_NE(module(), nullptr);
    layerOrder.reloadData();
    drawFrames(2);
    // The host must ask for the module's own lock: "reloadData:locked", not plain "reloadData".
    EXPECT_EQ(module()->count("reloadData:locked"), 1);
}

TEST_F(NamedHostTest, RigTemplateHostSetsUpTheModuleBeforeInitGL) {
    auto& rigTemplate = static_cast<RigTemplateGLView&>(show(Host::RigTemplate));
    AppSideUtil::triPacketData packet;
    // Only the packet source is given; it returns two copies, and the other two callbacks are left
    // empty.
    rigTemplate.setParentController({[packet] { return std::vector<AppSideUtil::triPacketData>{packet, packet}; },
                                     {},
                                     {}});
    activate();
    ASSERT_NE(module(), nullptr);
    const std::vector<std::string> expected = {"setTemplateCallbacks", "setTriPackages", "setReloadTexture",
                                               "setRootBone", "initGL"};
    // Guards the begin() + 5 below against a log shorter than five entries.
    ASSERT_GE(module()->calls.size(), expected.size());
    // The first five calls in exact order: templates, packets, texture reload and root bone all
    // precede initGL.
    EXPECT_EQ(std::vector<std::string>(module()->calls.begin(), module()->calls.begin() + 5), expected);
    EXPECT_EQ(module()->packets.size(), 2u);
    EXPECT_EQ(module()->root, EngineAppUtilities::getBoneComposition()->getRootBone());
    ASSERT_NE(module()->callbacks, nullptr);
}

TEST_F(NamedHostTest, RigTemplateRequestsRunAfterTheEventWithPanelsOutsideTheDrawLock) {
    auto& rigTemplate = static_cast<RigTemplateGLView&>(show(Host::RigTemplate));
    meshBone* transferredRoot = nullptr;
    std::map<std::string, std::vector<std::string>> transferredNames;
    int closes = 0;
    // The first callback is left empty; the second records the transferred root and names; the
    // third counts window closes.
    rigTemplate.setParentController({{},
                                     [&](meshBone* root, const std::map<std::string, std::vector<std::string>>& m) {
                                         transferredRoot = root;
                                         transferredNames = m;
                                     },
                                     [&] { ++closes; }});
    activate();
    ASSERT_NE(module(), nullptr);
    ScopedScriptedAlerts alerts;
    bool lockFreeAtPanel = false;
    (*alerts).openPanelReplies.push_back(QStringList{"/rigs/biped.vlxRig"});
    (*alerts).savePanelReplies.push_back("/rigs/mine.vlxRig");

    // Load: an open panel for one "vlxRig" file, then the module loads it.
    module()->callbacks->fileLoad();
    EXPECT_TRUE((*alerts).openPanels.empty()) << "queued, not run inside the module's event";
    // Probes the draw lock right after the request returns. It is unlocked only if taken, so the
    // view is not left locked, and it is checked only at the end so the rest of the test still
    // runs.
    lockFreeAtPanel = rigTemplate.drawLock()->try_lock();
    if (lockFreeAtPanel) {
        rigTemplate.drawLock()->unlock();
    }
    // Runs the queued request, which opens the panel and then asks the module to load the reply.
    QCoreApplication::processEvents();
    ASSERT_EQ((*alerts).openPanels.size(), 1u);
    EXPECT_EQ((*alerts).openPanels[0].allowedTypes, QStringList{"vlxRig"});
    EXPECT_FALSE((*alerts).openPanels[0].allowsMultipleSelection);
    EXPECT_FALSE((*alerts).openPanels[0].canChooseDirectories);
    EXPECT_EQ(module()->count("loadTemplate:/rigs/biped.vlxRig"), 1);
    EXPECT_TRUE((*alerts).alerts.empty());

    // A file the module cannot read is reported, not ignored.
    module()->loadAnswer = false;
    (*alerts).openPanelReplies.push_back(QStringList{"/rigs/broken.vlxRig"});
    module()->callbacks->fileLoad();
    QCoreApplication::processEvents();
    ASSERT_EQ((*alerts).alerts.size(), 1u);
    EXPECT_EQ((*alerts).alerts[0].informativeText, "/rigs/broken.vlxRig");

    // Export: the save panel of the template files, then the module saves.
    module()->callbacks->fileExport();
    QCoreApplication::processEvents();
    ASSERT_EQ((*alerts).savePanels.size(), 1u);
    EXPECT_EQ((*alerts).savePanels[0].title, "Pick file where Vellix Rig Template should save to");
    EXPECT_EQ((*alerts).savePanels[0].prompt, "Save to File");
    EXPECT_EQ((*alerts).savePanels[0].proposedName, "default.vlxRig");
    EXPECT_EQ(module()->count("saveTemplate:/rigs/mine.vlxRig"), 1);

    // A cancelled panel changes nothing.
    module()->callbacks->fileExport();
    QCoreApplication::processEvents();
    EXPECT_EQ(module()->count("saveTemplate:/rigs/mine.vlxRig"), 1);

    // Import: the template goes to the rig view, then the window closes.
    module()->importRoot = EngineAppUtilities::getBoneComposition()->getRootBone();
    module()->callbacks->fileImport();
    // Still 0 because the import runs only once the queued request is processed.
    EXPECT_EQ(closes, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(transferredRoot, module()->importRoot);
    EXPECT_EQ(transferredNames.at("arm"), std::vector<std::string>{"left arm"});
    // The close comes after the transfer, so the rig view already has the template when the window
    // goes.
    EXPECT_EQ(closes, 1);

    module()->callbacks->webBrowse();
    QCoreApplication::processEvents();
    ASSERT_EQ((*alerts).openedUrls.size(), 1u);
    // The web request opens the host's fixed page through the alert service, not a panel.
    EXPECT_EQ((*alerts).openedUrls[0], QUrl(RigTemplateGLView::kRigTemplatePage));
    EXPECT_TRUE(lockFreeAtPanel);
}

TEST_F(NamedHostTest, IdleModuleIsNotRedrawnUntilSomethingChanges) {
    auto& layout = static_cast<AnimLayoutGLView&>(show(Host::Layout));
    activate();
    ASSERT_NE(module(), nullptr);
    // Lets activation's own frames finish, so the idle check starts from a settled view.
    drawFrames(2);
    // Idle: no frame however many refreshes pass.
    EXPECT_EQ(framesDuringTicks(30), 0);
    // A request of the window: a frame (two when a queued rebuild lands
    // after the first paint), then idle again.
    layout.reloadData();
    // Waits out late paints; the one-to-two bound allows for a rebuild queued behind the first
    // frame.
    int frames = framesUntilIdle();
    EXPECT_GE(frames, 1);
    EXPECT_LE(frames, 2);
    EXPECT_EQ(framesDuringTicks(30), 0);
    // A click (press and release) on empty space.
    QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 120));
    frames = framesUntilIdle();
    EXPECT_GE(frames, 1);
    EXPECT_LE(frames, 2);
    EXPECT_EQ(framesDuringTicks(30), 0);
    // A row added by the module's own operation.
    module()->dialog->list->addItem("tail");
    frames = framesUntilIdle();
    EXPECT_GE(frames, 1);
    EXPECT_LE(frames, 2);
    EXPECT_EQ(framesDuringTicks(30), 0);
    // A message counting down draws on every refresh until it opens.
    module()->showMessage("Warning", "Text");
    // At least 10 frames, because the countdown draws on every tick until the message opens.
    EXPECT_GE(framesUntilIdle(), 10);
    EXPECT_EQ(framesDuringTicks(30), 0);
    // A highlighted row pulses: drawn refresh after refresh while highlighted.
    module()->dialog->list->setHighlighted({"torso"});
    EXPECT_GE(framesDuringTicks(20), 5);
    module()->dialog->list->setHighlighted({});
    // Drains the highlight's last frames so the idle check that follows starts settled.
    framesUntilIdle();
    EXPECT_EQ(framesDuringTicks(30), 0);
    // The measurement switch draws on every refresh again.
    layout.setAlwaysRedraw(true);
    // With always-redraw on, frames come from ticks alone, with no change to the view.
    EXPECT_GE(framesDuringTicks(20), 5);
}

} // namespace
