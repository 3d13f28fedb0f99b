/*
 * Tests pose captures, animation data captures and their two managers against a small hand-built
 * rig. Pose captures record each bone's world start and end points, keyed by bone tag id. Data
 * captures keep one pose per frame number, are filled either from JSON or from a bone cache, and
 * are then sampled by normalised time. Most tests round-trip through saveNode and loadNode and
 * check both the key order of the written JSON and how wrong or missing values are read.
 */
#include "EngineCore/mesh/meshAnimDataCapture.h"
#include "EngineCore/mesh/meshAnimPoseCapture.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshBoneCacheManager.h"
#include "tests/support/jsonTestSupport.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

namespace {

glm::vec4 pt(float x, float y) { return glm::vec4(x, y, 0.f, 1.f); }

using vxtest::loadNode;
using vxtest::memberText;
using vxtest::saveNode;

// root (id 1) -> a (id 2) -> b (id 3), plus a side bone c (id 4) under root.
struct chainRig {
    // The root is held by value, so the destructor below deletes only the heap children and never
    // the root itself.
    meshBone root{"root", pt(0, 0), pt(10, 0)};
    meshBone* a;
    meshBone* b;
    meshBone* c;
    chainRig()
    {
        root.setTagId(1);
        // Each child is built with its parent's rest world matrix, so its rest transform is
        // relative to where the parent ends.
        a = new meshBone("a", pt(10, 0), pt(20, 0), root.getRestWorldMat());
        root.addChild(a);
        a->setTagId(2);
        b = new meshBone("b", pt(20, 0), pt(30, 0), a->getRestWorldMat());
        a->addChild(b);
        b->setTagId(3);
        c = new meshBone("c", pt(0, 0), pt(0, 10), root.getRestWorldMat());
        root.addChild(c);
        c->setTagId(4);
    }
    ~chainRig() { root.deleteChildren(); }
};

// A capture of bone id 7 over frames 10..18 whose start x is the frame number
// and whose end is start + (1, 2).
meshAnimDataCapture frameNumberedCapture()
{
    meshAnimDataCapture cap("walk");
    std::string json = "{\"node\":{\"name\":\"walk\",\"capture_data\":{";
    // Frames are written from 18 down to 10, so the tests can show that reading sorts them by
    // frame number.
    for (int f = 18; f >= 10; --f) {  // written out of order on purpose
        const std::string x = std::to_string(f);
        json += "\"" + x + "\":{\"bone_data\":{\"7\":{\"start_point\":[" + x + ",0],\"end_point\":[" +
                std::to_string(f + 1) + ",2]}}}";
        // A comma follows every frame except the last one written, which is frame 10.
        json += f > 10 ? "," : "";
    }
    json += "}}}";
    loadNode(json, cap);
    return cap;
}

} // namespace

TEST(meshAnimPoseCapture, CapturesEveryBoneAndRoundTrips)
{
    chainRig rig;
    // Moving only the root lets the test check that id 1 stores exactly these two points, dropping
    // z and w.
    rig.root.setWorldStartPt(pt(1, 2));
    rig.root.setWorldEndPt(pt(3, 4));
    meshAnimPoseCapture pose("pose_0", "pose_0.png");
    pose.captureBones(&rig.root);
    ASSERT_EQ(pose.getBoneData().size(), 4u);
    EXPECT_EQ(pose.getBoneData().at(1).start_pt, glm::vec2(1, 2));
    EXPECT_EQ(pose.getBoneData().at(1).end_pt, glm::vec2(3, 4));

    meshAnimPoseCaptureManager manager;
    manager.addCapture(pose);
    const std::string text = saveNode(manager);
    // Members are expected in the order name, type, img_filename, bone_data, and bone ids in
    // ascending order starting at 1.
    EXPECT_NE(memberText(text).find("{\"name\":\"pose_0\",\"type\":\"meshAnimPoseCapture\",\"img_filename\":"
                                    "\"pose_0.png\",\"bone_data\":{\"1\":{\"start_point\":[1.0,2.0],"
                                    "\"end_point\":[3.0,4.0]},\"2\":"),
              std::string::npos);
    meshAnimPoseCaptureManager back;
    loadNode(text, back);
    ASSERT_EQ(back.getCaptures().size(), 1u);
    EXPECT_EQ(back.getCaptures()[0].getName(), "pose_0");
    EXPECT_EQ(back.getCaptures()[0].getImageFileName(), "pose_0.png");
    EXPECT_EQ(back.getCaptures()[0].getBoneData().size(), 4u);
    // All four saved ids resolve back to bones of the same rig, because the tag ids did not
    // change.
    EXPECT_EQ(back.getCaptures()[0].getCapturedBones(&rig.root).size(), 4u);
}

