/*
 * Poses a bone chain so that its tip reaches the point (targetX, targetY). Set-up builds chain
 * elements and segment lengths from the joint points. Each run lays the chain straight from the
 * first bone's start and turns it joint by joint, tip to root, by at most 2 degrees per visit. It
 * then writes the joints to the bones and lays the chain straight again. In Positive or Negative
 * mode, every joint after the root is held to one side. Helpers key target and ellipse channels
 * from handles, and ikEllipseOrbit advances an angle each step and returns a point on a scalable
 * ellipse.
 */
#include "EngineCore/motors/bone/meshIKMotor.h"

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "EngineCore/motors/bone/meshIKDataWorkers.h"
#include "EngineCore/motors/bone/propertyHelpRegistry.h"

#include <algorithm>
#include <cmath>

namespace {

// A cap of 500 passes over the joints, so a run ends even when the target is never reached.
constexpr int kMaxSweeps = 500;
// Squared distance below which the tip has reached the target (0.001).
constexpr float kReachedDistanceSq = 1.0e-6f;

} // namespace

meshIKMotor::meshIKMotor()
{
    setTypeName("meshIKMotor");
    // The setters copy the interpolator's value field straight into the target fields.
    addSetter("targetX", [this](basicInterpolator* interp) { targetX = interp->value; });
    addSetter("targetY", [this](basicInterpolator* interp) { targetY = interp->value; });
    registerPropertyHelp("meshIKMotor", "targetX", "The X position of the target point", "Any value");
    registerPropertyHelp("meshIKMotor", "targetY", "The Y position of the target point", "Any value");
}

meshIKMotor::~meshIKMotor() = default;

void meshIKMotor::collectNodeKeys(const std::vector<std::pair<float, float>>& xKeys,
                                  const std::vector<std::pair<float, float>>& yKeys)
{
    // Keys are written only when both channels are curves and both lists are non-empty; otherwise
    // nothing changes. Each curve then rebuilds its frame table.
    auto* xTrack = dynamic_cast<bezierPathSplineInterpolator*>(getInterpolator("targetX"));
    auto* yTrack = dynamic_cast<bezierPathSplineInterpolator*>(getInterpolator("targetY"));
    if (!xTrack || !yTrack || xKeys.empty() || yKeys.empty())
        return;
    for (const auto& key : xKeys)
        xTrack->setKeyValue(key.first, key.second);
    for (const auto& key : yKeys)
        yTrack->setKeyValue(key.first, key.second);
    xTrack->rebuildFrameTable();
    yTrack->rebuildFrameTable();
}

void meshIKMotor::setupFromBones()
{
    // The base set-up must run first, because buildChain names the handle from bones and
    // resetChain starts the chain at the first bone.
    meshBonesMotor::setupFromBones();
    buildChain(jointPoints);
    resetChain(jointPoints);
}

void meshIKMotor::run()
{
    // The chain is built by setupFromBones; a motor stepped before it (or
    // whose chain no longer matches its joints) has nothing to solve.
    if (bones.size() < 2 || chain.size() < 2 || chain.size() != jointPoints.size())
        return;
    // Each run starts from the straight layout, so no solved pose carries over between steps.
    resetChain(jointPoints);
    solveChain();
    postSolve();
    writeChainToBones();
    resetChain(jointPoints);
}

void meshIKMotor::storeGuiNode(int index, float time)
{
    if (index < 0 || index >= static_cast<int>(guiNodes.size()))
        return;
    // The handle's x and y become the target keys at time; its z is dropped.
    const glm::vec3 p = guiNodes[static_cast<size_t>(index)]->position;
    keyProperty("targetX", time, p.x);
    keyProperty("targetY", time, p.y);
}

void meshIKMotor::updateGuiNodes(float time)
{
    if (guiNodes.empty() || bones.empty())
        return;
    // The handle follows the last bone's current world end, which is where the tip actually landed
    // rather than the target.
    const glm::vec4& tip = bones.back()->getWorldEndPt();
    guiNodes.back()->position.x = tip.x;
    guiNodes.back()->position.y = tip.y;
}

