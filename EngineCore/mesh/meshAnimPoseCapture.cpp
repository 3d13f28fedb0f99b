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
    setBoneData(bone->getTagId(), glm::vec2(s.x, s.y), glm::vec2(e.x, e.y));
}

std::vector<meshBone*> meshAnimPoseCapture::getCapturedBones(meshBone* root) const
{
    std::vector<meshBone*> out;
    if (root == nullptr) {
        return out;
    }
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

std::string meshAnimPoseCaptureManager::makeNewCaptureName() const
{
    return makeUniqueName("pose_", getCaptureNames());
}

std::vector<std::string> meshAnimPoseCaptureManager::getCaptureNames() const
{
    std::vector<std::string> names;
    names.reserve(captures.size());
    for (const auto& capture : captures) {
        names.push_back(capture.getName());
    }
    return names;
}

void meshAnimPoseCaptureManager::addCapture(const meshAnimPoseCapture& capture)
{
    if (findCapture(capture.getName()) == nullptr) {
        captures.push_back(capture);
    }
}

meshAnimPoseCapture* meshAnimPoseCaptureManager::findCapture(const std::string& captureName)
{
    for (auto& capture : captures) {
        if (capture.getName() == captureName) {
            return &capture;
        }
    }
    return nullptr;
}

void meshAnimPoseCaptureManager::removeCapture(const std::string& captureName)
{
    captures.erase(std::remove_if(captures.begin(), captures.end(),
                                  [&](const meshAnimPoseCapture& c) { return c.getName() == captureName; }),
                   captures.end());
}

void meshAnimPoseCaptureManager::dataPrepareWrite(rapidjson::Document& doc)
{
    setName("Pose Captures");
    setType("meshAnimPoseCaptureManager");
    for (auto& capture : captures) {
        dataExSerialize::prepareNodeWrite(&capture, doc);
    }
}

void meshAnimPoseCaptureManager::dataWrite(rapidjson::Document& doc)
{
    std::vector<dataExSerialize::dataNode*> nodes;
    nodes.reserve(captures.size());
    for (auto& capture : captures) {
        nodes.push_back(&capture);
    }
    dataExSerialize::writeNodeArray(doc, jsonValue, "pose_captures", nodes);
}

void meshAnimPoseCaptureManager::dataRead(rapidjson::Document& doc, const rapidjson::Value& value)
{
    if (!value.IsObject() || !value.HasMember("pose_captures")) {
        return;
    }
    const rapidjson::Value& array = value["pose_captures"];
    if (!array.IsArray()) {
        std::cout << "meshAnimPoseCaptureManager::dataRead() - Warning, pose_captures is not an array, ignored!"
                  << std::endl;
        return;
    }
    while (!captures.empty()) {
        captures.pop_back();
    }
    captures.reserve(array.Size());
    for (const auto& element : array.GetArray()) {
        meshAnimPoseCapture capture;
        capture.dataRead(doc, element);
        captures.push_back(capture);
    }
}
