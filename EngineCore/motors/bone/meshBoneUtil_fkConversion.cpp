/*
 * Turns motor-driven bone animation into FK keys. bakeMotorsToFKKeys reads each listed bone's
 * cached start and end per frame. It measures each bone against the entry before it, taken along
 * that entry's posed segment, and fits Bezier keys that replace the FK motor's angle, posX and
 * posY channels. convertMotorToFK installs an FK motor on a motor's chain and bakes it with the
 * chain's parent put in front; convertAllMotorsToFK does this for each non-FK motor.
 * keyFKMotorsFromPose keys one captured pose at one time down the bone tree.
 */
#include "EngineCore/motors/bone/meshBoneUtil_fkConversion.h"

#include "EngineCore/animation/bezierCurveFit.h"
#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshBoneCacheManager.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "EngineCore/motors/bone/meshBoneUtil_motors.h"
#include "EngineCore/motors/bone/meshBonesMotor.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "EngineCore/motors/bone/meshFKMotor.h"

#include <glm/geometric.hpp>

#include <cmath>
#include <iostream>
#include <string>
#include <utility>

namespace meshBoneUtil {

namespace {

// This name is compared with getTypeName and handed to installBoneMotor.
const char* const kFKTypeName = "meshFKMotor";

glm::vec2 xy(const glm::vec4& p)
{
    return {p.x, p.y};
}

glm::vec4 point4(const glm::vec2& p)
{
    return {p.x, p.y, 0.f, 1.f};
}

// (along, across) of p in the segment frame a-b from a; a segment of no
// length (a bone the cache did not hold) gives (0, 0) rather than NaNs.
glm::vec2 segmentFrame(const glm::vec2& a, const glm::vec2& b, const glm::vec2& p)
{
    // Example: a = (0,0), b = (2,0), p = (1,1) give u = (1,0) and d = (1,1), so the result is (1,
    // 1).
    const glm::vec2 v = b - a;
    const float len = glm::length(v);
    if (!(len > 0.f))
        return glm::vec2(0.f);
    const glm::vec2 u = v / len;
    const glm::vec2 d = p - a;
    return {u.x * d.x + u.y * d.y, u.x * d.y - u.y * d.x};
}

// This is the inverse of segmentFrame: n is u turned a quarter turn anticlockwise, so the same a,
// b and s = (1,1) give back (1,1). A zero-length segment returns a.
glm::vec2 fromSegmentFrame(const glm::vec2& a, const glm::vec2& b, const glm::vec2& s)
{
    const glm::vec2 v = b - a;
    const float len = glm::length(v);
    const glm::vec2 u = len > 0.f ? v / len : glm::vec2(0.f);
    const glm::vec2 n(-u.y, u.x);
    return a + u * s.x + n * s.y;
}

// The bone's FK motor, when the first motor on the bone is one.
meshBonesMotor* firstFKMotor(meshBonesMotorManager* manager, const meshBone* bone)
{
    const std::vector<meshBonesMotor*> motors = manager->getMotorsWithBone(bone);
    // Only the first motor counts; an FK motor further down the list gives null.
    if (motors.empty() || motors.front()->getTypeName() != kFKTypeName)
        return nullptr;
    return motors.front();
}

bezierPathSplineInterpolator* bezierChannel(meshBonesMotor* motor, const char* name)
{
    // Null when the motor has no such channel or the channel is not a Bezier path spline.
    return dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator(name));
}

// Keeps every step between neighbouring samples within half a turn, so a
// rotation through +-180 degrees stays continuous instead of jumping 360.
void unwrapAngles(std::vector<glm::vec2>& samples)
{
    for (size_t i = 1; i < samples.size(); ++i) {
        const float step = samples[i].y - samples[i - 1].y;
        // Example: a previous sample of 170 and a current one of -170 give a step of -340.
        // round(-0.944) is -1, so the current sample becomes 190.
        samples[i].y -= 360.f * std::round(step / 360.f);
    }
}

// The fitted keys for a channel; a single sample gives a single key.
bool fitChannel(const std::vector<glm::vec2>& samples, const fkFitTolerances& tolerances,
                std::vector<glm::vec2>& points)
{
    if (samples.empty())
        return false;
    if (samples.size() == 1) {
        // A lone sample becomes one key at its floored frame.
        points = {glm::vec2(std::floor(samples[0].x), samples[0].y)};
        return true;
    }
    try {
        // The fitter can throw curveFitError. A failure is logged and returns false, so the caller
        // leaves that channel untouched.
        points = fitBezierKeysToSamples(samples, tolerances.simplify, tolerances.error);
    } catch (const curveFitError& e) {
        std::cout << "bakeMotorsToFKKeys() - ERROR! " << e.what() << std::endl;
        return false;
    }
    return true;
}

void replacePoints(bezierPathSplineInterpolator* channel, const std::vector<glm::vec2>& points)
{
    channel->getPoints() = points;
    // The frame table is rebuilt from the new points so that lookups see them.
    channel->rebuildFrameTable();
}

} // namespace