void meshIKMotor::transformNodeKeys(bool left, bool right, bool up, bool down, float time, float amount)
{
    auto* xTrack = dynamic_cast<bezierPathSplineInterpolator*>(getInterpolator("targetX"));
    auto* yTrack = dynamic_cast<bezierPathSplineInterpolator*>(getInterpolator("targetY"));
    if (!xTrack || !yTrack)
        return;
    // The tracks are sampled at time times dt and keyed at time. Only one direction applies per
    // call, checked as left, right, up, then down, with up raising y by amount / 4.
    const float x = xTrack->getValueAt(time * xTrack->dt);
    const float y = yTrack->getValueAt(time * yTrack->dt);
    const float nudge = 0.25f * amount;
    if (left)
        xTrack->setKeyValue(time, x - nudge);
    else if (right)
        xTrack->setKeyValue(time, x + nudge);
    else if (up)
        yTrack->setKeyValue(time, y + nudge);
    else if (down)
        yTrack->setKeyValue(time, y - nudge);
}

void meshIKMotor::dataPrepareWrite(rapidjson::Document& doc)
{
    // The base preparation runs first, then the type name is set.
    meshBonesMotor::dataPrepareWrite(doc);
    setType("meshIKMotor");
}

void meshIKMotor::dataWrite(rapidjson::Document& doc)
{
    meshBonesMotor::dataWrite(doc);
    // The side is saved as an integer under "ik_flip".
    dataExSerialize::writeInt(doc, getJsonValue(), "ik_flip", validIKAngles);
}

void meshIKMotor::dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value,
                               const std::vector<meshBone*>& allBones)
{
    // The base reads its part first. "ik_flip" is then checked against the three choices, falling
    // back to Positive.
    meshBonesMotor::dataReadBack(doc, value, allBones);
    // an unknown side would leave every joint without a valid angle
    validIKAngles = readChoiceMember(value, "ik_flip", validIKAnglesChoices(), kAnglesPositive,
                                     "meshIKMotor::dataReadBack()");
}

std::map<int32_t, std::string> meshIKMotor::validIKAnglesChoices() const
{
    // All three sides are accepted when reading.
    return ikAnglesDataWorker::allAngleChoices();
}

void meshIKMotor::writeChainToBones()
{
    // Copies as many elements as both containers hold, then places the bones on the updated joint
    // points.
    const size_t count = std::min(chain.size(), jointPoints.size());
    for (size_t i = 0; i < count; ++i)
        jointPoints[i] = glm::vec3(chain[i].x, chain[i].y, chain[i].z);
    placeBonesOnJoints();
}

void meshIKMotor::buildChain(const std::vector<glm::vec3>& points)
{
    const size_t n = points.size();
    // n points give n - 1 segments; zero points or one point give none.
    segmentLengths.assign(n > 0 ? n - 1 : 0, 0.f);
    for (size_t i = 0; i + 1 < n; ++i)
        segmentLengths[i] = glm::distance(points[i], points[i + 1]);

    chain.assign(n, ikChainElement());
    float along = 0.f;
    for (size_t i = 0; i < n; ++i) {
        if (i > 0)
            along += segmentLengths[i - 1];
        // Elements are laid along +x from the first point at the running sum of lengths. For
        // example, points (0, 0), (3, 4), (3, 10) give lengths 5 and 6 and elements at x 0, 5 and
        // 11, all with y 0.
        chain[i].x = points[0].x + along;
        chain[i].y = points[0].y;
        chain[i].z = points[0].z;
    }
    // The limits go onto the freshly assigned elements, so this call must follow assign.
    applyAngleLimits();

    clearGuiNodes();
    if (n == 0)
        return;
    // A single translate handle sits on the last point, indexed n - 1 and named after the last
    // bone.
    auto handle = std::make_unique<meshBoneGuiTranslateNode>();
    handle->index = static_cast<int32_t>(n - 1);
    handle->name = bones.empty() ? std::string() : bones.back()->getName();
    handle->position = points[n - 1];
    guiNodes.push_back(std::move(handle));
}

