// The animate view on a real GL context: programs, the render loop, the posed
// character, playback and re-bakes.
#include "EngineCore/game/basicGame.h"
#include "EngineCore/game/basicGameProcessInterface.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "EngineCore/mesh/meshRenderRegion.h"
#include "EngineCore/render/shaderProgram.h"
#include "tests/app/glviews/glViewFixture.h"

#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"

#include <QOpenGLContext>

#include <mutex>
#include <thread>
#include <vector>

namespace {

// Notification names as they are posted, from any thread.
struct notificationLog {
    // Registers one observer per name, keyed by this object so the destructor can drop them all in
    // one call. PostingThread delivery runs the callback on whichever thread posts, including a
    // bake thread, which is why every access to posted goes through the mutex.
    explicit notificationLog(const std::vector<const char*>& names) {
        for (const char* name : names) {
            NotificationCenter::addObserver(
                this, name,
                [this](const NotificationCenter::Notification& note) {
                    // The callback can run on a bake thread while the test thread calls take or
                    // count, so the append happens under the same lock.
                    std::lock_guard<std::mutex> lock(mutex);
                    posted.push_back(note.name);
                },
                NotificationCenter::Delivery::PostingThread);
        }
    }
    // Observers are removed before the members are destroyed, so no later post reaches a log that
    // no longer exists.
    ~notificationLog() { NotificationCenter::removeObservers(this); }
    // Swapping under the lock hands back everything posted so far and leaves the log empty. Tests
    // call it to read one phase, or to throw away the posts of an earlier phase.
    std::vector<std::string> take() {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> out;
        out.swap(posted);
        return out;
    }
    // Counts without clearing, so a later take still returns the same posts.
    size_t count(const std::string& name) {
        std::lock_guard<std::mutex> lock(mutex);
        return static_cast<size_t>(std::count(posted.begin(), posted.end(), name));
    }
    std::mutex mutex;
    std::vector<std::string> posted;
};

// Centroid of the posed points of the upper (tip) or lower half of the rest shape.
glm::vec2 posedCentroid(const renderPoseMeshEntity& entity, bool upper) {
    // Both arrays hold three floats per point, read here as x, y and z. rest[1] is read before the
    // loop, so the entity must have at least one point.
    const float* rest = entity.getRestPoints();
    const float* posed = entity.getRenderPoints();
    float minY = rest[1], maxY = rest[1];
    for (int i = 0; i < entity.getNumPoints(); ++i) {
        minY = std::min(minY, rest[3 * i + 1]);
        maxY = std::max(maxY, rest[3 * i + 1]);
    }
    // The halves are split at the middle of the rest shape's height. With minY 0 and maxY 100,
    // midY is 50, the upper test keeps rest y above 75 and the lower test keeps rest y below 25.
    const float midY = (minY + maxY) / 2.f;
    glm::vec2 sum(0.f);
    int count = 0;
    for (int i = 0; i < entity.getNumPoints(); ++i) {
        const float y = rest[3 * i + 1];
        // A quarter away from the joint, so the point sits inside its half.
        if (upper ? y > midY + (maxY - midY) / 2.f : y < midY - (midY - minY) / 2.f) {
            // Points are chosen by rest y but summed at posed x and y, so the centroid follows the
            // bone that moves that half.
            sum += glm::vec2(posed[3 * i], posed[3 * i + 1]);
            ++count;
        }
    }
    // Returns the origin when no point lies in the chosen quarter, so the division never runs with
    // a zero count.
    return count > 0 ? sum / static_cast<float>(count) : glm::vec2(0.f);
}

} // namespace

// One frame is drawn first so the view has built its programs, and the context is made current
// because glGetProgramiv needs it.
TEST_F(GLViewTest, AllTwelveProgramsCompileAndLink) {
    showView();
    drawFrames(1);
    view->makeCurrent();
    for (shaderProgram* program : view->getCoreShaders()) {
        ASSERT_NE(program, nullptr);
        // A zero id means no program object was made. The tag name is streamed so a failure names
        // the program.
        ASSERT_NE(program->programId, 0u) << program->tagName;
        GLint linked = 0;
        glGetProgramiv(program->programId, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE) << program->tagName;
    }
    // Two programs from the same pair of shaders stay two programs.
    EXPECT_NE(view->getShaderProgram("Base Texture Program"), view->getShaderProgram("Base Ambient Texture Program"));
    // A null lookup here would mean the ambient program was never registered under this name.
    EXPECT_NE(view->getShaderProgram("Standard Ambient Program"), nullptr);
    view->doneCurrent();
}

