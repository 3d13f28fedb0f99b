/*
 * Tests the texture atlas Container: member ids, the fit check, UV math, drawing members into the
 * atlas image and cutting them back, packing through a replaceable packer, and reading and writing
 * the JSON layout. Scripted packers return fixed placements, so each test picks the packer's
 * answer and then checks that a refused answer moves no member. Failed layout reads must leave the
 * container as it was. Stdout is captured wherever a test expects an error message.
 */
#include "EngineCore/mesh/TextureAtlas.h"

#include "EngineCore/animation/engineUtil.h"
#include "platform/image/appleImage.h"
#include "tests/support/jsonTestSupport.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace TextureAtlas;

namespace {

using Squares = std::vector<std::vector<int32_t>>;

// A packer that answers with fixed placements, to show how the atlas treats
// each kind of answer.
PackFunction scripted(bool result, Squares answer)
{
    // Ignores the sizes, square size and flag passed in, overwrites the caller's squares with the
    // fixed answer and returns the fixed result.
    return [result, answer](const std::vector<int32_t>&, Squares& squares, int32_t, bool) {
        squares = answer;
        return result;
    };
}

// Builds w*h opaque pixels of one colour, four RGBA bytes each.
std::vector<unsigned char> solid(int w, int h, unsigned char r, unsigned char g, unsigned char b)
{
    std::vector<unsigned char> px;
    for (int i = 0; i < w * h; ++i) {
        px.insert(px.end(), {r, g, b, 255});
    }
    return px;
}

uint32_t pixelAt(const bitmap_image& img, int x, int y)
{
    return getPixelRGBA(img.getData(), x, y, img.getWidth(), img.getHeight());
}

} // namespace

// Ids start at 1 and count up; removing id 2 does not free it, so the next member gets 3. A
// negative size returns no member and prints a message.
TEST(textureAtlas, IdsGrowAndAreNeverReused)
{
    Container atlas(64);
    EXPECT_EQ(atlas.addMember(4, 4, nullptr)->img_id, 1);
    EXPECT_EQ(atlas.addMember(4, 4, nullptr)->img_id, 2);
    atlas.removeMember(2);
    EXPECT_EQ(atlas.addMember(4, 4, nullptr)->img_id, 3);
    EXPECT_EQ(atlas.getMembers().size(), 2u);
    EXPECT_EQ(atlas.getMember(2), nullptr);
    EXPECT_EQ(atlas.getMember(3)->getWidth(), 4);
    vxtest::StdoutCapture out;
    EXPECT_EQ(atlas.addMember(-1, 4, nullptr), nullptr);
    EXPECT_TRUE(out.contains("Negative member size"));
}

// A member fits when x and y are not negative and x + w and y + h are at most the size. A
// zero-size member at y 10 in size 10 sits on the edge and fits; x = 2147483647 with width 1 must
// be refused, though x + w does not fit in int32.
TEST(textureAtlas, MemberFitsTable)
{
    Container atlas(10);
    struct Case {
        int x, y, w, h;
        bool fits;
    } cases[] = {{0, 0, 10, 10, true}, {5, 5, 5, 5, true}, {6, 5, 5, 5, false}, {-1, 0, 2, 2, false},
                 {0, 10, 0, 0, true},  {0, 11, 0, 0, false}, {2147483647, 0, 1, 1, false}};
    for (const auto& c : cases) {
        Member m(c.w, c.h, 1);
        m.x = c.x;
        m.y = c.y;
        EXPECT_EQ(atlas.memberFits(m), c.fits) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    }
}

// UVs divide by size - 1 and come as (x, x+w, y, y+h): member n at (51, 102), 10x20, gives 51/255
// = 0.2, 61/255, 102/255 = 0.4 and 122/255. A full-size member reaches 256/255, past 1.
TEST(textureAtlas, UvsDivideBySizeMinusOne)
{
    Container atlas(256);
    auto m = atlas.addMember(256, 256, nullptr);
    auto n = atlas.addMember(10, 20, nullptr);
    n->x = 51;
    n->y = 102;
    atlas.computeMemberUvs();
    EXPECT_EQ(m->getUVs(), glm::vec4(0.f, 256.f / 255.f, 0.f, 256.f / 255.f));
    EXPECT_EQ(n->getUVs(), glm::vec4(0.2f, 61.f / 255.f, 0.4f, 122.f / 255.f));
}