void meshIKMotor::solveChain()
{
    const int n = static_cast<int>(chain.size());
    if (n < 2)
        return;
    glm::vec3 target = getTargetPoint();

    // A Positive chain aimed below its root (or a Negative one above it)
    // starts pointing along -x, from where bending to its permitted side can
    // reach the target.
    const float rise = target.y - chain[n - 1].y;
    // After the straight reset the tip has the root's height, so rise is the target's height above
    // the root. For example, a Positive chain with the target 3 below starts turned 180 degrees.
    float startAngle = 0.f;
    if ((validIKAngles == kAnglesNegative && rise > 0.f) || (validIKAngles == kAnglesPositive && rise < 0.f))
        startAngle = degreesToRadians(180.f);
    // The root records the start turn, and rotateChainAfter(0, …) swings every later element about
    // the root.
    chain[0].angle = startAngle;
    rotateChainAfter(0, startAngle);

    // Out of reach: aim at the point chainLength from the root on the line
    // towards the target.
    const glm::vec3 root(chain[0].x, chain[0].y, chain[0].z);
    const glm::vec3 toTarget = target - root;
    const float distSq = glm::dot(toTarget, toTarget);
    // Squared lengths avoid a root unless clamping is needed. For example, with the root at (0, 0)
    // and chainLength 5, the target (6, 8) at distance 10 becomes (3, 4).
    if (distSq > chainLength * chainLength)
        target = root + (toTarget / std::sqrt(distSq)) * chainLength;

    const float maxStep = degreesToRadians(2.f);
    // Turns of exactly +-maxStep are by far the most common; their cosines
    // and sines are the same values rotateChainAfter would compute.
    const float cosPos = std::cos(maxStep);
    const float sinPos = std::sin(maxStep);
    const float cosNeg = std::cos(-maxStep);
    const float sinNeg = std::sin(-maxStep);
    // Below this cosine the angle between tip and target is well over
    // maxStep (by more than any rounding of acos), so the step is maxStep.
    const float wideAngleCos = cosPos - 1.0e-3f;
    // Limits apply only in Positive or Negative mode, and never to the root (k = 0), which stays
    // free to aim the chain.
    const bool limited = validIKAngles != kAnglesAll;

    for (int sweep = 0; sweep < kMaxSweeps; ++sweep) {
        // Each pass goes from the joint next to the tip back to the root. The tip is re-read at
        // every joint because each turn moves it.
        for (int k = n - 2; k >= 0; --k) {
            const ikChainElement& tip = chain[static_cast<size_t>(n - 1)];
            const float ex = target.x - tip.x;
            const float ey = target.y - tip.y;
            const float ez = target.z - tip.z;
            // The solve can stop here at any joint, part-way through a pass.
            if (ex * ex + ey * ey + ez * ez < kReachedDistanceSq)
                return;

            ikChainElement& joint = chain[static_cast<size_t>(k)];
            glm::vec3 u(tip.x - joint.x, tip.y - joint.y, tip.z - joint.z);
            glm::vec3 v(target.x - joint.x, target.y - joint.y, target.z - joint.z);
            const float uLen = std::sqrt(glm::dot(u, u));
            const float vLen = std::sqrt(glm::dot(v, v));
            float delta = 0.f;
            // A tip or target on the joint itself gives no direction to turn.
            if (uLen > 0.f && vLen > 0.f) {
                u /= uLen;
                v /= vLen;
                const float c = clampFloat(glm::dot(u, v), -1.f, 1.f);
                // Near alignment the step shrinks to the remaining angle, so the tip does not
                // swing past the target's line.
                const float step = c < wideAngleCos ? maxStep : std::min(maxStep, std::acos(c));
                // side is v × u. For example, u = (1, 0) and v = (0, 1) give side -1, so the angle
                // grows by step, a counter-clockwise turn of the tip towards the target.
                const float side = u.y * v.x - u.x * v.y;
                const float before = joint.angle;
                if (side > 0.f) {
                    joint.angle -= step;
                    delta = -step;
                } else if (side < 0.f) {
                    joint.angle += step;
                    delta = step;
                }
                // A clamped joint records its actual change, so the later elements turn by exactly
                // what the stored angle gained.
                if (k > 0 && limited) {
                    if (joint.angle < joint.minAngle) {
                        joint.angle = joint.minAngle;
                        delta = joint.minAngle - before;
                    } else if (joint.angle > joint.maxAngle) {
                        joint.angle = joint.maxAngle;
                        delta = joint.maxAngle - before;
                    }
                }
            }
            // The exact comparison holds because an unclamped delta is assigned ±maxStep
            // unchanged, which selects the precomputed cosine and sine. Any other delta, including
            // 0, computes its own.
            if (delta == maxStep)
                rotateChainAfterCosSin(k, cosPos, sinPos);
            else if (delta == -maxStep)
                rotateChainAfterCosSin(k, cosNeg, sinNeg);
            else
                rotateChainAfter(k, delta);
        }
    }
}

