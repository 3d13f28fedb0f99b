/*
 * Checks the key-editing helpers on bezier channels: applying a math expression to keys, removing
 * keys and adding breakdown keys, moving a path motor's points into IK target or FK channels, and
 * tracking a cached bone into an IK target. Curves come from makeCurve and are sampled with
 * valueAtFrame, which converts a frame to curve time. Channel points are stored as a key followed
 * by two handles, so n keys give 3n - 2 points. A curve changed with setKeyValue is rebuilt with
 * rebuildFrameTable before it is sampled.
 */
#include "EngineCore/document/meshBoneKeys.h"

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshBoneCacheManager.h"
#include "EngineCore/motors/bone/meshBoneUtil_motors.h"
#include "EngineCore/motors/bone/meshPathMotor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Keys at the given frames with values frame / 2 (handles in between).
std::unique_ptr<bezierPathSplineInterpolator> makeCurve(const std::vector<float>& frames)
{
    // The constructor places the first key at frames.front() with half that frame as its value.
    auto curve = std::make_unique<bezierPathSplineInterpolator>(frames.front(), frames.front() / 2.f);
    // Odd-indexed keys get 3 added on top of frame / 2, so {0, 10, 20} gives values 0, 8 and 10
    // and the curve is not a straight line.
    for (size_t i = 1; i < frames.size(); ++i) curve->setKeyValue(frames[i], frames[i] / 2.f + (i % 2 ? 3.f : 0.f));
    curve->rebuildFrameTable();
    return curve;
}

float valueAtFrame(const bezierPathSplineInterpolator& curve, float frame)
{
    // getValueAt works in curve time, so the frame is scaled by the curve's dt.
    return curve.getValueAt(frame * curve.dt);
}

} // namespace

TEST(meshBoneKeys, ExpressionDoublesEveryKeyAndHandle)
{
    auto curve = makeCurve({0.f, 10.f, 20.f});
    const std::vector<glm::vec2> before = curve->getPoints();
    std::string errorText;
    // Not time-aware: the expression sees only each point's value x, keys and handles alike.
    ASSERT_TRUE(meshBoneUtil::applyExpression("x*2", curve.get(), 0.f, 20.f, false, errorText, 0.01f, 0.2f));
    // The expression changes values only; it adds and removes no points.
    ASSERT_EQ(curve->getPoints().size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        // Each point keeps its frame and only its value is doubled.
        EXPECT_FLOAT_EQ(curve->getPoints()[i].x, before[i].x);
        EXPECT_FLOAT_EQ(curve->getPoints()[i].y, 2.f * before[i].y);
    }
}

TEST(meshBoneKeys, TimeAwareExpressionFitsTheRangeAndKeepsKeysOutsideIt)
{
    // Keys at -10, 5, 30 and 40 with values -5, 5.5, 15 and 23; only the key at 5 lies inside the
    // range 0 to 24.
    auto curve = makeCurve({-10.f, 5.f, 30.f, 40.f});
    // The value at frame 40 is taken before the edit so the part of the curve outside the range
    // can be compared afterwards.
    const float before30 = valueAtFrame(*curve, 40.f);
    std::string errorText;
    ASSERT_TRUE(meshBoneUtil::applyExpression("t", curve.get(), 0.f, 24.f, true, errorText, 0.01f, 0.2f))
        << errorText;
    // Inside the range the refitted curve follows t to within 0.25 of a frame at each sample.
    for (float frame : {0.f, 6.f, 12.f, 24.f}) EXPECT_NEAR(valueAtFrame(*curve, frame), frame, 0.25f) << frame;
    // Keys outside the range survive: -10 before it and 30 after its end at 24.
    EXPECT_GE(curve->getKeyPointIndexAtFrame(-10.f), 0);
    EXPECT_GE(curve->getKeyPointIndexAtFrame(30.f), 0);
    // The old key at frame 5, inside the range, is replaced by the fit.
    EXPECT_LT(curve->getKeyPointIndexAtFrame(5.f), 0);
    EXPECT_FLOAT_EQ(valueAtFrame(*curve, 40.f), before30);
    // The untouched key at -10 keeps its value of -10 / 2.
    EXPECT_FLOAT_EQ(valueAtFrame(*curve, -10.f), -5.f);
    // The key-plus-two-handles layout is kept after the fit.
    EXPECT_EQ(curve->getPoints().size() % 3, 1u);
}

TEST(meshBoneKeys, FailedExpressionReturnsTheMessageAndLeavesTheChannel)
{
    // "x*" does not parse, and t is refused when the expression is not time-aware.
    for (const auto& [expression, timeAware] : {std::pair<const char*, bool>{"x*", false}, {"t*2", false}}) {
        auto curve = makeCurve({0.f, 10.f});
        const std::vector<glm::vec2> before = curve->getPoints();
        std::string errorText;
        EXPECT_FALSE(meshBoneUtil::applyExpression(expression, curve.get(), 0.f, 10.f, timeAware, errorText, 0.01f,
                                                   0.2f));
        EXPECT_FALSE(errorText.empty()) << expression;
        // A failed expression leaves every point as it was, keys and handles both.
        EXPECT_EQ(curve->getPoints(), before) << expression;
    }
}