// composeImage draws every member that fits and returns false if any does not; outside at x 6 with
// width 4 passes 8, so it is skipped while a and b are still drawn.
TEST(textureAtlas, ComposeDrawsFittingMembersAndExtractCutsThemBack)
{
    Container atlas(8);
    auto red = solid(2, 2, 255, 0, 0), blue = solid(3, 1, 0, 0, 255);
    auto a = atlas.addMember(2, 2, red.data());
    auto b = atlas.addMember(3, 1, blue.data());
    auto outside = atlas.addMember(4, 4, solid(4, 4, 0, 255, 0).data());
    a->x = 1;
    a->y = 1;
    b->x = 5;
    b->y = 7;
    outside->x = 6;
    EXPECT_FALSE(atlas.composeImage()) << "one member lies outside the atlas";
    const bitmap_image& img = *atlas.getImage();
    EXPECT_EQ(pixelAt(img, 1, 1), 0xff0000ffu);
    EXPECT_EQ(pixelAt(img, 2, 2), 0xff0000ffu);
    EXPECT_EQ(pixelAt(img, 7, 7), 0xffff0000u);
    EXPECT_EQ(pixelAt(img, 0, 0), 0u);
    EXPECT_EQ(pixelAt(img, 7, 0), 0u) << "the outside member is not drawn";

    // Zeroing a's pixels and then extracting shows extractMemberImages copies each member's region
    // back from the atlas image.
    std::memset(a->image->getData(), 0, a->image->getByteSize());
    atlas.extractMemberImages();
    EXPECT_EQ(pixelAt(*a->image, 1, 1), 0xff0000ffu);
}

// With no packer set, packMembers fails with the packing error.
TEST(textureAtlas, PackingWithoutAPackerFails)
{
    Container atlas(64);
    atlas.addMember(8, 8, nullptr);
    vxtest::StdoutCapture out;
    EXPECT_FALSE(atlas.packMembers(false));
    EXPECT_TRUE(out.contains("Container::packMembers() - ERROR! Packing failed!"));
}

// Two 200x200 members cannot share one 256 square; an answer that puts the second into a second
// square fails the pack, and b keeps its old place.
TEST(textureAtlas, MembersLeftForASecondSquareFailThePackAndNothingMoves)
{
    Container atlas(256);
    auto a = atlas.addMember(200, 200, nullptr);
    auto b = atlas.addMember(200, 200, nullptr);
    b->x = 10;
    b->y = 20;
    // What the guillotine packer answers for two 200x200 members in 256.
    atlas.setPacker(scripted(true, {{0, 0, 0, 0}, {1, 0, 0, 0}}));
    vxtest::StdoutCapture out;
    EXPECT_FALSE(atlas.packMembers(false));
    EXPECT_TRUE(out.contains("Container::packMembers() - ERROR! Packing failed!"));
    EXPECT_EQ(b->x, 10);
    EXPECT_EQ(b->y, 20);
}

// A trailing 1 in the second group of four is refused as rotated; one group for two members, index
// 0 twice, index 7, or a false return all fail as a failed pack. In every case a keeps x = 5, so
// checks run before any move.
TEST(textureAtlas, RotatedOrIncompletePlacementsAreRefusedBeforeAnyMove)
{
    struct Case {
        std::string what;
        Squares answer;
        std::string message;
    } cases[] = {
        {"rotated", {{0, 30, 0, 0, 1, 0, 0, 1}}, "This should not be rotated!"},
        {"member left out", {{0, 30, 0, 0}}, "Packing failed!"},
        {"member twice", {{0, 30, 0, 0, 0, 0, 0, 0}}, "Packing failed!"},
        {"unknown member", {{0, 30, 0, 0, 7, 0, 0, 0}}, "Packing failed!"},
        {"packer failed", {}, "Packing failed!"},
    };
    for (const auto& c : cases) {
        Container atlas(64);
        auto a = atlas.addMember(8, 8, nullptr);
        atlas.addMember(8, 8, nullptr);
        a->x = 5;
        atlas.setPacker(scripted(c.what != "packer failed", c.answer));
        vxtest::StdoutCapture out;
        EXPECT_FALSE(atlas.packMembers(false)) << c.what;
        EXPECT_TRUE(out.contains(c.message)) << c.what;
        EXPECT_EQ(a->x, 5) << c.what << ": no member moved";
    }
}

