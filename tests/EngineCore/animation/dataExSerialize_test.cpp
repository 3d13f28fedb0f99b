/*
 * Checks the dataExSerialize layer, which has three parts. Typed helpers read and write rapidjson
 * members. dataNode objects write themselves into a parent document. baseNode holds a whole
 * document with its header (name, type, comments, version, image filename) and reads and writes it
 * as text or as a file. Writing follows a set order: nodes are added with addNode, prepareWrite or
 * prepareNodes sets up the document, writeNodes moves each node's object in, and writeFile or
 * getJsonString produces the text. The cases pin exact output text, float formatting, and the
 * defaults and warnings for missing or wrong-kind members. They also check that malformed, too
 * deeply nested or unserialisable input is refused without changing what was already loaded.
 */
#include "EngineCore/animation/json/dataExSerialize.h"
#include "tests/support/jsonTestSupport.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>

using namespace dataExSerialize;
using vxtest::StdoutCapture;
using vxtest::TempDir;

namespace {

// The parse helper records a failure on invalid text yet returns the document, so each case can go
// on and report more.
rapidjson::Document parse(const std::string& text)
{
    rapidjson::Document d;
    d.Parse(text.c_str());
    EXPECT_FALSE(d.HasParseError()) << text;
    return d;
}

// Compact output with no spaces, compared byte for byte with expected text.
std::string toText(const rapidjson::Value& v)
{
    rapidjson::StringBuffer b;
    rapidjson::Writer<rapidjson::StringBuffer> w(b);
    v.Accept(w);
    return b.GetString();
}

// A node with one member of every typed kind.
struct everyKindNode : public dataNode {
    int32_t i = 0;
    float f = 0.f;
    bool b = false;
    std::string s;
    std::vector<int32_t> ia;
    std::vector<float> fa;
    std::vector<std::string> sa;
    std::map<std::string, std::string> sm;
    // Each member starts from a plain default: zero, empty, or the identity matrix for m.
    b2Vec2 bv{0.f, 0.f};
    std::vector<b2Vec2> bva;
    glm::vec2 g2{0.f};
    std::vector<glm::vec2> g2a;
    glm::vec3 g3{0.f};
    glm::vec4 g4{0.f};
    glm::mat4 m{1.f};

    // Sets the name and type that prepareNodeWrite places at the head of the node's object.
    void dataPrepareWrite(rapidjson::Document&) override
    {
        setName("every");
        setType("everyKindNode");
    }
    void dataWrite(rapidjson::Document& doc) override
    {
        // Writes into the object created for this node by prepareNodeWrite, not into doc itself.
        rapidjson::Value& v = getJsonValue();
        writeInt(doc, v, "i", i);
        writeFloat(doc, v, "f", f);
        writeBool(doc, v, "b", b);
        writeString(doc, v, "s", s);
        writeIntArray(doc, v, "ia", ia);
        writeFloatArray(doc, v, "fa", fa);
        writeStringArray(doc, v, "sa", sa);
        writeStringMap(doc, v, "sm", sm);
        writeb2Vec2(doc, v, "bv", bv);
        writeb2Vec2Array(doc, v, "bva", bva);
        writeGlmVec2(doc, v, "g2", g2);
        writeGlmVec2Array(doc, v, "g2a", g2a);
        writeGlmVec3(doc, v, "g3", g3);
        writeGlmVec4(doc, v, "g4", g4);
        writeMat4(doc, v, "m", m);
    }
    // Reads each member back by the key it was written under; any absent member becomes its
    // reader's default.
    void dataRead(rapidjson::Document&, const rapidjson::Value& v) override
    {
        i = readInt(v, "i");
        f = readFloat(v, "f");
        b = readBool(v, "b");
        s = readString(v, "s");
        ia = readIntArray(v, "ia");
        fa = readFloatArray(v, "fa");
        sa = readStringArray(v, "sa");
        sm = readStringMap(v, "sm");
        bv = readb2Vec2(v, "bv");
        bva = readb2Vec2Array(v, "bva");
        g2 = readGlmVec2(v, "g2");
        g2a = readGlmVec2Array(v, "g2a");
        g3 = readGlmVec3(v, "g3");
        g4 = readGlmVec4(v, "g4");
        m = readMat4(v, "m");
    }
};

// A write-only node: it overrides no dataRead, and its name and type come from dataPrepareWrite.
struct plainNode : public dataNode {
    int value = 0;
    void dataPrepareWrite(rapidjson::Document&) override
    {
        setName("plain");
        setType("plainNode");
    }
    void dataWrite(rapidjson::Document& doc) override { writeInt(doc, getJsonValue(), "value", value); }
};

} // namespace

