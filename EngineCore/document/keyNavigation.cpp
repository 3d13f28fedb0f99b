/*
 * Gathers the key frames of the current clip's bone and deform motors for keyframe navigation and
 * key lookup. collectKeyFrames reads keys straight out of curve points (every third point) and
 * stepped-track key maps, then sorts them and drops repeats. collectAllKeyFrames narrows that to
 * the selected motor according to the rig mode, and findAdjacentKeyFrame binary-searches the
 * result. collectChannelsWithKeyAt and findMotorsWithKeysAt report which motors and channels carry
 * a key at one frame. selectFirstBoneOfMotor rewrites the bone selection.
 */
#include "EngineCore/document/keyNavigation.h"

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/animation/fixedValueInterpolator.h"
#include "EngineCore/animation/interpolatorManager.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/motors/bone/meshBonesMotor.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "EngineCore/motors/deform/meshDeformMotor.h"
#include "EngineCore/motors/deform/meshDeformMotorManager.h"

#include <algorithm>
#include <cmath>

namespace EngineAppUtilities {

namespace {

constexpr int kBoneRigMode = 100;
constexpr int kRegionRigMode = 102;

template <class Motor>
void appendMotors(std::vector<interpolatorManager*>& out, const std::vector<std::unique_ptr<Motor>>& motors)
{
    for (const auto& motor : motors)
        out.push_back(motor.get());
}

// A curve tests the frame as a float through findKeyAtFrame, while a stepped track needs an exact
// key; any other channel kind has no keys.
bool hasKeyAt(const basicInterpolator* channel, int frame)
{
    if (auto* curve = dynamic_cast<const bezierPathSplineInterpolator*>(channel))
        return curve->findKeyAtFrame(static_cast<float>(frame));
    if (auto* track = dynamic_cast<const fixedValueInterpolator*>(channel))
        return track->hasKey(frame);
    return false;
}

} // namespace

std::vector<int> collectKeyFrames(const std::vector<interpolatorManager*>& motors)
{
    std::vector<int> frames;
    for (const interpolatorManager* motor : motors) {
        if (!motor)
            continue;
        for (const auto& entry : motor->getInterpolators()) {
            if (auto* curve = dynamic_cast<const bezierPathSplineInterpolator*>(entry.second.get())) {
                // Walks the points, not getKeyCount: a curve read from
                // mismatched lists may hold a partial segment.
                const std::vector<glm::vec2>& points = curve->getPoints();
                // Keys sit at points 0, 3, 6, ... with two handles between each pair. std::lround
                // sends 12.5 to 13 and -2.5 to -3.
                for (size_t i = 0; i < points.size(); i += 3)
                    frames.push_back(static_cast<int>(std::lround(points[i].x)));
            } else if (auto* track = dynamic_cast<const fixedValueInterpolator*>(entry.second.get())) {
                for (const auto& key : track->getKeyMap())
                    frames.push_back(key.first);
            }
        }
    }
    std::sort(frames.begin(), frames.end());
    // std::unique removes only adjacent repeats, so it relies on the sort just before it.
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    return frames;
}

std::vector<int> collectAllKeyFrames(int rigMode)
{
    meshBonesMotorManager* bones = getBonesMotorManager();
    meshDeformMotorManager* deforms = getDeformMotorManager();
    if (rigMode == kBoneRigMode) {
        meshBonesMotor* selected = getSelectedBoneMotor();
        // The selected motor counts only if the current manager owns it; otherwise this falls
        // through to every motor.
        if (selected && bones && bones->findMotorByPointer(selected))
            return collectKeyFrames({selected});
    }
    if (rigMode == kRegionRigMode) {
        // With no deform motor on the selected region, region mode also falls through to every
        // motor.
        if (meshDeformMotor* selected = getSelectedRegionDeformMotor())
            return collectKeyFrames({selected});
    }
    std::vector<interpolatorManager*> motors;
    if (bones)
        appendMotors(motors, bones->getMotors());
    if (deforms)
        appendMotors(motors, deforms->getMotors());
    return collectKeyFrames(motors);
}

int findAdjacentKeyFrame(int currentFrame, bool forward, int rigMode)
{
    const std::vector<int> keys = collectAllKeyFrames(rigMode);
    if (forward) {
        // upper_bound finds the first key strictly after the current frame. With keys {0, 10, 20}
        // and current frame 10, forward gives 20 and backward gives 0, because lower_bound stops
        // at 10 and the answer is the key before it.
        auto after = std::upper_bound(keys.begin(), keys.end(), currentFrame);
        if (after != keys.end())
            return *after;
    } else {
        auto notBefore = std::lower_bound(keys.begin(), keys.end(), currentFrame);
        if (notBefore != keys.begin())
            return *(notBefore - 1);
    }
    // With keys {0, 10, 20} and frame 25 going forward, nothing lies ahead, so 25 comes back. A
    // lone key is returned even when it lies the other way, and an empty list gives the current
    // frame.
    return keys.size() == 1 ? keys.front() : currentFrame;
}

std::vector<std::pair<interpolatorManager*, std::vector<std::string>>>
collectChannelsWithKeyAt(const std::vector<interpolatorManager*>& motors, int frame)
{
    std::vector<std::pair<interpolatorManager*, std::vector<std::string>>> found;
    for (interpolatorManager* motor : motors) {
        if (!motor)
            continue;
        std::vector<std::string> names;
        for (const std::string& name : motor->getInterpolatorNames()) {
            // getInterpolator's result goes straight to hasKeyAt, whose dynamic_casts give false
            // for a null channel.
            if (hasKeyAt(motor->getInterpolator(name), frame))
                names.push_back(name);
        }
        if (!names.empty())
            found.emplace_back(motor, std::move(names));
    }
    return found;
}

std::pair<std::vector<meshBonesMotor*>, std::vector<meshDeformMotor*>> findMotorsWithKeysAt(int frame)
{
    std::pair<std::vector<meshBonesMotor*>, std::vector<meshDeformMotor*>> result;
    if (meshBonesMotorManager* bones = getBonesMotorManager()) {
        std::vector<interpolatorManager*> motors;
        appendMotors(motors, bones->getMotors());
        for (const auto& entry : collectChannelsWithKeyAt(motors, frame))
            result.first.push_back(static_cast<meshBonesMotor*>(entry.first));
    }
    if (meshDeformMotorManager* deforms = getDeformMotorManager()) {
        std::vector<interpolatorManager*> motors;
        appendMotors(motors, deforms->getMotors());
        for (const auto& entry : collectChannelsWithKeyAt(motors, frame))
            result.second.push_back(static_cast<meshDeformMotor*>(entry.first));
    }
    return result;
}

bool selectFirstBoneOfMotor(const std::string& motorName, int rigMode)
{
    if (rigMode != kBoneRigMode)
        return false;
    meshBonesMotorManager* bones = getBonesMotorManager();
    meshBonesMotor* motor = bones ? bones->findMotor(motorName) : nullptr;
    if (!motor || motor->getBones().empty())
        return false;
    // Replaces the entire selection rather than adding to it.
    getSelectedBones() = {motor->getBones().front()};
    return true;
}

} // namespace EngineAppUtilities
