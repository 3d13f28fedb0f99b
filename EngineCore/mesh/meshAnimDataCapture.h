#pragma once
// A recorded motion: one pose of a set of bones per frame, sampled by
// normalised time; and the document's list of them (saved under
// "AnimCaptureManager"), which also knows the skeleton they refer to.
// The custom cycle motor replays these as a loop.

#include "EngineCore/mesh/meshAnimPoseCapture.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class meshBone;
class meshBoneCacheManager;

// The capture's name is the data node's name (getName / setName).
class meshAnimDataCapture : public dataExSerialize::dataNode {
public:
    meshAnimDataCapture() = default;
    explicit meshAnimDataCapture(const std::string& nameIn);
    // Copies take the name and the frames; range and chain come from the next
    // computeFrameRange.
    meshAnimDataCapture(const meshAnimDataCapture& other);
    meshAnimDataCapture& operator=(const meshAnimDataCapture& other);

    // Records the listed bones at the frame from the bone cache (zeros for a
    // frame or bone the cache does not hold), replacing that frame.
    void captureFrame(meshBoneCacheManager& cache, const std::vector<meshBone*>& bones, int32_t frame);
    // first..last inclusive; nothing when last < first.
    void captureFrameRange(meshBoneCacheManager& cache, const std::vector<meshBone*>& bones, int32_t first,
                           int32_t last);

    // Sets the frame range and the bone chain (parent first) from the
    // earliest frame's bones found under the root. False without frames
    // (range and chain untouched) or when those bones are not one chain.
    bool computeFrameRange(meshBone* root);

    // The bone's record at normalised time t: t wraps into [0, 1) and maps
    // onto first..last, blending the two frames around it. A frame or bone
    // that was not recorded reads as zero points; reading adds nothing.
    boneCaptureData sampleBone(int32_t boneId, float t) const;
    // Mean of the bone's midpoint over 100 samples across the cycle.
    glm::vec2 averageBoneMidpoint(int32_t boneId) const;
    int getFirstFrameBoneCount() const;

    const std::map<int32_t, meshAnimPoseCapture>& getCaptureData() const { return capture_data; }
    int32_t getFirstFrame() const { return first_frame; }
    int32_t getLastFrame() const { return last_frame; }
    const std::vector<meshBone*>& getBoneChain() const { return bone_chain; }

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    void dataRead(rapidjson::Document& doc, const rapidjson::Value& value) override;

private:
    std::map<int32_t, meshAnimPoseCapture> capture_data;  // frame -> pose (unnamed)
    int32_t first_frame = 0;
    int32_t last_frame = 0;
    std::vector<meshBone*> bone_chain;  // not owned; parent first
};

// Names are "anim_0", "anim_1" ...; saved under "anim_captures".
class meshAnimCaptureManager : public namedCaptureList<meshAnimDataCapture> {
public:
    meshAnimCaptureManager()
        : namedCaptureList("anim_", "anim_captures", "Anim Captures", "meshAnimCaptureManager")
    {
    }

    // The skeleton the captures refer to; set by the document, not owned.
    meshBone* getRootBone() const { return root_bone; }
    void setRootBone(meshBone* bone) { root_bone = bone; }

private:
    meshBone* root_bone = nullptr;
};
