/*
 * Checks a keyed path motor and its manager through their public calls. A path holds positions by
 * whole frame; adding or removing a key rebuilds the two handle points of each touching segment at
 * a quarter and three quarters of its frame span and of the line between its keys, truncating
 * handle frames toward zero, while shifting a key moves handle frames but keeps handle positions.
 * Sampling evaluates the cubic segment around a frame. The manager hands out first-free names and
 * increasing ids, writes paths to JSON and reads them back, renumbering missing or repeated ids
 * and refusing mismatched point lists.
 */
#include "EngineCore/motors/bone/meshPathMotor.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

namespace {

using framePoints = std::vector<std::pair<int32_t, glm::vec2>>;

// Copies the points into frame and position pairs in the container's iteration order, so whole
// paths compare with EXPECT_EQ; the expectations below list frames ascending.
framePoints pointsOf(const meshPathMotor& path)
{
    return framePoints(path.getPathPoints().begin(), path.getPathPoints().end());
}

// A complete path through the given keys (x = frame, y = 0 at every key).
std::unique_ptr<meshPathMotor> keyedPath(const std::vector<int32_t>& keys)
{
    auto path = std::make_unique<meshPathMotor>();
    for (int32_t k : keys) {
        // Each key after the first also brings the two handles of its new segment, so n keys give
        // 3n - 2 points: three keys give seven.
        path->addKeyPoint(k, glm::vec2(static_cast<float>(k), 0.f));
    }
    return path;
}

// Puts the node under the member "node" of a fresh document, writes it and returns the JSON text;
// a failed write is recorded as a test failure, but the text is still returned.
std::string saveNode(dataExSerialize::dataNode& node)
{
    dataExSerialize::baseNode doc(1, "test");
    doc.addNode("node", &node);
    doc.prepareWrite(false, {});
    EXPECT_TRUE(doc.writeNodes());
    return doc.getJsonString();
}

// ASSERT_* in a void helper only leaves the helper, so a parse failure or a missing "node" member
// skips dataReadBack and leaves the manager as it was, while the calling test goes on.
void readManager(const std::string& text, meshPathMotorManager& manager)
{
    dataExSerialize::baseNode doc(1, "test");
    ASSERT_TRUE(doc.readFromString(text));
    ASSERT_TRUE(doc.getDocument().HasMember("node"));
    manager.dataReadBack(doc.getDocument(), doc.getDocument()["node"]);
}

} // namespace

TEST(meshPathMotor, KeyAfterTheOnlyKeyPutsHandlesAtAQuarterAndThreeQuarters)
{
    meshPathMotor path;
    path.addKeyPoint(0, glm::vec2(0.f, 0.f));
    path.addKeyPoint(10, glm::vec2(8.f, 4.f));
    // Span 0 to 10 puts the handles at 2.5 and 7.5, truncated to 2 and 7, and a quarter and three
    // quarters of the way from (0,0) to (8,4), which is (2,1) and (6,3).
    EXPECT_EQ(pointsOf(path), (framePoints{{0, {0.f, 0.f}}, {2, {2.f, 1.f}}, {7, {6.f, 3.f}}, {10, {8.f, 4.f}}}));
    EXPECT_EQ(path.getKeyFrames(), (std::vector<int32_t>{0, 10}));

    // before the first key as well
    path.addKeyPoint(-8, glm::vec2(-8.f, 0.f));
    // The new segment -8 to 0 gets -8 + 8 * 0.25 = -6 and -8 + 8 * 0.75 = -2, while the old
    // handles 2 and 7 stay.
    EXPECT_EQ(path.getPathFrames(), (std::vector<int32_t>{-8, -6, -2, 0, 2, 7, 10}));
    EXPECT_EQ(path.getKeyFrames(), (std::vector<int32_t>{-8, 0, 10}));
}