// For speed choice c the view is expected to draw on tick 0 and then on every (c + 1)th tick.
TEST_F(GLViewTest, FrameRateChoiceDrawsOnEveryChoicePlusOneTick) {
    for (int choice : {0, 2, 5}) {
        EngineAppUtilities::setPlaybackSpeed(choice);
        showView();
        std::vector<int> drawnOn;
        // Running 3 × (c + 1) ticks gives exactly three expected draws. For choice 2 that is nine
        // ticks, with draws on ticks 0, 3 and 6.
        for (int t = 0; t < 3 * (choice + 1); ++t) {
            const int before = view->drawnFrameCount();
            tick(25);
            if (view->drawnFrameCount() > before) {
                drawnOn.push_back(t);
            }
        }
        std::vector<int> expected;
        for (int t = 0; t < 3 * (choice + 1); t += choice + 1) {
            expected.push_back(t);
        }
        EXPECT_EQ(drawnOn, expected) << "choice " << choice;
        // The view is dropped so the next choice starts from a fresh view that picks up the new
        // speed in showView.
        view.reset();
    }
}

TEST_F(GLViewTest, AnInactiveViewNeitherPaintsNorCountsTicks) {
    showView();
    drawFrames(1);
    // After this neither the drawn-frame count nor the tick counter may move, whatever the timer
    // or the window system does.
    view->setDrawActive(false);
    const int drawn = view->drawnFrameCount();
    const uint32_t ticks = view->tickCounter();
    for (int i = 0; i < 6; ++i) {
        tick(10);
    }
    // A repaint the window system asks for still draws nothing.
    view->update();
    // The wait lets the event loop deliver the update request before the counters are compared.
    QTest::qWait(30);
    EXPECT_EQ(view->drawnFrameCount(), drawn);
    EXPECT_EQ(view->tickCounter(), ticks);
}

TEST_F(GLViewTest, FirstFrameIsTheClearColour) {
    showView();
    const QImage image = view->grabFramebuffer();
    ASSERT_FALSE(image.isNull());
    const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
    // Each channel of the clear colour is expected to be 77, with nothing drawn over the centre of
    // the first frame.
    EXPECT_EQ(centre.red(), 77);
    EXPECT_EQ(centre.green(), 77);
    EXPECT_EQ(centre.blue(), 77);
}

TEST_F(GLViewTest, TheCharacterIsDrawnWhereTheEngineProjectsItAndMovesWithTheClip) {
    renderPoseMeshEntity* entity = showPosedCharacter(480, 480);
    ASSERT_NE(entity, nullptr);
    // The bone caches must be complete before frames are sampled, or the poses read below would
    // not come from a finished bake.
    ASSERT_TRUE(entity->getBoneCacheManager()->allReady());
    EXPECT_FALSE(view->lastBakeStopped());

    // The image drawn at frame 0, kept to compare with the turned pose at frame 20.
    const QImage atStart = frameImage(0);

    // The centroids come from the entity's posed points at the frame just drawn, mapped into image
    // pixels.
    const QPoint tipAtStart = imagePoint(posedCentroid(*entity, true));
    const QPoint body = imagePoint(posedCentroid(*entity, false));
    ASSERT_TRUE(atStart.rect().contains(tipAtStart));
    ASSERT_TRUE(atStart.rect().contains(body));
    EXPECT_FALSE(isBackground(atStart.pixelColor(tipAtStart)));
    EXPECT_FALSE(isBackground(atStart.pixelColor(body)));
    // The pixel at (4, 4) is far from the 40-pixel-wide rectangle, so it must show the clear
    // colour.
    EXPECT_TRUE(isBackground(atStart.pixelColor(4, 4)));
    atStart.save(QString::fromStdString(std::string(VX_TEST_ARTIFACT_DIR) + "/animate-view-frame0.png"));

    // The character image reloaded (twice: the second replaces the first's
    // texture in place) still draws the character in its colours.
    for (int reload = 0; reload < 2; ++reload) {
        // Each pass asks for the character texture to be reloaded and then draws one frame with
        // it.
        view->setShouldRefreshTexture(true);
        drawFrames(1);
    }
    // Beside the bones, which are drawn over the character.
    const QColor reloaded = view->grabFramebuffer().pixelColor(body + QPoint(30, 0));
    // Checked against the character's colour of 240, 120, 20: red above 200 and green above 80
    // rule out both the grey background and a missing texture.
    EXPECT_GT(reloaded.red(), 200);
    EXPECT_GT(reloaded.green(), 80);

    // Frame 20: the tip bone has turned 90 degrees further about the joint.
    const QImage turned = frameImage(20);
    const QPoint tipTurned = imagePoint(posedCentroid(*entity, true));
    // The tip centroid must move more than 20 pixels in Manhattan distance between frames 0 and
    // 20.
    EXPECT_GT((tipTurned - tipAtStart).manhattanLength(), 20);
    EXPECT_FALSE(isBackground(turned.pixelColor(tipTurned)));
    // The place where the tip was at frame 0 is now uncovered and shows the clear colour.
    EXPECT_TRUE(isBackground(turned.pixelColor(tipAtStart)));
    EXPECT_FALSE(isBackground(turned.pixelColor(body)));
    turned.save(QString::fromStdString(std::string(VX_TEST_ARTIFACT_DIR) + "/animate-view-frame20.png"));
}

