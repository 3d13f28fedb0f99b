#pragma once
// Forward-kinematics motors: the animator keys one bone's pose directly.
// meshFKMotor turns and moves the bone relative to its parent: "angle"
// (degrees), "posX"/"posY" (offset of its start in the parent's space).
// meshFreeFKMotor does the same with the start given in world space, so the
// parent's pose has no effect. Each drives the first bone of its chain; the
// installer puts one motor on each selected bone.
//
// Channels: "angle", "posX", "posY" are copied into the motor each step; a
// "scale" channel is stored and keyed by the handles, but nothing copies it
// (the scale stays 1). Handles: one meshBoneGuiTranslateAndMoveNode, its
// position the rotate handle at the bone's end, its secondary position the
// move handle at the bone's start.

#include "EngineCore/motors/bone/meshBonesMotor.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <utility>

class meshFKMotor : public meshBonesMotor {
public:
    meshFKMotor();

    bool supportsBoneChain() const override { return false; }
    void setupFromBones() override;
    void run() override;
    void storeGuiNode(int index, float time) override;
    void updateGuiNodes(float time) override;
    // Nudges the "angle" key at time by a quarter of amount: down for flag1
    // or flag3, else up for flag2 or flag4.
    void transformNodeKeys(bool flag1, bool flag2, bool flag3, bool flag4, float time, float amount) override;
    void dataPrepareWrite(rapidjson::Document& doc) override;

    // (signed angle in degrees from a0-a1 to b0-b1, in [-180, 180]; length
    // ratio |b1 - b0| / |a1 - a0|). (0, ratio) when the ratio is not above 0.
    static std::pair<float, float> computeAngleAndScale(const glm::vec4& a0, const glm::vec4& a1,
                                                        const glm::vec4& b0, const glm::vec4& b1);
    // (along, across, 0) of p in the frame of the segment a-b from a.
    static glm::vec3 pointInSegmentFrame(const glm::vec4& a, const glm::vec4& b, const glm::vec4& p);
    // A world point as a position offset of the chain bone: through the
    // bone's inverse parent world matrix, minus its local rest start.
    glm::vec4 transformByBoneMatrix(int chainIndex, const glm::vec4& point) const;
    // p measured along and across the segment s-e from e, minus the bone's
    // local rest start.
    glm::vec2 computeLocalOffset(int chainIndex, const glm::vec4& p, const glm::vec4& s, const glm::vec4& e) const;
    // Keys "angle", "posX" and "posY" at time so the bone lies on start-end.
    void keyToBonePoints(const glm::vec4& start, const glm::vec4& end, float time);

    float getAngle() const { return angle; }
    float getPosX() const { return posX; }
    float getPosY() const { return posY; }
    float getScale() const { return scale; }
    // Not bound to a channel.
    void setScale(basicInterpolator* interp);

private:
    void setAngle(basicInterpolator* interp);
    void setPosX(basicInterpolator* interp);
    void setPosY(basicInterpolator* interp);

    float posX = 0.f;
    float posY = 0.f;
    float angle = 0.f;  // degrees
    float scale = 1.f;
};

class meshFreeFKMotor : public meshBonesMotor {
public:
    meshFreeFKMotor();

    bool supportsBoneChain() const override { return false; }
    bool hasTargetNodes() const override { return true; }
    // Keys "posX" from the x pairs and "posY" from the y pairs.
    void collectNodeKeys(const std::vector<std::pair<float, float>>& xKeys,
                         const std::vector<std::pair<float, float>>& yKeys) override;
    void setupFromBones() override;
    void run() override;
    void storeGuiNode(int index, float time) override;
    void updateGuiNodes(float time) override;
    void dataPrepareWrite(rapidjson::Document& doc) override;

    float getAngle() const { return angle; }
    float getPosX() const { return posX; }
    float getPosY() const { return posY; }
    float getScale() const { return scale; }
    // Not bound to a channel.
    void setScale(basicInterpolator* interp);

private:
    void setAngle(basicInterpolator* interp);
    void setPosX(basicInterpolator* interp);
    void setPosY(basicInterpolator* interp);

    float posX = 0.f;  // world
    float posY = 0.f;
    float angle = 0.f;  // degrees
    float scale = 1.f;
};