TEST(meshPathMotor, KeyBetweenKeysReplacesTheirHandles)
{
    auto path = keyedPath({0, 40});
    path->addKeyPoint(20, glm::vec2(20.f, 8.f));
    // Key 20 splits 0 to 40 into two segments with handles at 5, 15 and 25, 35; the handle at 5 is
    // a quarter of the way from (0,0) to (20,8).
    EXPECT_EQ(path->getPathFrames(), (std::vector<int32_t>{0, 5, 15, 20, 25, 35, 40}));
    EXPECT_EQ(*path->findPathPoint(5), glm::vec2(5.f, 2.f));
    // Three quarters of the way from (20,8) to (40,0) is x = 20 + 0.75 * 20 = 35 and y = 8 - 0.75
    // * 8 = 2.
    EXPECT_EQ(*path->findPathPoint(35), glm::vec2(35.f, 2.f));
    // a key on an existing key frame only moves that key
    path->addKeyPoint(20, glm::vec2(1.f, 1.f));
    EXPECT_EQ(path->getPathFrames().size(), 7u);
    EXPECT_EQ(*path->findKeyPoint(20), glm::vec2(1.f, 1.f));
    // findKeyPoint answers only for key frames; 25 is a handle frame.
    EXPECT_FALSE(path->findKeyPoint(25).has_value());
}

TEST(meshPathMotor, RemovingKeysRejoinsTheirNeighbours)
{
    auto path = keyedPath({0, 20, 40});
    // Raising the middle key changes nothing after its removal: the rejoined segment's handles are
    // rebuilt on the line from (0,0) to (40,0), at 10 and 30.
    path->getPathPoints()[20] = glm::vec2(20.f, 30.f);
    ASSERT_TRUE(path->removeKeyPoint(1));
    EXPECT_EQ(pointsOf(*path), (framePoints{{0, {0.f, 0.f}}, {10, {10.f, 0.f}}, {30, {30.f, 0.f}}, {40, {40.f, 0.f}}}));
    // With two keys left, index 5 names no key and is refused.
    EXPECT_FALSE(path->removeKeyPoint(5));
    ASSERT_TRUE(path->removeKeyPoint(0));
    // Removing key 0 of the pair leaves only the key at 40, without handles.
    EXPECT_EQ(path->getPathFrames(), (std::vector<int32_t>{40}));
    EXPECT_FALSE(path->removeKeyPoint(0));  // fewer than two keys

    auto last = keyedPath({0, 10, 20});
    ASSERT_TRUE(last->removeKeyPoint(2));
    // Removing the last key drops segment 10 to 20 with its handles; the first segment's 2 and 7
    // stay.
    EXPECT_EQ(last->getPathFrames(), (std::vector<int32_t>{0, 2, 7, 10}));
}

TEST(meshPathMotor, InsertRoomAndShiftRanges)
{
    auto path = keyedPath({0, 10, 20});
    // With keys 0, 10, 20 these cases put the limit at five frames past either end key (25 and -5
    // pass, 24 and -4 fail); frame 4 inside a segment is refused, while 10, an existing key frame,
    // is accepted.
    EXPECT_FALSE(path->canInsertKeyAt(24));
    EXPECT_TRUE(path->canInsertKeyAt(25));
    EXPECT_FALSE(path->canInsertKeyAt(-4));
    EXPECT_TRUE(path->canInsertKeyAt(-5));
    EXPECT_FALSE(path->canInsertKeyAt(4));
    EXPECT_TRUE(path->canInsertKeyAt(10));

    // Each case builds a fresh path and asks how far key index key may move; low and high are
    // checked only for INNER_KEY results.
    struct rangeCase {
        std::vector<int32_t> keys;
        int key;
        meshPathMotor::shiftRange::kind what;
        int32_t low, high;
    };
    // An inner key may move from five past the previous key to five before the next: keys 0,10,20
    // give 5 to 15 and 0,10,15 give 5 to 10, while 0,5,10 would leave only 5 to 5 and is INVALID.
    // End keys report FIRST_KEY or LAST_KEY, a lone key FIRST_KEY, and index 3 INVALID.
    const rangeCase cases[] = {
        {{0, 10, 20}, 1, meshPathMotor::shiftRange::INNER_KEY, 5, 15},
        {{0, 10, 15}, 1, meshPathMotor::shiftRange::INNER_KEY, 5, 10},
        {{0, 5, 10}, 1, meshPathMotor::shiftRange::INVALID, 0, 0},
        {{0, 5, 10}, 0, meshPathMotor::shiftRange::FIRST_KEY, 0, 0},
        {{0, 5, 10}, 2, meshPathMotor::shiftRange::LAST_KEY, 0, 0},
        {{0, 5, 10}, 3, meshPathMotor::shiftRange::INVALID, 0, 0},
        {{7}, 0, meshPathMotor::shiftRange::FIRST_KEY, 0, 0},
    };
    for (const auto& c : cases) {
        const auto r = keyedPath(c.keys)->getShiftRange(c.key);
        EXPECT_EQ(r.what, c.what) << c.keys.size() << " keys, key " << c.key;
        if (c.what == meshPathMotor::shiftRange::INNER_KEY) {
            EXPECT_EQ(r.low, c.low);
            EXPECT_EQ(r.high, c.high);
        }
    }
}

