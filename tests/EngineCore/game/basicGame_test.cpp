/*
 * Tests the game process objects and their id counter, float properties driven through setters and
 * interpolators, the state machine, basicGame's category store, the player manager and tap
 * routing. The helper classes below count destructor runs through an int pointer, so a test can
 * see which objects a sweep, a replacement or a machine deletes. Objects made with new are handed
 * to the game, while stack objects are marked externallyOwned and their category is removed before
 * they go out of scope. Most tests pass null managers; the tap test needs a GL context and a
 * renderManager to turn screen points into world points.
 */
#include "EngineCore/game/basicGame.h"

#include "EngineCore/animation/basicInterpolator.h"
#include "EngineCore/game/basicGameProcessInterface.h"
#include "EngineCore/game/directibleGameProcessInterface.h"
#include "EngineCore/render/renderManager.h"
#include "EngineCore/render/textureManager.h"
#include "tests/EngineCore/render/renderTestSupport.h"
#include "tests/support/glTestContext.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace {

// A gizmo-like object with one float property, "alpha".
class alphaObject : public directibleGameProcessInterface {
public:
    explicit alphaObject(const std::string& nameIn = "gizmo") : directibleGameProcessInterface(nameIn)
    {
        // Registers a pointer to the field, so property values reach alpha only through the setter
        // run by update.
        addFloatProperty("alpha", &alpha);
    }
    float alpha = 1.f;
};

// Counts its deletions through the given counter.
class countedObject : public basicGameProcessInterface {
public:
    // The counter must outlive the object, since the destructor writes through it.
    explicit countedObject(int* deletionsIn) : deletions(deletionsIn) {}
    ~countedObject() override { ++*deletions; }
    int* deletions;
};

class countedInterpolator : public constantInterpolator {
public:
    // Reports 0.5 or whatever constant it gets, and counts its own deletion so replacement and
    // removal can be seen.
    countedInterpolator(float v, int* deletionsIn) : constantInterpolator(v), deletions(deletionsIn) {}
    ~countedInterpolator() override { ++*deletions; }
    int* deletions;
};

class countedState : public stateObject {
public:
    countedState(int32_t type, int32_t durationIn, int* deletionsIn, int32_t next = -1)
        : stateObject(durationIn, nullptr), stateType(type), deletions(deletionsIn)
    {
        // -1 is the default next type; the missing-type test passes 42, which no state has.
        nextState = next;
    }
    ~countedState() override
    {
        // Null is allowed for states whose deletion is not counted.
        if (deletions)
            ++*deletions;
    }
    void enter() override
    {
        // The base enter runs first, so the count records entries the machine really makes.
        stateObject::enter();
        ++enters;
    }
    int32_t getType() override { return stateType; }
    int32_t stateType;
    int* deletions;
    int enters = 0;
};

class countingMachine : public stateMachineManager {
public:
    void onStateSwitched() override { ++switches; }
    int switches = 0;
};

class recordingState : public localGameDefaultState {
public:
    using localGameDefaultState::localGameDefaultState;
    // The kind is stored as a float beside x and y, so index 1 and 2 of each entry are the
    // coordinates.
    void tap(int kind, float x, float y) override { taps.push_back({static_cast<float>(kind), x, y}); }
    std::vector<std::vector<float>> taps;
};

class tapObject : public basicGameProcessInterface {
public:
    void tap(int, float, float) override { ++taps; }
    int taps = 0;
};

} // namespace

