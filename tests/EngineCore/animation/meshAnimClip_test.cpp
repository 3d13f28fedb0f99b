/*
 * Checks the anim-clip and anchor-point holders in their JSON form, as written by saveNode and
 * read back by loadNode. It also covers what a read keeps, replaces or warns about when a list is
 * missing or malformed, or an entry is incomplete. Clip frame ranges are checked to be bounded by
 * meshAnimClip::kMaxFrames both in the constructor and on read, and clips read in one call are
 * checked to share one frame allowance. Warnings go to standard output, where StdoutCapture
 * collects them.
 */
#include "EngineCore/animation/anchorPoint.h"
#include "EngineCore/animation/meshAnimClip.h"
#include "tests/support/jsonTestSupport.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

using vxtest::loadNode;
using vxtest::memberText;
using vxtest::saveNode;

TEST(meshAnimClipHolder, ClipsAreSavedInListOrderWithNegativeTimesKept)
{
    meshAnimClipHolder holder;
    holder.clips.emplace_back("walk", -12, 40);
    holder.clips.emplace_back("run", 0, 24);
    // Clips are written in list order, each with a node name, a type and both times; the start of
    // -12 is written as is.
    const std::string text = saveNode(holder);
    EXPECT_EQ(memberText(text),
              "{\"name\":\"Anim Clips\",\"type\":\"meshAnimClipHolder\",\"anim_clips\":["
              "{\"name\":\"walk\",\"type\":\"meshAnimClip\",\"start_time\":-12,\"end_time\":40},"
              "{\"name\":\"run\",\"type\":\"meshAnimClip\",\"start_time\":0,\"end_time\":24}]}");

    meshAnimClipHolder back;
    loadNode(text, back);
    ASSERT_EQ(back.clips.size(), 2u);
    EXPECT_EQ(back.clips[0].name, "walk");
    EXPECT_EQ(back.clips[0].start_time, -12);
    EXPECT_EQ(back.clips[0].end_time, 40);
    EXPECT_EQ(back.clips[1].name, "run");
}

TEST(meshAnimClipHolder, MissingListKeepsClipsAndEmptyListClearsThem)
{
    meshAnimClipHolder holder;
    holder.clips.emplace_back("default", 0, 280);

    // A node without anim_clips leaves the existing clips in place.
    loadNode("{\"node\":{\"name\":\"Anim Clips\"}}", holder);
    ASSERT_EQ(holder.clips.size(), 1u);
    EXPECT_EQ(holder.clips[0].name, "default");

    {
        vxtest::StdoutCapture out;
        // A value that is not an array prints a message and also leaves the clips alone; only an
        // empty array clears them.
        loadNode("{\"node\":{\"anim_clips\":7}}", holder);
        EXPECT_TRUE(out.contains("anim_clips is not an array"));
    }
    EXPECT_EQ(holder.clips.size(), 1u);

    loadNode("{\"node\":{\"anim_clips\":[]}}", holder);
    EXPECT_TRUE(holder.clips.empty());
}

TEST(meshAnimClipHolder, DuplicateNamesAndMissingMembersAreKept)
{
    meshAnimClipHolder holder;
    vxtest::StdoutCapture out;
    // Both clips named "a" are kept. The second lacks end_time, and the third lacks name and has a
    // text end_time, so those fields stay at 0 and empty, with one warning each.
    loadNode("{\"node\":{\"anim_clips\":[{\"name\":\"a\",\"start_time\":1,\"end_time\":2},"
             "{\"name\":\"a\",\"start_time\":3},{\"end_time\":\"x\"}]}}",
             holder);
    const std::string printed = out.text();
    ASSERT_EQ(holder.clips.size(), 3u);
    EXPECT_EQ(holder.clips[0].start_time, 1);
    EXPECT_EQ(holder.clips[1].name, "a");
    EXPECT_EQ(holder.clips[1].start_time, 3);
    EXPECT_EQ(holder.clips[1].end_time, 0);
    EXPECT_EQ(holder.clips[2].name, "");
    EXPECT_NE(printed.find("readInt() - Warning, end_time not found!"), std::string::npos);
    EXPECT_NE(printed.find("readString() - Warning, name not found!"), std::string::npos);
    EXPECT_NE(printed.find("readInt() - Warning, end_time has the wrong type!"), std::string::npos);
}