TEST(meshAnimPoseCapture, NonNumericBoneKeyIsIdZeroAndUnknownIdsAreSkipped)
{
    chainRig rig;
    meshAnimPoseCapture pose;
    loadNode("{\"node\":{\"name\":\"p\",\"img_filename\":\"\",\"bone_data\":{\"abc\":{\"start_point\":[1,1],"
             "\"end_point\":[2,2]},\"3\":{\"end_point\":[5,5]},\"99\":{}}}}",
             pose);
    // The key "abc" is not a number, so it is read as id 0; bone "3" gets (0,0) for its missing
    // start point.
    ASSERT_EQ(pose.getBoneData().count(0), 1u);
    EXPECT_EQ(pose.getBoneData().at(0).end_pt, glm::vec2(2, 2));
    EXPECT_EQ(pose.getBoneData().at(3).start_pt, glm::vec2(0, 0));
    const auto bones = pose.getCapturedBones(&rig.root);
    ASSERT_EQ(bones.size(), 1u);  // ids 0 and 99 name no bone
    EXPECT_EQ(bones[0], rig.b);
}

// The manager proposes the lowest free numbered suffix. With pose_0 and pose_2 taken it returns
// pose_1, and with anim_0, anim_1 and anim_3 taken it returns anim_2.
TEST(meshAnimCaptureManagers, NewNamesFillTheFirstGap)
{
    meshAnimPoseCaptureManager poses;
    EXPECT_EQ(poses.makeNewCaptureName(), "pose_0");
    poses.addCapture(meshAnimPoseCapture("pose_0", ""));
    poses.addCapture(meshAnimPoseCapture("pose_2", ""));
    EXPECT_EQ(poses.makeNewCaptureName(), "pose_1");

    meshAnimCaptureManager anims;
    EXPECT_EQ(anims.makeNewCaptureName(), "anim_0");
    anims.addCapture(meshAnimDataCapture("anim_0"));
    anims.addCapture(meshAnimDataCapture("anim_1"));
    anims.addCapture(meshAnimDataCapture("anim_3"));
    EXPECT_EQ(anims.makeNewCaptureName(), "anim_2");
}

TEST(meshAnimCaptureManagers, AddRefusesTakenNamesAndRemoveTakesEveryCopy)
{
    meshAnimCaptureManager manager;
    manager.addCapture(meshAnimDataCapture("a"));
    // A second capture with a name already held is refused, so the count stays at 1.
    manager.addCapture(meshAnimDataCapture("a"));
    EXPECT_EQ(manager.getCaptures().size(), 1u);

    // a file may hold two captures of one name; removal takes both
    loadNode("{\"node\":{\"anim_captures\":[{\"name\":\"x\"},{\"name\":\"y\"},{\"name\":\"x\"}]}}", manager);
    // Loading replaces the earlier capture "a" and keeps duplicate names exactly as the file lists
    // them.
    EXPECT_EQ(manager.getCaptureNames(), (std::vector<std::string>{"x", "y", "x"}));
    manager.removeCapture("nothing");
    EXPECT_EQ(manager.getCaptures().size(), 3u);
    manager.removeCapture("x");
    EXPECT_EQ(manager.getCaptureNames(), (std::vector<std::string>{"y"}));
    EXPECT_EQ(manager.findCapture("x"), nullptr);
    EXPECT_NE(manager.findCapture("y"), nullptr);

    // A node with no anim_captures member leaves the current captures untouched.
    loadNode("{\"node\":{}}", manager);
    EXPECT_EQ(manager.getCaptures().size(), 1u);
}

