/*
 * Checks the vellix pack writer. Most tests use a fake three-point character whose poses depend
 * only on the sample time; the last two run the runtime JSON fixture through exportVellixPack. The
 * files are read back through a Python msgpack summarizer, and the whole fixture is skipped when
 * that package is missing. The tests cover the sample-time rule, the element and clip-block
 * layout, the UV and colour flags, NaN and infinite coordinates written as zero with a single
 * warning, refusal of unwritable or oversized output, and agreement with a second player posing
 * the same JSON.
 */
#include "EngineCore/export/vellixPackExport.h"

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/animation/json/jsonParse.h"
#include "EngineCore/export/Vellix.h"
#include "EngineCore/export/VellixJsonData.h"
#include "EngineCore/export/VellixManager.h"
#include "tests/EngineCore/export/runtimeJsonFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

using vxtest::TempDir;

namespace {

// Three points in one triangle. Posing at frame t puts point i at
// (i + t, -t) and, when a warp is set, shifts every UV by t / 100; colours
// are (200, 100, i, 255). Poses are recorded.
class fakeCharacter : public vellixPackSource {
public:
    explicit fakeCharacter(std::vector<clip> clipsIn) : clips(std::move(clipsIn)) {}

    int32_t getNumPoints() const override { return 3; }
    int32_t getNumIndices() const override { return 3; }
    const int32_t* getIndices() const override { return indices; }
    const float* getRestPoints() const override { return rest; }
    const float* getUVs() const override { return uvs; }
    const float* getRenderPoints() const override { return render; }
    const uint8_t* getRenderColors() const override { return colors; }
    std::vector<clip> getClips() const override { return clips; }
    void setActiveAnimationName(const std::string& name) override { active = name; }
    void poseAtTime(float t) override
    {
        // Records each pose as "clip@time" with the time truncated to an int, so tests can check
        // which samples were taken and in what order.
        poses.push_back(active + "@" + std::to_string(static_cast<int>(t)));
        for (int i = 0; i < 3; ++i) {
            render[3 * i] = i + t;
            // The y coordinate becomes NaN only when t equals nanAt exactly; the default -1000 is
            // never sampled.
            render[3 * i + 1] = nanAt == t ? std::numeric_limits<float>::quiet_NaN() : -t;
            render[3 * i + 2] = 1.f;
            // UVs are rebuilt from baseUVs each time, so the shift is t / 100 and does not build
            // up across poses.
            uvs[2 * i] = baseUVs[2 * i] + t / 100.f;
            uvs[2 * i + 1] = baseUVs[2 * i + 1];
            colors[4 * i + 2] = static_cast<uint8_t>(i);
        }
    }

    std::vector<std::string> poses;
    // Public so a test can choose the NaN frame before exporting.
    float nanAt = -1000.f; // a frame whose posed y coordinates are NaN

private:
    std::vector<clip> clips;
    std::string active;
    int32_t indices[3] = {0, 2, 300};
    // The third point's y is infinite, so every export counts one non-finite rest coordinate.
    float rest[9] = {0.f, 0.f, 0.f, 10.f, 0.f, 0.f, 5.f, std::numeric_limits<float>::infinity(), 0.f};
    const float baseUVs[6] = {0.f, 0.f, 1.f, 0.f, 0.5f, 1.f};
    float uvs[6] = {0.f, 0.f, 1.f, 0.f, 0.5f, 1.f};
    float render[9] = {};
    // The third channel of each point's colour is set to its index again on every pose.
    uint8_t colors[12] = {200, 100, 0, 255, 200, 100, 1, 255, 200, 100, 2, 255};
};

// The summary the msgpack reader prints of the file.
rapidjson::Document readBack(const std::string& path)
{
    rapidjson::Document doc;
    std::string error;
    // Runs summarizeVellixPack.py on the file and parses its printed JSON. If the script fails,
    // the document is not an object, which is why each test asserts IsObject before indexing.
    const std::string text = runtimefixture::runPythonReader("summarizeVellixPack.py", {path});
    EXPECT_TRUE(dataExSerialize::parseJson(doc, text, error)) << text;
    return doc;
}

std::vector<double> numbers(const rapidjson::Value& array)
{
    std::vector<double> out;
    for (const auto& v : array.GetArray()) out.push_back(v.GetDouble());
    return out;
}

std::vector<std::string> strings(const rapidjson::Value& array)
{
    std::vector<std::string> out;
    for (const auto& v : array.GetArray()) out.push_back(v.GetString());
    return out;
}

class vellixPackExport : public testing::Test {
protected:
    void SetUp() override
    {
        // Skips every test of the fixture, not just one, when the system python3 cannot import
        // msgpack.
        if (!runtimefixture::havePythonModule("msgpack")) GTEST_SKIP() << "the Python msgpack package is not installed";
    }
    TempDir dir;
    // Initialised after dir, since members are built in declaration order.
    std::string path = dir.file("hero_character_data.vellix_pack");
};

} // namespace

