// libFuzzer target for the runtime player's loader: each input is read as a
// runtime character file (or, when it starts like a zip archive, as an
// archive whose first entry is one), every clip it names is loaded, and an
// accepted character is played: updates, a cross-fade, pre-posed frames and
// a bone hit test. A refused character must come out empty.
//   cmake -S . -B build-fuzz -G Ninja -DVX_BUILD_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
//   cmake --build build-fuzz --target fuzz_VellixRuntime
//   python3 tests/fuzz/seed_corpus.py corpus
//   build-fuzz/tests/fuzz/fuzz_VellixRuntime -max_total_time=600 -rss_limit_mb=500 -max_len=20000 \
//       -close_fd_mask=2 -dict=tests/fuzz/VellixRuntime.dict corpus/new corpus/json corpus/runtime
// (-close_fd_mask=2: refused files print a line each on standard error;
// corpus/runtime holds files crafted to make the loader spend memory.)
// The runtime JSON's member names are in VellixRuntime.dict.

#include "EngineCore/export/VellixManager.h"
#include "tests/fuzz/fuzzFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceStdout();
    using namespace VellixModule;

    JsonDataHolder holder;
    if (size >= 2 && data[0] == 'P' && data[1] == 'K') {
        const std::string& path = vxfuzz::scratchPath("runtime.zip");
        if (!vxfuzz::writeScratch(path, data, size)) return 0;
        loadVellixZipJSONFile(path, holder);
    } else {
        LoadVellixJSONData(std::string(reinterpret_cast<const char*>(data), size), holder);
    }

    auto character = std::make_shared<Vellix>(holder);
    if (!character->isValid()) {
        if (character->getNumPoints() != 0 || !character->getRenderComposition()->getRegions().empty() ||
            character->getRenderComposition()->getRootBone())
            std::abort(); // a refused file left part of a character behind
    }
    VellixManager player(character);
    for (const std::string& name : character->getAnimationNames())
        player.createAnimation(holder, name);
    if (player.getAllAnimations().empty()) {
        player.setIsPlaying(true);
        player.update(1.f / 30.f); // nothing to play: must do nothing
        return 0;
    }

    const std::string first = player.getAllAnimations().begin()->first;
    player.setActiveAnimationName(first);
    player.setIsPlaying(true);
    character->setAnchorPointsActive(size % 2 == 0);
    for (const auto& swaps : character->getUvSwapItems()) {
        if (!swaps.second.empty()) character->setActiveItemSwap(swaps.first, swaps.second.front().tag);
    }
    for (int i = 0; i < 4; ++i) player.update(0.37f / 30.f);
    player.setRunTime(-1e9f);
    player.update(0.f);

    player.setAutoBlending(true);
    for (const auto& clip : player.getAllAnimations()) {
        player.autoBlendTo(clip.first, 0.5f);
        player.update(1.f / 30.f);
    }
    player.setAutoBlending(false);

    // Pre-posed frames cost a buffer per frame: only for small clips.
    auto clip = player.getAnimation(first);
    const double frames = double(clip->getEndTime()) - clip->getStartTime() + 1.0;
    if (frames * character->getNumPoints() < 1e6) {
        player.makePointCache(first, 2);
        player.setUseCachedPoints(true);
        player.update(1.f / 30.f);
    }
    player.getBoneNameAtPoint(glm::vec2(0.f), glm::mat4(1.f), 1.f);
    return 0;
}