// Solves the first two segments in closed form through solveTwoBoneIK, from the root-to-target
// offset and the first two segment lengths.
void meshIKMotor::solveTwoSegments()
{
    if (chain.size() < 3 || segmentLengths.size() < 2)
        return;
    const glm::vec3 target = getTargetPoint();
    // After resetChain the first element is S.
    const glm::vec2 d(target.x - chain[0].x, target.y - chain[0].y);
    float first = 0.f;
    float second = 0.f;
    // True only for Positive; All and Negative both pass false.
    solveTwoBoneIK(first, second, validIKAngles == kAnglesPositive, d, segmentLengths[0], segmentLengths[1]);
    chain[0].angle = first;
    chain[1].angle = second;
    // Element 1 turns after element 0 has moved, so the second angle adds to the first.
    rotateChainAfter(0, first);
    rotateChainAfter(1, second);

    // Each of the first two segments is reset to its exact length along its current direction. A
    // segment with no length collapses its end onto its start.
    for (size_t i = 1; i <= 2; ++i) {
        ikChainElement& from = chain[i - 1];
        ikChainElement& to = chain[i];
        const glm::vec3 dir(to.x - from.x, to.y - from.y, to.z - from.z);
        const float len = std::sqrt(glm::dot(dir, dir));
        if (len > 0.f) {
            const glm::vec3 p = glm::vec3(from.x, from.y, from.z) + (dir / len) * segmentLengths[i - 1];
            to.x = p.x;
            to.y = p.y;
            to.z = p.z;
        } else {
            to.x = from.x;
            to.y = from.y;
            to.z = from.z;
        }
    }
}

void meshIKMotor::resetChain(const std::vector<glm::vec3>& points)
{
    (void)points;  // the chain built at set-up has one element per point
    layChainStraight();
}

void meshIKMotor::layChainStraight()
{
    if (chain.empty())
        return;
    // The chain restarts at the first bone's start under its parent's current pose.
    const glm::vec3 s = getChainStart();
    float x = s.x;
    // Elements are spaced along +x by the segment lengths, with every angle reset to 0. An element
    // beyond the stored lengths gets no more spacing.
    for (size_t i = 0; i < chain.size(); ++i) {
        if (i > 0 && i - 1 < segmentLengths.size())
            x += segmentLengths[i - 1];
        chain[i].x = x;
        chain[i].y = s.y;
        chain[i].z = s.z;
        chain[i].angle = 0.f;
    }
}

void meshIKMotor::applyAngleLimits()
{
    // Only elements after the root get limits. In All mode the existing limits are left as they
    // are, and solveChain does not apply them.
    const float halfTurn = degreesToRadians(180.f);
    for (size_t i = 1; i < chain.size(); ++i) {
        if (validIKAngles == kAnglesPositive) {
            // Positive allows 0 to 180 degrees; Negative allows -180 to 0.
            chain[i].minAngle = 0.f;
            chain[i].maxAngle = halfTurn;
        } else if (validIKAngles == kAnglesNegative) {
            chain[i].minAngle = -halfTurn;
            chain[i].maxAngle = 0.f;
        }
    }
}

void meshIKMotor::rotateChainAfter(int k, float angle)
{
    rotateChainAfterCosSin(k, std::cos(angle), std::sin(angle));
}

void meshIKMotor::rotateChainAfterCosSin(int k, float c, float s)
{
    // An index outside the chain turns nothing; element k and every element before it stay put.
    if (k < 0 || k >= static_cast<int>(chain.size()))
        return;
    const float px = chain[static_cast<size_t>(k)].x;
    const float py = chain[static_cast<size_t>(k)].y;
    for (size_t i = static_cast<size_t>(k) + 1; i < chain.size(); ++i) {
        const float dx = chain[i].x - px;
        const float dy = chain[i].y - py;
        // A 2D rotation about element k's x and y; z is untouched.
        chain[i].x = px + (dx * c - dy * s);
        chain[i].y = py + (dx * s + dy * c);
    }
}

