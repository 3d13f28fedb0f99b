#pragma once
// A named snapshot of the posed skeleton (every bone's world start and end,
// keyed by bone id), and the document's list of them, saved under
// "PoseCaptureManager".

#include "EngineCore/animation/json/dataExSerialize.h"
#include "EngineCore/mesh/namedCaptureList.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class meshBone;

// World positions of a bone's start and end in the posed skeleton.
struct boneCaptureData {
    glm::vec2 start_pt{0.f, 0.f};
    glm::vec2 end_pt{0.f, 0.f};
};

// The capture's name is the data node's name (getName / setName).
class meshAnimPoseCapture : public dataExSerialize::dataNode {
public:
    meshAnimPoseCapture() = default;
    meshAnimPoseCapture(const std::string& nameIn, const std::string& imageFileNameIn);

    void setImageFileName(const std::string& fileName) { img_filename = fileName; }
    const std::string& getImageFileName() const { return img_filename; }

    // Every bone of the skeleton under (and including) the root.
    void captureBones(meshBone* root);
    // Replaces any entry of the bone's tag id.
    void captureBone(const meshBone* bone);
    // The bones of the root's tree whose ids the table holds, in table order;
    // ids that name no bone are skipped.
    std::vector<meshBone*> getCapturedBones(meshBone* root) const;
    void setBoneData(int32_t boneId, const glm::vec2& startPt, const glm::vec2& endPt);

    // Ordered by bone id so saved files do not change between saves.
    const std::map<int32_t, boneCaptureData>& getBoneData() const { return bone_data; }

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    void dataRead(rapidjson::Document& doc, const rapidjson::Value& value) override;

private:
    std::string img_filename;  // preview image in the project folder; may be empty
    std::map<int32_t, boneCaptureData> bone_data;
};

// Names are "pose_0", "pose_1" ...; saved under "pose_captures".
class meshAnimPoseCaptureManager : public namedCaptureList<meshAnimPoseCapture> {
public:
    meshAnimPoseCaptureManager()
        : namedCaptureList("pose_", "pose_captures", "Pose Captures", "meshAnimPoseCaptureManager")
    {
    }
};