TEST(basicGameProcessInterface, FirstObjectOfTheProcessGetsIdOne)
{
    // A fresh process (re-run of this test alone), so no object came before.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            basicGameProcessInterface first;
            alphaObject second;
            std::exit(first.id == 1 && second.id == 2 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(basicGameProcessInterface, IdsStayUniqueWhenThreadsMakeObjects)
{
    // 8 threads times 2000 objects gives 16000 ids; each thread writes only its own vector, so no
    // lock is needed.
    constexpr int kThreads = 8;
    constexpr int kEach = 2000;
    std::vector<std::vector<int32_t>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&ids, t] {
            for (int i = 0; i < kEach; ++i)
                ids[t].push_back(std::make_unique<basicGameProcessInterface>()->id);
        });
    }
    for (auto& thread : threads)
        thread.join();
    std::vector<int32_t> all;
    for (const auto& list : ids)
        all.insert(all.end(), list.begin(), list.end());
    std::sort(all.begin(), all.end());
    // Sorted with no equal neighbours means no duplicates, and a span of exactly 16000 means the
    // ids form one gapless block.
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    EXPECT_EQ(all.back() - all.front() + 1, kThreads * kEach);
}

TEST(directibleGameProcessInterface, PropertyValueReachesTheFieldAtTheNextUpdate)
{
    alphaObject gizmo;
    gizmo.setPropertyValue("alpha", 0.8f);
    // The value is held until the next update; the field still shows 1.
    EXPECT_FLOAT_EQ(gizmo.alpha, 1.f);
    gizmo.update();
    EXPECT_FLOAT_EQ(gizmo.alpha, 0.8f);
    EXPECT_FLOAT_EQ(gizmo.getPropertyValue("alpha"), 0.8f);
    // An unknown name reads as 0 and has no interpolator.
    EXPECT_FLOAT_EQ(gizmo.getPropertyValue("missing"), 0.f);
    EXPECT_EQ(gizmo.getPropertyInterpolator("missing"), nullptr);
}

TEST(directibleGameProcessInterface, ReplacedInterpolatorIsReleasedAndRemovedPropertyKeepsItsSetter)
{
    int deletions = 0;
    alphaObject gizmo;
    gizmo.setPropertyInterpolator("alpha", new countedInterpolator(0.5f, &deletions));
    gizmo.setPropertyInterpolator("alpha", new countedInterpolator(0.25f, &deletions));
    // Setting a second interpolator deletes the first, so one deletion so far.
    EXPECT_EQ(deletions, 1);
    gizmo.update();
    EXPECT_FLOAT_EQ(gizmo.alpha, 0.25f);

    // Returns how many were removed and deletes the interpolator; a second call finds none and
    // returns 0.
    EXPECT_EQ(gizmo.removeProperty("alpha"), 1u);
    EXPECT_EQ(deletions, 2);
    EXPECT_EQ(gizmo.removeProperty("alpha"), 0u);
    EXPECT_EQ(gizmo.propertySetters.count("alpha"), 1u);
    gizmo.alpha = 0.7f;
    // The setter remains, but with no interpolator update leaves the hand-set 0.7 alone.
    gizmo.update();
    EXPECT_FLOAT_EQ(gizmo.alpha, 0.7f);
}

TEST(directibleGameProcessInterface, InterpolatorWithoutSetterStillAdvances)
{
    alphaObject gizmo;
    auto* ramp = new linearInterpolator(0.f, 1.f);
    ramp->dt = 0.25f;
    gizmo.setPropertyInterpolator("spin", ramp);
    gizmo.update();
    gizmo.update();
    // Two updates at dt 0.25 take t from 0 to 0.5 although "spin" has no setter; alpha is
    // untouched.
    EXPECT_FLOAT_EQ(ramp->t, 0.5f);
    EXPECT_FLOAT_EQ(gizmo.alpha, 1.f);
}

