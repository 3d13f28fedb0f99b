/*
 * Tests that the character document round-trips between the engine's global document state and
 * JSON text. The fixture resets that shared state around every test. Helpers fill the state
 * through docfixture, write it with writeDocument and read text back with readDocument for a named
 * clip. Tests compare whole documents byte for byte and check member names and order. They also
 * check that malformed, cyclic, truncated or wrongly typed input is refused with an error and
 * leaves a following write unchanged, and they cover the per-member loaders and rig transfer
 * between projects.
 */
#include "EngineCore/document/EngineAppUtilities.h"

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/animation/json/dataExSerialize.h"
#include "EngineCore/motors/bone/forceFieldDirectionMotor.h"
#include "EngineCore/motors/bone/forceFieldMotorManager.h"
#include "EngineCore/motors/bone/meshPathMotor.h"
#include "EngineCore/motors/bone/soundMotor.h"
#include "EngineCore/motors/deform/meshDeformMotorManager.h"
#include "EngineCore/game/meshGuideMotor.h"
#include "EngineCore/motors/deform/meshLayerMotor.h"
#include "EngineCore/motors/deform/meshOpacityMotor.h"
#include "EngineCore/motors/deform/meshUVMotorManager.h"
#include "EngineCore/motors/deform/meshWarpMotorManager.h"
#include "tests/EngineCore/document/documentFixture.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>
#include <rapidjson/pointer.h>

#include <cmath>

using namespace EngineAppUtilities;
using dataExSerialize::baseNode;

namespace {

// All tests share one global document state, so resetting it in both SetUp and TearDown keeps a
// test from seeing another's grid, rig or managers, even when a test stops midway.
class characterDocument : public ::testing::Test {
protected:
    void SetUp() override { resetDocumentState(); }
    void TearDown() override { resetDocumentState(); }

    // Reads text as the document and the named clip's managers.
    static bool readText(const std::string& text, const std::string& clip, std::string* error = nullptr)
    {
        baseNode node(1, "");
        // A parse failure returns false before readDocument runs, so the state is untouched and
        // error is not written.
        if (!node.readFromString(text)) return false;
        return readDocument(node, clip, error);
    }

    // A character with every kind of document-wide content and some of each
    // clip manager.
    static void fillRichState()
    {
        // Grid 6 x 6, three packages of 3 x 3 lattices, five bones, and four bone motors each with
        // two channels of five keys.
        docfixture::fillState(6, 3, 3, 5, 4, 2, 5);
        // After the reset the clip list already holds one clip, so walk becomes the second;
        // MemberReadersTakeOverOneMemberEach relies on this count of two.
        getAnimClips().emplace_back("walk", 5, 60);
        getAnchorPointHolder().setAnchorPoint("default", glm::vec2(1.5f, -2.f));
        meshPathMotor* path = getPathMotorManager()->addMotor(std::make_unique<meshPathMotor>());
        // Two keyed path points, at 0 and 10, so the path member carries more than an empty motor.
        path->setPathPoint(0, glm::vec2(0.f, 1.f));
        path->setPathPoint(10, glm::vec2(2.f, 3.f));
        auto guide = std::make_unique<meshGuideVideo>("movie.mp4");
        // Four handle points forming a square 4 units wide around the origin.
        guide->getHandlePoints() = {b2Vec2(-2.f, -2.f), b2Vec2(-2.f, 2.f), b2Vec2(2.f, 2.f), b2Vec2(2.f, -2.f)};
        guide->setTimeScale(0.5f);
        getGuideMotorManager()->addGuide(std::move(guide), true);
        // The force-field manager is installed before the motor is added so getUniqueName draws
        // its name from this manager.
        setForceFieldMotorManager(new forceFieldMotorManager());
        auto field = std::make_unique<forceFieldDirectionMotor>();
        field->setName(getForceFieldMotorManager()->getUniqueName());
        getForceFieldMotorManager()->addMotor(std::move(field));
        // Installing these managers makes their members appear in the written document; a fresh
        // document, as the first test lists, has none of them.
        setDeformMotorManager(new meshDeformMotorManager());
        setUVMotorManager(new meshUVMotorManager());
        setOpacityMotorManager(new meshOpacityMotorManager());
        // A name other than the default character.png, so the round trip shows the filename is
        // really read back.
        setCharacterImageFilename("body.png");
    }

