// libFuzzer target: a scene script of arbitrary bytes loaded into a components
// manager and driven through its scene calls. Every failure must end in a
// printed line; the budget stops scripts that never return.
#include "EngineCore/game/basicGame.h"
#include "EngineCore/game/basicGameComponentsManager.h"
#include "tests/fuzz/fuzzFile.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = vxfuzz::scratchPath("scene.lua");
    if (!vxfuzz::writeScratch(path, data, size))
        return 0;

    basicGame game(nullptr, nullptr, nullptr, nullptr);
    basicGameComponentsManager manager("ui1", &game);
    manager.instructionBudget = 200000;
    // seven calls a run must stay well inside the fuzzer's timeout
    manager.timeLimit = std::chrono::milliseconds(200);
    // with the sanitizer's quarantine the default heap would pass the run's memory limit
    manager.setMemoryLimit(64u << 20);
    manager.argumentTable = {{1, "level"}};
    if (!manager.loadFile(path, true))
        return 0;
    manager.setEventTimesEnabled(true);
    manager.addEventTime(1);
    manager.queueEvent("start");
    manager.runPrepareScene();
    manager.update();
    manager.update();
    manager.obtainSceneModes();
    manager.runScene("play");
    return 0;
}