// With the flag true the pack fails when the first square holds fewer than two members, as here
// with one; the same answer passes with the flag false.
TEST(textureAtlas, NeedsTwoWantsTwoMembersInTheFirstSquare)
{
    Container atlas(64);
    auto a = atlas.addMember(64, 64, nullptr);
    atlas.setPacker(scripted(true, {{0, 0, 0, 0}}));
    {
        vxtest::StdoutCapture out;
        EXPECT_FALSE(atlas.packMembers(true));
        EXPECT_TRUE(out.contains("Packing failed!"));
    }
    EXPECT_TRUE(atlas.packMembers(false));
}

// When the repack after removing id 1 fails, the member list is put back, with id 1 in front
// again.
TEST(textureAtlas, FailedRepackPutsTheMemberListBack)
{
    Container atlas(64);
    atlas.addMember(8, 8, nullptr);
    atlas.addMember(8, 8, nullptr);
    atlas.setPacker(scripted(false, {}));
    vxtest::StdoutCapture out;
    EXPECT_FALSE(atlas.removeMemberAndRepack(1, false));
    ASSERT_EQ(atlas.getMembers().size(), 2u);
    EXPECT_EQ(atlas.getMembers()[0]->img_id, 1);
}

// Two members are drawn, the layout written as JSON and the pixels as PNG, then both are read into
// a fresh container. The JSON text is compared exactly, key order included. After the load b's UVs
// over 15 are 12/15, 14/15, 11/15 and 16/15, each member's pixels match what was drawn, and ids go
// on from the stored counter, so the next is 3.
TEST(textureAtlas, LayoutAndPngRoundTrip)
{
    vxtest::TempDir dir;
    Container atlas(16);
    auto a = atlas.addMember(4, 3, solid(4, 3, 200, 10, 10).data());
    auto b = atlas.addMember(2, 5, solid(2, 5, 10, 200, 10).data());
    a->x = 1;
    a->y = 2;
    b->x = 12;
    b->y = 11;
    b->setTagId(7);
    ASSERT_TRUE(atlas.composeImage());
    ASSERT_TRUE(atlas.writeJSON(dir.file("atlas.json")));
    ASSERT_TRUE(writeApplePNG(dir.file("atlas.png"), atlas.getImage()->getData(), 16, 16));
    EXPECT_EQ(vxtest::readFile(dir.file("atlas.json")),
              R"({"img_id_cnter":2,"width":16,"height":16,"MemberList":[)"
              R"({"img_id":1,"width":4,"height":3,"x":1,"y":2,"tag_id":0},)"
              R"({"img_id":2,"width":2,"height":5,"x":12,"y":11,"tag_id":7}]})");

    int w = 0, h = 0;
    unsigned char* px = loadAppleImage(dir.file("atlas.png"), w, h);
    ASSERT_NE(px, nullptr);
    Container loaded;
    ASSERT_TRUE(loaded.loadFromFile(dir.file("atlas.json"), px, w, h));
    std::free(px);
    ASSERT_EQ(loaded.getMembers().size(), 2u);
    auto lb = loaded.getMember(2);
    EXPECT_EQ(lb->getTagId(), 7);
    EXPECT_EQ(lb->getX(), 12);
    EXPECT_EQ(loaded.getImgIdCounter(), 2);
    EXPECT_EQ(lb->getUVs(), glm::vec4(12.f / 15.f, 14.f / 15.f, 11.f / 15.f, 16.f / 15.f));
    EXPECT_EQ(std::memcmp(lb->image->getData(), b->image->getData(), b->image->getByteSize()), 0);
    EXPECT_EQ(std::memcmp(loaded.getMember(1)->image->getData(), a->image->getData(), a->image->getByteSize()), 0);
    EXPECT_EQ(loaded.addMember(1, 1, nullptr)->img_id, 3) << "ids go on after a load";

    // Loading the layout without pixels still sets positions and UVs: member 1 at x 1 gives 1/15.
    Container layoutOnly;
    ASSERT_TRUE(layoutOnly.loadFromFile(dir.file("atlas.json")));
    EXPECT_EQ(layoutOnly.getMember(1)->getUVs().x, 1.f / 15.f);
}

