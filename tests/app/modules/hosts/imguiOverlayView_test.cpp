// The rig image overlay in a QOpenGLWidget on the test's X server: a view
// that runs the immediate-mode host after its scene, as the rig view does.
// The window's pixels reach the view's framebuffer where the library placed
// the window, and a second view has its own library context.
#include "app/modules/IMGuiManager.h"
#include "app/modules/RigOverlayImage.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "tests/support/testSupport.h"

#include <epoxy/gl.h>

#include <QImage>
#include <QOpenGLWidget>
#include <QTest>

#include <imgui.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

class OverlayHostView : public QOpenGLWidget {
public:
    ~OverlayHostView() override {
        makeCurrent();
        overlay.reset();
        host.reset();
        doneCurrent();
    }
    void initializeGL() override {
        host = std::make_unique<IMGuiManager::manager>();
        overlay = std::make_shared<RigOverlayImage>(nullptr, nullptr);
        overlay->setVisible(true);
        host->addClient("rig overlay", overlay);
    }
    void paintGL() override {
        // The scene: plain black.
        glClearColor(0.f, 0.f, 0.f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
        host->setDisplaySize(static_cast<float>(width()), static_cast<float>(height()));
        host->update();
        ++frames;
    }
    std::unique_ptr<IMGuiManager::manager> host;
    std::shared_ptr<RigOverlayImage> overlay;
    int frames = 0;
};

// Pixels brighter than the black scene inside the rectangle (view pixels).
int litPixels(const QImage& image, int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = std::max(0, y0); y < std::min(image.height(), y1); ++y) {
        for (int x = std::max(0, x0); x < std::min(image.width(), x1); ++x) {
            if (qGray(image.pixel(x, y)) > 20) {
                ++count;
            }
        }
    }
    return count;
}

TEST(RigOverlayView, OverlayWindowIsDrawnOverTheSceneWhereTheLibraryPlacedIt) {
    EngineAppUtilities::setOverlayImageSettings(0.f, 0.f, 1.f, 1.f, 1.f);
    OverlayHostView first;
    OverlayHostView second;
    first.resize(480, 320);
    second.resize(480, 320);
    {
        vxtest::StdoutCapture quiet;
        first.show();
        second.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    }
    const QImage image = first.grabFramebuffer();
    const QImage other = second.grabFramebuffer();
    ASSERT_GT(first.frames, 0);
    ASSERT_GT(second.frames, 0);
    float button[4] = {};
    ASSERT_TRUE(first.overlay->controlRect("Reset Transform", button));
    // The window sits at the library's first-use place, 360 x 233 from its
    // top-left corner (60, 60 in 1.86); the view's origin is its top left.
    const int inside = litPixels(image, 60, 60, 420, 293);
    EXPECT_GT(inside, 2000);
    // The button is inside the window and drawn (lit) in the view.
    EXPECT_GT(litPixels(image, int(button[0]), int(button[1]), int(button[2]), int(button[3])), 50);
    // Beyond the window only the black scene.
    EXPECT_EQ(litPixels(image, 430, 0, 480, 320), 0);
    EXPECT_EQ(litPixels(image, 0, 300, 480, 320), 0);
    // The second view draws the same window with its own context and font texture.
    EXPECT_GT(litPixels(other, 60, 60, 420, 293), 2000);
    EXPECT_NE(first.host->fontTextureId(), 0u);
    EXPECT_NE(&first.host->getIO(), &second.host->getIO());
}

} // namespace
