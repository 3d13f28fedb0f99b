// Scene guides: image and video guides in a game, their handles, input and
// saving.
#include "EngineCore/game/meshGuideMotor.h"

#include "EngineCore/render/renderBasicTextureEntity.h"
#include "EngineCore/render/renderVideoEntity.h"
#include "tests/EngineCore/game/guideTestSupport.h"
#include "tests/support/movieTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Fixture on top of the shared game view fixture; before each test it writes an 8 by 8 orange PNG
// into a temporary folder so image guides have a real picture to decode.
class guideTest : public gameViewTest {
protected:
    void SetUp() override
    {
        gameViewTest::SetUp();
        picture = dir.file("guide.png");
        // Runs the external convert command; a non-zero exit status fails setup, because every
        // image test here needs that file.
        ASSERT_EQ(std::system(("convert -size 8x8 xc:orange 'PNG32:" + picture + "'").c_str()), 0);
    }
    // Adds an image guide, loads it quietly through reset and then places the manager's guides
    // into the "ui" layer; the static_cast holds because the guide was just created as a
    // meshGuideImage.
    meshGuideImage* addImageGuide(meshGuideMotorManager& guides, const std::string& path)
    {
        auto* guide = static_cast<meshGuideImage*>(guides.addGuide(std::make_unique<meshGuideImage>(path, game.get()), true));
        vxtest::StdoutCapture quiet;
        guide->reset();
        guides.addGuidesToGame("ui");
        return guide;
    }
    static void expectPoint(const glm::vec2& p, float x, float y)
    {
        // Compared within 1e-5 because handle and picture positions come out of float arithmetic
        // on the corners.
        EXPECT_NEAR(p.x, x, 1e-5f);
        EXPECT_NEAR(p.y, y, 1e-5f);
    }

    vxtest::TempDir dir;
    std::string picture;
};

TEST_F(guideTest, NewImageGuideIsAFourByFourPictureOnTheOriginWithHiddenHandles)
{
    meshGuideMotorManager guides;
    meshGuideImage* guide = addImageGuide(guides, picture);
    ASSERT_TRUE(guide->isLoaded());
    renderBasicTextureEntity* image = guide->getImageEntity();
    // A fresh guide is 4 by 4 units centred on the origin, so its corners sit at plus or minus 2
    // on each axis, in the order lower left, upper left, upper right, lower right.
    EXPECT_FLOAT_EQ(image->width, 4.f);
    EXPECT_FLOAT_EQ(image->height, 4.f);
    expectPoint(image->position, 0.f, 0.f);
    // The picture is on layer 1 and the handles on layer 2, one above it.
    EXPECT_EQ(image->renderLayer, 1);
    ASSERT_EQ(guide->getHandles().size(), 4u);
    const float corners[4][2] = {{-2.f, -2.f}, {-2.f, 2.f}, {2.f, 2.f}, {2.f, -2.f}};
    for (int i = 0; i < 4; ++i) {
        expectPoint(guide->getHandlePosition(i), corners[i][0], corners[i][1]);
        EXPECT_FALSE(guide->getHandles()[size_t(i)].entity->visible);
        EXPECT_EQ(guide->getHandles()[size_t(i)].entity->renderLayer, 2);
    }
    // Adding to the game registers the guide as a process object under its own id, and the guide
    // is flagged as externally owned.
    EXPECT_TRUE(game->hasGameProcessObject(guide->id, guide));
    EXPECT_TRUE(guide->externallyOwned);
}