// The sample times start at the clip's start and step by step frames; the end is always appended.
// So 0 to 10 by 3 gives 0, 3, 6, 9, 10, while 0 to 9 gives 9 twice.
TEST_F(vellixPackExport, SampleTimesStepThroughTheClipAndEndOnItsLastFrameTwice)
{
    const struct {
        float start, end;
        int32_t step;
        std::vector<double> times;
    } cases[] = {
        {0.f, 10.f, 3, {0, 3, 6, 9, 10}},
        {0.f, 9.f, 3, {0, 3, 6, 9, 9}},
        {-2.5f, 1.9f, 2, {-2, 0, 1}},
        {4.f, 4.f, 3, {4, 4}},
        {0.f, 3.f, 0, {0, 1, 2, 3, 3}},  // a step below 1 counts as 1
        {0.f, 3.f, -5, {0, 1, 2, 3, 3}},
        {5.f, 2.f, 1, {2}},               // an inverted range has only its end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end << " step " << c.step);
        fakeCharacter character({{"walk", c.start, c.end}});
        ASSERT_TRUE(writeVellixPack(character, path, false, false, c.step));
        const rapidjson::Document doc = readBack(path);
        ASSERT_TRUE(doc.IsObject());
        EXPECT_EQ(numbers(doc["clips"][0]["times"]), c.times);
        // vellixPackSampleCount must agree with the number of times the writer actually sampled.
        EXPECT_EQ(vellixPackSampleCount(c.start, c.end, c.step), static_cast<int64_t>(c.times.size()));
    }
}

TEST_F(vellixPackExport, ClipBlocksAreIndexedByElementOneAndFollowOneAnother)
{
    const std::string longName(40, 'n'); // past the fixstr limit of 31 bytes
    fakeCharacter character({{"walk", 0.f, 10.f}, {longName, 2.f, 3.f}});
    ASSERT_TRUE(writeVellixPack(character, path, true, true, 3));
    const rapidjson::Document doc = readBack(path);
    ASSERT_TRUE(doc.IsObject());
    EXPECT_EQ(strings(doc["element0"]), (std::vector<std::string>{"base", "animation", "animation"}));
    // walk: 5 samples, elements 5 to 25; the second (2 and 3): 26 to 34.
    EXPECT_EQ(numbers(doc["element1"]), (std::vector<double>{5, 25, 26, 34}));
    // The last clip block ends at element 34, so there are 35 elements.
    EXPECT_EQ(doc["length"].GetInt(), 35);
    EXPECT_TRUE(doc["blocksFollowOn"].GetBool());
    EXPECT_TRUE(doc["floatsAre32"].GetBool());
    EXPECT_EQ(doc["clips"][0]["name"].GetString(), std::string("walk"));
    EXPECT_EQ(doc["clips"][1]["name"].GetString(), longName);
    EXPECT_EQ(character.poses, (std::vector<std::string>{"walk@0", "walk@3", "walk@6", "walk@9", "walk@10",
                                                          longName + "@2", longName + "@3"}));

    EXPECT_EQ(numbers(doc["indices"]), (std::vector<double>{0, 2, 300}));
    // Rest points without z; the infinite coordinate is written as 0.
    EXPECT_EQ(numbers(doc["restPoints"]), (std::vector<double>{0, 0, 10, 0, 5, 0}));
    // Element 4 holds the UVs before any pose.
    EXPECT_EQ(numbers(doc["uvs"]), (std::vector<double>{0, 0, 1, 0, 0.5, 1}));

    const rapidjson::Value& walk = doc["clips"][0];
    // Sample 1 of walk is t = 3, so point i is at (i + 3, -3); z is dropped.
    EXPECT_EQ(numbers(walk["points"][1]), (std::vector<double>{3, -3, 4, -3, 5, -3}));
    // The UVs are compared as doubles widened from 32-bit floats, so the expected shifted values
    // are written as float literals.
    EXPECT_EQ(numbers(walk["uvs"][1]), (std::vector<double>{0.03f, 0, 1.03f, 0, 0.53f, 1}));
    EXPECT_EQ(numbers(walk["colors"][1]), (std::vector<double>{200, 100, 0, 255, 200, 100, 1, 255, 200, 100, 2, 255}));
    // Per sample, there are 3 points x 2 coordinates = 6 floats and 3 x 4 colour bytes = 12.
    EXPECT_EQ(numbers(walk["pointLengths"]), std::vector<double>(5, 6));
    EXPECT_EQ(numbers(walk["uvLengths"]), std::vector<double>(5, 6));
    EXPECT_EQ(numbers(walk["colorLengths"]), std::vector<double>(5, 12));
}

