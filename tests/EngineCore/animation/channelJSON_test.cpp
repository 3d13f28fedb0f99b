/*
 * Checks how animation channels are saved to and loaded from JSON. Bezier and fixed-value
 * interpolators are stored as parallel "times" and "values" arrays with a "type" tag, and
 * interpolatorManager stores its channels under an "interpolators" member. It also covers
 * dataAutoNode, which binds named fields to variables, and readNodeChecked, which wraps a node's
 * read. Each case builds a rapidjson document, writes or reads it, and compares either the exact
 * text or the resulting objects. StdoutCapture collects the warnings the readers print so their
 * wording can be checked. Corrupt, mismatched or oversized data is expected to leave channels
 * empty or bounded rather than crash.
 */
#include "EngineCore/animation/channelJSON.h"
#include "EngineCore/animation/json/dataAutoNode.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

using namespace dataExSerialize;
using vxtest::StdoutCapture;

namespace {

// Writes the value compactly with no whitespace, so expected strings must match it byte for byte.
std::string toText(const rapidjson::Value& v)
{
    rapidjson::StringBuffer b;
    rapidjson::Writer<rapidjson::StringBuffer> w(b);
    v.Accept(w);
    return b.GetString();
}

// Records a failure when the text is not valid JSON but still returns the document, so the caller
// goes on.
rapidjson::Document parse(const std::string& text)
{
    rapidjson::Document d;
    d.Parse(text.c_str());
    EXPECT_FALSE(d.HasParseError()) << text;
    return d;
}

// The exact lines the readers print when the times and values counts differ, reused as expected
// output below.
const char* kBezierError = "ERROR! readDataBezierInterpolator() - read_times.size() != read_values.size()\n";
const char* kFixedError = "ERROR! readDataFixedInterpolator() - read_times.size() != read_values.size()\n";

} // namespace

TEST(channelJSON, BezierChannelListsEveryPointInOrder)
{
    // The track starts at time 0 with value 5, and a key is set at (10, 15.5). Both handles come
    // out at the midpoint, frame 5 and value 10.25, so four points are written.
    bezierPathSplineInterpolator track(0.f, 5.f);
    track.setKeyValue(10.f, 15.5f);
    rapidjson::Document doc;
    doc.SetObject();
    EXPECT_TRUE(writeDataBezierInterpolator(doc, doc, "angle", &track));
    EXPECT_EQ(toText(doc), "{\"angle\":{\"times\":[0.0,5.0,5.0,10.0],\"values\":[5.0,10.25,10.25,15.5],"
                           "\"type\":\"bezierPathSplineInterpolator\"}}");

    // The read target starts with other contents; reading must reproduce both the points and the
    // frame table derived from them.
    bezierPathSplineInterpolator back(0.f, 0.f);
    readDataBezierInterpolator(doc, doc["angle"], &back);
    EXPECT_EQ(back.getPoints(), track.getPoints());
    EXPECT_EQ(back.getFrameTable(), track.getFrameTable());
}

TEST(channelJSON, FixedChannelListsKeysAscending)
{
    fixedValueInterpolator track;
    // Keys are set out of order, and the writer emits them ascending by frame, with values kept
    // aligned.
    track.setKeyValue(5, 2);
    track.setKeyValue(1, 7);
    rapidjson::Document doc;
    doc.SetObject();
    EXPECT_TRUE(writeDataFixedInterpolator(doc, doc, "image", &track));
    EXPECT_EQ(toText(doc), "{\"image\":{\"times\":[1,5],\"values\":[7,2],\"type\":\"fixedValueInterpolator\"}}");

    // A repeated time keeps the later value, so frame 3 ends with value 2. The read also drops the
    // earlier keys 1 and 5.
    rapidjson::Document twice = parse("{\"times\":[3,3],\"values\":[1,2]}");
    readDataFixedInterpolator(twice, twice, &track);
    EXPECT_EQ(track.getKeyMap(), (std::map<int32_t, int32_t>{{3, 2}}));
}

