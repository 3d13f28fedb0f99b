/*
 * Tests meshTriangleImageSelectCriteria. It loads an image, enlarges it for testing when its
 * smaller side is under 500, and marks meshGrid triangles active where a pixel they cover has a
 * channel above its threshold. Each test writes its PNG into a temporary directory and builds a
 * grid sized from that file. It then sets thresholds, calls selectTriangles and reads the active
 * flags back. Other cases cover the pixel margin that widens the tested box, clearing pixels
 * outside given triangles, a file that fails to decode, and a real image whose shapes
 * generateEntities splits into regions.
 */
#include "EngineCore/mesh/meshGrid.h"
#include "EngineCore/mesh/meshTriPackage.h"
#include "EngineCore/mesh/meshTriangleSelectCriteria.h"
#include "meshTestImages.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

namespace {

// Returns the indices in grid order, so comparisons with expected vectors depend on that order.
std::vector<int32_t> activeTris(const meshGrid& g)
{
    std::vector<int32_t> out;
    for (size_t i = 0; i < g.getTris().size(); ++i) {
        if (g.getTris()[i].active) {
            out.push_back(static_cast<int32_t>(i));
        }
    }
    return out;
}

// A grid over the image file, sized from it, as the editor builds one.
meshGrid gridOver(const std::string& path, int rx, int ry)
{
    // A grid of rx by ry points: 3 by 3 gives 2 by 2 cells of two triangles each, 8 in all.
    meshGrid g(rx, ry);
    g.setTextureFilename(path);
    g.loadImageSize(false);
    return g;
}

} // namespace

TEST(meshTriangleImageSelectCriteria, SmallImagesAreTestedWithTheirSmallerSideAt500)
{
    vxtest::TempDir dir;
    struct sizeCase {
        int w, h, testedW, testedH;
    };
    // The smaller side is scaled up to 500 and the other side keeps the ratio: 300x200 becomes
    // 750x500 (factor 2.5). A 600x500 image is left as it is, and 40x40 becomes 500x500.
    const sizeCase cases[] = {{300, 200, 750, 500}, {200, 300, 500, 750}, {600, 500, 600, 500}, {40, 40, 500, 500}};
    for (const auto& c : cases) {
        const std::string path = dir.file(std::to_string(c.w) + "x" + std::to_string(c.h) + ".png");
        ASSERT_TRUE(meshtest::writeFlatPNG(path, c.w, c.h, {9, 9, 9, 255}));
        meshTriangleImageSelectCriteria criteria(path);
        EXPECT_EQ(criteria.getWidth(), c.testedW) << c.w << "x" << c.h;
        EXPECT_EQ(criteria.getHeight(), c.testedH) << c.w << "x" << c.h;
    }
}

