/*
 * Tests meshBoneComposition: the state of a new rig, its tag id counters, and a full write and
 * read through the document serializer. writeRig and readRig move a rig to and from JSON text, and
 * rigWithBones builds bone trees by hand for the malformed cases. Comparing the text written
 * before and after a failed read shows that a refused read leaves the rig as it was. The
 * meshBoneUtil helpers are also covered: draw order moves, topmost bones, linking packages to
 * bones, weight refresh, and remeshing from a grid.
 */
#include "EngineCore/document/meshBoneComposition.h"

#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshGrid.h"
#include "EngineCore/mesh/meshGridEntity.h"
#include "EngineCore/mesh/meshTriPackage.h"
#include "tests/EngineCore/document/documentFixture.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

using namespace dataExSerialize;

namespace {

// The rig's object as written by the document.
std::string writeRig(meshBoneComposition& rig)
{
    // The written text also serves as a snapshot of the rig, so two rigs, or one rig before and
    // after a read, compare as strings.
    baseNode node(1, "None");
    node.addNode("MeshBoneComposition", &rig);
    node.prepareWrite(false, {});
    node.writeNodes();
    return node.getJsonString();
}

// Reads the "MeshBoneComposition" member of a document text into the rig.
bool readRig(meshBoneComposition& rig, const std::string& text, std::string* error = nullptr)
{
    baseNode node(1, "");
    // A parse failure fails the test, but the read below still runs on whatever the node holds.
    EXPECT_TRUE(node.readFromString(text));
    // dataReadChecked returns false on malformed input and writes the reason into error when one
    // is passed.
    return rig.dataReadChecked(node.getDocument(), node.getDocument()["MeshBoneComposition"], error);
}

// A rig member holding the given "all_bones" entries (id, children).
std::string rigWithBones(const std::vector<std::pair<int, std::string>>& bones)
{
    // Each bone rests from (0,0,0,1) to (1,0,0,1), and children is pasted in as raw JSON, so {1,
    // "[2]"} yields "1":{"name":"b1","id":1,...,"children":[2]}.
    std::string all;
    for (const auto& [id, children] : bones) {
        if (!all.empty()) all += ",";
        all += "\"" + std::to_string(id) + "\":{\"name\":\"b" + std::to_string(id) + "\",\"id\":" +
               std::to_string(id) + ",\"localRestStartPt\":[0,0,0,1],\"localRestEndPt\":[1,0,0,1],\"children\":" +
               children + "}";
    }
    return "{\"MeshBoneComposition\":{\"all_bones\":{" + all + "}}}";
}

struct rigHolder {
    // Keeps the fixture's rig in an ownedBoneComposition for as long as the test runs.
    ownedBoneComposition rig;
    explicit rigHolder(meshBoneComposition* r) : rig(r) {}
};

} // namespace

TEST(meshBoneComposition, NewRigHasNoContentAndCountersAtOne)
{
    meshBoneComposition rig;
    EXPECT_TRUE(rig.getTriPackages().empty());
    EXPECT_EQ(rig.getRootBone(), nullptr);
    // peek shows 1, then get hands out 2.
    EXPECT_EQ(rig.peekTriTagIdCnter(), 1);
    EXPECT_EQ(rig.peekBoneTagIdCnter(), 1);
    EXPECT_EQ(rig.getTriTagIdCnter(), 2);
    EXPECT_TRUE(rig.getBoneNames().empty());
}

TEST(meshBoneComposition, CounterBelowThePackageCountHandsOutNoId)
{
    rigHolder h(docfixture::makeRig(3, 2, 0));
    h.rig->getTriPackages()[0]->setTagId(-5);
    h.rig->getTriPackages()[1]->setTagId(-6);
    h.rig->getTriPackages()[2]->setTagId(-7);
    h.rig->initTriTagIdCnter(); // highest id is negative: counter 1, below 3 packages
    vxtest::StdoutCapture out;
    // A counter below the package count makes get return -1 and print the fatal message.
    EXPECT_EQ(h.rig->getTriTagIdCnter(), -1);
    EXPECT_TRUE(out.contains("FATAL ERROR! tri_tag_id_cnter not initialized!"));
}

