// The module base: one-time GL set-up, off-screen target sizing, scene pass
// on screen and through the target, camera, the delayed warning, and a small
// module (a list box in a dialog) drawn over its scene.
#include "app/modules/VXBaseProcessModule.h"
#include "app/modules/WarningDialog.h"
#include "tests/app/modules/listDialog.h"
#include "EngineCore/render/renderManager.h"
#include "EngineCore/render/renderOffScreenFilter.h"
#include "EngineCore/render/renderOffScreenObject.h"
#include "EngineCore/render/renderPoseMeshEntity.h"
#include "EngineCore/render/shaderProgram.h"
#include "tests/support/glTestContext.h"
#include "tests/support/pngTestSupport.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

// Counts its own screen builds so a test can tell whether a later initGL call made a new screen;
// with withDialog set, it also puts a list dialog on each screen it builds.
class TestModule : public VXBaseProcessModule {
public:
    // Goes up by one on each initScreen call; SecondInitGLChangesNothing expects it to stay at 1
    // after two initGL calls.
    int screensMade = 0;
    vxtest::ListDialog* dialog = nullptr;
    bool withDialog = false;

protected:
    // Ties the new screen to nvg_context, so that context must already exist when this runs. With
    // a dialog, one drawAll pass at the context's 200 x 200 comes before dialog->setup(), and that
    // order is kept here.
    void initScreen() override {
        ++screensMade;
        screen = new nanogui::ScreenX();
        screen->initializeContext(nvg_context);
        if (withDialog) {
            // The last argument picks the row the test later finds selected: 1 gives the second
            // row, and the host test's 2 gives the third.
            dialog = new vxtest::ListDialog(screen.get(), {120, 90}, 1);
            screen->drawAll(200, 200);
            dialog->setup();
        }
    }
};

class ModuleTest : public vxtest::GLTest {
protected:
    int contextWidth() const override { return 200; }
    int contextHeight() const override { return 200; }
    // withDialog is set before initGL because initGL is what calls initScreen. The default
    // framebuffer is the test context's, so every pass lands where readPixels reads. StdoutCapture
    // keeps initGL's console output out of the test log.
    std::unique_ptr<TestModule> make(int width, int height, bool withDialog = false) {
        auto module = std::make_unique<TestModule>();
        module->withDialog = withDialog;
        module->setDefaultFramebuffer(gl->getFramebuffer());
        vxtest::StdoutCapture quiet;
        module->initGL(width, height, false);
        return module;
    }
    // RGBA at x, y counted from the top left.
    vxtest::straightPixel pixelAt(int x, int y) {
        const std::vector<uint8_t> rgba = gl->readPixels();
        // Row-major RGBA offset, for example (100, 100) in the 200-wide context gives (100 * 200 +
        // 100) * 4 = 80400.
        const std::size_t at = (static_cast<std::size_t>(y) * contextWidth() + x) * 4;
        return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
    }
};

// The first initGL builds the target, NanoVG context, screen and shader programs; a second call
// with another size and flag must leave every one of them untouched.
TEST_F(ModuleTest, SecondInitGLChangesNothing) {
    auto module = make(320, 200);
    ASSERT_TRUE(module->isInitialised());
    renderOffScreenObject* target = module->getOffScreenTarget();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->getWidth(), 320);
    NVGcontext* context = module->getNanoVGContext();
    nanogui::ScreenX* screen = module->getScreen();
    ASSERT_NE(context, nullptr);
    ASSERT_NE(module->getProgram(VXBaseProcessModule::kOutlineTexture), nullptr);
    EXPECT_EQ(module->getProgram(VXBaseProcessModule::kBaseTexture)->tagName, "Base Texture Program");
    // A program slot that holds nothing gives nullptr rather than failing.
    EXPECT_EQ(module->getProgram(VXBaseProcessModule::kEmpty7), nullptr);

    // The new size 64 x 64 is ignored: the target keeps 320 x 200.
    module->initGL(64, 64, true);
    EXPECT_EQ(module->getOffScreenTarget(), target);
    EXPECT_EQ(module->getOffScreenSize(), glm::ivec2(320, 200));
    EXPECT_EQ(module->getNanoVGContext(), context);
    EXPECT_EQ(module->getScreen(), screen);
    EXPECT_EQ(module->screensMade, 1);
}