fkFitTolerances fkFitTolerancesForDetail(float detail)
{
    const float q = detail;
    // Worked values: detail 0 gives t = 2, simplify 1.01 and error 0.4. Detail 50 gives simplify
    // 0.01 and error 0.2. Detail 100 gives t = 0, so simplify falls back to 0.001 and error to
    // 0.01. Higher detail means tighter tolerances.
    const float t = 2.f - q / 50.f;
    float simplify = q < 50.f ? (50.f - q) / 50.f + 0.01f * (1.f + q / 50.f) : 0.01f * t;
    if (simplify <= 0.f)
        simplify = 0.001f;
    float error = 0.2f * t;
    if (error <= 0.f)
        error = 0.01f;
    // The fit takes the single-precision value widened to double.
    return {simplify, static_cast<double>(error)};
}

void bakeMotorsToFKKeys(float start, float end, meshBone* parent, const std::vector<meshBone*>& bones,
                        meshBoneCacheManager* cache, meshBonesMotorManager* manager, float detail)
{
    // With fewer than two entries no bone has a reference. A NaN end, or one before start, is
    // rejected.
    if (!cache || !manager || bones.size() < 2 || !(end >= start))
        return;
    (void)parent;  // bones[0] is the reference; the caller passes it as both
    // Start 0 with end 10, or with end 10.5, gives 11 frames.
    const size_t frameCount = static_cast<size_t>(std::floor(end - start)) + 1;
    const size_t count = bones.size();

    // Samples: per entry of the list, per frame, (start, end) in x and y.
    std::map<std::string, std::vector<std::pair<glm::vec2, glm::vec2>>> samples;
    for (meshBone* bone : bones) {
        auto& track = samples[bone->getName()];
        // A bone listed twice is sampled once; this happens when the parent entry equals the first
        // chain bone.
        if (!track.empty())
            continue;
        track.reserve(frameCount);
        for (size_t k = 0; k < frameCount; ++k) {
            const float f = start + static_cast<float>(k);
            // When the range is longer than one frame, the first sample reads the cache at start +
            // 1. Samples 0 and 1 then hold the same pose while being keyed at start and start + 1.
            const float time = (k == 0 && end > start) ? start + 1.f : f;
            const auto points = cache->retrieveSingleBoneValueAtTime(bone->getName(), time);
            track.emplace_back(xy(points.first), xy(points.second));
        }
    }

    const fkFitTolerances tolerances = fkFitTolerancesForDetail(detail);
    for (size_t j = 1; j < count; ++j) {
        meshBone* bone = bones[j];
        meshBone* reference = bones[j - 1];
        // A bone that is its own reference has no parent: it is posed, and so
        // measured, in the world frame.
        const bool worldFrame = reference == bone;
        const glm::vec2 restStart = xy(bone->getWorldRestStartPt());
        const glm::vec2 restEnd = xy(bone->getWorldRestEndPt());
        const glm::vec2 refRestStart = xy(reference->getWorldRestStartPt());
        const glm::vec2 refRestEnd = xy(reference->getWorldRestEndPt());
        // These are the bone's rest start and end, written in its reference's rest segment frame.
        const glm::vec2 rs = segmentFrame(refRestStart, refRestEnd, restStart);
        const glm::vec2 re = segmentFrame(refRestStart, refRestEnd, restEnd);

        const auto& own = samples[bone->getName()];
        const auto& ref = samples[reference->getName()];
        std::vector<glm::vec2> angles, xs, ys;
        angles.reserve(frameCount);
        xs.reserve(frameCount);
        ys.reserve(frameCount);
        for (size_t k = 0; k < frameCount; ++k) {
            const float f = start + static_cast<float>(k);
            const glm::vec2 s = ref[k].first;
            const glm::vec2 e = ref[k].second;
            glm::vec2 refStart = restStart, refEnd = restEnd;
            // Those rest coordinates are laid onto the reference's posed segment of this frame.
            // This gives where the bone would lie if it only followed its reference.
            if (!worldFrame) {
                refStart = fromSegmentFrame(s, e, rs);
                refEnd = fromSegmentFrame(s, e, re);
            }
            // The angle key turns that following segment into the bone's actual posed segment.
            const float angle = meshFKMotor::computeAngleAndScale(point4(refStart), point4(refEnd),
                                                                  point4(own[k].first), point4(own[k].second))
                                    .first;
            angles.emplace_back(f, angle);

            glm::vec2 offset;
            // In the world frame the offset is a plain world delta. Otherwise it is the posed
            // start in the reference's posed frame, minus the rest start in its rest frame.
            if (worldFrame)
                offset = own[k].first - restStart;
            else
                offset = segmentFrame(s, e, own[k].first) - rs;
            xs.emplace_back(f, offset.x);
            ys.emplace_back(f, offset.y);
        }
        // Unwrapping comes before fitting, so the fit never sees a 360 jump.
        unwrapAngles(angles);

        // A bone whose first motor is not FK has its samples built and then dropped.
        meshBonesMotor* motor = firstFKMotor(manager, bone);
        if (!motor)
            continue;
        std::vector<glm::vec2> points;
        if (bezierPathSplineInterpolator* angleChannel = bezierChannel(motor, "angle")) {
            if (fitChannel(angles, tolerances, points))
                replacePoints(angleChannel, points);
        }
        bezierPathSplineInterpolator* xChannel = bezierChannel(motor, "posX");
        bezierPathSplineInterpolator* yChannel = bezierChannel(motor, "posY");
        if (xChannel && yChannel) {
            std::vector<glm::vec2> yPoints;
            // Both position channels are replaced only when both fits succeed, so posX and posY
            // never mix old and new keys.
            if (fitChannel(xs, tolerances, points) && fitChannel(ys, tolerances, yPoints)) {
                replacePoints(xChannel, points);
                replacePoints(yChannel, yPoints);
            }
        }
    }
}