    // Returns the top-level member names in document order; EXPECT_TRUE is used because gtest's
    // ASSERT macros need a void function.
    static std::vector<std::string> memberNames(const std::string& text)
    {
        baseNode node(1, "");
        EXPECT_TRUE(node.readFromString(text));
        std::vector<std::string> names;
        for (const auto& m : node.getDocument().GetObject()) names.emplace_back(m.name.GetString());
        return names;
    }
};

// Where two texts first differ, with some context: documents are too long to print whole.
std::string firstDifference(const std::string& a, const std::string& b)
{
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    // Example: a first difference at index 100 gives from = 40, so each line shows 60 characters
    // before the difference and 100 after; a difference within the first 60 characters shows from
    // the start.
    const size_t from = i < 60 ? 0 : i - 60;
    return "at " + std::to_string(i) + ":\n  " + a.substr(from, 160) + "\n  " + b.substr(from, 160);
}

// The document text with the value at the JSON pointer (which must exist)
// replaced by the given JSON.
std::string withValue(const std::string& text, const char* pointer, const char* json)
{
    baseNode node(1, "");
    EXPECT_TRUE(node.readFromString(text));
    rapidjson::Document& doc = node.getDocument();
    // EXPECT rather than ASSERT, so a missing pointer is reported while Set still runs and creates
    // the value.
    EXPECT_NE(rapidjson::Pointer(pointer).Get(doc), nullptr) << pointer;
    rapidjson::Document replacement;
    replacement.Parse(json);
    // The Value constructor taking an allocator deep-copies the parsed replacement into doc's
    // allocator, which is needed because replacement is freed when this function returns.
    rapidjson::Pointer(pointer).Set(doc, rapidjson::Value(replacement, doc.GetAllocator()));
    return node.getJsonString();
}

bool contains(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

} // namespace

TEST_F(characterDocument, FreshDocumentHoldsTheHeaderThenMembersInKeyOrder)
{
    const std::string text = docfixture::writeStateText();
    const std::vector<std::string> names = memberNames(text);
    // After the five header members the rest follow in byte order of their names, which puts
    // soundMotorManager.default last, as lowercase sorts after uppercase.
    const std::vector<std::string> expected{"name",
                                            "type",
                                            "comments",
                                            "version",
                                            "character_img_base_filename",
                                            "AnchorHolder",
                                            "AnimCaptureManager",
                                            "AnimClips",
                                            "LayerMotorManager.default",
                                            "MeshGuideMotorManager",
                                            "MeshPathMotorManager",
                                            "PoseCaptureManager",
                                            "WarpMotorManager.default",
                                            "soundMotorManager.default"};
    EXPECT_EQ(names, expected);
    // rfind with position 0 can only match at the start, so comparing with 0 is a starts-with test
    // on the exact header bytes.
    EXPECT_EQ(text.rfind("{\"name\":\"root\",\"type\":\"root\",\"comments\":\"None\",\"version\":1,"
                         "\"character_img_base_filename\":\"character.png\",",
                         0),
              0u);
}

TEST_F(characterDocument, EmptyBoneManagerWritesNoBoneMember)
{
    // No bone motors, so the bone manager is empty and writes no member, while grid, rig, deform
    // and opacity members still appear.
    docfixture::fillState(4, 1, 2, 2, 0, 0, 0);
    setDeformMotorManager(new meshDeformMotorManager());
    setOpacityMotorManager(new meshOpacityMotorManager());
    getOpacityMotorManager()->setName("walk"); // the member follows the manager's own name
    const std::vector<std::string> names = memberNames(docfixture::writeStateText());
    EXPECT_FALSE(contains(names, "BonesMotorManager.default"));
    EXPECT_TRUE(contains(names, "MeshGrid"));
    EXPECT_TRUE(contains(names, "MeshBoneComposition"));
    EXPECT_TRUE(contains(names, "DeformMotorManager.default"));
    EXPECT_TRUE(contains(names, "OpacityMotorManager.walk"));
}

TEST_F(characterDocument, WriteReadWriteIsByteIdentical)
{
    // The richest state, so every member kind takes part in the byte comparison.
    fillRichState();
    const std::string first = docfixture::writeStateText();
    ASSERT_FALSE(first.empty());

    // As a project is loaded: the document-wide lists, then the document.
    resetDocumentState();
    vxtest::TempDir dir;
    const std::string path = dir.file("character.qdf");
    ASSERT_TRUE(vxtest::writeFile(path, first));
    ASSERT_TRUE(loadAnimClips(path));
    ASSERT_TRUE(loadPoseCaptures(path));
    ASSERT_TRUE(loadAnimCaptures(path));
    ASSERT_TRUE(loadAnchorPoints(path));
    ASSERT_TRUE(readText(first, "default"));
    const std::string second = docfixture::writeStateText();
    // EXPECT_TRUE on == rather than EXPECT_EQ, so a failure prints only the short excerpt from
    // firstDifference instead of two whole documents.
    EXPECT_TRUE(second == first) << firstDifference(first, second);

    // Through the document text as well: a rewrite from the kept text.
    setDocumentText(second);
    const std::string third = docfixture::writeStateText();
    EXPECT_TRUE(third == first) << firstDifference(first, third);
    EXPECT_EQ(getCharacterImageFilename(), "body.png");
    EXPECT_EQ(getDocumentComment(), "None");
    ASSERT_EQ(getGuideMotorManager()->getGuides().size(), 1u);
    // The only guide added was a meshGuideVideo, so the cast holds and the 0.5 time scale must
    // survive both round trips.
    EXPECT_FLOAT_EQ(static_cast<meshGuideVideo*>(getGuideMotorManager()->getGuides()[0])->getTimeScale(), 0.5f);
    // The four bone motors made by fillState are all read back.
    EXPECT_EQ(getBonesMotorManager()->getMotors().size(), 4u);
}

TEST_F(characterDocument, OtherClipsMembersSurviveAWrite)
{
    docfixture::fillState(4, 1, 2, 2, 2, 1, 3);
    // A member of another clip, walk, which the current clip default does not own.
    const std::string otherMember = "\"DeformMotorManager.walk\":{\"name\":\"x\",\"type\":\"meshDeformMotorManager\"}";
    std::string text = docfixture::writeStateText();
    // The written text ends with the root's closing brace, so inserting before the last character
    // appends the member to the root object.
    text.insert(text.size() - 1, "," + otherMember);
    setDocumentText(text);

    const std::string rewritten = docfixture::writeStateText();
    // A write keeps other clips' members from the kept document text while rewriting the current
    // clip's own.
    EXPECT_NE(rewritten.find(otherMember), std::string::npos);
    EXPECT_NE(rewritten.find("\"BonesMotorManager.default\""), std::string::npos);
}

TEST_F(characterDocument, RemovingTheLastBoneMotorDropsItsMember)
{
    // One bone motor, so removing it leaves the manager empty.
    docfixture::fillState(4, 1, 2, 2, 1, 1, 3);
    setDocumentText(docfixture::writeStateText());
    ASSERT_NE(getDocumentText().find("\"BonesMotorManager.default\""), std::string::npos);

    meshBonesMotorManager* manager = getBonesMotorManager();
    manager->removeMotor(manager->getMotors()[0].get());
    const std::string text = docfixture::writeStateText();
    // Although the kept text held the member, an empty bone manager drops it on the next write.
    EXPECT_EQ(text.find("BonesMotorManager.default"), std::string::npos);
}

TEST_F(characterDocument, LightWriteKeepsTheCopiedMeshAndRig)
{
    docfixture::fillState(4, 2, 2, 3, 1, 1, 3);
    const std::string full = docfixture::writeStateText();
    // The state's rig changes; a light write must not carry the change.
    getBoneComposition()->getTriPackages()[0]->setName("renamed");
    // The same comment as writeStateText uses, so only the rig could differ between the two texts.
    baseNode node(1, "None");
    ASSERT_TRUE(node.readFromString(full));
    // With the second argument true, the grid and rig members come from the node's own document,
    // so the renamed package must not appear.
    ASSERT_TRUE(writeDocument(node, true));
    const std::string light = node.getJsonString();
    EXPECT_EQ(light.find("renamed"), std::string::npos);
    EXPECT_NE(light.find("\"MeshBoneComposition\""), std::string::npos);
    EXPECT_NE(light.find("\"MeshGrid\""), std::string::npos);
}

TEST_F(characterDocument, NonFiniteNumbersAreWrittenAsZeroWithAWarning)
{
    docfixture::fillState(4, 1, 2, 2, 1, 1, 2);
    auto* curve = static_cast<bezierPathSplineInterpolator*>(
        getBonesMotorManager()->getMotors()[0]->getInterpolator("channel_0"));
    // A NaN in the first point of the first motor's channel_0 curve.
    curve->getPoints()[0].y = std::nanf("");
    vxtest::StdoutCapture out;
    const std::string text = docfixture::writeStateText();
    EXPECT_FALSE(text.empty());
    EXPECT_NE(out.text().find("Warning"), std::string::npos);
    // The curve starts at time 0 and its NaN value is written as 0.0, so both arrays begin with
    // 0.0.
    EXPECT_NE(text.find("\"channel_0\":{\"times\":[0.0,"), std::string::npos);
    EXPECT_NE(text.find("\"values\":[0.0,"), std::string::npos);
    // The text written after the replacement reads back without error.
    EXPECT_TRUE(readText(text, "default"));
}

TEST_F(characterDocument, ReadingStartsFromAnEmptyDocument)
{
    docfixture::fillState(4, 1, 2, 2, 1, 1, 2);
    setDeformMotorManager(new meshDeformMotorManager());
    getPathMotorManager()->addMotor(std::make_unique<meshPathMotor>());
    setSelectedPathMotor(getPathMotorManager()->getMotors()[0]);
    // Selection state is set so the read below can be seen to clear it.
    getSelectedBones() = getBoneComposition()->getAllBones();

    vxtest::StdoutCapture out;
    // A document holding only a comment, read for clip walk.
    ASSERT_TRUE(readText("{\"comments\":\"c\"}", "walk"));
    out.text();
    EXPECT_EQ(getTextureMeshGrid(), nullptr);
    EXPECT_EQ(getBoneComposition(), nullptr);
    EXPECT_TRUE(getSelectedBones().empty());
    EXPECT_EQ(getSelectedPathMotor(), nullptr);
    EXPECT_EQ(getDocumentComment(), "c");
    // With no filename member, the read falls back to the default name.
    EXPECT_EQ(getCharacterImageFilename(), "character.png");
    // Every clip manager exists, empty and named after the clip.
    ASSERT_NE(getBonesMotorManager(), nullptr);
    EXPECT_TRUE(getBonesMotorManager()->getMotors().empty());
    docfixture::expectClipManagersNamed("walk");
    // Even an empty read leaves the sound manager with one motor.
    EXPECT_EQ(getSoundMotorManager()->getMotors().size(), 1u);
    EXPECT_TRUE(getPathMotorManager()->getMotors().empty());
    // The new bone manager is linked to the state's own path and force-field managers.
    EXPECT_EQ(getBonesMotorManager()->getPathMotorManager(), getPathMotorManager());
    EXPECT_EQ(getBonesMotorManager()->getForceFieldMotorManager(), getForceFieldMotorManager());
}

TEST_F(characterDocument, BoneMotorsWithoutARigAreSkipped)
{
    docfixture::fillState(4, 1, 2, 2, 2, 1, 2);
    std::string text = docfixture::writeStateText();
    baseNode node(1, "");
    ASSERT_TRUE(node.readFromString(text));
    // Bone motors name bones of the rig, so without MeshBoneComposition they cannot be bound.
    node.getDocument().RemoveMember("MeshBoneComposition");
    vxtest::StdoutCapture out;
    // The read still succeeds; only the bone motors are dropped, with a message.
    ASSERT_TRUE(readDocument(node, "default"));
    EXPECT_TRUE(out.contains("needs a rig"));
    EXPECT_TRUE(getBonesMotorManager()->getMotors().empty());
}

TEST_F(characterDocument, BadDocumentsAreRefusedAndLeaveTheStateUnchanged)
{
    fillRichState();
    const std::string good = docfixture::writeStateText();
    // Later writes start from this kept text, so comparing them with good shows whether a refused
    // read changed anything.
    setDocumentText(good);

    std::string cyclic = good;
    {
        // Make the root the child of its last descendant.
        const std::string lastChildren = "\"children\":[]}}";
        // find takes the first empty children list; pointing it at id 1, which makeBoneTree gives
        // the root, makes the bone tree contain a cycle.
        const size_t at = cyclic.find(lastChildren);
        ASSERT_NE(at, std::string::npos);
        cyclic.replace(at, lastChildren.size(), "\"children\":[1]}}");
    }
    // Each case pairs a bad text with a substring its error message must contain.
    const struct {
        const char* what;
        std::string text;
        const char* error;
    } cases[] = {
        {"array root", "[1,2,3]", "not a JSON object"},
        {"number root", "42", "not a JSON object"},
        {"wrong-kind grid", "{\"MeshGrid\":5}", "member MeshGrid is not an object"},
        {"wrong-kind clip member", "{\"WarpMotorManager.default\":[]}", "is not an object"},
        {"wrong-kind sound member", "{\"soundMotorManager.default\":\"x\"}", "is not an object"},
        {"cyclic rig", cyclic, "MeshBoneComposition"},
        // Values of the wrong kind deep inside a member would read as
        // defaults (an empty grid, no motors, triangles pointing past their
        // points) and the next save would write those over the member.
        {"grid resolution a string", withValue(good, "/MeshGrid/res_x", "\"six\""),
         "member MeshGrid: res_x (readInt) has the wrong type"},
        {"grid resolution a fraction", withValue(good, "/MeshGrid/res_y", "2.5"), "res_y (readInt) has the wrong type"},
        {"bone motors an array", withValue(good, "/BonesMotorManager.default/motors", "[1,2]"),
         "member BonesMotorManager.default: motors is not an object"},
        {"bone motor a number", withValue(good, "/BonesMotorManager.default/motors/motor_1", "5"),
         "motor motor_1 is not an object"},
        {"bone motor name a number", withValue(good, "/BonesMotorManager.default/motors/motor_2/name", "7"),
         "member BonesMotorManager.default: name (readString) has the wrong type"},
        {"warp motors a string", withValue(good, "/WarpMotorManager.default/motors", "\"none\""),
         "member WarpMotorManager.default: motors is not an object"},
        {"triangle past the points", withValue(good, "/MeshBoneComposition/tri_packages/0/tri_indices", "[0,1,1000000]"),
         "tri_index 1000000 outside its"},
        {"negative triangle corner", withValue(good, "/MeshBoneComposition/tri_packages/1/tri_indices", "[0,1,-5]"),
         "tri_index -5 outside its"},
        {"part of a triangle", withValue(good, "/MeshBoneComposition/tri_packages/2/tri_indices", "[0,1]"),
         "has 2 tri_indices, not whole triangles"},
        {"triangle corner a string", withValue(good, "/MeshBoneComposition/tri_packages/0/tri_indices", "[0,1,\"2\"]"),
         "tri_indices (readIntArray) has the wrong type"},
        {"package scale a bool", withValue(good, "/MeshBoneComposition/tri_packages/0/scale_x", "true"),
         "scale_x (readFloat) has the wrong type"},
    };
    // Each bad text must fail, report its error, print ERROR! and leave a fresh write
    // byte-identical to good.
    for (const auto& c : cases) {
        std::string error;
        vxtest::StdoutCapture out;
        EXPECT_FALSE(readText(c.text, "default", &error)) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
        EXPECT_TRUE(out.contains("ERROR!")) << c.what;
        out.text();
        const std::string after = docfixture::writeStateText();
        EXPECT_TRUE(after == good) << c.what << " " << firstDifference(good, after);
    }
}

// A value of the wrong kind inside a document-wide list would read as a
// default and be saved so: the list is refused and stays as it was.
TEST_F(characterDocument, WrongKindsInADocumentWideListRefuseThatList)
{
    fillRichState();
    vxtest::TempDir dir;
    // The default anchor's point becomes a string, which cannot be read as a vector.
    ASSERT_TRUE(vxtest::writeFile(dir.file("anchors.qdf"),
                                  withValue(docfixture::writeStateText(), "/AnchorHolder/anchors/0/point", "\"here\"")));
    vxtest::StdoutCapture out;
    EXPECT_FALSE(loadAnchorPoints(dir.file("anchors.qdf")));
    EXPECT_TRUE(out.contains("member AnchorHolder: point (readGlmVec2) has the wrong type")) << out.text();
    // The refused list keeps the anchor set by fillRichState, at (1.5, -2).
    ASSERT_NE(getAnchorPointHolder().findAnchorPoint("default"), nullptr);
    EXPECT_EQ(getAnchorPointHolder().findAnchorPoint("default")->point, glm::vec2(1.5f, -2.f));
}

TEST_F(characterDocument, CorruptOrTruncatedFilesLoadNothing)
{
    fillRichState();
    const std::string good = docfixture::writeStateText();
    vxtest::TempDir dir;
    const std::string truncated = dir.file("truncated.qdf");
    // Half the text, which cuts the JSON off mid-document.
    vxtest::writeFile(truncated, good.substr(0, good.size() / 2));
    const std::string garbage = dir.file("garbage.qdf");
    // The length argument keeps all 15 bytes; the char-pointer constructor alone would stop at the
    // leading zero byte.
    vxtest::writeFile(garbage, std::string("\x00\xff{{\"AnimClips\"", 15));
    const std::string wrongKind = dir.file("wrong.qdf");
    // Each document-wide member is of the wrong JSON kind.
    vxtest::writeFile(wrongKind, "{\"AnimClips\":3,\"PoseCaptureManager\":[],\"AnimCaptureManager\":1,\"AnchorHolder\":true}");
    const std::string deep = dir.file("deep.qdf");
    // Arrays nested 5000 deep.
    vxtest::writeFile(deep, std::string(5000, '[') + std::string(5000, ']'));

    // A missing file is tried too; it must fail the same way as the damaged ones.
    for (const std::string& path : {truncated, garbage, wrongKind, deep, dir.file("missing.qdf")}) {
        vxtest::StdoutCapture out;
        const bool loaded[] = {loadAnimClips(path), loadPoseCaptures(path), loadAnimCaptures(path),
                               loadAnchorPoints(path)};
        baseNode node(1, "");
        // readDocument runs only when the file parsed, so read is false for every case either way.
        const bool read = node.readFile(path) && readDocument(node, "default");
        out.text();
        for (bool each : loaded) EXPECT_FALSE(each) << path;
        EXPECT_FALSE(read) << path;
        const std::string after = docfixture::writeStateText();
        // No loader or read may change the state, so the write still matches good.
        EXPECT_TRUE(after == good) << path << " " << firstDifference(good, after);
    }
}

TEST_F(characterDocument, MemberReadersTakeOverOneMemberEach)
{
    fillRichState();
    // One pose capture, so loadPoseCaptures has something to bring back.
    getPoseCaptureManager().addCapture(meshAnimPoseCapture());
    vxtest::TempDir dir;
    const std::string path = dir.file("character.qdf");
    baseNode node(1, "None");
    // A full write, as writeStateText does, here kept in node to be saved as a file.
    ASSERT_TRUE(writeDocument(node, false));
    ASSERT_TRUE(node.writeFile(path));

    resetDocumentState();
    ASSERT_TRUE(loadAnimClips(path));
    // The clip present after the reset plus walk.
    ASSERT_EQ(getAnimClips().size(), 2u);
    EXPECT_EQ(getAnimClips()[1].name, "walk");
    ASSERT_TRUE(loadAnchorPoints(path));
    ASSERT_NE(getAnchorPointHolder().findAnchorPoint("default"), nullptr);
    ASSERT_TRUE(loadPoseCaptures(path));
    EXPECT_EQ(getPoseCaptureManager().getCaptures().size(), 1u);

    // A document without the members: clips and anchors stay, captures reset.
    const std::string bare = dir.file("bare.qdf");
    vxtest::writeFile(bare, "{\"name\":\"root\"}");
    ASSERT_TRUE(loadAnimClips(bare));
    ASSERT_TRUE(loadAnchorPoints(bare));
    ASSERT_TRUE(loadPoseCaptures(bare));
    // A document lacking AnimClips and AnchorHolder leaves both as they were, while a missing
    // PoseCaptureManager empties the captures.
    EXPECT_EQ(getAnimClips().size(), 2u);
    EXPECT_NE(getAnchorPointHolder().findAnchorPoint("default"), nullptr);
    EXPECT_TRUE(getPoseCaptureManager().getCaptures().empty());
}

TEST_F(characterDocument, CopyMemberIfPresentReplacesOrLeavesTheDestination)
{
    baseNode source(1, ""), destination(1, "");
    ASSERT_TRUE(source.readFromString("{\"MeshGrid\":{\"a\":[1,2]},\"x\":1}"));
    ASSERT_TRUE(destination.readFromString("{\"MeshGrid\":{\"b\":3},\"y\":2}"));
    rapidjson::Document& d = destination.getDocument();
    // Copies the source's MeshGrid over the destination's; the second call finds no
    // MeshBoneComposition in the source and leaves the destination as it is.
    copyMemberIfPresent(source.getDocument(), d, "MeshGrid", d.GetAllocator());
    copyMemberIfPresent(source.getDocument(), d, "MeshBoneComposition", d.GetAllocator());
    // The replaced MeshGrid now comes after y, so the copy removes the old member and appends the
    // source's value.
    EXPECT_EQ(destination.getJsonString(), "{\"y\":2,\"MeshGrid\":{\"a\":[1,2]}}");
}

TEST_F(characterDocument, RigTransferCombinesTheOtherRigWithThisMesh)
{
    vxtest::TempDir dir;
    // The other project: 7 bones, its own packages, a deform member on its
    // second clip (which this project does not have).
    docfixture::fillState(4, 2, 2, 7, 3, 1, 2);
    getAnimClips().emplace_back("jump", 0, 20);
    std::string otherText = docfixture::writeStateText();
    // Empty members of clip jump, which the project below does not have.
    otherText.insert(otherText.size() - 1, ",\"DeformMotorManager.jump\":{},\"UVMotorManager.jump\":{}");
    const std::string otherPath = dir.file("other.qdf");
    vxtest::writeFile(otherPath, otherText);

    // This project: 3 packages, 2 bones.
    docfixture::fillState(6, 3, 3, 2, 0, 0, 0);
    const std::string output = dir.file("combined.qdf");
    std::string error;
    ASSERT_TRUE(transferRigFromProject(otherPath, output, &error)) << error;
    EXPECT_EQ(getBoneComposition()->getTriPackages()[0]->getTagId(), 2); // this rig untouched

    baseNode combined(1, "");
    ASSERT_TRUE(combined.readFile(output));
    const std::string text = combined.getJsonString();
    // Members of a clip this project lacks are not carried into the combined document.
    EXPECT_EQ(text.find("DeformMotorManager.jump"), std::string::npos);
    EXPECT_EQ(text.find("UVMotorManager.jump"), std::string::npos);
    ASSERT_TRUE(readDocument(combined, "default"));
    // Seven bones and three motors come from the other project; three packages and the 6 x 6 grid
    // come from this one, each package weighted for all seven bones.
    EXPECT_EQ(getBoneComposition()->getBoneNames().size(), 7u);
    EXPECT_EQ(getBoneComposition()->getTriPackages().size(), 3u);
    EXPECT_EQ(getBoneComposition()->getTriPackages()[0]->getWeightMap().size(), 7u);
    EXPECT_EQ(getBonesMotorManager()->getMotors().size(), 3u);
    EXPECT_EQ(getTextureMeshGrid()->getResX(), 6);

    // A document without a mesh or rig is refused and nothing is written.
    const std::string bare = dir.file("bare.qdf");
    // A grid member holding nothing, and no rig.
    vxtest::writeFile(bare, "{\"MeshGrid\":{}}");
    vxtest::StdoutCapture out;
    EXPECT_FALSE(transferRigFromProject(bare, dir.file("none.qdf"), &error));
    EXPECT_NE(error.find("holds no mesh or rig"), std::string::npos);
    // The refused transfer writes no output file.
    EXPECT_FALSE(fileExists(dir.file("none.qdf")));
}
