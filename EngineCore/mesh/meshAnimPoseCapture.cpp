/*
 * Holds one pose as a map from bone id to world start and end points in the plane, filled from a
 * live skeleton or from JSON, together with a preview image file name. captureBones walks the
 * whole tree from the root, and getCapturedBones maps the stored ids back to bones of a given
 * tree. Saving writes the file name and a "bone_data" object keyed by the id as text; reading
 * clears the map and rebuilds it through setBoneData.
 */
#include "EngineCore/mesh/meshAnimPoseCapture.h"

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/mesh/meshBone.h"

#include <algorithm>
#include <iostream>

meshAnimPoseCapture::meshAnimPoseCapture(const std::string& nameIn, const std::string& imageFileNameIn)
    : img_filename(imageFileNameIn)
{
    setName(nameIn);
}

void meshAnimPoseCapture::captureBones(meshBone* root)
{
    // Entries are added or overwritten, never cleared, so bones gone from the skeleton keep their
    // old points.
    if (root == nullptr) {
        return;
    }
    for (meshBone* bone : root->getAllChildren()) {
        captureBone(bone);
    }
}

void meshAnimPoseCapture::captureBone(const meshBone* bone)
{
    const glm::vec4& s = bone->getWorldStartPt();
    const glm::vec4& e = bone->getWorldEndPt();
    // Only x and y of the world points are kept.
    setBoneData(bone->getTagId(), glm::vec2(s.x, s.y), glm::vec2(e.x, e.y));
}

std::vector<meshBone*> meshAnimPoseCapture::getCapturedBones(meshBone* root) const
{
    std::vector<meshBone*> out;
    if (root == nullptr) {
        return out;
    }
    // The tree is gathered once in parent-first order; with two bones sharing a tag id, the first
    // found wins.
    const std::vector<meshBone*> all = root->getAllChildren();
    for (const auto& entry : bone_data) {
        auto it = std::find_if(all.begin(), all.end(),
                               [&](const meshBone* bone) { return bone->getTagId() == entry.first; });
        if (it != all.end()) {
            out.push_back(*it);
        }
    }
    return out;
}

void meshAnimPoseCapture::setBoneData(int32_t boneId, const glm::vec2& startPt, const glm::vec2& endPt)
{
    // operator[] creates a zero entry for a new id, which is then overwritten.
    boneCaptureData& record = bone_data[boneId];
    record.start_pt = startPt;
    record.end_pt = endPt;
}

void meshAnimPoseCapture::dataPrepareWrite(rapidjson::Document& doc)
{
    setType("meshAnimPoseCapture");
}

void meshAnimPoseCapture::dataWrite(rapidjson::Document& doc)
{
    using namespace dataExSerialize;
    writeString(doc, jsonValue, "img_filename", img_filename);
    rapidjson::Value bones(rapidjson::kObjectType);
    for (const auto& entry : bone_data) {
        rapidjson::Value record(rapidjson::kObjectType);
        writeGlmVec2(doc, record, "start_point", entry.second.start_pt);
        writeGlmVec2(doc, record, "end_point", entry.second.end_pt);
        writeValue(doc, bones, intToString(entry.first), record);
    }
    writeValue(doc, jsonValue, "bone_data", bones);
}

void meshAnimPoseCapture::dataRead(rapidjson::Document& doc, const rapidjson::Value& value)
{
    using namespace dataExSerialize;
    setName(readString(value, "name"));
    img_filename = readString(value, "img_filename");
    bone_data.clear();
    // A missing bone_data leaves an empty map but keeps the name and file name just read.
    if (!value.IsObject() || !value.HasMember("bone_data")) {
        return;
    }
    const rapidjson::Value& bones = value["bone_data"];
    if (!bones.IsObject()) {
        std::cout << "meshAnimPoseCapture::dataRead() - Warning, bone_data is not an object, ignored!" << std::endl;
        return;
    }
    for (const auto& member : bones.GetObject()) {
        // a member name that is not a number is stored under id 0
        const int32_t boneId = stringToInt(member.name.GetString());
        setBoneData(boneId, readGlmVec2(member.value, "start_point"), readGlmVec2(member.value, "end_point"));
    }
}
