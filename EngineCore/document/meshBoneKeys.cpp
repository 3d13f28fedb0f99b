/*
 * Writes keys into the animation channels of bone motors. Channels are
 * bezierPathSplineInterpolator point lists read in steps of three as key, handle, handle, and
 * every function that changes a list calls rebuildFrameTable afterwards. applyExpression rewrites
 * a channel from an expression, either by sampling frames and splicing a Bezier fit into the
 * existing keys with spliceFit, or by mapping each point's value. breakDownKeys and
 * removeKeysInRange add and remove keys on every channel of a motor. The transferPath functions
 * turn a motion path into IK target, pin, FK angle and FK position channels, and
 * trackBoneWithMotor keys a motor's target to follow a posed bone from the bone cache.
 */
#include "EngineCore/document/meshBoneKeys.h"

#include "EngineCore/animation/bezierCurveFit.h"
#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/animation/expressionEval.h"
#include "EngineCore/animation/interpolatorManager.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshBoneCacheManager.h"
#include "EngineCore/motors/bone/meshFKMotor.h"
#include "EngineCore/motors/bone/meshIKMotor.h"
#include "EngineCore/motors/bone/meshPathMotor.h"
#include "EngineCore/motors/bone/meshPinRopePhysicsMotor.h"

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace meshBoneUtil {

namespace {

// Squared lengths at or below this have no direction (float epsilon).
constexpr float directionEpsilon = 1.1920929e-7f;
// Equal to 180 / pi; atan2 and acos results are multiplied by it so the angle channel holds
// degrees.
constexpr float degreesPerRadian = 57.29577951308232f;

// Replaces the channel by the fit of the samples; nothing for a missing
// channel or an empty sample list.
void fitIntoChannel(interpolatorManager* motor, const char* name, const std::vector<glm::vec2>& samples,
                    float valueOffset)
{
    // Channels of any other kind are skipped, like missing ones.
    auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator(name));
    if (!curve || samples.empty())
        return;
    // 0.01 and 0.2 are passed as the simplification and fit tolerances, in the places
    // applyExpression passes its own; the offset is added to the fitted values, not to the
    // samples.
    std::vector<glm::vec2> fitted = fitBezierKeysToSamples(samples, 0.01f, 0.2);
    for (glm::vec2& point : fitted)
        point.y += valueOffset;
    // The old points are replaced whole, and the frame table is rebuilt to match.
    curve->getPoints() = std::move(fitted);
    curve->rebuildFrameTable();
}

// Frames within this of a range end count as inside it.
constexpr float frameTolerance = 1e-3f;

// The ends are taken by value: callers pass elements of `points` itself,
// which the first push may reallocate.
void appendStraightHandles(std::vector<glm::vec2>& points, glm::vec2 from, glm::vec2 to)
{
    // Handles at one third and two thirds of the straight segment, so the Bezier segment is a
    // straight line; example: from (0,0) to (3,6) gives (1,2) and (2,4).
    points.push_back(from + (to - from) / 3.f);
    points.push_back(from + (to - from) * (2.f / 3.f));
}

// The channel's points with the keys inside [start, end] replaced by the
// fitted points; the keys outside keep their handles, and the segments that
// join them to the fit get straight handles.
std::vector<glm::vec2> spliceFit(const std::vector<glm::vec2>& points, const std::vector<glm::vec2>& fitted,
                                 float start, float end)
{
    std::vector<size_t> before;
    std::vector<size_t> after;
    // Only every third point is a key. Keys within frameTolerance of the range ends count as
    // inside and are dropped, so keys exactly at start and end are replaced by the fit.
    for (size_t k = 0; k < points.size(); k += 3) {
        if (points[k].x < start - frameTolerance)
            before.push_back(k);
        else if (points[k].x > end + frameTolerance)
            after.push_back(k);
    }
    std::vector<glm::vec2> out;
    // Keys before the range keep their own outgoing handles, except the last one. Its handles
    // become straight ones to the fit's first point, or to the first key after the range when the
    // fit is empty.
    for (size_t i = 0; i < before.size(); ++i) {
        const size_t k = before[i];
        out.push_back(points[k]);
        if (i + 1 < before.size()) {
            out.push_back(points[k + 1]);
            out.push_back(points[k + 2]);
        } else if (!fitted.empty()) {
            appendStraightHandles(out, points[k], fitted.front());
        } else if (!after.empty()) {
            appendStraightHandles(out, points[k], points[after.front()]);
        }
    }
    // The fit is inserted whole; its last point is treated as a key, since the handles to the next
    // kept key start from it.
    out.insert(out.end(), fitted.begin(), fitted.end());
    // Example: keys at frames 0, 10, 20, 30 and range [10, 20] give key 0, straight handles, the
    // fit, straight handles, key 30; the fit takes the place of keys 10 and 20.
    for (size_t i = 0; i < after.size(); ++i) {
        const size_t k = after[i];
        if (i == 0) {
            // Without a fit the last kept key before the range already
            // reaches over to this one.
            if (!fitted.empty())
                appendStraightHandles(out, out.back(), points[k]);
        } else {
            // Each later key after the range keeps its incoming handles, the two points just
            // before it.
            out.push_back(points[k - 2]);
            out.push_back(points[k - 1]);
        }
        out.push_back(points[k]);
    }
    return out;
}

bool runExpression(const std::string& expression, double& value, std::string& errorText)
{
    value = expressionEvalRun(expression.c_str());
    // The result counts only when expressionEvalError gives no message; the message becomes
    // errorText.
    if (const char* error = expressionEvalError()) {
        errorText = error;
        return false;
    }
    // An infinite or undefined key value (x/0, nan, huge) would poison the
    // curve, every bake from it and the saved document.
    if (!std::isfinite(value)) {
        errorText = "not a finite number";
        return false;
    }
    return true;
}

// The path's points (keys and their handles, in frame order) on one axis,
// shifted and offset, as whole key, handle, handle triples: the path's own
// handles where two sit between consecutive keys, straight ones otherwise
// (an incomplete path), and its last point always a key.
std::vector<glm::vec2> pathChannelPoints(meshPathMotor* path, int frameShift, float offset, int axis)
{
    // One sample per path point: its frame shifted by frameShift, and the chosen axis with offset
    // added.
    std::vector<glm::vec2> samples;
    for (const auto& entry : path->getPathPoints())
        samples.emplace_back(static_cast<float>(entry.first + frameShift), entry.second[axis] + offset);
    // Keys at every third sample, plus the last sample. Example: 5 samples give keys 0, 3 and 4.
    // Between 0 and 3, the path's own samples 1 and 2 are the handles; between 3 and 4, straight
    // handles are made. The result is 7 points: key, handle, handle, key, handle, handle, key.
    std::vector<size_t> keys;
    for (size_t i = 0; i < samples.size(); i += 3)
        keys.push_back(i);
    if (!samples.empty() && keys.back() != samples.size() - 1)
        keys.push_back(samples.size() - 1);
    std::vector<glm::vec2> points;
    for (size_t k = 0; k < keys.size(); ++k) {
        if (k > 0) {
            const size_t from = keys[k - 1];
            if (keys[k] - from == 3) {
                points.push_back(samples[from + 1]);
                points.push_back(samples[from + 2]);
            } else {
                appendStraightHandles(points, samples[from], samples[keys[k]]);
            }
        }
        points.push_back(samples[keys[k]]);
    }
    return points;
}

void transferPathToChannels(meshPathMotor* path, const glm::vec2& offset, meshBonesMotor* motor, int frameShift,
                            const char* xName, const char* yName)
{
    // Axis 0 writes xName from the path's x with offset.x, and axis 1 writes yName; a channel that
    // is not a Bezier path is left alone.
    const char* names[2] = {xName, yName};
    for (int axis = 0; axis < 2; ++axis) {
        auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator(names[axis]));
        if (curve) {
            curve->getPoints() = pathChannelPoints(path, frameShift, offset[axis], axis);
            curve->rebuildFrameTable();
        }
    }
}

} // namespace