// The layout says 16x16 but the pixels are 8x8; the load fails with an error and the atlas keeps
// its width of 4 and its empty member list.
TEST(textureAtlas, PngOfAnotherSizeIsRefusedBeforeAnythingChanges)
{
    vxtest::TempDir dir;
    ASSERT_TRUE(writeStringToFile(dir.file("atlas.json"),
                                  R"({"img_id_cnter":1,"width":16,"height":16,"MemberList":[)"
                                  R"({"img_id":1,"width":16,"height":16,"x":0,"y":0,"tag_id":0}]})"));
    const auto small = solid(8, 8, 1, 2, 3);
    Container atlas(4);
    vxtest::StdoutCapture out;
    EXPECT_FALSE(atlas.loadFromFile(dir.file("atlas.json"), small.data(), 8, 8));
    EXPECT_TRUE(out.contains("Container::loadFromFile() - ERROR!"));
    EXPECT_EQ(atlas.getWidth(), 4);
    EXPECT_TRUE(atlas.getMembers().empty());
}

// Each broken layout must fail readJSON with its own message and leave width 32, the one member
// and counter 1 untouched.
TEST(textureAtlas, BrokenLayoutsAreRefusedAndChangeNothing)
{
    vxtest::TempDir dir;
    struct Case {
        std::string what;
        std::string text;
        std::string message;
    } cases[] = {
        {"missing", "", "Cannot read"},
        {"truncated", R"({"img_id_cnter":1,"width":16,"hei)", "does not hold a JSON object"},
        {"array", "[]", "does not hold a JSON object"},
        {"width a string", R"({"width":"16","height":16})", "must be integers"},
        {"huge", R"({"width":100000,"height":100000})", "out of range"},
        {"negative", R"({"width":-4,"height":16})", "out of range"},
        {"MemberList object", R"({"width":16,"height":16,"MemberList":{}})", "MemberList is not an array"},
        {"member a number", R"({"width":16,"height":16,"MemberList":[3]})", "not a JSON object"},
        {"member x a float", R"({"width":16,"height":16,"MemberList":[{"img_id":1,"x":1.5}]})",
         "x is not an integer"},
        {"member huge", R"({"width":16,"height":16,"MemberList":[{"img_id":1,"width":70000,"height":1}]})",
         "out of range"},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file(c.what + ".json");
        // The missing case writes no file, so the read finds nothing at that path.
        if (!c.text.empty()) {
            ASSERT_TRUE(vxtest::writeFile(path, c.text));
        }
        Container atlas(32);
        atlas.addMember(2, 2, nullptr);
        vxtest::StdoutCapture out;
        EXPECT_FALSE(atlas.readJSON(path)) << c.what;
        EXPECT_TRUE(out.contains(c.message)) << c.what << ": " << out.text();
        EXPECT_EQ(atlas.getWidth(), 32) << c.what;
        EXPECT_EQ(atlas.getMembers().size(), 1u) << c.what;
        EXPECT_EQ(atlas.getImgIdCounter(), 1) << c.what;
    }
}

// A layout without MemberList still applies width, height and counter, resizing the image to 16,
// and leaves the existing member in place.
TEST(textureAtlas, LayoutWithoutMemberListKeepsTheMembers)
{
    vxtest::TempDir dir;
    ASSERT_TRUE(vxtest::writeFile(dir.file("a.json"), R"({"img_id_cnter":9,"width":16,"height":16})"));
    Container atlas(32);
    atlas.addMember(2, 2, nullptr);
    ASSERT_TRUE(atlas.readJSON(dir.file("a.json")));
    EXPECT_EQ(atlas.getMembers().size(), 1u);
    EXPECT_EQ(atlas.getWidth(), 16);
    EXPECT_EQ(atlas.getImage()->getWidth(), 16);
    EXPECT_EQ(atlas.getImgIdCounter(), 9);
}

TEST(textureAtlas, HostileJsonIsReadSafelyOrRefused)
{
    vxtest::TempDir dir;
    for (const auto& [what, text] : vxtest::hostileJsonTexts()) {
        {
            // The bare text only has to be read without crashing; whether the read succeeds is not
            // checked.
            ASSERT_TRUE(vxtest::writeFile(dir.file("a.json"), text));
            Container atlas(32);
            vxtest::StdoutCapture out;
            atlas.readJSON(dir.file("a.json"));
        }
        {
            // a member holding the text is refused whole
            ASSERT_TRUE(vxtest::writeFile(dir.file("a.json"),
                                          "{\"width\":16,\"height\":16,\"MemberList\":[{\"img_id\":1,\"x\":" + text + "}]}"));
            Container atlas(32);
            bool read;
            {
                vxtest::StdoutCapture out;
                read = atlas.readJSON(dir.file("a.json"));
            }
            // Placed as a member's x, every such text must fail the whole read and leave width 32.
            EXPECT_FALSE(read) << what;
            EXPECT_EQ(atlas.getWidth(), 32) << what;
        }
    }
}
