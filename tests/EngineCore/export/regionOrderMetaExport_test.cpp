/*
 * Checks the writer of the region-order metadata file, which lists each mesh region's id and index
 * range and, per clip, the region-order switches. Fixture runtime JSON goes through
 * writeRegionOrderMeta with no switches, and through exportRegionOrderMeta, which takes the
 * switches from the open document's layer motor managers. A Python reader then checks the written
 * file. Bad JSON, a missing region or animation table, a fractional id, a non-object region and an
 * unwritable target must each fail, print an error and leave any earlier file unchanged.
 */
#include "EngineCore/export/regionOrderMetaExport.h"

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "tests/EngineCore/export/runtimeJsonFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using runtimefixture::writeCharacterJson;
using vxtest::TempDir;

namespace {

// Builds one layer motor with the given switch time and order and pastes it into the manager at
// that time. A failed ASSERT here returns only from this helper, so the calling test goes on but
// is marked failed.
void addSwitch(meshLayerMotorManager& manager, int32_t time, const std::vector<int32_t>& order)
{
    auto made = std::make_shared<meshLayerMotor>();
    made->setSwitchTime(time);
    made->setSwitchOrder(order);
    ASSERT_TRUE(manager.pasteSwitches({made}, time));
}

// Runs checkRegionOrder.py from the test data folder on the meta file and the JSON it came from,
// and returns what the script prints; the test expects exactly "OK\n".
std::string checkedWithPython(const std::string& meta, const std::string& json)
{
    return runtimefixture::runPythonReader("checkRegionOrder.py", {meta, json});
}

} // namespace

TEST(regionOrderMetaExport, ListsRegionsInOrderAndEveryClipEvenWithoutSwitches)
{
    TempDir dir;
    const std::string meta = dir.file("hero_character_data_meta.mdata");
    // With an empty switch argument, every clip in the JSON's animation table still gets an entry,
    // as an empty list. Clips keep the JSON's order (walk, idle, empty), and each region's start
    // and end come from its start_index and end_index.
    ASSERT_TRUE(writeRegionOrderMeta(writeCharacterJson(dir), meta, {}));
    EXPECT_EQ(vxtest::readFile(meta),
              R"({"meshes":{"body":{"id":1,"startIndex":0,"endIndex":2},"head":{"id":-1,"startIndex":3,"endIndex":5}},)"
              R"("regionOrders":{"walk":[],"idle":[],"empty":[]}})");
}

TEST(regionOrderMetaExport, SwitchesOfEveryClipComeFromTheOpenDocumentNotTheSavedOne)
{
    using namespace EngineAppUtilities;
    TempDir dir;
    resetDocumentState();
    setProjectFolder(dir.path());
    resetAnimClips();
    ASSERT_TRUE(createAnimClip("idle"));
    addSwitch(*getLayerMotorManager(), 5, {-1, 1});
    ASSERT_TRUE(createAnimClip("walk"));
    addSwitch(*getLayerMotorManager(), 0, {1, -1});
    addSwitch(*getLayerMotorManager(), 12, {-1, 1});
    // A saved document from before these edits: it must not be read.
    ASSERT_TRUE(vxtest::writeFile(
        dir.file("character.qdf"),
        R"({"LayerMotorManager.walk":{"name":"walk","type":"meshLayerMotorManager","motors":{"mesh_layer_order0":)"
        R"({"name":"mesh_layer_order0","type":"meshLayerMotor","switch_order":[1,-1],"switch_time":99}}}})"));

    const std::string json = writeCharacterJson(dir);
    const std::string meta = dir.file("hero_character_data_meta.mdata");
    // The expected text holds walk's two switches, at times 0 and 12, in that order, and not the
    // saved file's time 99. The switches are therefore read from the live managers rather than
    // from character.qdf.
    ASSERT_TRUE(exportRegionOrderMeta(json, meta));
    EXPECT_EQ(vxtest::readFile(meta),
              R"({"meshes":{"body":{"id":1,"startIndex":0,"endIndex":2},"head":{"id":-1,"startIndex":3,"endIndex":5}},)"
              R"("regionOrders":{"walk":[{"switch_time":0,"switch_order":[1,-1]},{"switch_time":12,"switch_order":[-1,1]}],)"
              R"("idle":[{"switch_time":5,"switch_order":[-1,1]}],"empty":[]}})");
    EXPECT_EQ(checkedWithPython(meta, json), "OK\n");
    resetDocumentState();
}

TEST(regionOrderMetaExport, UnreadableInputOrTargetIsRefusedAndLeavesTheOldFile)
{
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"not JSON", "{\"mesh\":"},
        {"no regions", runtimefixture::replaced("\"regions\":", "\"other\":")},
        {"no animation", runtimefixture::replaced("\"animation\":", "\"other\":")},
        {"a region id is fractional", runtimefixture::replaced("\"id\":1,\"weights\"", "\"id\":1.5,\"weights\"")},
        {"a region is a number", runtimefixture::replaced("\"body\":{\"start_pt_index\"", "\"body\":3,\"x\":{\"a\"")},
    };
    // Each case gets its own folder and an out file already holding "old". The writer must return
    // false, print the error prefix and leave "old" untouched.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string meta = dir.file("out.mdata");
        ASSERT_TRUE(vxtest::writeFile(meta, "old"));
        vxtest::StdoutCapture out;
        EXPECT_FALSE(writeRegionOrderMeta(writeCharacterJson(dir, c.text), meta, {}));
        EXPECT_NE(out.text().find("exportRegionOrderMeta() - Error"), std::string::npos);
        EXPECT_EQ(vxtest::readFile(meta), "old");
    }
    // The target's folder does not exist, so the write fails at the file stage and the message
    // says "cannot write".
    TempDir dir;
    vxtest::StdoutCapture out;
    EXPECT_FALSE(writeRegionOrderMeta(writeCharacterJson(dir), dir.file("no/such/folder/out.mdata"), {}));
    EXPECT_NE(out.text().find("cannot write"), std::string::npos);
}