TEST(dataExSerialize, FreshBaseNodeWritesExactHeader)
{
    TempDir dir;
    // The arguments 3 and "x" appear in the header as version 3 and comments "x".
    baseNode base(3, "x");
    base.prepareWrite(false, {});
    base.writeNodes();
    // A fresh base writes only its header: name and type "root", plus character.png as the image
    // filename.
    ASSERT_TRUE(base.writeFile(dir.file("a.json")));
    EXPECT_EQ(vxtest::readFile(dir.file("a.json")),
              "{\"name\":\"root\",\"type\":\"root\",\"comments\":\"x\",\"version\":3,"
              "\"character_img_base_filename\":\"character.png\"}");
}

TEST(dataExSerialize, NumbersUseShortestRoundTripForm)
{
    struct numberCase {
        float in;
        const char* text;
    };
    // Each float is written as the shortest decimal that gives back its double value. That is why
    // 0.1f shows its full widened form, and whole numbers keep a trailing .0.
    const numberCase cases[] = {
        {0.5f, "0.5"}, {0.1f, "0.10000000149011612"}, {1.f, "1.0"}, {0.f, "0.0"}, {-2.25f, "-2.25"}, {1e20f, "100000002004087730000.0"}, {1e-7f, "1.0000000116860974e-7"},
    };
    for (const numberCase& c : cases) {
        rapidjson::Document doc;
        doc.SetObject();
        writeFloat(doc, doc, "v", c.in);
        EXPECT_EQ(toText(doc), std::string("{\"v\":") + c.text + "}") << c.in;
        rapidjson::Document back;
        // Full-precision parsing is needed for the read-back to equal the original float exactly.
        back.Parse<rapidjson::kParseFullPrecisionFlag>(toText(doc).c_str());
        EXPECT_EQ(readFloat(back, "v"), c.in);
    }
    rapidjson::Document doc;
    doc.SetObject();
    writeInt(doc, doc, "n", -7);
    writeIntArray(doc, doc, "a", {1, 2});
    // writeGlmVec4 emits only x and y here: (1, 2, 3, 4) is written as [1.0, 2.0].
    writeGlmVec4(doc, doc, "p", glm::vec4(1.f, 2.f, 3.f, 4.f));
    EXPECT_EQ(toText(doc), "{\"n\":-7,\"a\":[1,2],\"p\":[1.0,2.0]}");
}

TEST(dataExSerialize, WritingMemberTwiceKeepsOneMemberWithSecondValue)
{
    rapidjson::Document doc;
    doc.SetObject();
    writeInt(doc, doc, "a", 1);
    writeInt(doc, doc, "b", 2);
    writeInt(doc, doc, "c", 4);
    // Rewriting "a" removes the old member and appends a new one, so b and c keep their order and
    // a moves to the end.
    writeInt(doc, doc, "a", 3);
    EXPECT_EQ(toText(doc), "{\"b\":2,\"c\":4,\"a\":3}") << "the others keep their order";
}

TEST(dataExSerialize, NonFiniteFloatIsWrittenAsZeroWithWarning)
{
    rapidjson::Document doc;
    doc.SetObject();
    StdoutCapture out;
    // NaN and infinity cannot be JSON numbers. Each is written as 0.0, inside arrays too, with a
    // warning naming the member.
    writeFloat(doc, doc, "v", std::nanf(""));
    writeFloatArray(doc, doc, "a", {1.f, INFINITY});
    EXPECT_EQ(toText(doc), "{\"v\":0.0,\"a\":[1.0,0.0]}");
    EXPECT_TRUE(out.contains("writeFloat() - Warning, v is not a finite number, written as 0.0!"));
}

TEST(dataExSerialize, WriterRefusesTargetThatIsNotAnObject)
{
    rapidjson::Document doc;
    // A document that is an array is refused: an error is printed and the array stays empty.
    doc.SetArray();
    StdoutCapture out;
    writeInt(doc, doc, "a", 1);
    EXPECT_TRUE(out.contains("writeInt() - ERROR! target of a is not an object!"));
    EXPECT_TRUE(doc.IsArray());
    EXPECT_EQ(doc.Size(), 0u);
}