bool applyExpression(const std::string& expression, basicInterpolator* channel, float startFrame, float endFrame,
                     bool timeAware, std::string& errorText, float simplifyTolerance, float fitTolerance)
{
    // A channel that is not a Bezier path is left unchanged and counts as success.
    auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(channel);
    if (!curve)
        return true;
    // Every path below reaches expressionEvalClose; no return sits between open and close.
    expressionEvalOpen();
    bool ok = true;
    if (timeAware) {
        std::vector<glm::vec2> samples;
        // Frames run from startFrame truncated to an int (2.7 gives 2) up to endFrame inclusive; t
        // is the frame and x the channel's value at frame times dt. The loop stops at the first
        // failing frame.
        for (int frame = static_cast<int>(startFrame); static_cast<float>(frame) <= endFrame && ok; ++frame) {
            double value = 0.0;
            expressionEvalSet("t", frame);
            expressionEvalSet("x", curve->getValueAt(static_cast<float>(frame) * curve->dt));
            ok = runExpression(expression, value, errorText);
            samples.emplace_back(static_cast<float>(frame), static_cast<float>(value));
        }
        // An empty range (start past end) leaves the channel as it is.
        if (ok && !samples.empty()) {
            // The fit can throw curveFitError, which is reported like an expression error; the
            // channel keeps its points, since they are only assigned after spliceFit returns.
            try {
                const std::vector<glm::vec2> fitted =
                    fitBezierKeysToSamples(samples, simplifyTolerance, static_cast<double>(fitTolerance));
                curve->getPoints() = spliceFit(curve->getPoints(), fitted, startFrame, endFrame);
                curve->rebuildFrameTable();
            } catch (const curveFitError& error) {
                errorText = error.what();
                ok = false;
            }
        }
    } else {
        std::vector<float> results;
        // Every point, handles included, is evaluated with its value as x. All results are
        // computed before any is written, so a failure leaves the curve untouched.
        for (const glm::vec2& point : curve->getPoints()) {
            double value = 0.0;
            expressionEvalSet("x", point.y);
            if (!(ok = runExpression(expression, value, errorText)))
                break;
            results.push_back(static_cast<float>(value));
        }
        if (ok) {
            std::vector<glm::vec2>& points = curve->getPoints();
            for (size_t i = 0; i < points.size(); ++i) {
                // Only points whose frame lies in [startFrame, endFrame] take the new value; the
                // others keep theirs, even though they were evaluated.
                if (points[i].x >= startFrame && points[i].x <= endFrame)
                    points[i].y = results[i];
            }
            // The frame table is rebuilt only when there are at least two points.
            if (points.size() >= 2)
                curve->rebuildFrameTable();
        }
    }
    expressionEvalClose();
    return ok;
}