TEST_F(guideTest, DraggingACornerMovesItsNeighboursAndRefitsThePicture)
{
    meshGuideMotorManager guides;
    meshGuideImage* guide = addImageGuide(guides, picture);
    // Tap code 0 acts as a press: pressing on the corner at (-2, -2) selects handle 0 and enlarges
    // it to scale 0.55, while the other handles stay at 0.35.
    guide->tap(0, -2.f, -2.f);
    EXPECT_EQ(guide->getSelectedHandle(), 0);
    EXPECT_FLOAT_EQ(guide->getHandles()[0].baseScale, 0.55f);
    EXPECT_FLOAT_EQ(guide->getHandles()[1].baseScale, 0.35f);
    // Code 1 drags: moving handle 0 to (-1, -1.5) also moves handle 1 to x = -1 and handle 3 to y
    // = -1.5, so the quad stays a rectangle; the picture becomes 2 - (-1) = 3 wide and 2 - (-1.5)
    // = 3.5 tall, centred at (0.5, 0.25).
    guide->tap(1, -1.f, -1.5f);
    expectPoint(guide->getHandlePosition(0), -1.f, -1.5f);
    expectPoint(guide->getHandlePosition(1), -1.f, 2.f);
    expectPoint(guide->getHandlePosition(2), 2.f, 2.f);
    expectPoint(guide->getHandlePosition(3), 2.f, -1.5f);
    EXPECT_FLOAT_EQ(guide->getImageEntity()->width, 3.f);
    EXPECT_FLOAT_EQ(guide->getImageEntity()->height, 3.5f);
    expectPoint(guide->getImageEntity()->position, 0.5f, 0.25f);
    // Code 2 releases, and every handle goes back to the resting scale.
    guide->tap(2, -1.f, -1.5f);
    for (const meshGuideHandle& handle : guide->getHandles())
        EXPECT_FLOAT_EQ(handle.baseScale, 0.35f);
}

TEST_F(guideTest, DraggingThePictureMovesEveryHandle)
{
    meshGuideMotorManager guides;
    meshGuideImage* guide = addImageGuide(guides, picture);
    // A press inside the picture but away from the handles grabs the whole picture: dragging from
    // x = 0.5 to 3.5 shifts everything by 3, so corner 0 goes from (-2, -2) to (1, -2), the centre
    // moves to (3, 0) and the width stays 4.
    EXPECT_TRUE(guide->containsPoint(0.5f, 0.5f));
    guide->tap(0, 0.5f, 0.5f);
    guide->tap(1, 3.5f, 0.5f);
    expectPoint(guide->getHandlePosition(0), 1.f, -2.f);
    expectPoint(guide->getHandlePosition(2), 5.f, 2.f);
    expectPoint(guide->getImageEntity()->position, 3.f, 0.f);
    EXPECT_FLOAT_EQ(guide->getImageEntity()->width, 4.f);
}

TEST_F(guideTest, HandlesKeepTheirScreenSizeButNeverShrinkBelowAQuarterUnit)
{
    meshGuideMotorManager guides;
    meshGuideImage* guide = addImageGuide(guides, picture);
    manager->worldLimits = renderRect{0.f, 0.f, 64.f, 64.f};
    manager->cameraView = renderRect{0.f, 0.f, 32.f, 64.f};
    guide->tap(0, -2.f, -2.f);
    game->update();
    // With this camera the unselected handle is 0.35 × 25 = 8.75 units wide and the selected one
    // 0.55 × 25, so the handle size follows the view rather than the world.
    EXPECT_FLOAT_EQ(guide->getHandles()[1].entity->width, 8.75f);
    EXPECT_FLOAT_EQ(guide->getHandles()[0].entity->height, 0.55f * 25.f);
    manager->cameraView = renderRect{0.f, 0.f, 0.5f, 64.f};
    game->update();
    // A view 0.5 units wide would make the handle far smaller, but its width stops at the 0.25
    // floor.
    EXPECT_FLOAT_EQ(guide->getHandles()[1].entity->width, 0.25f);
}

