/*
 * Tests bone templates, which wrap a bone tree plus body-part tags, a caption and a description.
 * The tests cover writing to and reading from compact JSON files, refusing malformed or
 * duplicate-id files without changing the template, and fitting, mirroring and bounding-box
 * geometry. A local helper builds trees from world rest points and owns them. Any tree that a
 * successful read builds is handed to the test, which frees it. The body-part tests separate tags
 * placed on bone names from assignments that map other bone names onto those tags.
 */
#include "EngineCore/mesh/meshBoneTemplate.h"

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/mesh/meshBone.h"
#include "tests/support/jsonTestSupport.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Owns a bone tree built from world rest points, parents first.
struct boneTree {
    // Owns the whole tree through its root. The destructor frees the children first and then the
    // root, since deleteChildren leaves the root itself alive.
    meshBone* root = nullptr;

    ~boneTree()
    {
        if (root) {
            root->deleteChildren();
            delete root;
        }
    }

    meshBone* add(meshBone* parent, const std::string& name, glm::vec2 start, glm::vec2 end, int id)
    {
        // Child bones take their parent's rest world matrix so that their local rest points come
        // out relative to the parent. A root uses the identity matrix.
        meshBone* bone = new meshBone(name, glm::vec4(start, 0.f, 1.f), glm::vec4(end, 0.f, 1.f),
                                      parent ? parent->getRestWorldMat() : glm::mat4(1.f));
        bone->setTagId(id);
        if (parent) {
            parent->addChild(bone);
        } else {
            root = bone;
        }
        // Rest parent transforms are recomputed from the root after every add, so the tree stays
        // consistent however many bones follow.
        root->computeRestParentTransforms();
        return bone;
    }
};

// A 2 x 1 skeleton: root (0,0)-(2,0), arm (2,0)-(2,1), hand (2,1)-(1.5,1).
void buildSkeleton(boneTree& tree)
{
    meshBone* root = tree.add(nullptr, "root", {0.f, 0.f}, {2.f, 0.f}, 1);
    meshBone* arm = tree.add(root, "arm", {2.f, 0.f}, {2.f, 1.f}, 2);
    tree.add(arm, "hand", {2.f, 1.f}, {1.5f, 1.f}, 3);
}

// Compares only x and y within 1e-5, because the templates work in the plane.
void expectPt(const glm::vec4& p, float x, float y, const std::string& what)
{
    EXPECT_NEAR(p.x, x, 1e-5) << what;
    EXPECT_NEAR(p.y, y, 1e-5) << what;
}

} // namespace

TEST(meshBoneTemplate, FileRoundTripKeepsBonesTagsAndTexts)
{
    vxtest::TempDir dir;
    boneTree tree;
    buildSkeleton(tree);
    meshBoneTemplate out(tree.root);
    out.setBoneBodyPart("arm", "left arm");
    out.setBoneBodyPart("hand", "left hand");
    out.setCaption("Biped");
    out.setDescription("two \"arms\"");
    const std::string path = dir.file("biped.vlxRig");
    ASSERT_TRUE(out.writeToFile(path));

    const std::string text = vxtest::readFile(path);
    // The written file must be compact, with no newlines and no space after a colon.
    EXPECT_EQ(text.find('\n'), std::string::npos) << "compact";
    EXPECT_EQ(text.find("\": "), std::string::npos) << "compact";
    EXPECT_LT(text.find("\"all_bones\""), text.find("\"bone_body_map\""));
    EXPECT_LT(text.find("\"bone_body_map\""), text.find("\"caption\""));
    EXPECT_LT(text.find("\"caption\""), text.find("\"description\""));
    // Root (0,0)-(2,0) has identity rest, so its local end equals its world end, stored as four
    // numbers with w = 1.
    EXPECT_NE(text.find("\"localRestEndPt\":[2.0,0.0,0.0,1.0]"), std::string::npos) << text;

    meshBoneTemplate in;
    // This assignment exists before the read. It must be cleared, because reading empties all
    // assigned names.
    in.addBodyPart("L_Arm", "left arm");
    ASSERT_TRUE(in.readFromFile(path));
    // The tree the read built now belongs to the test. unique_ptr frees the root and
    // deleteChildren at the end frees the rest.
    std::unique_ptr<meshBone> readRoot(in.getRoot());
    ASSERT_TRUE(readRoot);
    EXPECT_EQ(readRoot->getAllBoneNames(), (std::vector<std::string>{"root", "arm", "hand"}));
    const auto pts = in.getBonePtsMap();
    expectPt(pts.at("root").second, 2.f, 0.f, "root end");
    expectPt(pts.at("arm").second, 2.f, 1.f, "arm end");
    expectPt(pts.at("hand").first, 2.f, 1.f, "hand start");
    expectPt(pts.at("hand").second, 1.5f, 1.f, "hand end");
    EXPECT_EQ(readRoot->getChildByName("hand")->getTagId(), 3);
    EXPECT_EQ(in.getBoneBodyPart("hand"), "left hand");
    EXPECT_EQ(in.getCaption(), "Biped");
    EXPECT_EQ(in.getDescription(), "two \"arms\"");
    EXPECT_EQ(in.getBodyPartValue("L_Arm"), "") << "a read empties the assigned names";
    readRoot->deleteChildren();
}

