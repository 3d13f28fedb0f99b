#pragma once
// Base of every bone motor: a procedural animator bound to an ordered chain of
// rig bones. Its animatable properties are named interpolators; its manager
// steps it once per frame (advance the interpolators, run, writeBones); it
// saves itself as a data node of the character document.
//
// Joint points: a chain of n >= 2 bones has n + 1 (the first bone's start, the
// midpoints between consecutive bones, the last bone's end); a chain of one
// bone has one, its start. Points are world space, (x, y, z) with z = 0.
//
// The bones belong to the rig; a motor never frees them. Its handle nodes are
// its own.

#include "EngineCore/animation/interpolatorManager.h"
#include "EngineCore/animation/json/dataExSerialize.h"
#include "EngineCore/motors/bone/dataExchangeNode.h"
#include "EngineCore/motors/bone/meshBoneGuiNode.h"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class meshBone;
class meshBonesMotorManager;

class meshBonesMotor : public interpolatorManager, public dataExchangeNode, public dataExSerialize::dataNode {
public:
    meshBonesMotor();
    ~meshBonesMotor() override;

    // The motor's name is its data node's name (and its member key in the
    // manager's "motors" object).
    using dataExSerialize::dataNode::getName;
    using dataExSerialize::dataNode::setName;

    // ---- Virtual operations ----
    virtual int getRequiredBoneCount() const { return 1; }
    bool hasEnoughBones() const { return static_cast<int>(bones.size()) >= getRequiredBoneCount(); }
    virtual bool supportsBoneChain() const { return true; }
    virtual bool hasTargetNodes() const { return false; }
    // Writes every (frame, value) pair as a key into the motor's two target
    // channels (x, then y) and rebuilds their frame tables.
    virtual void collectNodeKeys(const std::vector<std::pair<float, float>>& xKeys,
                                 const std::vector<std::pair<float, float>>& yKeys)
    {
    }
    // The rig operations' name for collectNodeKeys.
    void setTargetKeys(const std::vector<std::pair<float, float>>& xKeys,
                       const std::vector<std::pair<float, float>>& yKeys)
    {
        collectNodeKeys(xKeys, yKeys);
    }
    // Rebuilds joint points, rest copies, per-bone offsets and chainLength;
    // every subclass calls it first.
    virtual void setupFromBones();
    virtual void run() {}
    virtual bool isPhysicsMotor() const { return false; }
    // Keys the values of the handle at index into the channels at time.
    virtual void storeGuiNode(int index, float time) {}
    // Moves the handles onto the posed bones.
    virtual void updateGuiNodes(float time) {}
    virtual void transformNodeKeys(bool flag1, bool flag2, bool flag3, bool flag4, float time, float amount) {}
    virtual bool usesGravity() const { return false; }

    // Data node: name and "meshBonesMotor"; subclasses write their class name.
    void dataPrepareWrite(rapidjson::Document& doc) override;
    // "bone_ids", "force_field_ids" and "interpolators" into getJsonValue().
    void dataWrite(rapidjson::Document& doc) override;
    // Reads name, force fields, the chain (by bone id, among allBones) and the
    // channels. With no bone found the motor stays without bones and reads no
    // channels. Does not run setupFromBones.
    virtual void dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value,
                              const std::vector<meshBone*>& allBones);

    // ---- Chain ----
    const std::vector<meshBone*>& getBones() const { return bones; }
    // Replaces the chain; false (and nothing changed) when the list is not a
    // chain. Does not run setupFromBones.
    bool addBones(const std::vector<meshBone*>& boneList);
    // Fewer than two bones pass; otherwise each bone must be a direct child of
    // the one before. A failure prints
    // "meshBonesMotor::addBones() - ERROR! Not child of sequence!".
    static bool isBoneChain(const std::vector<meshBone*>& boneList);
    // Removes a run at the start or the end of the chain and sets up again;
    // false for a list that is not a chain or a run in the middle.
    bool removeBones(const std::vector<meshBone*>& boneList);
    // 0 no bones; 1 same bones (the list holds the whole chain); 2 the list
    // shares the chain's last or first bone; 3 otherwise.
    int compareBones(const std::vector<meshBone*>& boneList) const;
    bool hasSameBones(const std::vector<meshBone*>& boneList) const;
    bool usesBone(const meshBone* bone) const;

    // ---- Force fields (by unique id, no duplicates) ----
    void addForceField(int32_t id);
    void removeForceField(int32_t id);
    bool hasForceField(int32_t id) const;
    const std::vector<int32_t>& getForceFieldIds() const { return forceFieldIds; }

    // ---- Handles ----
    const std::vector<std::unique_ptr<meshBoneGuiNode>>& getGuiNodes() const { return guiNodes; }
    void clearGuiNodes();
    // Index of the first handle within distance 1 of p, else -1.
    static int findGuiNodeIndexAt(const meshBonesMotor* motor, const glm::vec3& p);
    // The first motor with a handle within distance 1 of p and that index,
    // else (null, -1).
    static std::pair<meshBonesMotor*, int> findGuiNodeAt(const std::vector<meshBonesMotor*>& motors,
                                                        const glm::vec3& p);

    // ---- Pose ----
    // After run: bones hanging off each chain bone follow it rigidly, then the
    // bone's frame is handed to its children.
    void writeBones();
    void placeBonesOnJoints();
    void buildCurveParams();
    void setCurveControlPoints(const std::vector<glm::vec3>& points, float ratio);
    void fitJointsToCurve();

    const std::vector<glm::vec3>& getJointPoints() const { return jointPoints; }
    const std::vector<glm::vec3>& getRestJointPoints() const { return restJointPoints; }
    const std::vector<glm::vec4>& getBoneFrameOffsets() const { return boneFrameOffsets; }
    const std::vector<glm::vec3>& getCurveControlPoints() const { return curveControlPoints; }
    const std::vector<float>& getJointParams() const { return jointParams; }
    float getChainLength() const { return chainLength; }
    const std::set<std::string>& getFollowerSkipNames() const { return followerSkipNames; }

    meshBonesMotorManager* getManager() const { return manager; }
    void setManager(meshBonesMotorManager* managerIn) { manager = managerIn; }
    bool getNeedsReset() const { return needsReset; }
    void setNeedsReset(bool flag) { needsReset = flag; }

protected:
    std::vector<meshBone*> bones;  // not owned
    std::vector<glm::vec3> restJointPoints;
    std::vector<glm::vec3> jointPoints;
    std::vector<glm::vec3> curveControlPoints;
    std::vector<float> jointParams;
    float chainLength = 0.f;
    // Per bone: (along, across) of its rest start, then of its rest end, in
    // the frame of its rest joint segment.
    std::vector<glm::vec4> boneFrameOffsets;
    std::set<std::string> followerSkipNames;
    std::vector<std::unique_ptr<meshBoneGuiNode>> guiNodes;
    meshBonesMotorManager* manager = nullptr;
    bool needsReset = false;
    std::vector<int32_t> forceFieldIds;
};
