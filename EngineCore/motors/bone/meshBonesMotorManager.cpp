/*
 * Keeps the owned list of bone motors in run order and drives them. addMotor keeps names unique
 * through nameInUse and getUniqueMotorName, and the queries scan the list for bone use or missing
 * bones. step runs each motor in list order through one bonePoseSync: the motor's bones are pulled
 * before it runs, what it wrote is recorded, and the sync is flushed at the end of the pass.
 * sortMotorsByBoneDepth reorders the list so that motors on shallower bones come first. dataWrite
 * stores each motor under its name in a "motors" object, and dataReadBack rebuilds the list
 * through createBoneMotorByType and addMotor.
 */
#include "EngineCore/motors/bone/meshBonesMotorManager.h"

#include "EngineCore/motors/bone/bonePoseSync.h"

#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "EngineCore/motors/bone/meshBoneUtil_motors.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

using namespace dataExSerialize;

meshBonesMotorManager::meshBonesMotorManager() { setName("default"); }

meshBonesMotorManager::~meshBonesMotorManager() = default;

// ---- Motors ------------------------------------------------------------------------

bool meshBonesMotorManager::nameInUse(const std::string& motorName, const meshBonesMotor* except) const
{
    // except skips one motor, so a motor is never counted as clashing with its own name.
    for (const auto& motor : motors) {
        if (motor.get() != except && motor->getName() == motorName)
            return true;
    }
    return false;
}

meshBonesMotor* meshBonesMotorManager::addMotor(std::unique_ptr<meshBonesMotor> motor)
{
    if (!motor)
        return nullptr;
    // An empty name is replaced without a message; a taken name is reported, then replaced.
    // Example: with motor_1 and motor_2 listed, adding another "motor_1" prints the rename and
    // gives it "motor_3".
    if (motor->getName().empty() || nameInUse(motor->getName(), motor.get())) {
        const std::string unique = getUniqueMotorName();
        if (!motor->getName().empty())
            std::printf("meshBonesMotorManager::addMotor() - Motor name %s is taken, renamed to %s\n",
                        motor->getName().c_str(), unique.c_str());
        motor->setName(unique);
    }
    // The manager pointer is what lets a motor reach the capture manager and the time step while
    // it runs.
    motor->setManager(this);
    motors.push_back(std::move(motor));
    return motors.back().get();
}

void meshBonesMotorManager::removeMotor(meshBonesMotor* motor)
{
    // Erasing the unique_ptr deletes the motor, so the caller must not use its pointer afterwards;
    // an unknown pointer changes nothing.
    auto it = std::find_if(motors.begin(), motors.end(), [motor](const auto& m) { return m.get() == motor; });
    if (it != motors.end())
        motors.erase(it);
}

// Destroys every motor; pointers returned by addMotor or the queries must not be used afterwards.
void meshBonesMotorManager::deleteAllMotors() { motors.clear(); }

meshBonesMotor* meshBonesMotorManager::findMotor(const std::string& motorName) const
{
    for (const auto& motor : motors) {
        if (motor->getName() == motorName)
            return motor.get();
    }
    return nullptr;
}

meshBonesMotor* meshBonesMotorManager::findMotorByPointer(const meshBonesMotor* motor) const
{
    // Answers whether a pointer still names a listed motor: the same pointer when it does, else
    // null.
    for (const auto& m : motors) {
        if (m.get() == motor)
            return m.get();
    }
    return nullptr;
}

// ---- Queries -------------------------------------------------------------------------

std::vector<meshBonesMotor*> meshBonesMotorManager::getMotorsWithBones(const std::vector<meshBone*>& boneList) const
{
    std::vector<meshBonesMotor*> out;
    for (const auto& motor : motors) {
        // The break stops at the first shared bone, so a motor sharing several bones with the list
        // is added only once.
        for (const meshBone* bone : boneList) {
            if (motor->usesBone(bone)) {
                out.push_back(motor.get());
                break;
            }
        }
    }
    return out;
}

std::vector<meshBonesMotor*> meshBonesMotorManager::getMotorsWithBone(const meshBone* bone) const
{
    std::vector<meshBonesMotor*> out;
    for (const auto& motor : motors) {
        if (motor->usesBone(bone))
            out.push_back(motor.get());
    }
    return out;
}

std::map<std::string, std::map<int32_t, meshBone*>> meshBonesMotorManager::getBonesByMotorType() const
{
    std::map<std::string, std::map<int32_t, meshBone*>> out;
    for (const auto& motor : motors) {
        // operator[] creates the entry for a type even when its motor has no bones. A bone used by
        // two motors of one type is stored once under its tag id.
        auto& bonesOfType = out[motor->getTypeName()];
        for (meshBone* bone : motor->getBones())
            bonesOfType[bone->getTagId()] = bone;
    }
    return out;
}