TEST(dataExSerialize, SourceMemberRewrittenByNodeKeepsTheNewOne)
{
    TempDir dir;
    baseNode base(1, "None");
    // The source already holds A, B and an old image name, all of which the save must reconcile
    // with the node and new settings.
    ASSERT_TRUE(base.readFromString("{\"name\":\"root\",\"type\":\"root\",\"comments\":\"c\",\"version\":1,"
                                    "\"character_img_base_filename\":\"old.png\",\"A\":{\"value\":1},\"B\":5}"));
    plainNode node;
    node.value = 9;
    base.addNode("A", &node);
    base.setImageBaseFilename("new.png");
    // With true, the output is built from the source text, keeping comments "c" and version 1. B,
    // the member listed, is absent from the saved file.
    base.prepareWrite(true, {"B"});
    ASSERT_TRUE(base.writeNodes());
    StdoutCapture out;
    ASSERT_TRUE(base.writeFile(dir.file("doc.json")));
    const std::string printed = out.text();
    // The old A and the node's new A collide, so the save reports the duplicate and removes it.
    EXPECT_NE(printed.find("baseNode::Removing Duplicate: A\n"), std::string::npos);
    EXPECT_NE(printed.find("baseNode::WARNING! JSON File has duplicate/corrupted nodes. Such nodes have been removed. "
                           "Saving data workers...\n"),
              std::string::npos);
    EXPECT_NE(printed.find("-------------------\n"), std::string::npos);
    // The rewritten image name went to the end; the removed first "A" then
    // took the last member's place: the new "A" itself.
    EXPECT_EQ(vxtest::readFile(dir.file("doc.json")),
              "{\"name\":\"root\",\"type\":\"root\",\"comments\":\"c\",\"version\":1,"
              "\"A\":{\"name\":\"plain\",\"type\":\"plainNode\",\"value\":9},\"character_img_base_filename\":\"new.png\"}");
}

TEST(dataExSerialize, LightWriteKeepsTheDocumentAndReplacesListedMembers)
{
    baseNode base(1, "c");
    ASSERT_TRUE(base.readFromString("{\"name\":\"root\",\"keep\":1,\"A\":2}"));
    plainNode node;
    node.value = 5;
    base.addNode("A", &node);
    // prepareNodes keeps the read document's other members as they are and replaces only the
    // listed A, whose old value was 2.
    base.prepareNodes({"A"});
    ASSERT_TRUE(base.writeNodes());
    EXPECT_EQ(base.getJsonString(),
              "{\"name\":\"root\",\"keep\":1,\"A\":{\"name\":\"plain\",\"type\":\"plainNode\",\"value\":5}}");
}

TEST(dataExSerialize, NodesAreWrittenInMemberNameOrderAndMovedOut)
{
    baseNode base(1, "c");
    plainNode a, b;
    a.value = 1;
    b.value = 2;
    base.addNode("zeta", &a);
    base.addNode("alpha", &b);
    base.prepareWrite(false, {});
    ASSERT_TRUE(base.writeNodes());
    const std::string text = base.getJsonString();
    // Nodes added as zeta then alpha come out with alpha first.
    EXPECT_LT(text.find("\"alpha\""), text.find("\"zeta\""));
    // After writeNodes, the node's own value is null because its object was moved into the
    // document, not copied.
    EXPECT_TRUE(a.getJsonValue().IsNull()) << "the node's object was moved into the document";
}