TEST(meshPathMotor, ShiftingKeysMovesTheirHandlesAndKeepsPositions)
{
    auto path = keyedPath({0, 20, 40});
    // The handle at 15 is kept to show that a shift keeps handle positions.
    const glm::vec2 handle = *path->findPathPoint(15);
    path->shiftKeyPoint(1, 36);  // outside [5, 35]: nothing
    EXPECT_EQ(path->getPathFrames(), (std::vector<int32_t>{0, 5, 15, 20, 25, 35, 40}));
    path->shiftKeyPoint(1, 30);
    // Key 1 at 30 makes segments 0 to 30 and 30 to 40, with handle frames 7.5, 22.5, 32.5 and 37.5
    // truncated; the handle once at 15 is now at 22 with the same position.
    EXPECT_EQ(path->getPathFrames(), (std::vector<int32_t>{0, 7, 22, 30, 32, 37, 40}));
    EXPECT_EQ(*path->findPathPoint(22), handle);
    // The key keeps its position (20,0) though its frame is now 30.
    EXPECT_EQ(*path->findPathPoint(30), glm::vec2(20.f, 0.f));

    path->shiftKeyPoint(0, -10);
    // Segment -10 to 30 spans 40 frames: -10 + 10 = 0 and -10 + 30 = 20.
    EXPECT_EQ(path->getPathFrames(), (std::vector<int32_t>{-10, 0, 20, 30, 32, 37, 40}));
    path->shiftKeyPoint(2, 50);
    // Segment 30 to 50 gives handles at 35 and 45; the first segment's frames stay.
    EXPECT_EQ(path->getPathFrames(), (std::vector<int32_t>{-10, 0, 20, 30, 35, 45, 50}));

    // handle frames are truncated toward zero: -2.5 gives -2
    auto fresh = keyedPath({0, 20, 40});
    fresh->shiftKeyPoint(0, -10);
    // The second handle, -10 + 22.5 = 12.5, truncates to 12.
    EXPECT_EQ(fresh->getPathFrames(), (std::vector<int32_t>{-10, -2, 12, 20, 25, 35, 40}));

    meshPathMotor single;
    // setPathPoint adds a bare point without handles, so single holds one point.
    single.setPathPoint(3, glm::vec2(1.f, 1.f));
    single.shiftKeyPoint(0, 9);  // fewer than four points: nothing
    EXPECT_EQ(single.getPathFrames(), (std::vector<int32_t>{3}));
}