// A 0 x 0 size gives no off-screen target, so render draws straight to the screen and shows only
// the clear colour.
TEST_F(ModuleTest, SizeZeroMakesNoTargetAndTheSceneClearsToTheClearColour) {
    auto module = make(0, 0);
    EXPECT_EQ(module->getOffScreenTarget(), nullptr);
    module->setBackgroundColour(0.f, 1.f, 0.f, 1.f);
    module->render(200, 200, 0.f);
    const vxtest::straightPixel p = pixelAt(100, 100);
    EXPECT_EQ(p.r, 0);
    EXPECT_EQ(p.g, 255);
    EXPECT_EQ(p.a, 255);
    // One render call moves the frame counter from 0 to 1.
    EXPECT_FLOAT_EQ(module->getFrameCounter(), 1.f);
}

TEST_F(ModuleTest, OffScreenPassShowsTheTargetFittedIntoTheView) {
    auto module = make(100, 50);
    module->setBackgroundColour(1.f, 0.f, 0.f, 1.f);
    // The true flag sends the scene through the 100 x 50 target. Fitted into 200 x 200 at scale 2,
    // the image is 200 x 100, so it covers rows 50 to 149 only.
    module->draw(200, 200, true, 0.f);
    // A 2:1 target fitted into a square view: red in the middle band only.
    EXPECT_EQ(pixelAt(100, 100).r, 255);
    // Row 10 is above the fitted band, so no red appears there.
    EXPECT_EQ(pixelAt(100, 10).r, 0);
}

// The scale is clamped to 0.1..1 of the 400 x 300 base size, and resizing the target keeps its
// filter list as it was.
TEST_F(ModuleTest, ResolutionScaleIsClampedAndTheFiltersSurvive) {
    auto module = make(400, 300);
    auto filter = std::make_shared<renderOffScreenFilter::pixelArtFilter>(
        module->getProgram(VXBaseProcessModule::kPixelArtTexture), "PixelArt");
    module->getOffScreenTarget()->addFilter(filter);
    const struct {
        float scale;
        glm::ivec2 size;
    } cases[] = {{5.f, {400, 300}}, {0.f, {40, 30}}, {0.5f, {200, 150}}, {-2.f, {40, 30}}};
    for (const auto& c : cases) {
        module->setResolutionScale(c.scale);
        EXPECT_EQ(module->getOffScreenSize(), c.size) << c.scale;
        EXPECT_EQ(module->getOffScreenTarget()->getOutputWidth(), c.size.x) << c.scale;
        // ASSERT stops the loop at the first case that loses the filter, because the getFilter(0)
        // check after it would not be valid.
        ASSERT_EQ(module->getOffScreenTarget()->getFilters().size(), 1u);
        EXPECT_EQ(module->getOffScreenTarget()->getFilter(0), filter);
    }
}

// In a 100 x 200 view the camera is 15 x 30. Zoom 2 halves both sides to 7.5 x 15. Aspect override
// 2 then sets x to 2 * 15 = 30 while the zoomed height stays 15.
TEST_F(ModuleTest, CameraFollowsTheViewShapeAndZoom) {
    auto module = make(0, 0);
    module->draw(100, 200, false, 0.f);
    EXPECT_FLOAT_EQ(module->getCameraSize().x, 15.f);
    EXPECT_FLOAT_EQ(module->getCameraSize().y, 30.f);
    module->zoom(2.f);
    EXPECT_FLOAT_EQ(module->getCameraSize().x, 7.5f);
    EXPECT_FLOAT_EQ(module->getCameraSize().y, 15.f);
    module->setAspectOverride(2.f);
    module->draw(100, 200, false, 0.f);
    EXPECT_FLOAT_EQ(module->getCameraSize().x, 30.f);
    // The world point under the view's top-right corner (AppKit: y up).
    const glm::vec2 corner = module->viewToWorldPoint({100.f, 200.f}, 100.f, 200.f);
    EXPECT_FLOAT_EQ(corner.x, 15.f);
    EXPECT_FLOAT_EQ(corner.y, 7.5f);
}