void breakDownKeys(interpolatorManager* motor, float frame)
{
    if (!motor)
        return;
    // Each Bezier channel of the motor gets a key through keyCurrentValue at frame; other channels
    // are skipped.
    for (const std::string& name : motor->getInterpolatorNames()) {
        if (auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator(name))) {
            curve->keyCurrentValue(frame);
            curve->rebuildFrameTable();
        }
    }
}

void removeKeysInRange(interpolatorManager* motor, float startFrame, float endFrame)
{
    if (!motor)
        return;
    // Both ends are truncated to whole frames, and only keys found at each whole frame are
    // removed; example: 2.5 to 5.9 checks frames 2, 3, 4 and 5.
    const int first = static_cast<int>(startFrame);
    const int last = static_cast<int>(endFrame);
    for (const std::string& name : motor->getInterpolatorNames()) {
        auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator(name));
        if (!curve)
            continue;
        for (int frame = first; frame <= last; ++frame) {
            const int index = curve->getKeyPointIndexAtFrame(static_cast<float>(frame));
            if (index >= 0)
                curve->removeKey(index, false); // refuses the curve's last key
        }
        // Rebuilt for every Bezier channel, even one that lost no key.
        curve->rebuildFrameTable();
    }
}

void transferPathToIKTarget(meshPathMotor* path, const glm::vec2& offset, meshBonesMotor* motor, int frameShift)
{
    // Only an IK motor takes the path, into its targetX and targetY channels; for any other motor
    // nothing happens.
    if (path && dynamic_cast<meshIKMotor*>(motor))
        transferPathToChannels(path, offset, motor, frameShift, "targetX", "targetY");
}

