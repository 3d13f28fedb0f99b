#pragma once
// Motion-enhancement followers: post-processing of the motion of a chain of
// FK-driven bones over a frame range. Not bone motors: the manager never
// steps them and they are not saved. One instance of each lives for the
// whole process (meshBoneUtil::getForwardBoneMotors); the dialog writes the
// options, calls prepare, then process.
//
//  - physicsForwardBoneMotor: runs the animated chain through the
//    spring-particle chain solver and bakes the lagging result into FK keys;
//  - deltaAmpForwardBoneMotor: scales every FK curve's distance from its
//    value at the start of the range;
//  - averageAmpForwardBoneMotor: scales every FK curve's deviation from its
//    mean over the range, ramped in along the range.

#include "EngineCore/motors/bone/dataExchangeWorker.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class bezierPathSplineInterpolator;
class meshBone;
class meshBoneCacheManager;
class meshBonesMotorManager;

class forwardBoneMotor {
public:
    forwardBoneMotor();
    virtual ~forwardBoneMotor();
    forwardBoneMotor(const forwardBoneMotor&) = delete;
    forwardBoneMotor& operator=(const forwardBoneMotor&) = delete;

    virtual void compute() {}
    // Bakes the result cache into FK keys when bakesToFKKeys is true.
    virtual void run();
    // compute, then run. An error of the chain solver is reported by its line
    // and ends the pass: false, and the FK keys are left as they were.
    virtual bool process();
    virtual std::string getName() const { return std::string(); }
    virtual std::string getDescription() const { return std::string(); }
    virtual bool bakesToFKKeys() const { return true; }
    virtual int getRequiredBoneCount() const { return 1; }

    // Read and written in place by the dialog.
    std::vector<dataExchangeField>& getOptions() { return options; }

    // Resets every per-run state: the bones (sorted parent first), the range,
    // a fresh result cache over [start, end], and working copies of the bones
    // at their current pose.
    void prepare(meshBoneCacheManager* sourceCacheIn, meshBonesMotorManager* motorManagerIn,
                 const std::vector<meshBone*>& bonesIn, float start, float end, float extra, float keyIntervalIn);

    struct fkChannels {
        bezierPathSplineInterpolator* posX = nullptr;
        bezierPathSplineInterpolator* posY = nullptr;
        bezierPathSplineInterpolator* angle = nullptr;
    };
    // Bone name -> the Bezier channels of its FK motor (null for a channel
    // of another kind); bones whose first motor is not an FK motor get none.
    std::map<std::string, fkChannels> getFKChannels() const;
    // The working bones into the result cache at frame.
    void storeWorkingBones(int32_t frame);

    // A curve point whose frame lies in [startFrame, endFrame], with its place
    // in the curve's point list.
    struct knot {
        size_t pointIndex;
        glm::vec2 point;
    };
    std::vector<knot> knotsInRange(const std::vector<glm::vec2>& points) const;
    // Writes each knot's value back to its own point, then rebuilds the
    // curve's frame table.
    static void writeBackKnots(const std::vector<knot>& knots, bezierPathSplineInterpolator& curve);

    const std::vector<meshBone*>& getBones() const { return bones; }
    meshBoneCacheManager& getResultCache() { return *resultCache; }
    float getStartFrame() const { return startFrame; }
    float getEndFrame() const { return endFrame; }
    float getExtraFrames() const { return extraFrames; }
    float getKeyInterval() const { return keyInterval; }

protected:
    // The option's value; fallback when the dialog removed it.
    float numberOption(const std::string& name, float fallback) const;
    bool flagOption(const std::string& name, bool fallback) const;
    // fn on each bone's FK curves that the "Affect Angle" and "Affect
    // Position" options select, per bone angle, then posX, then posY.
    void forEachAffectedCurve(const std::function<void(bezierPathSplineInterpolator&)>& fn) const;

    std::vector<dataExchangeField> options;
    std::vector<meshBone*> bones;  // the rig's, parent first
    std::unordered_map<std::string, std::unique_ptr<meshBone>> workingBones;
    float startFrame = 0.f;
    float endFrame = 0.f;
    float extraFrames = 0.f;
    meshBoneCacheManager* sourceCache = nullptr;  // not owned
    std::unique_ptr<meshBoneCacheManager> resultCache;
    float keyInterval = 50.f;  // the FK bake's detail
    meshBonesMotorManager* motorManager = nullptr;  // not owned
};

class physicsForwardBoneMotor : public forwardBoneMotor {
public:
    physicsForwardBoneMotor();
    void compute() override;
    std::string getName() const override { return "Physics Motion"; }
    std::string getDescription() const override { return "Enhances motion using Physics-based simulation"; }
    int getRequiredBoneCount() const override { return 2; }
};

class deltaAmpForwardBoneMotor : public forwardBoneMotor {
public:
    deltaAmpForwardBoneMotor();
    void compute() override;
    std::string getName() const override { return "Amplify Delta Motion"; }
    std::string getDescription() const override { return "Amplify or Shrink motion based on velocity"; }
    bool bakesToFKKeys() const override { return false; }

    // Every knot in range becomes base + factor * (value - base), base being
    // the first knot's value; no knot in range leaves the curve unchanged.
    void scaleFromStart(bezierPathSplineInterpolator& curve, float factor) const;
};

class averageAmpForwardBoneMotor : public forwardBoneMotor {
public:
    averageAmpForwardBoneMotor();
    void compute() override;
    std::string getName() const override { return "Amplify Average Motion"; }
    std::string getDescription() const override
    {
        return "Amplify or Shrink motion based on the average energy state";
    }
    bool bakesToFKKeys() const override { return false; }

    // Knots in range move towards mean + factor * (value - mean), ramped in
    // by their place in the range when the range starts past first / blend.
    void amplifyAboutMean(bezierPathSplineInterpolator& curve, float factor, float w) const;
};

namespace meshBoneUtil {

// The three followers, created once on the first call (physics, delta,
// average); every call returns the same instances in the same order.
std::vector<std::shared_ptr<forwardBoneMotor>> getForwardBoneMotors();

} // namespace meshBoneUtil