TEST_F(GLViewTest, PlaybackLoopsAtTheRangeEndOrStaysThereStillPostingFrameChanges) {
    ASSERT_NE(showPosedCharacter(), nullptr);
    notificationLog log({MAIN_NOTIFY_FRAME_CHANGE});

    // The clip's range ends at 280, so starting at 279 the first drawn frame reaches the end. With
    // repeat on the next two frames wrap to 0 and then 1.
    EngineAppUtilities::setCurrentFrame(279);
    view->setShouldRepeatPlayback(true);
    view->setShouldPlayback(true);
    std::vector<int> frames;
    for (int i = 0; i < 3; ++i) {
        drawFrames(1);
        frames.push_back(EngineAppUtilities::getCurrentFrame());
    }
    EXPECT_EQ(frames, (std::vector<int>{280, 0, 1}));

    view->setShouldRepeatPlayback(false);
    EngineAppUtilities::setCurrentFrame(279);
    // Throws away the posts from the repeating phase, so the count below covers only the frames
    // that stay at 280.
    log.take();
    frames.clear();
    for (int i = 0; i < 3; ++i) {
        drawFrames(1);
        frames.push_back(EngineAppUtilities::getCurrentFrame());
    }
    view->setShouldPlayback(false);
    // Without repeat, playback stops at the range end and the frame stays at 280.
    EXPECT_EQ(frames, (std::vector<int>{280, 280, 280}));
    // A frame-change post is still expected on each drawn frame even though the frame number does
    // not change.
    EXPECT_GE(log.count(MAIN_NOTIFY_FRAME_CHANGE), 3u);
}

TEST_F(GLViewTest, TwoPendingRebakesPostStartValueChangeEndTwiceInOrder) {
    ASSERT_NE(showPosedCharacter(), nullptr);
    notificationLog log({MAIN_NOTIFY_ANIM_START_PLAYING, MAIN_NOTIFY_BONE_MOTOR_VALUE_CHANGE,
                         MAIN_NOTIFY_ANIM_END_PLAYING});
    // Two bake requests are pending at once. The expected log holds two whole start, value-change
    // and end sequences, one after the other, never interleaved.
    view->setRecomputeCache(true);
    view->setRunBlockRecomputeCache(true);
    drawFrames(1);
    // Blocks until the bakes are over, so every post is in the log before it is read.
    view->waitForBake();
    const std::vector<std::string> once = {MAIN_NOTIFY_ANIM_START_PLAYING, MAIN_NOTIFY_BONE_MOTOR_VALUE_CHANGE,
                                           MAIN_NOTIFY_ANIM_END_PLAYING};
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(log.take(), twice);
}

