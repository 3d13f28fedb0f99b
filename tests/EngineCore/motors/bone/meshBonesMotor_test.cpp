/*
 * Exercises the chain-handling base of the bone motors through recordingMotor from the test rig.
 * It covers building a chain with addBones, then deriving joint points, rest points, frame offsets
 * and curve parameters with setupFromBones and buildCurveParams. It also covers trimming and
 * classifying chains, keeping force-field ids, round-tripping through JSON and hit-testing GUI
 * handles. Each test builds its bones in a fresh rig, so no bone or motor state is shared between
 * tests. setupFromBones has to run after addBones before joint points, lengths or curve data are
 * read, and a successful removeBones runs one setup itself, counted by the setups field.
 */
#include "EngineCore/motors/bone/meshBonesMotor.h"

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/animation/fixedValueInterpolator.h"
#include "EngineCore/mesh/meshBone.h"
#include "tests/EngineCore/motors/bone/boneTestRig.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

using namespace bonetest;

TEST(meshBonesMotor, AddBonesAcceptsOnlyChains)
{
    rig r;
    auto chain = buildChain(r, 3);
    recordingMotor motor;
    EXPECT_TRUE(motor.addBones(chain));
    // A three-bone chain gives two follower-skip names here, and the one-bone chain below gives
    // none.
    EXPECT_EQ(motor.getFollowerSkipNames(), (std::set<std::string>{"b1", "b2"}));

    vxtest::StdoutCapture out;
    // Bones 0 and 2 skip bone 1, so they are not a parent-child sequence; the call fails with a
    // printed error and leaves the chain as it was.
    EXPECT_FALSE(motor.addBones({chain[0], chain[2]}));
    EXPECT_TRUE(out.contains("meshBonesMotor::addBones() - ERROR! Not child of sequence!"));
    EXPECT_EQ(motor.getBones(), chain) << "the old chain stays";

    EXPECT_TRUE(motor.addBones({chain[1]}));
    EXPECT_TRUE(motor.getFollowerSkipNames().empty());
    // An empty list is accepted and clears the chain instead of failing.
    EXPECT_TRUE(motor.addBones({}));
    EXPECT_TRUE(motor.getBones().empty());
}

TEST(meshBonesMotor, ThreeBonesGiveFourJointPoints)
{
    rig r;
    meshBone* a = r.add(nullptr, "a", {0.f, 0.f}, {2.f, 0.f});
    meshBone* b = r.add(a, "b", {2.f, 2.f}, {2.f, 4.f});  // a gap of 2 between a's end and b's start
    meshBone* c = r.add(b, "c", {2.f, 4.f}, {4.f, 4.f});
    recordingMotor motor;
    ASSERT_TRUE(motor.addBones({a, b, c}));
    motor.setupFromBones();

    // Where a bone's end meets the next bone's start the joint is their midpoint: a ends at (2,0)
    // and b starts at (2,2), giving (2,1); b's end and c's start coincide at (2,4).
    const auto& j = motor.getJointPoints();
    ASSERT_EQ(j.size(), 4u);
    EXPECT_EQ(j[0], glm::vec3(0.f, 0.f, 0.f));
    EXPECT_EQ(j[1], glm::vec3(2.f, 1.f, 0.f));
    EXPECT_EQ(j[2], glm::vec3(2.f, 4.f, 0.f));
    EXPECT_EQ(j[3], glm::vec3(4.f, 4.f, 0.f));
    EXPECT_EQ(motor.getRestJointPoints(), j);
    // The length is summed over joint-to-joint spans, not bone lengths: (0,0)-(2,1) is sqrt 5,
    // (2,1)-(2,4) is 3 and (2,4)-(4,4) is 2.
    EXPECT_NEAR(motor.getChainLength(), std::sqrt(5.f) + 3.f + 2.f, 1e-5f);
    // One offset per bone maps the shared joints back to that bone's own start and end, which is
    // how the gap between a and b survives below.
    ASSERT_EQ(motor.getBoneFrameOffsets().size(), 3u);

    // Without moving any joint, the bones go back onto their rest points.
    for (meshBone* bone : {a, b, c}) {
        bone->setWorldStartPt(glm::vec4(9.f, 9.f, 0.f, 1.f));
        bone->setWorldEndPt(glm::vec4(7.f, 7.f, 0.f, 1.f));
    }
    // The world points are scrambled first, so the check shows placeBonesOnJoints rebuilding each
    // bone from joints and offsets, including a's and b's separate rest points across the gap.
    motor.placeBonesOnJoints();
    for (meshBone* bone : {a, b, c}) {
        expectPoint(bone->getWorldStartPt(), bone->getWorldRestStartPt().x, bone->getWorldRestStartPt().y, "start");
        expectPoint(bone->getWorldEndPt(), bone->getWorldRestEndPt().x, bone->getWorldRestEndPt().y, "end");
    }
}