bool convertMotorToFK(meshBonesMotorManager* manager, meshBonesMotor* motor, float detail,
                      const fkConversionSource& source)
{
    // The motor must be one the manager holds.
    if (!manager || !motor || !manager->findMotorByPointer(motor) || motor->getBones().empty())
        return false;
    const std::vector<meshBone*> chain = motor->getBones();
    meshBone* first = chain.front();
    // The parent is the first bone whose children include the chain's first bone. Without a
    // composition, or for a root bone, first stays its own reference and is baked in the world
    // frame.
    meshBone* parent = first;
    if (source.composition) {
        for (const auto& entry : source.composition->getBonesMap()) {
            if (entry.second != first && entry.second && entry.second->hasChild(first)) {
                parent = entry.second;
                break;
            }
        }
    }
    std::vector<meshBone*> list;
    list.reserve(chain.size() + 1);
    // The baking measures bones[j] against bones[j - 1], so each chain bone uses the entry just
    // before it.
    list.push_back(parent);
    list.insert(list.end(), chain.begin(), chain.end());

    // The installation removes the motor (its chain is the same) and trims
    // or replaces the others on these bones.
    std::string errorText;
    if (!installBoneMotor(manager, chain, kFKTypeName, errorText, static_cast<float>(source.startFrame)))
        return false;
    // The installation may remove the old motor, so its pointer is dropped here.
    motor = nullptr;
    if (source.composition) {
        source.composition->resetToWorldRestPts();
        manager->sortMotorsByBoneDepth(source.composition);
    }
    // The poses come from source.boneCache over the whole start-to-end range.
    bakeMotorsToFKKeys(static_cast<float>(source.startFrame), static_cast<float>(source.endFrame), parent, list,
                       source.boneCache, manager, detail);
    return true;
}

