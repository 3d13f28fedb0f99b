#include "EngineCore/motors/deform/meshOpacityMotor.h"

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/animation/channelJSON.h"
#include "EngineCore/mesh/meshRenderRegion.h"
#include "EngineCore/motors/bone/namedMotorsJson.h"
#include "EngineCore/motors/deform/regionMotorList.h"


using namespace dataExSerialize;

// ---- Motor ----------------------------------------------------------------------------

meshOpacityMotor::meshOpacityMotor()
{
    setInterpolator("opacity", std::make_unique<bezierPathSplineInterpolator>(0.f, 100.f));
    addSetter("opacity", [this](basicInterpolator* interp) { opacity = interp->getValue(); });
}

meshOpacityMotor::~meshOpacityMotor() = default;

void meshOpacityMotor::setRegion(meshRenderRegion* regionIn)
{
    region = regionIn;
    if (region)
        regionId = region->getTagId();
}

void meshOpacityMotor::run(meshOpacityMotorManager* manager)
{
    if (region)
        region->setOpacity(opacity);
}

void meshOpacityMotor::update(meshOpacityMotorManager* manager)
{
    updateInterpolators();
    run(manager);
}

void meshOpacityMotor::dataPrepareWrite(rapidjson::Document& doc)
{
    setType("meshOpacityMotor");
}

void meshOpacityMotor::dataWrite(rapidjson::Document& doc)
{
    writeInt(doc, getJsonValue(), "region_id", regionId);
    writeDataInterpolators(doc, getJsonValue(), *this);
}

void meshOpacityMotor::dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value)
{
    setName(readString(value, "name"));
    regionId = readInt(value, "region_id");
    readDataInterpolators(doc, value, *this);
}

// ---- Manager --------------------------------------------------------------------------

meshOpacityMotorManager::meshOpacityMotorManager() { setName("default"); }

meshOpacityMotorManager::~meshOpacityMotorManager() = default;

meshOpacityMotor* meshOpacityMotorManager::addMotor(std::unique_ptr<meshOpacityMotor> motor)
{
    if (!motor)
        return nullptr;
    motors.push_back(std::move(motor));
    return motors.back().get();
}

meshOpacityMotor* meshOpacityMotorManager::addMotorForRegion(meshRenderRegion* region)
{
    return regionMotorList::addForRegion(motors, region, "mesh_opacity_");
}

std::unique_ptr<meshOpacityMotor> meshOpacityMotorManager::removeMotor(meshOpacityMotor* motor)
{
    return regionMotorList::take(motors, motor);
}

void meshOpacityMotorManager::deleteAllMotors() { motors.clear(); }

meshOpacityMotor* meshOpacityMotorManager::getMotorByName(const std::string& motorName) const
{
    return regionMotorList::findByName(motors, motorName);
}

meshOpacityMotor* meshOpacityMotorManager::getMotorForRegion(const meshRenderRegion* region) const
{
    return regionMotorList::findByRegion(motors, region);
}

std::string meshOpacityMotorManager::getNewMotorName() const
{
    return regionMotorList::newName(motors, "mesh_opacity_");
}

void meshOpacityMotorManager::setMotorsTime(float value)
{
    for (auto& motor : motors)
        motor->resetAllToTime(value);
}

void meshOpacityMotorManager::step()
{
    for (auto& motor : motors)
        motor->update(this);
    time += timeDelta;
}

void meshOpacityMotorManager::dataPrepareWrite(rapidjson::Document& doc)
{
    setType("meshOpacityMotorManager");
    namedMotorsJson::prepareWrite(motors, doc);
}

void meshOpacityMotorManager::dataWrite(rapidjson::Document& doc) { namedMotorsJson::write(doc, jsonValue, motors); }

void meshOpacityMotorManager::dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value)
{
    auto readMotor = [&](const std::string& key, const rapidjson::Value& member) {
        auto motor = std::make_unique<meshOpacityMotor>();
        motor->dataReadBack(doc, member);
        addMotor(std::move(motor));
    };
    namedMotorsJson::read(value, "meshOpacityMotorManager", [this] { deleteAllMotors(); }, readMotor);
}