TEST(meshBoneTemplate, TemplateWithoutRootWritesNoBonesAndKeepsTheReadersRoot)
{
    vxtest::TempDir dir;
    meshBoneTemplate empty;
    empty.setCaption("nothing");
    ASSERT_TRUE(empty.writeToFile(dir.file("empty.vlxRig")));
    // With no root, the written file has no all_bones member at all.
    EXPECT_EQ(vxtest::readFile(dir.file("empty.vlxRig")).find("all_bones"), std::string::npos);

    boneTree tree;
    buildSkeleton(tree);
    meshBoneTemplate reader(tree.root);
    vxtest::StdoutCapture out;
    // Reading a file without bones succeeds with a warning, keeps the reader's existing root and
    // still takes the caption.
    ASSERT_TRUE(reader.readFromFile(dir.file("empty.vlxRig")));
    EXPECT_TRUE(out.contains("meshBoneTemplate::dataRead() - WARNING! No Bones Data!"));
    EXPECT_EQ(reader.getRoot(), tree.root);
    EXPECT_EQ(reader.getCaption(), "nothing");
}

TEST(meshBoneTemplate, BrokenFilesAreRefusedAndChangeNothing)
{
    vxtest::TempDir dir;
    // Shared bone members for the cases below. Each case adds its own id and children list.
    const std::string bone = R"("name":"b","restParentMat":[],"localRestStartPt":[0,0],"localRestEndPt":[1,0])";
    struct Case {
        std::string what;
        std::string text; // empty: no file at all
        std::string message;
    } cases[] = {
        {"missing file", "", "Cannot read"},
        {"truncated", R"({"all_bones":{"1":{"name":"root","id":1,"chil)", "is not JSON"},
        {"not an object", "[1,2]", "does not hold a JSON object"},
        {"all_bones not an object", R"({"all_bones":[1]})", "all_bones is not an object"},
        {"bone not an object", R"({"all_bones":{"1":7}})", "is not an object"},
        {"cycle", "{\"all_bones\":{\"1\":{" + bone + R"(,"id":1,"children":[2]},"2":{)" + bone +
                      R"(,"id":2,"children":[1]}}})",
         "cycle"},
        {"cycle below a root", "{\"all_bones\":{\"1\":{" + bone + R"(,"id":1,"children":[]},"2":{)" + bone +
                                   R"(,"id":2,"children":[3]},"3":{)" + bone + R"(,"id":3,"children":[2]}}})",
         "cycle"},
        {"self child", "{\"all_bones\":{\"1\":{" + bone + R"(,"id":1,"children":[1]}}})", "cycle"},
        {"missing child", "{\"all_bones\":{\"1\":{" + bone + R"(,"id":1,"children":[9]}}})", "missing child 9"},
        {"child twice", "{\"all_bones\":{\"1\":{" + bone + R"(,"id":1,"children":[2,2]},"2":{)" + bone +
                            R"(,"id":2,"children":[]}}})",
         "listed as a child twice"},
        {"id twice", "{\"all_bones\":{\"1\":{" + bone + R"(,"id":1,"children":[]},"2":{)" + bone +
                         R"(,"id":1,"children":[]}}})",
         "Two bones have the id 1"},
        {"two roots", "{\"all_bones\":{\"1\":{" + bone + R"(,"id":1,"children":[]},"2":{)" + bone +
                          R"(,"id":2,"children":[]}}})",
         "several trees"},
    };
    // For every case the read must fail, print ERROR! with the case's message, and leave the root,
    // caption, bone tag and body-part assignment exactly as set up here.
    for (const auto& c : cases) {
        boneTree tree;
        buildSkeleton(tree);
        meshBoneTemplate reader(tree.root);
        reader.setCaption("kept");
        reader.setBoneBodyPart("arm", "kept part");
        reader.addBodyPart("L_Arm", "kept part");
        const std::string path = dir.file(c.what + ".vlxRig");
        // An empty text stands for the missing-file case, so no file is written for it.
        if (!c.text.empty()) {
            ASSERT_TRUE(vxtest::writeFile(path, c.text));
        }
        vxtest::StdoutCapture out;
        EXPECT_FALSE(reader.readFromFile(path)) << c.what;
        const std::string printed = out.text();
        EXPECT_NE(printed.find("ERROR!"), std::string::npos) << c.what;
        EXPECT_NE(printed.find(c.message), std::string::npos) << c.what << ": " << printed;
        EXPECT_EQ(reader.getRoot(), tree.root) << c.what;
        EXPECT_EQ(reader.getCaption(), "kept") << c.what;
        EXPECT_EQ(reader.getBoneBodyPart("arm"), "kept part") << c.what;
        EXPECT_EQ(reader.getBodyPartValue("L_Arm"), "kept part") << c.what;
    }
}

