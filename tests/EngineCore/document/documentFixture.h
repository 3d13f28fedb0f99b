#pragma once
// Small synthetic characters for the document tests and benchmark: a mesh
// grid, a rig of lattice packages and a bone tree, bone motors with keyed
// channels, all put into the document state.

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/animation/json/dataExSerialize.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/document/meshBoneComposition.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshGrid.h"
#include "EngineCore/mesh/meshTriPackage.h"
#include "EngineCore/motors/bone/meshBoneUtil_motors.h"
#include "EngineCore/motors/bone/forceFieldMotorManager.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "EngineCore/motors/bone/soundMotor.h"
#include "EngineCore/motors/deform/meshDeformMotorManager.h"
#include "EngineCore/motors/deform/meshLayerMotor.h"
#include "EngineCore/motors/deform/meshOpacityMotor.h"
#include "EngineCore/motors/deform/meshUVMotorManager.h"
#include "EngineCore/motors/deform/meshWarpMotorManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace docfixture {

// Every live motor manager of the state carries the clip's name.
inline void expectClipManagersNamed(const std::string& clip)
{
    using namespace EngineAppUtilities;
    EXPECT_EQ(getBonesMotorManager()->getName(), clip);
    EXPECT_EQ(getDeformMotorManager()->getName(), clip);
    EXPECT_EQ(getUVMotorManager()->getName(), clip);
    EXPECT_EQ(getOpacityMotorManager()->getName(), clip);
    EXPECT_EQ(getWarpMotorManager()->getName(), clip);
    EXPECT_EQ(getForceFieldMotorManager()->getName(), clip);
    EXPECT_EQ(getSoundMotorManager()->getName(), clip);
    EXPECT_EQ(getLayerMotorManager()->getName(), clip);
}

// An n x n lattice of points (two triangles a cell) of the given size.
inline meshTriPackage* makePackage(const std::string& name, int n, float size)
{
    std::vector<glm::vec2> pts;
    std::vector<int32_t> indices;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) pts.emplace_back(size * x / (n - 1), size * y / (n - 1));
    for (int y = 0; y + 1 < n; ++y) {
        for (int x = 0; x + 1 < n; ++x) {
            const int a = y * n + x;
            indices.insert(indices.end(), {a, a + 1, a + n, a + 1, a + n + 1, a + n});
        }
    }
    auto* package = new meshTriPackage(name, pts, indices, glm::vec2(1.f), true);
    package->computeFinalPts();
    return package;
}

// Bones "bone_0" ... with ids 1 ..., bone i under bone (i - 1) / 2.
inline meshBone* makeBoneTree(int count)
{
    std::vector<meshBone*> bones;
    for (int i = 0; i < count; ++i) {
        const glm::vec4 start(float(i), 0.f, 0.f, 1.f);
        const glm::vec4 end(float(i), 1.f, 0.f, 1.f);
        auto* bone = new meshBone("bone_" + std::to_string(i), start, end);
        bone->setTagId(i + 1);
        if (i > 0) bones[static_cast<size_t>((i - 1) / 2)]->addChild(bone);
        bones.push_back(bone);
    }
    if (bones.empty()) return nullptr;
    bones[0]->computeRestParentTransforms();
    return bones[0];
}

inline meshBoneComposition* makeRig(int packages, int latticeSide, int bones)
{
    auto* rig = new meshBoneComposition();
    for (int i = 0; i < packages; ++i) rig->addTriPackage(makePackage("region_" + std::to_string(i), latticeSide, 2.f));
    rig->setRootBone(makeBoneTree(bones));
    // The counters as a read leaves them (highest ids + 1), so the rig writes
    // the same bytes before and after a save and reload.
    rig->initTriTagIdCnter();
    rig->initBoneTagIdCnter();
    meshBoneUtil::ensureBoneWeights(rig);
    if (rig->getRootBone() && !rig->getTriPackages().empty()) {
        std::vector<meshTriPackage*> first{rig->getTriPackages().front()};
        meshBoneUtil::setBoneAffectedPackages(rig, rig->getRootBone(), first);
    }
    return rig;
}

// An FK motor per bone (cycling through the bones), each with `channels`
// extra curves of `keys` keys.
inline void addBoneMotors(meshBonesMotorManager& manager, meshBoneComposition& rig, int motors, int channels,
                          int keys)
{
    const std::vector<meshBone*> bones = rig.getAllBones();
    for (int m = 0; m < motors; ++m) {
        std::unique_ptr<meshBonesMotor> motor = meshBoneUtil::createBoneMotorByType("meshFKMotor");
        motor->addBones({bones[static_cast<size_t>(m) % bones.size()]});
        motor->setName("motor_" + std::to_string(m + 1));
        for (int c = 0; c < channels; ++c) {
            auto curve = std::make_unique<bezierPathSplineInterpolator>(0.f, 0.f);
            for (int k = 1; k < keys; ++k) curve->setKeyValue(float(k * 3), 0.25f * float((k * 7 + c + m) % 11));
            curve->rebuildFrameTable();
            motor->setInterpolator("channel_" + std::to_string(c), std::move(curve));
        }
        manager.addMotor(std::move(motor));
    }
}

// Replaces the state's grid, rig and bone motors of the current clip.
inline void fillState(int gridSide, int packages, int latticeSide, int bones, int motors, int channels, int keys)
{
    using namespace EngineAppUtilities;
    resetDocumentState();
    setTextureMeshGrid(new meshGrid(gridSide, gridSide));
    meshBoneComposition* rig = makeRig(packages, latticeSide, bones);
    setBoneComposition(rig);
    auto* manager = new meshBonesMotorManager();
    if (motors > 0) addBoneMotors(*manager, *rig, motors, channels, keys);
    setBonesMotorManager(manager);
}

// The document of the state as compact text (a full write).
inline std::string writeStateText(const std::string& comment = "None")
{
    dataExSerialize::baseNode node(1, comment);
    EngineAppUtilities::writeDocument(node, false);
    return node.getJsonString();
}

// A synthetic character of `clips` clips: each clip's bone motors are written
// into the document text in turn; the last clip stays current.
inline std::string makeMultiClipText(int gridSide, int packages, int latticeSide, int bones, int clips, int motors,
                                     int channels, int keys)
{
    using namespace EngineAppUtilities;
    fillState(gridSide, packages, latticeSide, bones, 0, 0, 0);
    std::vector<meshAnimClip>& list = getAnimClips();
    list.clear();
    for (int c = 0; c < clips; ++c) list.emplace_back("clip_" + std::to_string(c), 0, 100);
    std::string text;
    for (int c = 0; c < clips; ++c) {
        auto* manager = new meshBonesMotorManager();
        manager->setName("clip_" + std::to_string(c));
        addBoneMotors(*manager, *getBoneComposition(), motors, channels, keys);
        delete getBonesMotorManager();
        setBonesMotorManager(manager);
        text = writeStateText();
        setDocumentText(text);
    }
    return text;
}

} // namespace docfixture
