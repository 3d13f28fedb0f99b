#pragma once
// Draw-order switches: a switch fixes, from its frame on, the order in which
// the character's regions are drawn (region tag ids, first drawn first). The
// manager holds the switches of one clip in the order they were added (also
// the saving order), answers which switch is in force at a frame, and offers
// the edits of the layer-order editor. Nothing is stepped.
//
// The editor changes the list while the animate view's render thread looks
// switches up, so every operation on the list holds the manager's lock; the
// switches handed out are shared and stay valid after they leave the list.
//
// Saved in the character document as "LayerMotorManager." followed by the
// clip name: {"name", "type": "meshLayerMotorManager", "motors": {<switch
// name>: {"name", "type": "meshLayerMotor", "switch_order", "switch_time"}}}.

#include "EngineCore/animation/json/dataAutoNode.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class meshRenderBoneComposition;

class meshLayerMotor : public dataExSerialize::dataAutoNode {
public:
    // Time 0, empty order.
    meshLayerMotor();
    // That time and the order of the composition's regions.
    meshLayerMotor(int32_t time, const meshRenderBoneComposition& composition);
    // The declared fields point into the switch itself.
    meshLayerMotor(const meshLayerMotor&) = delete;
    meshLayerMotor& operator=(const meshLayerMotor&) = delete;

    // The order becomes the tag ids of the composition's regions, in its
    // region order.
    void setOrderFromRegions(const meshRenderBoneComposition& composition);
    void setSwitchTime(int32_t time) { switchTime = time; }
    int32_t getSwitchTime() const { return switchTime; }
    void setSwitchOrder(const std::vector<int32_t>& order) { switchOrder = order; }
    const std::vector<int32_t>& getSwitchOrder() const { return switchOrder; }
    // Sets what the switch is saved as (and getName answers).
    void setNodeName(const std::string& nameIn, const std::string& typeIn);

private:
    int32_t switchTime = 0;
    std::vector<int32_t> switchOrder;
};

class meshLayerMotorManager : public dataExSerialize::dataNode {
public:
    using switchPtr = std::shared_ptr<meshLayerMotor>;

    meshLayerMotorManager();
    ~meshLayerMotorManager() override;
    meshLayerMotorManager(const meshLayerMotorManager&) = delete;
    meshLayerMotorManager& operator=(const meshLayerMotorManager&) = delete;

    using dataExSerialize::dataNode::getName;
    using dataExSerialize::dataNode::setName;

    // The character document member of a clip's manager.
    static std::string documentKey(const std::string& clipName) { return "LayerMotorManager." + clipName; }

    // A snapshot of the list.
    std::vector<switchPtr> getSwitches() const;

    // A new switch at time with the composition's current region order;
    // false (nothing added) when a switch already has that time.
    bool addSwitch(int32_t time, const meshRenderBoneComposition& composition);
    // The first switch in list order with exactly that time, or null.
    switchPtr getSwitchAtTime(int32_t time) const;
    // The switch in force: the latest switch time not after time; before the
    // first switch, the first one. Null without switches.
    switchPtr getSwitchForTime(int32_t time) const;
    // Every switch time, ascending, duplicates kept.
    std::vector<int32_t> getSortedSwitchTimes() const;
    // The switch at fromTime takes toTime; false when none is at fromTime or
    // one is at toTime.
    bool changeSwitchTime(int32_t fromTime, int32_t toTime);
    // A copy of the switch at fromTime at toTime, when there is one at
    // fromTime and none at toTime.
    void copySwitchToTime(int32_t fromTime, int32_t toTime);
    // Moves the switches at the times as a block whose first switch lands on
    // target; false (nothing moved) when another switch lies inside the
    // block's new span or the span leaves the int range. An empty list moves
    // nothing (true).
    bool moveSwitches(const std::vector<int32_t>& times, int32_t target);
    // New, unlisted copies of the switches at the times, in list order.
    std::vector<switchPtr> copySwitches(const std::set<int32_t>& times) const;
    // Adds copies of the switches shifted so the earliest lands on target.
    // False (nothing added) when a switch other than the given ones' own
    // lies inside the pasted span, or when a pasted switch would land on a
    // frame that already has a switch or that another pasted switch takes
    // (one frame never holds two), or the block would leave the int range.
    // An empty list pastes nothing (true).
    bool pasteSwitches(const std::vector<switchPtr>& pasted, int32_t target);
    void removeSwitches(const std::set<int32_t>& times);
    void clearSwitches();
    // "mesh_layer_order<n>" for the smallest n from 0 that no switch bears.
    std::string getNewMotorName() const;

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    // With "motors": every switch is dropped and each member read as a new
    // switch named by its key.
    virtual void dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value);

private:
    // The helpers below expect switchesLock held.
    switchPtr findAt(int32_t time) const;
    // The first free name among the switches and the names given.
    std::string newName(std::vector<std::string> names = {}) const;
    switchPtr makeSwitch(int32_t time, const std::vector<int32_t>& order,
                         const std::vector<std::string>& alsoTaken = {}) const;

    mutable std::mutex switchesLock;
    std::vector<switchPtr> switches;
};
