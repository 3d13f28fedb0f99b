// libFuzzer target: a scene script of arbitrary bytes loaded into a components
// manager and driven through its scene calls. Every failure must end in a
// printed line; the budget stops scripts that never return.
#include "EngineCore/game/basicGame.h"
#include "EngineCore/game/basicGameComponentsManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/vx_scene_fuzz_" + std::to_string(::getpid()) + ".lua";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    basicGame game(nullptr, nullptr, nullptr, nullptr);
    basicGameComponentsManager manager("ui1", &game);
    manager.instructionBudget = 200000;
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