TEST_F(guideTest, NamesTakeTheFirstFreeNumber)
{
    meshGuideMotorManager guides;
    // The naming rule again, this time with a game attached: guides are named guide_N in order,
    // and the lowest free number is reused.
    guides.addGuide(std::make_unique<meshGuideImage>(picture), true);
    guides.addGuide(std::make_unique<meshGuideImage>(picture), true);
    EXPECT_EQ(guides.getGuides()[1]->getName(), "guide_2");
    EXPECT_EQ(guides.getNewGuideName(), "guide_3");
    guides.removeGuide("guide_1", false);
    EXPECT_EQ(guides.getNewGuideName(), "guide_1");
    EXPECT_EQ(guides.getGuides().size(), 1u);
}

TEST_F(guideTest, RemovedGuideGoesWithItsEntitiesAndItsTexture)
{
    meshGuideMotorManager guides;
    // Counts are taken before the guide exists so the test can show that removal brings them back
    // down.
    const size_t texturesBefore = textures->getTextureCount();
    const size_t entitiesBefore = liveEntities();
    meshGuideImage* guide = addImageGuide(guides, picture);
    {
        vxtest::StdoutCapture quiet;
        guide->reset();  // a second load replaces the first
    }
    const size_t texturesLoaded = textures->getTextureCount();
    // Reloading does not leave the first load's entities behind: the count is five above the
    // start, the picture plus four handles.
    EXPECT_EQ(liveEntities(), entitiesBefore + 5);
    // false keeps the file; the guide is marked dead and no longer externally owned, so the game
    // frees it on the next update.
    guides.removeGuide(guide->getName(), false);
    // The game still holds the guide: it is deleted at the next sweep.
    EXPECT_TRUE(guide->dead);
    EXPECT_FALSE(guide->externallyOwned);
    game->update();
    EXPECT_EQ(liveEntities(), entitiesBefore);
    // The node texture of the handles stays cached by the game; the picture is gone.
    EXPECT_EQ(textures->getTextureCount(), texturesLoaded - 1);
    EXPECT_LE(textures->getTextureCount(), texturesBefore + 1);
}

TEST_F(guideTest, UndecodableOrMissingPictureLeavesTheGuideUnloaded)
{
    const std::string broken = dir.file("broken.png");
    ASSERT_TRUE(vxtest::writeFile(broken, "not an image at all"));
    // Runs once with a file that is not an image and once with a path that does not exist; only
    // the undecodable file prints the load error.
    for (const std::string& path : {broken, dir.file("missing.png")}) {
        meshGuideImage guide(path, game.get());
        const size_t before = manager->getEntities().size();
        vxtest::StdoutCapture out;
        guide.reset();
        EXPECT_FALSE(guide.isLoaded()) << path;
        EXPECT_EQ(out.contains("Could not load the guide image"), path == broken) << path;
        // A failed load adds no entities, and the later calls on the unloaded guide are made only
        // to show they return without effect.
        EXPECT_EQ(manager->getEntities().size(), before);
        EXPECT_FALSE(guide.containsPoint(0.f, 0.f));
        guide.tap(0, 0.f, 0.f);
        guide.setAlpha(0.5f);
        guide.setVisible(true);
    }
}