TEST(meshAnimClip, CopyTakesTheFieldsButNotTheNodeName)
{
    meshAnimClip a("walk", 3, 9);
    a.setName("stale");
    // Copying and assigning take name and both times, but the node name set by setName comes out
    // empty.
    meshAnimClip b(a);
    EXPECT_EQ(b.name, "walk");
    EXPECT_EQ(b.start_time, 3);
    EXPECT_EQ(b.end_time, 9);
    EXPECT_EQ(b.getName(), "");
    meshAnimClip c;
    c = a;
    EXPECT_EQ(c.end_time, 9);
    EXPECT_EQ(c.getName(), "");
}

TEST(meshAnimClip, RangesOutOfBoundsAreBoundedOnEntryAndOnRead)
{
    const int32_t reach = static_cast<int32_t>(meshAnimClip::kMaxFrames);
    struct rangeCase {
        int32_t start, end;    // given
        int32_t first, last;   // kept
    };
    // Each case pairs a given range with the range kept. A range whose start is after its end
    // passes unchanged. Here a start below -reach becomes -reach and its end stops at -1. An end
    // of INT32_MAX from 0 stops at reach - 1, but 50000000 from 100 stops at reach.
    const rangeCase cases[] = {
        {0, 280, 0, 280},
        {-12, 40, -12, 40},
        {5, 2, 5, 2},  // empty: nothing to bound
        {0, reach - 1, 0, reach - 1},
        {0, INT32_MAX, 0, reach - 1},
        {100, 50000000, 100, reach},
        {INT32_MIN, 10, -reach, -1},
        {-reach, reach, -reach, -1},
        {INT32_MAX, INT32_MAX, reach, reach},
    };
    for (const rangeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " to " + std::to_string(c.end));
        const meshAnimClip entered("walk", c.start, c.end);
        EXPECT_EQ(entered.start_time, c.first);
        EXPECT_EQ(entered.end_time, c.last);

        meshAnimClipHolder holder;
        vxtest::StdoutCapture out;
        // The same range read from JSON through readNodeChecked must be bounded the same way.
        dataExSerialize::baseNode doc(1, "test");
        ASSERT_TRUE(doc.readFromString("{\"node\":{\"anim_clips\":[{\"name\":\"walk\",\"start_time\":" +
                                       std::to_string(c.start) + ",\"end_time\":" + std::to_string(c.end) + "}]}}"));
        ASSERT_TRUE(dataExSerialize::readNodeChecked(&holder, doc.getDocument(), doc.getDocument()["node"]));
        ASSERT_EQ(holder.clips.size(), 1u);
        EXPECT_EQ(holder.clips[0].start_time, c.first);
        EXPECT_EQ(holder.clips[0].end_time, c.last);
        // The out-of-bounds message is expected only when the kept range differs from the given
        // one.
        const bool bounded = c.first != c.start || c.last != c.end;
        EXPECT_EQ(out.contains("frame range of clip walk is out of bounds"), bounded);
    }
}

TEST(meshAnimClip, ClipsOfOneReadShareTheTracksFrameAllowance)
{
    // Three clips of two million frames: the third no longer fits.
    std::string text = "{\"node\":{\"anim_clips\":[";
    for (int k = 0; k < 3; ++k)
        text += std::string(k ? "," : "") + "{\"name\":\"c" + std::to_string(k) +
                "\",\"start_time\":10,\"end_time\":2000009}";
    text += "]}}";
    dataExSerialize::baseNode doc(1, "test");
    ASSERT_TRUE(doc.readFromString(text));
    meshAnimClipHolder holder;
    vxtest::StdoutCapture out;
    ASSERT_TRUE(dataExSerialize::readNodeChecked(&holder, doc.getDocument(), doc.getDocument()["node"]));
    // The allowance is shared by the clips of one read. The first two keep their full 2000000
    // frames, and the third is cut to end at its start, 10, and only it is reported.
    ASSERT_EQ(holder.clips.size(), 3u);
    EXPECT_EQ(holder.clips[0].end_time, 2000009);
    EXPECT_EQ(holder.clips[1].end_time, 2000009);
    EXPECT_EQ(holder.clips[2].start_time, 10);
    EXPECT_EQ(holder.clips[2].end_time, 10);
    EXPECT_TRUE(out.contains("clip c2 is cut to its first frame"));
    EXPECT_FALSE(out.contains("clip c1 is cut"));
}