TEST_F(vellixPackExport, UnsetFlagsLeaveEmptyArraysButKeepTheBaseUVs)
{
    fakeCharacter character({{"walk", 0.f, 1.f}});
    ASSERT_TRUE(writeVellixPack(character, path, false, false, 3));
    const rapidjson::Document doc = readBack(path);
    ASSERT_TRUE(doc.IsObject());
    // With both flags false, each sample's UV and colour arrays are empty, but points are still
    // written, and element 4 still holds the base UVs.
    EXPECT_EQ(numbers(doc["clips"][0]["uvLengths"]), (std::vector<double>{0, 0}));
    EXPECT_EQ(numbers(doc["clips"][0]["colorLengths"]), (std::vector<double>{0, 0}));
    EXPECT_EQ(numbers(doc["clips"][0]["pointLengths"]), (std::vector<double>{6, 6}));
    EXPECT_EQ(numbers(doc["uvs"]).size(), 6u);
    EXPECT_TRUE(doc["floatsAre32"].GetBool());
}

TEST_F(vellixPackExport, CharacterWithoutClipsHasOnlyTheFiveBaseElements)
{
    fakeCharacter character({});
    ASSERT_TRUE(writeVellixPack(character, path, true, true, 3));
    const rapidjson::Document doc = readBack(path);
    ASSERT_TRUE(doc.IsObject());
    // No clips: only elements 0 to 4 and no clip index pairs.
    EXPECT_EQ(doc["length"].GetInt(), 5);
    EXPECT_EQ(strings(doc["element0"]), std::vector<std::string>{"base"});
    EXPECT_TRUE(doc["element1"].GetArray().Empty());
    EXPECT_TRUE(doc["blocksFollowOn"].GetBool());
}

TEST_F(vellixPackExport, NotANumberPointsAreWrittenAsZeroWithOneWarningPerExport)
{
    fakeCharacter character({{"walk", 0.f, 4.f}, {"run", 0.f, 4.f}});
    character.nanAt = 2.f; // sampled in both clips
    vxtest::StdoutCapture out;
    ASSERT_TRUE(writeVellixPack(character, path, false, false, 1));
    const std::string printed = out.text();
    // Three NaN y values per pose at frame 2, one pose per clip; the infinite
    // rest coordinate makes seven.
    EXPECT_EQ(printed,
              "writeVellixPack() - Warning, 7 point coordinates were not finite numbers and were written as 0\n");
    const rapidjson::Document doc = readBack(path);
    ASSERT_TRUE(doc.IsObject());
    // Clip 1 (run) sample 2 is t = 2: x is i + 2, and the NaN y values were written as 0.
    EXPECT_EQ(numbers(doc["clips"][1]["points"][2]), (std::vector<double>{2, 0, 3, 0, 4, 0}));
}

TEST_F(vellixPackExport, UnwritableOrOversizedFileIsReportedAndNothingWritten)
{
    fakeCharacter character({{"walk", 0.f, 2.f}});
    vxtest::StdoutCapture out;
    EXPECT_FALSE(writeVellixPack(character, dir.file("no/such/folder/a.vellix_pack"), true, true, 3));
    EXPECT_NE(out.text().find("writeVellixPack() - Error, cannot write"), std::string::npos);

    // Frame keys in the billions would sample a clip billions of times.
    fakeCharacter huge({{"walk", -2e9f, 2e9f}});
    vxtest::StdoutCapture hugeOut;
    EXPECT_FALSE(writeVellixPack(huge, path, true, true, 1));
    EXPECT_NE(hugeOut.text().find("larger than 1024 MiB; nothing written"), std::string::npos);
    EXPECT_TRUE(huge.poses.empty());
    EXPECT_FALSE(fileExists(path));
}