TEST(dataExSerialize, EveryTypedMemberRoundTripsToEqualValuesAndIdenticalText)
{
    everyKindNode node;
    node.i = -123456;
    node.f = 0.1f;
    node.b = true;
    // Quotes, a backslash, a newline and a two-byte UTF-8 character exercise string escaping.
    node.s = "quote \" backslash \\ newline \n unicode \xc3\xa9";
    node.ia = {1, -2, 2147483647};
    // The values include a third, a tiny negative and a value near FLT_MAX, to check exact float
    // round-trips.
    node.fa = {0.f, 1.f / 3.f, -1e-30f, 3.4e38f};
    node.sa = {"", "a", "b c"};
    node.sm = {{"z", "1"}, {"a", "2"}};
    node.bv = b2Vec2(1.5f, -2.5f);
    node.bva = {b2Vec2(1.f, 2.f), b2Vec2(3.f, 4.f)};
    node.g2 = glm::vec2(0.7f, 0.3f);
    node.g2a = {glm::vec2(5.f, 6.f)};
    node.g3 = glm::vec3(1.f, 2.f, 3.25f);
    node.g4 = glm::vec4(7.f, 8.f, 0.f, 1.f);
    // Fills the 16 cells with 0.0 to 1.5 in column order.
    for (int k = 0; k < 16; ++k) node.m[k / 4][k % 4] = static_cast<float>(k) * 0.1f;

    baseNode writer(2, "c");
    writer.addNode("Every", &node);
    writer.prepareWrite(false, {});
    ASSERT_TRUE(writer.writeNodes());
    const std::string text = writer.getJsonString();

    // A reader made with version 0 takes version 2 from the text.
    baseNode reader(0, "");
    ASSERT_TRUE(reader.readFromString(text));
    EXPECT_EQ(reader.getVersion(), 2);
    everyKindNode back;
    // Reads the node out of its "Every" member through readNodeChecked, the same path a real load
    // takes.
    ASSERT_TRUE(readNodeChecked(&back, reader.getDocument(), reader.getDocument()["Every"]));
    EXPECT_EQ(back.i, node.i);
    EXPECT_EQ(back.f, node.f);
    EXPECT_EQ(back.b, node.b);
    EXPECT_EQ(back.s, node.s);
    EXPECT_EQ(back.ia, node.ia);
    EXPECT_EQ(back.fa, node.fa);
    EXPECT_EQ(back.sa, node.sa);
    EXPECT_EQ(back.sm, node.sm);
    EXPECT_EQ(back.bv.x, node.bv.x);
    EXPECT_EQ(back.bv.y, node.bv.y);
    ASSERT_EQ(back.bva.size(), 2u);
    EXPECT_EQ(back.bva[1].y, 4.f);
    EXPECT_EQ(back.g2, node.g2);
    EXPECT_EQ(back.g2a, node.g2a);
    EXPECT_EQ(back.g3, node.g3);
    EXPECT_EQ(back.g4, node.g4);
    EXPECT_EQ(back.m, node.m);

    baseNode again(2, "c");
    again.addNode("Every", &back);
    again.prepareWrite(false, {});
    ASSERT_TRUE(again.writeNodes());
    // Writing the read-back node reproduces the text exactly, so each conversion is stable.
    EXPECT_EQ(again.getJsonString(), text);
    // Name and type lead the object, followed at once by the first written member, i.
    EXPECT_LT(text.find("\"name\":\"every\",\"type\":\"everyKindNode\",\"i\""), text.size());
}

TEST(dataExSerialize, FixedSizeReadersTakeLeadingElements)
{
    rapidjson::Document d = parse("{\"a\":[1,2,3],\"b\":[5],\"c\":[1,2,3,4,5],\"p\":[3,4],"
                                  "\"m15\":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]}");
    // Fixed-size readers take leading elements and fill the rest: [1,2,3] gives (1, 2), and [5]
    // gives (5, 0).
    b2Vec2 a = readb2Vec2(d, "a");
    EXPECT_EQ(a.x, 1.f);
    EXPECT_EQ(a.y, 2.f);
    b2Vec2 b = readb2Vec2(d, "b");
    EXPECT_EQ(b.x, 5.f);
    EXPECT_EQ(b.y, 0.f);
    // Array readers group elements in pairs, so five numbers give two vectors and the fifth is
    // dropped.
    std::vector<b2Vec2> c = readb2Vec2Array(d, "c");
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[1].x, 3.f);
    EXPECT_EQ(c[1].y, 4.f);
    EXPECT_EQ(readGlmVec2Array(d, "c").size(), 2u);
    // A vec4 read from [3, 4] fills z with 0 and w with 1.
    EXPECT_EQ(readGlmVec4(d, "p"), glm::vec4(3.f, 4.f, 0.f, 1.f));
    EXPECT_EQ(readGlmVec3(d, "b"), glm::vec3(5.f, 0.f, 0.f));
    {
        StdoutCapture out;
        // 15 numbers do not make a matrix, so the identity comes back with no warning at all.
        EXPECT_EQ(readMat4(d, "m15"), glm::mat4(1.f));
        EXPECT_EQ(out.text(), "") << "a wrong count is silent";
    }
    StdoutCapture out;
    // An absent matrix also gives the identity, but this time with a not-found warning.
    EXPECT_EQ(readMat4(d, "absent"), glm::mat4(1.f));
    EXPECT_EQ(out.text(), "readMat4() - Warning, absent not found!\n");
}