TEST(meshBoneComposition, WritesAndReadsBackItsPackagesBonesAndMap)
{
    rigHolder h(docfixture::makeRig(3, 3, 5));
    const std::string text = writeRig(*h.rig);

    meshBoneComposition read;
    ASSERT_TRUE(readRig(read, text));
    EXPECT_EQ(read.getBoneNames(), h.rig->getBoneNames());
    ASSERT_EQ(read.getTriPackages().size(), 3u);
    EXPECT_EQ(read.getTriPackages()[2]->getName(), "region_2");
    EXPECT_EQ(read.getBoneWeightPackagesMap(), h.rig->getBoneWeightPackagesMap());
    EXPECT_EQ(read.getAllBones()[3]->getParent()->getName(), "bone_1");
    // Writing the rig that was read gives text identical to the source, so nothing is lost in the
    // round trip.
    EXPECT_EQ(writeRig(read), text);
    read.clearTriPackages(true);
    read.deleteBones();
}

TEST(meshBoneComposition, StoredCountersAreRecomputedOnRead)
{
    rigHolder h(docfixture::makeRig(2, 2, 4)); // package ids 2, 3; bone ids 1 .. 4
    std::string text = writeRig(*h.rig);
    // Each counter's stored value, up to the next ',' or '}', is set to 0. The read should still
    // rebuild them from the content: highest package id 3 gives 4, and highest bone id 4 gives 5.
    for (const char* key : {"\"tri_tag_id_cnter\":", "\"bone_tag_id_cnter\":"}) {
        const size_t at = text.find(key) + std::string(key).size();
        text.replace(at, text.find_first_of(",}", at) - at, "0");
    }
    meshBoneComposition read;
    ASSERT_TRUE(readRig(read, text));
    EXPECT_EQ(read.peekTriTagIdCnter(), 4);
    EXPECT_EQ(read.peekBoneTagIdCnter(), 5);
    read.clearTriPackages(true);
    read.deleteBones();
}

TEST(meshBoneComposition, RigWithoutBonesIsWrittenWithoutAllBones)
{
    rigHolder h(docfixture::makeRig(1, 2, 0));
    const std::string text = writeRig(*h.rig);
    // A rig with no bones writes no all_bones key and reads back with a null root.
    EXPECT_EQ(text.find("all_bones"), std::string::npos);
    meshBoneComposition read;
    ASSERT_TRUE(readRig(read, text));
    EXPECT_EQ(read.getRootBone(), nullptr);
    read.clearTriPackages(true);
}

TEST(meshBoneComposition, MalformedRigsAreRefusedAndLeaveTheRigAsItWas)
{
    // Each case pairs a malformed rig with a piece of the expected error. For example, 1 to 2 to 3
    // to 2 has a root but reaches bone 2 twice, so it is reported as "twice" rather than "cycle".
    const struct {
        const char* what;
        std::string text;
        const char* error;
    } cases[] = {
        {"cycle", rigWithBones({{1, "[2]"}, {2, "[1]"}}), "cycle"},
        {"cycle below a root", rigWithBones({{1, "[2]"}, {2, "[3]"}, {3, "[2]"}}), "twice"},
        {"missing child", rigWithBones({{1, "[7]"}}), "missing child 7"},
        {"child of two parents", rigWithBones({{1, "[3]"}, {2, "[3]"}, {3, "[]"}}), "twice"},
        {"child listed twice", rigWithBones({{1, "[2,2]"}, {2, "[]"}}), "twice"},
        {"two roots", rigWithBones({{1, "[]"}, {2, "[]"}}), "several trees"},
        {"duplicate id", "{\"MeshBoneComposition\":{\"all_bones\":{\"1\":{\"id\":4,\"children\":[]},"
                         "\"2\":{\"id\":4,\"children\":[]}}}}",
         "two bones have the id 4"},
        {"packages not an array", "{\"MeshBoneComposition\":{\"tri_packages\":{}}}", "not an array"},
        {"package not an object", "{\"MeshBoneComposition\":{\"tri_packages\":[3]}}", "not an object"},
        {"bones not an object", "{\"MeshBoneComposition\":{\"all_bones\":[]}}", "not an object"},
        {"map not an object", "{\"MeshBoneComposition\":{\"bone_weight_packages_map\":7}}", "not an object"},
        {"rig not an object", "{\"MeshBoneComposition\":\"rig\"}", "not a JSON object"},
    };
    // Each case starts from a fresh rig of 2 packages and 3 bones. The refused read must fill
    // error, print the dataRead error and leave the written text unchanged.
    for (const auto& c : cases) {
        rigHolder h(docfixture::makeRig(2, 2, 3));
        const std::string before = writeRig(*h.rig);
        std::string error;
        vxtest::StdoutCapture out;
        EXPECT_FALSE(readRig(*h.rig, c.text, &error)) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
        EXPECT_TRUE(out.contains("meshBoneComposition::dataRead() - ERROR!")) << c.what;
        EXPECT_EQ(writeRig(*h.rig), before) << c.what;
    }
}

