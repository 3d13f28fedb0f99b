/*
 * Tests key navigation: gathering the frames that hold keys across motors, jumping from a frame to
 * a neighbouring key, narrowing by edit mode and selection, finding motors and channels keyed at a
 * frame, and selecting a motor's bones. The helpers build a bone motor holding only its angle
 * curve and a deform motor on a test lattice's region, so the results depend only on the keys each
 * test sets.
 */
#include "EngineCore/document/keyNavigation.h"

#include "tests/EngineCore/document/keyRows.h"
#include "tests/EngineCore/motors/deform/latticeTestRig.h"

#include <gtest/gtest.h>

using namespace EngineAppUtilities;
using namespace keyrows;

namespace {

// Mode values passed to the navigation calls; in these tests only boneMode and regionMode make the
// calls look at the selection.
constexpr int boneMode = 100;
constexpr int regionMode = 102;
constexpr int otherMode = 103;

// A bone motor holding only an "angle" curve with the keys.
meshBonesMotor* addAngleOnlyMotor(int bone, const std::vector<float>& keys)
{
    // addMotor also gives the motor scale, posX and posY channels; removing them keeps their keys
    // out of the frame lists.
    meshBonesMotor* motor = addMotor(bone, keys);
    for (const char* name : {"scale", "posX", "posY"}) motor->removeInterpolator(name);
    return motor;
}

// A deform motor (no setters, so its channels are its interpolators) on the
// lattice's region, put into a new deform manager of the state.
meshDeformMotor* addDeformMotor(latticetest::lattice& l, std::unique_ptr<basicInterpolator> channel)
{
    // A deform manager is created only when the state has none, so a second call in the same test
    // adds to the same manager.
    if (!getDeformMotorManager()) setDeformMotorManager(new meshDeformMotorManager());
    auto motor = std::make_unique<meshDeformMotor>();
    motor->setName("mesh_motor_1");
    motor->setRegion(l.region());
    motor->setInterpolator("steps", std::move(channel));
    return getDeformMotorManager()->addMotor(std::move(motor));
}

} // namespace

TEST(keyNavigation, CurveKeyFramesRoundHalvesAwayFromZeroAndSteppedKeysCountAsTheyAre)
{
    interpolatorManager motor;
    auto curve = std::make_unique<bezierPathSplineInterpolator>(-0.5f, 0.f);
    // Curve keys at -0.5, 4.5, 9.49 and 9.5 give -1, 5, 9 and 10, halves rounding away from zero.
    // Together with the stepped keys 7 and 9 the list is sorted and holds 9 once, and the cleared
    // curve adds nothing.
    for (float frame : {4.5f, 9.49f, 9.5f}) curve->setKeyValue(frame, 1.f);
    motor.setInterpolator("curve", std::move(curve));
    motor.setInterpolator("steps", trackWithKeys({7, 9}));
    auto empty = std::make_unique<bezierPathSplineInterpolator>(0.f, 0.f);
    empty->clearPoints();
    motor.setInterpolator("empty", std::move(empty));
    EXPECT_EQ(collectKeyFrames({&motor}), (std::vector<int>{-1, 5, 7, 9, 10}));
}

TEST(keyNavigation, EmptyCurveHasNoKeys)
{
    interpolatorManager motor;
    auto empty = std::make_unique<bezierPathSplineInterpolator>(3.f, 0.f);
    empty->clearPoints();
    EXPECT_EQ(empty->getKeyCount(), 0);
    motor.setInterpolator("empty", std::move(empty));
    EXPECT_TRUE(collectKeyFrames({&motor}).empty());
}

struct jumpCase {
    int from;
    bool forward;
    int to;
};

class jumpBetweenKeys : public ::testing::TestWithParam<jumpCase> {};

TEST_P(jumpBetweenKeys, GoesToTheNearestKeyThatWayOrStays)
{
    freshState(1);
    addAngleOnlyMotor(0, {0, 10, 20});
    // With keys at 0, 10 and 20, a jump goes to the next key that way; past the last key forward,
    // or before the first key backward, the frame comes back as given.
    const jumpCase& c = GetParam();
    EXPECT_EQ(findAdjacentKeyFrame(c.from, c.forward, otherMode), c.to);
}

INSTANTIATE_TEST_SUITE_P(keyNavigation, jumpBetweenKeys,
                         ::testing::Values(jumpCase{0, true, 10}, jumpCase{5, true, 10}, jumpCase{5, false, 0},
                                           jumpCase{10, false, 0}, jumpCase{0, false, 0}, jumpCase{20, true, 20},
                                           jumpCase{20, false, 10}, jumpCase{25, true, 25},
                                           // Outside the keys, the nearest key that way.
                                           jumpCase{-5, true, 0}, jumpCase{25, false, 20},
                                           jumpCase{-5, false, -5}));

