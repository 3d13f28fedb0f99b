#pragma once
// A rope of at least three bones hanging between two fixed ends: the start
// follows the first bone's parent, the end is pinned to the animatable point
// (pinX, pinY), dragged with one translate handle in the animate view. The
// points between are particles as in the bend motor's Motion mode, integrated
// after all forces of a pass are gathered, with reactions passed back in full
// and no force fields. After each step the last joint sits exactly on the pin
// and the joint before it one rest length away, towards where it was.

#include "EngineCore/motors/bone/meshBendPhysicsMotor.h"

class meshPinRopePhysicsMotor : public meshBendPhysicsMotor {
public:
    meshPinRopePhysicsMotor();
    ~meshPinRopePhysicsMotor() override = default;

    int getRequiredBoneCount() const override { return 3; }
    bool hasTargetNodes() const override { return true; }
    // Keys every x pair into pinX and every y pair into pinY, then rebuilds
    // both curves' frame tables. The caller passes non-empty lists.
    void collectNodeKeys(const std::vector<std::pair<float, float>>& xKeys,
                         const std::vector<std::pair<float, float>>& yKeys) override;
    // Bend set-up with both end particles pinned and one pin handle on the
    // last joint point.
    void setupFromBones() override;
    // The rope step, then the bones are placed on the joints.
    void run() override;
    // The handle's x and y as keys of pinX and pinY at the frame (a constant
    // channel takes the value).
    void storeGuiNode(int index, float time) override;
    // The handle onto the pin curves' values at the frame (Bezier pins only).
    void updateGuiNodes(float time) override;
    // Nudges one pin value by a quarter step: flag1 x -, flag2 x +, flag3 y +,
    // flag4 y -, the first set flag only (Bezier pins only).
    void transformNodeKeys(bool flag1, bool flag2, bool flag3, bool flag4, float time, float amount) override;
    void dataPrepareWrite(rapidjson::Document& doc) override;

    float getPinX() const { return pinX; }
    float getPinY() const { return pinY; }

private:
    void ropeStep();
    void setPinX(basicInterpolator* interp) { pinX = interp->getValue(); }
    void setPinY(basicInterpolator* interp) { pinY = interp->getValue(); }

    float pinX = 0.f;
    float pinY = 0.f;
};
