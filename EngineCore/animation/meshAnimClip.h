#pragma once
// The named clips of a character's one timeline, and the list node that saves
// them under the document's "AnimClips" member.

#include "EngineCore/animation/json/dataExSerialize.h"

#include <cstdint>
#include <string>
#include <vector>

class meshAnimClip : public dataExSerialize::dataNode {
public:
    meshAnimClip() = default;
    meshAnimClip(const std::string& nameIn, int32_t startTimeIn, int32_t endTimeIn);
    // Copies the clip's three fields only; the node's own name, type and JSON
    // value are rebuilt at the next save.
    meshAnimClip(const meshAnimClip& other);
    meshAnimClip& operator=(const meshAnimClip& other);

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    void dataRead(rapidjson::Document& doc, const rapidjson::Value& value) override;

    // The document's key for the clip.
    std::string name;
    int32_t start_time = 0;  // first frame
    int32_t end_time = 0;    // last frame
};

class meshAnimClipHolder : public dataExSerialize::dataNode {
public:
    meshAnimClipHolder() = default;

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    // Without "anim_clips" (or with a member that is not an array) the list
    // stays as it is; otherwise it is replaced by the stored clips.
    void dataRead(rapidjson::Document& doc, const rapidjson::Value& value) override;

    // In insertion or file order; the owner reads and changes it directly.
    std::vector<meshAnimClip> clips;
};
