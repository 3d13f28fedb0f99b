/*
 * Tests exportFbxScene with a small rig held in memory. The rig has two regions and three bones,
 * and it is written as binary and as ASCII FBX. The output is read back through Assimp and also by
 * searching the ASCII text. fbxRig owns the bone tree and the composition. It builds each clip by
 * turning the root bone frame by frame and baking every frame into a meshBoneCacheManager, then
 * forwards all of it to exportFbxScene. makeTexture supplies the PNG for the material, and
 * findNode searches Assimp's node tree by name. The last test calls the fbxExportMath helpers
 * directly.
 */
#include "EngineCore/export/fbxSceneExport.h"

#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "platform/image/appleImage.h"
#include "tests/support/testSupport.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

// Two quads (points 0-3 and 4-7) under a three-bone chain root -> arm -> hand.
// root and arm carry weights; hand carries none.
struct fbxRig {
    // The twelve indices make four triangles, two for each quad.
    std::vector<uint32_t> indices{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    // There are eight points of x, y and z. The second quad spans x from 10 to 20.
    std::vector<float> rest{0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 10, 0, 10, 0, 0, 20, 0, 0, 20, 10, 0, 10, 10, 0};
    // Each point has one u, v pair. The first quad maps to the left half of the texture and the
    // second quad to the right half.
    std::vector<float> uvs{0, 0, 0.5f, 0, 0.5f, 1, 0, 1, 0.5f, 0, 1, 0, 1, 1, 0.5f, 1};
    meshBone* root;
    meshRenderBoneComposition composition;

    explicit fbxRig(bool weighted = true)
    {
        root = new meshBone("root", {0, 0, 0, 1}, {10, 0, 0, 1});
        auto* arm = new meshBone("arm", {10, 0, 0, 1}, {10, 10, 0, 1});
        auto* hand = new meshBone("hand", {10, 10, 0, 1}, {20, 10, 0, 1});
        root->addChild(arm);
        arm->addChild(hand);
        composition.setRootBone(root);
        composition.initBonesMap();
        auto* a = new meshRenderRegion(indices.data(), rest.data(), uvs.data(), 0, 3, 0, 5);
        auto* b = new meshRenderRegion(indices.data(), rest.data(), uvs.data(), 4, 7, 6, 11);
        a->setName("body");
        b->setName("limb");
        if (weighted) {
            // One weight per region point. In body, points 0 and 1 go to root, point 2 is split
            // 0.5/0.5 and point 3 goes to arm. All four points of limb go to arm.
            a->getWeights()["root"] = {1, 1, 0.5f, 0};
            a->getWeights()["arm"] = {0, 0, 0.5f, 1};
            b->getWeights()["arm"] = {1, 1, 1, 1};
        }
        composition.addRegion(a);
        composition.addRegion(b);
        composition.initRegionsMap();
    }
    ~fbxRig()
    {
        root->deleteChildren();
        delete root;
    }

    // A clip whose root turns to the given angles (degrees), one per frame.
    meshBoneExportPacket clip(const std::string& name, const std::vector<float>& rootDegrees)
    {
        meshBoneCacheManager cache;
        // The cache spans frames 0 to count - 1. An empty angle list would give an end frame of
        // -1.
        cache.init(0, int32_t(rootDegrees.size()) - 1);
        for (size_t f = 0; f < rootDegrees.size(); ++f) {
            const float a = glm::radians(rootDegrees[f]);
            root->setWorldStartPt({0, 0, 0, 1});
            // The root keeps its length of 10 and points along the angle. For example, 90 degrees
            // puts its end at about (0, 10).
            root->setWorldEndPt({10 * std::cos(a), 10 * std::sin(a), 0, 1});
            // Children are reset to their rest world positions on every frame, so only the root
            // moves. The child != root check skips the root if the list includes it.
            for (meshBone* child : root->getAllChildren())
                if (child != root) {
                    child->setWorldStartPt(child->getWorldRestStartPt());
                    child->setWorldEndPt(child->getWorldRestEndPt());
                }
            cache.makeCacheAtTime(int32_t(f), composition.getBonesMap());
        }
        return meshBoneExportPacket(cache, {}, {}, {}, name, 0, int32_t(rootDegrees.size()) - 1);
    }

    bool write(const std::vector<meshBoneExportPacket>& packets, const std::string& texture, const std::string& path,
               bool ascii, bool flip = false)
    {
        // 8 is the point count of rest. Going by the ASCII test, 0.5 is the depth step between
        // regions and 2 is the x/y scale.
        return exportFbxScene(packets, composition, int32_t(indices.size()), 8, indices.data(), rest.data(), 0.5f,
                              2.f, uvs.data(), flip, texture, path, ascii);
    }
};

std::string makeTexture(const vxtest::TempDir& dir)
{
    // These are 4 x 4 RGBA pixels with every byte at 255, which is opaque white.
    std::vector<unsigned char> px(4 * 4 * 4, 255);
    const std::string path = dir.file("character.png");
    writeApplePNG(path, px.data(), 4, 4);
    return path;
}

const aiNode* findNode(const aiNode* n, const std::string& name)
{
    // The search is depth first and returns the first match in pre-order.
    if (name == n->mName.C_Str())
        return n;
    for (unsigned i = 0; i < n->mNumChildren; ++i)
        if (const aiNode* hit = findNode(n->mChildren[i], name))
            return hit;
    return nullptr;
}

} // namespace

