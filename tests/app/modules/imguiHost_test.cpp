// The immediate-mode window host and the rig image overlay in a headless GL
// context: frames, window order and replacement, one context per host, the
// overlay's picture size and its buttons driven through the library's input.
#include "app/modules/IMGuiManager.h"
#include "app/modules/RigImmediateHost.h"
#include "app/modules/RigOverlayImage.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/render/renderBasicTextureEntity.h"
#include "EngineCore/render/renderManager.h"
#include "tests/support/glTestContext.h"
#include "tests/support/testSupport.h"

#include <epoxy/gl.h>

#include <QImage>

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// A window that records its frames into a shared log and draws one button.
class RecordingClient : public IMGuiManager::client {
public:
    // The log is not owned; one log shared by several clients shows the order in which the host
    // updates them.
    RecordingClient(std::string nameIn, std::vector<std::string>* logIn) : name(std::move(nameIn)), log(logIn) {}
    void update() override {
        // The base update is kept, since it holds per-frame state such as the countdown that the
        // countdown test drives.
        client::update();
        log->push_back(name);
        // FirstUseEver applies position and size only the first time a window is seen, not on
        // every frame.
        ImGui::SetNextWindowPos(ImVec2(10.f, 10.f), ImGuiCond_FirstUseEver);
        ImGui::SetNextWindowSize(ImVec2(150.f, 100.f), ImGuiCond_FirstUseEver);
        // The title is the client's own name, not the host's key. In the replacement test both
        // clients share one key but log their own names.
        ImGui::Begin(name.c_str());
        ImGui::Button("Press");
        ImGui::End();
    }
    std::string name;
    std::vector<std::string>* log;
};

class ImGuiHostTest : public vxtest::GLTest {
protected:
    // 400x300 is used for the viewport, the read-back and the display size.
    int contextWidth() const override { return 400; }
    int contextHeight() const override { return 300; }