TEST(meshBoneTemplate, BonesSharingAnIdAreNotWritten)
{
    vxtest::TempDir dir;
    boneTree tree;
    buildSkeleton(tree);
    // Retagging hand from 3 to 2 gives arm and hand the same id.
    tree.root->getChildByName("hand")->setTagId(2);
    meshBoneTemplate out(tree.root);
    vxtest::StdoutCapture capture;
    // Writing fails, prints which id is shared and creates no file.
    EXPECT_FALSE(out.writeToFile(dir.file("dup.vlxRig")));
    EXPECT_TRUE(capture.contains("share the id 2"));
    EXPECT_FALSE(fileExists(dir.file("dup.vlxRig")));
}

TEST(meshBoneTemplate, FittingA2x1SkeletonInto4x4ScalesBy2And4)
{
    boneTree tree;
    buildSkeleton(tree);
    meshBoneTemplate tmpl(tree.root);
    // The skeleton spans (0,0)-(2,1), so x is scaled by 4/2 = 2 and y by 4/1 = 4 about the centre
    // (1,0.5), which moves to (2,2). For example, hand end (1.5,1) becomes ((1.5-1)×2+2,
    // (1-0.5)×4+2) = (3,4).
    tmpl.fitToBox(0.f, 0.f, 4.f, 4.f);
    // Box (0,0)-(2,1) about (1,0.5) onto (0,0)-(4,4) about (2,2).
    const auto pts = tmpl.getBonePtsMap();
    expectPt(pts.at("root").first, 0.f, 0.f, "root start");
    expectPt(pts.at("root").second, 4.f, 0.f, "root end");
    expectPt(pts.at("arm").second, 4.f, 4.f, "arm end");
    expectPt(pts.at("hand").second, 3.f, 4.f, "hand end");
    const auto box = tmpl.getBoundingBox();
    expectPt(glm::vec4(box.first, 0.f, 1.f), 0.f, 0.f, "box min");
    expectPt(glm::vec4(box.second, 0.f, 1.f), 4.f, 4.f, "box max");
}

TEST(meshBoneTemplate, FlatSkeletonIsMovedNotBlownUp)
{
    boneTree tree;
    tree.add(nullptr, "root", {0.f, 1.f}, {2.f, 1.f}, 1);
    meshBoneTemplate tmpl(tree.root);
    // The bone has zero height. x is scaled by 4/2 = 2 into 10..14, while y is only moved to the
    // box centre 11 instead of being divided by zero.
    tmpl.fitToBox(10.f, 10.f, 14.f, 12.f);
    const auto pts = tmpl.getBonePtsMap();
    expectPt(pts.at("root").first, 10.f, 11.f, "start");
    expectPt(pts.at("root").second, 14.f, 11.f, "end");

    meshBoneTemplate none;
    // Fitting and mirroring a template with no root leave its bounding box at zero.
    none.fitToBox(0.f, 0.f, 1.f, 1.f);
    none.mirrorHorizontally();
    EXPECT_EQ(none.getBoundingBox().second, glm::vec2(0.f));
}

TEST(meshBoneTemplate, MirroringTwiceRestoresTheBones)
{
    boneTree tree;
    buildSkeleton(tree);
    meshBoneTemplate tmpl(tree.root);
    const auto before = tmpl.getBonePtsMap();
    // Mirroring is about the vertical centre line of the 0..2 box, x = 1. Root start (0,0) becomes
    // (2,0), and hand end (1.5,1) becomes (0.5,1).
    tmpl.mirrorHorizontally();
    const auto mirrored = tmpl.getBonePtsMap();
    expectPt(mirrored.at("root").first, 2.f, 0.f, "mirrored root start");
    expectPt(mirrored.at("hand").second, 0.5f, 1.f, "mirrored hand end");
    tmpl.mirrorHorizontally();
    for (const auto& [name, pts] : tmpl.getBonePtsMap()) {
        expectPt(pts.first, before.at(name).first.x, before.at(name).first.y, name + " start");
        expectPt(pts.second, before.at(name).second.x, before.at(name).second.y, name + " end");
    }
}

