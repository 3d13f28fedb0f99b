/*
 * JSON helpers shared by the sprite-swap and opacity motors. Writing puts "region_id" before the
 * interpolator channels. Reading takes "name", "region_id" and the channels back. An unknown motor
 * type only prints a warning to standard output.
 */
#include "EngineCore/motors/deform/regionMotorList.h"

#include "EngineCore/animation/channelJSON.h"

#include <cstdio>

namespace regionMotorList {

void reportUnknownType(const std::string& owner, const std::string& typeName, const std::string& key)
{
    std::printf("%s::dataReadBack() - WARNING! Unknown motor type \"%s\" of motor %s, skipped.\n", owner.c_str(),
                typeName.c_str(), key.c_str());
}

void writeRegionAndChannels(rapidjson::Document& doc, dataExSerialize::dataNode& node, int32_t regionId,
                            const interpolatorManager& tracks)
{
    dataExSerialize::writeInt(doc, node.getJsonValue(), "region_id", regionId);
    writeDataInterpolators(doc, node.getJsonValue(), tracks);
}

int32_t readNameRegionAndChannels(rapidjson::Document& doc, const rapidjson::Value& value,
                                  dataExSerialize::dataNode& node, interpolatorManager& tracks)
{
    // The name goes into the node, while the region id is returned for the caller to resolve into
    // a region.
    node.setName(dataExSerialize::readString(value, "name"));
    const int32_t regionId = dataExSerialize::readInt(value, "region_id");
    readDataInterpolators(doc, value, tracks);
    return regionId;
}

} // namespace regionMotorList