TEST(dataExSerialize, Mat4IsWrittenColumnByColumn)
{
    glm::mat4 m(1.f);
    m[3][0] = 10.f; // translation x lives in column 3
    rapidjson::Document doc;
    doc.SetObject();
    writeMat4(doc, doc, "m", m);
    // Storage is column by column, so the translation x stands at index 12.
    EXPECT_EQ(toText(doc), "{\"m\":[1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,10.0,0.0,0.0,1.0]}");
    EXPECT_EQ(readMat4(doc, "m"), m);
}

TEST(dataExSerialize, AbsentMembersWarnAndGiveDefaults)
{
    rapidjson::Document d = parse("{}");
    StdoutCapture out;
    EXPECT_EQ(readInt(d, "k"), 0);
    EXPECT_EQ(readFloat(d, "k"), 0.f);
    EXPECT_FALSE(readBool(d, "k"));
    EXPECT_EQ(readString(d, "k"), "");
    EXPECT_TRUE(readIntArray(d, "k").empty());
    // An absent vec4 is all zeros, unlike the short-array case above, where w became 1.
    EXPECT_EQ(readGlmVec4(d, "k"), glm::vec4(0.f));
    EXPECT_EQ(out.text(), "readInt() - Warning, k not found!\nreadFloat() - Warning, k not found!\n"
                          "readBool() - Warning, k not found!\nreadString() - Warning, k not found!\n"
                          "readIntArray() - Warning, k not found!\nreadGlmVec4() - Warning, k not found!\n");
}

TEST(dataExSerialize, MembersOfTheWrongKindWarnAndGiveDefaultsWithoutCrashing)
{
    // "num" (3.5) is not an integer, and "big" is beyond int32 range, so readInt refuses both.
    // "mat" has 15 numbers followed by a string.
    rapidjson::Document d = parse(
        "{\"str\":\"text\",\"obj\":{\"a\":1},\"num\":3.5,\"big\":1099511627776,\"mixed\":[1,\"x\",3],"
        "\"floats\":[1.5,2.5],\"null\":null,\"badmap\":{\"a\":1},\"mat\":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,\"x\"]}");
    struct kindCase {
        const char* reader;
        const char* key;
        std::function<bool()> givesDefault;
    };
    // Each reader must return its default and print exactly one wrong-type warning naming itself
    // and the key.
    const kindCase cases[] = {
        {"readInt", "str", [&] { return readInt(d, "str") == 0; }},
        {"readInt", "num", [&] { return readInt(d, "num") == 0; }},
        {"readInt", "big", [&] { return readInt(d, "big") == 0; }},
        {"readFloat", "obj", [&] { return readFloat(d, "obj") == 0.f; }},
        {"readBool", "num", [&] { return !readBool(d, "num"); }},
        {"readString", "null", [&] { return readString(d, "null").empty(); }},
        {"readIntArray", "obj", [&] { return readIntArray(d, "obj").empty(); }},
        {"readIntArray", "floats", [&] { return readIntArray(d, "floats").empty(); }},
        {"readFloatArray", "mixed", [&] { return readFloatArray(d, "mixed").empty(); }},
        {"readStringArray", "floats", [&] { return readStringArray(d, "floats").empty(); }},
        {"readStringMap", "badmap", [&] { return readStringMap(d, "badmap").empty(); }},
        {"readb2Vec2", "str", [&] { b2Vec2 v = readb2Vec2(d, "str"); return v.x == 0.f && v.y == 0.f; }},
        {"readb2Vec2Array", "mixed", [&] { return readb2Vec2Array(d, "mixed").empty(); }},
        {"readGlmVec2", "mixed", [&] { return readGlmVec2(d, "mixed") == glm::vec2(0.f); }},
        {"readGlmVec3", "obj", [&] { return readGlmVec3(d, "obj") == glm::vec3(0.f); }},
        {"readGlmVec4", "num", [&] { return readGlmVec4(d, "num") == glm::vec4(0.f); }},
        {"readMat4", "mat", [&] { return readMat4(d, "mat") == glm::mat4(1.f); }},
        {"readMat4", "obj", [&] { return readMat4(d, "obj") == glm::mat4(1.f); }},
    };
    for (const kindCase& c : cases) {
        StdoutCapture out;
        EXPECT_TRUE(c.givesDefault()) << c.reader << " " << c.key;
        EXPECT_EQ(out.text(), std::string(c.reader) + "() - Warning, " + c.key + " has the wrong type!\n");
    }
    // A source that is not an object has no members at all.
    rapidjson::Document arr = parse("[1,2]");
    StdoutCapture out;
    EXPECT_EQ(readInt(arr, "a"), 0);
    EXPECT_EQ(out.text(), "readInt() - Warning, a not found!\n");
}

