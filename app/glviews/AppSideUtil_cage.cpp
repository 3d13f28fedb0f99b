// The cage around selected FK-driven bones in the animate view.
#include "app/glviews/AppSideUtil.h"

#include "app/glviews/BoneGizmos.h"

#include "EngineCore/document/meshBoneCage.h"
#include "EngineCore/game/basicGame.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "EngineCore/motors/bone/meshFKMotor.h"

#include <utility>

namespace AppSideUtil {

namespace {

// The bone's first motor is an FK motor.
bool drivenFirstByFK(const meshBonesMotorManager* motors, const meshBone* bone) {
    // Without a manager no bone counts as FK-driven, so buildForBones resets and checkMotors
    // resets any non-empty cage.
    if (motors == nullptr) {
        return false;
    }
    const std::vector<meshBonesMotor*> driving = motors->getMotorsWithBone(bone);
    // Only the first motor in the manager's list decides, so a bone whose FK motor comes second is
    // excluded.
    return !driving.empty() && dynamic_cast<meshFKMotor*>(driving.front()) != nullptr;
}

} // namespace

bonesCageBoundsController::bonesCageBoundsController(std::string gizmoNameIn, basicGame* gameIn)
    : gizmoName(std::move(gizmoNameIn)), game(gameIn) {}

boneCageRenderComponent* bonesCageBoundsController::gizmo() const {
    return game != nullptr ? dynamic_cast<boneCageRenderComponent*>(game->getDirectibleObject("ui", gizmoName))
                           : nullptr;
}

void bonesCageBoundsController::buildForBones(const std::vector<meshBone*>& bonesIn, meshBonesMotorManager* motors,
                                              float frame) {
    if (bonesIn.empty()) {
        reset();
        return;
    }
    bones.clear();
    for (meshBone* bone : bonesIn) {
        if (bone != nullptr && drivenFirstByFK(motors, bone)) {
            bones.push_back(bone);
        }
    }
    // Fewer than two FK-driven bones clear the controller. For example, three selected bones with
    // only one FK-driven among them give a reset.
    if (bones.size() < 2) {
        reset();
        return;
    }
    // The controller is shown with no cage yet, and until update builds one, a press in mouseDown
    // resets it.
    shown = true;
    dragging = false;
    // The next update builds the cage.
    builtFrame = frame - 1.f;
}

void bonesCageBoundsController::update(meshBonesMotorManager* motors, float frame) {
    // The cage is rebuilt only when the frame changes, so drags within one frame keep editing the
    // same cage points. The first update after buildForBones always builds, because builtFrame was
    // set one below the frame.
    if (!shown || frame == builtFrame) {
        return;
    }
    builtFrame = frame;
    // A fresh cage is built from the bones' current state and replaces the old one. The gizmo gets
    // a raw pointer while the shared_ptr here keeps it alive.
    cage = std::make_shared<meshBoneUtil::boneMeanValueCage>(bones, motors);
    if (boneCageRenderComponent* drawn = gizmo()) {
        drawn->setCage(cage.get());
        drawn->setShown(true);
    }
}

void bonesCageBoundsController::mouseDown(const glm::vec2& point) {
    boneCageRenderComponent* drawn = gizmo();
    if (drawn == nullptr || !shown) {
        return;
    }
    // A cage not built yet shows no nodes to hit: the press misses it.
    if (!cage || drawn->pickNode(point) < 0) {
        reset();
        return;
    }
    dragging = true;
}

void bonesCageBoundsController::mouseDragged(const glm::vec2& point, meshBone* root, renderPoseMeshEntity* posed,
                                             float frame) {
    boneCageRenderComponent* drawn = gizmo();
    if (drawn == nullptr || !cage || !shown || !dragging) {
        return;
    }
    const int node = drawn->getActiveNode();
    std::vector<glm::vec2>& pts = cage->getCagePts();
    // Nodes 0 to 3 are corners moved directly. Nodes 4 to 7 are edges whose two end corners come
    // from kCageEdgeEnds. A cage with fewer than four points is left alone.
    if (node < 0 || node > 7 || pts.size() < 4) {
        return;
    }
    if (node < 4) {
        pts[static_cast<size_t>(node)] = point;
    } else {
        // The edge's midpoint lands on the point.
        glm::vec2& a = pts[static_cast<size_t>(bonegizmo::kCageEdgeEnds[node - 4][0])];
        glm::vec2& b = pts[static_cast<size_t>(bonegizmo::kCageEdgeEnds[node - 4][1])];
        // For example, ends at (0,0) and (2,0) with the point at (1,1) give an offset of (0,1), so
        // both ends move up by 1.
        const glm::vec2 offset = point - (a + b) / 2.f;
        a += offset;
        b += offset;
    }
    // The moved cage points are turned into FK motor keys for the caged bones at the given frame.
    meshBoneUtil::keyFKMotorsToBonePoints(*cage, root, posed, frame);
}

void bonesCageBoundsController::mouseUp() {
    dragging = false;
    if (boneCageRenderComponent* drawn = gizmo()) {
        drawn->releaseNode();
    }
}

bool bonesCageBoundsController::checkMotors(meshBonesMotorManager* motors) {
    for (const meshBone* bone : bones) {
        // A single bone that is no longer FK-first drops the whole cage.
        if (!drivenFirstByFK(motors, bone)) {
            reset();
            return false;
        }
    }
    return true;
}

void bonesCageBoundsController::reset() {
    if (boneCageRenderComponent* drawn = gizmo()) {
        drawn->setShown(false);
        drawn->releaseNode();
        // The gizmo's cage pointer is cleared before cage.reset() frees the cage, so the gizmo is
        // not left pointing at it.
        drawn->setCage(nullptr);
    }
    shown = false;
    dragging = false;
    cage.reset();
    bones.clear();
}

} // namespace AppSideUtil
