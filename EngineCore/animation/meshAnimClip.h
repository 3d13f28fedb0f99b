#pragma once
// The named clips of a character's one timeline, and the list node that saves
// them under the document's "AnimClips" member.

#include "EngineCore/animation/json/dataExSerialize.h"

#include <cstdint>
#include <string>
#include <vector>

class meshAnimClip : public dataExSerialize::dataNode {
public:
    // The bake and the runtime export give every frame of a clip's range a
    // slot in four frame tables, so a range is bounded like the keyframe
    // tracks: both ends within this many frames of frame 0, and at most this
    // many frames from the first to the last. The clips of one document read
    // also share the tracks' frame allowance (dataExSerialize::readBudget).
    static constexpr int64_t kMaxFrames = dataExSerialize::readBudget::kFrameTableFrames;

    meshAnimClip() = default;
    // The range is bounded as above (ends clamped, then the last frame pulled
    // in to the longest range allowed).
    meshAnimClip(const std::string& nameIn, int32_t startTimeIn, int32_t endTimeIn);
    // Copies the clip's three fields only; the node's own name, type and JSON
    // value are rebuilt at the next save.
    meshAnimClip(const meshAnimClip& other);
    meshAnimClip& operator=(const meshAnimClip& other);

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    // A range out of bounds is bounded with a warning; one that the read's
    // frame allowance cannot hold any more is cut to its first frame.
    void dataRead(rapidjson::Document& doc, const rapidjson::Value& value) override;

    // Bounds start and end as the constructor does; false when either changed.
    static bool boundRange(int32_t& start, int32_t& end);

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