TEST(dataExSerialize, NumberReadersAcceptIntegersAndIntReadersOnlyIntegers)
{
    // readFloat accepts integer JSON numbers, arrays mixing integers and decimals read as floats,
    // and readInt accepts negatives.
    rapidjson::Document d = parse("{\"i\":4,\"a\":[1,2.5],\"n\":-3}");
    EXPECT_EQ(readFloat(d, "i"), 4.f);
    EXPECT_EQ(readFloatArray(d, "a"), (std::vector<float>{1.f, 2.5f}));
    EXPECT_EQ(readInt(d, "n"), -3);
}

TEST(dataExSerialize, HugeArraysAreReadWithoutTrustingTheirLength)
{
    std::string text = "{\"a\":[";
    // Builds an array of 200,000 ones without writing it by hand.
    for (int i = 0; i < 200000; ++i) text += (i ? ",1" : "1");
    text += "]}";
    rapidjson::Document d = parse(text);
    StdoutCapture out;
    // Like 15, a count of 200,000 gives the identity silently. The fixed-size vector readers take
    // only the elements they need, and the array readers read every element without a warning.
    EXPECT_EQ(readMat4(d, "a"), glm::mat4(1.f));
    EXPECT_EQ(readb2Vec2(d, "a").x, 1.f);
    EXPECT_EQ(readGlmVec3(d, "a"), glm::vec3(1.f));
    EXPECT_EQ(readFloatArray(d, "a").size(), 200000u);
    EXPECT_EQ(readb2Vec2Array(d, "a").size(), 100000u);
    EXPECT_EQ(out.text(), "");
}

TEST(dataExSerialize, StringMapIsWrittenInKeyOrder)
{
    rapidjson::Document doc;
    doc.SetObject();
    // Keys are given as b then a but written in key order.
    writeStringMap(doc, doc, "m", {{"b", "2"}, {"a", "1"}});
    EXPECT_EQ(toText(doc), "{\"m\":{\"a\":\"1\",\"b\":\"2\"}}");
    EXPECT_EQ(readStringMap(doc, "m").at("b"), "2");
}

TEST(dataExSerialize, TextThatIsNotJsonReportsOffsetAndLeavesNodeUnchanged)
{
    baseNode base(1, "c");
    const std::string good = "{\"name\":\"root\",\"type\":\"root\",\"comments\":\"kept\",\"version\":7,"
                             "\"character_img_base_filename\":\"k.png\",\"A\":1}";
    ASSERT_TRUE(base.readFromString(good));
    // The bad texts are plain prose, an object cut off mid-array, and a complete object followed
    // by an extra brace.
    const char* bad[] = {"not json at all", "{\"name\":\"root\",\"A\":[1,2", "{\"a\":1}}"};
    for (const char* text : bad) {
        StdoutCapture out;
        EXPECT_FALSE(base.readFromString(text)) << text;
        EXPECT_TRUE(out.contains("baseNode::readFromString() - ERROR! JSON parse error: ")) << text;
        EXPECT_TRUE(out.contains(" at offset ")) << text;
        // A failed parse keeps the source text, version, comments and document from the last good
        // read.
        EXPECT_EQ(base.getSourceText(), good);
        EXPECT_EQ(base.getVersion(), 7);
        EXPECT_EQ(base.getComments(), "kept");
        EXPECT_EQ(readInt(base.getDocument(), "A"), 1);
    }
    StdoutCapture out;
    base.readFromString("not json at all");
    // The reported offset for "not json at all" is 1.
    EXPECT_TRUE(out.contains("at offset 1")) << out.text();
}

