#include "EngineCore/animation/meshAnimClip.h"

#include <iostream>

meshAnimClip::meshAnimClip(const std::string& nameIn, int32_t startTimeIn, int32_t endTimeIn)
    : name(nameIn), start_time(startTimeIn), end_time(endTimeIn)
{
}

meshAnimClip::meshAnimClip(const meshAnimClip& other)
    : dataExSerialize::dataNode(), name(other.name), start_time(other.start_time), end_time(other.end_time)
{
}

meshAnimClip& meshAnimClip::operator=(const meshAnimClip& other)
{
    name = other.name;
    start_time = other.start_time;
    end_time = other.end_time;
    return *this;
}

void meshAnimClip::dataPrepareWrite(rapidjson::Document& doc)
{
    setType("meshAnimClip");
    setName(name);
}

void meshAnimClip::dataWrite(rapidjson::Document& doc)
{
    dataExSerialize::writeInt(doc, jsonValue, "start_time", start_time);
    dataExSerialize::writeInt(doc, jsonValue, "end_time", end_time);
}

void meshAnimClip::dataRead(rapidjson::Document& doc, const rapidjson::Value& value)
{
    name = dataExSerialize::readString(value, "name");
    start_time = dataExSerialize::readInt(value, "start_time");
    end_time = dataExSerialize::readInt(value, "end_time");
}

void meshAnimClipHolder::dataPrepareWrite(rapidjson::Document& doc)
{
    setName("Anim Clips");
    setType("meshAnimClipHolder");
    for (auto& clip : clips) {
        dataExSerialize::prepareNodeWrite(&clip, doc);
    }
}

void meshAnimClipHolder::dataWrite(rapidjson::Document& doc)
{
    std::vector<dataExSerialize::dataNode*> nodes;
    nodes.reserve(clips.size());
    for (auto& clip : clips) {
        nodes.push_back(&clip);
    }
    dataExSerialize::writeNodeArray(doc, jsonValue, "anim_clips", nodes);
}

void meshAnimClipHolder::dataRead(rapidjson::Document& doc, const rapidjson::Value& value)
{
    if (!value.IsObject() || !value.HasMember("anim_clips")) {
        return;
    }
    const rapidjson::Value& array = value["anim_clips"];
    if (!array.IsArray()) {
        std::cout << "meshAnimClipHolder::dataRead() - Warning, anim_clips is not an array, ignored!" << std::endl;
        return;
    }
    while (!clips.empty()) {
        clips.pop_back();
    }
    clips.reserve(array.Size());
    for (const auto& element : array.GetArray()) {
        meshAnimClip clip;
        clip.dataRead(doc, element);
        clips.push_back(clip);
    }
}