TEST(channelJSON, SinglePointBezierChannelIsKeptWithoutATable)
{
    // A lone point forms no segment, so no frame table is built, yet getValueAt still returns the
    // point's value at another time.
    rapidjson::Document d = parse("{\"times\":[4],\"values\":[2.5]}");
    bezierPathSplineInterpolator track(0.f, 0.f);
    track.setKeyValue(10.f, 1.f);
    // Reading replaces the existing key at frame 10 instead of adding to it.
    readDataBezierInterpolator(d, d, &track);
    EXPECT_EQ(track.getPoints(), (std::vector<glm::vec2>{{4.f, 2.5f}}));
    EXPECT_TRUE(track.getFrameTable().empty());
    EXPECT_EQ(track.getValueAt(0.5f), 2.5f);
}

TEST(channelJSON, MismatchedOrMissingListsLeaveTheChannelEmpty)
{
    // Each case pairs a malformed input with the exact output from the float-reading bezier reader
    // and from the int-reading fixed reader.
    struct channelCase {
        const char* json;
        std::string bezierOutput;
        std::string fixedOutput;
    };
    // A wrong-typed values array prints a type warning and then, since it read as empty, the count
    // mismatch. Missing lists print only not-found warnings, because two empty lists agree. A
    // top-level array has no members, so both lists count as not found.
    const channelCase cases[] = {
        {"{\"times\":[1,2],\"values\":[1]}", kBezierError, kFixedError},
        {"{\"times\":[1],\"values\":\"x\"}",
         std::string("readFloatArray() - Warning, values has the wrong type!\n") + kBezierError,
         std::string("readIntArray() - Warning, values has the wrong type!\n") + kFixedError},
        {"{}",
         "readFloatArray() - Warning, times not found!\nreadFloatArray() - Warning, values not found!\n",
         "readIntArray() - Warning, times not found!\nreadIntArray() - Warning, values not found!\n"},
        {"[1,2,3]",
         "readFloatArray() - Warning, times not found!\nreadFloatArray() - Warning, values not found!\n",
         "readIntArray() - Warning, times not found!\nreadIntArray() - Warning, values not found!\n"},
    };
    for (const channelCase& c : cases) {
        rapidjson::Document d = parse(c.json);
        // Both channels start with keys so the case can see that a failed read clears them.
        bezierPathSplineInterpolator curve(0.f, 3.f);
        curve.setKeyValue(10.f, 4.f);
        fixedValueInterpolator stepped;
        stepped.setKeyValue(2, 2);
        {
            StdoutCapture out;
            readDataBezierInterpolator(d, d, &curve);
            EXPECT_EQ(out.text(), c.bezierOutput) << c.json;
        }
        {
            StdoutCapture out;
            readDataFixedInterpolator(d, d, &stepped);
            EXPECT_EQ(out.text(), c.fixedOutput) << c.json;
        }
        EXPECT_TRUE(curve.getPoints().empty());
        // With no points, the value at any time is 0.
        EXPECT_EQ(curve.getValueAt(0.05f), 0.f);
        EXPECT_EQ(curve.getKeyCount(), 0);
        EXPECT_TRUE(stepped.getKeyMap().empty());
        EXPECT_EQ(stepped.getValueAt(0.05f), 0.f);
    }
}

TEST(channelJSON, CorruptChannelsReadWithoutCrashing)
{
    const char* corrupt[] = {
        "{\"times\":[0,1,2,4e30],\"values\":[0,1,2,3]}",      // astronomically long segment
        "{\"times\":[0,1,2,3,4],\"values\":[0,1,2,3,4]}",     // not 3k+1 points
        "{\"times\":[0,1],\"values\":[0,1]}",                 // two points only
        "{\"times\":[10,1,2,0,-5,-6,-9],\"values\":[0,1,2,3,4,5,6]}", // keys backwards
    };
    // Each corrupt channel must give finite values from frame -20 to 40 in steps of 0.7, and must
    // refuse removeKey(4, false).
    for (const char* json : corrupt) {
        rapidjson::Document d = parse(json);
        bezierPathSplineInterpolator track(0.f, 0.f);
        StdoutCapture out;
        readDataBezierInterpolator(d, d, &track);
        for (float f = -20.f; f < 40.f; f += 0.7f) {
            EXPECT_TRUE(std::isfinite(track.getValueAt(f * track.dt))) << json;
        }
        EXPECT_FALSE(track.removeKey(4, false)) << json;
    }
}

