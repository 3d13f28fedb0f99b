// Layouts written by the layered-image import and the image packer, read back
// onto a texture mesh grid. The artwork comes from ImageMagick.
#include "EngineCore/document/meshBoneUtil_layout.h"
#include "EngineCore/document/meshBoneComposition.h"
#include "EngineCore/document/meshBoneEdits.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshTriPackage.h"
#include "EngineCore/export/imagePacker.h"
#include "EngineCore/export/layeredImageImport.h"
#include "EngineCore/mesh/meshGrid.h"
#include "EngineCore/mesh/meshGridEntity.h"

#include "tests/support/externalTools.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

using vxtest::runQuietly;
bool haveImageMagick() { return vxtest::haveTool("convert"); }

void writeText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// A region of every grid triangle whose centre lies in the box (grid units,
// y up from the bottom edge).
void addBoxRegion(meshGrid& grid, const std::string& name, glm::vec2 lo, glm::vec2 hi)
{
    meshGridEntity entity(name);
    const auto& pts = grid.getPts();
    for (size_t i = 0; i < grid.getTris().size(); ++i) {
        meshGridTri& tri = grid.getTris()[i];
        // The centroid is the mean of the three corners, and the comparisons are strict, so a
        // triangle whose centroid lies exactly on a box edge joins neither box. Two boxes that
        // meet at x = 0.5 therefore never share a triangle.
        const glm::vec2 c = (pts[tri.indices[0]] + pts[tri.indices[1]] + pts[tri.indices[2]]) / 3.f;
        if (c.x > lo.x && c.x < hi.x && c.y > lo.y && c.y < hi.y) {
            // tri is a reference into the grid's own triangle list, so the active flag is set on
            // the grid as well as on the triangle handed to the entity.
            tri.active = true;
            entity.addTri(static_cast<int32_t>(i), tri);
        }
    }
    // A fatal gtest assertion inside a void helper only returns from the helper. The calling test
    // goes on, but it is marked failed, and the name shows which box caught no triangle centres.
    ASSERT_FALSE(entity.getTris().empty()) << name;
    ASSERT_TRUE(grid.addEntity(entity));
}

std::vector<std::string> regionNames(const meshGrid& grid)
{
    std::vector<std::string> names;
    for (const meshGridEntity& e : grid.getEntities()) names.push_back(e.getName());
    return names;
}

// Used only on non-empty lists. An empty list would give 0/0 and NaN components, which fail any
// EXPECT_NEAR.
glm::vec2 mean(const std::vector<namedRegionPosition>& list)
{
    glm::vec2 sum(0.f);
    for (const auto& p : list) sum += glm::vec2(p.x, p.y);
    return sum / float(list.size());
}

// The region's centred package placed in a rig (scale 20, as the import
// places them).
meshTriPackage* placeRegion(meshBoneComposition& rig, meshGrid& grid, const std::string& name, glm::vec2 at,
                            float angle)
{
    // getEntityByName is dereferenced unchecked, so the name must already be a region of the grid.
    // release() detaches the built package from its holder so the raw pointer can be given to the
    // rig and also returned.
    meshTriPackage* package = grid.getEntityByName(name)->buildTriPackage(grid, true).release();
    package->setName(name);
    package->setScale(20.f, 20.f);
    package->setTranslate(at);
    package->setAngle(angle);
    package->computeFinalPts();
    // The final points were computed just above, after scale, translation and angle were all set,
    // so the package reaches the rig with its transform already applied.
    rig.addTriPackage(package);
    return package;
}

float weightSum(meshTriPackage* package, const meshBone* bone)
{
    float sum = 0.f;
    // The weights are looked up by the bone's name. A package holding no weights for that bone
    // gives a sum of 0.
    for (float w : package->getWeights(bone->getName())) sum += w;
    return sum;
}

} // namespace

