#pragma once
// Key writing on the channels of existing motors: expressions over a
// channel, breakdown keys, removing keys in a frame range, path keys copied
// into an IK target or a rope pin, and the parent frames of a moved bone's
// children. The callers record an undo checkpoint before and re-bake after.

#include <set>
#include <string>
#include <vector>

class basicInterpolator;
class meshBoneCacheManager;
class interpolatorManager;
class meshBone;
class meshBonesMotor;
class meshPathMotor;

#include <glm/vec2.hpp>

namespace meshBoneUtil {

// Runs the expression over the channel. Time aware: every frame of
// [startFrame, endFrame] is sampled, evaluated with "t" = frame and "x" =
// value, fitted, and the fit replaces the channel's keys inside the range
// (keys outside it stay). Otherwise every point (keys and handles) is
// evaluated with "x" = its value and the points inside the range take the
// results. A failed evaluation leaves the channel unchanged and puts the
// evaluator's message into errorText; false then. A missing or non-curve
// channel is left alone (true).
bool applyExpression(const std::string& expression, basicInterpolator* channel, float startFrame, float endFrame,
                     bool timeAware, std::string& errorText, float simplifyTolerance, float fitTolerance);
// A key where each curve channel already runs, at the frame.
void breakDownKeys(interpolatorManager* motor, float frame);
// Removes every curve key at a whole frame of the (truncated) range; a
// curve's last key is kept.
void removeKeysInRange(interpolatorManager* motor, float startFrame, float endFrame);
// The path's keys and handles, shifted by frameShift frames and moved by
// offset, replace "targetX"/"targetY" (any IK-family motor) as whole key,
// handle, handle triples. Other motors are left alone.
void transferPathToIKTarget(meshPathMotor* path, const glm::vec2& offset, meshBonesMotor* motor, int frameShift);
// The same into "pinX"/"pinY" of a pin rope motor.
void transferPathToPin(meshPathMotor* path, const glm::vec2& offset, meshBonesMotor* motor, int frameShift);
// One point per frame of [first, last]: the path at frame - frameShift plus
// offset, as a position offset of the motor's first bone (measured in the
// parent's cached pose when a parent is given).
std::vector<glm::vec2> samplePathForBone(meshPathMotor* path, const glm::vec2& offset, meshBonesMotor* motor,
                                         meshBoneCacheManager* boneCache, meshBone* parent, int first, int last,
                                         int frameShift);
// The path followed by an FK motor over the path's keyed range: its heading
// (unwrapped, in the parent's frame with a parent, plus angleOffset) fitted
// into "angle", its position into "posX"/"posY". Non-FK motors are left alone.
void transferPathToFKMotor(meshPathMotor* path, bool withAngle, bool withPosition, const glm::vec2& offset,
                           meshBonesMotor* motor, meshBoneCacheManager* boneCache, int frameShift, float angleOffset,
                           meshBone* parent);
// Turns the FK motor's "angle" at each path key so the first bone points at
// the key, keyed at the key's frame plus frameShift (whole triples).
void transferPathToAngle(meshPathMotor* path, const glm::vec2& offset, meshBonesMotor* motor,
                         meshBoneCacheManager* boneCache, int frameShift);
// Keys the motor's target (when it has one) to follow a point fixed to the
// bone, one key a frame over [startFrame, endFrame].
void trackBoneWithMotor(meshBonesMotor* motor, meshBone* bone, meshBoneCacheManager* boneCache, int startFrame,
                        int endFrame, float offsetX, float offsetY, bool inBoneSpace);
// Gives every child not in skipNames (recursively) the bone's posed frame as
// its parent world matrix, and its inverse.
void refreshParentTransforms(meshBone* bone, const std::set<std::string>& skipNames);

} // namespace meshBoneUtil
