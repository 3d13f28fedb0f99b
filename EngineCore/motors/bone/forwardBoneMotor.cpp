/*
 * Post-processes the motion of a bone chain over a frame range. prepare stores the source cache,
 * motor manager, chain, range and bake interval, and makes a fresh result cache and name-keyed
 * working copies of the bones; process then calls compute and run. The physics variant samples the
 * source cache each whole frame, runs the spring-particle solver, writes the solved points into
 * the working bones and stores them in the result cache, which run then bakes into FK keys. The
 * two amplifier variants rewrite the values of FK Bezier curve points in place and skip the bake.
 * Options are dataExchangeField entries looked up by name, and getForwardBoneMotors hands out one
 * shared instance of each variant.
 */
#include "EngineCore/motors/bone/forwardBoneMotor.h"

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshBoneCacheManager.h"
#include "EngineCore/motors/bone/meshBoneUtil_fkConversion.h"
#include "EngineCore/motors/bone/meshBoneUtil_motors.h"
#include "EngineCore/motors/bone/meshBonesMotor.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "EngineCore/physics/SpringParticles.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <mutex>

namespace {

// Builds a flag option with its value; numberField below does the same for a number option, and
// the constructors use both for their default option lists.
dataExchangeField flagField(const std::string& name, bool value)
{
    dataExchangeField field(dataExchangeField::kFlag, name);
    field.flagValue = value;
    return field;
}

dataExchangeField numberField(const std::string& name, float value)
{
    dataExchangeField field(dataExchangeField::kNumber, name);
    field.numberValue = value;
    return field;
}

} // namespace

// ---- forwardBoneMotor ---------------------------------------------------------------

forwardBoneMotor::forwardBoneMotor() : resultCache(std::make_unique<meshBoneCacheManager>())
{
    // The std::unordered_map rehashes as soon as the element count would exceed the bucket count.
    workingBones.max_load_factor(1.f);
}

forwardBoneMotor::~forwardBoneMotor() = default;

void forwardBoneMotor::run()
{
    // The amplifier variants return false from bakesToFKKeys, so for them run does nothing; an
    // empty chain has no bones.front() to bake from.
    if (!bakesToFKKeys() || bones.empty())
        return;
    // The bake range reaches endFrame + extraFrames, the same last frame the physics loop stores
    // into the result cache.
    meshBoneUtil::bakeMotorsToFKKeys(startFrame, endFrame + extraFrames, bones.front(), bones, resultCache.get(),
                                     motorManager, keyInterval);
}

bool forwardBoneMotor::process()
{
    // Only chainError is caught; any other exception reaches the caller. If compute throws, run is
    // skipped, so nothing is baked.
    try {
        compute();
        run();
    } catch (const SpringParticles::chainError& e) {
        // The solver prints some of its errors before raising them.
        if (!e.printed)
            std::cout << e.what() << std::endl;
        return false;
    }
    return true;
}

void forwardBoneMotor::prepare(meshBoneCacheManager* sourceCacheIn, meshBonesMotorManager* motorManagerIn,
                               const std::vector<meshBone*>& bonesIn, float start, float end, float extra,
                               float keyIntervalIn)
{
    sourceCache = sourceCacheIn;
    motorManager = motorManagerIn;
    bones = meshBoneUtil::sortBonesAsChain(bonesIn);
    startFrame = start;
    endFrame = end;
    extraFrames = extra;
    keyInterval = keyIntervalIn;
    // A new cache replaces the previous run's cache, so frames from an earlier prepare do not
    // carry over; the bounds are truncated, e.g. start 1.7 gives 1.
    resultCache = std::make_unique<meshBoneCacheManager>();
    resultCache->init(static_cast<int32_t>(start), static_cast<int32_t>(end));
    workingBones.clear();
    // The copies are separate objects keyed by bone name, so compute can move them without moving
    // the rig's bones; two bones with the same name share one entry, and the later one wins.
    for (meshBone* bone : bones) {
        auto copy = std::make_unique<meshBone>(bone->getName(), bone->getWorldStartPt(), bone->getWorldEndPt());
        copy->setWorldStartPt(bone->getWorldStartPt());
        copy->setWorldEndPt(bone->getWorldEndPt());
        workingBones[bone->getName()] = std::move(copy);
    }
}