TEST(meshPathMotor, PointAtFrameFollowsTheCubicSegmentAndClampsAtTheEnds)
{
    meshPathMotor path;
    // An empty path samples to the origin.
    EXPECT_EQ(path.getPathPointAtFrame(3.f, path.getPathFrames()), glm::vec2(0.f, 0.f));
    // Two segments set point by point: keys 0, 10 and 20 with handles at 2, 8 and 13, 17.
    path.setPathPoint(0, glm::vec2(0.f, 0.f));
    path.setPathPoint(2, glm::vec2(0.f, 10.f));
    path.setPathPoint(8, glm::vec2(10.f, 10.f));
    path.setPathPoint(10, glm::vec2(10.f, 0.f));
    path.setPathPoint(13, glm::vec2(12.f, 0.f));
    path.setPathPoint(17, glm::vec2(16.f, 0.f));
    path.setPathPoint(20, glm::vec2(20.f, 4.f));
    const std::vector<int32_t> frames = path.getPathFrames();

    // Frames before the first point or after the last clamp to the end points.
    EXPECT_EQ(path.getPathPointAtFrame(-5.f, frames), glm::vec2(0.f, 0.f));
    EXPECT_EQ(path.getPathPointAtFrame(99.f, frames), glm::vec2(20.f, 4.f));
    EXPECT_EQ(path.getPathPointAtFrame(10.f, frames), glm::vec2(10.f, 0.f));
    // t = 0.5 of the first segment, whatever the handles' own frames
    const glm::vec2 mid = path.getPathPointAtFrame(5.f, frames);
    // At t = 0.5 the cubic weights are 1/8, 3/8, 3/8, 1/8: x = 3/8 * 10 + 1/8 * 10 = 5 and y = 3/8
    // * 10 + 3/8 * 10 = 7.5.
    EXPECT_FLOAT_EQ(mid.x, 5.f);
    EXPECT_FLOAT_EQ(mid.y, 7.5f);
    // a handle's frame is inside its segment: t = 0.2
    const glm::vec2 h = path.getPathPointAtFrame(2.f, frames);
    // Frame 2 gives t = 2 / 10 = 0.2; the control x values are 0, 0, 10, 10, so only the last two
    // cubic terms remain.
    EXPECT_FLOAT_EQ(h.x, 3.f * 0.2f * 0.2f * 0.8f * 10.f + 0.2f * 0.2f * 0.2f * 10.f);
    // between two frames the two whole-frame positions are blended
    const glm::vec2 a = path.getPathPointAtFrame(11.f, frames);
    const glm::vec2 b = path.getPathPointAtFrame(12.f, frames);
    // getPathPointAtTime takes the frames first; time 11.25 weighs frame 11 by 0.75 and frame 12
    // by 0.25.
    const glm::vec2 t = path.getPathPointAtTime(frames, 11.25f);
    EXPECT_FLOAT_EQ(t.x, a.x * 0.75f + b.x * 0.25f);
    EXPECT_FLOAT_EQ(t.y, a.y * 0.75f + b.y * 0.25f);

    meshPathMotor one;
    one.setPathPoint(4, glm::vec2(3.f, 2.f));
    // A lone point is returned for any frame.
    EXPECT_EQ(one.getPathPointAtFrame(100.f, one.getPathFrames()), glm::vec2(3.f, 2.f));
}

TEST(meshPathMotor, PointEditsNeighboursAndTransforms)
{
    auto path = keyedPath({0, 10});
    // Frame 5 holds no point and gets the nearest point frames on each side, 2 and 7; an end frame
    // pairs with itself and its one neighbour.
    EXPECT_EQ(path->getNeighbourFrames(5), (std::pair<int32_t, int32_t>(2, 7)));
    EXPECT_EQ(path->getNeighbourFrames(0), (std::pair<int32_t, int32_t>(0, 2)));
    EXPECT_EQ(path->getNeighbourFrames(10), (std::pair<int32_t, int32_t>(7, 10)));
    EXPECT_EQ(path->getFrameRange(), (std::pair<int32_t, int32_t>(0, 10)));

    path->translate(1.f, 2.f);
    EXPECT_EQ(*path->findPathPoint(0), glm::vec2(1.f, 2.f));
    const glm::vec2 c = path->getCentroid();
    path->scale(2.f, 0.f);
    // Scaling is about the centroid taken after the translate: point 10 now has x 11, so x becomes
    // c.x + (11 - c.x) * 2, and the y factor 0 puts its y on c.y.
    EXPECT_FLOAT_EQ(path->findPathPoint(10)->x, c.x + (11.f - c.x) * 2.f);
    EXPECT_FLOAT_EQ(path->findPathPoint(10)->y, c.y);

    path->movePointFrame(2, 9);  // inner point: only below the next point frame
    EXPECT_EQ(path->getPathFrames(), (std::vector<int32_t>{0, 2, 7, 10}));
    path->movePointFrame(2, 5);
    // Frame 5 lies between 0 and 7, so the handle moves from 2 to 5.
    EXPECT_EQ(path->getPathFrames(), (std::vector<int32_t>{0, 5, 7, 10}));
    path->movePointFrame(10, 30);
    // An end point may move outward past its old frame, here from 10 to 30.
    EXPECT_EQ(path->getPathFrames(), (std::vector<int32_t>{0, 5, 7, 30}));
    path->removePointsBetween(0, 30);
    // Only the points strictly between the two frames go; both ends stay.
    EXPECT_EQ(path->getPathFrames(), (std::vector<int32_t>{0, 30}));
    path->remapFrames({{0, 30}, {30, 0}});
    // Remapping 30 to 0 and 0 to 30 swaps the end points, so the scaled point from frame 30 is now
    // at frame 0.
    EXPECT_FLOAT_EQ(path->findPathPoint(0)->x, c.x + (11.f - c.x) * 2.f);
}

