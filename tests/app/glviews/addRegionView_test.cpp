// The add-region picker: click picking changes the window list's selection
// and the outlines follow the list.
#include "EngineCore/render/renderGeneralTrianglesEntity.h"
#include "EngineCore/render/renderManager.h"
#include "app/glviews/AddRegionRenderView.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"
#include "tests/app/glviews/meshViewFixture.h"

#include <algorithm>
#include <memory>

using meshviewtest::worldOfPixel;

class AddRegionViewTest : public MeshViewTestBase {
protected:
    // The view is destroyed before the base fixture's teardown runs.
    void TearDown() override {
        view.reset();
        MeshViewTestBase::TearDown();
    }

    void showPicker() {
        view = std::make_unique<AddRegionRenderView>();
        show(*view);
        // One frame is drawn so the region renders exist before the tests count them.
        drawFrames(*view, 1);
    }

    // A list that behaves as the window's table: extends or replaces its
    // selection and posts the picker's notification.
    void attachList() {
        // The rows are kept sorted and without duplicates. A plain pick clears them first, and
        // each change posts the picker's selection notification.
        MeshRegionListAccess list;
        list.selectedRows = [this] { return rows; };
        list.selectRow = [this](int row, bool extend) {
            if (!extend) {
                rows.clear();
            }
            if (std::find(rows.begin(), rows.end(), row) == rows.end()) {
                rows.push_back(row);
            }
            std::sort(rows.begin(), rows.end());
            NotificationCenter::post(MAIN_NOTIFY_ADD_TEXTURE_REGION_SELECTION_CHANGE);
        };
        list.deselectAll = [this] {
            rows.clear();
            NotificationCenter::post(MAIN_NOTIFY_ADD_TEXTURE_REGION_SELECTION_CHANGE);
        };
        view->setRegionListAccess(list);
    }

    void click(float pixelX, float pixelY, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const glm::vec2 world = worldOfPixel(pixelX, pixelY);
        // Converts a picture pixel to world space, then to screen space at the view's current
        // size, then to a widget point. Two frames are drawn after the click so selection and
        // outlines have redrawn.
        const glm::vec2 screen = view->getCore().getRenderManager()->worldToScreenSized(
            world, static_cast<float>(view->width()), static_cast<float>(view->height()));
        QTest::mouseClick(view.get(), Qt::LeftButton, modifiers, widgetPoint(*view, screen));
        drawFrames(*view, 2);
    }

    std::vector<bool> shown() const {
        std::vector<bool> flags;
        // One visibility flag for each region render, in render index order.
        for (size_t i = 0; i < view->getRegionRenderCount(); ++i) {
            flags.push_back(view->getRegionRender(static_cast<int>(i))->visible);
        }
        return flags;
    }

    std::unique_ptr<AddRegionRenderView> view;
    std::vector<int> rows;
};

TEST_F(AddRegionViewTest, CtrlClickExtendsAPlainClickReplacesAndEmptySpaceClears) {
    makeProject();
    showPicker();
    ASSERT_EQ(view->getRegionRenderCount(), 3u);
    // Once with the window's list, once with the picker's own selection.
    for (const bool withList : {true, false}) {
        SCOPED_TRACE(withList ? "list" : "own selection");
        if (withList) {
            attachList();
        } else {
            view->setRegionListAccess(MeshRegionListAccess{});
        }
        auto selected = [&] { return withList ? rows : view->getOwnSelectedRows(); };
        // The picture points (30, 100), (90, 100) and (60, 30) fall in regions 0, 1 and 2; (60,
        // 65) falls in none. The second pass gives the picker an empty list access, and it keeps
        // its own selection.
        click(30.f, 100.f);
        EXPECT_EQ(selected(), std::vector<int>{0});
        click(90.f, 100.f, Qt::ControlModifier);
        EXPECT_EQ(selected(), (std::vector<int>{0, 1}));
        EXPECT_EQ(shown(), (std::vector<bool>{true, true, false}));
        click(60.f, 30.f);
        EXPECT_EQ(selected(), std::vector<int>{2});
        EXPECT_EQ(shown(), (std::vector<bool>{false, false, true}));
        click(60.f, 65.f);
        EXPECT_TRUE(selected().empty());
        EXPECT_EQ(shown(), (std::vector<bool>{false, false, false}));
    }
}

TEST_F(AddRegionViewTest, ShownOutlinesAreWhiteOverThePicture) {
    makeProject();
    showPicker();
    attachList();
    const glm::vec2 world = worldOfPixel(10.f, 100.f);
    const glm::vec2 screen = view->getCore().getRenderManager()->worldToScreenSized(
        world, static_cast<float>(view->width()), static_cast<float>(view->height()));
    // A 7 x 7 box centred on picture pixel (10, 100). It counts pixels above 200 in all three
    // channels: none before region 0 is picked, some after.
    const QRect edge(widgetPoint(*view, screen) - QPoint(3, 3), QSize(7, 7));
    auto whitePixels = [&] {
        const QImage image = view->grabFramebuffer();
        int count = 0;
        for (int y = edge.top(); y <= edge.bottom(); ++y) {
            for (int x = edge.left(); x <= edge.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += (c.red() > 200 && c.green() > 200 && c.blue() > 200) ? 1 : 0;
            }
        }
        return count;
    };
    EXPECT_EQ(whitePixels(), 0);
    click(30.f, 100.f);
    EXPECT_GT(whitePixels(), 0);
}

TEST_F(AddRegionViewTest, ARebuildAfterARemeshShowsTheNewRegions) {
    makeProject();
    showPicker();
    meshGrid* grid = EngineAppUtilities::getTextureMeshGrid();
    // Drops the last region from the global grid. The picker shows two regions only after
    // refreshBaseRender is set and frames are drawn.
    grid->getEntities().pop_back();
    view->setRefreshBaseRender(true);
    drawFrames(*view, 2);
    EXPECT_EQ(view->getRegionRenderCount(), 2u);
}