TEST(meshBoneUtilLayout, PsdLayoutPlacesMatchedRegionsCentredInReverseLayerOrder)
{
    if (!haveImageMagick())
        GTEST_SKIP() << "ImageMagick is not installed";
    vxtest::TempDir dir;
    // The 64 x 48 background is the canvas. The four layers below are placed on it by their page
    // offsets.
    std::string cmd = "convert -size 64x48 xc:'rgb(10,200,30)'";
    const char* layers[][2] = {{"head", "+5+7"}, {"body", "+30+20"}, {"tail", "+40+2"}, {"arm", "-3+30"}};
    for (int i = 0; i < 4; ++i) {
        const std::string src = dir.file("s" + std::to_string(i) + ".png");
        // Each layer gets a different seed, so no two layer images are alike.
        ASSERT_TRUE(runQuietly("convert -size 16x12 plasma:fractal -seed " + std::to_string(i + 1) + " -depth 8 " + src));
        // Each layer is labelled with its name and offset by its page geometry. "arm" has x = -3,
        // so it hangs over the left canvas edge.
        cmd += " \\( " + src + " -set label '" + layers[i][0] + "' -set page " + layers[i][1] + " \\)";
    }
    const std::string psd = dir.file("in.psd");
    ASSERT_TRUE(runQuietly(cmd + " -define colorspace:auto-grayscale=false -type TrueColorAlpha -depth 8 -compress RLE " + psd));
    const std::string layout = dir.file("layout.json");
    // The layout JSON is written straight from the PSD. The split below is used only for its layer
    // order, to build the expected name list.
    ASSERT_TRUE(writePSDRigLayoutJSON(psd, layout));
    const psdSplitResult split = splitPSDLayersToPNG(psd, "");

    meshGrid grid(33, 33);
    addBoxRegion(grid, "head", {0.1f, 0.1f}, {0.3f, 0.3f});
    addBoxRegion(grid, "body", {0.4f, 0.4f}, {0.8f, 0.9f});
    addBoxRegion(grid, "arm", {0.5f, 0.0f}, {0.9f, 0.3f});
    // The list starts with "stale" and must end as {"tail"}. That shows readLayoutJson replaces
    // the list rather than appending to it. "tail" is the one layer with no region in the grid.
    std::vector<std::string> unmatched{"stale"};
    const auto placed = meshBoneUtil::readLayoutJson(layout, grid, unmatched, 1.f);

    EXPECT_EQ(unmatched, std::vector<std::string>{"tail"});
    std::vector<std::string> expected;
    // Placed regions come back in the reverse of the PSD layer order, with unmatched layers left
    // out.
    for (auto it = split.layers.rbegin(); it != split.layers.rend(); ++it)
        if (it->name != "tail") expected.push_back(it->name);
    std::vector<std::string> names;
    for (const auto& p : placed) names.push_back(p.name);
    EXPECT_EQ(names, expected);
    // The placed positions are centred, so their mean is the origin.
    const glm::vec2 m = mean(placed);
    EXPECT_NEAR(m.x, 0.f, 1e-4f);
    EXPECT_NEAR(m.y, 0.f, 1e-4f);
    // the body layer lies right of and below the head layer on the canvas
    auto at = [&](const std::string& n) {
        for (const auto& p : placed)
            if (p.name == n) return glm::vec2(p.x, p.y);
        return glm::vec2(NAN);
    };
    // The body page offset (+30+20) is right of and below the head's (+5+7). Canvas y grows
    // downward but placed y grows upward, so the body gets the larger x and the smaller y.
    EXPECT_GT(at("body").x, at("head").x);
    EXPECT_LT(at("body").y, at("head").y);

    // twice the layout scale, twice the distances
    const auto doubled = meshBoneUtil::readLayoutJson(layout, grid, unmatched, 2.f);
    // The positions are centred on their mean, so a scale of 2 doubles each coordinate about the
    // origin.
    ASSERT_EQ(doubled.size(), placed.size());
    for (size_t i = 0; i < placed.size(); ++i) EXPECT_NEAR(doubled[i].x, 2.f * placed[i].x, 1e-4f);
}

