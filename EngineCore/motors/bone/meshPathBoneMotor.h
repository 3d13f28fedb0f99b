#pragma once
// Moves a chain of bones along a user path like a snake or a train: every
// joint sits at its own time on the path, half a path frame times `scale`
// behind the one before, and the chain advances by `speed` path frames per
// step. Joint 0 is the first bone's start, joint i the end of bone i - 1.

#include "EngineCore/motors/bone/meshBonesMotor.h"

#include <cstdint>
#include <string>
#include <vector>

class meshPathMotor;

class meshPathBoneMotor : public meshBonesMotor {
public:
    meshPathBoneMotor();

    // The path of pathId through the manager's path link; null without a
    // manager, a linked path manager or such a path.
    meshPathMotor* getPath() const;
    // Chooses the path of that name when the linked manager has one;
    // otherwise nothing changes. Takes effect at the next set-up.
    void setPathByName(const std::string& pathName);
    int32_t getPathId() const { return pathId; }
    void setPathId(int32_t id) { pathId = id; }
    // Path frame of joint i.
    float getJointPathTime(int i) const;

    bool supportsBoneChain() const override { return true; }
    // Re-reads the path's frames; the next run restarts at the manager's time.
    void setupFromBones() override;
    void run() override;
    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    void dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value,
                      const std::vector<meshBone*>& allBones) override;

    float getPathTime() const { return pathTime; }
    float getKeepLength() const { return keepLength; }

private:
    float speed = 1.f;          // path frames per step
    float angleRadians = 0.f;   // keyed in degrees as "angle"
    float scale = 1.f;          // joint spacing factor
    float timeOffset = 0.f;     // path frames added to every joint time
    float offsetX = 0.f;        // along the bone's path direction
    float offsetY = 0.f;        // across it
    float keepLength = 0.f;     // keyed 0..100, held in [0, 1]
    float manualPathTime = -1.f;  // percent of the path; inactive below 0
    int32_t pathId = -1;        // saved as "path_id"
    std::vector<int32_t> pathFrames;  // the path's point frames at set-up
    float pathTime = 0.f;       // running time on the path, in path frames
    bool restartPending = false;
};