TEST(fbxSceneExport, SceneOpensInAssimpInBothEncodings)
{
    vxtest::TempDir dir;
    const std::string texture = makeTexture(dir);
    for (bool ascii : {false, true}) {
        SCOPED_TRACE(ascii ? "ascii" : "binary");
        fbxRig rig;
        // The angles 350, 10 and 20 wrap past 0/360 between the first and second keys.
        const std::vector<meshBoneExportPacket> packets{rig.clip("walk", {350, 10, 20}), rig.clip("idle", {0})};
        const std::string path = dir.file(ascii ? "a.fbx" : "b.fbx");
        ASSERT_TRUE(rig.write(packets, texture, path, ascii));

        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(path, 0);
        ASSERT_NE(scene, nullptr) << importer.GetErrorString();
        ASSERT_EQ(scene->mNumMeshes, 1u);
        const aiMesh* mesh = scene->mMeshes[0];
        EXPECT_EQ(mesh->mNumFaces, 4u);
        EXPECT_TRUE(mesh->HasTextureCoords(0));
        EXPECT_TRUE(mesh->HasTextureCoords(1));
        EXPECT_TRUE(mesh->HasTextureCoords(2));
        // Only root and arm carry weights, so hand yields no mesh bone even though it remains a
        // node.
        ASSERT_EQ(mesh->mNumBones, 2u);
        std::map<std::string, float> weightSums;
        for (unsigned b = 0; b < mesh->mNumBones; ++b)
            for (unsigned w = 0; w < mesh->mBones[b]->mNumWeights; ++w)
                weightSums[mesh->mBones[b]->mName.C_Str()] += mesh->mBones[b]->mWeights[w].mWeight;
        // the importer splits points per triangle corner: each weight counts once
        // per corner of the point (points 0, 2, 4 and 6 are corners of two triangles)
        EXPECT_FLOAT_EQ(weightSums["root"], 2 * 1 + 1 + 2 * 0.5f);
        // arm: point 2 gives 0.5 x 2, point 3 gives 1, limb points 4 and 6 give 2 each, and points
        // 5 and 7 give 1 each, for a total of 8.
        EXPECT_FLOAT_EQ(weightSums["arm"], 2 * 0.5f + 1 + 2 + 1 + 2 + 1);

        ASSERT_EQ(scene->mNumMaterials, 1u);
        aiString texPath;
        ASSERT_EQ(scene->mMaterials[0]->GetTexture(aiTextureType_DIFFUSE, 0, &texPath), aiReturn_SUCCESS);
        EXPECT_NE(std::string(texPath.C_Str()).find("character.png"), std::string::npos);

        const aiNode* root = findNode(scene->mRootNode, "root");
        ASSERT_NE(root, nullptr);
        const aiNode* arm = findNode(root, "arm");
        ASSERT_NE(arm, nullptr);
        EXPECT_NE(findNode(arm, "hand"), nullptr);

        ASSERT_EQ(scene->mNumAnimations, 2u);
        std::set<std::string> names{scene->mAnimations[0]->mName.C_Str(), scene->mAnimations[1]->mName.C_Str()};
        // Assimp may keep the AnimStack:: prefix, so either name form is accepted.
        EXPECT_TRUE(names.count("walk") || names.count("AnimStack::walk")) << *names.begin();
    }
}