TEST(meshBoneKeys, NonFiniteExpressionResultsAreRefusedAndLeaveTheChannel)
{
    // 1/x is infinite only at the key valued 0 (frame 0): the walk must stop there too.
    for (const char* expression : {"x/0", "nan", "-huge", "1/x", "sqrt(-1)"}) {
        for (bool timeAware : {false, true}) {
            auto curve = makeCurve({0.f, 10.f, 20.f});
            const std::vector<glm::vec2> before = curve->getPoints();
            std::string errorText;
            EXPECT_FALSE(meshBoneUtil::applyExpression(expression, curve.get(), 0.f, 20.f, timeAware, errorText,
                                                       0.01f, 0.2f))
                << expression << " " << timeAware;
            // Every non-finite case gives the same exact message, in both modes.
            EXPECT_EQ(errorText, "not a finite number") << expression;
            // The channel is left unchanged even when only one key in the walk gives a non-finite
            // result.
            EXPECT_EQ(curve->getPoints(), before) << expression << " " << timeAware;
        }
    }
}

TEST(meshBoneKeys, RemovingKeysOverTheWholeRangeLeavesOneKeyAndBreakdownAddsOne)
{
    std::unique_ptr<meshBonesMotor> motor = meshBoneUtil::createBoneMotorByType("meshFKMotor");
    // The channel's keys are at 0, 5 and 10 with values 0, 5.5 and 5.
    motor->setInterpolator("angle", makeCurve({0.f, 5.f, 10.f}));
    // The range 0 to 10.9 covers all three keys, yet one key is left behind and the channel stays
    // usable.
    meshBoneUtil::removeKeysInRange(motor.get(), 0.f, 10.9f);
    auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator("angle"));
    // The motor owns the curve; the pointer is valid for as long as the motor holds the channel.
    EXPECT_EQ(curve->getKeyCount(), 1);
    // The curve is rebuilt before sampling; without rebuildFrameTable, midValue would not see the
    // new key.
    curve->setKeyValue(20.f, 8.f);
    curve->rebuildFrameTable();
    const float midValue = valueAtFrame(*curve, 15.f);
    // The breakdown key is placed at frame 15, between the remaining key and the new one at 20.
    meshBoneUtil::breakDownKeys(motor.get(), 15.f);
    EXPECT_EQ(curve->getKeyCount(), 3);
    // The curve's value at frame 15 is kept to within 1e-3, so only a key is added and the shape
    // stays the same.
    EXPECT_NEAR(valueAtFrame(*curve, 15.f), midValue, 1e-3f);
}

TEST(meshBoneKeys, TargetTransferMakesEveryPathKeyAKey)
{
    std::unique_ptr<meshBonesMotor> motor = meshBoneUtil::createBoneMotorByType("meshIKMotor");
    ASSERT_NE(motor, nullptr);
    for (const char* channel : {"targetX", "targetY"})
        motor->setInterpolator(channel, std::make_unique<bezierPathSplineInterpolator>(0.f, 0.f));
    meshPathMotor path;
    // Seven path points, frames 0 to 6, at (frame, 2 * frame).
    for (int frame = 0; frame <= 6; ++frame) path.setPathPoint(frame, glm::vec2(float(frame), 2.f * float(frame)));
    // The offset (1, 0) is added to positions and the last argument shifts frames by 2.
    meshBoneUtil::transferPathToIKTarget(&path, glm::vec2(1.f, 0.f), motor.get(), 2);
    auto* x = dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator("targetX"));
    auto* y = dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator("targetY"));
    // Keys at path frames 0, 3 and 6, the points between them handles.
    EXPECT_EQ(x->getKeyCount(), 3);
    // Path frame 3 lands on frame 5 and becomes a key there.
    EXPECT_GE(x->getKeyPointIndexAtFrame(5.f), 0);
    // Three keys give 3 * 3 - 2 = 7 points, the path points between keys becoming handles.
    EXPECT_EQ(y->getPoints().size(), 7u);
    // At frame 5 (path frame 3) x is 3 + 1 = 4.
    EXPECT_FLOAT_EQ(valueAtFrame(*x, 5.f), 4.f);
    // At frame 8 (path frame 6) y is 2 * 6 = 12, as the y offset is 0.
    EXPECT_FLOAT_EQ(valueAtFrame(*y, 8.f), 12.f);

    // A point count that is a multiple of three still ends on a key.
    path.getPathPoints().erase(6);
    // Six points remain (frames 0 to 5), with no offset or shift.
    meshBoneUtil::transferPathToIKTarget(&path, glm::vec2(0.f), motor.get(), 0);
    EXPECT_EQ(x->getKeyCount(), 3);
    EXPECT_EQ(x->getPoints().size(), 7u);
    // The last path point, at frame 5, still becomes the final key.
    EXPECT_FLOAT_EQ(x->getPoints().back().x, 5.f);

    // A motor of another class is left alone.
    std::unique_ptr<meshBonesMotor> fk = meshBoneUtil::createBoneMotorByType("meshFKMotor");
    meshBoneUtil::transferPathToIKTarget(&path, glm::vec2(0.f), fk.get(), 0);
    // The FK motor gains no target channel from the transfer.
    EXPECT_EQ(fk->getInterpolator("targetX"), nullptr);
}