// Only the first motor of each bone is checked, by its type name. A channel whose interpolator is
// not a Bezier curve casts to null, and without a motor manager the map is empty.
std::map<std::string, forwardBoneMotor::fkChannels> forwardBoneMotor::getFKChannels() const
{
    std::map<std::string, fkChannels> channels;
    if (!motorManager)
        return channels;
    for (meshBone* bone : bones) {
        const std::vector<meshBonesMotor*> motors = motorManager->getMotorsWithBone(bone);
        if (motors.empty() || motors.front()->getTypeName() != "meshFKMotor")
            continue;
        meshBonesMotor* motor = motors.front();
        fkChannels entry;
        entry.posX = dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator("posX"));
        entry.posY = dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator("posY"));
        entry.angle = dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator("angle"));
        channels[bone->getName()] = entry;
    }
    return channels;
}

void forwardBoneMotor::storeWorkingBones(int32_t frame)
{
    // The cache receives raw pointers; workingBones keeps ownership of the bones.
    meshBoneMap map;
    for (const auto& entry : workingBones)
        map[entry.first] = entry.second.get();
    resultCache->makeCacheAtTime(frame, map);
}

// Both ends are inclusive and extraFrames is not included: with range 10..20, points at frames 5,
// 10, 20 and 21 give knots for indices 1 and 2.
std::vector<forwardBoneMotor::knot> forwardBoneMotor::knotsInRange(const std::vector<glm::vec2>& points) const
{
    std::vector<knot> knots;
    for (size_t i = 0; i < points.size(); ++i) {
        if (points[i].x >= startFrame && points[i].x <= endFrame)
            knots.push_back({i, points[i]});
    }
    return knots;
}

// Only values (y) change; frames (x) stay as they were. An index past the end of the point list is
// skipped.
void forwardBoneMotor::writeBackKnots(const std::vector<knot>& knots, bezierPathSplineInterpolator& curve)
{
    // By index: two handles of one segment often share a frame (both at the
    // middle), and each keeps its own new value.
    std::vector<glm::vec2>& points = curve.getPoints();
    for (const knot& k : knots) {
        if (k.pointIndex < points.size())
            points[k.pointIndex].y = k.point.y;
    }
    curve.rebuildFrameTable();
}

// The first field with a matching name wins, and its kind is not checked, so a flag field with
// that name returns its numberValue.
float forwardBoneMotor::numberOption(const std::string& name, float fallback) const
{
    for (const dataExchangeField& field : options) {
        if (field.name == name)
            return field.numberValue;
    }
    return fallback;
}

bool forwardBoneMotor::flagOption(const std::string& name, bool fallback) const
{
    for (const dataExchangeField& field : options) {
        if (field.name == name)
            return field.flagValue;
    }
    return fallback;
}

// The channels are looked up again on each call. The physics options hold no "Affect" flags, so
// for that variant both fall back to true.
void forwardBoneMotor::forEachAffectedCurve(const std::function<void(bezierPathSplineInterpolator&)>& fn) const
{
    const std::map<std::string, fkChannels> channels = getFKChannels();
    const bool affectAngle = flagOption("Affect Angle", true);
    const bool affectPosition = flagOption("Affect Position", true);
    for (meshBone* bone : bones) {
        auto entry = channels.find(bone->getName());
        if (entry == channels.end())
            continue;
        const fkChannels& c = entry->second;
        if (affectAngle && c.angle)
            fn(*c.angle);
        if (affectPosition) {
            if (c.posX)
                fn(*c.posX);
            if (c.posY)
                fn(*c.posY);
        }
    }
}

// ---- physicsForwardBoneMotor ----------------------------------------------------------

physicsForwardBoneMotor::physicsForwardBoneMotor()
{
    // These defaults match the fallbacks that compute passes to numberOption and flagOption.
    options = {flagField("Stable End", true), numberField("Stiffness", 100.f), numberField("Stretch Stiffness", 100.f),
               numberField("Damping", 10.f)};
}