TEST(meshPathMotorManager, NamesAndIdsTakeTheFirstFreeNameAndTheNextId)
{
    meshPathMotorManager manager;
    auto first = std::make_unique<meshPathMotor>();
    // A taken name is replaced by the first free one: the second "path_1" becomes "path_2" with id
    // 2.
    first->setName("path_1");
    manager.addMotor(std::move(first));
    auto second = std::make_unique<meshPathMotor>();
    second->setName("path_1");
    meshPathMotor* p2 = manager.addMotor(std::move(second));
    EXPECT_EQ(p2->getName(), "path_2");
    EXPECT_EQ(p2->getId(), 2);
    manager.removeMotor("path_1");
    // Removing path_1 frees its name, but ids are not reused: the next id stays 3.
    EXPECT_EQ(manager.getUniqueName(), "path_1");
    EXPECT_EQ(manager.getNextId(), 3);
    p2->setPathPoint(4, glm::vec2(1.f, 1.f));
    // The copy gets the first free name, the next id and equal points.
    meshPathMotor* dup = manager.duplicateMotor(p2);
    EXPECT_EQ(dup->getName(), "path_1");
    EXPECT_EQ(dup->getId(), 3);
    EXPECT_EQ(dup->getPathPoints(), p2->getPathPoints());
    EXPECT_EQ(manager.findMotorById(3), dup);
    EXPECT_EQ(manager.findMotor("path_2"), p2);
    manager.clearMotors();
    EXPECT_TRUE(manager.getMotors().empty());
    // Clearing empties the manager and restarts ids at 1.
    EXPECT_EQ(manager.getNextId(), 1);
}

TEST(meshPathMotorManager, PathSurvivesDeleteSaveReloadWithItsId)
{
    meshPathMotorManager manager;
    for (int i = 0; i < 3; ++i) {
        // Keys 0 and 10 + i make path_3 end at 12; ids start at 1.
        meshPathMotor* p = manager.addMotor(keyedPath({0, 10 + i}));
        EXPECT_EQ(p->getId(), i + 1);
    }
    manager.removeMotor("path_1");
    const std::string text = saveNode(manager);
    // The JSON keys each path by name and lists name, type, then pts as flattened x,y numbers,
    // starting with the point (0,0).
    EXPECT_NE(text.find("\"path_3\":{\"name\":\"path_3\",\"type\":\"meshPathMotor\",\"pts\":[0.0,0.0,"),
              std::string::npos);

    meshPathMotorManager back;
    readManager(text, back);
    ASSERT_EQ(back.getMotors().size(), 2u);
    ASSERT_NE(back.findMotorById(3), nullptr);
    EXPECT_EQ(back.findMotorById(3)->getName(), "path_3");
    EXPECT_EQ(back.findMotorById(3)->getKeyFrames(), (std::vector<int32_t>{0, 12}));
    EXPECT_EQ(back.findMotorById(1), nullptr);
    // Saved ids are kept, so id 1 stays absent and the next id follows the largest read, 3.
    EXPECT_EQ(back.getNextId(), 4);
}

