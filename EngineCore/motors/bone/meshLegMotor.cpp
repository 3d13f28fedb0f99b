/*
 * Poses a leg of three bones by overriding the IK rotate motor's target update, chain solve and
 * post-solve steps. Thigh and shin are solved as two segments, and postSolve then sets the fourth
 * chain point, the toe, from a foot angle. Without Smart Ground, that angle follows a gait cycle
 * in percent taken from the phase angle. It is set outright on the first step after set-up and
 * eased on later steps. With Smart Ground, the angle comes from the target's place along the orbit
 * arc, and the ankle and toe are kept at or above smartGroundY. footAngle and firstStep carry
 * state from one step to the next.
 */
#include "EngineCore/motors/bone/meshLegMotor.h"

#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/motors/bone/propertyHelpRegistry.h"

#include <algorithm>
#include <cmath>

namespace {

// Transition rates are fractions per step, kept inside (0, 1).
float ease(float x)
{
    // Callers pass speed × 0.01, so a speed of 0 gives 0.01 and a speed of 120 gives 0.99. A
    // transition therefore always has some length when the span is positive, and easing always
    // moves.
    if (x <= 0.01f)
        return 0.01f;
    if (x > 0.99f)
        return 0.99f;
    return x;
}

// Progress through a transition that began at start and lasts span percent;
// a transition of no length is over at once.
float transitionProgress(float p, float start, float span)
{
    // A span of zero, a negative span or a NaN span all return 1 here, because the test is written
    // as "not greater than zero". Example: p 68, start 50 and span 36 give (68 − 50) / 36 = 0.5.
    if (!(span > 0.f))
        return 1.f;
    return std::min(1.f, (p - start) / span);
}

} // namespace

meshLegMotor::meshLegMotor()
{
    setTypeName("meshLegMotor");
    // Each setter copies a keyed interpolator value straight into its field. The help texts below
    // describe the ranges, but nothing here clamps them.
    addSetter("liftTime", [this](basicInterpolator* interp) { liftTime = interp->value; });
    addSetter("liftSpeed", [this](basicInterpolator* interp) { liftSpeed = interp->value; });
    addSetter("landTime", [this](basicInterpolator* interp) { landTime = interp->value; });
    addSetter("landSpeed", [this](basicInterpolator* interp) { landSpeed = interp->value; });
    addSetter("liftAngle", [this](basicInterpolator* interp) { liftAngle = interp->value; });
    addSetter("landAngle", [this](basicInterpolator* interp) { landAngle = interp->value; });
    addSetter("footPhase", [this](basicInterpolator* interp) { footPhase = interp->value; });
    addSetter("smartGroundActive", [this](basicInterpolator* interp) { smartGroundActive = interp->value; });
    addSetter("smartGroundY", [this](basicInterpolator* interp) { smartGroundY = interp->value; });
    addSetter("smartFootScale", [this](basicInterpolator* interp) { smartFootScale = interp->value; });

    const std::string c = "meshLegMotor";
    registerPropertyHelp(c, "liftTime",
                         "The time when the foot starts to lift from the ground. The higher the value, the later "
                         "the foot lifts off.",
                         "A value from 10 to 99. You should try a value of 50 first.");
    registerPropertyHelp(c, "liftSpeed", "How quickly the foot transitions from the land state to the lift state.",
                         "A value from 10 to 99. You should try a value of 10 first.");
    registerPropertyHelp(c, "landTime",
                         "The time when the foot starts to land to the ground. The lower the value, the earlier "
                         "the foot starts to land.",
                         "A value from 10 to 99. You should try a value of 10 first.");
    registerPropertyHelp(c, "landSpeed", "How quickly the foot transitions from the lift state to the land state.",
                         "A value from 10 to 99. You should try a value of 10 first.");
    registerPropertyHelp(c, "liftAngle", "The angle the foot rotates to when in the lift state.",
                         "A value from -180 to 50. You should try a value of -120 first.");
    registerPropertyHelp(c, "landAngle", "The angle the foot rotates to when in the land state.",
                         "A value from -20 to 50. You should try a value of 0 first.");
    registerPropertyHelp(c, "footPhase",
                         "An offset value allowing you to shift both the lift and land times earlier or later.",
                         "A value from 0 to 60. You should try a value of 30 first.");
    registerPropertyHelp(c, "smartGroundActive", "Decides whether to use the Smart Ground Aware Algorithm or not.",
                         "A value of 1.0 turns it on, 0 turns it off.");
    registerPropertyHelp(c, "smartGroundY",
                         "The Y coordinate value of where the Smart Ground is for the foot to automatically place "
                         "on.",
                         "A in absolute world space Y coordinates for the Y value of the ground.");
    registerPropertyHelp(c, "smartFootScale",
                         "How much to scale the end foot when SmartGround is active. Use this to fix unwanted "
                         "intersections.",
                         "Any value, this is a scale factor. A value of 1.0 is the default scale.");
}