namespace {

// Clip name -> its block in the summary.
std::map<std::string, const rapidjson::Value*> clipsByName(const rapidjson::Document& doc)
{
    std::map<std::string, const rapidjson::Value*> byName;
    // Indexed by name so the test does not depend on clip order in the file.
    for (const auto& c : doc["clips"].GetArray()) byName[c["name"].GetString()] = &c;
    return byName;
}

} // namespace

TEST_F(vellixPackExport, RuntimeJsonIsPosedByThePlayerAtEverySample)
{
    const std::string json = runtimefixture::writeCharacterJson(dir);
    ASSERT_TRUE(exportVellixPack(json, path, true, true, 1));
    const rapidjson::Document doc = readBack(path);
    ASSERT_TRUE(doc.IsObject());
    EXPECT_TRUE(doc["floatsAre32"].GetBool());
    EXPECT_TRUE(doc["blocksFollowOn"].GetBool());
    EXPECT_EQ(strings(doc["element0"]), (std::vector<std::string>{"base", "animation", "animation", "animation"}));
    EXPECT_EQ(numbers(doc["indices"]), (std::vector<double>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(numbers(doc["restPoints"]), (std::vector<double>{0, 0, 10, 0, 0.1235f, -5.5f, 0, 10, 10, 10, 5, 20}));
    EXPECT_EQ(numbers(doc["uvs"]), (std::vector<double>{0, 0, 1, 0, 0.5, 0.5, 0, 1, 1, 1, 0.5, 0.25}));

    const auto clips = clipsByName(doc);
    ASSERT_EQ(clips.size(), 3u);
    ASSERT_TRUE(clips.count("walk") && clips.count("idle") && clips.count("empty"));
    // walk runs -1 to 1 with step 1, so it gives -1, 0, 1 and then its end again. idle's single
    // frame 0 gives 0 twice.
    EXPECT_EQ(numbers((*clips.at("walk"))["times"]), (std::vector<double>{-1, 0, 1, 1}));
    EXPECT_EQ(numbers((*clips.at("idle"))["times"]), (std::vector<double>{0, 0}));
    // The fixture has 6 points x 4 colour bytes = 24 per sample.
    EXPECT_EQ(numbers((*clips.at("walk"))["colorLengths"]), std::vector<double>(4, 24));

    // A second player posing the same file gives the points of every sample.
    VellixModule::JsonDataHolder holder;
    ASSERT_TRUE(VellixModule::loadVellixJSONFile(json, holder));
    auto character = std::make_shared<VellixModule::Vellix>(holder);
    // A separate player on a fresh load of the same JSON, posed at each written time, must give
    // exactly the written x and y of every point.
    VellixModule::VellixManager player(character);
    ASSERT_TRUE(player.createAnimation(holder, "walk"));
    player.setActiveAnimationName("walk");
    const rapidjson::Value& walk = *clips.at("walk");
    for (rapidjson::SizeType s = 0; s < walk["times"].Size(); ++s) {
        const float t = walk["times"][s].GetFloat();
        player.setRunTime(t);
        // Each time is set, playback is switched on and the player is advanced by 0, so it poses
        // at t without moving on.
        player.setIsPlaying(true);
        player.update(0.f);
        std::vector<double> posed;
        for (int i = 0; i < character->getNumPoints(); ++i) {
            // Render points have three floats each; only x and y are compared, matching the
            // written layout.
            posed.push_back(character->getRenderPoints()[3 * i]);
            posed.push_back(character->getRenderPoints()[3 * i + 1]);
        }
        EXPECT_EQ(numbers(walk["points"][s]), posed) << "frame " << t;
    }
}

TEST_F(vellixPackExport, UnloadableRuntimeJsonIsRefusedAndNothingWritten)
{
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"not JSON", "{\"mesh\":"},
        {"no skeleton", runtimefixture::replaced("\"skeleton\":", "\"other\":")},
        {"an index past the points", runtimefixture::replaced("\"indices\":[0,1,2,3,4,5]", "\"indices\":[0,1,2,3,4,60]")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vxtest::StdoutCapture out;
        // Stderr is captured and thrown away so the loader's own messages do not clutter the test
        // log; only stdout is checked for the error prefix.
        testing::internal::CaptureStderr();
        // The indices case puts 60 past the six points, so the load is refused before any file is
        // created.
        EXPECT_FALSE(exportVellixPack(runtimefixture::writeCharacterJson(dir, c.text), path, true, true, 3));
        testing::internal::GetCapturedStderr();
        EXPECT_NE(out.text().find("exportVellixPack() - Error"), std::string::npos);
        EXPECT_FALSE(fileExists(path));
    }
}