TEST(meshBoneUtilLayout, TrimmedNamesMatchAndSideBySideLayersShareTheirHeight)
{
    vxtest::TempDir dir;
    const std::string layout = dir.file("l.json");
    // The canvas is 200 x 100. The arm spans x 10..60 and the leg x 140..190, both at y 30..70.
    // The padded names must be trimmed to match the grid's "arm" and "leg".
    writeText(layout, R"({"header":{"canvasWidth":200,"canvasHeight":100},"regions":[
        {"x":10,"y":30,"width":50,"height":40,"name":" arm "},
        {"x":140,"y":30,"width":50,"height":40,"name":"\tleg\n"}]})");
    meshGrid grid(17, 17);
    addBoxRegion(grid, "arm", {0.f, 0.f}, {0.5f, 0.4f});
    addBoxRegion(grid, "leg", {0.5f, 0.f}, {1.f, 0.4f});
    std::vector<std::string> unmatched;
    std::string error;
    // The centres are (35, 50) and (165, 50), and their mean is (100, 50). In canvas pixels,
    // before scaling, the offsets are -65 and +65 in x and 0 in y. So after any scale the x values
    // are mirror images and the y values are equal.
    const auto placed = meshBoneUtil::readLayoutJson(layout, grid, unmatched, 20.f, &error);
    EXPECT_TRUE(error.empty()) << error;
    EXPECT_TRUE(unmatched.empty());
    ASSERT_EQ(placed.size(), 2u);
    // The order is reversed from the file: leg first, then arm.
    EXPECT_EQ(placed[0].name, "leg");
    EXPECT_EQ(placed[1].name, "arm");
    EXPECT_GT(placed[0].x, 0.f);
    EXPECT_LT(placed[1].x, 0.f);
    EXPECT_NEAR(placed[0].y, placed[1].y, 1e-5f);
    EXPECT_NEAR(placed[0].x, -placed[1].x, 1e-4f);
}

TEST(meshBoneUtilLayout, WrongKindsAndZeroSizesAreRefusedWithoutChange)
{
    vxtest::TempDir dir;
    meshGrid grid(9, 9);
    addBoxRegion(grid, "arm", {0.f, 0.f}, {0.5f, 0.5f});
    addBoxRegion(grid, "leg", {0.5f, 0.5f}, {1.f, 1.f});
    // A valid region, reused so that each broken layout differs from a good one in one field.
    const std::string region = R"({"x":1,"y":2,"width":3,"height":4,"name":"arm"})";
    // The cases are: bad JSON, wrong top-level kind, a zero, negative, string or fractional canvas
    // size, a header or regions value of the wrong kind, a non-object region, a zero region width
    // or height, a string coordinate, a numeric name, and a valid region followed by one missing
    // height and name.
    const std::vector<std::string> layouts = {
        "not json",
        "[1,2]",
        R"({"header":{"canvasWidth":0,"canvasHeight":10},"regions":[)" + region + "]}",
        R"({"header":{"canvasWidth":10,"canvasHeight":-1},"regions":[)" + region + "]}",
        R"({"header":{"canvasWidth":"10","canvasHeight":10},"regions":[)" + region + "]}",
        R"({"header":{"canvasWidth":10.5,"canvasHeight":10},"regions":[)" + region + "]}",
        R"({"header":[],"regions":[]})",
        R"({"header":{"canvasWidth":10,"canvasHeight":10},"regions":{}})",
        R"({"header":{"canvasWidth":10,"canvasHeight":10},"regions":[7]})",
        R"({"header":{"canvasWidth":10,"canvasHeight":10},"regions":[{"x":1,"y":2,"width":0,"height":4,"name":"arm"}]})",
        R"({"header":{"canvasWidth":10,"canvasHeight":10},"regions":[{"x":1,"y":2,"width":3,"height":0,"name":"arm"}]})",
        R"({"header":{"canvasWidth":10,"canvasHeight":10},"regions":[{"x":"1","y":2,"width":3,"height":4,"name":"arm"}]})",
        R"({"header":{"canvasWidth":10,"canvasHeight":10},"regions":[{"x":1,"y":2,"width":3,"height":4,"name":5}]})",
        R"({"header":{"canvasWidth":10,"canvasHeight":10},"regions":[)" + region + R"(,{"x":1,"y":2,"width":3}]})",
    };
    for (const std::string& text : layouts) {
        writeText(dir.file("l.json"), text);
        std::vector<std::string> unmatched;
        std::string error;
        // The result is empty even when an earlier region is valid. One bad entry refuses the
        // whole file and still fills the error text.
        EXPECT_TRUE(meshBoneUtil::readLayoutJson(dir.file("l.json"), grid, unmatched, 1.f, &error).empty()) << text;
        EXPECT_FALSE(error.empty()) << text;
        // The unmatched list stays empty, so a refused file reports no layer names.
        EXPECT_TRUE(unmatched.empty()) << text;
    }
    const std::string frame = R"({"filename":"arm.png","frame":{"x":0,"y":0,"w":4,"h":4}})";
    // These are atlas counterparts: zero, missing or wrong-kind sizes, a non-object meta, a
    // non-array frames value, and a valid frame followed by one with zero width, a string
    // coordinate, an array file name, the bare name ".png", or a bare string.
    const std::vector<std::string> atlases = {
        R"({"meta":{"size":{"w":0,"h":64}},"frames":[)" + frame + "]}",
        R"({"meta":{"size":{"w":64,"h":0}},"frames":[)" + frame + "]}",
        R"({"meta":{"size":{"w":64}},"frames":[)" + frame + "]}",
        R"({"meta":{"size":[64,64]},"frames":[)" + frame + "]}",
        R"({"meta":7,"frames":[]})",
        R"({"meta":{"size":{"w":64,"h":64}},"frames":{}})",
        R"({"meta":{"size":{"w":64,"h":64}},"frames":[)" + frame + R"(,{"filename":"leg.png","frame":{"x":0,"y":0,"w":0,"h":4}}]})",
        R"({"meta":{"size":{"w":64,"h":64}},"frames":[)" + frame + R"(,{"filename":"leg.png","frame":{"x":0,"y":"0","w":4,"h":4}}]})",
        R"({"meta":{"size":{"w":64,"h":64}},"frames":[)" + frame + R"(,{"filename":["leg.png"],"frame":{"x":0,"y":0,"w":4,"h":4}}]})",
        R"({"meta":{"size":{"w":64,"h":64}},"frames":[)" + frame + R"(,{"filename":".png","frame":{"x":0,"y":0,"w":4,"h":4}}]})",
        R"({"meta":{"size":{"w":64,"h":64}},"frames":[)" + frame + R"(,"leg"]})",
    };
    for (const std::string& text : atlases) {
        writeText(dir.file("a.json"), text);
        std::string error;
        EXPECT_TRUE(meshBoneUtil::readAtlasJson(dir.file("a.json"), grid, true, &error).empty()) << text;
        EXPECT_FALSE(error.empty()) << text;
        // Renaming was requested, but the grid still reads {"arm", "leg"}, so a refused atlas
        // renames nothing.
        EXPECT_EQ(regionNames(grid), (std::vector<std::string>{"arm", "leg"})) << text;
        if (text.find("\".png\"") != std::string::npos)
            continue; // a whole file name, usable as a region name there
        // The private-grid import must refuse the same files and leave a fresh grid without
        // regions.
        meshGrid empty(9, 9);
        EXPECT_FALSE(meshBoneUtil::processPrivateGridRegionsFromFile(dir.file("a.json"), empty, 1)) << text;
        EXPECT_TRUE(empty.getEntities().empty()) << text;
    }
}