TEST(directibleGameProcessInterface, WorldPositionAddsTheParentsAndSweptParentIsDropped)
{
    basicGame game(nullptr, nullptr, nullptr, nullptr);
    auto* parent = new alphaObject("parent");
    auto* child = new alphaObject("child");
    parent->position = glm::vec2(10.f, 10.f);
    child->position = glm::vec2(5.f, 0.f);
    child->setParent(parent);
    // Made with new and not externally owned, so the game deletes them when it sweeps or removes
    // their category.
    game.addGameProcessObject("ui", parent);
    game.addGameProcessObject("ui", child);
    // 10 + 5 and 10 + 0: the child's position is added to its parent's.
    EXPECT_EQ(child->getWorldPosition(), glm::vec2(15.f, 10.f));
    EXPECT_EQ(child->getValidParent(), parent);

    parent->dead = true;
    // The sweep deletes the parent, and the child loses its link: parentId -1 and its own position
    // as world position.
    game.removeDeadObjects();
    EXPECT_EQ(child->getValidParent(), nullptr);
    EXPECT_EQ(child->parentId, -1);
    EXPECT_EQ(child->getWorldPosition(), glm::vec2(5.f, 0.f));
    game.removeCategory("ui");
}

TEST(stateMachineManager, StateOfDurationTwoSwitchesOnItsThirdUpdate)
{
    countingMachine machine;
    auto* first = new countedState(1, 2, nullptr, 5);
    auto* second = new countedState(5, stateObject::kEndless, nullptr);
    machine.addState(first);
    machine.addState(second);
    machine.setCurrentType(1);
    // Duration 2: the first two updates stay in type 1 and the third switches to type 5.
    machine.update();
    machine.update();
    EXPECT_EQ(machine.getCurrentType(), 1);
    machine.update();
    EXPECT_EQ(machine.getCurrentType(), 5);
    EXPECT_EQ(machine.switches, 1);
    // The state left behind is reset: frame count 0 and not done.
    EXPECT_EQ(first->frameCount, 0);
    EXPECT_FALSE(first->done);
    // The new state is entered on the next update, not at the switch; that update counts frame 1.
    EXPECT_EQ(second->enters, 0);
    machine.update();
    EXPECT_EQ(second->enters, 1);
    EXPECT_EQ(second->frameCount, 1);
}

TEST(stateMachineManager, SwitchToAMissingTypeIsRefusedAndTheMachineKeepsRunning)
{
    countingMachine machine;
    // Duration 0 finishes at once and asks for type 42, which is not in the table.
    auto* only = new countedState(1, 0, nullptr, 42);
    machine.addState(only);
    machine.setCurrentType(1);
    vxtest::StdoutCapture out;
    machine.update();
    machine.update();
    EXPECT_TRUE(out.contains("Invalid state to switch to: 42 !"));
    EXPECT_EQ(machine.getCurrentType(), 1);
    EXPECT_EQ(machine.switches, 0);
    // Each refused switch leaves type 1 current and it is entered again, so two updates give two
    // entries and no switch.
    EXPECT_EQ(only->enters, 2);
}

TEST(stateMachineManager, DuplicateTypeIsReportedAndTheReplacedStateFreed)
{
    int deletions = 0;
    {
        stateMachineManager machine;
        auto* replaced = new countedState(3, 1, &deletions);
        auto* kept = new countedState(3, 1, &deletions);
        machine.addState(replaced);
        vxtest::StdoutCapture out;
        machine.addState(kept);
        EXPECT_TRUE(out.contains("ERROR: State Machine Table Type Already In Table: 3 !"));
        // The duplicate replaces the earlier state and deletes it; the machine's destructor
        // deletes the kept one at the closing brace, making 2.
        EXPECT_EQ(deletions, 1);
        EXPECT_EQ(machine.getState(3), kept);
    }
    EXPECT_EQ(deletions, 2);
}

