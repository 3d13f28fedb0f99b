#pragma once
// The smooth IK motors bend a chain of any length (at least two bones) as one
// smooth curve: the chain is reduced to three control points (root, a bend
// point bendRatio of the way between the first and last rest joints, and the
// tip), the two control segments are solved as a two-bone limb towards the
// target, and the joints are laid on the quadratic Bezier curve through the
// solved control points, each at its place along the rest chain. The reach is
// the straight distance between the first and last rest joints.
//
// meshSmoothIKRotateMotor moves the target around an ellipse as the IK rotate
// motor does (angle mode only).

#include "EngineCore/motors/bone/meshIKMotor.h"

#include <glm/vec3.hpp>

#include <vector>

class meshSmoothIKMotor : public meshIKMotor {
public:
    meshSmoothIKMotor();
    ~meshSmoothIKMotor() override;

    int getRequiredBoneCount() const override { return 2; }
    // Positive and Negative only: the curve bends to one side.
    std::map<int32_t, std::string> validIKAnglesChoices() const override;
    void setupFromBones() override;
    void run() override;
    void dataPrepareWrite(rapidjson::Document& doc) override;
    // The three solved points become the curve's control points; the joints
    // are laid on the curve and the bones follow them.
    void writeChainToBones() override;
    glm::vec3 getTargetPoint() const override { return glm::vec3(targetX, targetY, 0.f); }

    // segmentLengths = the lengths of the two control segments.
    void computeSegmentLengths(const std::vector<glm::vec3>& controlPoints);
    void solveTwoBoneChain() { solveTwoSegments(); }

    float getBendRatio() const { return bendRatio; }
    const std::vector<glm::vec3>& getRestJointCopy() const { return restJointCopy; }

protected:
    // The smooth run after any target update: control points at bendRatio,
    // the two-segment solution, the curve, and the chain laid straight again.
    void runSmooth();

    std::vector<glm::vec3> restJointCopy;
    float bendRatio = 0.5f;
};

class meshSmoothIKRotateMotor : public meshSmoothIKMotor {
public:
    meshSmoothIKRotateMotor();
    ~meshSmoothIKRotateMotor() override;

    void setupFromBones() override;
    // Advances the target around the ellipse, then the smooth run.
    void run() override;
    // Keys targetX, targetY from the handle's position and width, height
    // from its circle size.
    void storeGuiNode(int index, float time) override;
    void updateGuiNodes(float time) override;
    void dataPrepareWrite(rapidjson::Document& doc) override;
    // As the IK motor's, with an ellipse handle in place of the target handle.
    void buildChain(const std::vector<glm::vec3>& points) override;
    glm::vec3 getTargetPoint() const override { return targetPoint; }

    float getRotationAngle() const { return orbit.rotationAngle; }

private:
    ikEllipseOrbit orbit;
    glm::vec3 targetPoint{0.f};
};