TEST(meshBoneKeys, PathTurningPastAHalfCircleGivesAnUnwrappedAngleInsideItsRange)
{
    auto bone = std::make_unique<meshBone>("b", glm::vec4(0.f, 0.f, 0.f, 1.f), glm::vec4(1.f, 0.f, 0.f, 1.f));
    bone->computeRestParentTransforms();
    bone->resetToWorldRestPts();
    std::unique_ptr<meshBonesMotor> motor = meshBoneUtil::createBoneMotorByType("meshFKMotor");
    // The FK motor drives the single bone, which lies along +x from the origin.
    motor->addBones({bone.get()});
    for (const char* channel : {"angle", "posX", "posY"})
        motor->setInterpolator(channel, std::make_unique<bezierPathSplineInterpolator>(0.f, 0.f));
    // Three quarters of a circle, counter-clockwise, over frames 10 to 40.
    meshPathMotor path;
    for (int frame = 10; frame <= 40; ++frame) {
        // a runs from 0 to 4.712389 radians over frames 10 to 40.
        const float a = 4.712389f * float(frame - 10) / 30.f;
        path.setPathPoint(frame, glm::vec2(10.f * std::cos(a), 10.f * std::sin(a)));
    }
    // The channels are filled from the path's points over its own frame range, frames 10 to 40.
    meshBoneUtil::transferPathToFKMotor(&path, true, true, glm::vec2(0.f), motor.get(), nullptr, 0, 0.f, nullptr);
    auto* angle = dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator("angle"));
    // Every key and handle, not just the keys, stays inside the path's frames 10 to 40.
    for (const glm::vec2& point : angle->getPoints()) {
        EXPECT_GE(point.x, 10.f);
        EXPECT_LE(point.x, 40.f);
    }
    float previous = -1e9f;
    // The angle rises at each sample and never jumps back.
    for (int frame = 12; frame <= 38; frame += 2) {
        const float value = valueAtFrame(*angle, float(frame));
        EXPECT_GT(value, previous) << frame;
        previous = value;
    }
    // The angle goes past 200, so it was not wrapped back into a half-circle range.
    EXPECT_GT(previous, 200.f);
    auto* posY = dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator("posY"));
    // Frame 20 is a third of the way, so a = 4.712389 / 3 and y = 10 * sin(a); that is 10, within
    // 0.3.
    EXPECT_NEAR(valueAtFrame(*posY, 20.f), 10.f * std::sin(4.712389f / 3.f), 0.3f);
}

TEST(meshBoneKeys, TrackingInBoneSpacePutsTheTargetAlongTheBone)
{
    // A vertical bone from (2, 1) to (2, 5), four units long.
    auto bone = std::make_unique<meshBone>("b", glm::vec4(2.f, 1.f, 0.f, 1.f), glm::vec4(2.f, 5.f, 0.f, 1.f));
    bone->computeRestParentTransforms();
    bone->resetToWorldRestPts();
    meshBoneCacheManager cache;
    cache.init(0, 4);
    const meshBoneMap map{{"b", bone.get()}};
    // Every frame from 0 to 4 must be cached before tracking reads the bone's pose from the cache.
    for (int frame = 0; frame <= 4; ++frame) ASSERT_TRUE(cache.makeCacheAtTime(frame, map));
    std::unique_ptr<meshBonesMotor> motor = meshBoneUtil::createBoneMotorByType("meshIKMotor");
    for (const char* channel : {"targetX", "targetY"})
        motor->setInterpolator(channel, std::make_unique<bezierPathSplineInterpolator>(0.f, 0.f));
    // The final true selects tracking in bone space; the test expects both targets to be 2 at
    // frame 2.
    meshBoneUtil::trackBoneWithMotor(motor.get(), bone.get(), &cache, 0, 4, 1.f, 0.f, true);
    auto* x = dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator("targetX"));
    auto* y = dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator("targetY"));
    EXPECT_NEAR(valueAtFrame(*x, 2.f), 2.f, 1e-4f);
    EXPECT_NEAR(valueAtFrame(*y, 2.f), 2.f, 1e-4f);
}