TEST(meshBonesMotor, OneBoneGivesOneJointPointAndNoOffsets)
{
    rig r;
    auto chain = buildChain(r, 1);
    recordingMotor motor;
    motor.addBones(chain);
    motor.setupFromBones();
    EXPECT_EQ(motor.getJointPoints().size(), 1u);
    EXPECT_TRUE(motor.getBoneFrameOffsets().empty());
    // A single bone has one joint point, no span to sum and no offset, so the length is exactly
    // zero.
    EXPECT_EQ(motor.getChainLength(), 0.f);
}

TEST(meshBonesMotor, CurveParamsFollowTheChainAndFittingAStraightChainKeepsIt)
{
    rig r;
    auto chain = buildChain(r, 3);
    recordingMotor motor;
    motor.addBones(chain);
    motor.setupFromBones();
    // buildCurveParams reads the joints that setupFromBones produced.
    motor.buildCurveParams();
    ASSERT_EQ(motor.getJointParams().size(), 4u);
    // Each parameter is the chain length up to that joint over the total; three equal bones put
    // the joints at 0, 1/3, 2/3 and 1.
    EXPECT_EQ(motor.getJointParams().front(), 0.f);
    EXPECT_NEAR(motor.getJointParams()[1], 1.f / 3.f, 1e-6f);
    EXPECT_NEAR(motor.getJointParams()[2], 2.f / 3.f, 1e-6f);
    EXPECT_EQ(motor.getJointParams().back(), 1.f);
    EXPECT_EQ(motor.getCurveControlPoints()[1], glm::vec3(1.5f, 0.f, 0.f));

    // Fitting re-places the joints on the curve; a straight chain lands back on x = 1, 2, 3 with y
    // at zero.
    motor.fitJointsToCurve();
    const auto& j = motor.getJointPoints();
    EXPECT_NEAR(j[1].x, 1.f, 1e-5f);
    EXPECT_NEAR(j[2].x, 2.f, 1e-5f);
    EXPECT_NEAR(j[3].x, 3.f, 1e-5f);
    for (const auto& p : j)
        EXPECT_NEAR(p.y, 0.f, 1e-6f);
}

TEST(meshBonesMotor, RemoveBonesTakesOnlyARunAtAnEnd)
{
    rig r;
    auto chain = buildChain(r, 4);
    recordingMotor motor;
    motor.addBones(chain);

    // A lone middle bone would split the chain in two, so removal fails and no setup runs.
    EXPECT_FALSE(motor.removeBones({chain[1]}));
    EXPECT_EQ(motor.getBones().size(), 4u);
    EXPECT_EQ(motor.setups, 0);

    // Removing a run from the front succeeds, runs setup once and leaves two bones with three
    // joints.
    EXPECT_TRUE(motor.removeBones({chain[0], chain[1]}));
    EXPECT_EQ(motor.getBones(), (std::vector<meshBone*>{chain[2], chain[3]}));
    EXPECT_EQ(motor.setups, 1);
    EXPECT_EQ(motor.getJointPoints().size(), 3u);

    // A run at the back is taken as well.
    EXPECT_TRUE(motor.removeBones({chain[3]}));
    EXPECT_EQ(motor.getBones(), (std::vector<meshBone*>{chain[2]}));
}