TEST(channelJSON, MotorInterpolatorsRoundTripThroughTheManager)
{
    // The manager takes the raw pointers handed to setInterpolator. The counted type below shows
    // that it destroys an interpolator it replaces.
    interpolatorManager motor;
    auto* angle = new bezierPathSplineInterpolator(0.f, 1.f);
    angle->setKeyValue(12.f, 3.f);
    auto* image = new fixedValueInterpolator();
    image->setKeyValue(4, 2);
    motor.setInterpolator("angle", angle);
    motor.setInterpolator("image", image);
    // A constantInterpolator is not a channel kind, so the writer leaves it out and the text holds
    // only angle and image.
    motor.setInterpolator("speed", new constantInterpolator(2.f)); // not a channel kind

    rapidjson::Document doc;
    doc.SetObject();
    EXPECT_TRUE(writeDataInterpolators(doc, doc, motor));
    const std::string text = toText(doc);
    EXPECT_EQ(text, "{\"interpolators\":{\"angle\":{\"times\":[0.0,6.0,6.0,12.0],\"values\":[1.0,2.0,2.0,3.0],"
                    "\"type\":\"bezierPathSplineInterpolator\"},\"image\":{\"times\":[4],\"values\":[2],"
                    "\"type\":\"fixedValueInterpolator\"}}}");

    interpolatorManager back;
    int deletions = 0;
    // counted bumps an outside counter in its destructor, so the case can prove the old "angle" is
    // destroyed exactly once when the read installs its own.
    struct counted : public constantInterpolator {
        explicit counted(int* d) : constantInterpolator(0.f), deletions(d) {}
        ~counted() override { ++*deletions; }
        int* deletions;
    };
    back.setInterpolator("angle", new counted(&deletions));
    rapidjson::Document in = parse(text);
    // The return value counts the channels read, here angle and image.
    EXPECT_EQ(readDataInterpolators(in, in, back), 2);
    EXPECT_EQ(deletions, 1) << "the read channel replaced the old interpolator";
    auto* readAngle = dynamic_cast<bezierPathSplineInterpolator*>(back.getInterpolator("angle"));
    ASSERT_NE(readAngle, nullptr);
    EXPECT_EQ(readAngle->getPoints(), angle->getPoints());
    auto* readImage = dynamic_cast<fixedValueInterpolator*>(back.getInterpolator("image"));
    ASSERT_NE(readImage, nullptr);
    EXPECT_EQ(readImage->getKeyMap(), image->getKeyMap());
    // speed was never written, so the new manager has no entry for it.
    EXPECT_EQ(back.getInterpolator("speed"), nullptr);

    // Writing the read manager again yields identical text, so the format round-trips.
    rapidjson::Document again;
    again.SetObject();
    writeDataInterpolators(again, again, back);
    EXPECT_EQ(toText(again), text);
}

TEST(channelJSON, UnknownOrMalformedChannelsAreSkipped)
{
    // "a" has an unsupported type, "b" is not an object, and "c" is valid, so only c is read.
    rapidjson::Document d = parse("{\"interpolators\":{\"a\":{\"type\":\"sinInterpolator\"},\"b\":5,"
                                  "\"c\":{\"times\":[1],\"values\":[2],\"type\":\"fixedValueInterpolator\"}}}");
    interpolatorManager motor;
    StdoutCapture out;
    EXPECT_EQ(readDataInterpolators(d, d, motor), 1);
    EXPECT_EQ(motor.getInterpolators().size(), 1u);
    EXPECT_NE(motor.getInterpolator("c"), nullptr);
    // A number member such as b has no members, so looking up its type prints a not-found warning.
    EXPECT_TRUE(out.contains("readString() - Warning, type not found!"));

    rapidjson::Document absent = parse("{\"name\":\"m\"}");
    {
        StdoutCapture quiet;
        // With no interpolators member, nothing is read and nothing is printed.
        EXPECT_EQ(readDataInterpolators(absent, absent, motor), 0);
        EXPECT_EQ(quiet.text(), "");
    }
    rapidjson::Document none = parse("{\"interpolators\":[1]}");
    StdoutCapture out2;
    // An interpolators member that is not an object is rejected with a wrong-type warning.
    EXPECT_EQ(readDataInterpolators(none, none, motor), 0);
    EXPECT_EQ(out2.text(), "readDataInterpolators() - Warning, interpolators has the wrong type!\n");
}