meshLegMotor::~meshLegMotor() = default;

void meshLegMotor::setupFromBones()
{
    meshIKRotateMotor::setupFromBones();
    // Makes the next postSolve set the foot angle outright, rather than easing from a footAngle
    // left over from an earlier pose.
    firstStep = true;
}

void meshLegMotor::run()
{
    // The solution reads the first two segments and the foot writes the
    // fourth chain point: defined for exactly three bones.
    if (bones.size() != 3 || chain.size() != 4)
        return;
    meshIKRotateMotor::run();
}

void meshLegMotor::updateGuiNodes(float time)
{
    meshIKRotateMotor::updateGuiNodes(time);
    if (guiNodes.empty())
        return;
    // Only the last gui node gets the ground line, and only when it is a translate-scale handle.
    // Its height is smartGroundY read through valueAtFrame at this time.
    if (auto* handle = dynamic_cast<meshBoneGuiTranslateScaleNode*>(guiNodes.back().get())) {
        handle->ground = true;
        handle->groundY = valueAtFrame("smartGroundY", time, smartGroundY);
    }
}

void meshLegMotor::dataPrepareWrite(rapidjson::Document& doc)
{
    meshIKRotateMotor::dataPrepareWrite(doc);
    setType("meshLegMotor");
}

void meshLegMotor::solveChain()
{
    solveTwoSegments();
}

void meshLegMotor::postSolve()
{
    if (chain.size() != 4)
        return;
    // Smart Ground counts as on only from 1 upward, so a value of 0.5, keyed between 0 and 1,
    // still counts as off.
    const bool smartGround = smartGroundActive >= 1.f;
    // On the first step the angle snaps to the cycle position; with Smart Ground the toe is then
    // placed again from the arc, and footAngle keeps the snapped value. Later Smart Ground steps
    // never write footAngle, so switching Smart Ground off resumes easing from whatever value it
    // last held.
    if (firstStep) {
        firstStep = false;
        setFootAngleDirect();
        if (smartGround)
            placeFootOnGround();
    } else if (smartGround) {
        placeFootOnGround();
    } else {
        blendFootAngle();
    }
}

void meshLegMotor::updateTarget()
{
    if (smartGroundActive >= 1.f)
        updateArcTarget();
    else
        meshIKRotateMotor::updateTarget();
}

float meshLegMotor::getCyclePercent() const
{
    float a = 0.f;
    float q = 0.f;
    getPhaseAngle(a, q);
    // q is getPhaseAngle's second output, read as degrees. Example: q 90 with footPhase 30 gives
    // 75 + 30 = 105, which wraps once to 5.
    float p = (360.f - q) / 360.f * 100.f + footPhase;
    if (p > 100.f)
        p -= 100.f;
    return p;
}