int convertAllMotorsToFK(meshBonesMotorManager* manager, float detail, const fkConversionSource& source)
{
    if (!manager)
        return 0;
    std::vector<meshBonesMotor*> pending;
    // The pointers are copied first because each conversion changes the manager's list.
    for (const auto& motor : manager->getMotors())
        pending.push_back(motor.get());
    int converted = 0;
    for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
        // A conversion removes every motor on its bones, so a later entry
        // may be gone. Only the manager's own list is looked at: a freed
        // address can come back only as one of the new FK motors, which are
        // never converted.
        meshBonesMotor* motor = manager->findMotorByPointer(*it);
        // FK motors are already in the target form.
        if (!motor || motor->getTypeName() == kFKTypeName)
            continue;
        if (convertMotorToFK(manager, motor, detail, source))
            ++converted;
    }
    return converted;
}

void applyPoseCaptureToFKMotors(meshBonesMotorManager* manager, meshBone* root, const bonePose& pose, float time)
{
    // The root has no parent, so it is keyed in the world frame.
    keyFKMotorsFromPose(root, nullptr, manager, pose, time);
}

void keyFKMotorsFromPose(meshBone* bone, meshBone* parent, meshBonesMotorManager* manager, const bonePose& pose,
                         float time)
{
    if (!bone || !manager)
        return;
    meshBonesMotor* motor = firstFKMotor(manager, bone);
    auto entry = pose.find(bone->getTagId());
    // The walk stops at a bone with no FK first motor or no pose entry, and its children are not
    // visited.
    if (!motor || entry == pose.end())
        return;
    for (meshBone* child : bone->getChildren())
        keyFKMotorsFromPose(child, bone, manager, pose, time);

    const glm::vec2 rs = xy(bone->getWorldRestStartPt());
    const glm::vec2 re = xy(bone->getWorldRestEndPt());
    // A pose entry packs the bone's start in x, y and its end in z, w.
    const glm::vec2 bs(entry->second.x, entry->second.y);
    const glm::vec2 be(entry->second.z, entry->second.w);
    glm::vec2 r0 = rs, r1 = re, p0 = bs, p1 = be;
    // Without a parent the bone is posed in the world frame, so its pose is
    // keyed there; otherwise in its parent's rest and posed segments.
    auto parentEntry = parent ? pose.find(parent->getTagId()) : pose.end();
    // A parent missing from the pose leaves this bone keyed in the world frame.
    if (parent && parentEntry != pose.end()) {
        const glm::vec2 prs = xy(parent->getWorldRestStartPt());
        const glm::vec2 pre = xy(parent->getWorldRestEndPt());
        const glm::vec2 pbs(parentEntry->second.x, parentEntry->second.y);
        const glm::vec2 pbe(parentEntry->second.z, parentEntry->second.w);
        r0 = segmentFrame(prs, pre, rs);
        r1 = segmentFrame(prs, pre, re);
        p0 = segmentFrame(pbs, pbe, bs);
        p1 = segmentFrame(pbs, pbe, be);
    }
    const float angle = meshFKMotor::computeAngleAndScale(point4(r0), point4(r1), point4(p0), point4(p1)).first;
    if (bezierPathSplineInterpolator* channel = bezierChannel(motor, "angle"))
        channel->setKeyValue(time, angle);
    // posX and posY hold the posed start minus the rest start in the chosen frame, matching the
    // offsets bakeMotorsToFKKeys fits.
    if (bezierPathSplineInterpolator* channel = bezierChannel(motor, "posX"))
        channel->setKeyValue(time, p0.x - r0.x);
    if (bezierPathSplineInterpolator* channel = bezierChannel(motor, "posY"))
        channel->setKeyValue(time, p0.y - r0.y);
}

} // namespace meshBoneUtil