std::vector<meshBonesMotor*> meshBonesMotorManager::getInvalidMotors() const
{
    std::vector<meshBonesMotor*> out;
    for (const auto& motor : motors) {
        if (!motor->hasEnoughBones())
            out.push_back(motor.get());
    }
    return out;
}

int meshBonesMotorManager::countInvalidMotors() const { return static_cast<int>(getInvalidMotors().size()); }

std::set<int32_t> meshBonesMotorManager::getInvalidMotorBoneIds() const
{
    std::set<int32_t> ids;
    // ids is a set, so a bone held by several invalid motors is listed once.
    for (const meshBonesMotor* motor : getInvalidMotors()) {
        for (const meshBone* bone : motor->getBones())
            ids.insert(bone->getTagId());
    }
    return ids;
}

std::string meshBonesMotorManager::getUniqueMotorName() const
{
    std::set<std::string> used;
    for (const auto& motor : motors)
        used.insert(motor->getName());
    // The loop ends because the motors hold only finitely many names. Example: with motor_1 and
    // motor_3 taken, n = 2 gives "motor_2".
    if (!used.count("motor_1"))
        return "motor_1";
    for (size_t n = 2;; ++n) {
        std::string candidate = "motor_" + std::to_string(n);
        if (!used.count(candidate))
            return candidate;
    }
}

// ---- Stepping ------------------------------------------------------------------------------

void meshBonesMotorManager::resetAllMotors(float t)
{
    // The reset is deferred: each motor is reset to t and set up again at its next turn in step,
    // not here.
    restartTime = t;
    for (auto& motor : motors)
        motor->setNeedsReset(true);
}

// Motors run in depth order; the bones below each written bone follow it
// when a later motor reads them or at the end, so one pass costs about one
// visit per bone whatever the depth (writeBones would walk each motor's whole
// subtree).
void meshBonesMotorManager::step()
{
    bonePoseSync sync;
    for (auto& motor : motors) {
        // The pull comes before the reset, so setupFromBones captures the chain as motors earlier
        // in this pass left it.
        sync.pullMotor(*motor);
        if (motor->getNeedsReset()) {
            // The flag is cleared first, so one resetAllMotors call resets each motor once.
            motor->setNeedsReset(false);
            motor->resetAllToTime(restartTime);
            motor->setupFromBones();
        }
        // A skipped physics motor is still pulled and, when flagged, reset; its interpolators do
        // not advance and it writes nothing.
        if (skipPhysicsMotors && motor->isPhysicsMotor())
            continue;
        // Interpolators advance before run, so the setters have copied this frame's property
        // values into the motor's fields when it runs.
        motor->updateInterpolators();
        motor->run();
        sync.wrote(*motor);
    }
    sync.flush();
    // time advances even when every motor was skipped; with the default step of 1/24, 24 steps
    // advance time by 1.
    time += timeStep;
}

std::vector<meshBonesMotor*> meshBonesMotorManager::motorsOnSubtree(meshBonesMotor* motor) const
{
    // A null motor or one without bones affects nothing. Otherwise the motors to redo are those
    // using any bone that getAllChildren returns for the chain's first bone, in run order.
    if (!motor || motor->getBones().empty())
        return {};
    return getMotorsWithBones(motor->getBones().front()->getAllChildren());
}

void meshBonesMotorManager::resetMotorChain(meshBonesMotor* motor, bool skipPhysics, float t)
{
    // Unlike resetAllMotors, this resets and sets up at once rather than at the next step.
    for (meshBonesMotor* affected : motorsOnSubtree(motor)) {
        if (skipPhysics && affected->isPhysicsMotor())
            continue;
        affected->resetAllToTime(t);
        affected->setupFromBones();
    }
}

void meshBonesMotorManager::stepMotorChain(meshBonesMotor* motor, bool skipPhysics, bool noAdvance)
{
    bonePoseSync sync;
    for (meshBonesMotor* affected : motorsOnSubtree(motor)) {
        if (skipPhysics && affected->isPhysicsMotor())
            continue;
        sync.pullMotor(*affected);
        // With noAdvance the motors run again on their current property values, without moving
        // their interpolators.
        if (!noAdvance)
            affected->updateInterpolators();
        affected->run();
        sync.wrote(*affected);
    }
    sync.flush();
}

void meshBonesMotorManager::advanceInterpolators(int count)
{
    // Advances every motor's interpolators count times without running any motor or moving time.
    for (int i = 0; i < count; ++i) {
        for (auto& motor : motors)
            motor->updateInterpolators();
    }
}

void meshBonesMotorManager::updateGuiNodes(float t)
{
    for (auto& motor : motors)
        motor->updateGuiNodes(t);
}

void meshBonesMotorManager::sortMotorsByBoneDepth(meshRenderBoneComposition* composition)
{
    sortMotorsByBoneDepth(composition ? composition->getRootBone() : nullptr);
}