TEST_F(guideTest, HandlePositionsSurviveSavingAndReadingBack)
{
    rapidjson::Document doc;
    doc.SetObject();
    {
        meshGuideMotorManager guides;
        meshGuideImage* guide = addImageGuide(guides, picture);
        guide->tap(0, -2.f, -2.f);
        guide->tap(1, -1.f, -1.5f);
        // Writes the manager into doc, then copies its JSON value over the document root, so doc
        // itself becomes the manager's object with a "motors" member.
        dataExSerialize::prepareNodeWrite(&guides, doc);
        guides.dataWrite(doc);
        doc.CopyFrom(guides.getJsonValue(), doc.GetAllocator());
    }
    // Runs one game step after the first manager has gone out of scope.
    game->update();
    // A stray guide of the base type is skipped on reading.
    rapidjson::Value stray(rapidjson::kObjectType);
    stray.AddMember("name", "odd", doc.GetAllocator());
    stray.AddMember("type", "meshGuideMotor", doc.GetAllocator());
    // The stray entry sits beside guide_1, to show that reading skips the base type but keeps the
    // valid guide.
    doc["motors"].AddMember("odd", stray, doc.GetAllocator());

    meshGuideMotorManager read;
    {
        vxtest::StdoutCapture quiet;
        read.dataReadBack(doc, doc);
    }
    ASSERT_EQ(read.getGuides().size(), 1u);
    auto* guide = dynamic_cast<meshGuideImage*>(read.getGuides()[0]);
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->getName(), "guide_1");
    EXPECT_EQ(guide->getAssetFilename(), picture);
    // The read guide is given the game before reset, and reset rebuilds its picture and handles
    // from the saved points.
    guide->setGame(game.get());
    {
        vxtest::StdoutCapture quiet;
        guide->reset();
    }
    // These match the drag made before saving: corner 0 at (-1, -1.5), a height of 3.5 and the
    // centre at (0.5, 0.25).
    expectPoint(guide->getHandlePosition(0), -1.f, -1.5f);
    expectPoint(guide->getHandlePosition(3), 2.f, -1.5f);
    EXPECT_FLOAT_EQ(guide->getImageEntity()->height, 3.5f);
    expectPoint(guide->getImageEntity()->position, 0.5f, 0.25f);
}

TEST_F(guideTest, SavedHandleListOfAnotherLengthLoadsTheDefaultCorners)
{
    meshGuideImage guide(picture, game.get());
    // Two saved points instead of four make reset print a warning and fall back to the default 4
    // by 4 corners.
    guide.getHandlePoints() = {b2Vec2(1.f, 1.f), b2Vec2(2.f, 2.f)};
    vxtest::StdoutCapture out;
    guide.reset();
    EXPECT_TRUE(out.contains("handle points instead of 4"));
    ASSERT_EQ(guide.getHandles().size(), 4u);
    EXPECT_FLOAT_EQ(guide.getImageEntity()->width, 4.f);
}

// ---- video guides ---------------------------------------------------------------

class videoGuideTest : public guideTest {
protected:
    void SetUp() override
    {
        guideTest::SetUp();
        vxtest::StdoutCapture quiet;
        // Loads the swizzled texture shader and tags it "Swizzle Texture Program", then builds all
        // shaders, so it exists before any movie is drawn.
        shaderProgram* swizzle = manager->loadShaderProgramFromFiles(
            "base_texture_colour_vary_vshader", "base_texture_colour_vary_ambient_swizzled_fshader");
        swizzle->tagName = "Swizzle Texture Program";
        manager->shaders->buildAllIfNeeded();
    }
    // Loads the guide and draws until its movie shows a frame.
    meshGuideVideo* addVideoGuide(meshGuideMotorManager& guides, const std::string& path)
    {
        auto* guide =
            static_cast<meshGuideVideo*>(guides.addGuide(std::make_unique<meshGuideVideo>(path, game.get()), true));
        vxtest::StdoutCapture quiet;
        guide->reset();
        guides.addGuidesToGame("ui");
        frame();
        // A missing movie leaves no video entity, so the wait is skipped.
        if (guide->getVideoEntity())
            guide->getVideoEntity()->waitForLoad();
        frame();
        return guide;
    }
};