TEST(anchorPointHolder, SetAnchorPointAddsOnceThenUpdates)
{
    anchorPointHolder holder;
    // Looking up a clip that has no anchor gives nullptr.
    EXPECT_EQ(holder.findAnchorPoint("walk"), nullptr);
    holder.setAnchorPoint("walk", glm::vec2(1.f, 2.f));
    ASSERT_EQ(holder.anchors.size(), 1u);
    // A second set for the same clip updates the point and adds no anchor; names match
    // case-sensitively, so "Walk" is not found.
    holder.setAnchorPoint("walk", glm::vec2(5.f, -6.f));
    ASSERT_EQ(holder.anchors.size(), 1u);
    EXPECT_EQ(holder.anchors[0].point, glm::vec2(5.f, -6.f));
    EXPECT_EQ(holder.findAnchorPoint("Walk"), nullptr);
}

TEST(anchorPointHolder, TwoAnchorsOfOneClipAreKeptAndTheFirstIsUsed)
{
    anchorPointHolder holder;
    holder.anchors.emplace_back("walk", glm::vec2(1.f, 1.f));
    holder.anchors.emplace_back("walk", glm::vec2(2.f, 2.f));
    const std::string text = saveNode(holder);
    EXPECT_EQ(memberText(text),
              "{\"name\":\"Anchor Points\",\"type\":\"anchorPointHolder\",\"anchors\":["
              "{\"name\":\"walk\",\"type\":\"anchorPoint\",\"anim_clip\":\"walk\",\"point\":[1.0,1.0]},"
              "{\"name\":\"walk\",\"type\":\"anchorPoint\",\"anim_clip\":\"walk\",\"point\":[2.0,2.0]}]}");

    anchorPointHolder back;
    back.anchors.emplace_back("old", glm::vec2(9.f, 9.f));
    // Loading replaces the list, so the old anchor is gone and both walk anchors remain.
    loadNode(text, back);
    ASSERT_EQ(back.anchors.size(), 2u);
    // setAnchorPoint updates only the first matching anchor, and findAnchorPoint returns that same
    // one.
    back.setAnchorPoint("walk", glm::vec2(7.f, 8.f));
    ASSERT_EQ(back.anchors.size(), 2u);
    EXPECT_EQ(back.anchors[0].point, glm::vec2(7.f, 8.f));
    EXPECT_EQ(back.anchors[1].point, glm::vec2(2.f, 2.f));
    EXPECT_EQ(back.findAnchorPoint("walk"), &back.anchors[0]);
}

TEST(anchorPointHolder, MissingListKeepsAnchors)
{
    anchorPointHolder holder;
    holder.setAnchorPoint("a", glm::vec2(1.f, 0.f));
    // An object without an anchors list keeps the existing anchor.
    loadNode("{\"node\":{}}", holder);
    EXPECT_EQ(holder.anchors.size(), 1u);
    {
        vxtest::StdoutCapture out;
        // A list replaces the anchors; an entry without point warns and gets a zero point.
        loadNode("{\"node\":{\"anchors\":[{\"anim_clip\":\"b\"}]}}", holder);
        EXPECT_TRUE(out.contains("readGlmVec2() - Warning, point not found!"));
    }
    ASSERT_EQ(holder.anchors.size(), 1u);
    EXPECT_EQ(holder.anchors[0].anim_clip, "b");
    EXPECT_EQ(holder.anchors[0].point, glm::vec2(0.f, 0.f));
}