TEST(meshBoneComposition, OverlyDeepBoneChainIsRefused)
{
    std::vector<std::pair<int, std::string>> chain;
    // A chain of 1001 bones, each the only child of the one before, is one level past the 1000
    // limit, so the read is refused and no root is set.
    for (int i = 1; i <= 1001; ++i) chain.emplace_back(i, i < 1001 ? "[" + std::to_string(i + 1) + "]" : "[]");
    meshBoneComposition rig;
    std::string error;
    vxtest::StdoutCapture out;
    EXPECT_FALSE(readRig(rig, rigWithBones(chain), &error));
    EXPECT_NE(error.find("deeper than 1000"), std::string::npos) << error;
    EXPECT_EQ(rig.getRootBone(), nullptr);
}

TEST(meshBoneComposition, MovesPackagesWithinTheDrawOrder)
{
    rigHolder h(docfixture::makeRig(3, 2, 0));
    auto& list = h.rig->getTriPackages();
    meshTriPackage* first = list[0];
    meshTriPackage* last = list[2];
    // true moves toward index 0 and false toward the end, so the first package can't go up and the
    // last can't go down. The first package moved down lands at index 1, and a package not in the
    // rig is refused.
    EXPECT_FALSE(h.rig->moveTriPackage(first, true));
    EXPECT_FALSE(h.rig->moveTriPackage(last, false));
    EXPECT_EQ(list[0], first);
    EXPECT_TRUE(h.rig->moveTriPackage(first, false));
    EXPECT_EQ(list[1], first);
    meshTriPackage stranger;
    EXPECT_FALSE(h.rig->moveTriPackage(&stranger, true));
}

TEST(meshBoneComposition, TopmostBonesAreThoseWithoutTheirParentInTheList)
{
    rigHolder h(docfixture::makeRig(0, 2, 7)); // 0 -> 1, 2; 1 -> 3, 4; 2 -> 5, 6
    auto byName = [&](const std::string& name) { return h.rig->getRootBone()->getChildByName(name); };
    // The result keeps the list's order, so bone_0 comes before bone_5.
    const std::vector<meshBone*> list{byName("bone_3"), byName("bone_1"), byName("bone_0"), byName("bone_5")};
    // bone_3's parent (bone_1) is listed; bone_5's grandparent (bone_0) is, its parent is not.
    EXPECT_EQ(meshBoneUtil::getTopmostBones(list), (std::vector<meshBone*>{byName("bone_0"), byName("bone_5")}));
}

