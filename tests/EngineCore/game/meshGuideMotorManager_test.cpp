/*
 * Checks the guide manager without a running game: how new guides are named, removal with or
 * without deleting the asset file, and a full round trip through the serializer. The two helpers
 * wrap a root node, so a test can turn a manager into JSON text and build a second manager from
 * that text. Reading goes through dataReadBack with the manager's sub-object, looked up under the
 * same key the writer registered.
 */
#include "EngineCore/game/meshGuideMotor.h"

#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

using dataExSerialize::baseNode;

namespace {

std::string writeManager(meshGuideMotorManager& manager)
{
    baseNode node(1, "");
    // The key registered here is the one readManager looks up, so the two helpers must stay in
    // step.
    node.addNode("MeshGuideMotorManager", &manager);
    node.prepareWrite(false, {});
    node.writeNodes();
    return node.getJsonString();
}

void readManager(meshGuideMotorManager& manager, const std::string& text)
{
    baseNode node(1, "");
    // ASSERT_TRUE in a void helper returns only from the helper on failure, so the calling test
    // keeps running and its later checks report the failure too.
    ASSERT_TRUE(node.readFromString(text));
    manager.dataReadBack(node.getDocument(), node.getDocument()["MeshGuideMotorManager"]);
}

} // namespace

TEST(meshGuideMotorManager, NewNamesFillTheFirstGap)
{
    meshGuideMotorManager manager;
    manager.addGuide(std::make_unique<meshGuideImage>("a.png"), true);
    manager.addGuide(std::make_unique<meshGuideImage>("b.png"), true);
    // With guide_1 and guide_2 taken the next name is guide_3, but once guide_1 is removed the
    // lowest free number, 1, is handed out again instead of 3.
    EXPECT_EQ(manager.getNewGuideName(), "guide_3");
    // false keeps the asset file on disk; the next test covers true.
    manager.removeGuide("guide_1", false);
    EXPECT_EQ(manager.getNewGuideName(), "guide_1");
    ASSERT_EQ(manager.getGuides().size(), 1u);
    EXPECT_EQ(manager.getGuideByName("guide_2")->getAssetFilename(), "b.png");
    manager.clearGuides();
    EXPECT_TRUE(manager.getGuides().empty());
}

TEST(meshGuideMotorManager, RemovingWithTheAssetDeletesTheFile)
{
    vxtest::TempDir dir;
    const std::string file = dir.file("guide.png");
    vxtest::writeFile(file, "png");
    meshGuideMotorManager manager;
    manager.addGuide(std::make_unique<meshGuideImage>(file), true);
    manager.removeGuide("guide_1", true);
    EXPECT_TRUE(manager.getGuides().empty());
    // The file was written with content before the removal, so an empty read afterwards is how the
    // test sees that removal deleted it.
    EXPECT_TRUE(vxtest::readBytes(file).empty());
}

TEST(meshGuideMotorManager, GuidesSurviveSaveAndReadWithTheirHandles)
{
    meshGuideMotorManager manager;
    meshGuideMotor* image = manager.addGuide(std::make_unique<meshGuideImage>("a.png"), true);
    image->getHandlePoints() = {b2Vec2(-1.f, -1.5f), b2Vec2(-1.f, 2.f), b2Vec2(2.f, 2.f), b2Vec2(2.f, -1.5f)};
    auto video = std::make_unique<meshGuideVideo>("m.mp4");
    video->setTimeScale(0.5f);
    manager.addGuide(std::move(video), true);
    // The image guide reports the first argument, 4, as its current frame.
    manager.setGuidesModeState(4.f, 0.f, 20.f);
    EXPECT_FLOAT_EQ(image->getCurrentFrame(), 4.f);
    const std::string text = writeManager(manager);

    meshGuideMotorManager read;
    readManager(read, text);
    ASSERT_EQ(read.getGuides().size(), 2u);
    EXPECT_EQ(read.getGuides()[0]->getHandlePoints()[0].y, -1.5f);
    EXPECT_NE(dynamic_cast<meshGuideImage*>(read.getGuides()[0]), nullptr);
    auto* readVideo = dynamic_cast<meshGuideVideo*>(read.getGuides()[1]);
    ASSERT_NE(readVideo, nullptr);
    EXPECT_FLOAT_EQ(readVideo->getTimeScale(), 0.5f);
    // Writing the read manager again must give identical text, so every saved field, handle points
    // and time scale included, survives the round trip unchanged.
    EXPECT_EQ(writeManager(read), text);
}

TEST(meshGuideMotorManager, UnknownGuideTypesAreSkippedAndAMissingTimeScaleIsOne)
{
    meshGuideMotorManager manager;
    vxtest::StdoutCapture out;
    // guide_1 has the base type, which the reader skips with a message; guide_2 is a video guide
    // with no "time_scale" key, so it reads back with a scale of 1.
    readManager(manager, "{\"MeshGuideMotorManager\":{\"motors\":{"
                         "\"guide_1\":{\"name\":\"guide_1\",\"type\":\"meshGuideMotor\"},"
                         "\"guide_2\":{\"name\":\"guide_2\",\"type\":\"meshGuideVideo\",\"asset_filename\":\"m\"}}}}");
    EXPECT_TRUE(out.contains("skipping a guide of type meshGuideMotor"));
    ASSERT_EQ(manager.getGuides().size(), 1u);
    auto* video = dynamic_cast<meshGuideVideo*>(manager.getGuides()[0]);
    ASSERT_NE(video, nullptr);
    EXPECT_FLOAT_EQ(video->getTimeScale(), 1.f);

    // Without "motors" the guides stay.
    readManager(manager, "{\"MeshGuideMotorManager\":{}}");
    // A manager object with no "motors" member leaves the existing guide list as it was instead of
    // clearing it.
    EXPECT_EQ(manager.getGuides().size(), 1u);
}
