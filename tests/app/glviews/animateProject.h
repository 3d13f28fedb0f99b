#pragma once
// The project the animate-view tests open: a 128 x 128 image with one
// opaque orange rectangle (one region), a rig of two bones up its middle
// (the lower half weighted to the root, the upper half to the tip bone) and
// one clip "default" of frames 0 to 280 whose FK motor turns the tip bone from
// 30 degrees at frame 0 to 120 degrees at frame 20.

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/document/meshBoneComposition.h"
#include "EngineCore/document/projectFiles.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshGrid.h"
#include "EngineCore/mesh/meshGridEntity.h"
#include "EngineCore/mesh/meshTriPackage.h"
#include "EngineCore/motors/bone/meshBoneUtil_motors.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "platform/image/appleImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace animateproject {

constexpr int kRangeEnd = 280;

inline bool writeCharacterImage(const std::string& path) {
    std::vector<unsigned char> pixels(128 * 128 * 4, 0);
    for (int y = 8; y < 120; ++y) {
        for (int x = 44; x < 84; ++x) {
            unsigned char* p = &pixels[static_cast<size_t>((y * 128 + x) * 4)];
            p[0] = 240;
            p[1] = 120;
            p[2] = 20;
            p[3] = 255;
        }
    }
    return writeApplePNG(path, pixels.data(), 128, 128);
}

// Fills the document state with the character (a new project in folder) and
// saves it there. False when a step fails.
inline bool makeAnimateProject(const std::string& folder, const std::string& scratchImage) {
    using namespace EngineAppUtilities;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!writeCharacterImage(scratchImage) || !createProject(folder, scratchImage)) {
        return false;
    }
    meshGrid* grid = getTextureMeshGrid();
    if (grid == nullptr || grid->getEntities().size() != 1) {
        return false;
    }
    std::unique_ptr<meshTriPackage> package = grid->getEntities().front().buildTriPackage(*grid, true);
    // Placed as the rig mode places a region: about 7 x 18 world units, so
    // the character fills much of the view's 30-unit camera.
    package->setScale(20.f, 20.f);
    package->computeFinalPts();
    const std::pair<glm::vec2, glm::vec2> box = package->getBoundingBox();
    const float midX = (box.first.x + box.second.x) / 2.f;
    const float midY = (box.first.y + box.second.y) / 2.f;
    const float restMidY = (package->getPtsBoundingBox().first.y + package->getPtsBoundingBox().second.y) / 2.f;
    auto* root = new meshBone("root", glm::vec4(midX, box.first.y, 0.f, 1.f), glm::vec4(midX, midY, 0.f, 1.f));
    root->setTagId(1);
    // The tip's local points are taken in the root's rest frame, so that frame
    // must exist before the tip is made.
    root->computeRestParentTransforms();
    auto* tip = new meshBone("tip", glm::vec4(midX, midY, 0.f, 1.f), glm::vec4(midX, box.second.y, 0.f, 1.f),
                             root->getRestWorldMat());
    tip->setTagId(2);
    root->addChild(tip);
    root->computeRestParentTransforms();

    meshBoneComposition* rig = getBoneComposition();
    rig->setRootBone(root);
    meshTriPackage* added = package.release();
    rig->addTriPackage(added);
    rig->initTriTagIdCnter();
    rig->initBoneTagIdCnter();
    meshBoneUtil::ensureBoneWeights(rig);
    std::vector<float>& rootWeights = added->getWeights("root");
    std::vector<float>& tipWeights = added->getWeights("tip");
    const std::vector<glm::vec2>& pts = added->getPts();
    for (size_t i = 0; i < pts.size(); ++i) {
        const bool upper = pts[i].y > restMidY;
        rootWeights[i] = upper ? 0.f : 1.f;
        tipWeights[i] = upper ? 1.f : 0.f;
    }

    auto* motors = new meshBonesMotorManager();
    motors->setName(getCurrentClipName());
    std::unique_ptr<meshBonesMotor> turn = meshBoneUtil::createBoneMotorByType("meshFKMotor");
    turn->addBones({tip});
    turn->setName("motor_1");
    auto angle = std::make_unique<bezierPathSplineInterpolator>(0.f, 30.f);
    angle->setKeyValue(20.f, 120.f);
    angle->rebuildFrameTable();
    turn->setInterpolator("angle", std::move(angle));
    motors->addMotor(std::move(turn));
    setBonesMotorManager(motors);
    setPlaybackRange(0, kRangeEnd);
    storePlaybackRangeInClip();
    setDocumentModified(true);
    return saveProject(folder);
}

} // namespace animateproject