void transferPathToPin(meshPathMotor* path, const glm::vec2& offset, meshBonesMotor* motor, int frameShift)
{
    // Only a pin rope physics motor takes the path, into its pinX and pinY channels.
    if (path && dynamic_cast<meshPinRopePhysicsMotor*>(motor))
        transferPathToChannels(path, offset, motor, frameShift, "pinX", "pinY");
}

std::vector<glm::vec2> samplePathForBone(meshPathMotor* path, const glm::vec2& offset, meshBonesMotor* motor,
                                         meshBoneCacheManager* boneCache, meshBone* parent, int first, int last,
                                         int frameShift)
{
    std::vector<glm::vec2> out;
    auto* fk = dynamic_cast<meshFKMotor*>(motor);
    // Needs an FK motor with at least one bone; bone index 0 is the one the points are made
    // relative to.
    if (!path || !fk || fk->getBones().empty())
        return out;
    // The path's frames are fetched once and passed to every point lookup.
    const std::vector<int32_t> frames = path->getPathFrames();
    for (int frame = first; frame <= last; ++frame) {
        // The path is read at frame - frameShift, so path frame f lands at output frame f +
        // frameShift; the output has one point per frame from first to last.
        const glm::vec2 q = path->getPathPointAtFrame(static_cast<float>(frame - frameShift), frames) + offset;
        const glm::vec4 p(q, 0.f, 1.f);
        // With both a parent and a cache, the point is made local through computeLocalOffset
        // against the parent's posed start and end at that frame; otherwise it goes through the
        // first bone's matrix.
        if (parent && boneCache) {
            const auto posed = boneCache->retrieveSingleBoneValueAtTime(parent->getName(), static_cast<float>(frame));
            out.push_back(fk->computeLocalOffset(0, p, posed.first, posed.second));
        } else {
            out.push_back(glm::vec2(fk->transformByBoneMatrix(0, p)));
        }
    }
    return out;
}