void meshBonesMotorManager::sortMotorsByBoneDepth(meshBone* root)
{
    // Depth of every bone below the root, in one walk of the tree.
    std::unordered_map<const meshBone*, int> depthOf;
    // An iterative depth-first walk with an explicit stack: the root has depth 0, its children 1,
    // and so on. A null root leaves the map empty, so every motor's key is -1 and the stable sort
    // keeps the current order.
    if (root) {
        std::vector<std::pair<meshBone*, int>> pending{{root, 0}};
        while (!pending.empty()) {
            auto [bone, depth] = pending.back();
            pending.pop_back();
            depthOf[bone] = depth;
            for (meshBone* child : bone->getChildren())
                pending.emplace_back(child, depth + 1);
        }
    }
    std::unordered_map<const meshBonesMotor*, int> keyOf;
    for (const auto& motor : motors) {
        // A motor without bones keeps -1 and so sorts ahead of motors on the tree. Example: bones
        // at depths 3 and 2 give key 2.
        int key = -1;
        for (const meshBone* bone : motor->getBones()) {
            auto it = depthOf.find(bone);
            const int b = it == depthOf.end() ? -1 : it->second;
            if (key == -1 || key >= b)
                key = b;
        }
        keyOf[motor.get()] = key;
    }
    // Stable: motors of equal depth keep their order, so the stepping order
    // (and with it a bake) is the same every time.
    std::stable_sort(motors.begin(), motors.end(),
                     [&keyOf](const auto& a, const auto& b) { return keyOf[a.get()] < keyOf[b.get()]; });
}

// ---- JSON ---------------------------------------------------------------------------------------

void meshBonesMotorManager::dataPrepareWrite(rapidjson::Document& doc)
{
    // Every motor is prepared here, so dataWrite normally finds each motor's json value already an
    // object.
    setType("meshBonesMotorManager");
    for (auto& motor : motors)
        prepareNodeWrite(motor.get(), doc);
}

void meshBonesMotorManager::dataWrite(rapidjson::Document& doc)
{
    rapidjson::Value all(rapidjson::kObjectType);
    for (auto& motor : motors) {
        // A motor whose json value is not yet an object is prepared now, so its dataWrite never
        // writes into an unprepared node.
        if (!motor->getJsonValue().IsObject())
            prepareNodeWrite(motor.get(), doc);
        motor->dataWrite(doc);
        all.AddMember(rapidjson::Value(motor->getName(), doc.GetAllocator()), motor->getJsonValue(),
                      doc.GetAllocator());
    }
    writeValue(doc, getJsonValue(), "motors", all);
}

void meshBonesMotorManager::dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value,
                                         const std::vector<meshBone*>& allBones)
{
    // A value that is not an object, or that has no "motors" member, leaves the current motors in
    // place; a "motors" member that is not an object is reported and also leaves them.
    if (!value.IsObject())
        return;
    auto motorsIt = value.FindMember("motors");
    if (motorsIt == value.MemberEnd())
        return;
    if (!motorsIt->value.IsObject()) {
        std::printf("meshBonesMotorManager::dataReadBack() - ERROR! motors is not an object!\n");
        return;
    }
    // The existing motors are deleted only after these checks pass, then rebuilt from the file.
    deleteAllMotors();
    // Every member is read, a repeated key included (files written before
    // names were kept unique); addMotor renames a motor whose name is taken.
    for (const auto& member : motorsIt->value.GetObject()) {
        // The key is read together with its length, so names with embedded null characters stay
        // whole. It is used only in messages; the motor takes its name from its own data.
        const std::string key(member.name.GetString(), member.name.GetStringLength());
        if (!member.value.IsObject()) {
            std::printf("meshBonesMotorManager::dataReadBack() - WARNING! Motor %s is not an object, skipped.\n",
                        key.c_str());
            continue;
        }
        const std::string typeName = readString(member.value, "type");
        // A null result means the stored type string names no known motor.
        std::unique_ptr<meshBonesMotor> motor = meshBoneUtil::createBoneMotorByType(typeName);
        if (!motor) {
            std::printf("meshBonesMotorManager::dataReadBack() - WARNING! Unknown motor type \"%s\" of motor %s, "
                        "skipped.\n",
                        typeName.c_str(), key.c_str());
            continue;
        }
        // The motor's dataReadBack does not run setupFromBones, so a loaded motor must be reset,
        // which step then does, before it runs on a set-up chain.
        motor->dataReadBack(doc, member.value, allBones);
        // No bones means none of the stored bone ids matched a bone in allBones.
        if (motor->getBones().empty()) {
            std::printf("meshBonesMotorManager::dataReadBack() - WARNING! Motor %s has no bones left, dropped.\n",
                        key.c_str());
            continue;
        }
        addMotor(std::move(motor));
    }
}
