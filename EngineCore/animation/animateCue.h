#pragma once
// Cues: the local displacement, angle (degrees), scale and pivot of a textured
// rectangle, either a constant pose (singleValueCue) or an oscillation between
// two poses (doubleValueCue). Both expose their parameters as float attributes
// named after the cue's dataHoldObject name.

#include "EngineCore/animation/dataHolder.h"

#include <glm/vec2.hpp>

#include <string>

class animateCue {
public:
    virtual ~animateCue() = default;
    virtual void step() {}
    virtual glm::vec2 getDisplacement() const { return glm::vec2(0.f); }
    virtual float getAngle() const { return 0.f; }
    virtual glm::vec2 getScale() const { return glm::vec2(0.f); }

    glm::vec2 localPivot{0.f, 0.f};
    std::string name;
};

class singleValueCue : public animateCue, public dataHoldObject {
public:
    static constexpr int kind = 1;

    glm::vec2 getDisplacement() const override { return displacement; }
    float getAngle() const override { return angle; }
    glm::vec2 getScale() const override { return scale; }

    int getKind() const override { return kind; }
    void putAttributes(dataAttributeHolder* holder) override;
    void getAttributes(dataAttributeHolder* holder) override;
    void doCopyFromObject(dataHoldObject* source, dataAttributeHolder* holder) override;

    float angle = 0.f;
    glm::vec2 displacement{0.f, 0.f};
    glm::vec2 scale{1.f, 1.f};
};

// Swings from pose 1 to pose 2 in cycleSteps steps and back. After a reset the
// first half cycle has cycleSteps moves and ends exactly at pose 2; every later
// half cycle has cycleSteps + 1 moves.
class doubleValueCue : public animateCue, public dataHoldObject {
public:
    static constexpr int kind = 2;

    void step() override;
    glm::vec2 getDisplacement() const override { return currentDisplacement; }
    float getAngle() const override { return currentAngle; }
    glm::vec2 getScale() const override { return currentScale; }

    int getKind() const override { return kind; }
    void putAttributes(dataAttributeHolder* holder) override;
    void getAttributes(dataAttributeHolder* holder) override;
    void doCopyFromObject(dataHoldObject* source, dataAttributeHolder* holder) override;
    // back to pose 1 moving forward, then startOffset steps
    void reset();

    float angle1 = 0.f;
    float angle2 = 0.f;
    int32_t cycleSteps = 0;
    int32_t startOffset = 0;
    glm::vec2 displacement1{0.f, 0.f};
    glm::vec2 displacement2{0.f, 0.f};
    glm::vec2 scale1{1.f, 1.f};
    glm::vec2 scale2{1.f, 1.f};

    int32_t stepCounter = 0;
    float currentAngle = 0.f;
    glm::vec2 currentDisplacement{0.f, 0.f};
    glm::vec2 currentScale{1.f, 1.f};
    bool forward = true;
};
