/*
 * Writes the region-order file by reading region ranges and clip names from a runtime JSON, then
 * pairing each clip with its layer switches. readRuntimeCharacter fills both lists or fails
 * through refuse, which prints the reason and returns false. writeMetaFile builds the whole JSON
 * text in memory and hands it to writeFileAtomically in a single call. exportRegionOrderMeta
 * gathers the switches from the open document through getDocumentLayerSwitches, while
 * writeRegionOrderMeta takes them from its caller.
 */
#include "EngineCore/export/regionOrderMetaExport.h"

#include "EngineCore/animation/json/jsonParse.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/export/runtimeJsonInput.h"
#include "platform/fileio/atomicFile.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <iostream>

namespace {

using rapidjson::Value;
using runtimeJsonInput::findMember;

struct regionRange {
    std::string name;
    int32_t id = 0;
    int32_t startIndex = 0;
    int32_t endIndex = 0;
};

// Always returns false, so callers can write return refuse(...) directly.
bool refuse(const std::string& reason)
{
    std::cout << "exportRegionOrderMeta() - Error, " << reason << std::endl;
    return false;
}

// The regions (in file order) and clip names of a runtime JSON.
bool readRuntimeCharacter(const std::string& jsonPath, std::vector<regionRange>& regions,
                          std::vector<std::string>& clipNames)
{
    rapidjson::Document doc;
    std::string error;
    if (!runtimeJsonInput::readRuntimeJson(jsonPath, doc, error)) return refuse(error);
    const Value* mesh = findMember(doc, "mesh");
    const Value* regionTable = mesh ? findMember(*mesh, "regions") : nullptr;
    const Value* animation = findMember(doc, "animation");
    if (!regionTable || !regionTable->IsObject() || !animation || !animation->IsObject()) {
        return refuse(jsonPath + " lacks the mesh regions or the animation object");
    }
    // Regions keep the object's member order. A region that lacks any of the three integers ends
    // the whole read with false, and callers then write nothing.
    for (const auto& member : regionTable->GetObject()) {
        regionRange region;
        region.name.assign(member.name.GetString(), member.name.GetStringLength());
        if (!member.value.IsObject() || !runtimeJsonInput::readIntMember(member.value, "id", region.id) ||
            !runtimeJsonInput::readIntMember(member.value, "start_index", region.startIndex) ||
            !runtimeJsonInput::readIntMember(member.value, "end_index", region.endIndex)) {
            return refuse(jsonPath + ": region " + region.name + " is not an object of integers");
        }
        regions.push_back(std::move(region));
    }
    // Only the clip names are taken; the contents of each clip are not read here.
    for (const auto& member : animation->GetObject()) {
        clipNames.emplace_back(member.name.GetString(), member.name.GetStringLength());
    }
    return true;
}

using jsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

void writeKey(jsonWriter& writer, const std::string& key)
{
    // Passes the length explicitly, so a name is written in full even if it contains a null
    // character.
    writer.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()), true);
}

void addIntMember(jsonWriter& writer, const char* key, int32_t value)
{
    writer.Key(key);
    writer.Int(value);
}

bool writeMetaFile(const std::vector<regionRange>& regions, const std::vector<std::string>& clipNames,
                   const clipLayerSwitches& switches, const std::string& metaPath)
{
    rapidjson::StringBuffer text;
    jsonWriter writer(text);
    writer.StartObject();
    writer.Key("meshes");
    writer.StartObject();
    for (const regionRange& region : regions) {
        writeKey(writer, region.name);
        writer.StartObject();
        addIntMember(writer, "id", region.id);
        // The runtime JSON's start_index and end_index are written under the keys startIndex and
        // endIndex.
        addIntMember(writer, "startIndex", region.startIndex);
        addIntMember(writer, "endIndex", region.endIndex);
        writer.EndObject();
    }
    writer.EndObject();
    writer.Key("regionOrders");
    writer.StartObject();
    // Every clip from the runtime JSON gets an array, so the file has one entry per clip; the
    // array stays empty when switches has no entry for that clip.
    for (const std::string& clip : clipNames) {
        writeKey(writer, clip);
        writer.StartArray();
        const auto found = switches.find(clip);
        if (found != switches.end()) {
            for (const meshLayerMotorManager::switchPtr& layerSwitch : found->second) {
                writer.StartObject();
                addIntMember(writer, "switch_time", layerSwitch->getSwitchTime());
                writer.Key("switch_order");
                writer.StartArray();
                for (int32_t id : layerSwitch->getSwitchOrder()) writer.Int(id);
                writer.EndArray();
                writer.EndObject();
            }
        }
        writer.EndArray();
    }
    writer.EndObject();
    writer.EndObject();

    // The text is complete before this single write, so a failure while building the JSON cannot
    // leave a partial file.
    if (!writeFileAtomically(metaPath, text.GetString(), text.GetSize())) return refuse("cannot write " + metaPath);
    return true;
}

} // namespace

bool writeRegionOrderMeta(const std::string& jsonPath, const std::string& metaPath,
                          const clipLayerSwitches& switches)
{
    std::vector<regionRange> regions;
    std::vector<std::string> clipNames;
    // Short-circuit: writeMetaFile runs only when the read succeeded.
    return readRuntimeCharacter(jsonPath, regions, clipNames) && writeMetaFile(regions, clipNames, switches, metaPath);
}

clipLayerSwitches getDocumentLayerSwitches(const std::vector<std::string>& clipNames)
{
    clipLayerSwitches result;
    // The live manager holds only the current clip's switches; every other clip comes from the
    // saved document text.
    const std::shared_ptr<meshLayerMotorManager> live = EngineAppUtilities::getLayerMotorManagerShared();
    rapidjson::Document text;
    bool textParsed = false;
    for (const std::string& clip : clipNames) {
        if (clip == live->getName()) {
            result[clip] = live->getSwitches();
            continue;
        }
        // The document text is parsed at most once, and only when a clip other than the live one
        // is asked for. An empty text skips the parse, and a failed parse only prints a warning.
        if (!textParsed) {
            textParsed = true;
            const std::string& documentText = EngineAppUtilities::getDocumentText();
            std::string error;
            if (!documentText.empty() && !dataExSerialize::parseJson(text, documentText, error)) {
                std::cout << "exportRegionOrderMeta() - Warning, the document text does not parse (" << error
                          << "); only the current clip's switches are written" << std::endl;
            }
        }
        // A clip with no stored member gets no entry in the result, which writeMetaFile turns into
        // an empty array.
        const Value* member = findMember(text, meshLayerMotorManager::documentKey(clip).c_str());
        if (!member) continue;
        meshLayerMotorManager manager;
        // A fresh manager for each clip keeps one clip's switches out of the next; a read that
        // throws skips only that clip.
        try {
            manager.dataReadBack(text, *member);
        } catch (const std::exception& e) {
            std::cout << "exportRegionOrderMeta() - Warning, the switches of clip " << clip
                      << " could not be read (" << e.what() << ")" << std::endl;
            continue;
        }
        result[clip] = manager.getSwitches();
    }
    return result;
}

bool exportRegionOrderMeta(const std::string& jsonPath, const std::string& metaPath)
{
    std::vector<regionRange> regions;
    std::vector<std::string> clipNames;
    if (!readRuntimeCharacter(jsonPath, regions, clipNames)) return false;
    // Switches are gathered only for the clip names the runtime JSON lists.
    return writeMetaFile(regions, clipNames, getDocumentLayerSwitches(clipNames), metaPath);
}