TEST_F(videoGuideTest, CornerDragKeepsTheMovieAspectRatio)
{
    const std::string movie = dir.file("wide.mov");
    ASSERT_TRUE(vxtest::makeTestMovie(movie, "color=c=gray:s=1920x1080:r=10:d=0.2"));
    meshGuideMotorManager guides;
    meshGuideVideo* guide = addVideoGuide(guides, movie);
    ASSERT_TRUE(guide->isLoaded());
    ASSERT_EQ(guide->getVideoEntity()->getFrameWidth(), 1920);
    // Pressing at (2, 2) grabs the upper right corner, handle 2. Dragging it to (4, 3) makes the
    // guide span x = -2 to 4, 6 units wide. The height follows the 1920 by 1080 ratio: 6 / (1920 /
    // 1080) = 3.375. The top therefore ends at 1.375 rather than the dragged y of 3, and the video
    // centre y is (1.375 + -2) / 2.
    guide->tap(0, 2.f, 2.f);
    guide->tap(1, 4.f, 3.f);
    const float top = -2.f + 6.f / (1920.f / 1080.f);
    EXPECT_NEAR(guide->getHandlePosition(2).y, top, 1e-5f);
    EXPECT_NEAR(guide->getHandlePosition(1).y, top, 1e-5f);
    EXPECT_FLOAT_EQ(guide->getHandlePosition(0).y, -2.f);
    EXPECT_FLOAT_EQ(guide->getHandlePosition(3).x, 4.f);
    EXPECT_FLOAT_EQ(guide->getVideoScaleX(), 6.f);
    EXPECT_NEAR(guide->getVideoScaleY(), top + 2.f, 1e-5f);
    EXPECT_NEAR(guide->getVideoPosition().y, (top - 2.f) / 2.f, 1e-5f);
}

TEST_F(videoGuideTest, AnimationFrameTimesTheScaleMapsOntoTheMovie)
{
    const std::string movie = dir.file("ten.mov");
    ASSERT_TRUE(vxtest::makeTestMovie(movie, "testsrc=size=32x24:rate=10:duration=10"));
    meshGuideMotorManager guides;
    meshGuideVideo* guide = addVideoGuide(guides, movie);
    ASSERT_TRUE(guide->getVideoEntity()->isRangeKnown());
    // With the 10-second movie, frame 25 of the range 0 to 100 shows 2.5 seconds into the movie.
    guides.setGuidesModeState(25.f, 0.f, 100.f);
    guide->update();
    EXPECT_NEAR(guide->getVideoEntity()->getVideoTime(), 2.5f, 0.01f);
    guide->setTimeScale(2.f);
    // At scale 2, frame 75 lands 5 seconds in rather than past the movie's 10-second end.
    guides.setGuidesModeState(75.f, 0.f, 100.f);
    guide->update();
    EXPECT_NEAR(guide->getVideoEntity()->getVideoTime(), 5.f, 0.01f);
}

TEST_F(videoGuideTest, MissingMovieLeavesTheGuideUnloadedWithZeroPlacement)
{
    meshGuideVideo guide(dir.file("none.mov"), game.get());
    guide.reset();
    EXPECT_FALSE(guide.isLoaded());
    EXPECT_EQ(guide.getVideoScaleX(), 0.f);
    EXPECT_EQ(guide.getVideoScaleY(), 0.f);
    EXPECT_EQ(guide.getVideoPosition(), glm::vec2(0.f));
    // Unlike a failed image, a missing movie also leaves the guide with no handles at all.
    EXPECT_TRUE(guide.getHandles().empty());
}

TEST(meshGuideVideo, TimeScaleReadsBackAndAMissingOneReadsOne)
{
    rapidjson::Document doc;
    doc.SetObject();
    // Serialized without a game; only the name, the asset and the time scale are checked.
    meshGuideVideo saved("movie.mp4");
    saved.setName("guide_1");
    saved.setTimeScale(0.5f);
    dataExSerialize::prepareNodeWrite(&saved, doc);
    saved.dataWrite(doc);
    meshGuideVideo read;
    read.dataReadBack(doc, saved.getJsonValue());
    EXPECT_FLOAT_EQ(read.getTimeScale(), 0.5f);
    EXPECT_EQ(read.getAssetFilename(), "movie.mp4");

    // Removing "time_scale" mimics data saved without it. Reading such data turns an explicitly
    // set 3 back to 1, so the default is applied rather than the old value kept.
    saved.getJsonValue().RemoveMember("time_scale");
    meshGuideVideo old;
    old.setTimeScale(3.f);
    old.dataReadBack(doc, saved.getJsonValue());
    EXPECT_FLOAT_EQ(old.getTimeScale(), 1.f);
}

} // namespace
