/*
 * Builds clips whose frame range is always bounded, and saves and reads them through the dataNode
 * calls. A clip writes only its two ends: its name and type go onto the node in dataPrepareWrite,
 * before dataWrite runs. Reading bounds the range, then charges its frames to the allowance shared
 * by the whole read (readBudget). The holder gathers each clip into a node array under
 * "anim_clips", and on reading rebuilds its list from that array.
 */
#include "EngineCore/animation/meshAnimClip.h"

#include <algorithm>
#include <iostream>

meshAnimClip::meshAnimClip(const std::string& nameIn, int32_t startTimeIn, int32_t endTimeIn)
    : name(nameIn), start_time(startTimeIn), end_time(endTimeIn)
{
    boundRange(start_time, end_time);
}

bool meshAnimClip::boundRange(int32_t& start, int32_t& end)
{
    // Clamping in 64 bits keeps first + kMaxFrames from overflowing. For start 10 and an end far
    // past the bound, last becomes 10 + kMaxFrames - 1. A reversed range (end below start) is
    // clamped but not reordered.
    const int64_t first = std::clamp<int64_t>(start, -kMaxFrames, kMaxFrames);
    int64_t last = std::clamp<int64_t>(end, -kMaxFrames, kMaxFrames);
    last = std::min(last, first + kMaxFrames - 1);
    const bool changed = first != start || last != end;
    start = static_cast<int32_t>(first);
    end = static_cast<int32_t>(last);
    return changed;
}

// The base is constructed fresh rather than copied, so the copy has no node name, type or JSON
// value until its next prepare.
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
    // The name is not written here; setName in dataPrepareWrite already placed it on the node.
    dataExSerialize::writeInt(doc, jsonValue, "start_time", start_time);
    dataExSerialize::writeInt(doc, jsonValue, "end_time", end_time);
}

void meshAnimClip::dataRead(rapidjson::Document& doc, const rapidjson::Value& value)
{
    name = dataExSerialize::readString(value, "name");
    start_time = dataExSerialize::readInt(value, "start_time");
    end_time = dataExSerialize::readInt(value, "end_time");
    // Bounding runs before the frames are counted, so an out-of-range clip is charged only for its
    // bounded length.
    if (boundRange(start_time, end_time)) {
        std::cout << "meshAnimClip::dataRead() - Warning, the frame range of clip " << name
                  << " is out of bounds; it now runs from " << start_time << " to " << end_time << std::endl;
    }
    // A reversed range counts as 0 frames rather than a negative number. Start 5 and end 9 give 5
    // frames; start 5 and end 3 give 0.
    const int64_t frames = std::max<int64_t>(0, int64_t(end_time) - start_time + 1);
    if (!dataExSerialize::readBudget::takeFrames(frames)) {
        std::cout << "meshAnimClip::dataRead() - Warning, the document's clips and tracks span more than "
                  << kMaxFrames << " frames; clip " << name << " is cut to its first frame" << std::endl;
        // The single frame left after the cut is charged as well. Whether that charge succeeds is
        // not checked.
        end_time = start_time;
        dataExSerialize::readBudget::takeFrames(1);
    }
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
    // The old clips are dropped only once the member is known to be an array. Text without a
    // usable list leaves the present clips in place.
    while (!clips.empty()) {
        clips.pop_back();
    }
    clips.reserve(array.Size());
    for (const auto& element : array.GetArray()) {
        // Each element is read into a fresh clip, and only its three fields reach the list, since
        // the copy constructor copies nothing else.
        meshAnimClip clip;
        clip.dataRead(doc, element);
        clips.push_back(clip);
    }
}