void physicsForwardBoneMotor::compute()
{
    // Without a source cache or bones nothing is simulated, and the result cache stays as prepare
    // left it.
    if (!sourceCache || bones.empty())
        return;
    const bool stableEnd = flagOption("Stable End", true);
    const float stiffness = numberOption("Stiffness", 100.f);
    const float stretch = numberOption("Stretch Stiffness", 100.f);
    // Damping is a percent of velocity lost: 10 gives a retention of 0.9, 150 gives -0.5, which is
    // raised to 0.001, and -20 gives 1.2, which is cut to 1.
    float dampingFactor = (100.f - numberOption("Damping", 10.f)) / 100.f;
    if (dampingFactor < 0.f)
        dampingFactor = 0.001f;
    if (dampingFactor > 1.f)
        dampingFactor = 1.f;

    // Each bone adds two points, start then end, in chain order, so bone i owns points 2i and
    // 2i+1.
    auto bonePoints = [this](float frame) {
        std::vector<glm::vec2> points;
        points.reserve(bones.size() * 2);
        for (meshBone* bone : bones) {
            const auto p = sourceCache->retrieveSingleBoneValueAtTime(bone->getName(), frame);
            points.emplace_back(p.first.x, p.first.y);
            points.emplace_back(p.second.x, p.second.y);
        }
        return points;
    };

    SpringParticles::physicsMotionSolver solver;
    // The solver starts from the pose at startFrame.
    const SpringParticles::boneMapData first = SpringParticles::computeBoneMapData(bonePoints(startFrame));
    solver.setSimPoints(first.joints);
    solver.setStiffness(stiffness);
    solver.setStretchStiffness(stretch);
    solver.setDamping(dampingFactor);
    // Stable End pins the last two joints of the solver's joint list.
    if (stableEnd) {
        const int last = static_cast<int>(first.joints.size()) - 1;
        solver.setFixed(last, true);
        solver.setFixed(last - 1, true);
    }

    const float lastFrame = endFrame + extraFrames;
    // Whole frames run from trunc(startFrame) to endFrame + extraFrames inclusive: start 1.5, end
    // 4 and extra 2 give frames 1 through 6.
    for (int32_t c = static_cast<int32_t>(std::trunc(startFrame)); static_cast<float>(c) <= lastFrame; ++c) {
        SpringParticles::boneMapData map = SpringParticles::computeBoneMapData(bonePoints(static_cast<float>(c)));
        // The animated pose becomes the rest target, and then the particles overwrite the joints,
        // so the stored pose is the solver's and not the animation's.
        solver.setRestPoints(map.joints);
        const auto& particles = solver.getParticles();
        for (size_t i = 0; i < map.joints.size() && i < particles.size(); ++i)
            map.joints[i] = glm::vec2(particles[i].position.x, particles[i].position.y);
        const std::vector<glm::vec2> points = SpringParticles::computeBonePtsFromMapData(map);
        // Points 2i and 2i+1 go back to bone i as its world start and end.
        for (size_t i = 0; i < bones.size() && 2 * i + 1 < points.size(); ++i) {
            meshBone* working = workingBones[bones[i]->getName()].get();
            working->setWorldStartPt(glm::vec4(points[2 * i], 0.f, 1.f));
            working->setWorldEndPt(glm::vec4(points[2 * i + 1], 0.f, 1.f));
        }
        // Each frame is stored before the step, so frame c holds the state reached after the steps
        // of the earlier frames.
        storeWorkingBones(c);
        // The step is always 1/24 s per frame, whatever keyInterval is.
        solver.step(1.f / 24.f);
    }
}

// ---- deltaAmpForwardBoneMotor ------------------------------------------------------------

deltaAmpForwardBoneMotor::deltaAmpForwardBoneMotor()
{
    options = {numberField("Factor", 2.f), flagField("Affect Angle", true), flagField("Affect Position", true)};
}

