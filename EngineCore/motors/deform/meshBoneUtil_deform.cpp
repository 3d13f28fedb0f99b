/*
 * Keeps the process-wide deform motor-type table and makes and installs motors from it. The first
 * call to typeTable fills the table through the family list, and each kind's descriptor goes to
 * the data-worker registry at that moment. addDeformMotorType adds later kinds the same way.
 * Lookups scan the kinds in order: by exchange name for installing and by saved name for loading.
 * installDeformMotor clears the region's motors, sets up the new one, keys its channels and hands
 * it to the manager.
 */
#include "EngineCore/motors/deform/meshBoneUtil_deform.h"

#include "EngineCore/mesh/meshRenderRegion.h"
#include "EngineCore/motors/bone/dataWorkerRegistry.h"
#include "EngineCore/motors/deform/meshDeformMotorManager.h"
#include "EngineCore/motors/deform/meshUVSwapMotor.h"

#include <iostream>
#include <mutex>
#include <utility>

namespace meshBoneUtil {

void deformMotorTypeTable::add(deformMotorType type)
{
    // The linear scan keeps order: a duplicate typeName overwrites the held kind in place, so no
    // other kind moves.
    for (deformMotorType& held : types) {
        if (held.typeName == type.typeName) {
            held = std::move(type);
            return;
        }
    }
    types.push_back(std::move(type));
}

const deformMotorType* deformMotorTypeTable::find(const std::string& typeName) const
{
    for (const deformMotorType& type : types) {
        if (type.typeName == typeName)
            return &type;
    }
    return nullptr;
}

const deformMotorType* deformMotorTypeTable::findSaved(const std::string& jsonTypeName) const
{
    // savedTypeName falls back to typeName when jsonTypeName is empty, so a kind without its own
    // JSON name is found by its exchange name.
    for (const deformMotorType& type : types) {
        if (type.savedTypeName() == jsonTypeName)
            return &type;
    }
    return nullptr;
}

namespace {

void registerWorker(const deformMotorType& type)
{
    if (type.makeWorker)
        dataWorkerRegistry::getInstance().addWorker(type.makeWorker());
}

deformMotorTypeTable& typeTable()
{
    static deformMotorTypeTable table;
    static std::once_flag filled;
    // call_once makes other first callers wait until the families and their workers are
    // registered, so none of them sees a half-filled table.
    std::call_once(filled, [] {
        registerDeformMotorFamilies(table);
        for (const deformMotorType& type : table.getTypes())
            registerWorker(type);
    });
    return table;
}

} // namespace

const deformMotorTypeTable& getDeformMotorTypes() { return typeTable(); }

void addDeformMotorType(deformMotorType type)
{
    // The worker is made before the kind is moved into the table, while type still holds its
    // makeWorker.
    registerWorker(type);
    typeTable().add(std::move(type));
}

void registerDeformMotorDescriptors() { typeTable(); }

std::unique_ptr<meshDeformMotor> createDeformMotorByType(const std::string& jsonTypeName)
{
    const deformMotorType* type = getDeformMotorTypes().findSaved(jsonTypeName);
    if (!type || !type->make)
        return nullptr;
    return type->make();
}

std::unique_ptr<meshUVSwapMotor> createUVSwapMotor(const std::string& typeName)
{
    if (typeName == "meshUVSwapMotor")
        return std::make_unique<meshUVSwapMotor>();
    return nullptr;
}

bool installDeformMotor(meshDeformMotorManager* manager, meshRenderRegion* region, meshBoneMap* boneMap,
                        const std::string& typeName, std::string& errorText, float installFrame)
{
    const deformMotorType* type = getDeformMotorTypes().find(typeName);
    // Every check comes before any removal, so a failed lookup or a null make leaves the region's
    // current motor in place.
    if (!manager || !region || !type || !type->make)
        return false;
    std::unique_ptr<meshDeformMotor> motor = type->make();
    if (!motor)
        return false;
    // At most one motor per region: the parallel step relies on it. The
    // replaced motor is deleted here, so no descriptor may keep it attached.
    while (meshDeformMotor* old = manager->getMotorForRegion(region)) {
        dataWorkerRegistry::getInstance().detachNodeEverywhere(old);
        manager->removeMotor(old);
    }

    motor->setupForRegion(region, boneMap);
    // A kind without makeChannels gets makeInterpolators at the install frame instead. Either one
    // runs after setupForRegion.
    if (type->makeChannels)
        type->makeChannels(motor.get(), installFrame);
    else
        motor->makeInterpolators(installFrame);
    motor->setName(manager->getNewMotorName());
    std::cout << "Installing new motor of type: " << typeName << " with name: " << motor->getName() << std::endl;
    // The motor is named and logged before ownership passes to the manager. After the move, motor
    // is empty.
    manager->addMotor(std::move(motor));
    return true;
}

} // namespace meshBoneUtil

deformMotorDataWorker::deformMotorDataWorker(const std::string& classNameIn, const std::string& displayNameIn,
                                             const std::string& descriptionIn,
                                             std::map<std::string, std::string> propertiesIn)
{
    className = classNameIn;
    displayName = displayNameIn;
    description = descriptionIn;
    category = kDeformMotorCategory;
    properties = std::move(propertiesIn);
}

std::string deformMotorDataWorker::getNodeName() const
{
    // dynamic_cast yields null when nothing is attached or the node is not a deform motor, so the
    // name is empty in those cases.
    auto* motor = dynamic_cast<meshDeformMotor*>(attachedNode);
    return motor ? motor->getName() : std::string();
}