// ---- automatic data nodes ---------------------------------------------------------

TEST(dataAutoNode, FieldsAreWrittenInNameOrderAfterNameAndType)
{
    // Fields are added as b, a, c but written as a, b, c after name and type, so the output order
    // follows names, not insertion.
    int32_t b = 4;
    std::vector<int32_t> a = {1, 2};
    float f = 0.5f;
    dataAutoNode node;
    node.setNodeNameAndType("switch", "meshLayerSwitch");
    EXPECT_TRUE(node.addField(dataAutoNodeType("b", &b)));
    EXPECT_TRUE(node.addField(dataAutoNodeType("a", &a)));
    EXPECT_TRUE(node.addField(dataAutoNodeType("c", &f)));
    float other = 9.f;
    // A second field named b is refused even though its target has a different type.
    EXPECT_FALSE(node.addField(dataAutoNodeType("b", &other)));

    rapidjson::Document doc;
    doc.SetObject();
    // prepareNodeWrite must run first: it creates the node's object with name and type, which
    // dataWrite then fills.
    prepareNodeWrite(&node, doc);
    node.dataWrite(doc);
    EXPECT_EQ(toText(node.getJsonValue()),
              "{\"name\":\"switch\",\"type\":\"meshLayerSwitch\",\"a\":[1,2],\"b\":4,\"c\":0.5}");
}

TEST(dataAutoNode, ReadReplacesTargetsAndWarnsForAbsentMembers)
{
    int32_t switchTime = 7;
    std::vector<int32_t> switchOrder = {9, 9};
    std::string label = "old";
    std::vector<float> weights;
    std::vector<std::string> tags;
    dataAutoNode node;
    node.addField(dataAutoNodeType("switch_time", &switchTime));
    node.addField(dataAutoNodeType("switch_order", &switchOrder));
    node.addField(dataAutoNodeType("label", &label));
    node.addField(dataAutoNodeType("weights", &weights));
    node.addField(dataAutoNodeType("tags", &tags));
    // A default-constructed field has no name and no target. On read it prints an error and is
    // skipped while the other fields still read.
    node.addField(dataAutoNodeType()); // no name, no target

    rapidjson::Document d = parse("{\"switch_time\":12,\"label\":\"new\",\"weights\":[0.25],\"tags\":[\"x\"]}");
    StdoutCapture out;
    node.dataRead(d, d);
    EXPECT_EQ(switchTime, 12);
    // switch_order is absent, so its target is replaced with an empty vector rather than kept as
    // {9, 9}.
    EXPECT_TRUE(switchOrder.empty());
    EXPECT_EQ(label, "new");
    EXPECT_EQ(weights, (std::vector<float>{0.25f}));
    EXPECT_EQ(tags, (std::vector<std::string>{"x"}));
    // The nameless field's error comes before the switch_order warning, matching the name order
    // used on write, where the empty name sorts first.
    EXPECT_EQ(out.text(), "dataAutoNodeType::runRead() - ERROR! name.empty()\n"
                          "readIntArray() - Warning, switch_order not found!\n");
}