void deltaAmpForwardBoneMotor::scaleFromStart(bezierPathSplineInterpolator& curve, float factor) const
{
    // Example with factor 2 and values 0, 1, 3: the second knot becomes 0 + (1 - 0) * 2 = 2, and
    // the third becomes 2 + (3 - 1) * 2 = 6, which is 0 + 2 * (3 - 0).
    std::vector<knot> knots = knotsInRange(curve.getPoints());
    if (knots.empty())
        return;
    // Running sum of the scaled steps: every value ends at base + factor * (value - base).
    float previousOld = knots[0].point.y;
    // The first knot is the base and keeps its value.
    for (size_t i = 1; i < knots.size(); ++i) {
        const float old = knots[i].point.y;
        knots[i].point.y = knots[i - 1].point.y + (old - previousOld) * factor;
        // The next step needs the unscaled previous value, because knots[i - 1] has already been
        // overwritten.
        previousOld = old;
    }
    writeBackKnots(knots, curve);
}

void deltaAmpForwardBoneMotor::compute()
{
    const float factor = numberOption("Factor", 2.f);
    forEachAffectedCurve([&](bezierPathSplineInterpolator& curve) { scaleFromStart(curve, factor); });
}

// ---- averageAmpForwardBoneMotor ------------------------------------------------------------

averageAmpForwardBoneMotor::averageAmpForwardBoneMotor()
{
    options = {numberField("Factor", 2.f), numberField("Blend In", 0.1f), flagField("Affect Angle", true),
               flagField("Affect Position", true)};
}

void averageAmpForwardBoneMotor::amplifyAboutMean(bezierPathSplineInterpolator& curve, float factor, float w) const
{
    std::vector<knot> knots = knotsInRange(curve.getPoints());
    if (knots.empty())
        return;
    // The mean is taken over the knots in range only.
    float sum = 0.f;
    for (const knot& k : knots)
        sum += k.point.y;
    const float mean = sum / static_cast<float>(knots.size());
    const float first = knots.front().point.x;
    // A span of 0 or less leaves g at 1 for every knot.
    const float span = knots.back().point.x - first;
    for (knot& k : knots) {
        const float e = k.point.x;
        const float v = k.point.y;
        const float amplified = mean + (v - mean) * factor;
        float g = 1.f;
        // All knots on one frame leave no span to ramp over: full amplification.
        if (e * w + first > e && span > 0.f)
            g = (e - first) / span;
        // g = 0 keeps the value and g = 1 takes the full amplified value, so a ramped first knot
        // stays as it is.
        k.point.y = v * (1.f - g) + amplified * g;
    }
    writeBackKnots(knots, curve);
}

void averageAmpForwardBoneMotor::compute()
{
    const float factor = numberOption("Factor", 2.f);
    // Blend is held to [0.1, 1], so w lies in [0, 0.9]. At blend 1 the test becomes first > e,
    // which is false for every knot at or after the first, so no knot is ramped.
    const float blend = std::clamp(numberOption("Blend In", 0.1f), 0.1f, 1.f);
    const float w = 1.f - blend;
    forEachAffectedCurve([&](bezierPathSplineInterpolator& curve) { amplifyAboutMean(curve, factor, w); });
}

// ---- The process-wide list -------------------------------------------------------------------

namespace meshBoneUtil {

std::vector<std::shared_ptr<forwardBoneMotor>> getForwardBoneMotors()
{
    // Function-local statics are initialised once and thread-safely; the mutex guards the fill and
    // the copy.
    static std::mutex listLock;
    static std::vector<std::shared_ptr<forwardBoneMotor>> motors;
    std::lock_guard<std::mutex> lock(listLock);
    if (motors.empty()) {
        motors.push_back(std::make_shared<physicsForwardBoneMotor>());
        motors.push_back(std::make_shared<deltaAmpForwardBoneMotor>());
        motors.push_back(std::make_shared<averageAmpForwardBoneMotor>());
    }
    // Each call returns a new vector, but its shared_ptrs point to the same three objects.
    return motors;
}

} // namespace meshBoneUtil
