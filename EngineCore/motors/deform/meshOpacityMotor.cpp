/*
 * Each opacity motor holds one "opacity" curve and, when stepped, pushes the evaluated value into
 * its region. The manager ties motors to a composition's regions and steps them together. Motors
 * are saved by region tag id, not by pointer, so a motor read from a document changes nothing
 * until bindToComposition gives it its region.
 */
#include "EngineCore/motors/deform/meshOpacityMotor.h"

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "EngineCore/mesh/meshRenderRegion.h"
#include "EngineCore/motors/bone/namedMotorsJson.h"
#include "EngineCore/motors/deform/regionMotorList.h"


// ---- Motor ----------------------------------------------------------------------------

meshOpacityMotor::meshOpacityMotor()
{
    setInterpolator("opacity", std::make_unique<bezierPathSplineInterpolator>(0.f, 100.f));
    // The setter only caches the value; run reads the cache, so calling run alone reapplies the
    // last evaluated opacity.
    addSetter("opacity", [this](basicInterpolator* interp) { opacity = interp->getValue(); });
}

meshOpacityMotor::~meshOpacityMotor() = default;

void meshOpacityMotor::setRegion(meshRenderRegion* regionIn)
{
    region = regionIn;
    // A null region clears the pointer but keeps the old regionId, so the saved id survives.
    if (region)
        regionId = region->getTagId();
}

void meshOpacityMotor::run(meshOpacityMotorManager* manager)
{
    // Without a region the value is computed but not applied.
    if (region)
        region->setOpacity(opacity);
}

void meshOpacityMotor::update(meshOpacityMotorManager* manager)
{
    // The curves are evaluated before run, so the value applied is the one for the current time.
    updateInterpolators();
    run(manager);
}

void meshOpacityMotor::dataPrepareWrite(rapidjson::Document& doc)
{
    setType("meshOpacityMotor");
}

void meshOpacityMotor::dataWrite(rapidjson::Document& doc)
{
    // The region's id is written rather than the region, so it can be rebound after reading.
    regionMotorList::writeRegionAndChannels(doc, *this, regionId, *this);
}

void meshOpacityMotor::dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value)
{
    // Only the id is restored; the region pointer stays as it was until bindToComposition.
    regionId = regionMotorList::readNameRegionAndChannels(doc, value, *this, *this);
}

// ---- Manager --------------------------------------------------------------------------

meshOpacityMotorManager::meshOpacityMotorManager() : regionMotorManager("mesh_opacity_") {}

meshOpacityMotorManager::~meshOpacityMotorManager() = default;

void meshOpacityMotorManager::bindToComposition(const meshRenderBoneComposition& composition)
{
    for (auto& motor : motors) {
        // A motor whose id matches no region keeps its previous region pointer.
        if (meshRenderRegion* region = composition.getRegionWithId(motor->getRegionId()))
            motor->setRegion(region);
    }
    for (const auto& region : composition.getRegions())
        addMotorForRegion(region.get());
}

void meshOpacityMotorManager::setMotorsTime(float value)
{
    for (auto& motor : motors)
        motor->resetAllToTime(value);
}

void meshOpacityMotorManager::step() { stepMotors(this); }

void meshOpacityMotorManager::dataPrepareWrite(rapidjson::Document& doc)
{
    setType("meshOpacityMotorManager");
    namedMotorsJson::prepareWrite(motors, doc);
}

void meshOpacityMotorManager::dataWrite(rapidjson::Document& doc) { namedMotorsJson::write(doc, jsonValue, motors); }

void meshOpacityMotorManager::dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value)
{
    readMotors(doc, value, "meshOpacityMotorManager",
               [](const std::string&) { return std::make_unique<meshOpacityMotor>(); });
}