TEST(dataAutoNode, FieldWithoutNameIsSkippedOnWrite)
{
    int32_t x = 1;
    dataAutoNode node;
    // A field with an empty name is dropped on write with an error. The node still gets name and
    // type, both empty because none was set.
    node.addField(dataAutoNodeType("", &x));
    rapidjson::Document doc;
    doc.SetObject();
    prepareNodeWrite(&node, doc);
    StdoutCapture out;
    node.dataWrite(doc);
    EXPECT_EQ(out.text(), "dataAutoNodeType::runWrite() - ERROR! name.empty()\n");
    EXPECT_EQ(toText(node.getJsonValue()), "{\"name\":\"\",\"type\":\"\"}");
}

namespace {

// A motor-like node whose tracks are channels of its "interpolators" object.
struct tracksNode : public dataNode {
    // Reads its channels inside its own dataRead, so any frame tables built during readNodeChecked
    // share that read's budget.
    interpolatorManager tracks;
    void dataWrite(rapidjson::Document&) override {}
    void dataRead(rapidjson::Document& doc, const rapidjson::Value& value) override
    {
        readDataInterpolators(doc, value, tracks);
    }
};

// Imitates a read that runs out of memory, throwing length_error when length is set and bad_alloc
// otherwise.
struct throwingNode : public dataNode {
    bool length = false;
    void dataWrite(rapidjson::Document&) override {}
    void dataRead(rapidjson::Document&, const rapidjson::Value&) override
    {
        if (length) throw std::length_error("vector");
        throw std::bad_alloc();
    }
};

} // namespace

TEST(channelJSON, FrameTablesOfOneReadStayWithinTheDocumentBudget)
{
    // eight channels of 16,777,000 frames each: 1 GB of samples from 731 bytes
    std::string text = R"({"interpolators":{"short":{"times":[0,1,2,100],"values":[0,1,2,3],)"
                       R"("type":"bezierPathSplineInterpolator"})";
    // Each of the eight channels spans 16,777,000 frames, far more together than the budget
    // allows, while "short" spans only 100.
    for (int i = 0; i < 8; ++i) {
        text += ",\"c" + std::to_string(i) +
                R"(":{"times":[0,1,2,16777000],"values":[0,1,2,3],"type":"bezierPathSplineInterpolator"})";
    }
    text += "}}";
    rapidjson::Document doc = parse(text);
    tracksNode node;
    StdoutCapture out;
    EXPECT_TRUE(readNodeChecked(&node, doc, doc));
    const std::string printed = out.text();
    int64_t frames = 0;
    for (const auto& entry : node.tracks.getInterpolators()) {
        // Adds up the frame-table entries actually built across all channels read.
        frames += int64_t(static_cast<bezierPathSplineInterpolator*>(entry.second.get())->getFrameTable().size());
    }
    // However many frames the channels asked for, the total built stays within kFrameTableFrames.
    EXPECT_LE(frames, readBudget::kFrameTableFrames);
    auto* shortTrack = static_cast<bezierPathSplineInterpolator*>(node.tracks.getInterpolator("short"));
    ASSERT_NE(shortTrack, nullptr);
    // The short channel still gets its full table: frames 0 through 100 give 101 entries.
    EXPECT_EQ(shortTrack->getFrameTable().size(), 101u);
    EXPECT_NE(printed.find("WARNING! bezierPathSplineInterpolator::rebuildFrameTable() - the document's tracks span "
                           "more than 4194304 frames"),
              std::string::npos);

    // outside a read (a user keying by hand) nothing is bounded by the budget
    EXPECT_TRUE(readBudget::takeFrames(readBudget::kFrameTableFrames * 2));
}

TEST(channelJSON, ReadsThatRunOutOfMemoryAreRefusedNotFatal)
{
    rapidjson::Document doc = parse("{}");
    // Both allocation failures are caught by readNodeChecked, which returns false and prints the
    // node's type and name.
    for (bool length : {false, true}) {
        throwingNode node;
        node.setType("motor");
        node.setName("m");
        node.length = length;
        StdoutCapture out;
        EXPECT_FALSE(readNodeChecked(&node, doc, doc));
        EXPECT_TRUE(out.contains("ERROR! readNodeChecked() - reading motor m ran out of memory"));
    }
}