TEST(meshBoneUtilLayout, PackedAtlasFramesRenameTheirNearestRegions)
{
    if (!haveImageMagick())
        GTEST_SKIP() << "ImageMagick is not installed";
    vxtest::TempDir dir;
    const std::vector<std::pair<std::string, std::string>> images = {
        {"hand", "100x100"}, {"foot", "60x40"}, {"eye", "30x70"}};
    std::vector<std::string> paths;
    for (const auto& [name, size] : images) {
        paths.push_back(dir.file(name + ".png"));
        ASSERT_TRUE(runQuietly("convert -size " + size + " xc:red " + paths.back()));
    }
    ASSERT_TRUE(packImagesToAtlas(paths, dir.file("atlas.png"), dir.file("atlas.json"), 2, 256));
    const auto frames = readAtlasLayoutFrames(dir.file("atlas.json"));
    ASSERT_EQ(frames.size(), 3u);

    // one region under each frame, named in an order that matches none of them
    meshGrid grid(129, 129);
    for (size_t i = 0; i < frames.size(); ++i) {
        const auto& f = frames[i];
        addBoxRegion(grid, "TextureMesh" + std::to_string(i), {f.x / 256.f, (256.f - f.y - f.h) / 256.f},
                     {(f.x + f.w) / 256.f, (256.f - f.y) / 256.f});
    }
    // the third region already holds a frame's name that belongs elsewhere
    grid.getEntities()[2].setName(frames[0].fileName.substr(0, frames[0].fileName.size() - 4));

    std::string error;
    // Offsets come back in frame order. Region i lies under frame i, so region i should end up
    // with frame i's base name.
    const auto offsets = meshBoneUtil::readAtlasJson(dir.file("atlas.json"), grid, true, &error);
    EXPECT_TRUE(error.empty()) << error;
    ASSERT_EQ(offsets.size(), 3u);
    for (size_t i = 0; i < frames.size(); ++i) {
        const std::string name = frames[i].fileName.substr(0, frames[i].fileName.size() - 4);
        EXPECT_EQ(offsets[i].name, name);
        EXPECT_EQ(grid.getEntities()[i].getName(), name);
        // region and frame cover the same pixels up to one grid cell
        EXPECT_LT(std::abs(offsets[i].x), 2.f / 128.f) << name;
        EXPECT_LT(std::abs(offsets[i].y), 2.f / 128.f) << name;
    }
}

