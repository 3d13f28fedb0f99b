// The flat binary, packed binary and region-order files of a character
// exported from a document, as opposed to the hand-written runtime files of
// the other tests.

#include "EngineCore/export/flatBinaryExport.h"
#include "EngineCore/export/regionOrderMetaExport.h"
#include "EngineCore/export/runtimeExport.h"
#include "EngineCore/export/vellixPackExport.h"

#include "EngineCore/animation/json/jsonParse.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "tests/EngineCore/export/twoClipDocument.h"
#include "tests/EngineCore/export/runtimeJsonFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

using exporttest::quoted;

namespace {

// The exported regions' tag ids, in file order.
std::vector<int32_t> regionIds(const std::string& jsonPath)
{
    rapidjson::Document doc;
    std::string error;
    EXPECT_TRUE(dataExSerialize::parseJson(doc, vxtest::readFile(jsonPath), error)) << error;
    std::vector<int32_t> ids;
    // Ids follow the member order of the regions object as the parser keeps it, and one id is read
    // per region.
    for (const auto& region : doc["mesh"]["regions"].GetObject()) ids.push_back(region.value["id"].GetInt());
    return ids;
}

} // namespace

TEST(exportedCharacterConversions, AllThreeFilesOfADocumentExportReadBackWhole)
{
    using namespace EngineAppUtilities;
    // A fatal failure inside a helper only returns from that helper, so this wrapper stops the
    // test too.
    ASSERT_NO_FATAL_FAILURE(exporttest::fillTwoClipDocument());
    // The current clip becomes walk, and the pack and region-order checks below look it up by that
    // name.
    getLayerMotorManager()->setName("walk");

    vxtest::TempDir dir;
    const std::string json = dir.file("hero_character_data.json");
    runtimeExportSettings settings;
    std::string error;
    // Each later export reads this JSON file, so it has to be written first.
    ASSERT_TRUE(writeDocumentRuntimeJSON(json, settings, nullptr, nullptr, &error)) << error;

    const std::string flat = dir.file("hero_character_data.bytes");
    ASSERT_TRUE(exportFlatBinary(json, flat));
    // The Python check runs only when both flatc and the flatbuffers module are present. Otherwise
    // this part is passed over and the test goes on.
    if (exporttest::haveTool("flatc") && runtimefixture::havePythonModule("flatbuffers")) {
        const std::string generated = dir.file("py");
        // flatc generates Python readers for the schema into generated, and that folder is the
        // first argument to checkFlatBinary.py.
        ASSERT_TRUE(vxtest::runQuietly("flatc --python -o " + quoted(generated) + " " + quoted(VX_FLAT_SCHEMA)));
        EXPECT_EQ(runtimefixture::runPythonReader("checkFlatBinary.py", {generated, json, flat}), "OK\n");
    }

    if (runtimefixture::havePythonModule("msgpack")) {
        const std::string pack = dir.file("hero_character_data.vellix_pack");
        ASSERT_TRUE(exportVellixPack(json, pack, true, true, 3));
        rapidjson::Document summary;
        const std::string text = runtimefixture::runPythonReader("summarizeVellixPack.py", {pack});
        ASSERT_TRUE(dataExSerialize::parseJson(summary, text, error)) << text;
        EXPECT_TRUE(summary["floatsAre32"].GetBool());
        EXPECT_TRUE(summary["blocksFollowOn"].GetBool());
        std::map<std::string, std::vector<double>> times;
        for (const auto& c : summary["clips"].GetArray()) {
            for (const auto& t : c["times"].GetArray()) times[c["name"].GetString()].push_back(t.GetDouble());
            // Each clip's point length has to equal the number of rest points.
            for (const auto& n : c["pointLengths"].GetArray()) EXPECT_EQ(n.GetUint(), summary["restPoints"].Size());
        }
        // walk is expected to have frame times 0, 3 and 4, and idle -1 and 1.
        EXPECT_EQ(times["walk"], (std::vector<double>{0, 3, 4}));
        EXPECT_EQ(times["idle"], (std::vector<double>{-1, 1}));
    }

    // A draw-order switch on the current clip, reversing the regions.
    std::vector<int32_t> reversed = regionIds(json);
    ASSERT_EQ(reversed.size(), 2u);
    // With two regions, the reversed list always differs from file order, so the exported switch
    // can be told apart from the default.
    std::reverse(reversed.begin(), reversed.end());
    auto layerSwitch = std::make_shared<meshLayerMotor>();
    layerSwitch->setSwitchTime(2);
    layerSwitch->setSwitchOrder(reversed);
    // The switch is pasted at frame 2, matching its switch time, onto the current clip, walk.
    ASSERT_TRUE(getLayerMotorManager()->pasteSwitches({layerSwitch}, 2));

    const std::string meta = dir.file("hero_character_data_meta.mdata");
    ASSERT_TRUE(exportRegionOrderMeta(json, meta));
    EXPECT_EQ(runtimefixture::runPythonReader("checkRegionOrder.py", {meta, json}), "OK\n");
    rapidjson::Document doc;
    ASSERT_TRUE(dataExSerialize::parseJson(doc, vxtest::readFile(meta), error)) << error;
    // Only walk gets the switch. idle must still appear, holding an empty array.
    ASSERT_EQ(doc["regionOrders"]["walk"].Size(), 1u);
    EXPECT_EQ(doc["regionOrders"]["walk"][0]["switch_time"].GetInt(), 2);
    EXPECT_EQ(doc["regionOrders"]["walk"][0]["switch_order"][0].GetInt(), reversed[0]);
    EXPECT_EQ(doc["regionOrders"]["idle"].Size(), 0u);
    // This clears the shared document so that later tests start without these clips and switches.
    resetDocumentState();
}