void transferPathToFKMotor(meshPathMotor* path, bool withAngle, bool withPosition, const glm::vec2& offset,
                           meshBonesMotor* motor, meshBoneCacheManager* boneCache, int frameShift, float angleOffset,
                           meshBone* parent)
{
    if (!path || !dynamic_cast<meshFKMotor*>(motor))
        return;
    // The channels span the path's first to last key frame; a path without keys writes nothing.
    const std::vector<int32_t> keyFrames = path->getKeyFrames();
    if (keyFrames.empty())
        return;
    const int first = keyFrames.front();
    const int last = keyFrames.back();
    const std::vector<int32_t> frames = path->getPathFrames();
    auto at = [&](int frame) { return path->getPathPointAtFrame(static_cast<float>(frame), frames); };
    // Normalises v, or returns fallback when v is too short to have a direction.
    auto unit = [](glm::vec2 v, glm::vec2 fallback) {
        const float squared = glm::dot(v, v);
        return squared > directionEpsilon ? v / std::sqrt(squared) : fallback;
    };

    if (withAngle) {
        std::vector<glm::vec2> samples;
        glm::vec2 previous(0.f);
        float angle = 0.f;
        for (int i = first; i <= last; ++i) {
            // d is the path frame read for output frame i.
            const int d = i - frameShift;
            glm::vec2 m;
            // At or before the first key, the direction points towards frame first + 1; at or
            // after the last key, it comes from frame last - 1. This gives the ends a tangent too.
            if (d <= first) {
                m = unit(at(first + 1) - at(d), previous);
            } else if (d >= last) {
                m = unit(at(d) - at(last - 1), previous);
            } else {
                // In between, the direction is the bisector of the incoming and outgoing unit
                // steps. It falls back to the previous direction when a step is too short, when
                // the two cancel out in a reversal, or when the sum is not finite.
                const glm::vec2 o = at(d + 1) - at(d);
                const glm::vec2 u = at(d) - at(d - 1);
                if (glm::dot(o, o) <= directionEpsilon || glm::dot(u, u) <= directionEpsilon) {
                    m = previous;
                } else {
                    const glm::vec2 sum = o / glm::length(o) + u / glm::length(u);
                    const float squared = glm::dot(sum, sum);
                    m = std::isfinite(squared) && squared > directionEpsilon ? sum / std::sqrt(squared) : previous;
                }
            }
            // With a parent, m is expressed in the parent's frame at frame i: n is the parent's
            // posed direction, and (n·m, n⊥·m) rotates m back by the parent's angle, so the
            // channel holds an angle relative to the parent.
            if (parent && boneCache) {
                const auto posed = boneCache->retrieveSingleBoneValueAtTime(parent->getName(), static_cast<float>(i));
                const glm::vec2 n = unit(glm::vec2(posed.second - posed.first), glm::vec2(1.f, 0.f));
                m = glm::vec2(glm::dot(n, m), glm::dot(glm::vec2(-n.y, n.x), m));
            }
            // The first angle comes from atan2; later ones add the signed turn from the previous
            // direction (acos of their dot product, sign of their cross product), so the curve
            // stays continuous past ±180. Example: a direction going from 170° to -170° adds +20
            // and gives 190, not a jump to -170.
            if (i == first) {
                angle = std::atan2(m.y, m.x) * degreesPerRadian;
            } else {
                const float turn = std::acos(std::clamp(glm::dot(m, previous), -1.f, 1.f)) * degreesPerRadian;
                angle += previous.x * m.y - previous.y * m.x > 0.f ? turn : -turn;
            }
            samples.emplace_back(static_cast<float>(i), angle);
            previous = m;
        }
        // Samples are keyed at output frames i; angleOffset is added after the fit.
        fitIntoChannel(motor, "angle", samples, angleOffset);
    }
    if (withPosition) {
        // Position samples come one per frame from first, so index k is frame first + k.
        const std::vector<glm::vec2> points =
            samplePathForBone(path, offset, motor, boneCache, parent, first, last, frameShift);
        std::vector<glm::vec2> xs;
        std::vector<glm::vec2> ys;
        for (size_t k = 0; k < points.size(); ++k) {
            xs.emplace_back(static_cast<float>(first + static_cast<int>(k)), points[k].x);
            ys.emplace_back(static_cast<float>(first + static_cast<int>(k)), points[k].y);
        }
        fitIntoChannel(motor, "posX", xs, 0.f);
        fitIntoChannel(motor, "posY", ys, 0.f);
    }
}