TEST(meshBoneUtilLayout, RenamingNeverLeavesTwoRegionsWithOneName)
{
    vxtest::TempDir dir;
    meshGrid grid(17, 17);
    addBoxRegion(grid, "left", {0.f, 0.f}, {0.5f, 1.f});
    addBoxRegion(grid, "arm", {0.5f, 0.f}, {1.f, 1.f});
    // both frames lie over the left region: the later name stays; "arm" was
    // held by the right region, which gets a fresh name
    writeText(dir.file("a.json"), R"({"meta":{"size":{"w":100,"h":100}},"frames":[
        {"filename":"arm.png","frame":{"x":10,"y":40,"w":10,"h":10}},
        {"filename":"hand.png","frame":{"x":20,"y":40,"w":10,"h":10}},
        {"filename":"arm.png","frame":{"x":10,"y":40,"w":10,"h":10}}]})");
    const auto offsets = meshBoneUtil::readAtlasJson(dir.file("a.json"), grid, true);
    ASSERT_EQ(offsets.size(), 3u);
    const auto names = regionNames(grid);
    EXPECT_EQ(names[0], "arm");
    EXPECT_NE(names[1], "arm");
    EXPECT_NE(names[1], names[0]);
    // The right region lost "arm" to the left one. It must now carry a name no other region
    // shares.
    EXPECT_EQ(grid.countEntitiesWithName(names[1]), 1);
    // without renaming only offsets come back
    meshGrid same(17, 17);
    addBoxRegion(same, "left", {0.f, 0.f}, {0.5f, 1.f});
    // Renaming is off, so all three offsets still come back but the region keeps "left".
    EXPECT_EQ(meshBoneUtil::readAtlasJson(dir.file("a.json"), same, false).size(), 3u);
    EXPECT_EQ(regionNames(same), std::vector<std::string>{"left"});
}

TEST(meshBoneUtilLayout, PrivateGridRegionsGoOnlyIntoAnEmptyGrid)
{
    vxtest::TempDir dir;
    writeText(dir.file("a.json"), R"({"meta":{"size":{"w":1000,"h":1000}},"frames":[
        {"filename":"dot.png","frame":{"x":0,"y":0,"w":10,"h":10}},
        {"filename":"big.png","frame":{"x":100,"y":500,"w":500,"h":200}}]})");
    meshGrid busy(9, 9);
    addBoxRegion(busy, "arm", {0.f, 0.f}, {0.5f, 0.5f});
    std::string error;
    // Any existing region makes the import refuse. The error text says so, and the grid is left as
    // it was.
    EXPECT_FALSE(meshBoneUtil::processPrivateGridRegionsFromFile(dir.file("a.json"), busy, 1, &error));
    EXPECT_NE(error.find("Not an Empty Grid!"), std::string::npos);
    EXPECT_EQ(regionNames(busy), std::vector<std::string>{"arm"});

    meshGrid grid(9, 9);
    ASSERT_TRUE(meshBoneUtil::processPrivateGridRegionsFromFile(dir.file("a.json"), grid, 1));
    // Regions take the whole file name, extension included. Each gets its own private grid sized
    // from its frame: 10 x 10 gives 2 x 2, and 500 x 200 gives 5 x 2.
    ASSERT_EQ(regionNames(grid), (std::vector<std::string>{"dot.png", "big.png"}));
    const meshGrid* dot = grid.getEntities()[0].getPrivateGrid();
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->getResX(), 2);
    EXPECT_EQ(dot->getResY(), 2);
    const meshGrid* big = grid.getEntities()[1].getPrivateGrid();
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->getResX(), 5);
    EXPECT_EQ(big->getResY(), 2);

    // a repeated frame name stops the import, which is reported and undone
    writeText(dir.file("b.json"), R"({"meta":{"size":{"w":100,"h":100}},"frames":[
        {"filename":"a.png","frame":{"x":0,"y":0,"w":10,"h":10}},
        {"filename":"a.png","frame":{"x":20,"y":0,"w":10,"h":10}}]})");
    meshGrid again(9, 9);
    EXPECT_FALSE(meshBoneUtil::processPrivateGridRegionsFromFile(dir.file("b.json"), again, 1, &error));
    EXPECT_NE(error.find("Cannot add Grid Entity: a.png"), std::string::npos);
    // The first "a.png" region was added before the second one failed. The import removes it
    // again, so a failed file leaves the grid empty.
    EXPECT_TRUE(again.getEntities().empty());
}

