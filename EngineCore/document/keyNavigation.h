#pragma once
// Where the current clip's motors have keys: the sorted key frames behind the
// jump-to-keyframe actions and the frame markers of the editing panels, the
// key frame to jump to from the current frame, and which motors and channels
// hold a key at a frame. Only curves and stepped tracks have keys here.
//
// Rig modes (the animate view's): 100 bone, 102 region.

#include <string>
#include <utility>
#include <vector>

class interpolatorManager;
class meshBonesMotor;
class meshDeformMotor;

namespace EngineAppUtilities {

// The key frames of every channel of the motors, ascending and distinct. A
// curve's key frame counts rounded to the nearest frame (halves away from
// zero), a stepped track's as it is.
std::vector<int> collectKeyFrames(const std::vector<interpolatorManager*>& motors);
// In bone mode with a selected bone motor, that motor's key frames; in region
// mode with a deform motor on the first selected region, that motor's;
// otherwise those of every bone and deform motor of the current clip.
std::vector<int> collectAllKeyFrames(int rigMode);
// The first key frame after the current frame (forward) or the last one
// before it (backward). With no key that way: a lone key is the answer
// whatever the direction, otherwise the current frame.
int findAdjacentKeyFrame(int currentFrame, bool forward, int rigMode);

// For each motor, in order, that has a key at the frame: the motor and the
// names of its channels with one there, in the motor's channel order. A curve
// key counts within 4.37114e-5 frames; a stepped track key exactly.
std::vector<std::pair<interpolatorManager*, std::vector<std::string>>>
collectChannelsWithKeyAt(const std::vector<interpolatorManager*>& motors, int frame);
// The current clip's bone motors (run order) and deform motors (list order)
// with a key at the frame.
std::pair<std::vector<meshBonesMotor*>, std::vector<meshDeformMotor*>> findMotorsWithKeysAt(int frame);

// In bone mode only: when the current clip has a bone motor of the name with
// at least one bone, that bone becomes the whole bone selection (true).
// Otherwise nothing changes (false).
bool selectFirstBoneOfMotor(const std::string& motorName, int rigMode);

} // namespace EngineAppUtilities
