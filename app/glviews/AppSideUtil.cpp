/*
 * Implements the rubber-band bone selection, the per-motor-type bone visibility map and a
 * process-wide cache of the current clip's incomplete motors. The band controller writes its
 * result straight into the document's selected-bone list. The class controller keeps each motor
 * type's bones beside a shown flag, and the two maps are rebuilt together. The cache lives in
 * function-local statics that refreshIncompleteMotorCache refills wholesale and the getters read.
 */
#include "app/glviews/AppSideUtil.h"

#include "app/glviews/BoneGizmos.h"

#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/game/basicGame.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/motors/bone/meshBonesMotor.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"

#include <algorithm>
#include <utility>

namespace AppSideUtil {

// ---- bonesSelectBoundsController -------------------------------------------------------

bonesSelectBoundsController::bonesSelectBoundsController(std::string gizmoNameIn, basicGame* gameIn)
    : gizmoName(std::move(gizmoNameIn)), game(gameIn) {}

boneBoundsDraw* bonesSelectBoundsController::gizmo() const {
    // A missing game, or an object of another type, gives null.
    return game != nullptr ? dynamic_cast<boneBoundsDraw*>(game->getDirectibleObject("ui", gizmoName)) : nullptr;
}

void bonesSelectBoundsController::beginSelection(const glm::vec2& point) {
    if (boneBoundsDraw* band = gizmo()) {
        band->beginBox(point);
        band->setShown(true);
        selecting = true;
    }
}

void bonesSelectBoundsController::dragSelection(const glm::vec2& point, const std::vector<boneRenderComponent*>& renders,
                                                const std::vector<meshBone*>& bones) {
    boneBoundsDraw* band = gizmo();
    if (band == nullptr) {
        return;
    }
    band->dragBox(point);
    // The band recomputes which bones lie inside it, and the selection is rebuilt from scratch on
    // every drag, so bones that leave the band drop out.
    band->collectBones(bones);
    const std::vector<meshBone*>& inside = band->getBones();
    std::vector<meshBone*>& selected = EngineAppUtilities::getSelectedBones();
    selected.clear();
    for (boneRenderComponent* render : renders) {
        render->setSelected(false);
    }
    for (boneRenderComponent* render : renders) {
        meshBone* bone = render->getBone();
        if (std::find(inside.begin(), inside.end(), bone) != inside.end() &&
            EngineAppUtilities::isItemVisible("animateBones", bone->getName())) {
            render->setSelected(true);
            selected.push_back(bone);
        }
    }
}

void bonesSelectBoundsController::endSelection() {
    selecting = false;
    if (boneBoundsDraw* band = gizmo()) {
        band->setShown(false);
    }
}

// ---- boneMotorClassController ----------------------------------------------------------

void boneMotorClassController::rebuildClassMap(const meshBonesMotorManager* motors) {
    // Visibility is rebuilt along with the map, so earlier hide flags are lost and every type
    // starts shown. A null manager leaves both maps empty.
    class_map = motors != nullptr ? motors->getBonesByMotorType() : decltype(class_map){};
    class_visible_map.clear();
    for (const auto& entry : class_map) {
        class_visible_map[entry.first] = true;
    }
}

void boneMotorClassController::setAllClassesVisible(bool flag) {
    for (auto& entry : class_visible_map) {
        entry.second = flag;
    }
}

void boneMotorClassController::setClassVisible(const std::string& name, bool flag) {
    // Unknown names are ignored rather than added, so a type gets a flag only through
    // rebuildClassMap.
    const auto found = class_visible_map.find(name);
    if (found != class_visible_map.end()) {
        found->second = flag;
    }
}

bool boneMotorClassController::isClassVisible(const std::string& name) const {
    const auto found = class_visible_map.find(name);
    return found == class_visible_map.end() || found->second;
}

bool boneMotorClassController::isBoneVisible(const meshBone* bone) const {
    if (bone == nullptr) {
        return true;
    }
    // Types are visited in name order, so a bone driven by several types follows the first by
    // name. For example, a bone under both "FK" and "IK" follows "FK".
    for (const auto& [type, bones] : class_map) {
        if (bones.count(bone->getTagId()) > 0) {
            return isClassVisible(type);
        }
    }
    return true;
}

// ---- Incomplete motors and motor selection ---------------------------------------------

namespace {

std::set<int32_t>& incompleteIds() {
    static std::set<int32_t> ids;
    return ids;
}

std::vector<std::string>& incompleteNames() {
    static std::vector<std::string> names;
    return names;
}

} // namespace

void refreshIncompleteMotorCache() {
    // Both lists are cleared first, so without a motor manager the cache becomes empty.
    incompleteIds().clear();
    incompleteNames().clear();
    if (const meshBonesMotorManager* motors = EngineAppUtilities::getBonesMotorManager()) {
        incompleteIds() = motors->getInvalidMotorBoneIds();
        for (const meshBonesMotor* motor : motors->getInvalidMotors()) {
            incompleteNames().push_back(motor->getName());
        }
    }
}

const std::set<int32_t>& getIncompleteMotorBoneIds() { return incompleteIds(); }
const std::vector<std::string>& getIncompleteMotorNames() { return incompleteNames(); }

void markIncompleteMotorBones(const std::vector<boneRenderComponent*>& renders) {
    // The cache is refreshed on every call, and each render's flag is overwritten with true or
    // false.
    refreshIncompleteMotorCache();
    for (boneRenderComponent* render : renders) {
        render->invalidMotor = incompleteIds().count(render->getBone()->getTagId()) > 0;
    }
}

void selectMotorFirstBone(const std::string& motorName) {
    const meshBonesMotorManager* motors = EngineAppUtilities::getBonesMotorManager();
    const meshBonesMotor* motor = motors != nullptr ? motors->findMotor(motorName) : nullptr;
    if (motor == nullptr || motor->getBones().empty()) {
        return;
    }
    // The whole selection is replaced by one bone, and the document then recomputes the selected
    // motor from it.
    EngineAppUtilities::getSelectedBones() = {motor->getBones().front()};
    EngineAppUtilities::updateSelectedBoneMotor();
}

} // namespace AppSideUtil
