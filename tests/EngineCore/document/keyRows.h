#pragma once
// Key-pane rows for the key clipboard, navigation and retiming tests and the
// retime benchmark: FK motors in the document state whose "angle" is a curve
// and whose "posX" may be a stepped track, and the selection records the key
// pane builds from chosen key frames of a row.

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/animation/fixedValueInterpolator.h"
#include "EngineCore/document/keyClipboards.h"
#include "tests/EngineCore/document/documentFixture.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace keyrows {

// A state of one rig (bones bone_0 ...) and an empty bone motor manager;
// undo stacks and both clipboards empty.
inline void freshState(int bones)
{
    docfixture::fillState(2, 1, 2, bones, 0, 0, 0);
    EngineAppUtilities::clearUndoStacks();
    EngineAppUtilities::clearCopiedKnots();
    EngineAppUtilities::clearCopiedMotorValues();
}

// Keys at the frames, key k valued 0.5 k + 1.
inline std::unique_ptr<bezierPathSplineInterpolator> curveWithKeys(const std::vector<float>& frames)
{
    auto curve = std::make_unique<bezierPathSplineInterpolator>(frames.front(), 1.f);
    for (size_t k = 1; k < frames.size(); ++k) curve->setKeyValue(frames[k], 0.5f * float(k) + 1.f);
    curve->rebuildFrameTable();
    return curve;
}

// Key at frame f valued f / 10.
inline std::unique_ptr<fixedValueInterpolator> trackWithKeys(const std::vector<int>& frames)
{
    auto track = std::make_unique<fixedValueInterpolator>();
    for (int f : frames) track->setKeyValue(f, f / 10);
    return track;
}

// A new FK motor of the current bone manager on bone `bone`, whose "angle"
// is a curve with the given keys (and "posX" a stepped track when given).
inline meshBonesMotor* addMotor(int bone, const std::vector<float>& angleKeys, const std::vector<int>& posXKeys = {})
{
    meshBonesMotorManager* manager = EngineAppUtilities::getBonesMotorManager();
    std::string error;
    meshBone* target = EngineAppUtilities::getBoneComposition()->getAllBones()[static_cast<size_t>(bone)];
    meshBoneUtil::createBoneMotor(manager, "meshFKMotor", {target}, error, 0.f);
    meshBonesMotor* motor = manager->getMotors().back().get();
    if (!angleKeys.empty()) motor->setInterpolator("angle", curveWithKeys(angleKeys));
    if (!posXKeys.empty()) motor->setInterpolator("posX", trackWithKeys(posXKeys));
    return motor;
}

inline std::vector<interpolatorManager*> paneMotors()
{
    std::vector<interpolatorManager*> motors;
    for (const auto& motor : EngineAppUtilities::getBonesMotorManager()->getMotors()) motors.push_back(motor.get());
    return motors;
}

inline bezierPathSplineInterpolator* curveOf(interpolatorManager* motor, const std::string& channel = "angle")
{
    return dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator(channel));
}

inline fixedValueInterpolator* trackOf(interpolatorManager* motor, const std::string& channel = "posX")
{
    return dynamic_cast<fixedValueInterpolator*>(motor->getInterpolator(channel));
}

// The records of the selected key frames of a curve row, as the key pane
// builds them: each key, then its two handles unless it is the last key.
inline std::vector<globalKnotCopyData> curveRecords(meshBonesMotor* motor, const std::string& channel,
                                                    const std::vector<float>& selected)
{
    std::vector<globalKnotCopyData> records;
    const bezierPathSplineInterpolator* curve = curveOf(motor, channel);
    const std::vector<glm::vec2>& points = curve->getPoints();
    for (float frame : selected) {
        const int key = curve->getKeyPointIndexAtFrame(frame);
        globalKnotCopyData record;
        record.holderName = motor->getName();
        record.channelName = channel;
        record.typeName = "meshFKMotor";
        record.time = frame;
        record.value = points[static_cast<size_t>(key)].y;
        records.push_back(record);
        if (static_cast<size_t>(key) + 1 == points.size()) continue;
        for (int h = 1; h <= 2; ++h) {
            record.isKey = false;
            record.handleIndex = h;
            record.keyTime = frame;
            record.time = points[static_cast<size_t>(key + h)].x;
            record.value = points[static_cast<size_t>(key + h)].y;
            records.push_back(record);
        }
    }
    return records;
}

inline std::vector<globalKnotCopyData> trackRecords(meshBonesMotor* motor, const std::string& channel,
                                                    const std::vector<int>& selected)
{
    std::vector<globalKnotCopyData> records;
    for (int frame : selected) {
        globalKnotCopyData record;
        record.holderName = motor->getName();
        record.channelName = channel;
        record.time = float(frame);
        record.value = float(trackOf(motor, channel)->getKeyMap().at(frame));
        records.push_back(record);
    }
    return records;
}

inline std::vector<float> keyFrames(const bezierPathSplineInterpolator* curve)
{
    std::vector<float> frames;
    for (size_t i = 0; i < curve->getPoints().size(); i += 3) frames.push_back(curve->getPoints()[i].x);
    return frames;
}

inline std::map<int32_t, int32_t> keysOf(const fixedValueInterpolator* track) { return track->getKeyMap(); }

// Every point's frame at or after the one before it.
inline bool pointsInOrder(const bezierPathSplineInterpolator* curve)
{
    const std::vector<glm::vec2>& p = curve->getPoints();
    return std::is_sorted(p.begin(), p.end(), [](const glm::vec2& a, const glm::vec2& b) { return a.x < b.x; });
}

} // namespace keyrows
