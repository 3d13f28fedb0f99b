#pragma once
// A shown animate view on the test's X server, the ticker driven by hand,
// scripted alerts, user defaults of the test's own and the test project.

#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/mesh/meshBoneCacheManager.h"
#include "EngineCore/render/renderManager.h"
#include "EngineCore/render/renderPoseMeshEntity.h"
#include "app/glviews/GLViewTicker.h"
#include "app/glviews/RigRenderView.h"
#include "platform/ui/alertService.h"
#include "platform/ui/userDefaults.h"
#include "tests/app/glviews/animateProject.h"
#include "tests/support/testSupport.h"

#include <QCoreApplication>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

class GLViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        UserDefaults::setStoreFile(dir.file("defaults.ini"));
        EngineAppUtilities::resetDocumentState();
        GLViewTicker::shared().setTimerEnabled(false);
    }

    void TearDown() override {
        view.reset();
        EngineAppUtilities::resetDocumentState();
    }

    // The test project, written and opened into the document state.
    std::string openProject(const std::string& name = "Character.vlxProj") { return openProjectAt(dir.file(name)); }

    std::string openProjectAt(const std::string& folder) {
        EXPECT_TRUE(animateproject::makeAnimateProject(folder, dir.file("source.png")));
        EngineAppUtilities::resetDocumentState();
        std::string clip = "default";
        EXPECT_TRUE(EngineAppUtilities::loadProject(folder, false, clip));
        EngineAppUtilities::setCurrentClip(clip);
        return folder;
    }

    RigRenderView& showView(int width = 480, int height = 360) {
        view = std::make_unique<RigRenderView>();
        view->resize(width, height);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        view->setDrawActive(true);
        return *view;
    }

    // One refresh, and time for the frame it asks for to be drawn.
    void tick(int waitMs = 15) {
        GLViewTicker::shared().tick();
        QTest::qWait(waitMs);
    }

    // The test project opened and shown posed and baked in a new view.
    renderPoseMeshEntity* showPosedCharacter(int width = 480, int height = 360) {
        openProject();
        showView(width, height);
        view->tryInstantCreatePose();
        settle();
        return view->getPoseAnimRender();
    }

    // Refreshes until the view has drawn `frames` more frames.
    void drawFrames(int frames) {
        const int target = view->drawnFrameCount() + frames;
        for (int i = 0; i < 200 && view->drawnFrameCount() < target; ++i) {
            tick(5);
        }
        ASSERT_GE(view->drawnFrameCount(), target);
    }

    // Draws until the character exists and no bake runs or waits.
    void settle() {
        for (int i = 0; i < 20; ++i) {
            drawFrames(1);
            view->waitForBake();
            QCoreApplication::processEvents();
            if (view->getPoseAnimRender() != nullptr && !view->isBaking() && i > 3) {
                break;
            }
        }
        drawFrames(1);
    }

    // The view posed at a frame, drawn and read back.
    QImage frameImage(int frame) {
        EngineAppUtilities::setCurrentFrame(frame);
        view->updateToTime(static_cast<float>(frame));
        drawFrames(1);
        return view->grabFramebuffer();
    }

    // Where the engine puts a world point in the view's image (top-left origin).
    QPoint imagePoint(const glm::vec2& world) {
        const glm::vec2 screen = view->getRenderManager()->worldToScreen(world);
        const double ratio = view->devicePixelRatioF();
        return QPoint(static_cast<int>(screen.x * ratio), static_cast<int>((view->height() - screen.y) * ratio));
    }

    vxtest::TempDir dir;
    ScopedScriptedAlerts alerts;
    std::unique_ptr<RigRenderView> view;
};

// The preference clear colour, 0.3 grey.
inline bool isBackground(const QColor& colour) {
    return std::abs(colour.red() - 77) <= 2 && std::abs(colour.green() - 77) <= 2 && std::abs(colour.blue() - 77) <= 2;
}
