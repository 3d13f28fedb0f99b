/*
 * Tests for the manager of layer-order switches. Each switch sits at a frame and holds a region
 * order. getSwitchForTime resolves a frame to the latest switch at or before it, and frames before
 * the first switch resolve to the earliest one. Changing, copying, moving and pasting are refused
 * whenever they would put two switches on one frame or move a block across another switch. Saving
 * and reading keep the list order. The helper gives each switch the order {t}, so moved or copied
 * switches can be traced back to where they started.
 */
#include "EngineCore/motors/deform/meshLayerMotor.h"

#include "tests/EngineCore/motors/deform/deformTestRig.h"
#include "tests/support/jsonTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace deformtest;

namespace {

// Switches at the times, each with the order {time}, added in the order given.
void addSwitches(meshLayerMotorManager& manager, const character& c, const std::vector<int32_t>& times)
{
    for (int32_t t : times) {
        ASSERT_TRUE(manager.addSwitch(t, c.composition));
        // The order {t} labels the switch with its original frame. For example, a copy of the
        // switch at 5 still reads {5} wherever it lands.
        manager.getSwitchAtTime(t)->setSwitchOrder({t});
    }
}

} // namespace

TEST(meshLayerMotorManager, EarlierSwitchGovernsUntilTheNextOne)
{
    character c(3, 1);
    meshLayerMotorManager manager;
    // An empty manager resolves every frame to null.
    EXPECT_EQ(manager.getSwitchForTime(0), nullptr);
    // The switches are added out of time order, to show lookup goes by time and not by list
    // position.
    addSwitches(manager, c, {30, 10});
    for (int32_t frame : {0, 9, 10, 29})
        EXPECT_EQ(manager.getSwitchForTime(frame)->getSwitchTime(), 10) << frame;
    for (int32_t frame : {30, 31, 500})
        EXPECT_EQ(manager.getSwitchForTime(frame)->getSwitchTime(), 30) << frame;
    // The sorted times come out ascending whatever the insertion order.
    EXPECT_EQ(manager.getSortedSwitchTimes(), (std::vector<int32_t>{10, 30}));
}

TEST(meshLayerMotorManager, NewSwitchTakesTheRegionOrderAndAFreeName)
{
    character c(3, 1);
    meshLayerMotorManager manager;
    EXPECT_EQ(manager.getNewMotorName(), "mesh_layer_order0");
    ASSERT_TRUE(manager.addSwitch(4, c.composition));
    // A second switch on frame 4 is refused, and the count stays at 1.
    EXPECT_FALSE(manager.addSwitch(4, c.composition));
    EXPECT_EQ(manager.getSwitches().size(), 1u);
    EXPECT_EQ(manager.getSwitchAtTime(4)->getName(), "mesh_layer_order0");
    // The new switch copies the composition's region order, which is the ids 10, 11 and 12 of the
    // character's three regions.
    EXPECT_EQ(manager.getSwitchAtTime(4)->getSwitchOrder(), (std::vector<int32_t>{10, 11, 12}));
    EXPECT_EQ(manager.getNewMotorName(), "mesh_layer_order1");
}

TEST(meshLayerMotorManager, ChangeAndCopyRefuseTakenFrames)
{
    character c(2, 1);
    meshLayerMotorManager manager;
    addSwitches(manager, c, {5, 8});
    // Moving 5 to 8 is refused because 8 is taken. Moving 6 is refused because no switch sits at
    // 6.
    EXPECT_FALSE(manager.changeSwitchTime(5, 8));
    EXPECT_FALSE(manager.changeSwitchTime(6, 9));
    EXPECT_TRUE(manager.changeSwitchTime(5, 6));
    // Copying onto 8, which is taken, changes nothing. The copy to 12 keeps the order {5} of the
    // switch that now sits at 6.
    manager.copySwitchToTime(6, 8);  // taken: nothing
    manager.copySwitchToTime(6, 12);
    EXPECT_EQ(manager.getSortedSwitchTimes(), (std::vector<int32_t>{6, 8, 12}));
    EXPECT_EQ(manager.getSwitchAtTime(12)->getSwitchOrder(), (std::vector<int32_t>{5}));
}

TEST(meshLayerMotorManager, MovedBlockKeepsItsSpacingAndMayNotCrossAnotherSwitch)
{
    character c(2, 1);
    // Both list orders must give the same result. The block's earliest switch (10) lands at 15,
    // and 20 lands at 25, so the spacing of 10 is kept.
    for (const std::vector<int32_t>& listOrder : {std::vector<int32_t>{10, 20}, std::vector<int32_t>{20, 10}}) {
        meshLayerMotorManager manager;
        addSwitches(manager, c, listOrder);
        ASSERT_TRUE(manager.moveSwitches({20, 10}, 15));
        EXPECT_EQ(manager.getSwitchAtTime(15)->getSwitchOrder(), (std::vector<int32_t>{10}));
        EXPECT_EQ(manager.getSwitchAtTime(25)->getSwitchOrder(), (std::vector<int32_t>{20}));
    }
    meshLayerMotorManager blocked;
    addSwitches(blocked, c, {10, 20, 30});
    // Moving 10 and 20 to 25 would span 25 to 35 and cross the switch at 30, so it is refused and
    // nothing moves.
    EXPECT_FALSE(blocked.moveSwitches({10, 20}, 25));
    // An empty move succeeds and leaves the times unchanged.
    EXPECT_TRUE(blocked.moveSwitches({}, 25));
    EXPECT_EQ(blocked.getSortedSwitchTimes(), (std::vector<int32_t>{10, 20, 30}));
}