TEST(localGame, DefaultStateIsCurrentEnteredOnceAndNeverSwitches)
{
    localGame game(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(game.getCurrentType(), 0);
    stateObject* state = game.getCurrentState();
    ASSERT_NE(state, nullptr);
    // The default state is endless, so 500 updates count 500 frames and never finish it.
    for (int i = 0; i < 500; ++i)
        game.update();
    EXPECT_EQ(game.getCurrentType(), 0);
    EXPECT_EQ(state->frameCount, 500);
    EXPECT_FALSE(state->done);
}

TEST(basicGame, UpdatingAnUnknownCategoryDoesNotSweep)
{
    int deletions = 0;
    basicGame game(nullptr, nullptr, nullptr, nullptr);
    auto* object = new countedObject(&deletions);
    game.addGameProcessObject("ui", object);
    object->dead = true;
    // Updating a category that does not exist sweeps nothing, so the dead object stays stored.
    game.updateCategory("never made");
    // A dead object is reported absent by hasGameProcessObject while getGameProcessObject still
    // returns it.
    EXPECT_TRUE(game.hasGameProcessObject(object->id, object) == false);
    EXPECT_EQ(game.getGameProcessObject(object->id), object);
    EXPECT_EQ(deletions, 0);
    // Updating its own category sweeps the dead object and deletes it.
    game.updateCategory("ui");
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(game.getGameProcessObject(object->id), nullptr);
}

TEST(basicGame, SweepSparesExternallyOwnedObjects)
{
    int deletions = 0;
    basicGame game(nullptr, nullptr, nullptr, nullptr);
    countedObject guide(&deletions);
    guide.externallyOwned = true;
    auto* owned = new alphaObject("owned");
    alphaObject named("guide");
    named.externallyOwned = true;
    game.addGameProcessObject("ui", &guide);
    game.addGameProcessObject("ui", owned);
    game.addGameProcessObject("ui", &named);
    guide.dead = true;
    named.dead = true;
    // Externally owned dead objects leave every lookup but are not deleted, so the count stays 0.
    game.removeDeadObjects();
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(game.getGameProcessObject(guide.id), nullptr);
    EXPECT_EQ(game.getDirectibleObject("ui", "guide"), nullptr);
    EXPECT_EQ(game.getDirectibleObject("ui", "owned"), owned);
    // Only the living owned object is left in the category.
    EXPECT_EQ(game.getCategoryObjects("ui").size(), 1u);
    game.removeCategory("ui");
    EXPECT_TRUE(game.getCategoryObjects("ui").empty());
}

TEST(basicGame, HasGameProcessObjectAsksForExactlyThatObject)
{
    basicGame game(nullptr, nullptr, nullptr, nullptr);
    basicGameProcessInterface stored;
    basicGameProcessInterface other;
    stored.externallyOwned = true;
    game.addGameProcessObject("ui", &stored);
    EXPECT_TRUE(game.hasGameProcessObject(stored.id, &stored));
    // The id must map to that very pointer; another object gives false, and an id never added does
    // too.
    EXPECT_FALSE(game.hasGameProcessObject(stored.id, &other));
    EXPECT_FALSE(game.hasGameProcessObject(other.id, &other));
    game.removeCategory("ui");
}

TEST(basicGame, AddingAnObjectTwiceIsRefusedWithAnError)
{
    basicGame game(nullptr, nullptr, nullptr, nullptr);
    basicGameProcessInterface object;
    object.externallyOwned = true;
    EXPECT_TRUE(game.addGameProcessObject("ui", &object));
    vxtest::StdoutCapture out;
    // The id is already stored, so adding under a different category is refused as well.
    EXPECT_FALSE(game.addGameProcessObject("other", &object));
    EXPECT_TRUE(out.contains("ERROR! basicGame::addGameProcessObject() - Adding object that already exists for id: " +
                             std::to_string(object.id)));
    EXPECT_EQ(game.getCategoryObjects("ui").size(), 1u);
    EXPECT_TRUE(game.getCategoryObjects("other").empty());
    game.removeCategory("ui");
}

TEST(basicGame, MissingTextureIsReportedUnlessQuietAndNothingIsCached)
{
    textureManager textures;
    basicGame game(nullptr, nullptr, &textures, nullptr);
    game.textureFolder = "/nonexistent-folder";
    {
        vxtest::StdoutCapture out;
        // true asks for quiet: the lookup fails with no warning.
        EXPECT_EQ(game.getGameTexture("missing.png", true), nullptr);
        EXPECT_FALSE(out.contains("Could not find texture"));
    }
    vxtest::StdoutCapture out;
    EXPECT_EQ(game.getGameTexture("missing.png", false), nullptr);
    EXPECT_TRUE(out.contains("basicGame::getGameTexture() - Warning! Could not find texture with name: missing.png"));
    // Neither lookup cached anything in the texture manager.
    EXPECT_EQ(textures.getTextureCount(), 0u);
}

TEST(playerManager, PlayerWhoseBodyIsFlaggedIsUnlinkedAndTheOthersUpdateInOrder)
{
    struct orderedPlayer : basicPlayer {
        orderedPlayer(baseBody* b, std::vector<std::string>* logIn, const char* n) : basicPlayer(b), log(logIn)
        {
            name = n;
        }
        void update() override { log->push_back(name); }
        std::vector<std::string>* log;
    };
    std::vector<std::string> log;
    auto makeBody = [] {
        return std::make_unique<basicDynamicBody>(0, true, glm::vec2(0.f), 0.f, 1.f, 1.f, 0.f, 0.f, 0.f, 0.f);
    };
    auto bodyA = makeBody(), bodyB = makeBody(), bodyC = makeBody();
    baseBody* a = bodyA.get();
    baseBody* b = bodyB.get();
    baseBody* c = bodyC.get();
    // Only B's body is flagged, so B is dropped before any update and A and C update in list
    // order.
    b->removalFlag = true;
    playerManager players;
    players.players.emplace_back(new orderedPlayer(a, &log, "A"));
    players.players.emplace_back(new orderedPlayer(b, &log, "B"));
    players.players.emplace_back(new orderedPlayer(c, &log, "C"));
    players.update();
    EXPECT_EQ(log, (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(players.players.size(), 2u);
}

class basicGameTapTest : public vxtest::GLTest {};

TEST_F(basicGameTapTest, TapsReachOnlyTappableCategoriesAndTheStateInWorldCoordinates)
{
    vxtest::StdoutCapture quiet;
    // Output is silenced, and resources come from the source tree for the renderManager.
    rendertest::useSourceResources();
    const renderRect screen{0.f, 0.f, 100.f, 100.f};
    // The 200 by 200 view on a 100 by 100 screen makes world points differ from screen points,
    // checked through screenToWorld.
    const renderRect view{0.f, 0.f, 200.f, 200.f};
    renderManager manager(screen, view, view);
    localGame game(&manager, nullptr, nullptr, nullptr);
    auto* state = new recordingState(stateObject::kEndless, &game);
    game.addState(state);
    tapObject gizmo;
    gizmo.externallyOwned = true;
    game.addGameProcessObject("ui", &gizmo);

    // "ui" is not tappable yet, so only the state gets the tap, in world coordinates.
    game.tap(0, 50.f, 50.f);
    EXPECT_EQ(gizmo.taps, 0);
    ASSERT_EQ(state->taps.size(), 1u);
    const glm::vec2 world = manager.screenToWorld(glm::vec2(50.f, 50.f));
    EXPECT_FLOAT_EQ(state->taps[0][1], world.x);
    EXPECT_FLOAT_EQ(state->taps[0][2], world.y);
    // lastTapPosition keeps the screen point.
    EXPECT_EQ(game.lastTapPosition, glm::vec2(50.f, 50.f));

    game.setCategoryTapInput("ui", true);
    state->inputEnabled = false;
    // With tap input on for "ui" and the state's input off, only the object gets the tap.
    game.tap(2, 10.f, 10.f);
    EXPECT_EQ(gizmo.taps, 1);
    EXPECT_EQ(state->taps.size(), 1u);
    game.removeCategory("ui");
}
