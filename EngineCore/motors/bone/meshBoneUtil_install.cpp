/*
 * Installs bone motors onto chains of bones and settles clashes with motors already on them.
 * sortBonesAsChain puts the input into parent-to-child order, and installBoneMotor checks that
 * order with isBoneChain. getInstallConditions classifies each existing motor on those bones
 * before the new motor exists. createBoneMotor then builds and adds the new motor from its
 * type-table entry. Only after that succeeds are the classified motors removed, trimmed or split
 * into FK motors. replaceInvalidBoneMotors reuses createBoneMotor to put one FK motor on each bone
 * of a removed invalid motor.
 */
#include "EngineCore/motors/bone/meshBoneUtil_motors.h"

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"

#include <algorithm>
#include <cstdio>

namespace meshBoneUtil {

namespace {

const char* const kNotAChainMessage =
    "Cannot install, input bones are not a chain sequence! Make sure every bone is a direct child of every other "
    "bone.";

bool contains(const std::vector<meshBone*>& list, const meshBone* bone)
{
    return std::find(list.begin(), list.end(), bone) != list.end();
}

// One curve per starting channel, keyed once at the install frame.
void makeChannels(meshBonesMotor* motor, const boneMotorType& type, const std::vector<meshBone*>& chain,
                  float installFrame)
{
    for (const boneMotorChannel& channel : type.channels) {
        // A channel without a value function starts at 0. Otherwise its value is computed from the
        // whole chain, or from the single bone for the per-bone kinds.
        const float value = channel.value ? channel.value(chain) : 0.f;
        motor->setInterpolator(channel.name, std::make_unique<bezierPathSplineInterpolator>(installFrame, value));
    }
}

// True when the chain's bone count meets the type's rule.
bool chainFits(const boneMotorType& type, size_t count)
{
    // An exact count, when set, overrides minBones: with exactBones 2, a three-bone chain is
    // refused even if minBones is 1.
    if (type.exactBones >= 0)
        return static_cast<int>(count) == type.exactBones;
    return static_cast<int>(count) >= type.minBones;
}

} // namespace

// Walks depth first through listed bones only: bone's listed direct children come first, then each
// child's listed subtree in turn. A null bone yields nothing.
std::vector<meshBone*> collectChainBones(meshBone* bone, const std::vector<meshBone*>& boneList)
{
    std::vector<meshBone*> direct;
    for (meshBone* entry : boneList) {
        if (bone && bone->hasChild(entry))
            direct.push_back(entry);
    }
    std::vector<meshBone*> out = direct;
    for (meshBone* child : direct) {
        std::vector<meshBone*> below = collectChainBones(child, boneList);
        out.insert(out.end(), below.begin(), below.end());
    }
    return out;
}

// A top is a listed bone that no other listed bone names as a child, and each top is followed by
// its listed descendants. Example: [C, A, B], where A is parent of B and B is parent of C, gives
// tops [A]; collectChainBones(A) then gives [B, C], so the result is [A, B, C]. Null entries are
// dropped.
std::vector<meshBone*> sortBonesAsChain(const std::vector<meshBone*>& boneList)
{
    std::vector<meshBone*> tops;
    for (meshBone* bone : boneList) {
        if (!bone)
            continue;
        bool isTop = true;
        for (meshBone* other : boneList) {
            if (other && other != bone && other->getChildByName(bone->getName())) {
                isTop = false;
                break;
            }
        }
        if (isTop)
            tops.push_back(bone);
    }
    std::vector<meshBone*> out = tops;
    for (meshBone* top : tops) {
        std::vector<meshBone*> below = collectChainBones(top, boneList);
        out.insert(out.end(), below.begin(), below.end());
    }
    return out;
}

std::vector<installCondition> getInstallConditions(meshBonesMotorManager* manager,
                                                   const std::vector<meshBone*>& boneList)
{
    // The sort and its printout run even when the manager is null.
    const std::vector<meshBone*> sorted = sortBonesAsChain(boneList);
    std::printf("Start sorted bones:\n");
    for (const meshBone* bone : sorted)
        std::printf("Bone: %s\n", bone->getName().c_str());
    std::printf("End sorted bones.\n");

    std::vector<installCondition> conditions;
    if (!manager)
        return conditions;
    // Classified against the sorted chain, the one the removal works on: a
    // list given child first would otherwise name a first bone the chain
    // does not start with, and the removal would leave a bone with two motors.
    for (meshBonesMotor* motor : manager->getMotorsWithBones(sorted))
        conditions.emplace_back(motor->compareBones(sorted), motor);
    return conditions;
}

bool createBoneMotor(meshBonesMotorManager* manager, const std::string& typeName,
                     const std::vector<meshBone*>& chain, std::string& errorText, float installFrame)
{
    const boneMotorType* type = getBoneMotorTypes().find(typeName);
    if (!manager || !type || !type->make) {
        errorText = "Unknown motor type: " + typeName;
        return false;
    }

    // The per-bone kinds skip the bone-count rule and the print. An empty chain returns true
    // having made nothing.
    if (type->onePerBone) {
        for (meshBone* bone : chain) {
            std::unique_ptr<meshBonesMotor> motor = type->make();
            motor->setName(manager->getUniqueMotorName());
            motor->addBones({bone});
            motor->setupFromBones();
            makeChannels(motor.get(), *type, {bone}, installFrame);
            manager->addMotor(std::move(motor));
        }
        return true;
    }

    if (!chainFits(*type, chain.size())) {
        errorText = type->shortChainMessage;
        return false;
    }
    // A motor without bones could never run and would be dropped on loading.
    if (chain.empty()) {
        errorText = "You need at least 1 bone to install this motor!";
        return false;
    }
    std::unique_ptr<meshBonesMotor> motor = type->make();
    // addBones refuses a list that is not parent to child, and in that case the motor is never
    // added.
    if (!motor->addBones(chain)) {
        errorText = kNotAChainMessage;
        return false;
    }
    motor->setupFromBones();
    if (type->setOption)
        type->setOption(motor.get());
    makeChannels(motor.get(), *type, chain, installFrame);
    // The name is drawn only after every check has passed.
    motor->setName(manager->getUniqueMotorName());
    std::printf("Installing new motor of type: %s with name: %s\n", typeName.c_str(), motor->getName().c_str());
    manager->addMotor(std::move(motor));
    return true;
}

bool installBoneMotor(meshBonesMotorManager* manager, const std::vector<meshBone*>& boneList,
                      const std::string& typeName, std::string& errorText, float installFrame)
{
    if (!manager)
        return false;
    // Conditions are taken before the new motor is added, so the new motor is never among them.
    const std::vector<installCondition> conditions = getInstallConditions(manager, boneList);
    const std::vector<meshBone*> sorted = sortBonesAsChain(boneList);

    if (!meshBonesMotor::isBoneChain(sorted)) {
        errorText = kNotAChainMessage;
        std::printf("%s\n", kNotAChainMessage);
        return false;
    }
    std::printf("Install Motor conditions:\n");
    for (const installCondition& condition : conditions)
        std::printf("Affected motor: %s with condition: %d\n", condition.second->getName().c_str(), condition.first);
    std::printf("End of Motor conditions.\n");
    // A length mismatch means the sort dropped entries, such as null bones, which the chain test
    // above does not see.
    if (sorted.size() != boneList.size()) {
        errorText = kNotAChainMessage;
        std::printf("%s\n", kNotAChainMessage);
        return false;
    }

    // On failure no existing motor has been touched yet.
    if (!createBoneMotor(manager, typeName, sorted, errorText, installFrame))
        return false;

    for (const installCondition& condition : conditions) {
        meshBonesMotor* motor = condition.second;
        // Codes come from compareBones: 1 means the new chain covers all of this motor's bones, 2
        // that they share the first or last bone, and 3 any other overlap. 0, a motor without
        // bones, falls to the default and is left alone.
        switch (condition.first) {
        case 1:
            std::printf("Removing motor: %s\n", motor->getName().c_str());
            manager->removeMotor(motor);
            break;
        case 2:
            std::printf("Removing bones from motor: %s\n", motor->getName().c_str());
            // Example: a motor on [A, B, C] and a new chain [B, C] share the last bone, so this
            // leaves the old motor on [A].
            motor->removeBones(sorted);
            break;
        // Example: a new chain [B] inside a motor on [A, B, C] shares neither end, so the motor
        // goes and A and C each get an FK motor.
        case 3: {
            std::vector<meshBone*> freed;
            // The leftover bones are gathered before removeMotor, so the loop never reads the
            // motor after its removal.
            for (meshBone* bone : motor->getBones()) {
                if (!contains(sorted, bone)) {
                    std::printf("Putting fk motor onto bone: %s\n", bone->getName().c_str());
                    freed.push_back(bone);
                }
            }
            std::printf("Removing motor: %s\n", motor->getName().c_str());
            manager->removeMotor(motor);
            for (meshBone* bone : freed)
                createBoneMotor(manager, "meshFKMotor", {bone}, errorText, installFrame);
            break;
        }
        default:
            break;
        }
    }
    return true;
}

void replaceInvalidBoneMotors(meshBonesMotorManager* manager, float installFrame)
{
    if (!manager)
        return;
    // One error text is shared by all FK installs here, and its messages are discarded.
    std::string errorText;
    for (meshBonesMotor* motor : manager->getInvalidMotors()) {
        // The bone list is copied before removeMotor, so the FK installs below do not read from
        // the removed motor.
        const std::vector<meshBone*> bones = motor->getBones();
        manager->removeMotor(motor);
        for (meshBone* bone : bones)
            createBoneMotor(manager, "meshFKMotor", {bone}, errorText, installFrame);
    }
}

} // namespace meshBoneUtil
