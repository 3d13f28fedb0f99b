#pragma once
// Bone chains posed along a free-hand curve. A curve is a polyline of at
// least two points; its parameters run from 0 at the first point to 1 at the
// last in proportion to the length along it. A chain group records bones
// (parent first) and, per bone, the fraction of the chain's rest length up
// to the bone's end, which picks the bone's place on a curve.
//
// The commands that pose FK motors onto a curve need the posed character and
// live with it (EngineCore/render/MeshBoneCurvePose_motors.h).

#include "EngineCore/animation/json/dataExSerialize.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class meshBone;
class meshBonesMotor;

namespace MeshBoneCurvePose {

using curveSegment = std::pair<glm::vec2, glm::vec2>;

class boneChainGroup : public dataExSerialize::dataNode {
public:
    boneChainGroup() = default;
    boneChainGroup(const boneChainGroup& other) = default;
    boneChainGroup& operator=(const boneChainGroup& other) = default;
    ~boneChainGroup() override = default;

    void setName(const std::string& nameIn) { groupName = nameIn; }
    // False when the id is already in the group (with the error text) or no
    // bone below the root has it (error text untouched).
    bool addBone(int32_t boneId, meshBone* rootBone, std::string& errorText);
    // Orders the bones parent first; they must form a chain of direct
    // children. Stops at the first bone that cannot be added.
    bool addBones(meshBone* rootBone, const std::vector<meshBone*>& bones, std::string& errorText);
    // Per bone, the chain's rest length up to the start of the next bone (the
    // bone's own end for the last), over the whole.
    void computeBoneTParams();
    // Throws std::out_of_range for a name not in boneMotors.
    meshBonesMotor* getBoneMotor(const std::string& boneName) const;

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    // Only the ids come back; the bones are not looked up.
    void dataRead(rapidjson::Document& doc, const rapidjson::Value& value) override;

    std::vector<int32_t> bone_ids;
    std::vector<meshBone*> chainBones;  // not owned
    std::vector<float> boneTParams;
    std::string groupName;
    std::unordered_map<std::string, meshBonesMotor*> boneMotors;
};

class boneChainGroupManager : public dataExSerialize::dataNode {
public:
    boneChainGroupManager() = default;
    ~boneChainGroupManager() override = default;

    // "boneGroup_<n>" for the smallest n from 0 that no group bears.
    std::string getUniqueGroupName() const;
    boneChainGroup* getGroup(const std::string& nameIn);
    // A name already taken is replaced by a unique one. The group is kept
    // only when all its bones could be added.
    bool addGroup(const std::string& nameIn, meshBone* rootBone, const std::vector<meshBone*>& bones,
                  std::string& errorText);

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    // With "groups": the groups are replaced by one per element, ids only.
    void dataRead(rapidjson::Document& doc, const rapidjson::Value& value) override;

    std::vector<boneChainGroup> groups;
};

// Per point, the length along the curve up to it over the whole length.
std::vector<float> computeCurveTs(const std::vector<glm::vec2>& curvePts);
// The segment in which t falls and, when pointOut is given, the point at t.
// Parameters before 0 give the first point, past 1 the last one. Lists of
// different lengths or of fewer than two points give a zero segment and
// leave the point as it was.
curveSegment getCurveSegment(const std::vector<float>& curveTs, const std::vector<glm::vec2>& curvePts,
                             glm::vec2* pointOut, float t);
// Bone name -> the curve segment at the bone's parameter.
std::map<std::string, curveSegment> poseWithCurve(boneChainGroup& group, const std::vector<glm::vec2>& curvePts);
// Lays the bones' rest points along the curve, one equal share of its length
// each, parent first; returns bone name -> (start, end).
std::map<std::string, curveSegment> fitBonesToCurve(const std::vector<meshBone*>& bones, meshBone* rootBone,
                                                    const std::vector<glm::vec2>& curvePts);

} // namespace MeshBoneCurvePose