TEST(meshPathMotorManager, DocumentsWithoutIdsAreNumberedInSavedOrder)
{
    meshPathMotorManager manager;
    // This path does not survive the read: four motors come back for four saved entries.
    manager.addMotor(keyedPath({0}));
    vxtest::StdoutCapture out;
    readManager("{\"node\":{\"motors\":{\"k1\":{\"name\":\"b\",\"pts\":[1,2],\"times\":[5]},"
                "\"k2\":{\"name\":\"a\",\"pts\":[],\"times\":[]},"
                "\"k3\":{\"name\":\"c\",\"pts\":[],\"times\":[],\"id\":7},"
                "\"k4\":{\"name\":\"d\",\"pts\":[],\"times\":[],\"id\":7}}}}",
                manager);
    const auto paths = manager.getMotors();
    ASSERT_EQ(paths.size(), 4u);
    EXPECT_EQ(paths[0]->getName(), "b");  // the name comes from the value, not the key
    // Entries without an id are numbered after the largest id in the document, 7, in saved order:
    // b gets 8 and a 9. c keeps 7, and d, repeating 7, gets 10.
    EXPECT_EQ(paths[0]->getId(), 8);
    EXPECT_EQ(paths[1]->getId(), 9);
    EXPECT_EQ(paths[2]->getId(), 7);
    EXPECT_EQ(paths[3]->getId(), 10);  // a repeated id is renumbered
    // pts [1,2] with times [5] gives one point (1,2) at frame 5.
    EXPECT_EQ(*paths[0]->findPathPoint(5), glm::vec2(1.f, 2.f));
    EXPECT_FALSE(out.contains("id not found"));

    meshPathMotorManager plain;
    readManager("{\"node\":{\"motors\":{\"x\":{\"name\":\"x\",\"pts\":[],\"times\":[]},"
                "\"y\":{\"name\":\"y\",\"pts\":[],\"times\":[]}}}}",
                plain);
    ASSERT_EQ(plain.getMotors().size(), 2u);
    EXPECT_EQ(plain.getMotors()[0]->getId(), 1);
    // With no ids in the document numbering starts at 1.
    EXPECT_EQ(plain.getMotors()[1]->getId(), 2);

    // A node without a motors member leaves the loaded paths in place.
    readManager("{\"node\":{}}", plain);
    EXPECT_EQ(plain.getMotors().size(), 2u);
}

TEST(meshPathMotorManager, PointCountsAreComparedAndOddPtsRefused)
{
    struct readCase {
        const char* pts;
        const char* times;
        size_t points;
        const char* line;
    };
    // pts must hold two numbers per entry of times; a count mismatch either way, or an odd count
    // of numbers, gives an empty path and a printed message, but the path is still created under
    // its name.
    const readCase cases[] = {
        {"[1,2,3,4]", "[0,5]", 2, nullptr},
        {"[1,2,3,4]", "[0,5,9,12]", 0, "meshPathMotor::dataReadBack() - ERROR! read_pts.size() == read_times.size()"},
        {"[1,2]", "[0,5]", 0, "meshPathMotor::dataReadBack() - ERROR! read_pts.size() == read_times.size()"},
        {"[1,2,3]", "[0,5]", 0, "meshPathMotor::dataReadBack() - WARNING! pts holds an odd count of numbers"},
    };
    for (const auto& c : cases) {
        meshPathMotorManager manager;
        vxtest::StdoutCapture out;
        readManager(std::string("{\"node\":{\"motors\":{\"p\":{\"name\":\"p\",\"pts\":") + c.pts +
                        ",\"times\":" + c.times + "}}}}",
                    manager);
        const std::string printed = out.text();
        ASSERT_EQ(manager.getMotors().size(), 1u);
        EXPECT_EQ(manager.getMotors()[0]->getName(), "p");
        EXPECT_EQ(manager.getMotors()[0]->getPathPoints().size(), c.points) << c.pts << " " << c.times;
        if (c.line) {
            EXPECT_NE(printed.find(c.line), std::string::npos) << printed;
        }
    }
}