TEST(dataExSerialize, DeeplyNestedInputIsRefusedBeforeItCanExhaustTheStack)
{
    baseNode base(1, "c");
    // Brackets and braces inside a string must not count toward the nesting depth, so this text
    // parses.
    ASSERT_TRUE(base.readFromString("{\"version\":5,\"s\":\"[[[[{{{{\\\"[[\"}"));
    // 200,000 nested arrays exceed the 1000-level limit and are refused before parsing; the
    // version read earlier stays 5.
    std::string deep = "{\"a\":" + std::string(200000, '[') + std::string(200000, ']') + "}";
    StdoutCapture out;
    EXPECT_FALSE(base.readFromString(deep));
    EXPECT_EQ(out.text(), "baseNode::readFromString() - ERROR! JSON nested deeper than 1000 levels\n");
    EXPECT_EQ(base.getVersion(), 5);
    // a source text that slipped in another way is not parsed for a save either
    base.setSourceText(deep);
    StdoutCapture out2;
    // prepareWrite(true) on an unparseable source prints a warning and leaves a header whose name
    // is "root".
    base.prepareWrite(true, {});
    EXPECT_TRUE(out2.contains("source text is not a JSON object"));
    EXPECT_EQ(readString(base.getDocument(), "name"), "root");
    // 900 levels stay under the limit and parse.
    std::string fine = std::string(900, '[') + std::string(900, ']');
    EXPECT_TRUE(base.readFromString(fine));
}

TEST(dataExSerialize, MissingFileGivesEmptySourceAndDocument)
{
    TempDir dir;
    baseNode base(1, "c");
    StdoutCapture out;
    // A missing file returns false and leaves both the source text and the document empty.
    EXPECT_FALSE(base.readFile(dir.file("none.json")));
    EXPECT_TRUE(out.contains("baseNode::readFile() - ERROR! could not read "));
    EXPECT_EQ(base.getSourceText(), "");
    EXPECT_EQ(base.getDocument().MemberCount(), 0u);
}

TEST(dataExSerialize, ReadFileKeepsSourceTextAndReadsHeader)
{
    TempDir dir;
    vxtest::writeFile(dir.file("in.json"), "{\"comments\":\"hi\",\"version\":4,\"character_img_base_filename\":\"c.png\"}");
    baseNode base(1, "c");
    ASSERT_TRUE(base.readFile(dir.file("in.json")));
    EXPECT_EQ(base.getComments(), "hi");
    EXPECT_EQ(base.getVersion(), 4);
    EXPECT_EQ(base.getImageBaseFilename(), "c.png");
    EXPECT_EQ(base.getSourceText(), vxtest::readFile(dir.file("in.json")));
    StdoutCapture out;
    // printMembers lists the members read from the file in their file order.
    base.printMembers();
    EXPECT_EQ(out.text(), "BaseNode Members:\ncomments\nversion\ncharacter_img_base_filename\n");
}

TEST(dataExSerialize, FailedSaveReportsFalseAndKeepsTheOldFile)
{
    TempDir dir;
    const std::string path = dir.file("doc.json");
    ASSERT_TRUE(vxtest::writeFile(path, "{\"old\":1}"));
    baseNode base(1, "c");
    base.prepareWrite(false, {});
    // A raw NaN that bypassed the typed writers cannot be serialised.
    base.getDocument().AddMember("bad", rapidjson::Value(std::nan("")), base.getDocument().GetAllocator());
    StdoutCapture out;
    // The write fails, and the existing file keeps its old text rather than being overwritten.
    EXPECT_FALSE(base.writeFile(path));
    EXPECT_TRUE(out.contains("baseNode::writeFile() - ERROR!"));
    EXPECT_EQ(vxtest::readFile(path), "{\"old\":1}");

    baseNode good(1, "c");
    good.prepareWrite(false, {});
    // A path inside a folder that does not exist also makes writeFile return false.
    EXPECT_FALSE(good.writeFile(dir.file("no_such_folder/doc.json")));
}

TEST(dataExSerialize, LibraryAssertionThrowsInsteadOfAborting)
{
    rapidjson::Document d = parse("{\"a\":\"text\"}");
    StdoutCapture out;
    // GetInt on a string trips a rapidjson check. Here it raises jsonError and prints a message
    // instead of ending the program.
    EXPECT_THROW(d["a"].GetInt(), jsonError);
    EXPECT_TRUE(out.contains("ERROR! JSON check failed"));
}

TEST(dataExSerialize, ReadNodeCheckedReportsNodeThatTripsALibraryCheck)
{
    struct rawReader : public dataNode {
        void dataPrepareWrite(rapidjson::Document&) override {}
        void dataWrite(rapidjson::Document&) override {}
        // Calls GetInt on a missing member, which trips the library check. readNodeChecked catches
        // it and reports the node's type and name.
        void dataRead(rapidjson::Document&, const rapidjson::Value& v) override { (void)v["missing"].GetInt(); }
    } node;
    node.setName("n");
    node.setType("rawReader");
    rapidjson::Document d = parse("{}");
    StdoutCapture out;
    EXPECT_FALSE(readNodeChecked(&node, d, d));
    EXPECT_TRUE(out.contains("ERROR! readNodeChecked() - reading rawReader n failed a JSON check"));
}

