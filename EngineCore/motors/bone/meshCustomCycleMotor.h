#pragma once
// Replays a motion capture on a chain of bones as an endless cycle: each step
// samples the capture at a time that wraps around its frame range and places
// every chain bone where the matching captured bone was (paired by position
// along the chains, parent first), moved, scaled and turned by the motor's
// properties and attached to the first bone's start as its parent carries it.

#include "EngineCore/motors/bone/meshBonesMotor.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <string>
#include <vector>

class meshAnimDataCapture;

class meshCustomCycleMotor : public meshBonesMotor {
public:
    meshCustomCycleMotor();

    const std::string& getCaptureName() const { return captureName; }
    // Takes effect at the next set-up.
    void setCaptureName(const std::string& nameIn) { captureName = nameIn; }

    // Looks the capture up afresh and restarts the cycle; ready only when the
    // capture exists, its bones form a chain as long as the motor's.
    void setupFromBones() override;
    void run() override;
    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    void dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value,
                      const std::vector<meshBone*>& allBones) override;

    bool isReady() const { return ready; }
    const glm::vec2& getCaptureCentre() const { return captureCentre; }

private:
    float speed = 1.f;
    float phase = 0.f;  // in capture cycles
    float dispX = 0.f;
    float dispY = 0.f;
    float scale = 1.f;
    float angleRadians = 0.f;  // keyed in degrees as "angle"
    bool ready = false;
    std::string captureName;          // saved as "capture_animation_name"
    std::vector<meshBone*> chainBones;  // parent first; not owned
    // Tag ids of the capture's chain bones, parent first, taken at set-up so
    // that a run reads no bone of the capture's chain.
    std::vector<int32_t> captureBoneIds;
    float phaseTime = 0.f;              // integrated by the manager's time step
    // Owned by the capture manager; checked against the manager's list before
    // every run, since the list may change before the next set-up.
    const meshAnimDataCapture* capture = nullptr;
    glm::vec2 captureCentre{0.f, 0.f};  // averaged midpoint of the capture's first bone
};
