#pragma once
// The bone-motor operations of the meshBoneUtil group: the motor-type table
// behind the factory and the installers, the installers themselves, the chain
// sort, keying a channel and dragging a moved bone's children along.
//
// Motor types join the table family by family: each family has one
// registration function that adds its types (factory, bone-count rule,
// option, starting channels), and registerBoneMotorFamilies calls every
// family's function from one list. A type that is not in the table makes no
// motor and installs nothing.

#include "EngineCore/mesh/meshBoneUtil.h"
#include "EngineCore/motors/bone/meshBonesMotor.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class meshBone;
class meshBonesMotorManager;
class forceFieldDirectionMotor;

namespace meshBoneUtil {

// ---- Motor-type table ---------------------------------------------------------

// A channel a new motor starts with: the property name and the value of its
// single key, computed from the motor's chain.
struct boneMotorChannel {
    std::string name;
    std::function<float(const std::vector<meshBone*>& chain)> value;
};
boneMotorChannel constantChannel(const std::string& name, float value);
// x (axis 0) or y (axis 1) of the last chain bone's world rest end point.
boneMotorChannel lastBoneRestEndChannel(const std::string& name, int axis);

struct boneMotorType {
    std::string typeName;
    // A new, empty motor of the class (its constructor binds its setters and
    // registers its help).
    std::function<std::unique_ptr<meshBonesMotor>()> make;
    // Installation rule: at least minBones, or exactly exactBones when it is
    // not -1; a shorter (or other) chain is refused with shortChainMessage.
    int minBones = 0;
    int exactBones = -1;
    std::string shortChainMessage;
    // One motor per bone of the list (the FK kinds) instead of one motor on
    // the chain.
    bool onePerBone = false;
    // The type's option, set after the motor's set-up; may be empty.
    std::function<void(meshBonesMotor*)> setOption;
    // Starting channels, in the order made.
    std::vector<boneMotorChannel> channels;
};

class boneMotorTypeTable {
public:
    // Adds or replaces the type under its name.
    void add(boneMotorType type);
    const boneMotorType* find(const std::string& typeName) const;
    // Registered names in byte order.
    std::vector<std::string> getTypeNames() const;

private:
    std::map<std::string, boneMotorType> types;
};

// Calls the registration function of every motor family (the central list).
void registerBoneMotorFamilies(boneMotorTypeTable& table);
// The process-wide table, filled by registerBoneMotorFamilies on first use.
const boneMotorTypeTable& getBoneMotorTypes();
// Adds or replaces a type in the process-wide table, for types made outside
// the families of the list (tests, tools). Call it before motors are made or
// installed on other threads: the table is read without a lock.
void addBoneMotorType(boneMotorType type);

// ---- Factories ---------------------------------------------------------------------

// A new, empty motor of the type; null for a name not in the table.
std::unique_ptr<meshBonesMotor> createBoneMotorByType(const std::string& typeName);
// A new force-field direction motor for "forceFieldDirectionMotor", else
// null; the caller owns it. Defined once the force-field motor class exists.
std::unique_ptr<forceFieldDirectionMotor> createForceFieldDirectionMotor(const std::string& typeName);

// ---- Installation -------------------------------------------------------------------

// (code, motor): 1 remove the motor; 2 take the shared bones out of it;
// 3 remove it and put an FK motor on each of its bones the new motor does
// not take.
using installCondition = std::pair<int, meshBonesMotor*>;

// Sorts the input into a chain (printing "Start sorted bones:", one
// "Bone: <name>" line per bone, "End sorted bones.") and classifies every
// motor on those bones against the sorted chain, the chain the installation
// then works on.
std::vector<installCondition> getInstallConditions(meshBonesMotorManager* manager,
                                                   const std::vector<meshBone*>& boneList);
// Installs one motor of the type on the bones (sorted into a chain) and
// resolves the motors already on them, so that no bone is left driven by two
// motors. False with the message in errorText (and nothing changed) when the
// bones are not a chain, the type needs other bones, or the type is unknown.
bool installBoneMotor(meshBonesMotorManager* manager, const std::vector<meshBone*>& boneList,
                      const std::string& typeName, std::string& errorText, float installFrame);
// Makes the motor (one per bone for the FK kinds) with its starting channels
// keyed at installFrame, names it and adds it; no conflict handling.
bool createBoneMotor(meshBonesMotorManager* manager, const std::string& typeName,
                     const std::vector<meshBone*>& chain, std::string& errorText, float installFrame);
// FK motors in place of every motor lacking bones for its type.
void replaceInvalidBoneMotors(meshBonesMotorManager* manager, float installFrame);

// ---- Keys and pose ---------------------------------------------------------------------

// setKeyValue(frame, value) on the motor's Bezier channel of that name for
// every pair in order; the caller rebuilds the channel. False (nothing keyed)
// when the channel is missing or not a Bezier channel.
bool setChannelKeys(interpolatorManager* motor, const std::string& channelName,
                    const std::vector<std::pair<float, float>>& keys);
// Carries every child of the bone whose name is not in skipNames (and its
// subtree) along with the bone's current pose: the child's points are taken
// through its inverse parent world matrix (the bone's frame before it moved)
// and out through the bone's current frame (origin at its posed end, x along
// it). Callers refresh the parent matrices afterwards.
void propagateBonePose(meshBone* bone, const std::set<std::string>& skipNames);
// One step of propagateBonePose: the bone's own two points carried from its
// stored parent frame into its parent's current pose; nothing below it moves
// and its parent matrices stay as they are.
void carryWithParent(meshBone* bone);

} // namespace meshBoneUtil