TEST(meshLayerMotorManager, PastedCopiesMayNotLandOnOrAmongOtherSwitches)
{
    character c(2, 1);
    meshLayerMotorManager manager;
    addSwitches(manager, c, {10, 20});
    // The copies are detached: they get distinct names, but the manager still holds only its two
    // switches.
    const auto copies = manager.copySwitches({10, 20});
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_NE(copies[0]->getName(), copies[1]->getName());
    EXPECT_EQ(manager.getSwitches().size(), 2u);

    EXPECT_TRUE(manager.pasteSwitches({}, 40));
    // Over the copied switches' own frames: two switches would share 10 and 20.
    EXPECT_FALSE(manager.pasteSwitches(copies, 10));
    EXPECT_FALSE(manager.pasteSwitches(copies, 20));
    EXPECT_EQ(manager.getSortedSwitchTimes(), (std::vector<int32_t>{10, 20}));
    // Across one of their own frames, landing beside it, is allowed.
    EXPECT_TRUE(manager.pasteSwitches(copies, 15));
    EXPECT_TRUE(manager.pasteSwitches(copies, 40));
    EXPECT_EQ(manager.getSortedSwitchTimes(), (std::vector<int32_t>{10, 15, 20, 25, 40, 50}));
    EXPECT_EQ(manager.getSwitchAtTime(50)->getSwitchOrder(), (std::vector<int32_t>{20}));

    // Two pasted switches of one time would share their landing frame.
    EXPECT_FALSE(manager.pasteSwitches({copies[0], copies[0]}, 60));
    // A block reaching past the int range is refused, not wrapped.
    EXPECT_FALSE(manager.pasteSwitches(copies, std::numeric_limits<int32_t>::max() - 5));
    EXPECT_FALSE(manager.moveSwitches({10, 20}, std::numeric_limits<int32_t>::max() - 5));
    // The six switches are at 10, 15, 20, 25, 40 and 50, so none of the refused calls added
    // anything.
    EXPECT_EQ(manager.getSwitches().size(), 6u);

    meshLayerMotorManager withEighteen;
    addSwitches(withEighteen, c, {10, 18, 20});
    // Pasting at 15 would span 15 to 25 with the switch at 18 inside it, so it is refused and the
    // count stays 3.
    EXPECT_FALSE(withEighteen.pasteSwitches(copies, 15));
    EXPECT_EQ(withEighteen.getSwitches().size(), 3u);
}

TEST(meshLayerMotorManager, RemovedSwitchesStayValidForTheirHolders)
{
    character c(2, 1);
    meshLayerMotorManager manager;
    addSwitches(manager, c, {1, 2, 3});
    // The held pointer keeps the removed switch alive, and it still reports frame 2.
    auto held = manager.getSwitchForTime(2);
    manager.removeSwitches({2, 3});
    EXPECT_EQ(manager.getSortedSwitchTimes(), (std::vector<int32_t>{1}));
    EXPECT_EQ(held->getSwitchTime(), 2);
    manager.clearSwitches();
    // After clearing, no switch is left to govern any frame.
    EXPECT_EQ(manager.getSwitchForTime(2), nullptr);
}

TEST(meshLayerMotorManager, SwitchesRoundTripInListOrder)
{
    character c(3, 1);
    meshLayerMotorManager manager;
    manager.setName("walk");
    addSwitches(manager, c, {30, 10});
    const std::string json = vxtest::saveNode(manager);
    // Motors are keyed by name, with fields in the order name, type, switch_order, switch_time.
    // The switch at 30 comes first because it was added first.
    EXPECT_NE(json.find(R"("motors":{"mesh_layer_order0":{"name":"mesh_layer_order0","type":"meshLayerMotor",)"
                        R"("switch_order":[30],"switch_time":30},"mesh_layer_order1")"),
              std::string::npos)
        << json;

    meshLayerMotorManager read;
    read.setName("walk");  // the document state names managers after their clip
    // The switch at 99 added before the read must be replaced, which leaves exactly the two read
    // switches.
    addSwitches(read, c, {99});
    dataExSerialize::baseNode doc(1, "test");
    ASSERT_TRUE(doc.readFromString(json));
    read.dataReadBack(doc.getDocument(), doc.getDocument()["node"]);
    ASSERT_EQ(read.getSwitches().size(), 2u);
    EXPECT_EQ(read.getSwitches()[0]->getSwitchTime(), 30);
    EXPECT_EQ(read.getSwitches()[1]->getName(), "mesh_layer_order1");
    // Frame 12 falls under the switch at 10, whose order is {10}.
    EXPECT_EQ(read.getSwitchForTime(12)->getSwitchOrder(), (std::vector<int32_t>{10}));
    EXPECT_EQ(vxtest::saveNode(read), json);
}