TEST(fbxSceneExport, AsciiKeysUnwrapAnglesAndDepthFollowsRegions)
{
    vxtest::TempDir dir;
    fbxRig rig;
    const std::string path = dir.file("scene.fbx");
    ASSERT_TRUE(rig.write({rig.clip("walk", {350, 10, 20}), rig.clip("still", {0})}, makeTexture(dir), path, true));
    const std::string text = vxtest::readFile(path);
    // 10 and 20 follow 350 by whole turns and become 370 and 380, so the keys never jump back
    // across 0.
    EXPECT_NE(text.find("a: 350,370,380"), std::string::npos);
    // a 0-degree direction is keyed 360; the rest rotation keeps 0
    EXPECT_NE(text.find("KeyValueFloat: *1 {\n\t\t\ta: 360"), std::string::npos);
    // second region's points sit one depth step (0.5) back; x and y are scaled by 2
    EXPECT_NE(text.find("Vertices: *24 {\n\t\t\ta: 0,0,0,20,0,0,20,20,0,0,20,0,20,0,0.5,40,0,0.5"), std::string::npos);
    EXPECT_NE(text.find("\"Pose::meshNode\", \"BindPose\""), std::string::npos);
    EXPECT_NE(text.find("\"Material::plain\""), std::string::npos);
    EXPECT_NE(text.find("\"AnimLayer::Base Layer\""), std::string::npos);
}

TEST(fbxSceneExport, FlippedWindingSwapsCorners)
{
    vxtest::TempDir dir;
    fbxRig rig;
    const std::string path = dir.file("flip.fbx");
    ASSERT_TRUE(rig.write({}, makeTexture(dir), path, true, true));
    // The flipped triangle 0, 1, 2 is written as 0, 2, 1. FBX stores a polygon's last index as its
    // bitwise complement, so ~1 = -2.
    EXPECT_NE(vxtest::readFile(path).find("PolygonVertexIndex: *12 {\n\t\t\ta: 0,2,-2,0,3,-3,4,6,-6,4,7,-7"),
              std::string::npos);
}

TEST(fbxSceneExport, UnweightedCharacterHasNoBonesAndNoBindPose)
{
    vxtest::TempDir dir;
    fbxRig rig(false);
    const std::string path = dir.file("plain.fbx");
    ASSERT_TRUE(rig.write({rig.clip("idle", {0, 0})}, makeTexture(dir), path, true));
    // With no weights, no bind pose is written, and Assimp finds no bones.
    EXPECT_EQ(vxtest::readFile(path).find("BindPose"), std::string::npos);
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, 0);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    EXPECT_EQ(scene->mMeshes[0]->mNumBones, 0u);
}

TEST(fbxSceneExport, UnwritableFileIsReported)
{
    vxtest::TempDir dir;
    fbxRig rig;
    vxtest::StdoutCapture out;
    // The missing folder makes the write fail, and the message printed to stdout must name
    // exportFbxScene.
    EXPECT_FALSE(rig.write({}, makeTexture(dir), dir.file("no/such/folder/x.fbx"), false));
    EXPECT_TRUE(out.contains("exportFbxScene"));
}

TEST(fbxSceneExport, KeyAngleRules)
{
    using fbxExportMath::unwrapKeyAngle;
    // With no previous key, 0 maps to 360 and -90 to 270.
    EXPECT_DOUBLE_EQ(unwrapKeyAngle(0.0, false, 0), 360.0);
    EXPECT_DOUBLE_EQ(unwrapKeyAngle(-90.0, false, 0), 270.0);
    // With a previous key, the angle moves by whole turns to the value nearest it. So 10 after 350
    // becomes 370, and 350 after 10 becomes -10.
    EXPECT_DOUBLE_EQ(unwrapKeyAngle(10.0, true, 350.0), 370.0);
    EXPECT_DOUBLE_EQ(unwrapKeyAngle(350.0, true, 10.0), -10.0);
    EXPECT_DOUBLE_EQ(fbxExportMath::directionDegrees(-1.f, 0.f), 180.0);
    // FBX time counts 46186158000 ticks per second, so frame 30 at 30 frames a second is exactly
    // one second.
    EXPECT_EQ(fbxExportMath::frameToTicks(30), 46186158000LL);
}