TEST(meshAnimDataCapture, SamplesFramesTenToEighteenByNormalisedTime)
{
    meshAnimDataCapture cap = frameNumberedCapture();
    chainRig rig;
    cap.computeFrameRange(&rig.root);
    EXPECT_EQ(cap.getFirstFrame(), 10);
    EXPECT_EQ(cap.getLastFrame(), 18);

    struct sampleCase {
        float t;
        float startX;
    };
    // The expected start x fits 10 + 8 × the fractional part of t over frames 10..18. For example,
    // 0.3125 × 8 = 2.5 gives 12.5, halfway between frames 12 and 13. t = 1 and t = 1.5 wrap to 10
    // and 14.
    const sampleCase cases[] = {{0.f, 10.f}, {1.f, 10.f}, {0.5f, 14.f}, {0.3125f, 12.5f}, {1.5f, 14.f}};
    for (const auto& c : cases) {
        const boneCaptureData r = cap.sampleBone(7, c.t);
        EXPECT_FLOAT_EQ(r.start_pt.x, c.startX) << "t = " << c.t;
        EXPECT_FLOAT_EQ(r.end_pt.x, c.startX + 1.f) << "t = " << c.t;
        EXPECT_FLOAT_EQ(r.end_pt.y, 2.f) << "t = " << c.t;
    }
}

TEST(meshAnimDataCapture, ReadingAMissingBoneOrFrameAddsNothing)
{
    meshAnimDataCapture cap = frameNumberedCapture();
    chainRig rig;
    cap.computeFrameRange(&rig.root);
    // Sampling an id that no frame holds returns zeros and must not add an entry for it to any
    // frame.
    const boneCaptureData r = cap.sampleBone(42, 0.25f);
    EXPECT_EQ(r.start_pt, glm::vec2(0, 0));
    EXPECT_EQ(r.end_pt, glm::vec2(0, 0));
    EXPECT_EQ(cap.getCaptureData().size(), 9u);
    for (const auto& frame : cap.getCaptureData()) {
        EXPECT_EQ(frame.second.getBoneData().size(), 1u) << frame.first;
    }
    // the saved capture holds no empty bone entries either
    const std::string text = saveNode(cap);
    EXPECT_EQ(text.find("\"42\""), std::string::npos);
}

TEST(meshAnimDataCapture, AverageMidpointIsTheMeanOfTheSamples)
{
    meshAnimDataCapture cap("still");
    meshAnimPoseCapture pose;
    pose.setBoneData(5, glm::vec2(2, 4), glm::vec2(4, 8));  // midpoint (3, 6)
    loadNode("{\"node\":{\"name\":\"still\",\"capture_data\":{\"0\":{\"bone_data\":{\"5\":{\"start_point\":[2,4],"
             "\"end_point\":[4,8]}}},\"1\":{\"bone_data\":{\"5\":{\"start_point\":[2,4],\"end_point\":[4,8]}}}}}}",
             cap);
    chainRig rig;
    cap.computeFrameRange(&rig.root);
    // Both frames give bone 5 the midpoint ((2+4)/2, (4+8)/2) = (3, 6), so their mean is also (3,
    // 6).
    const glm::vec2 m = cap.averageBoneMidpoint(5);
    EXPECT_NEAR(m.x, 3.f, 1e-5f);
    EXPECT_NEAR(m.y, 6.f, 1e-5f);
}

