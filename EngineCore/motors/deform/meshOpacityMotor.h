#pragma once
// Region opacity: one motor per region holds a keyframed "opacity" (0 to 100,
// 100 by default) and writes it into its region each frame, unchanged (the
// posed character clamps it when it draws). The per-clip manager owns the
// motors and steps them once per frame, as the last motor manager of a bake
// frame.
//
// Saved in the character document as "OpacityMotorManager." followed by the
// clip name: {"name", "type": "meshOpacityMotorManager", "motors": {<motor
// name>: {"name", "type": "meshOpacityMotor", "region_id", "interpolators"}}}.

#include "EngineCore/animation/interpolatorManager.h"
#include "EngineCore/animation/json/dataExSerialize.h"
#include "EngineCore/motors/bone/dataExchangeNode.h"
#include "EngineCore/motors/deform/regionMotorList.h"

#include <cstdint>
#include <string>

class meshOpacityMotorManager;
class meshRenderBoneComposition;
class meshRenderRegion;

class meshOpacityMotor : public interpolatorManager, public dataExchangeNode, public dataExSerialize::dataNode {
public:
    // Opacity 100; the "opacity" track has one key (0, 100).
    meshOpacityMotor();
    ~meshOpacityMotor() override;

    using dataExSerialize::dataNode::getName;
    using dataExSerialize::dataNode::setName;

    // Stores the region and its tag id; a null region detaches the motor and
    // keeps the id.
    void setRegion(meshRenderRegion* regionIn);
    meshRenderRegion* getRegion() const { return region; }
    int32_t getRegionId() const { return regionId; }
    float getOpacity() const { return opacity; }

    // Writes the current opacity into the region; nothing when detached.
    virtual void run(meshOpacityMotorManager* manager);
    // updateInterpolators, then run.
    void update(meshOpacityMotorManager* manager);

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    // "name", "region_id" and the channels; the region pointer is not set.
    virtual void dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value);

private:
    float opacity = 100.f;
    meshRenderRegion* region = nullptr;  // not owned
    int32_t regionId = -1;
};

class meshOpacityMotorManager : public regionMotorManager<meshOpacityMotor> {
public:
    // Name "default", no motors; new motors are named "mesh_opacity_<n>".
    meshOpacityMotorManager();
    ~meshOpacityMotorManager() override;

    // The character document member of a clip's manager.
    static std::string documentKey(const std::string& clipName) { return "OpacityMotorManager." + clipName; }

    // Binds every motor whose region id has a region in the composition
    // (the others stay as they are), then gives every region without a motor
    // one, in region order: afterwards every region has an opacity motor.
    void bindToComposition(const meshRenderBoneComposition& composition);

    // Every motor's tracks reset and set to time.
    void setMotorsTime(float value);
    // One frame: every motor in list order (of two on one region the later
    // one's value stays), then time += timeDelta.
    virtual void step();

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    // With "motors": the held motors are deleted and every member read as a
    // meshOpacityMotor, whatever its "type".
    virtual void dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value);
};
