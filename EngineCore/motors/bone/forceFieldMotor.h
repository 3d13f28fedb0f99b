#pragma once
// Force fields: circular regions of character space in which a 2D force acts
// on whatever asks for it. Fields are animated like motors (named Bezier or
// stepped channels), owned per clip by a forceFieldMotorManager and listed by
// unique id on the physics motors that feel them.
// The base holds what every field has (centre, radius, unique id, velocity
// grid); forceFieldDirectionMotor is the one concrete kind.

#include "EngineCore/animation/interpolatorManager.h"
#include "EngineCore/animation/json/dataExSerialize.h"
#include "EngineCore/motors/bone/dataExchangeNode.h"
#include "EngineCore/physics/fluidSolver.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class forceFieldMotorManager;

class forceFieldMotor : public interpolatorManager, public dataExchangeNode, public dataExSerialize::dataNode {
public:
    forceFieldMotor();
    ~forceFieldMotor() override = default;

    // The field's name is its data node's name (its key in the manager's "motors").
    using dataExSerialize::dataNode::getName;
    using dataExSerialize::dataNode::setName;

    // Force at a point of character space; (0, 0) for the base.
    virtual glm::vec2 getForceAt(const glm::vec2& point) const { return glm::vec2(0.f); }
    // Replaces the velocity grid by a new 100 x 100 one.
    virtual void reset();
    // Builds the field of the current frame; nothing for the base.
    virtual void run() {}
    // Jumps to frame `to` from frame `from`: interpolators reset to from and
    // updated trunc(to - from) + 1 times, manager time moved along, then run.
    virtual void advanceTo(float from, float to);
    // advanceTo under the name the view's force-field gizmo uses.
    void stepToFrame(float startFrame, float frame) { advanceTo(startFrame, frame); }

    void dataPrepareWrite(rapidjson::Document& doc) override;
    // "unique_id", then "interpolators" (Bezier and stepped channels only).
    void dataWrite(rapidjson::Document& doc) override;
    // "name", "unique_id" and the channels; a missing "interpolators" reads no
    // channels.
    virtual void dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value);

    int32_t getUniqueId() const { return uniqueId; }
    void setUniqueId(int32_t id) { uniqueId = id; }
    forceFieldMotorManager* getManager() const { return manager; }
    void setManager(forceFieldMotorManager* managerIn) { manager = managerIn; }
    // The grid, whole: a field that builds only the cells its samples touch
    // completes it first.
    const std::shared_ptr<fluidSolver::Solver>& getSolver() const
    {
        completeGrid();
        return solver;
    }
    float getPosX() const { return posX; }
    float getPosY() const { return posY; }
    float getRadius() const { return radius; }
    float getLastAdvancedFrame() const { return lastAdvancedFrame; }

    // Inner size of the velocity grid in both axes.
    static constexpr int kGridSize = 100;

protected:
    virtual void completeGrid() const {}
    void setPosX(basicInterpolator* interp) { posX = interp->getValue(); }
    void setPosY(basicInterpolator* interp) { posY = interp->getValue(); }
    void setRadiusValue(basicInterpolator* interp) { radius = interp->getValue(); }

    // -1 until a manager assigns one; saved
    int32_t uniqueId = -1;
    forceFieldMotorManager* manager = nullptr;
    std::shared_ptr<fluidSolver::Solver> solver;
    float posX = 0.f;
    float posY = 0.f;
    float radius = 0.f;
    float lastAdvancedFrame = -2000.f;
};