TEST(meshAnimDataCapture, FrameRangeAndChainFromTheEarliestFrame)
{
    chainRig rig;
    meshAnimDataCapture empty("none");
    // A capture with no frames has no range, so computeFrameRange returns false.
    EXPECT_FALSE(empty.computeFrameRange(&rig.root));

    meshBoneCacheManager cache;
    cache.init(0, 10);
    meshBoneMap bones{{"root", &rig.root}, {"a", rig.a}, {"b", rig.b}, {"c", rig.c}};
    rig.b->setWorldStartPt(pt(20, 0));
    rig.b->setWorldEndPt(pt(30, 0));
    ASSERT_TRUE(cache.makeCacheAtTime(4, bones));
    // Only b's end y changes between cached frames 4 and 5, from 0 to 6.
    rig.b->setWorldEndPt(pt(30, 6));
    ASSERT_TRUE(cache.makeCacheAtTime(5, bones));

    meshAnimDataCapture cap("tail");
    // given child first; the chain comes back parent first
    cap.captureFrameRange(cache, {rig.b, rig.a}, 4, 5);
    cap.captureFrameRange(cache, {rig.b}, 6, 5);  // nothing for last < first
    EXPECT_EQ(cap.getCaptureData().size(), 2u);
    // The first frame holds two bones because both b and a were captured at frame 4.
    EXPECT_EQ(cap.getFirstFrameBoneCount(), 2);
    ASSERT_TRUE(cap.computeFrameRange(&rig.root));
    EXPECT_EQ(cap.getFirstFrame(), 4);
    EXPECT_EQ(cap.getLastFrame(), 5);
    EXPECT_EQ(cap.getBoneChain(), (std::vector<meshBone*>{rig.a, rig.b}));
    // Bone id 3 is b. Halfway between frame 4 (end (30,0)) and frame 5 (end (30,6)), its end is
    // (30,3).
    EXPECT_EQ(cap.sampleBone(3, 0.5f).end_pt, glm::vec2(30, 3));

    // a frame outside the cache reads as zeros
    cap.captureFrame(cache, {rig.b}, 9);
    EXPECT_EQ(cap.getCaptureData().at(9).getBoneData().at(3).end_pt, glm::vec2(0, 0));

    // two separate branches are not a chain
    meshAnimDataCapture split("split");
    // a and c both hang directly under root, so no single parent-to-child chain links them.
    split.captureFrame(cache, {rig.a, rig.c}, 4);
    vxtest::StdoutCapture out;
    EXPECT_FALSE(split.computeFrameRange(&rig.root));
    EXPECT_TRUE(out.contains("meshBonesMotor::addBones() - ERROR! Not child of sequence!"));
}

TEST(meshAnimDataCapture, RoundTripKeepsFramesSortedAndCopiesDropTheChain)
{
    meshAnimDataCapture cap = frameNumberedCapture();
    // Although frame 18 was written first, the lowest frame number comes first.
    ASSERT_EQ(cap.getCaptureData().begin()->first, 10);
    const std::string text = saveNode(cap);
    EXPECT_NE(memberText(text).find("{\"name\":\"walk\",\"type\":\"meshAnimDataCapture\",\"capture_data\":{\"10\":"
                                    "{\"name\":\"\",\"type\":\"meshAnimPoseCapture\",\"img_filename\":\"\","
                                    "\"bone_data\":{\"7\":"),
              std::string::npos);
    meshAnimDataCapture back;
    loadNode(text, back);
    EXPECT_EQ(back.getName(), "walk");
    ASSERT_EQ(back.getCaptureData().size(), 9u);
    EXPECT_EQ(back.getCaptureData().rbegin()->first, 18);

    meshBoneCacheManager noCache;
    // With an empty cache and no bones, captureFrame still adds frame 30, which is the tenth
    // frame.
    cap.captureFrame(noCache, {}, 30);
    meshAnimDataCapture copy(cap);
    EXPECT_EQ(copy.getCaptureData().size(), 10u);
    EXPECT_TRUE(copy.getBoneChain().empty());
}

TEST(meshAnimDataCapture, WrongKindsAreTreatedAsAbsent)
{
    meshAnimCaptureManager manager;
    manager.addCapture(meshAnimDataCapture("keep"));
    vxtest::StdoutCapture out;
    // An object where an array is expected prints an error but leaves "keep" in place.
    loadNode("{\"node\":{\"anim_captures\":{}}}", manager);
    EXPECT_EQ(manager.getCaptureNames(), (std::vector<std::string>{"keep"}));
    loadNode("{\"node\":{\"anim_captures\":[{\"name\":\"n\",\"capture_data\":[1]},"
             "{\"name\":\"m\",\"capture_data\":{\"3\":{\"bone_data\":5}}}]}}",
             manager);
    ASSERT_EQ(manager.getCaptures().size(), 2u);
    EXPECT_TRUE(manager.getCaptures()[0].getCaptureData().empty());
    // A bone_data that is a number still creates frame 3, but with no bone entries.
    EXPECT_TRUE(manager.getCaptures()[1].getCaptureData().at(3).getBoneData().empty());
    EXPECT_TRUE(out.contains("capture_data is not an object"));
    EXPECT_TRUE(out.contains("bone_data is not an object"));
}