TEST(meshBonesMotor, CompareBonesClassifiesSharedBones)
{
    rig r;
    auto c = buildChain(r, 5);
    recordingMotor empty;
    // A motor with no bones returns 0 for any list.
    EXPECT_EQ(empty.compareBones({c[0]}), 0);

    recordingMotor motor;
    motor.addBones({c[1], c[2], c[3]});
    // Codes seen here: 1 when the list holds every bone of the motor's chain, even with extra
    // bones around it; 2 for a part of the chain that includes its first or last bone; 3 for other
    // overlaps, such as a lone middle bone or a list that runs past the chain's end.
    struct Case {
        std::vector<meshBone*> list;
        int code;
    } cases[] = {
        {{c[1], c[2], c[3]}, 1},
        {{c[0], c[1], c[2], c[3], c[4]}, 1},  // holds the whole chain
        {{c[2], c[3]}, 2},                    // shares the last bone
        {{c[1], c[2]}, 2},                    // shares the first bone
        {{c[2]}, 3},
        {{c[3], c[4]}, 3},
    };
    for (const Case& k : cases)
        EXPECT_EQ(motor.compareBones(k.list), k.code) << k.list.size();
    // An empty list matches only a motor whose chain is also empty.
    EXPECT_TRUE(empty.hasSameBones({}));
    EXPECT_FALSE(motor.hasSameBones({}));
}

TEST(meshBonesMotor, ForceFieldIdsStayUnique)
{
    recordingMotor motor;
    // Adding an id that is already present is ignored and first-added order is kept, giving {7,
    // 3}.
    motor.addForceField(7);
    motor.addForceField(7);
    motor.addForceField(3);
    EXPECT_EQ(motor.getForceFieldIds(), (std::vector<int32_t>{7, 3}));
    EXPECT_TRUE(motor.hasForceField(7));
    motor.removeForceField(7);
    EXPECT_FALSE(motor.hasForceField(7));
    EXPECT_EQ(motor.getForceFieldIds(), (std::vector<int32_t>{3}));
}

TEST(meshBonesMotor, JsonRoundTripKeepsChainForceFieldsAndBothChannelKinds)
{
    rig r;
    auto chain = buildChain(r, 3);
    recordingMotor out;
    out.setName("motor_4");
    out.addBones({chain[1], chain[2]});
    out.addForceField(5);
    out.addForceField(2);
    auto* curve = new bezierPathSplineInterpolator(0.f, 1.f);
    curve->setKeyValue(10.f, 3.f);
    out.setInterpolator("value", curve);
    auto* stepped = new fixedValueInterpolator();
    stepped->setKeyValue(4, 2);
    out.setInterpolator("image", stepped);

    rapidjson::Document doc;
    doc.SetObject();
    // prepareNodeWrite is called on the document before dataWrite, and the written fields are then
    // read through getJsonValue.
    dataExSerialize::prepareNodeWrite(&out, doc);
    out.dataWrite(doc);
    const rapidjson::Value& value = out.getJsonValue();
    ASSERT_TRUE(value.HasMember("bone_ids"));
    ASSERT_TRUE(value.HasMember("force_field_ids"));
    ASSERT_TRUE(value["interpolators"].HasMember("value"));
    // Each interpolator is stored with its type name, and the reader below rebuilds the matching
    // class from it.
    EXPECT_STREQ(value["interpolators"]["image"]["type"].GetString(), "fixedValueInterpolator");

    recordingMotor in;
    // Bones come back by id, resolved against the rig's full bone list, and keep their saved
    // order.
    in.dataReadBack(doc, value, r.all());
    EXPECT_EQ(in.getName(), "motor_4");
    EXPECT_EQ(in.getBones(), (std::vector<meshBone*>{chain[1], chain[2]}));
    EXPECT_EQ(in.getForceFieldIds(), (std::vector<int32_t>{5, 2}));
    auto* readCurve = dynamic_cast<bezierPathSplineInterpolator*>(in.getInterpolator("value"));
    ASSERT_NE(readCurve, nullptr);
    EXPECT_EQ(readCurve->getPoints(), curve->getPoints());
    auto* readStepped = dynamic_cast<fixedValueInterpolator*>(in.getInterpolator("image"));
    ASSERT_NE(readStepped, nullptr);
    EXPECT_EQ(readStepped->getKeyMap(), stepped->getKeyMap());
}

