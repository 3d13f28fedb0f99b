/*
 * Tests for per-region opacity motors and their manager. The manager gives each region at most one
 * motor, named in sequence, and stepping writes each motor's "opacity" track value to its bound
 * region before moving the time on by 1/24. Motors read from JSON keep their region ids, whatever
 * type string they carry. bindToComposition then attaches those whose region exists and adds
 * motors for regions that have none.
 */
#include "EngineCore/motors/deform/meshOpacityMotor.h"

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "tests/EngineCore/motors/deform/deformTestRig.h"
#include "tests/support/jsonTestSupport.h"

#include <gtest/gtest.h>

using namespace deformtest;

TEST(meshOpacityMotor, FreshMotorShowsFullOpacityEveryFrame)
{
    character c(1, 2);
    meshOpacityMotorManager manager;
    meshOpacityMotor* motor = manager.addMotorForRegion(c.region(0));
    // The region is set to 30 first, so the 100 read later must come from the motor's default
    // track.
    c.region(0)->setOpacity(30.f);
    manager.setMotorsTime(0.f);
    for (int frame = 0; frame < 5; ++frame) {
        manager.step();
        EXPECT_FLOAT_EQ(c.region(0)->getOpacity(), 100.f) << "frame " << frame;
    }
    EXPECT_FLOAT_EQ(motor->getOpacity(), 100.f);
    // Five steps of 1/24 each bring the time to 5/24.
    EXPECT_FLOAT_EQ(manager.getTime(), 5.f / 24.f);
}

TEST(meshOpacityMotor, ValuesOutsideTheRangeReachTheRegionUnchanged)
{
    character c(1, 2);
    meshOpacityMotorManager manager;
    meshOpacityMotor* motor = manager.addMotorForRegion(c.region(0));
    // The cast relies on the default opacity track being a bezier path spline.
    auto* track = static_cast<bezierPathSplineInterpolator*>(motor->getInterpolator("opacity"));
    track->setKeyValue(0.f, 150.f);
    track->setKeyValue(1.f, -20.f);
    // The frame table is rebuilt after the key edits, before the track is evaluated.
    track->rebuildFrameTable();
    manager.setMotorsTime(0.f);
    manager.step();
    // 150 and -20 reach the region as they are, with no clamp to 0 to 100.
    EXPECT_FLOAT_EQ(c.region(0)->getOpacity(), 150.f);
    manager.step();
    EXPECT_FLOAT_EQ(c.region(0)->getOpacity(), -20.f);
}

TEST(meshOpacityMotorManager, BindingGivesEveryRegionAMotorInRegionOrder)
{
    character c(5, 2);
    meshOpacityMotorManager manager;
    for (meshRenderRegion* region : c.regions())
        manager.addMotorForRegion(region);
    for (meshRenderRegion* region : c.regions())
        EXPECT_EQ(manager.addMotorForRegion(region), nullptr);
    EXPECT_EQ(manager.addMotorForRegion(nullptr), nullptr);
    ASSERT_EQ(manager.getMotors().size(), 5u);
    for (int r = 0; r < 5; ++r) {
        // Names are 1-based, so region r gets "mesh_opacity_(r+1)" and the region id 10 + r.
        EXPECT_EQ(manager.getMotors()[r]->getName(), "mesh_opacity_" + std::to_string(r + 1));
        EXPECT_EQ(manager.getMotors()[r]->getRegionId(), 10 + r);
        EXPECT_EQ(manager.getMotorForRegion(c.region(r)), manager.getMotors()[r].get());
    }
}

TEST(meshOpacityMotorManager, ReadMakesOpacityMotorsWhateverTheTypeAndRoundTrips)
{
    meshOpacityMotorManager manager;
    dataExSerialize::baseNode doc(1, "test");
    // The stored type names another motor, yet the entry is read as an opacity motor with keys of
    // 40, 40, 60 and 60.
    ASSERT_TRUE(doc.readFromString(R"({"m":{"motors":{
        "mesh_opacity_1":{"name":"mesh_opacity_1","type":"meshUVSwapMotor","region_id":12,
          "interpolators":{"opacity":{"times":[0,1,2,3],"values":[40,40,60,60],
                                      "type":"bezierPathSplineInterpolator"}}}}}})"));
    manager.dataReadBack(doc.getDocument(), doc.getDocument()["m"]);
    ASSERT_EQ(manager.getMotors().size(), 1u);
    meshOpacityMotor* motor = manager.getMotors()[0].get();
    EXPECT_EQ(motor->getRegionId(), 12);
    // The read leaves region 12 unbound because no composition was given.
    EXPECT_EQ(motor->getRegion(), nullptr);
    // Detached: runs without effect.
    manager.setMotorsTime(0.f);
    manager.step();
    // The detached motor still evaluates its track, 40 at time 0, but has no region to write to.
    EXPECT_FLOAT_EQ(motor->getOpacity(), 40.f);

    const std::string json = vxtest::saveNode(manager);
    // On save the type is rewritten to "meshOpacityMotor".
    EXPECT_NE(json.find(R"("mesh_opacity_1":{"name":"mesh_opacity_1","type":"meshOpacityMotor","region_id":12,)"),
              std::string::npos)
        << json;
    meshOpacityMotorManager again;
    dataExSerialize::baseNode doc2(1, "test");
    ASSERT_TRUE(doc2.readFromString(json));
    // saveNode writes its content under the key "node", so the read starts there.
    again.dataReadBack(doc2.getDocument(), doc2.getDocument()["node"]);
    EXPECT_EQ(vxtest::saveNode(again), json);
}

TEST(meshOpacityMotorManager, BindingKeepsReadMotorsAndAddsTheMissingOnes)
{
    character c(5, 1);
    meshOpacityMotorManager manager;
    dataExSerialize::baseNode doc(1, "test");
    ASSERT_TRUE(doc.readFromString(R"({"motors":{
        "mesh_opacity_1":{"name":"mesh_opacity_1","type":"meshOpacityMotor","region_id":12},
        "mesh_opacity_9":{"name":"mesh_opacity_9","type":"meshOpacityMotor","region_id":77}}})"));
    manager.dataReadBack(doc.getDocument(), doc.getDocument());
    manager.bindToComposition(c.composition);
    ASSERT_EQ(manager.getMotors().size(), 6u);
    // Region 12 is the third of ids 10 to 14, so the first motor binds to region(2). The motor for
    // id 77 stays unbound but is kept.
    EXPECT_EQ(manager.getMotors()[0]->getRegion(), c.region(2));
    EXPECT_EQ(manager.getMotors()[1]->getRegion(), nullptr);
    std::vector<std::string> added;
    for (size_t i = 2; i < 6; ++i)
        added.push_back(manager.getMotors()[i]->getName() + "@" + std::to_string(manager.getMotors()[i]->getRegionId()));
    // The added motors take names 2 to 5, after the read names 1 and 9. Their ids skip 12, which
    // already has a motor.
    EXPECT_EQ(added, (std::vector<std::string>{"mesh_opacity_2@10", "mesh_opacity_3@11", "mesh_opacity_4@13",
                                               "mesh_opacity_5@14"}));
}