TEST(meshBoneUtilLayout, FixedBonePackageFromAMissingRegionIsEmptyWithItsMessage)
{
    meshGrid grid(9, 9);
    addBoxRegion(grid, "arm", {0.1f, 0.1f}, {0.5f, 0.5f});
    ownedBoneComposition rig(new meshBoneComposition);
    testing::internal::CaptureStdout();
    const fixedBoneTriPackage made = meshBoneUtil::createFixedBoneTriPackage(
        "leg", "legPackage", grid, nullptr, rig.get(), {20.f, 20.f}, {0.f, 0.f}, 3, true, true);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("meshBoneUtil::createFixedBoneTriPackage() - ERROR! Invalid string_id: leg\n"),
              std::string::npos) << out;
    EXPECT_EQ(made.package, nullptr);
    EXPECT_TRUE(made.bones.empty());
    EXPECT_EQ(rig->getRootBone(), nullptr);

    // a second root is refused, so no chain and no package either
    ASSERT_EQ(meshBoneUtil::addBoneChain(1, rig.get(), nullptr).size(), 1u);
    testing::internal::CaptureStdout();
    const fixedBoneTriPackage noChain = meshBoneUtil::createFixedBoneTriPackage(
        "arm", "armPackage", grid, nullptr, rig.get(), {20.f, 20.f}, {0.f, 0.f}, 2, true, true);
    const std::string chainOut = testing::internal::GetCapturedStdout();
    EXPECT_NE(chainOut.find("meshBoneUtil::createFixedBoneTriPackage() - ERROR! Could not create bone chain!\n"),
              std::string::npos) << chainOut;
    EXPECT_EQ(noChain.package, nullptr);
    EXPECT_TRUE(noChain.bones.empty());
    // Only the earlier root remains, so the failed call created no bones.
    EXPECT_EQ(rig->getAllBones().size(), 1u);
}

TEST(meshBoneUtilLayout, FixedBonePackageListsItsNewBonesAndStaysOutOfTheRig)
{
    meshGrid grid(17, 17);
    addBoxRegion(grid, "arm", {0.1f, 0.4f}, {0.9f, 0.6f});
    ownedBoneComposition rig(new meshBoneComposition);
    const std::vector<meshBone*> root = meshBoneUtil::addBoneChain(1, rig.get(), nullptr);
    ASSERT_EQ(root.size(), 1u);

    const fixedBoneTriPackage made = meshBoneUtil::createFixedBoneTriPackage(
        "arm", "armPackage", grid, root[0], rig.get(), {20.f, 10.f}, {3.f, -2.f}, 3, true, true);
    ASSERT_NE(made.package, nullptr);
    ASSERT_EQ(made.bones.size(), 3u);
    EXPECT_EQ(made.package->getName(), "armPackage");
    EXPECT_EQ(made.package->getStringId(), "arm");
    EXPECT_FLOAT_EQ(made.package->getScaleX(), 20.f);
    EXPECT_FLOAT_EQ(made.package->getScaleY(), 10.f);
    std::vector<int32_t> ids;
    for (const meshBone* bone : made.bones) ids.push_back(bone->getTagId());
    // The package records its fixed bones by tag id, in chain order.
    EXPECT_EQ(made.package->getFixedBoneIds(), ids);
    // The package is returned to the caller and is not added to the rig. The rig's bones grow to
    // 4: the root and 3 new ones.
    EXPECT_TRUE(rig->getTriPackages().empty());
    EXPECT_EQ(rig->getAllBones().size(), 4u);
    EXPECT_EQ(made.bones[0]->getParent(), root[0]);
    // laid horizontally along the package, start to end
    const auto [lo, hi] = made.package->getBoundingBox();
    const glm::vec4 first = made.bones.front()->getWorldRestStartPt();
    const glm::vec4 last = made.bones.back()->getWorldRestEndPt();
    // The chain runs in +x from its start to its end and stays within the package's bounding box,
    // up to 1e-3.
    EXPECT_LT(first.x, last.x);
    EXPECT_GE(first.x, lo.x - 1e-3f);
    EXPECT_LE(last.x, hi.x + 1e-3f);
}