TEST_F(GLViewTest, ARebakeRequestWithoutACharacterDoesNothing) {
    showView();
    notificationLog log({MAIN_NOTIFY_ANIM_START_PLAYING, MAIN_NOTIFY_ANIM_END_PLAYING});
    view->setRecomputeCache(true);
    view->setRunBlockRecomputeCache(true);
    // Two frames give the view two chances to act on the requests. With no character, neither may
    // start a bake or post.
    drawFrames(2);
    view->waitForBake();
    EXPECT_FALSE(view->isBaking());
    EXPECT_TRUE(log.take().empty());
    // The requests are gone: a character made later bakes because it asks.
    drawFrames(1);
    // An empty log on this extra frame shows the requests were dropped rather than kept waiting.
    EXPECT_TRUE(log.take().empty());
}

TEST_F(GLViewTest, AStoppedBakeKeepsTheLastCompleteCachesOnScreenAndSaysSo) {
    renderPoseMeshEntity* entity = showPosedCharacter(480, 480);
    ASSERT_NE(entity, nullptr);
    // Frame 20 is drawn from the complete caches before the bake, to compare with the frame drawn
    // after the stopped bake.
    const QImage before = frameImage(20);
    const auto tipBefore = entity->getBoneCacheManager()->retrieveSingleBoneValueAtTime("tip", 20.f);

    std::vector<BakeProgress> reports;
    view->setBakeProgressHandler([&](const BakeProgress& progress) { reports.push_back(progress); });
    // Stopped as soon as it starts: on the bake's own thread, before frame one ends.
    RigRenderView* target = view.get();
    NotificationCenter::addObserver(
        this, MAIN_NOTIFY_ANIM_START_PLAYING,
        [target](const NotificationCenter::Notification&) { target->stopCacheCompute(); },
        NotificationCenter::Delivery::PostingThread);
    view->setRecomputeCache(true);
    drawFrames(1);
    view->waitForBake();
    // The observer is registered under the fixture, so it is removed here before any later start
    // post could call into the view.
    NotificationCenter::removeObservers(this);
    QTest::qWait(20);

    EXPECT_TRUE(view->lastBakeStopped());
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().state, BakeProgress::State::Stopped);
    // Fewer frames done than asked for shows the bake ended part-way rather than finishing.
    EXPECT_LT(reports.back().framesDone, reports.back().framesToBake);
    EXPECT_TRUE(entity->getBoneCacheManager()->allReady());
    const auto tipAfter = entity->getBoneCacheManager()->retrieveSingleBoneValueAtTime("tip", 20.f);
    // The tip's cached value at frame 20 is unchanged, so the partial bake did not replace the
    // last complete cache.
    EXPECT_EQ(tipAfter.second, tipBefore.second);
    const QImage after = frameImage(20);
    // The whole frame must match pixel for pixel what was drawn before the bake.
    EXPECT_EQ(after, before);
}

TEST_F(GLViewTest, AFailedBakeKeepsTheLastCompleteCachesAndGivesTheReason) {
    renderPoseMeshEntity* entity = showPosedCharacter(480, 480);
    ASSERT_NE(entity, nullptr);
    const auto tipBefore = entity->getBoneCacheManager()->retrieveSingleBoneValueAtTime("tip", 20.f);
    // The document's range is saved here and restored right after the bake, before any ASSERT can
    // end the test early.
    const std::pair<int, int> range = EngineAppUtilities::getPlaybackRange();

    std::vector<BakeProgress> reports;
    view->setBakeProgressHandler([&](const BakeProgress& progress) { reports.push_back(progress); });
    // More frames than any bake may hold: refused before anything is allocated.
    EngineAppUtilities::setPlaybackRange(0, static_cast<int>(meshAnimClip::kMaxFrames) + 10);
    view->setRecomputeCache(true);
    drawFrames(1);
    view->waitForBake();
    QTest::qWait(20);
    EngineAppUtilities::setPlaybackRange(range.first, range.second);

    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().state, BakeProgress::State::Failed);
    EXPECT_FALSE(reports.back().failure.empty());
    // A failed bake is reported through the same lastBakeStopped flag as a stopped one.
    EXPECT_TRUE(view->lastBakeStopped());
    EXPECT_TRUE(entity->getBoneCacheManager()->allReady());
    const auto tipAfter = entity->getBoneCacheManager()->retrieveSingleBoneValueAtTime("tip", 20.f);
    EXPECT_EQ(tipAfter.second, tipBefore.second);
}

