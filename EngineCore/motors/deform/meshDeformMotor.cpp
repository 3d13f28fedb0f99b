/*
 * Holds the behaviour shared by all deform motors: binding a region and choosing which
 * displacement list it writes, running a frame as a track update followed by run, previewing one
 * frame from a rewound start, keeping the force-field id list, and reading and writing the base
 * JSON members.
 */
#include "EngineCore/motors/deform/meshDeformMotor.h"

#include "EngineCore/animation/channelJSON.h"
#include "EngineCore/mesh/meshRenderRegion.h"
#include "EngineCore/motors/deform/meshDeformMotorManager.h"

#include <algorithm>

using namespace dataExSerialize;

meshDeformMotor::meshDeformMotor() = default;

meshDeformMotor::~meshDeformMotor() = default;

void meshDeformMotor::setupForRegion(meshRenderRegion* regionIn, meshBoneMap* boneMapIn)
{
    // reset runs after the region is stored, so it can read the new region. It runs before the
    // bone map is stored, so it still sees the previous map.
    setRegion(regionIn);
    reset();
    boneMap = boneMapIn;
}

void meshDeformMotor::setRegion(meshRenderRegion* regionIn)
{
    region = regionIn;
    if (!region)
        return;
    // Both lists are switched off first so that a rebinding never leaves the other list on from an
    // earlier kind.
    region->setUseLocalDisplacements(false);
    region->setUsePostDisplacements(false);
    if (usePostDisplacements)
        region->setUsePostDisplacements(true);
    else
        region->setUseLocalDisplacements(true);
    regionName = region->getName();
    regionId = region->getTagId();
}

void meshDeformMotor::update()
{
    // Tracks are updated first so that run works on this frame's values.
    updateInterpolators();
    run();
}

bool meshDeformMotor::previewToFrame(int32_t start, int32_t frame)
{
    if (isSimulation() || !region)
        return false;
    if (manager) {
        manager->setTime(static_cast<float>(frame));
        manager->setTimeDelta(1.f / 24.f);
    }
    resetAllToTime(static_cast<float>(start));
    const int advances = frame - start;
    if (manager) {
        manager->stepInterpolators(advances);
    } else {
        for (int i = 0; i < advances; ++i)
            updateInterpolators();
    }
    // run adds into these lists, so they are cleared first to keep earlier frames out of the
    // preview.
    region->clearLocalDisplacements();
    region->clearPostDisplacements();
    update();
    return true;
}

// ---- Force fields ---------------------------------------------------------------

void meshDeformMotor::addForceFieldId(int32_t id)
{
    // Uses a linear search. Duplicates are refused here, but dataReadBack stores the document's
    // list exactly as it is.
    if (!hasForceFieldId(id))
        forceFieldIds.push_back(id);
}

bool meshDeformMotor::hasForceFieldId(int32_t id) const
{
    return std::find(forceFieldIds.begin(), forceFieldIds.end(), id) != forceFieldIds.end();
}

void meshDeformMotor::removeForceFieldId(int32_t id)
{
    // Removes every copy of the id, including duplicates read from a document.
    forceFieldIds.erase(std::remove(forceFieldIds.begin(), forceFieldIds.end(), id), forceFieldIds.end());
}

// ---- JSON ------------------------------------------------------------------------

void meshDeformMotor::dataPrepareWrite(rapidjson::Document& doc)
{
    setType("meshDeformMotor");
}

void meshDeformMotor::dataWrite(rapidjson::Document& doc)
{
    rapidjson::Value& obj = getJsonValue();
    writeInt(doc, obj, "region_id", regionId);
    writeIntArray(doc, obj, "force_field_ids", forceFieldIds);
    writeDataInterpolators(doc, obj, *this);
}

void meshDeformMotor::dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value)
{
    setName(readString(value, "name"));
    forceFieldIds = readIntArray(value, "force_field_ids");
    regionId = readInt(value, "region_id");
    readDataInterpolators(doc, value, *this);
}