TEST(dataExSerialize, PrepareNodeWriteStartsAnObjectWithNameAndType)
{
    plainNode node;
    node.value = 4;
    rapidjson::Document doc;
    doc.SetObject();
    prepareNodeWrite(&node, doc);
    // Preparing alone gives an object holding only name and type.
    EXPECT_EQ(toText(node.getJsonValue()), "{\"name\":\"plain\",\"type\":\"plainNode\"}");
    // writeNode then adds the node's members and places the object under "child".
    writeNode(doc, doc, "child", &node);
    EXPECT_EQ(toText(doc), "{\"child\":{\"name\":\"plain\",\"type\":\"plainNode\",\"value\":4}}");
    // an unprepared node is prepared on the way in rather than losing its members
    plainNode fresh;
    writeNodeArray(doc, doc, "list", {&fresh});
    EXPECT_EQ(toText(doc["list"]), "[{\"name\":\"plain\",\"type\":\"plainNode\",\"value\":0}]");
}

TEST(dataExSerialize, CopiedNodeKeepsNameAndTypeWithAFreshValue)
{
    plainNode node;
    node.value = 3;
    rapidjson::Document doc;
    doc.SetObject();
    prepareNodeWrite(&node, doc);
    // Copies keep the name, type and values but start with a null JSON value instead of sharing
    // the original's prepared object.
    std::vector<plainNode> held(2, node);
    EXPECT_EQ(held[1].getName(), "plain");
    EXPECT_EQ(held[1].value, 3);
    EXPECT_TRUE(held[1].getJsonValue().IsNull());
    // Copy assignment likewise carries the type across.
    held[0] = held[1];
    EXPECT_EQ(held[0].getType(), "plainNode");
}

TEST(dataExSerializeDeathTest, BasePrepareWriteStopsTheProgram)
{
    // Without its own dataPrepareWrite, the node falls back to the base version, which ends the
    // process, as the death case expects.
    struct lazyNode : public dataNode {
        void dataWrite(rapidjson::Document&) override {}
    };
    EXPECT_DEATH(
        {
            lazyNode node;
            rapidjson::Document doc;
            doc.SetObject();
            prepareNodeWrite(&node, doc);
        },
        "");
}

TEST(dataExSerialize, HostileDocumentsAndSourceTextsAreReadSafelyOrRefused)
{
    // For each text, either the read succeeds or an error is printed. After prepareWrite from a
    // source that wraps the text, the document is still an object.
    for (const auto& [what, text] : vxtest::hostileJsonTexts()) {
        SCOPED_TRACE(what);
        baseNode base(1, "c");
        vxtest::StdoutCapture out;
        const bool read = base.readFromString(text);
        base.setSourceText("{\"k\":" + text + "}");
        base.prepareWrite(true, {});
        const std::string printed = out.text();
        if (read) {
            // After a successful read, the source text set afterwards is the one kept.
            EXPECT_EQ(base.getSourceText(), "{\"k\":" + text + "}");
        } else {
            EXPECT_NE(printed.find("baseNode::readFromString() - ERROR! "), std::string::npos);
        }
        EXPECT_TRUE(base.getDocument().IsObject());
    }
    // the misread number comes back as the tiny positive value it is
    baseNode base(1, "c");
    ASSERT_TRUE(base.readFromString("{\"a\":1.77777777777777777e-330}"));
    // The value lands between 0 and 1e-300: neither negative nor a large wrong number.
    EXPECT_GE(base.getDocument()["a"].GetDouble(), 0.0);
    EXPECT_LT(base.getDocument()["a"].GetDouble(), 1e-300);
}

TEST(dataExSerialize, DoublesBeyondTheFloatRangeAreClampedToIt)
{
    const rapidjson::Document doc = parse(R"({"big":1e300,"small":-3.5e38,"list":[1e39,-1e300,2.5]})");
    // Doubles beyond float range clamp to ±FLT_MAX instead of becoming infinity; -3.5e38 is just
    // past -FLT_MAX and also clamps, while 2.5 is unchanged.
    EXPECT_EQ(readFloat(doc, "big"), FLT_MAX);
    EXPECT_EQ(readFloat(doc, "small"), -FLT_MAX);
    EXPECT_EQ(readFloatArray(doc, "list"), (std::vector<float>{FLT_MAX, -FLT_MAX, 2.5f}));
}
