// The texture atlas packed by the guillotine packer, as every caller wires it.
#include "EngineCore/Utilities/BinPacker.h"
#include "EngineCore/mesh/TextureAtlas.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace TextureAtlas;

TEST(textureAtlasPacking, FullSizeMemberGetsUvsAboveOneAndFailsNeedsTwo)
{
    Container atlas(256);
    atlas.setPacker(binPackRects);
    auto m = atlas.addMember(256, 256, nullptr);
    m->x = 3;
    ASSERT_TRUE(atlas.packMembers(false));
    // Packing moves the member from the preset x of 3 to the corner, and it fills the 256 atlas
    // exactly.
    EXPECT_EQ(m->x, 0);
    // The UVs divide by 255, so a full-width member reaches 256 / 255, just above 1.
    EXPECT_EQ(m->getUVs(), glm::vec4(0.f, 256.f / 255.f, 0.f, 256.f / 255.f));

    vxtest::StdoutCapture out;
    // The same member packed with the flag set to true is expected to fail and print the error.
    EXPECT_FALSE(atlas.packMembers(true));
    EXPECT_TRUE(out.contains("Container::packMembers() - ERROR! Packing failed!"));
}

TEST(textureAtlasPacking, TwoMembersThatNeedTwoSquaresAreNotPacked)
{
    Container atlas(256);
    atlas.setPacker(binPackRects);
    auto a = atlas.addMember(200, 200, nullptr);
    auto b = atlas.addMember(200, 200, nullptr);
    a->x = 56;
    b->y = 56;
    vxtest::StdoutCapture out;
    // Two 200-pixel squares cannot share a 256 atlas, and the failure leaves both preset positions
    // as they were.
    EXPECT_FALSE(atlas.packMembers(false)) << "the second member has no place in this atlas";
    EXPECT_TRUE(out.contains("Packing failed!"));
    EXPECT_EQ(a->x, 56);
    EXPECT_EQ(b->y, 56);

    // The caller's recovery: drop the new member; the first then packs alone.
    atlas.removeMember(b->img_id);
    EXPECT_TRUE(atlas.packMembers(false));
    EXPECT_EQ(a->x, 0);
}

TEST(textureAtlasPacking, PackedMembersAreDrawnWithoutOverlap)
{
    std::mt19937 rng(4);
    std::uniform_int_distribution<int> side(3, 40);
    Container atlas(256);
    atlas.setPacker(binPackRects);
    std::vector<std::shared_ptr<Member>> added;
    for (int i = 0; i < 30; ++i) {
        const int w = side(rng), h = side(rng);
        std::vector<unsigned char> px(static_cast<size_t>(w) * h * 4, static_cast<unsigned char>(i + 1));
        auto m = atlas.addMember(w, h, px.data());
        // A member that fails to pack is removed so that later ones can still be tried, unless it
        // is the only member.
        if (!atlas.packMembers(true) && atlas.getMembers().size() > 1) {
            atlas.removeMember(m->img_id);
            continue;
        }
        added.push_back(m);
    }
    ASSERT_GT(added.size(), 10u);
    const bitmap_image& img = *atlas.getImage();
    for (const auto& m : added) {
        // Each kept member's rectangle must still read its own id in its first byte, so any
        // overlap drawn by a later member would show.
        ASSERT_TRUE(atlas.memberFits(*m));
        const unsigned char id = static_cast<unsigned char>(m->img_id);
        for (int y = m->y; y < m->y + m->height; ++y) {
            for (int x = m->x; x < m->x + m->width; ++x) {
                ASSERT_EQ(img.getRow(y)[x * 4], id) << "member " << m->img_id << " is overdrawn at " << x << "," << y;
            }
        }
    }

    // Removing one member repacks the rest.
    const int32_t gone = added[3]->img_id;
    // Repacking after the removal must succeed and leave one member fewer.
    ASSERT_TRUE(atlas.removeMemberAndRepack(gone, false));
    EXPECT_EQ(atlas.getMember(gone), nullptr);
    EXPECT_EQ(atlas.getMembers().size(), added.size() - 1);
}