TEST(meshBonesMotor, StaleBoneIdsLeaveNoBonesAndNoChannels)
{
    rig r;
    buildChain(r, 2);
    rapidjson::Document doc;
    doc.Parse(R"({"name":"m","type":"recordingMotor","bone_ids":[40,41],"force_field_ids":[],
                  "interpolators":{"value":{"times":[0],"values":[1],"type":"bezierPathSplineInterpolator"}}})");
    ASSERT_FALSE(doc.HasParseError());
    recordingMotor motor;
    // Ids 40 and 41 match no rig bone, so the chain is empty, and the value channel is not
    // restored either even though its JSON is well formed.
    motor.dataReadBack(doc, doc, r.all());
    EXPECT_TRUE(motor.getBones().empty());
    EXPECT_EQ(motor.getInterpolator("value"), nullptr);
}

TEST(meshBonesMotor, WriteBonesCarriesOffChainBonesAndLeavesChainBones)
{
    rig r;
    auto chain = buildChain(r, 2);
    // side starts at chain[0]'s end (1,0) and points up, so it moves with chain[0] but is not in
    // the motor's chain.
    meshBone* side = r.add(chain[0], "side", {1.f, 0.f}, {1.f, 1.f});  // hangs off the first bone's end
    recordingMotor motor;
    motor.addBones(chain);

    // Turn the first bone 90 degrees about its start, as a run would.
    chain[0]->setWorldStartPt(glm::vec4(0.f, 0.f, 0.f, 1.f));
    chain[0]->setWorldEndPt(glm::vec4(0.f, 1.f, 0.f, 1.f));
    // writeBones carries off-chain children along: turning chain[0] 90 degrees moves side's start
    // to the new end (0,1) and turns its up direction to -x, so its end goes to (-1,1).
    motor.writeBones();

    expectPoint(side->getWorldStartPt(), 0.f, 1.f, "side start");
    expectPoint(side->getWorldEndPt(), -1.f, 1.f, "side end");
    expectPoint(chain[1]->getWorldStartPt(), 1.f, 0.f, "chain bone is the motor's to pose");
    // The chain bone's parent frame is the moved bone's new frame.
    const glm::vec4 p = chain[1]->getParentWorldMat() * glm::vec4(1.f, 0.f, 0.f, 1.f);
    // The result (0,2) puts local (1,0) one unit past the moved bone's new end (0,1) along its new
    // direction.
    expectPoint(p, 0.f, 2.f, "parent frame");
}

TEST(meshBonesMotor, HandleHitTestFindsTheFirstHandleWithinOne)
{
    // Subclass that pushes translate handles straight into guiNodes, so hit-testing runs without
    // any bone chain.
    class handleMotor : public recordingMotor {
    public:
        void addHandle(glm::vec3 p)
        {
            auto node = std::make_unique<meshBoneGuiTranslateNode>();
            node->position = p;
            guiNodes.push_back(std::move(node));
        }
    };
    handleMotor a, b;
    a.addHandle({10.f, 0.f, 0.f});
    b.addHandle({0.f, 0.f, 0.f});
    b.addHandle({0.5f, 0.f, 0.f});
    // A hit is the first handle within distance one, not the nearest: at 0.6, handle 0 is 0.6 away
    // and wins although handle 1 is only 0.1 away.
    EXPECT_EQ(meshBonesMotor::findGuiNodeIndexAt(&b, {0.6f, 0.f, 0.f}), 0);
    // At 1.4 handle 0 is out of reach and handle 1, 0.9 away, is taken; at 3.0 neither is, giving
    // -1.
    EXPECT_EQ(meshBonesMotor::findGuiNodeIndexAt(&b, {1.4f, 0.f, 0.f}), 1);
    EXPECT_EQ(meshBonesMotor::findGuiNodeIndexAt(&b, {3.f, 0.f, 0.f}), -1);
    // From (0,1), a's handle is about 10 away and b's handle 0 is exactly 1 away, so a distance of
    // one still counts as a hit.
    auto hit = meshBonesMotor::findGuiNodeAt({&a, &b}, {0.f, 1.f, 0.f});
    EXPECT_EQ(hit.first, &b);
    EXPECT_EQ(hit.second, 0);
    // With no hit, the returned pair's motor pointer is null.
    EXPECT_EQ(meshBonesMotor::findGuiNodeAt({&a, &b}, {5.f, 5.f, 0.f}).first, nullptr);
    b.clearGuiNodes();
    EXPECT_TRUE(b.getGuiNodes().empty());
}