    void clearWhite() {
        glViewport(0, 0, contextWidth(), contextHeight());
        glClearColor(1.f, 1.f, 1.f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Pixels that are not the white background.
    int nonWhitePixels() {
        // Four bytes per RGBA pixel: 400 x 300 x 4 = 480000.
        std::vector<unsigned char> pixels(static_cast<size_t>(contextWidth() * contextHeight() * 4));
        glReadPixels(0, 0, contextWidth(), contextHeight(), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        int count = 0;
        for (size_t i = 0; i < pixels.size(); i += 4) {
            // A channel below 250 marks a pixel as drawn; anything from 250 to 255 in all channels
            // counts as background.
            if (pixels[i] < 250 || pixels[i + 1] < 250 || pixels[i + 2] < 250) {
                ++count;
            }
        }
        return count;
    }
    void frame(IMGuiManager::manager& host) {
        // The display size is set before each update, so every frame lays out against the full
        // context.
        host.setDisplaySize(static_cast<float>(contextWidth()), static_cast<float>(contextHeight()));
        host.update();
    }
};

TEST_F(ImGuiHostTest, ManagerWithoutWindowsStartsNoFrameAndDrawsNothing) {
    IMGuiManager::manager host;
    clearWhite();
    frame(host);
    // With no windows the host starts no frame, so the count stays 0 and the buffer stays white.
    EXPECT_EQ(host.frameCount(), 0);
    EXPECT_EQ(nonWhitePixels(), 0);

    std::vector<std::string> log;
    host.addClient("one", std::make_shared<RecordingClient>("one", &log));
    frame(host);
    EXPECT_EQ(host.frameCount(), 1);
    EXPECT_GT(nonWhitePixels(), 1000);
    host.removeClient("one");
    frame(host);
    // Once its only window is removed, the host stops starting frames, and the count stays at 1.
    EXPECT_EQ(host.frameCount(), 1);
}

TEST_F(ImGuiHostTest, AddingUnderUsedNameReplacesTheWindow) {
    IMGuiManager::manager host;
    std::vector<std::string> log;
    auto first = std::make_shared<RecordingClient>("first", &log);
    auto second = std::make_shared<RecordingClient>("second", &log);
    host.addClient("rig overlay", first);
    host.addClient("rig overlay", second);
    EXPECT_EQ(host.clientCount(), 1);
    // The replacing window is told which host owns it.
    EXPECT_EQ(second->owner, &host);
    frame(host);
    EXPECT_EQ(log, std::vector<std::string>{"second"});
    // The map no longer holds the replaced window.
    EXPECT_EQ(first.use_count(), 1);
}

TEST_F(ImGuiHostTest, WindowsUpdateInByteOrderOfTheirNames) {
    IMGuiManager::manager host;
    std::vector<std::string> log;
    // Byte order puts uppercase first: 'Z' (0x5A) sorts before 'a' (0x61), so "Zed" comes first,
    // ahead of "animation_analysis".
    for (const char* name : {"warp_node_edit_display", "swap image", "animation_analysis", "rig overlay", "Zed"}) {
        host.addClient(name, std::make_shared<RecordingClient>(name, &log));
    }
    frame(host);
    const std::vector<std::string> expected{"Zed", "animation_analysis", "rig overlay", "swap image",
                                            "warp_node_edit_display"};
    EXPECT_EQ(log, expected);
}

TEST_F(ImGuiHostTest, EachHostHasItsOwnContextAndBothDrawText) {
    // A second host reuses the built atlas (rebuilding it after the first
    // upload made the library assert) and uploads its own copy.
    auto a = std::make_unique<IMGuiManager::manager>();
    auto b = std::make_unique<IMGuiManager::manager>();
    EXPECT_NE(a->fontTextureId(), 0u);
    EXPECT_NE(b->fontTextureId(), 0u);
    // Each host uploads its own font texture, so the two texture ids differ.
    EXPECT_NE(a->fontTextureId(), b->fontTextureId());
    EXPECT_NE(&a->getIO(), &b->getIO());

    std::vector<std::string> log;
    a->addClient("w", std::make_shared<RecordingClient>("a", &log));
    b->addClient("w", std::make_shared<RecordingClient>("b", &log));
    // A button held in host a is not held in host b.
    a->getIO().MouseDown[0] = true;
    clearWhite();
    frame(*a);
    const int drawnByA = nonWhitePixels();
    clearWhite();
    frame(*b);
    EXPECT_FALSE(b->getIO().MouseDown[0]);
    EXPECT_EQ(a->frameCount(), 1);
    EXPECT_EQ(b->frameCount(), 1);
    EXPECT_GT(drawnByA, 1000);
    EXPECT_GT(nonWhitePixels(), 1000);
    // A third host after the first two are gone still works.
    a.reset();
    b.reset();
    IMGuiManager::manager c;
    c.addClient("w", std::make_shared<RecordingClient>("c", &log));
    frame(c);
    EXPECT_EQ(c.frameCount(), 1);
}

TEST_F(ImGuiHostTest, RigViewHostProtocolMakesTheOverlayOnceAndPassesTheMouseFromTheTopLeft) {
    registerImmediateWindowHosts();
    std::unique_ptr<ImmediateWindowHost> host = ImmediateWindowHosts::create();
    ASSERT_NE(host, nullptr);
    auto& rigHost = static_cast<RigImmediateHost&>(*host);
    const float w = static_cast<float>(contextWidth());
    const float h = static_cast<float>(contextHeight());
    // Arguments are width, height, mouse x, mouse y and button. With no overlay yet there is no
    // window, so no frame is started.
    host->frame(w, h, 0.f, 0.f, false);
    EXPECT_EQ(rigHost.manager().frameCount(), 0);
    EXPECT_FALSE(host->hasRigOverlay());

    host->createRigOverlay(nullptr, nullptr);
    RigOverlayImage* overlay = rigHost.getOverlay();
    // A second create must reuse the first overlay rather than add another window.
    host->createRigOverlay(nullptr, nullptr);
    EXPECT_EQ(rigHost.getOverlay(), overlay);
    EXPECT_EQ(host->clientCount(), 1);
    host->showRigOverlay(true);
    host->frame(w, h, 0.f, 0.f, false);
    float rect[4] = {};
    ASSERT_TRUE(overlay->controlRect("Set Overlay Image...", rect));
    // The centre of the control's rectangle, averaged from its two corners.
    const float x = (rect[0] + rect[2]) / 2.f;
    const float y = (rect[1] + rect[3]) / 2.f;
    // A click takes three frames: button up, down, then up. The library sees the press and the
    // release in separate frames.
    host->frame(w, h, x, y, false);
    host->frame(w, h, x, y, true);
    host->frame(w, h, x, y, false);
    EXPECT_TRUE(host->takeSetImageRequest());
    // The request is taken once; a second take answers false.
    EXPECT_FALSE(host->takeSetImageRequest());
    // The same place measured from the bottom misses the button.
    host->frame(w, h, x, h - y, false);
    host->frame(w, h, x, h - y, true);
    host->frame(w, h, x, h - y, false);
    EXPECT_FALSE(host->takeSetImageRequest());
}

TEST(ImGuiClient, CountdownExpiresInExactlyOneFrame) {
    IMGuiManager::client window;
    EXPECT_FALSE(window.countdownExpired());
    window.startCountdown();
    int expiredFrames = 0;
    for (int i = 0; i < 40; ++i) {
        window.update();
        if (window.countdownExpired()) {
            // Only the 30th update (index 29) may report expiry, and it reports it once.
            EXPECT_EQ(i, 29);
            ++expiredFrames;
        }
    }
    EXPECT_EQ(expiredFrames, 1);
    // After expiring, the countdown rests at -1.
    EXPECT_EQ(window.frameCountdown, -1);
}

class RigOverlayTest : public ImGuiHostTest {
protected:
    void SetUp() override {
        ImGuiHostTest::SetUp();
        vxtest::StdoutCapture quiet;
        const renderRect r{0.f, 0.f, 400.f, 300.f};
        renders = std::make_unique<renderManager>(r, r, r);
        // Loaded under a capture because loading may print; the overlay needs this program to draw
        // its picture.
        program = renders->loadShaderProgramFromFiles("base_texture_colour_vary_vshader",
                                                      "base_texture_colour_vary_fshader");
        host = std::make_unique<IMGuiManager::manager>();
        overlay = std::make_shared<RigOverlayImage>(renders.get(), program);
        host->addClient("rig overlay", overlay);
        // Settings are x, y, x scale, y scale and opacity, as the size test below shows; all five
        // start at a neutral value.
        EngineAppUtilities::setOverlayImageSettings(0.f, 0.f, 1.f, 1.f, 1.f);
    }
    void TearDown() override {
        // Torn down in reverse order of creation, and all of it before ImGuiHostTest::TearDown
        // runs.
        overlay.reset();
        host.reset();
        renders.reset();
        ImGuiHostTest::TearDown();
    }
    // A solid red picture of the given size. The fixed file name means each call overwrites the
    // last.
    std::string writePng(int width, int height) {
        QImage image(width, height, QImage::Format_RGBA8888);
        image.fill(Qt::red);
        const std::string path = dir.path() + "/picture.png";
        EXPECT_TRUE(image.save(QString::fromStdString(path)));
        return path;
    }
    // Presses and releases the left button over the control's centre.
    void click(const std::string& label) {
        float rect[4] = {};
        ASSERT_TRUE(overlay->controlRect(label, rect)) << label;
        ImGuiIO& io = host->getIO();
        io.MousePos = ImVec2((rect[0] + rect[2]) / 2.f, (rect[1] + rect[3]) / 2.f);
        // Button up first, so the press below counts as a new press in the frame after.
        io.MouseDown[0] = false;
        frame(*host);
        io.MouseDown[0] = true;
        frame(*host);
        io.MouseDown[0] = false;
        frame(*host);
    }
    vxtest::TempDir dir;
    std::unique_ptr<renderManager> renders;
    shaderProgram* program = nullptr;
    std::unique_ptr<IMGuiManager::manager> host;
    std::shared_ptr<RigOverlayImage> overlay;
};

TEST_F(RigOverlayTest, WidePictureGetsShortSideTwentyAndSizeScalesIt) {
    // A 400x200 picture: its short side, 200, becomes 20, so the base size is 40x20.
    overlay->setImageFilename(writePng(400, 200));
    frame(*host);
    ASSERT_NE(overlay->getOverlayRender(), nullptr);
    EXPECT_FLOAT_EQ(overlay->getBaseWidth(), 40.f);
    EXPECT_FLOAT_EQ(overlay->getBaseHeight(), 20.f);
    EXPECT_TRUE(overlay->getOnTop());
    // Layer 2 while on top; the button test expects 1 after toggling it off.
    EXPECT_EQ(overlay->getOverlayRender()->renderLayer, 2);
    // Scales of 2 make 80x40. The position is taken as it is, and opacity 1.5 is clamped to 1.
    EngineAppUtilities::setOverlayImageSettings(3.f, -4.f, 2.f, 2.f, 1.5f);
    frame(*host);
    const renderBasicTextureEntity* quad = overlay->getOverlayRender();
    EXPECT_FLOAT_EQ(quad->width, 80.f);
    EXPECT_FLOAT_EQ(quad->height, 40.f);
    EXPECT_FLOAT_EQ(quad->position.x, 3.f);
    EXPECT_FLOAT_EQ(quad->position.y, -4.f);
    // Opacity is limited to 0..1.
    EXPECT_FLOAT_EQ(quad->alpha, 1.f);
}

TEST_F(RigOverlayTest, UnreadableFileLeavesNoPictureAndIsNotRetried) {
    const std::string bad = dir.path() + "/broken.png";
    vxtest::writeFile(bad, "not a png");
    // The first attempt to read fails and the file name is remembered, so the picture is not read
    // again.
    overlay->setImageFilename(bad);
    frame(*host);
    EXPECT_EQ(overlay->getOverlayRender(), nullptr);
    // Writing a good picture under the same name changes nothing until
    // another file is chosen.
    QImage image(10, 10, QImage::Format_RGBA8888);
    image.fill(Qt::blue);
    image.save(QString::fromStdString(bad), "PNG");
    frame(*host);
    EXPECT_EQ(overlay->getOverlayRender(), nullptr);
}

TEST_F(RigOverlayTest, ButtonsResetTransformToggleOnTopClearAndClose) {
    // A 100x300 picture: its short side, 100, becomes 20, so the base size is 20x60.
    overlay->setImageFilename(writePng(100, 300));
    overlay->setVisible(true);
    frame(*host);
    EXPECT_FLOAT_EQ(overlay->getBaseWidth(), 20.f);
    EXPECT_FLOAT_EQ(overlay->getBaseHeight(), 60.f);

    EngineAppUtilities::setOverlayImageSettings(5.f, 6.f, 2.f, 2.f, 0.5f);
    frame(*host);
    // Reset puts back position 0, 0 and scale 1, 1 from the 5, 6, 2, 2 set just above.
    click("Reset Transform");
    float v[5] = {};
    EngineAppUtilities::getOverlayImageSettings(v[0], v[1], v[2], v[3], v[4]);
    EXPECT_FLOAT_EQ(v[0], 0.f);
    EXPECT_FLOAT_EQ(v[1], 0.f);
    EXPECT_FLOAT_EQ(v[2], 1.f);
    EXPECT_FLOAT_EQ(v[3], 1.f);
    // Fully opaque although the slider stops at 0.95.
    EXPECT_FLOAT_EQ(v[4], 1.f);

    click("On Top");
    EXPECT_FALSE(overlay->getOnTop());
    EXPECT_EQ(overlay->getOverlayRender()->renderLayer, 1);

    click("Set Overlay Image...");
    EXPECT_TRUE(overlay->takeSetImageRequest());
    EXPECT_FALSE(overlay->takeSetImageRequest());

    // Kept so its flags can be read after Clear leaves it flagged for removal.
    renderBasicTextureEntity* quad = overlay->getOverlayRender();
    click("Clear");
    EXPECT_EQ(overlay->getOverlayRender(), nullptr);
    EXPECT_TRUE(quad->removeFlag);
    EXPECT_FALSE(quad->visible);

    click("Close");
    EXPECT_FALSE(overlay->isVisible());
    float rect[4];
    frame(*host);
    // A closed overlay draws no controls, so after the next frame it can no longer report a
    // rectangle for Close.
    EXPECT_FALSE(overlay->controlRect("Close", rect));
}

} // namespace