TEST(keyNavigation, LoneKeyIsTheAnswerEitherWayAndNoKeysKeepTheFrame)
{
    freshState(1);
    // With no keys the frame comes back unchanged; with a lone key at 8, every start and either
    // direction gives 8, even 30 going forward, unlike the several-key case where 25 forward stays
    // 25.
    EXPECT_EQ(findAdjacentKeyFrame(12, true, otherMode), 12);
    addAngleOnlyMotor(0, {8});
    for (int from : {0, 8, 30}) {
        EXPECT_EQ(findAdjacentKeyFrame(from, true, otherMode), 8) << from;
        EXPECT_EQ(findAdjacentKeyFrame(from, false, otherMode), 8) << from;
    }
}

TEST(keyNavigation, BoneAndRegionModesCountOnlyTheSelectedMotorsKeys)
{
    freshState(2);
    latticetest::lattice l(3, 3);
    meshBonesMotor* selected = addAngleOnlyMotor(0, {4, 6});
    addAngleOnlyMotor(1, {5});
    addDeformMotor(l, trackWithKeys({7}));

    // Without a selected motor, bone mode counts every motor's keys, including the deform motor's
    // 7. Once a bone motor is selected only its 4 and 6 count in bone mode; region mode ignores
    // that and narrows only once a region is selected, to the deform motor's 7, while the other
    // mode counts all keys throughout.
    EXPECT_EQ(collectAllKeyFrames(boneMode), (std::vector<int>{4, 5, 6, 7}));
    setSelectedBoneMotor(selected);
    EXPECT_EQ(collectAllKeyFrames(boneMode), (std::vector<int>{4, 6}));
    EXPECT_EQ(collectAllKeyFrames(regionMode), (std::vector<int>{4, 5, 6, 7}));
    getSelectedRegions().push_back(l.region());
    EXPECT_EQ(collectAllKeyFrames(regionMode), (std::vector<int>{7}));
    EXPECT_EQ(collectAllKeyFrames(otherMode), (std::vector<int>{4, 5, 6, 7}));
    // The deform motor refers to the local lattice's region, so the state is reset before the
    // lattice goes out of scope.
    resetDocumentState();
}

TEST(keyNavigation, MotorsWithKeysAtAFrameIncludeADeformMotorKeyedOnlyOnAStep)
{
    freshState(2);
    latticetest::lattice l(3, 3);
    meshBonesMotor* bone = addMotor(0, {0, 12});
    meshDeformMotor* deform = addDeformMotor(l, trackWithKeys({30}));

    // The deform motor's only key, a stepped one at 30, is enough for it to be found there; at 12
    // only the bone motor's curve key matches.
    std::pair<std::vector<meshBonesMotor*>, std::vector<meshDeformMotor*>> found = findMotorsWithKeysAt(30);
    EXPECT_TRUE(found.first.empty());
    EXPECT_EQ(found.second, std::vector<meshDeformMotor*>{deform});

    found = findMotorsWithKeysAt(12);
    EXPECT_EQ(found.first, std::vector<meshBonesMotor*>{bone});
    EXPECT_TRUE(found.second.empty());

    // Each entry pairs a motor with the names of its channels keyed at the frame.
    const auto channels = collectChannelsWithKeyAt({bone}, 0);
    ASSERT_EQ(channels.size(), 1u);
    // Every channel keyed at the install frame, in the motor's channel order.
    EXPECT_EQ(channels[0].second, bone->getInterpolatorNames());
    resetDocumentState();
}

TEST(keyNavigation, SelectingTheFirstBoneOfAMotorHappensOnlyInBoneMode)
{
    freshState(3);
    meshBonesMotor* motor = addMotor(2, {0});
    meshBone* other = getBoneComposition()->getAllBones()[0];
    getSelectedBones() = {other};

    // A refused call, for the wrong mode or an unknown motor name, leaves the earlier selection of
    // bone 0 in place; in bone mode the selection becomes the motor's bones.
    EXPECT_FALSE(selectFirstBoneOfMotor(motor->getName(), regionMode));
    EXPECT_EQ(getSelectedBones(), std::vector<meshBone*>{other});
    EXPECT_FALSE(selectFirstBoneOfMotor("noSuchMotor", boneMode));
    EXPECT_EQ(getSelectedBones(), std::vector<meshBone*>{other});
    EXPECT_TRUE(selectFirstBoneOfMotor(motor->getName(), boneMode));
    EXPECT_EQ(getSelectedBones(), motor->getBones());
}