TEST_F(ModuleTest, CharacterResetReplacesTheEntityAndCopiesTheLighting) {
    auto module = make(0, 0);
    EXPECT_EQ(module->getCharacterEntity(), nullptr);
    // Built with null arguments only to carry lighting settings for the module to copy.
    renderPoseMeshEntity lightSource(nullptr, nullptr);
    lightSource.getLightingSettings()->ambientColor = glm::vec3(0.25f, 0.5f, 0.75f);
    module->setLightingSource(&lightSource);
    const std::size_t before = module->getRenderManager()->getEntities().size();
    module->resetCharacterRender();
    renderPoseMeshEntity* first = module->getCharacterEntity();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(module->getRenderManager()->getEntities().size(), before + 1);
    EXPECT_EQ(first->getLightingSettings()->ambientColor, glm::vec3(0.25f, 0.5f, 0.75f));
    // A second reset swaps the entity: the count stays at before + 1 and the last entity is the
    // new one.
    module->resetCharacterRender();
    ASSERT_NE(module->getCharacterEntity(), nullptr);
    EXPECT_EQ(module->getRenderManager()->getEntities().size(), before + 1);
    EXPECT_EQ(module->getRenderManager()->getEntities().back().get(), module->getCharacterEntity());
    // The time passed to draw reaches the character entity.
    module->draw(100, 100, false, 12.f);
    EXPECT_FLOAT_EQ(module->getCharacterEntity()->getCurrentTime(), 12.f);
}

// showMessage only queues the dialog. Nine renders leave the screen empty, the tenth adds it, and
// later renders add no second copy.
TEST_F(ModuleTest, MessageOpensOnTheTenthDrawnFrameAndClosesThroughItsButton) {
    auto module = make(0, 0);
    module->showMessage("Export", "Nothing to export.");
    for (int frame = 1; frame < 10; ++frame) {
        module->render(200, 200, 0.f);
    }
    EXPECT_EQ(module->getScreen()->childCount(), 0);
    module->render(200, 200, 0.f);
    ASSERT_EQ(module->getScreen()->childCount(), 1);
    auto* dialog = dynamic_cast<nanogui::WarningDialog*>(module->getScreen()->childAt(0));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), "Export");
    EXPECT_EQ(dialog->text(), "Nothing to export.");
    EXPECT_TRUE(dialog->modal());
    module->render(200, 200, 0.f);
    EXPECT_EQ(module->getScreen()->childCount(), 1);

    // confirm() does not remove the dialog at once; the next render takes it off the screen.
    dialog->confirm();
    module->render(200, 200, 0.f);
    EXPECT_EQ(module->getScreen()->childCount(), 0);
}

TEST_F(ModuleTest, ListBoxInADialogIsDrawnOverTheScene) {
    auto module = make(0, 0, true);
    ASSERT_NE(module->dialog, nullptr);
    module->setBackgroundColour(0.f, 0.f, 0.f, 1.f);
    module->render(200, 200, 0.f);

    // The 200 * 200 * 4 bytes are copied so that each straightPixel takes one RGBA quad.
    std::vector<vxtest::straightPixel> shot(static_cast<std::size_t>(contextWidth()) * contextHeight());
    const std::vector<uint8_t> rgba = gl->readPixels();
    std::memcpy(shot.data(), rgba.data(), rgba.size());
    const std::string dir = VX_TEST_ARTIFACT_DIR;
    std::filesystem::create_directories(dir);
    // EXPECT rather than ASSERT, so a failed write still lets the pixel checks below run.
    EXPECT_TRUE(vxtest::libpngWriteRGBA(dir + "/module-listbox-dialog.png", contextWidth(), contextHeight(), shot));

    // The selected second row carries its bar (100, 100, 192 at alpha 80 over
    // the list's backing): bluer than it is red. Outside the dialog: the scene.
    nanogui::ListBox* list = module->dialog->list;
    // Subtracts the same (-2, -2) shift the drawn tree carries. With four rows, 1.5 rows down
    // lands mid-way through the second row.
    const nanogui::Vector2i at = list->absolutePosition() - nanogui::Vector2i(2, 2);
    const float rowHeight = list->contentHeight() / 4.f;
    const vxtest::straightPixel bar = pixelAt(at.x() + 100, at.y() + static_cast<int>(rowHeight * 1.5f));
    EXPECT_GT(bar.b, bar.r + 20);
    // (2, 2) lies outside the dialog, so only the black scene shows there.
    const vxtest::straightPixel scene = pixelAt(2, 2);
    EXPECT_EQ(scene.r + scene.g + scene.b, 0);
}

} // namespace