glm::vec3 meshIKMotor::getChainStart() const
{
    if (bones.empty())
        return glm::vec3(0.f);
    const meshBone* first = bones.front();
    // Uses the local rest start rather than the bone's current start, carried by the parent's
    // world matrix.
    const glm::vec4 s = first->getParentWorldMat() * first->getLocalRestStartPt();
    return glm::vec3(s.x, s.y, s.z);
}

void meshIKMotor::keyProperty(const std::string& property, float time, float keyValue)
{
    basicInterpolator* interp = getInterpolator(property);
    // A constant takes the value whatever the time, and a curve gets a key at time. Anything else,
    // including a missing channel, is ignored.
    if (auto* constant = dynamic_cast<constantInterpolator*>(interp))
        constant->setValue(keyValue);
    else if (auto* track = dynamic_cast<bezierPathSplineInterpolator*>(interp))
        track->setKeyValue(time, keyValue);
}

float meshIKMotor::valueAtFrame(const std::string& property, float time, float fallback) const
{
    // Only curves are sampled; a constant or missing channel returns the fallback, not its own
    // value.
    if (auto* track = dynamic_cast<const bezierPathSplineInterpolator*>(getInterpolator(property)))
        return track->getValueAt(time * track->dt);
    return fallback;
}

void meshIKMotor::makeEllipseHandle(const std::vector<glm::vec3>& points, float circleWidth, float circleHeight)
{
    // Replaces every handle with one translate-scale handle on the last point, with unit side
    // scales and ground off.
    clearGuiNodes();
    if (points.empty())
        return;
    auto handle = std::make_unique<meshBoneGuiTranslateScaleNode>();
    handle->index = static_cast<int32_t>(points.size() - 1);
    handle->name = bones.empty() ? std::string() : bones.back()->getName();
    handle->position = points.back();
    handle->circleWidth = circleWidth;
    handle->circleHeight = circleHeight;
    handle->scaleLeft = 1.f;
    handle->scaleRight = 1.f;
    handle->scaleTop = 1.f;
    handle->scaleBottom = 1.f;
    handle->ground = false;
    handle->groundY = -1.f;
    guiNodes.push_back(std::move(handle));
}

void meshIKMotor::storeEllipseHandle(int index, float time)
{
    if (index < 0 || index >= static_cast<int>(guiNodes.size()))
        return;
    const meshBoneGuiNode* node = guiNodes[static_cast<size_t>(index)].get();
    keyProperty("targetX", time, node->position.x);
    keyProperty("targetY", time, node->position.y);
    // Width and height are keyed only from a translate-scale handle; the side scales are never
    // keyed here.
    if (auto* scaleNode = dynamic_cast<const meshBoneGuiTranslateScaleNode*>(node)) {
        keyProperty("width", time, scaleNode->circleWidth);
        keyProperty("height", time, scaleNode->circleHeight);
    }
}

void meshIKMotor::updateEllipseHandle(float time, const ikEllipse& fields)
{
    if (guiNodes.empty())
        return;
    // Any channel that is not a curve takes its value from the fields passed in.
    auto* handle = dynamic_cast<meshBoneGuiTranslateScaleNode*>(guiNodes.back().get());
    if (!handle)
        return;
    handle->position = glm::vec3(valueAtFrame("targetX", time, fields.centreX),
                                 valueAtFrame("targetY", time, fields.centreY), 0.f);
    handle->circleWidth = valueAtFrame("width", time, fields.width);
    handle->circleHeight = valueAtFrame("height", time, fields.height);
    handle->scaleLeft = valueAtFrame("scaleLeft", time, fields.scaleLeft);
    handle->scaleRight = valueAtFrame("scaleRight", time, fields.scaleRight);
    handle->scaleTop = valueAtFrame("scaleTop", time, fields.scaleTop);
    handle->scaleBottom = valueAtFrame("scaleBottom", time, fields.scaleBottom);
    handle->ground = false;
}

float meshIKMotor::getStepTime() const
{
    // Without a manager the step is 1/24.
    return manager ? manager->getTimeStep() : 1.f / 24.f;
}

