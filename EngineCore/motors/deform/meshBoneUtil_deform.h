#pragma once
// The deform-motor operations of the meshBoneUtil group: the deform motor-type
// table behind the factory, the installer and the type descriptors.
//
// Kinds join the table family by family: each family has one registration
// function (defined with its classes) that adds its kinds, and
// registerDeformMotorFamilies (deformMotorFamilies.cpp) calls every family's
// function from one list. A kind names itself three ways: its exchange type
// name (what the installation window passes and the descriptor's class name),
// its JSON type name (what a saved motor's "type" holds; the same unless the
// kind says otherwise) and the class the factory makes.

#include "EngineCore/mesh/meshMaps.h"
#include "EngineCore/motors/bone/dataExchangeWorker.h"
#include "EngineCore/motors/deform/meshDeformMotor.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class meshDeformMotorManager;
class meshRenderRegion;
class meshUVSwapMotor;

namespace meshBoneUtil {

// ---- Motor-type table ---------------------------------------------------------

struct deformMotorType {
    // The exchange type name: the installer's type name and the class name of
    // the kind's descriptor. The kind's constructor sets it on the motor.
    std::string typeName;
    // The "type" a saved motor of the kind holds; typeName when empty.
    std::string jsonTypeName;
    // A new, empty motor of the kind (its constructor binds its setters and
    // registers its help).
    std::function<std::unique_ptr<meshDeformMotor>()> make;
    // The installer's last set-up step, after setupForRegion: keys the new
    // motor's channels at the install frame. Null: makeInterpolators(frame).
    std::function<void(meshDeformMotor* motor, float installFrame)> makeChannels;
    // The kind's descriptor for the motor-type registry; null: none.
    std::function<std::unique_ptr<dataExchangeWorker>()> makeWorker;

    const std::string& savedTypeName() const { return jsonTypeName.empty() ? typeName : jsonTypeName; }
};

class deformMotorTypeTable {
public:
    // Adds the kind, or replaces the kind of the same typeName in its place.
    void add(deformMotorType type);
    const deformMotorType* find(const std::string& typeName) const;
    const deformMotorType* findSaved(const std::string& jsonTypeName) const;
    // Kinds in the order added.
    const std::vector<deformMotorType>& getTypes() const { return types; }

private:
    std::vector<deformMotorType> types;
};

// Calls the registration function of every deform motor family (the central
// list).
void registerDeformMotorFamilies(deformMotorTypeTable& table);
// The process-wide table, filled by registerDeformMotorFamilies on first use,
// when every kind's descriptor is also added to the motor-type registry.
const deformMotorTypeTable& getDeformMotorTypes();
// Adds or replaces a kind in the process-wide table (and adds its descriptor
// to the registry), for kinds made outside the families of the list (tests,
// tools). Call it before motors are made or installed on other threads: the
// table is read without a lock.
void addDeformMotorType(deformMotorType type);
// Fills the table (once), so the deform descriptors are in the registry.
void registerDeformMotorDescriptors();

// ---- Factory and installer --------------------------------------------------------

// A new, empty motor of the saved type name; null for a name no kind saves.
std::unique_ptr<meshDeformMotor> createDeformMotorByType(const std::string& jsonTypeName);
// A new sprite-swap motor for "meshUVSwapMotor"; null for any other name.
std::unique_ptr<meshUVSwapMotor> createUVSwapMotor(const std::string& typeName);

// Puts a new motor of the exchange type name on the region: the region's
// current motor is taken out of the manager and deleted (every descriptor
// attached to it lets go; callers drop their own references first), the new one is set up for the region with the bone
// map, keyed at installFrame, named with the manager's next "mesh_motor_"
// name, announced ("Installing new motor of type: <type> with name: <name>")
// and added. errorText is left as it is. False, with nothing changed, for no
// manager, no region or a type name without a kind.
bool installDeformMotor(meshDeformMotorManager* manager, meshRenderRegion* region, meshBoneMap* boneMap,
                        const std::string& typeName, std::string& errorText, float installFrame);

} // namespace meshBoneUtil

// Descriptor of a deform motor kind: category "deformMotor", no option
// fields; the node name is the attached deform motor's name.
class deformMotorDataWorker : public dataExchangeWorker {
public:
    deformMotorDataWorker(const std::string& classNameIn, const std::string& displayNameIn,
                          const std::string& descriptionIn, std::map<std::string, std::string> propertiesIn);
    std::string getNodeName() const override;
};
