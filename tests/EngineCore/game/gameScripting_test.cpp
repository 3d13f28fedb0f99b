/*
 * Tests for the Lua scripting layer of the game components manager: queued and announced events,
 * timed events, scene runs, the script sandbox with its time, memory and pattern limits, load
 * error reporting, string-only results, script objects, and the creator's particles table. Each
 * test builds a manager over a game with no views, writes its script to a numbered temporary file
 * through the fixture's load helper, and then drives manager methods. Results are read back
 * through obtainStringFromFunction or from captured stdout. The creator holds a current game, a
 * current manager and a particles table as shared static state, and TearDown resets all three so
 * one test cannot reach the next test's objects.
 */
#include "EngineCore/game/basicGame.h"
#include "EngineCore/game/basicGameComponentsCreator.h"
#include "EngineCore/game/basicGameComponentsManager.h"
#include "EngineCore/game/basicGameEffects.h"
#include "EngineCore/game/basicGameLuaManager.h"
#include "EngineCore/game/directibleGameProcessInterface.h"
#include "EngineCore/render/particleEffectRequest.h"
#include "EngineCore/render/renderManager.h"
#include "EngineCore/render/textureManager.h"
#include "EngineCore/render/textureObject.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A game with a texture manager and no views: its effect operations make no
// entities.
class scriptTestGame : public basicGame {
public:
    // Only the third base argument is set, to the member texture manager below; the other three
    // stay null, so the game has no view.
    scriptTestGame() : basicGame(nullptr, nullptr, &textures, nullptr) {}
    // These overrides return an empty label and no particles entity, so effect operations never
    // build anything to render.
    gameTextLabel createTextLabel(textureObject*) override { return {}; }
    renderBasicEntity* createParticlesEntity(basicParticlesBody*, textureObject*, float) override { return nullptr; }

    textureManager textures;
};

// A Lua scene script written to a temporary file and loaded into a manager.
class scriptingTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The creator's current game and manager point at objects that die with the test, so they
        // are cleared here rather than left dangling for the next test.
        basicGameComponentsCreator::setCurrentGame(nullptr);
        basicGameComponentsCreator::setCurrentManager(nullptr);
        // Values set by one test's setParticlesTable calls would otherwise still count as filled
        // in the next test.
        basicGameComponentsCreator::particlesTable().clear();
    }

    bool load(basicGameLuaManager& manager, const std::string& script)
    {
        // The counter gives each load its own file (scene0.lua, scene1.lua, ...), so loading twice
        // in one test never rewrites a file the manager already read.
        const std::string path = dir.file("scene" + std::to_string(scriptCount++) + ".lua");
        vxtest::writeFile(path, script);
        // The result is loadFile's own; the load-failure test below shows it is false for a
        // missing, unparsable or throwing script.
        return manager.loadFile(path, true);
    }

    vxtest::TempDir dir;
    int scriptCount = 0;
    // A game built with all four arguments null, shared by most tests; the last test relies on it
    // having no screen.
    basicGame game{nullptr, nullptr, nullptr, nullptr};
};

