#pragma once
// A project meshed from a picture the test writes (dark blue rectangles on
// transparency, one region each), shown in a mesh view or an add-region
// picker on the test's X server, the ticker driven by hand.

#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/document/projectFiles.h"
#include "EngineCore/mesh/meshGrid.h"
#include "EngineCore/mesh/meshGridEntity.h"
#include "app/glviews/GLViewTicker.h"
#include "app/glviews/GLRenderViewBase.h"
#include "platform/image/appleImage.h"
#include "platform/ui/alertService.h"
#include "platform/ui/userDefaults.h"
#include "tests/support/testSupport.h"

#include <QCoreApplication>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <glm/vec2.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace meshviewtest {

// A rectangle of the picture in pixels, top row first.
struct PixelBox {
    int x0, y0, x1, y1;
};

constexpr int kImageSize = 128;

// Three separate rectangles: three regions, in order of their lowest
// triangle (the grid's row 0 is the image's bottom row).
inline std::vector<PixelBox> threeBoxes() { return {{10, 80, 50, 118}, {70, 80, 118, 118}, {10, 10, 118, 50}}; }

inline bool writePicture(const std::string& path, const std::vector<PixelBox>& boxes) {
    std::vector<unsigned char> pixels(kImageSize * kImageSize * 4, 0);
    for (const PixelBox& box : boxes) {
        for (int y = box.y0; y < box.y1; ++y) {
            for (int x = box.x0; x < box.x1; ++x) {
                unsigned char* p = &pixels[static_cast<size_t>((y * kImageSize + x) * 4)];
                p[2] = 160;
                p[3] = 255;
            }
        }
    }
    return writeApplePNG(path, pixels.data(), kImageSize, kImageSize);
}

// World point (the image spans the unit square) of a picture pixel.
inline glm::vec2 worldOfPixel(float x, float y) {
    return glm::vec2(x / kImageSize, 1.f - y / kImageSize);
}

} // namespace meshviewtest

class MeshViewTestBase : public ::testing::Test {
protected:
    void SetUp() override {
        UserDefaults::setStoreFile(dir.file("defaults.ini"));
        EngineAppUtilities::resetDocumentState();
        GLViewTicker::shared().setTimerEnabled(false);
    }

    void TearDown() override { EngineAppUtilities::resetDocumentState(); }

    // A new project meshed from the picture, open in the document state.
    std::string makeProject(const std::vector<meshviewtest::PixelBox>& boxes = meshviewtest::threeBoxes()) {
        const std::string folder = dir.file("Character.vlxProj");
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        const std::string image = dir.file("source.png");
        EXPECT_TRUE(meshviewtest::writePicture(image, boxes));
        EXPECT_TRUE(EngineAppUtilities::createProject(folder, image));
        EXPECT_NE(EngineAppUtilities::getTextureMeshGrid(), nullptr);
        return folder;
    }

    void show(GLRenderViewBase& view, int width = 256, int height = 256) {
        view.resize(width, height);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        // The first paint prepares the context.
        view.grabFramebuffer();
    }

    void drawFrames(GLRenderViewBase& view, int frames) {
        const int target = view.drawnFrameCount() + frames;
        for (int i = 0; i < 200 && view.drawnFrameCount() < target; ++i) {
            GLViewTicker::shared().tick();
            QTest::qWait(5);
        }
        QCoreApplication::processEvents();
        ASSERT_GE(view.drawnFrameCount(), target);
    }

    // The Qt widget point (top-left origin) showing a world point.
    static QPoint widgetPoint(const GLRenderViewBase& view, const glm::vec2& screen) {
        return QPoint(static_cast<int>(screen.x), static_cast<int>(view.height() - screen.y));
    }

    vxtest::TempDir dir;
    ScopedScriptedAlerts alerts;
};