TEST(meshBoneUtilLayout, ReassignRebuildsMatchingPackagesInPlaceAndReweighsTheirBones)
{
    meshGrid before(17, 17);
    addBoxRegion(before, "head", {0.1f, 0.5f}, {0.5f, 0.9f});
    addBoxRegion(before, "body", {0.5f, 0.1f}, {0.9f, 0.6f});
    addBoxRegion(before, "tail", {0.0f, 0.0f}, {0.4f, 0.4f});
    ownedBoneComposition rig(new meshBoneComposition);
    meshTriPackage* head = placeRegion(*rig, before, "head", {-4.f, 6.f}, 0.f);
    placeRegion(*rig, before, "body", {5.f, -1.f}, 0.4f);
    meshTriPackage* tail = placeRegion(*rig, before, "tail", {0.f, -8.f}, 0.f);
    const std::vector<meshBone*> bones = meshBoneUtil::addBoneChain(2, rig.get(), nullptr);
    // Bone 0 is given the head alone, so the weight checks below can tell whether that choice
    // survives rebuilding.
    meshBoneUtil::fitTriPackageToCurve(head, rig.get(), bones, false, true);
    meshBoneUtil::setBoneAffectedPackages(rig.get(), bones[0], {head});
    const auto headBox = head->getBoundingBox();
    const int32_t tailId = tail->getTagId();
    const std::vector<glm::vec2> tailPts = tail->getFinalPts();
    const size_t oldHeadPoints = head->getPts().size();

    // the texture remeshed finer; the tail region is gone
    meshGrid after(29, 29);
    addBoxRegion(after, "head", {0.1f, 0.5f}, {0.5f, 0.9f});
    addBoxRegion(after, "body", {0.5f, 0.1f}, {0.9f, 0.6f});
    // The finer 29 x 29 grid has no tail region. The tail package keeps its id and points, while
    // head and body are rebuilt from their regions.
    meshBoneUtil::reassignRegionsToMesh(rig.get(), after, nullptr, nullptr);

    const auto& packages = rig->getTriPackages();
    ASSERT_EQ(packages.size(), 3u);
    // The unmatched tail moves to the front. The rebuilt packages follow in their old order and
    // get tag ids above the tail's.
    EXPECT_EQ(packages[0], tail);
    EXPECT_EQ(packages[1]->getName(), "head");
    EXPECT_EQ(packages[2]->getName(), "body");
    EXPECT_EQ(tail->getTagId(), tailId);
    EXPECT_EQ(tail->getFinalPts(), tailPts);
    EXPECT_GT(packages[1]->getTagId(), tailId);

    meshTriPackage* newHead = packages[1];
    // The finer grid gives the head more points, yet its bounding box matches the old one to 1e-3,
    // so its placement carried over.
    EXPECT_GT(newHead->getPts().size(), oldHeadPoints);
    const auto [lo, hi] = newHead->getBoundingBox();
    EXPECT_NEAR(lo.x, headBox.first.x, 1e-3f);
    EXPECT_NEAR(lo.y, headBox.first.y, 1e-3f);
    EXPECT_NEAR(hi.x, headBox.second.x, 1e-3f);
    EXPECT_NEAR(hi.y, headBox.second.y, 1e-3f);
    // The body's angle of 0.4 is kept through the rebuild.
    EXPECT_FLOAT_EQ(packages[2]->getAngle(), 0.4f);

    // bone 0 still covers only the head, now by its new tag id, and is
    // weighted on it again; bone 1 covers everything
    EXPECT_EQ(rig->getBoneWeightPackagesMap()[bones[0]->getTagId()], std::vector<int32_t>{newHead->getTagId()});
    EXPECT_EQ(newHead->getWeights(bones[0]->getName()).size(), newHead->getPts().size());
    EXPECT_GT(weightSum(newHead, bones[0]), 0.f);
    EXPECT_FLOAT_EQ(weightSum(packages[2], bones[0]), 0.f);
    EXPECT_GT(weightSum(newHead, bones[1]), 0.f);
}