// Records every scripted call in the global "log", read back by log_text().
const char* const recordingScript = R"(
log = {}
function log_text() return table.concat(log, ",") end
function announceEvent(name, manager)
  log[#log + 1] = "event:" .. name
  if name == "go" then manager:setSceneModeSwitchTo("play") end
end
function runScene(mode, args) log[#log + 1] = "scene:" .. mode .. ":" .. tostring(args[1]) end
function runEventTime(tick, args) log[#log + 1] = "time:" .. tick .. ":" .. tostring(args[2]) end
)";

// Three queued events are announced one per update, in the order queued, and each announcement
// appends to the script's log.
TEST_F(scriptingTest, QueuedEventsAreAnnouncedOnePerUpdateInArrivalOrder)
{
    basicGameComponentsManager manager("ui7", &game);
    ASSERT_TRUE(load(manager, recordingScript));
    manager.queueEvent("a");
    manager.queueEvent("b");
    manager.queueEvent("c");
    const char* const expected[] = {"event:a", "event:a,event:b", "event:a,event:b,event:c"};
    for (const char* log : expected) {
        manager.update();
        EXPECT_EQ(manager.obtainStringFromFunction("log_text"), log);
    }
    // A fourth update with an empty queue announces nothing, yet it still counts: four updates
    // give a tick count of 4.
    manager.update();
    EXPECT_EQ(manager.obtainStringFromFunction("log_text"), expected[2]);
    EXPECT_EQ(manager.getTickCount(), 4);
}

// Timed events run only after setEventTimesEnabled(true), and on the update whose tick count
// matches the added time.
TEST_F(scriptingTest, EventTimeRunsOnTheUpdateThatSeesItsTickCount)
{
    basicGameComponentsManager manager("ui7", &game);
    ASSERT_TRUE(load(manager, recordingScript));
    // This argument table is never read, because event times stay disabled on this manager.
    manager.argumentTable = {{1, "first"}, {2, "second"}};
    manager.addEventTime(0);
    manager.addEventTime(5);
    manager.update();  // disabled: tick 0 passes unrun
    EXPECT_EQ(manager.obtainStringFromFunction("log_text"), "");

    basicGameComponentsManager timed("ui8", &game);
    ASSERT_TRUE(load(timed, recordingScript));
    // Only key 2 is set, since the script's runEventTime prints args[2].
    timed.argumentTable = {{2, "second"}};
    timed.addEventTime(0);
    timed.addEventTime(5);
    timed.setEventTimesEnabled(true);
    // The first update sees tick 0 and so runs the tick-0 event.
    timed.update();
    EXPECT_EQ(timed.obtainStringFromFunction("log_text"), "time:0:second");
    // Updates two to five see ticks 1 to 4, which have no event.
    for (int i = 0; i < 4; ++i) {
        timed.update();
    }
    EXPECT_EQ(timed.obtainStringFromFunction("log_text"), "time:0:second");
    // The sixth update sees tick 5, so the count is read before it is incremented: update n sees
    // tick n - 1.
    timed.update();  // the sixth update
    EXPECT_EQ(timed.obtainStringFromFunction("log_text"), "time:0:second,time:5:second");
    EXPECT_TRUE(timed.isAcceptingEvents());
}

// announceEvent is called directly instead of queued; the "go" handler calls
// setSceneModeSwitchTo("play"), and the manager then runs scene "play" with args[1] = "level1" in
// the same call.
TEST_F(scriptingTest, AnEventThatAsksForASceneRunsItWithTheArgumentTable)
{
    basicGameComponentsManager manager("ui7", &game);
    ASSERT_TRUE(load(manager, recordingScript));
    manager.argumentTable = {{1, "level1"}};
    manager.announceEvent("wait");
    manager.announceEvent("go");
    EXPECT_EQ(manager.obtainStringFromFunction("log_text"), "event:wait,event:go,scene:play:level1");
    // Running the requested scene consumes the request, leaving it empty.
    EXPECT_EQ(manager.getSceneSwitchRequest(), "");
    // Announcing makes this manager the creator's current one, along with its category (the first
    // constructor argument, "ui7") and its game.
    EXPECT_EQ(basicGameComponentsCreator::getCurrentManager(), &manager);
    EXPECT_EQ(basicGameComponentsCreator::getCurrentCategory(), "ui7");
    EXPECT_EQ(basicGameComponentsCreator::getCurrentGame(), &game);
}

// An event queued from inside a running scene is ignored; queueing works again once runScene
// returns.
TEST_F(scriptingTest, EventsQueuedWhileASceneRunsAreDropped)
{
    basicGameComponentsManager manager("ui7", &game);
    // what a game binds for its scripts: queueing an event on the manager
    lua_State* L = manager.getLuaState();
    // The manager's address becomes the closure's single upvalue, so the C function can find the
    // manager without a global.
    lua_pushlightuserdata(L, &manager);
    lua_pushcclosure(
        L,
        [](lua_State* state) {
            // It is cast to basicGameLuaManager, the type that offers queueEvent.
            auto* m = static_cast<basicGameLuaManager*>(lua_touserdata(state, lua_upvalueindex(1)));
            m->queueEvent(luaL_checkstring(state, 1));
            return 0;
        },
        1);
    lua_setglobal(L, "queue_event");
    ASSERT_TRUE(load(manager, "function runScene(mode, args) queue_event('during') end"));
    manager.runScene("x");
    EXPECT_TRUE(manager.getEventQueue().empty());
    manager.queueEvent("after");
    ASSERT_EQ(manager.getEventQueue().size(), 1u);
    EXPECT_EQ(manager.getEventQueue().front(), "after");
}

// A script with no runScene gets one error line across two runScene calls and a runEventTime call,
// and the manager still takes events afterwards.
TEST_F(scriptingTest, AMissingRunSceneIsReportedOnceAndEventsGoOn)
{
    basicGameComponentsManager manager("ui7", &game);
    ASSERT_TRUE(load(manager, "x = 1"));
    vxtest::StdoutCapture out;
    manager.runScene("play");
    manager.runScene("again");
    manager.runEventTime(3);
    const std::string text = out.text();
    const std::string line = "basicGameComponentsManager::runScene() - ERROR! The script has no runScene function";
    ASSERT_NE(text.find(line), std::string::npos) << text;
    // Searching again after the first match checks that the line occurs exactly once.
    EXPECT_EQ(text.find(line, text.find(line) + 1), std::string::npos) << "printed twice: " << text;
    EXPECT_TRUE(manager.isAcceptingEvents());
    manager.queueEvent("still heard");
    EXPECT_EQ(manager.getEventQueue().size(), 1u);
}

// Each forbidden function makes runPlainFunction print its error prefix instead of succeeding,
// while text chunks loaded with load, string, math, table and coroutine functions keep working.
TEST_F(scriptingTest, ScriptsCannotReachFilesProcessesOrBytecode)
{
    basicGameLuaManager manager("ui7", &game);
    ASSERT_TRUE(load(manager, R"(
      function use_io() return io.open("/etc/passwd") end
      function use_os() return os.execute("touch /tmp/vx_script_escape") end
      function use_dofile() return dofile("/etc/passwd") end
      function use_loadfile() return loadfile("/etc/passwd") end
      function use_loadstring() return loadstring("return 1")() end
      function use_require() return require("os") end
      function use_debug() return debug.getinfo(1) end
      function use_bytecode()
        local f = assert(load(string.dump(function() return 1 end)))
        return f()
      end
      -- a binary chunk made by hand: the signature byte and the 5.2 header
      function use_binary_chunk()
        return assert(load("\27Lua\82\0\1\4\8\4\8\0\25\147\r\n\26\n" .. ("\0"):rep(40)))()
      end
      function use_finalizer() return setmetatable({}, {__gc = function() end}) end
      function allowed()
        local f = load("return ...")
        return string.format("%d %s %d", math.floor(2.5), table.concat({"a", "b"}), f(7))
      end
      -- the library wrappers keep yields, pcall inside coroutines, patterns
      -- and metatables without finalizers working
      function allowed_wrapped()
        local co = coroutine.wrap(function(a)
          local ok, b = pcall(coroutine.yield, a + 1)
          return tostring(ok) .. b
        end)
        local first = co(1)
        local k, v = ("key=value"):match("^(%w+)=(%w+)$")
        local weak = setmetatable({}, {__mode = "k", __index = function() return "meta" end})
        return table.concat({first, co("x"), k, v, ("a.b.c"):gsub("%.", "/"), weak.any,
                             select(2, xpcall(error, function(m) return "handled " .. m end, "boom"))}, " ")
      end
    )"));
    // All ten script functions that must fail; each one runs under its own capture, so one failure
    // is reported per name.
    const char* const forbidden[] = {"use_io",       "use_os",    "use_dofile",       "use_loadfile",
                                     "use_loadstring", "use_require", "use_debug",     "use_bytecode",
                                     "use_binary_chunk", "use_finalizer"};
    for (const char* name : forbidden) {
        vxtest::StdoutCapture out;
        manager.runPlainFunction(name);
        EXPECT_TRUE(out.contains("basicGameLuaManager::runPlainFunction() - ")) << name;
    }
    // math.floor(2.5) is 2, table.concat gives "ab", and the loaded chunk returns its argument 7.
    EXPECT_EQ(manager.obtainStringFromFunction("allowed"), "2 ab 7");
    // Traced: co(1) yields 2; resuming with "x" makes pcall return true and "x", giving "truex";
    // match yields key and value; gsub gives "a/b/c"; weak.any comes from __index; and the xpcall
    // handler turns "boom" into "handled boom".
    EXPECT_EQ(manager.obtainStringFromFunction("allowed_wrapped"), "2 truex key value a/b/c meta handled boom");
}

// Scripts that once hung the caller inside C, inside finalizers or behind
// pcall: each is stopped with an error line well within two seconds, the
// manager stays usable and its destruction is quick too.
TEST_F(scriptingTest, HostileScriptsAreStoppedQuicklyAndTheManagerCanBeDestroyed)
{
    // Most cases call the script's attack function; the cases on scene modes pass their own call
    // through obtainSceneModes instead.
    const auto plain = [](basicGameLuaManager& m) { m.runPlainFunction("attack"); };
    const char* const plainPrefix = "basicGameLuaManager::runPlainFunction() - ";
    // In each case, prefix and message are substrings that must both appear in the captured
    // output, and call is what triggers the script.
    const struct {
        const char* name;
        const char* script;
        std::function<void(basicGameLuaManager&)> call;
        const char* prefix;
        const char* message;
    } cases[] = {
        {"pcall swallows the stop", "function attack() while true do pcall(function() while true do end end) end end",
         plain, plainPrefix, "script stopped"},
        {"xpcall swallows the stop",
         "function attack() while true do xpcall(function() while true do end end, function(m) return m end) end end",
         plain, plainPrefix, "script stopped"},
        {"looping message handler",
         "function attack() xpcall(function() while true do end end, function() while true do end end) end", plain,
         plainPrefix, "script stopped"},
        {"pcall in a coroutine",
         "function attack() coroutine.wrap(function() while true do pcall(function() while true do end end) end "
         "end)() end",
         plain, plainPrefix, "script stopped"},
        {"looping finalizer",
         "function attack() setmetatable({}, {__gc = function() while true do end end}) collectgarbage() end", plain,
         plainPrefix, "finalizers"},
        {"huge repeated strings", "function attack() for i = 1, 20 do local s = string.rep('x', 2^26) end end", plain,
         plainPrefix, "string.rep"},
        {"repeated strings behind pcall", "function attack() while true do pcall(string.rep, 'x', 2^24) end end",
         plain, plainPrefix, "script stopped"},
        {"concatenation of long strings",
         "function attack() local s = ('x'):rep(2^24) while true do local t = s .. s .. s .. s end end", plain,
         plainPrefix, "not enough memory (script stopped: it ran longer than 1000 ms"},
        {"backtracking pattern", "function attack() return string.find(('a'):rep(3000), '.-.-.-b') end", plain,
         plainPrefix, "pattern too costly"},
        {"backtracking gmatch", "function attack() for w in ('a'):rep(5000):gmatch('a*a*b') do end end", plain,
         plainPrefix, "pattern too costly"},
        {"long plain search",
         "function attack() return ('a'):rep(2^24):find(('a'):rep(2^23) .. 'b', 1, true) end", plain, plainPrefix,
         "pattern too costly"},
        {"length of the modes", "function getAvailableModes() return setmetatable({}, {__len = function() return "
                                "2^31 - 1 end}) end",
         [](basicGameLuaManager& m) { EXPECT_TRUE(m.obtainSceneModes().empty()); },
         "basicGameLuaManager::obtainSceneModes() - ", "at most 1024"},
        {"text of the modes", "function getAvailableModes() local t, s = {}, ('m'):rep(2^20) for i = 1, 1000 do "
                              "t[i] = s end return t end",
         [](basicGameLuaManager& m) { EXPECT_TRUE(m.obtainSceneModes().empty()); },
         "basicGameLuaManager::obtainSceneModes() - ", "bytes of mode names"},
        {"length for table.insert",
         "function attack() table.insert(setmetatable({}, {__len = function() return 2^31 - 2 end}), 1, 'x') end",
         plain, plainPrefix, "table length"},
    };
    // Every case gets a fresh manager with the class registered, and an alive function is appended
    // to its script to check the manager afterwards.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(c.script);
        const auto start = std::chrono::steady_clock::now();
        // The clock starts before construction, so the two-second bound covers setup, the stopped
        // call, the alive call and destruction.
        auto manager = std::make_unique<basicGameLuaManager>("ui7", &game);
        basicGameLuaManager::registerLuaClass(manager->getLuaState(), &game);
        ASSERT_TRUE(load(*manager, std::string(c.script) + "\nfunction alive() return 'yes' end"));
        {
            vxtest::StdoutCapture out;
            c.call(*manager);
            const std::string text = out.text();
            EXPECT_NE(text.find(c.prefix), std::string::npos) << text;
            EXPECT_NE(text.find(c.message), std::string::npos) << text;
        }
        // the next call starts with fresh limits
        EXPECT_EQ(manager->obtainStringFromFunction("alive"), "yes");
        // Resetting destroys the manager inside the timed span, so a slow teardown fails the check
        // below as well.
        manager.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    }
}

// Setting instructionBudget low makes an endless loop end quickly, both in a called function and
// in a chunk run while loading.
TEST_F(scriptingTest, AnEndlessScriptIsStoppedWithAnErrorLine)
{
    basicGameLuaManager manager("ui7", &game);
    manager.instructionBudget = 2000000;
    ASSERT_TRUE(load(manager, "function spin() while true do end end\nfunction after() return 'alive' end"));
    {
        vxtest::StdoutCapture out;
        manager.runPlainFunction("spin");
        EXPECT_TRUE(out.contains("basicGameLuaManager::runPlainFunction() - ")) << out.text();
    }
    // each call gets a fresh budget
    EXPECT_EQ(manager.obtainStringFromFunction("after"), "alive");

    vxtest::StdoutCapture out;
    // Here the loop is top-level code, so it runs during loading: loadFile returns false and the
    // error goes through reportErrors rather than runPlainFunction.
    EXPECT_FALSE(load(manager, "while true do end"));
    EXPECT_TRUE(out.contains("basicGameLuaManager::reportErrors() LUA ERROR -- "));
}

// The class table scripts see is not the metatable of manager objects: a
// "__gc" put there never becomes their finalizer.
TEST_F(scriptingTest, ManagerObjectsCannotBeGivenAFinalizer)
{
    // The script writes __gc into the class table and then receives a real manager object as m;
    // two full collections still leave finalized as "no".
    basicGameComponentsManager manager("ui7", &game);
    ASSERT_TRUE(load(manager, R"(
      finalized = "no"
      basicGameLuaManager.__gc = function() finalized = "yes" end
      function announceEvent(name, m) m:setSceneModeSwitchTo("unused") end
      function state() collectgarbage() collectgarbage() return finalized end
    )"));
    manager.announceEvent("go");
    EXPECT_EQ(manager.obtainStringFromFunction("state"), "no");
}

// hog builds 1000 distinct strings of about 1 MiB each (chunk .. i makes a new string every time),
// and the call ends with a "not enough memory" line instead of finishing.
TEST_F(scriptingTest, AScriptAskingForTooMuchMemoryFailsWithAnError)
{
    basicGameLuaManager manager("ui7", &game);
    ASSERT_TRUE(load(manager, "function hog() local t, chunk = {}, string.rep('x', 2^20) for i = 1, 1000 do "
                              "t[i] = chunk .. i end return #t end"));
    vxtest::StdoutCapture out;
    manager.runPlainFunction("hog");
    const std::string text = out.text();
    EXPECT_NE(text.find("basicGameLuaManager::runPlainFunction() - not enough memory"), std::string::npos) << text;
}

// A missing file, a syntax error and a top-level runtime error each print the reportErrors line
// and then the loadFile line naming the path, and each returns false.
TEST_F(scriptingTest, LoadFailuresPrintBothLinesAndReturnFalse)
{
    basicGameLuaManager manager("ui7", &game);
    const std::string missing = dir.file("missing.lua");
    const struct {
        std::string name;
        std::string script;  // empty: no file written
    } cases[] = {{missing, ""}, {dir.file("broken.lua"), "function ("}, {dir.file("throws.lua"), "error('boom')"}};
    for (const auto& c : cases) {
        if (!c.script.empty()) {
            vxtest::writeFile(c.name, c.script);
        }
        vxtest::StdoutCapture out;
        EXPECT_FALSE(manager.loadFile(c.name, true)) << c.name;
        const std::string text = out.text();
        EXPECT_NE(text.find("basicGameLuaManager::reportErrors() LUA ERROR -- "), std::string::npos) << text;
        // The loadFile line must end with the path followed by a newline, so a longer path with
        // the same prefix does not match.
        EXPECT_NE(text.find("basicGameLuaManager::loadFile() - ERROR! Could not load file: " + c.name + "\n"),
                  std::string::npos)
            << text;
    }
}

// Only string values survive: a number in the modes table is skipped, and a number, missing
// function or failing function gives an empty string.
TEST_F(scriptingTest, FunctionResultsKeepOnlyStrings)
{
    basicGameLuaManager manager("ui7", &game);
    ASSERT_TRUE(load(manager, R"(
      modes = {"intro", 3, "outro"}
      function getAvailableModes() return modes end
      function number() return 42 end
      function fails() error("bad") end
    )"));
    EXPECT_EQ(manager.obtainSceneModes(), (std::vector<std::string>{"intro", "outro"}));
    // 42 comes back as an empty string rather than "42", so numbers are not turned into text.
    EXPECT_EQ(manager.obtainStringFromFunction("number"), "");
    EXPECT_EQ(manager.obtainStringFromFunction("no_such_function"), "");
    {
        vxtest::StdoutCapture out;
        EXPECT_EQ(manager.obtainStringFromFunction("fails"), "");
        EXPECT_TRUE(out.contains("basicGameLuaManager::obtainStringFromFunction() - "));
    }
    // Loading again replaces getAvailableModes; a string result that is not a table gives no
    // modes.
    ASSERT_TRUE(load(manager, "function getAvailableModes() return 'single' end"));
    EXPECT_TRUE(manager.obtainSceneModes().empty());
}

// The three objects are declared before the block, so they outlive the manager and can be checked
// after its destructor has run.
TEST_F(scriptingTest, ScriptObjectsAreHiddenRestoredAndReleasedWithTheManager)
{
    directibleGameProcessInterface shown("shown");
    directibleGameProcessInterface hidden("hidden");
    hidden.visible = false;
    basicGameProcessInterface plain;
    {
        basicGameLuaManager manager("ui7", &game);
        manager.addScriptObject(&shown);
        manager.addScriptObject(&hidden);
        // A plain basicGameProcessInterface is accepted too; it has no name to find.
        manager.addScriptObject(&plain);
        EXPECT_EQ(shown.scriptManager, &manager);
        EXPECT_EQ(manager.findScriptObject("hidden"), &hidden);
        EXPECT_EQ(manager.findScriptObject("other"), nullptr);

        // Hiding makes every object invisible; restoring brings back only those that were visible
        // before, so hidden stays hidden.
        manager.hideScriptObjects();
        EXPECT_FALSE(shown.visible);
        manager.restoreScriptObjects();
        EXPECT_TRUE(shown.visible);
        EXPECT_FALSE(hidden.visible);
    }
    // Destroying the manager marks every added object dead and clears its scriptManager, including
    // the plain one.
    for (basicGameProcessInterface* object : {static_cast<basicGameProcessInterface*>(&shown),
                                              static_cast<basicGameProcessInterface*>(&hidden), &plain}) {
        EXPECT_TRUE(object->dead);
        EXPECT_EQ(object->scriptManager, nullptr);
    }
}

TEST_F(scriptingTest, ParticlesTableRefusesUnknownMembersAndLaunchesOnlyWhenFull)
{
    namespace creator = basicGameComponentsCreator;
    {
        vxtest::StdoutCapture out;
        // "speed" is not a member: the warning is followed by every valid member name on its own
        // line, and nothing is stored.
        creator::setParticlesTable("speed", 3.f);
        const std::string text = out.text();
        EXPECT_NE(text.find("basicGameComponentsCreator::setParticlesTable(): WARNING! No matching member!"),
                  std::string::npos);
        for (const std::string& member : creator::particlesTableMembers()) {
            EXPECT_NE(text.find("\n" + member + "\n"), std::string::npos) << member;
        }
        EXPECT_TRUE(creator::particlesTable().empty());
    }

    scriptTestGame effectsGame;
    auto texture = std::make_unique<textureObject>();
    textureObject* spark = texture.get();
    effectsGame.addGameTexture("spark", std::move(texture));
    creator::setCurrentGame(&effectsGame);
    std::vector<particleEffectRequest> launched;
    // The factory records each request and reports success, so the test can inspect what a launch
    // would have created.
    setParticleEffectFactory([&launched](const particleEffectRequest& r) {
        launched.push_back(r);
        return true;
    });

    const std::vector<std::string>& members = creator::particlesTableMembers();
    // Every member except the last is filled with 1; the launch below shows the last member is
    // size_delta and names it as unfilled.
    for (size_t i = 0; i + 1 < members.size(); ++i) {
        creator::setParticlesTable(members[i], 1.f);
    }
    {
        vxtest::StdoutCapture out;
        creator::launchParticlesFromTable("spark");
        EXPECT_TRUE(out.contains("Particle member in table not filled up:size_delta\n"));
    }
    creator::setParticlesTable("size_delta", 0.5f);
    // 12.9 is stored as given; the request below shows it truncated to 12 particles.
    creator::setParticlesTable("emit_number", 12.9f);
    creator::setParticlesTable("position_x", 40.f);
    {
        // a texture name the script made up: an error line, nothing launched
        vxtest::StdoutCapture out;
        // The texture name is looked up in the current game's textures; an unknown name prints an
        // error and nothing is launched.
        creator::launchParticlesFromTable("no_such_texture");
        EXPECT_TRUE(out.contains("no_such_texture"));
    }
    EXPECT_TRUE(launched.empty());

    creator::launchParticlesFromTable("spark");
    // Launching does not empty the table, so the same values launch a second effect.
    creator::launchParticlesFromTable("spark");  // the table keeps its values
    // The factory captures the local vector, so it is removed before the ASSERT below can return
    // early and leave it installed.
    setParticleEffectFactory(nullptr);
    ASSERT_EQ(launched.size(), 2u);
    EXPECT_EQ(launched[0].texture, spark);
    EXPECT_EQ(launched[0].particleCount, 12);
    EXPECT_EQ(launched[0].renderLayer, 2);
    // position_x was overwritten with 40 while position_y keeps the 1 from the loop above.
    EXPECT_EQ(launched[0].position, glm::vec2(40.f, 1.f));
    EXPECT_FLOAT_EQ(launched[0].directionMax, 370.f);
}

// Creator functions work through whichever manager and game are current.
TEST_F(scriptingTest, CreatorFunctionsActOnTheCurrentManagerAndGame)
{
    namespace creator = basicGameComponentsCreator;
    basicGameComponentsManager manager("ui7", &game);
    ASSERT_TRUE(load(manager, "function runPrepareScene() prepared = 'yes' end\n"
                              "function state() return prepared end"));
    // runPrepareScene runs the script's function of the same name.
    manager.runPrepareScene();
    EXPECT_EQ(manager.obtainStringFromFunction("state"), "yes");
    // After the calls above the creator's current manager is this one, which the call returns.
    EXPECT_EQ(creator::setEventTimesEnabled(1), &manager);
    creator::addEventTime(0);
    creator::addNameToGame("hero");
    // Adding the same name twice keeps a single entry in the game's scriptNames.
    creator::addNameToGame("hero");
    EXPECT_EQ(game.scriptNames, std::vector<std::string>{"hero"});
    // a game without a view has no screen
    EXPECT_EQ(creator::getScreenWidth(), 0.f);
}

} // namespace
