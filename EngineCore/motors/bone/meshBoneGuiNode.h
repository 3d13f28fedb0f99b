#pragma once
// The on-screen handles of a bone motor. A motor's setupFromBones creates
// them, the rig view and its gizmos read and move them, and the motor's
// storeGuiNode turns a moved handle into keys. Positions are world space.

#include <glm/vec3.hpp>

#include <cstdint>
#include <string>

class meshBoneGuiNode {
public:
    virtual ~meshBoneGuiNode() = default;

    std::string name;   // the bone the handle belongs to
    std::string note;   // unused second text
    int32_t index = 0;  // joint point or bone the handle stands for
    glm::vec3 position{0.f};
};

// Target handle of the IK family, pin handle of the pin rope.
class meshBoneGuiTranslateNode : public meshBoneGuiNode {};

// Target area of the IK rotate family.
class meshBoneGuiTranslateScaleNode : public meshBoneGuiNode {
public:
    float circleWidth = 0.f;
    float circleHeight = 0.f;
    float scaleLeft = 0.f;
    float scaleRight = 0.f;
    float scaleTop = 0.f;
    float scaleBottom = 0.f;
    bool ground = false;
    float groundY = 0.f;
};

// The FK pair: position is the rotate handle at the bone's end,
// secondaryPosition the move handle at its start; moveMode is true while the
// move handle is the one dragged.
class meshBoneGuiTranslateAndMoveNode : public meshBoneGuiNode {
public:
    glm::vec3 secondaryPosition{0.f};
    bool moveMode = false;
};