void transferPathToAngle(meshPathMotor* path, const glm::vec2& offset, meshBonesMotor* motor,
                         meshBoneCacheManager* boneCache, int frameShift)
{
    (void)offset;
    auto* fk = dynamic_cast<meshFKMotor*>(motor);
    // Needs an FK motor with a bone and the bone cache, and its angle channel must be a Bezier
    // path.
    if (!path || !fk || fk->getBones().empty() || !boneCache)
        return;
    auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(fk->getInterpolator("angle"));
    if (!curve)
        return;
    const std::string& boneName = fk->getBones().front()->getName();
    std::vector<glm::vec2> keys;
    // For each path key frame, the new key is the channel's current angle plus the turn
    // computeAngleAndScale gives from the bone's posed direction to the direction from its posed
    // start to the key point. The channel is read at the unshifted frame, and the key is placed at
    // frame + frameShift; all keys come from the old curve, since its points are only replaced
    // after the loop.
    for (int32_t frame : path->getKeyFrames()) {
        const float current = curve->getValueAt(static_cast<float>(frame) * curve->dt);
        const glm::vec2 q = *path->findKeyPoint(frame);
        const auto posed = boneCache->retrieveSingleBoneValueAtTime(boneName, static_cast<float>(frame));
        const float turn =
            meshFKMotor::computeAngleAndScale(posed.first, posed.second, posed.first, glm::vec4(q, 0.f, 1.f)).first;
        keys.emplace_back(static_cast<float>(frame + frameShift), current + turn);
    }
    // Every key gets straight handles to the next, so the curve is made of
    // whole key, handle, handle triples.
    std::vector<glm::vec2> points;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i > 0)
            appendStraightHandles(points, keys[i - 1], keys[i]);
        points.push_back(keys[i]);
    }
    curve->getPoints() = std::move(points);
    curve->rebuildFrameTable();
}

void trackBoneWithMotor(meshBonesMotor* motor, meshBone* bone, meshBoneCacheManager* boneCache, int startFrame,
                        int endFrame, float offsetX, float offsetY, bool inBoneSpace)
{
    // Needs a motor with target nodes, a bone and the bone cache.
    if (!motor || !bone || !boneCache || !motor->hasTargetNodes())
        return;
    std::vector<std::pair<float, float>> xKeys;
    std::vector<std::pair<float, float>> yKeys;
    for (int frame = startFrame; frame <= endFrame; ++frame) {
        const auto posed = boneCache->retrieveSingleBoneValueAtTime(bone->getName(), static_cast<float>(frame));
        const glm::vec4 b = posed.first;
        float x = b.x + offsetX;
        float y = b.y + offsetY;
        // In bone space, the offset is rotated by the bone's posed unit direction, so offsetX runs
        // along the bone and offsetY across it. Example: a bone pointing along (0, 1) with offset
        // (2, 0) gives b + (0, 2). A zero-length bone has no direction, and the offset is dropped.
        if (inBoneSpace) {
            const glm::vec4 span = posed.second - b;
            const float length = glm::length(span);
            const glm::vec4 d = length > 0.f ? span / length : glm::vec4(0.f);
            x = b.x + d.x * offsetX - d.y * offsetY;
            y = b.y + d.y * offsetX + d.x * offsetY;
        }
        xKeys.emplace_back(static_cast<float>(frame), x);
        yKeys.emplace_back(static_cast<float>(frame), y);
    }
    // One x and one y key per frame from startFrame to endFrame inclusive; an empty range hands
    // over empty lists.
    motor->setTargetKeys(xKeys, yKeys);
}

void refreshParentTransforms(meshBone* bone, const std::set<std::string>& skipNames)
{
    if (!bone)
        return;
    // computeChildFrame fills the matrix and its inverse that every child of this bone receives as
    // its parent world matrices.
    glm::mat4 frame(1.f);
    glm::mat4 inverse(1.f);
    bone->computeChildFrame(frame, inverse);
    for (meshBone* child : bone->getChildren()) {
        // A skipped child keeps its matrices, and so does its whole subtree, since the recursion
        // does not go into it; the bone passed in is never updated itself.
        if (skipNames.count(child->getName()))
            continue;
        child->setParentWorldMat(frame);
        child->setParentWorldInvMat(inverse);
        refreshParentTransforms(child, skipNames);
    }
}

} // namespace meshBoneUtil