void meshLegMotor::setFootAngleDirect()
{
    const float p = getCyclePercent();
    // Both transitions last the same share of the gap between the two times, shortened as speed
    // grows. Example: liftTime 50, landTime 10 and liftSpeed 10 give e = 0.1 and a lift transition
    // of 36 percent, so at p 68 the foot is half way from landAngle to liftAngle.
    const float span = std::fabs(liftTime - landTime);
    // liftTime is tested first, so a percent past both times counts as lifting. Below both times
    // the foot is fully lifted.
    if (p >= liftTime) {
        const float e = ease(liftSpeed * 0.01f);
        const float t = transitionProgress(p, liftTime, span * (1.f - e));
        footAngle = (1.f - t) * landAngle + t * liftAngle;
    } else if (p >= landTime) {
        const float e = ease(landSpeed * 0.01f);
        const float t = transitionProgress(p, landTime, span * (1.f - e));
        footAngle = (1.f - t) * liftAngle + t * landAngle;
    } else {
        footAngle = liftAngle;
    }
    placeToe(segmentLengths.size() > 2 ? segmentLengths[2] : 0.f, footAngle);
}

void meshLegMotor::blendFootAngle()
{
    const float p = getCyclePercent();
    float aim = liftAngle;
    float rate = ease(liftSpeed * 0.01f);
    // The land angle is the aim only for p in [landTime, liftTime); everywhere else, including
    // before landTime, the aim is the lift angle. The step rate is the clamped speed fraction, for
    // example 0.2 for landSpeed 20.
    if (p < liftTime && p >= landTime) {
        aim = landAngle;
        rate = ease(landSpeed * 0.01f);
    }
    footAngle = lerpFloat(footAngle, aim, rate);
    placeToe(segmentLengths.size() > 2 ? segmentLengths[2] : 0.f, footAngle);
}

void meshLegMotor::placeFootOnGround()
{
    const float ground = smartGroundY;
    // The ankle is raised onto the ground before the toe is placed, so the toe is measured from
    // the corrected ankle.
    ikChainElement& ankle = chain[2];
    if (ankle.y < ground)
        ankle.y = ground;

    // Fraction of the perimeter travelled clockwise from the right-hand end
    // (for a circle and a positive speed: 0.25 bottom, 0.5 left, 0.75 top).
    // An ellipse of no size keeps the target at its centre: fraction 0.
    float c = 0.f;
    // Example: orbit.phase 0.5 and arcDistance 0 on a positive arcLength give c = 0.5 when
    // wrapArcDistance leaves that distance as it is.
    if (arcLength > 0.f)
        c = wrapArcDistance(orbit.phase * arcLength + arcDistance) / arcLength;

    float angle = 0.f;
    // In the middle half of the perimeter the foot holds one full angle. Outside it, e is the
    // distance to the nearer of 0.25 and 0.75. So c = 0 gives e = 0.25 and the full other angle,
    // and c = 0.125 or c = 0.875 gives half way. At exactly 0.25 or 0.75, e is 0 and both branches
    // agree.
    if (c > 0.25f && c < 0.75f) {
        angle = orbit.speed >= 0.f ? liftAngle : landAngle;
    } else {
        const float e = c < 0.25f ? 0.25f - c : c - 0.75f;
        float from = liftAngle;
        float to = landAngle;
        if (orbit.speed < 0.f)
            std::swap(from, to);
        angle = (1.f - 4.f * e) * from + 4.f * e * to;
    }

    // Only the foot's length is scaled, not the angle: smartFootScale 0.5 puts the toe half as far
    // from the ankle.
    const float length = segmentLengths.size() > 2 ? segmentLengths[2] : 0.f;
    placeToe(length * smartFootScale, angle);
    ikChainElement& toe = chain[3];
    // Raising the toe after placing it can shorten the foot and change its drawn angle from the
    // one computed above.
    if (toe.y < ground)
        toe.y = ground;
}

void meshLegMotor::placeToe(float length, float angleDegrees)
{
    if (chain.size() != 4)
        return;
    // At 0 degrees the toe lies `length` along +x from the ankle. z is copied from the ankle, so
    // the foot stays in the ankle's depth plane.
    const glm::vec2 foot = rotateVec2(glm::vec2(length, 0.f), degreesToRadians(angleDegrees));
    chain[3].x = chain[2].x + foot.x;
    chain[3].y = chain[2].y + foot.y;
    chain[3].z = chain[2].z;
}