TEST(meshTriangleImageSelectCriteria, PixelCountsWhenAChannelIsAboveItsThreshold)
{
    vxtest::TempDir dir;
    struct pixelCase {
        meshtest::rgba filePixel; // straight alpha, as stored in the file
        uint8_t thresholds[4];
        bool selects;
    };
    // A channel counts only when it is strictly above its threshold: alpha 40 against 40 fails and
    // 41 passes. A red of 255 on a fully transparent pixel does not pass even a red threshold of
    // 0.
    const pixelCase cases[] = {
        {{0, 0, 0, 255}, {0, 0, 0, 40}, true},   // opaque black
        {{0, 0, 0, 40}, {0, 0, 0, 40}, false},   // alpha at the threshold
        {{0, 0, 0, 41}, {0, 0, 0, 40}, true},
        {{0, 0, 0, 0}, {0, 0, 0, 40}, false},
        {{255, 0, 0, 0}, {0, 0, 0, 40}, false},  // colour under zero alpha is not artwork
        {{1, 0, 0, 255}, {0, 0, 0, 255}, true},  // red above 0 counts on its own
        {{0, 0, 0, 255}, {0, 0, 0, 255}, false},
        {{0, 0, 200, 255}, {0, 0, 199, 255}, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string path = dir.file("p" + std::to_string(n++) + ".png");
        ASSERT_TRUE(meshtest::writeFlatPNG(path, 500, 500, c.filePixel));
        meshGrid g = gridOver(path, 3, 3);
        meshTriangleImageSelectCriteria criteria(path);
        criteria.setThresholds(c.thresholds[0], c.thresholds[1], c.thresholds[2], c.thresholds[3]);
        criteria.selectTriangles(g);
        // A flat image selects either all 8 triangles of the 3 by 3 grid or none of them.
        EXPECT_EQ(activeTris(g).size(), c.selects ? 8u : 0u) << "case " << n - 1;
    }
}

TEST(meshTriangleImageSelectCriteria, SelectionNeverClearsFlags)
{
    vxtest::TempDir dir;
    ASSERT_TRUE(meshtest::writeFlatPNG(dir.file("empty.png"), 500, 500, {0, 0, 0, 0}));
    meshGrid g = gridOver(dir.file("empty.png"), 3, 3);
    // Triangle 5 is set beforehand. The empty image selects nothing, yet triangle 5 stays active,
    // so selection only ever sets flags.
    g.getTris()[5].active = true;
    meshTriangleImageSelectCriteria criteria(dir.file("empty.png"));
    criteria.setThresholds(0, 0, 0, 40);
    criteria.selectTriangles(g);
    EXPECT_EQ(activeTris(g), std::vector<int32_t>{5});
}

TEST(meshTriangleImageSelectCriteria, TopGridEdgeTestsTheTopImageRow)
{
    vxtest::TempDir dir;
    ASSERT_TRUE(meshtest::writePNG(dir.file("top.png"), 500, 500, [](int, int y) {
        return y == 0 ? meshtest::rgba{0, 0, 0, 255} : meshtest::rgba{0, 0, 0, 0};
    }));
    ASSERT_TRUE(meshtest::writePNG(dir.file("bottom.png"), 500, 500, [](int, int y) {
        return y == 499 ? meshtest::rgba{0, 0, 0, 255} : meshtest::rgba{0, 0, 0, 0};
    }));
    struct edgeCase {
        const char* file;
        std::vector<int32_t> selected;
    };
    // grid rows count from the bottom: triangles 4..7 form the top row of cells
    const edgeCase cases[] = {{"top.png", {4, 5, 6, 7}}, {"bottom.png", {0, 1, 2, 3}}};
    for (const auto& c : cases) {
        meshGrid g = gridOver(dir.file(c.file), 3, 3);
        meshTriangleImageSelectCriteria criteria(dir.file(c.file));
        criteria.setThresholds(0, 0, 0, 40);
        criteria.selectTriangles(g);
        EXPECT_EQ(activeTris(g), c.selected) << c.file;
    }
}

TEST(meshTriangleImageSelectCriteria, MarginWidensTheTestedBox)
{
    vxtest::TempDir dir;
    // one opaque column at x = 260, just right of the bottom-left cell's box (0..250)
    ASSERT_TRUE(meshtest::writePNG(dir.file("col.png"), 500, 500, [](int x, int y) {
        // The column covers only y > 300 counted from the top, so it lies in the bottom row of
        // cells. A 30 pixel margin stretches the bottom-left cell's box from 0..250 to 280, which
        // takes in x = 260.
        return (x == 260 && y > 300) ? meshtest::rgba{0, 0, 0, 255} : meshtest::rgba{0, 0, 0, 0};
    }));
    meshGrid plain = gridOver(dir.file("col.png"), 3, 3);
    meshTriangleImageSelectCriteria tight(dir.file("col.png"));
    tight.setThresholds(0, 0, 0, 40);
    tight.selectTriangles(plain);
    EXPECT_FALSE(plain.getTris()[0].active);

    meshGrid widened = gridOver(dir.file("col.png"), 3, 3);
    meshTriangleImageSelectCriteria wide(dir.file("col.png"));
    wide.setThresholds(0, 0, 0, 40);
    wide.setPixelMargin(30.f);
    wide.selectTriangles(widened);
    EXPECT_TRUE(widened.getTris()[0].active);
}

TEST(meshTriangleImageSelectCriteria, ClearingOutsideNoTrianglesBlanksTheImage)
{
    vxtest::TempDir dir;
    ASSERT_TRUE(meshtest::writeFlatPNG(dir.file("full.png"), 500, 500, {10, 20, 30, 255}));
    meshTriangleImageSelectCriteria criteria(dir.file("full.png"));
    // With no points or triangles every byte is zeroed, alpha included. Selecting on a fresh grid
    // afterwards therefore finds nothing.
    criteria.clearPixelsOutsideTris({}, {});
    const unsigned char* px = criteria.getPixels();
    size_t nonZero = 0;
    for (size_t i = 0; i < 500u * 500u * 4u; ++i) {
        nonZero += px[i] != 0;
    }
    EXPECT_EQ(nonZero, 0u);
    meshGrid g(3, 3);
    criteria.setThresholds(0, 0, 0, 40);
    criteria.selectTriangles(g);
    EXPECT_TRUE(activeTris(g).empty());
}

TEST(meshTriangleImageSelectCriteria, ClearingKeepsPixelsUnderTheTriangles)
{
    vxtest::TempDir dir;
    ASSERT_TRUE(meshtest::writeFlatPNG(dir.file("full.png"), 500, 500, {10, 20, 30, 255}));
    meshTriangleImageSelectCriteria criteria(dir.file("full.png"));
    meshGrid g(3, 3);
    // the top-right cell (triangles 6 and 7): x and y in [0.5, 1]
    criteria.clearPixelsOutsideTris(g.getPts(), {g.getTris()[6], g.getTris()[7]});
    // Pixels are stored top row first, four bytes each, with alpha at offset 3. (400, 100) is
    // therefore byte (100 * 500 + 400) * 4 + 3.
    auto alphaAt = [&](int x, int yFromTop) { return criteria.getPixels()[(yFromTop * 500 + x) * 4 + 3]; };
    EXPECT_EQ(alphaAt(400, 100), 255); // top right stays
    EXPECT_EQ(alphaAt(100, 100), 0);   // top left cleared
    EXPECT_EQ(alphaAt(400, 400), 0);   // bottom right cleared
    // a finer grid sees pixels only in its top-right quarter
    meshGrid fine(5, 5);
    criteria.setThresholds(0, 0, 0, 40);
    criteria.selectTriangles(fine);
    EXPECT_FALSE(fine.getTris().front().active); // bottom-left corner
    EXPECT_TRUE(fine.getTris().back().active);   // top-right corner
    EXPECT_FALSE(fine.getTris()[24].active); // top-left cell (row 3, column 0)
}

TEST(meshTriangleImageSelectCriteria, UndecodableImageSelectsNothing)
{
    vxtest::TempDir dir;
    // Writes bytes that are not a PNG, so the load fails. Stdout is captured to check the error
    // line.
    ASSERT_TRUE(vxtest::writeFile(dir.file("bad.png"), "garbage"));
    vxtest::StdoutCapture out;
    meshTriangleImageSelectCriteria criteria(dir.file("bad.png"));
    EXPECT_FALSE(criteria.hasImage());
    meshGrid g(3, 3);
    criteria.setThresholds(0, 0, 0, 40);
    criteria.selectTriangles(g);
    // With no image, both selection and clearing must leave the grid untouched.
    criteria.clearPixelsOutsideTris(g.getPts(), g.getTris());
    EXPECT_TRUE(activeTris(g).empty());
    EXPECT_TRUE(out.contains("ERROR! loadAppleImage- Cannot load image: "));
}

TEST(meshTriangleImageSelectCriteria, SeparateShapesOfARealImageBecomeSeparateRegions)
{
    // 400 x 300: a red disc, a blue rectangle and a half-transparent green
    // triangle, far enough apart that no grid triangle touches two of them
    const std::string path = std::string(VX_TEST_DATA_DIR) + "/shapes.png";
    // 41 by 31 points give 40 by 30 cells, one cell per 10 pixels of the 400x300 image.
    meshGrid g = gridOver(path, 41, 31);
    ASSERT_EQ(g.getImageWidth(), 400);
    ASSERT_EQ(g.getImageHeight(), 300);
    meshTriangleImageSelectCriteria criteria(path);
    criteria.setThresholds(0, 0, 0, 40);
    criteria.selectTriangles(g);
    // Groups the active triangles into connected regions, named TextureMesh followed by the
    // region's index.
    g.generateEntities();
    ASSERT_EQ(g.getEntities().size(), 3u);
    EXPECT_EQ(g.getEntities()[0].getName(), "TextureMesh0");
    EXPECT_EQ(g.getEntities()[2].getName(), "TextureMesh2");
    // the package of each region lands where its shape is in the image
    // (uv y = 0 at the bottom)
    std::vector<glm::vec2> centres;
    for (auto& e : g.getEntities()) {
        auto p = e.buildTriPackage(g, true);
        glm::vec2 c(0.f);
        for (const auto& uv : p->getUvs()) {
            c += uv;
        }
        // The mean of a region's uvs gives its centre in uv space.
        centres.push_back(c / static_cast<float>(p->getUvs().size()));
    }
    auto near = [&](float x, float yFromTop) {
        // Converts pixel coordinates to uv: x divided by the width, and y flipped because uv y = 0
        // is the bottom row.
        const glm::vec2 want(x / 400.f, 1.f - yFromTop / 300.f);
        for (const auto& c : centres) {
            // The tolerances amount to 24 pixels in each direction: 0.06 * 400 and 0.08 * 300.
            if (std::abs(c.x - want.x) < 0.06f && std::abs(c.y - want.y) < 0.08f) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(near(80.f, 80.f));   // disc
    EXPECT_TRUE(near(275.f, 220.f)); // rectangle
    EXPECT_TRUE(near(310.f, 70.f));  // triangle
}