TEST(meshBoneComposition, BoneAffectedPackages)
{
    rigHolder h(docfixture::makeRig(3, 2, 2));
    meshBone* bone = h.rig->getAllBones()[1];
    auto& packages = h.rig->getTriPackages();
    // Gives every package a weight of 0.5 on this bone at every point, so all three count as
    // affected.
    for (meshTriPackage* p : packages) p->getWeights(bone->getName()).assign(p->getPts().size(), 0.5f);

    EXPECT_EQ(meshBoneUtil::getBoneAffectedPackages(h.rig.get(), bone), packages);
    // An explicit list is kept in its given order, 2 then 0. Package 1 is left out, so its weights
    // for the bone become zero, while package 0 keeps 0.5.
    meshBoneUtil::setBoneAffectedPackages(h.rig.get(), bone, {packages[2], packages[0]});
    EXPECT_EQ(meshBoneUtil::getBoneAffectedPackages(h.rig.get(), bone),
              (std::vector<meshTriPackage*>{packages[2], packages[0]}));
    EXPECT_EQ(packages[1]->getWeights(bone->getName()), std::vector<float>(4, 0.f));
    EXPECT_EQ(packages[0]->getWeights(bone->getName()), std::vector<float>(4, 0.5f));
    EXPECT_EQ(meshBoneUtil::collectBoneAffectedPackages(h.rig.get())[bone],
              (std::vector<std::string>{"region_2", "region_0"}));

    // An empty list makes get report every package again.
    meshBoneUtil::setBoneAffectedPackages(h.rig.get(), bone, {});
    EXPECT_EQ(meshBoneUtil::getBoneAffectedPackages(h.rig.get(), bone), packages);

    EXPECT_EQ(meshBoneUtil::findTriPackage(h.rig.get(), "region_1"), packages[1]);
    EXPECT_EQ(meshBoneUtil::findTriPackage(h.rig.get(), "nowhere"), nullptr);
    // refreshWeights empties the map and zeroes the weights. The counts come from 3 packages with
    // 4 points and 6 indices each, giving 12 and 18.
    h.rig->refreshWeights();
    EXPECT_TRUE(h.rig->getBoneWeightPackagesMap().empty());
    EXPECT_EQ(packages[0]->getWeights(bone->getName()), std::vector<float>(4, 0.f));
    EXPECT_EQ(h.rig->getNumPoints(), 12);
    EXPECT_EQ(h.rig->getNumIndices(), 18);
}

TEST(meshBoneComposition, RemeshKeepsThePlacedSizeAndZeroesWeights)
{
    // All tris are active in the 5 by 5 grid, and the package takes the first entity's name so the
    // remesh finds that region.
    meshGrid grid(5, 5);
    for (meshGridTri& tri : grid.getTris()) tri.active = true;
    grid.generateEntities();
    ASSERT_FALSE(grid.getEntities().empty());
    const std::string name = grid.getEntities()[0].getName();

    rigHolder h(docfixture::makeRig(0, 2, 2));
    meshTriPackage* package = docfixture::makePackage(name, 3, 2.f);
    h.rig->addTriPackage(package);
    const int32_t tagId = package->getTagId();
    package->setTranslate(glm::vec2(3.f, -1.f));
    package->setAngle(0.5f);
    package->setScale(2.f, 3.f);
    package->computeFinalPts();
    // Gives the package one weight entry per bone, which is why the map holds 2 entries after the
    // remesh.
    meshBoneUtil::ensureBoneWeights(h.rig.get());
    package->getWeights("bone_0").assign(package->getPts().size(), 1.f);
    // The size of the bounding box after placing; the remesh must give the new 25-point mesh the
    // same size.
    const glm::vec2 placed = package->getBoundingBox().second - package->getBoundingBox().first;

    meshBoneUtil::remeshAllTriPackages(h.rig.get(), &grid);

    EXPECT_EQ(package->getPts().size(), 25u);
    EXPECT_EQ(package->getTagId(), tagId);
    EXPECT_EQ(package->getName(), name);
    EXPECT_EQ(package->getTranslate(), glm::vec2(3.f, -1.f));
    EXPECT_FLOAT_EQ(package->getAngle(), 0.5f);
    const glm::vec2 after = package->getBoundingBox().second - package->getBoundingBox().first;
    EXPECT_NEAR(after.x, placed.x, 1e-4f);
    EXPECT_NEAR(after.y, placed.y, 1e-4f);
    ASSERT_EQ(package->getWeightMap().size(), 2u);
    for (const auto& entry : package->getWeightMap()) EXPECT_EQ(entry.second, std::vector<float>(25, 0.f));

    // Without a region of that name nothing changes.
    package->setName("no_region");
    const auto pts = package->getPts();
    meshBoneUtil::remeshTriPackage(h.rig.get(), &grid, "no_region");
    EXPECT_EQ(package->getPts(), pts);
}