TEST(meshBoneTemplate, BodyPartTagsAndAssignments)
{
    meshBoneTemplate tmpl;
    tmpl.setBoneBodyPart("upper_arm_L", "arm");
    tmpl.setBoneBodyPart("fore_arm_L", "arm");
    tmpl.setBoneBodyPart("head", "head");
    tmpl.setBoneBodyPart("tail", "tail");
    // Bones tagged "arm" come back in name order, and three distinct parts are in use.
    EXPECT_EQ(tmpl.getBonesWithBodyPart("arm"), (std::vector<std::string>{"fore_arm_L", "upper_arm_L"}));
    EXPECT_EQ(tmpl.getUsedBodyParts().size(), 3u);

    // Renaming fails when the new name already tags a bone, and then no tag changes.
    EXPECT_FALSE(tmpl.renameBodyPart("arm", "head")) << "head already tags a bone";
    EXPECT_EQ(tmpl.getBoneBodyPart("upper_arm_L"), "arm");
    EXPECT_TRUE(tmpl.renameBodyPart("arm", "limb"));
    EXPECT_EQ(tmpl.getBoneBodyPart("fore_arm_L"), "limb");
    // Renaming a part that no bone uses still succeeds.
    EXPECT_TRUE(tmpl.renameBodyPart("wing", "fin")) << "no bone used the old part";

    tmpl.addBodyPart("Bone_7", "limb");
    tmpl.addBodyPart("Bone_3", "limb");
    // A second assignment for Bone_7 is ignored, because the first one stays.
    tmpl.addBodyPart("Bone_7", "head");
    EXPECT_EQ(tmpl.getBodyPartValue("Bone_7"), "limb") << "the first assignment stays";
    tmpl.addBodyPart("Skull", "head");
    const auto pairs = tmpl.getBodyPartBones();
    ASSERT_EQ(pairs.size(), 4u);
    // Keys are tagged bone names. upper_arm_L is tagged "limb", so it lists the names assigned to
    // "limb", sorted.
    EXPECT_EQ(pairs.at("upper_arm_L"), (std::vector<std::string>{"Bone_3", "Bone_7"}));
    EXPECT_EQ(pairs.at("head"), (std::vector<std::string>{"Skull"}));
    EXPECT_TRUE(pairs.at("tail").empty());

    // removeBodyPart returns how many assignments it removed, so a repeat call gives 0.
    EXPECT_EQ(tmpl.removeBodyPart("Skull"), 1u);
    EXPECT_EQ(tmpl.removeBodyPart("Skull"), 0u);
    tmpl.removeBodyPartAssignments("limb");
    EXPECT_EQ(tmpl.getBodyPartValue("Bone_3"), "");
    tmpl.removeBodyPartFromBones("limb");
    EXPECT_EQ(tmpl.getBoneBodyPart("upper_arm_L"), "");
    tmpl.removeBoneBodyPart("head");
    // After the limb tags are cleared and head is removed, only the tail tag is still in use.
    EXPECT_EQ(tmpl.getUsedBodyParts(), (std::unordered_set<std::string>{"tail"}));
}

TEST(meshBoneTemplate, HostileJsonIsReadSafelyOrRefused)
{
    vxtest::TempDir dir;
    const std::string bone = R"("name":"b","restParentMat":[],"localRestEndPt":[1,0],"id":1,"children":[])";
    for (const auto& [what, text] : vxtest::hostileJsonTexts()) {
        // Each hostile text is tried both as the whole file and as the value of localRestStartPt
        // inside a single valid bone.
        for (const std::string& file : {text, "{\"all_bones\":{\"1\":{" + bone + ",\"localRestStartPt\":" + text + "}}}"}) {
            boneTree tree;
            buildSkeleton(tree);
            meshBoneTemplate reader(tree.root);
            ASSERT_TRUE(vxtest::writeFile(dir.file("t.vlxRig"), file));
            vxtest::StdoutCapture out;
            // A refused read must print ERROR! and keep the reader's root. An accepted read that
            // built a new root hands that tree to the test to free.
            if (!reader.readFromFile(dir.file("t.vlxRig"))) {
                const std::string printed = out.text();
                EXPECT_NE(printed.find("ERROR!"), std::string::npos) << what;
                EXPECT_EQ(reader.getRoot(), tree.root) << what;
            } else if (reader.getRoot() != tree.root) {
                // a read tree belongs to the template's holder
                std::unique_ptr<meshBone> readRoot(reader.getRoot());
                readRoot->deleteChildren();
            }
        }
    }
}