glm::vec3 computeIKEllipsePoint(const ikEllipse& ellipse, float a, float q)
{
    float w = ellipse.width;
    float h = ellipse.height;
    // q selects the half-axes by quadrant. A boundary value such as 90 goes to the earlier range,
    // and a q outside 0 to 360 leaves w and h unscaled.
    if (q >= 0.f && q <= 90.f) {
        w *= ellipse.scaleRight;
        h *= ellipse.scaleTop;
    } else if (q >= 90.f && q <= 180.f) {
        w *= ellipse.scaleLeft;
        h *= ellipse.scaleTop;
    } else if (q >= 180.f && q <= 270.f) {
        w *= ellipse.scaleLeft;
        h *= ellipse.scaleBottom;
    } else if (q >= 270.f && q <= 360.f) {
        w *= ellipse.scaleRight;
        h *= ellipse.scaleBottom;
    }
    // a is in radians and q is its degree form. For example, centre (1, 1), width 2, scaleRight 3
    // and a = q = 0 give (7, 1).
    const double angle = a;
    const double x = static_cast<double>(ellipse.centreX) + static_cast<double>(w) * std::cos(angle);
    const double y = static_cast<double>(ellipse.centreY) + static_cast<double>(h) * std::sin(angle);
    return glm::vec3(static_cast<float>(x), static_cast<float>(y), 0.f);
}

void registerIKEllipseHelp(const std::string& className)
{
    registerPropertyHelp(className, "speed", "Determines how quickly the target arc is traversed.",
                         "Any value, 1 for a slow rotation, > 5 for fast rotations");
    registerPropertyHelp(className, "phase",
                         "Determines how the arc rotation animation state is started. This is an offset value.",
                         "Any value, set different phases for different motors to get an overlapping effect. "
                         "Try 0, 1 or 2.");
    registerPropertyHelp(className, "width", "The width of the target arc.", "Any value.");
    registerPropertyHelp(className, "height", "The height of the target arc.", "Any value.");
    registerPropertyHelp(className, "scaleLeft", "A scaling factor on the left half of the arc.", "Any value > 0");
    registerPropertyHelp(className, "scaleRight", "A scaling factor on the right half of the arc.", "Any value > 0");
    registerPropertyHelp(className, "scaleTop", "A scaling factor on the top half of the arc.", "Any value > 0");
    registerPropertyHelp(className, "scaleBottom", "A scaling factor on the lower half of the arc.",
                         "Any value > 0");
}

void ikEllipseOrbit::addSetters(interpolatorManager& motor, const std::string& className)
{
    // Each setter copies its channel's value into the orbit's own field, registered on the motor
    // given.
    motor.addSetter("speed", [this](basicInterpolator* interp) { speed = interp->value; });
    motor.addSetter("phase", [this](basicInterpolator* interp) { phase = interp->value; });
    motor.addSetter("width", [this](basicInterpolator* interp) { width = interp->value; });
    motor.addSetter("height", [this](basicInterpolator* interp) { height = interp->value; });
    motor.addSetter("scaleLeft", [this](basicInterpolator* interp) { scaleLeft = interp->value; });
    motor.addSetter("scaleRight", [this](basicInterpolator* interp) { scaleRight = interp->value; });
    motor.addSetter("scaleTop", [this](basicInterpolator* interp) { scaleTop = interp->value; });
    motor.addSetter("scaleBottom", [this](basicInterpolator* interp) { scaleBottom = interp->value; });
    registerIKEllipseHelp(className);
}

ikEllipse ikEllipseOrbit::around(float centreX, float centreY) const
{
    ikEllipse e;
    e.centreX = centreX;
    e.centreY = centreY;
    e.width = width;
    e.height = height;
    e.scaleLeft = scaleLeft;
    e.scaleRight = scaleRight;
    e.scaleTop = scaleTop;
    e.scaleBottom = scaleBottom;
    return e;
}

glm::vec3 ikEllipseOrbit::advance(float stepTime, float centreX, float centreY)
{
    // The angle falls by speed times step on each call, so a positive speed runs clockwise. For
    // example, speed 2 with a step of 1/24 drops it by 1/12 radian per call.
    rotationAngle = rotationAngle - stepTime * speed;
    float a = 0.f;
    float q = 0.f;
    getPhaseAngle(a, q);
    return computeIKEllipsePoint(around(centreX, centreY), a, q);
}

void ikEllipseOrbit::getPhaseAngle(float& a, float& q) const
{
    // Phase is scaled by speed, so the same phase shifts the point further on a faster orbit; q is
    // the wrapped degree form used for the quadrant test.
    a = rotationAngle - phase * speed;
    q = wrapAngleDegrees(radiansToDegrees(a));
}