TEST_F(GLViewTest, RebuildingThePoseWaitsForAFrameInProgress) {
    renderPoseMeshEntity* first = showPosedCharacter();
    ASSERT_NE(first, nullptr);
    std::atomic<bool> locked{false};
    std::atomic<bool> release{false};
    // This thread holds the draw lock and spins until release is set, standing in for a frame that
    // is being drawn.
    std::thread frame([&] {
        std::lock_guard<std::timed_mutex> hold(*view->getDrawLock());
        locked = true;
        while (!release) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    // The rebuild request must not be made until the lock is really held, so the main thread spins
    // on locked.
    while (!locked) {
        std::this_thread::yield();
    }
    // The frame in progress reads the character: it is not rebuilt under it.
    view->tryInstantCreatePose();
    // While the lock is held the request may not replace the pose render, so the old pointer is
    // still in place.
    EXPECT_EQ(view->getPoseAnimRender(), first);
    release = true;
    frame.join();
    // Once the lock is free, settling lets the deferred rebuild run. The new entity differs from
    // the first and is also the one the document reports.
    settle();
    EXPECT_NE(view->getPoseAnimRender(), nullptr);
    EXPECT_NE(view->getPoseAnimRender(), first);
    EXPECT_EQ(EngineAppUtilities::getCharacterRenderEntity(), view->getPoseAnimRender());
}

TEST_F(GLViewTest, LightingMapsFollowTheDecisionTableAndSurviveARebuild) {
    ASSERT_NE(showPosedCharacter(), nullptr);
    const std::string normal = dir.file("normal.png");
    const std::string ambient = dir.file("ambient.png");
    const std::string specular = dir.file("specular.png");
    for (const std::string& path : {normal, ambient, specular}) {
        ASSERT_TRUE(animateproject::writeCharacterImage(path));
    }
    // The pose render is looked up again on each call because a rebuild replaces it and its
    // lighting settings.
    auto lighting = [&] { return view->getPoseAnimRender()->getLightingSettings(); };

    // Normal map only: normal-map lighting.
    view->refreshNormalTexture(normal, "", "", false);
    EXPECT_EQ(lighting()->choosePath(), lightingPath::normalLit);
    textureObject* loaded = lighting()->normalTexture;
    ASSERT_NE(loaded, nullptr);
    // The same paths again load nothing; the force flag loads again.
    view->refreshNormalTexture(normal, "", "", false);
    // The same pointer proves the repeated request loaded nothing new.
    EXPECT_EQ(lighting()->normalTexture, loaded);
    // All three maps: full lighting.
    view->refreshNormalTexture(normal, ambient, specular, false);
    EXPECT_EQ(lighting()->choosePath(), lightingPath::fullyLit);
    EXPECT_EQ(EngineAppUtilities::getSpecularMapFilename(), specular);

    // A rebuilt character keeps its maps.
    view->tryInstantRefreshPose();
    settle();
    EXPECT_EQ(lighting()->choosePath(), lightingPath::fullyLit);

    // A map that does not load is not remembered, so applying it again retries.
    const std::string missing = dir.file("later.png");
    // The file does not exist yet. The expected path is unlit and the remembered normal-map name
    // is cleared, so the same path counts as new when it is applied again.
    view->refreshNormalTexture(missing, "", "", false);
    EXPECT_EQ(lighting()->choosePath(), lightingPath::unlit);
    EXPECT_EQ(EngineAppUtilities::getNormalMapFilename(), "");
    ASSERT_TRUE(animateproject::writeCharacterImage(missing));
    // Now that the file exists, the same path loads and is remembered.
    view->refreshNormalTexture(missing, "", "", false);
    EXPECT_NE(lighting()->normalTexture, nullptr);
    EXPECT_EQ(EngineAppUtilities::getNormalMapFilename(), missing);
    // A normal map alone leaves the ambient and specular maps as they were.
    EXPECT_EQ(lighting()->choosePath(), lightingPath::fullyLit);
}

TEST_F(GLViewTest, TheAtlasTextureIsReplacedBeforeTheOldOneIsReleased) {
    const std::string folder = openProject();
    // The atlas image goes into the project folder, where refreshAtlasTexture looks for it.
    ASSERT_TRUE(animateproject::writeCharacterImage(folder + "/atlas.png"));
    showView();
    view->tryInstantCreatePose();
    settle();
    renderPoseMeshEntity* entity = view->getPoseAnimRender();
    // The context is made current because refreshing the atlas creates texture objects.
    view->makeCurrent();
    view->refreshAtlasTexture();
    textureObject* first = view->getAtlasTexture();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(entity->secondTexture, first);
    // After a second refresh the entity must already point at whatever texture the view now holds.
    view->refreshAtlasTexture();
    EXPECT_EQ(entity->secondTexture, view->getAtlasTexture());
    // Without the image the entity keeps drawing with the texture it has.
    std::filesystem::remove(folder + "/atlas.png");
    textureObject* kept = view->getAtlasTexture();
    // With the image gone the refresh keeps the current texture, and the entity goes on using it.
    view->refreshAtlasTexture();
    EXPECT_EQ(view->getAtlasTexture(), kept);
    EXPECT_EQ(entity->secondTexture, kept);
    view->doneCurrent();
}

TEST_F(GLViewTest, ACharacterWithoutWeightsIsDrawnAndTheUserIsTold) {
    openProject();
    // Every weight of every region is zeroed, so no bone moves any point.
    for (meshTriPackage* package : EngineAppUtilities::getBoneComposition()->getTriPackages()) {
        for (auto& weights : package->getWeightMap()) {
            std::fill(weights.second.begin(), weights.second.end(), 0.f);
        }
    }
    showView();
    view->tryInstantCreatePose();
    settle();
    // The wait gives the alert time to reach the alert collector before it is read.
    QTest::qWait(20);
    EXPECT_NE(view->getPoseAnimRender(), nullptr);
    ASSERT_FALSE(alerts->alerts.empty());
    EXPECT_EQ(alerts->alerts.back().messageText, "No Bone Weighting");
}

TEST_F(GLViewTest, AnEmptyDocumentGivesNoWeightingAlert) {
    // No project open (or one that failed to load): nothing to weight.
    EngineAppUtilities::resetDocumentState();
    showView();
    view->tryInstantCreatePose();
    settle();
    QTest::qWait(20);
    // Every collected alert is checked, not only the last.
    for (const AlertRequest& alert : alerts->alerts) {
        EXPECT_NE(alert.messageText, "No Bone Weighting");
    }
}

namespace {

// A gizmo that counts its updates and says when it is deleted.
struct countingGizmo : basicGameProcessInterface {
    // The flag is held outside the gizmo so the test can still read it after the gizmo is deleted.
    explicit countingGizmo(std::atomic<bool>* deletedIn) : deleted(deletedIn) {}
    ~countingGizmo() override { *deleted = true; }
    void update() override { ++updates; }
    std::atomic<bool>* deleted;
    int updates = 0;
};

} // namespace

// One frame is drawn before the gizmo is added, so the counter sees only the three frames drawn
// after it.
TEST_F(GLViewTest, UiGizmosAreUpdatedOncePerDrawnFrameAndGoAfterTheirDeadFlag) {
    showView();
    drawFrames(1);
    std::atomic<bool> deleted{false};
    auto* gizmo = new countingGizmo(&deleted);
    {
        // The gizmo is added under the draw lock so the frame loop never walks the process list
        // while it changes.
        std::lock_guard<std::timed_mutex> lock(*view->getDrawLock());
        ASSERT_TRUE(view->getGame()->addGameProcessObject("ui", gizmo));
    }
    drawFrames(3);
    EXPECT_EQ(gizmo->updates, 3);
    {
        std::lock_guard<std::timed_mutex> lock(*view->getDrawLock());
        // Dead is set under the draw lock. The next frame is expected to delete the gizmo, so its
        // pointer is not used after this.
        gizmo->dead = true;
    }
    drawFrames(1);
    EXPECT_TRUE(deleted);
}

TEST_F(GLViewTest, GhostingSwitchesAndARebuildClearsOnlyTheEnableFlag) {
    ASSERT_NE(showPosedCharacter(), nullptr);
    EXPECT_FALSE(view->getGhostingEnable());
    // Arguments 2, 1 and 5 are back, front and step counts. Two back and one front give three
    // ghost poses.
    view->enableGhostingRender(2, 1, 5);
    EXPECT_TRUE(view->getGhostingEnable());
    EXPECT_EQ(view->getPoseAnimRender()->getGhostPoints().size(), 3u);
    view->clearGhostingRender();
    EXPECT_FALSE(view->getGhostingEnable());
    EXPECT_TRUE(view->getPoseAnimRender()->getGhostPoints().empty());
    view->enableGhostingRender(2, 1, 5);
    // The rebuild switches ghosting off but keeps the counts 2, 1 and 5.
    view->tryInstantRefreshPose();
    settle();
    EXPECT_FALSE(view->getGhostingEnable());
    EXPECT_EQ(view->getGhostingBackTimes(), 2);
    EXPECT_EQ(view->getGhostingFrontTimes(), 1);
    EXPECT_EQ(view->getGhostingStepTimes(), 5);
}

TEST_F(GLViewTest, RenamingABoneOrARegionCarriesWeightsAndCachesAlong) {
    renderPoseMeshEntity* entity = showPosedCharacter();
    ASSERT_NE(entity, nullptr);
    meshRenderBoneComposition* composition = entity->getRenderCompositions().front();
    const auto tipBefore = entity->getBoneCacheManager()->retrieveSingleBoneValueAtTime("tip", 20.f);
    // at throws if no bone is named tip, which fails the test outright.
    meshBone* tip = composition->getBonesMap().at("tip");
    view->renameBone(tip, "forearm");
    EXPECT_EQ(tip->getName(), "forearm");
    EXPECT_EQ(composition->getBonesMap().count("forearm"), 1u);
    // The cache under the new name must return the same value the old name gave at frame 20.
    EXPECT_EQ(entity->getBoneCacheManager()->retrieveSingleBoneValueAtTime("forearm", 20.f), tipBefore);
    meshTriPackage* package = EngineAppUtilities::getBoneComposition()->getTriPackages().front();
    // The weights move from the old key to the new one, and no entry is left under tip.
    EXPECT_EQ(package->getWeightMap().count("tip"), 0u);
    EXPECT_EQ(package->getWeightMap().count("forearm"), 1u);

    meshRenderRegion* region = composition->getRegions().front().get();
    const std::string oldName = region->getName();
    // The document's region package is expected to take the region's new name too.
    view->renameMeshRegion(region, "arm");
    EXPECT_EQ(composition->getRegionsMap().count("arm"), 1u);
    EXPECT_EQ(composition->getRegionsMap().count(oldName), 0u);
    EXPECT_EQ(package->getName(), "arm");
    // The renamed character still poses from its caches.
    const QImage frame = frameImage(20);
    EXPECT_FALSE(isBackground(frame.pixelColor(imagePoint(posedCentroid(*entity, false)))));
}

TEST_F(GLViewTest, ZoomShrinksTheCameraViewButNeverBelowItsSmallestSize) {
    showView(400, 400);
    drawFrames(1);
    const renderRect& camera = view->getRenderManager()->cameraView;
    const float before = camera.width();
    // Each zoom divides the camera size by the factor: a 30-unit view becomes about 27.27 units.
    view->zoomCamera(1.1f);
    EXPECT_NEAR(camera.width(), before / 1.1f, 1e-3f);
    EXPECT_NEAR(camera.height(), before / 1.1f, 1e-3f);
    // Two hundred more zooms would shrink the view far below any useful size. The floor of 1.024
    // units must hold instead.
    for (int i = 0; i < 200; ++i) {
        view->zoomCamera(1.1f);
    }
    EXPECT_GE(camera.width(), 1.024f - 1e-4f);
    EXPECT_GE(camera.height(), 1.024f - 1e-4f);
    // A screen point maps into the camera view: the centre to its centre.
    const glm::vec2 centre = view->getWorldPosFromScreen(glm::vec2(200.f, 200.f));
    EXPECT_NEAR(centre.x, (camera.x0 + camera.x1) / 2.f, 1e-3f);
    EXPECT_NEAR(centre.y, (camera.y0 + camera.y1) / 2.f, 1e-3f);
}
