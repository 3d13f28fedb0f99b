// The runtime export as the game-engine export window runs it: every clip of
// the document switched in and baked, the runtime JSON (character image
// copied beside it), then the flat binary, the packed binary and the
// region-order file read back from that JSON. Three clips of 240 frames each
// on a rig of 12 bones and 6 regions of an 8 x 8 lattice, two FK motors per
// clip keyed on every frame. Target: the whole export under 10 s.
#include "EngineCore/export/flatBinaryExport.h"
#include "EngineCore/export/regionOrderMetaExport.h"
#include "EngineCore/export/runtimeExport.h"
#include "EngineCore/export/vellixPackExport.h"

#include "EngineCore/document/EngineAppUtilities.h"
#include "platform/image/appleImage.h"
#include "tests/EngineCore/export/twoClipDocument.h"
#include "tests/support/testSupport.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kClips = 3;
constexpr int kFrames = 240;

struct exportDocument {
    vxtest::TempDir dir;
    exportDocument() {
        using namespace EngineAppUtilities;
        docfixture::fillState(24, 6, 8, 12, 0, 0, 0);
        std::vector<meshAnimClip>& clips = getAnimClips();
        clips.clear();
        for (int c = 0; c < kClips; ++c) {
            const std::string name = "clip_" + std::to_string(c);
            clips.emplace_back(name, 0, kFrames - 1);
            exporttest::keyClip(name, 0, kFrames - 1, 1.f + 0.5f * float(c));
        }
        setCurrentClip("clip_" + std::to_string(kClips - 1));
        setProjectFolder(dir.path());
        setCharacterImageFilename("character.png");
        std::vector<unsigned char> pixels(64 * 64 * 4, 200);
        writeApplePNG(dir.file("character.png"), pixels.data(), 64, 64);
    }
};

void BM_RuntimeExportOfThreeClips(benchmark::State& state) {
    exportDocument document;
    const std::string base = document.dir.file("hero");
    runtimeExportSettings settings;
    settings.outputImagePath = base + "_character_img.png";
    settings.characterImagePath = document.dir.file("character.png");
    for (auto _ : state) {
        std::string why;
        const std::string json = base + "_character_data.json";
        const bool ok = writeDocumentRuntimeJSON(json, settings, nullptr, nullptr, &why) &&
                        exportFlatBinary(json, base + "_character_data.bytes") &&
                        exportVellixPack(json, base + "_character_data.vellix_pack", false, false, 3) &&
                        exportRegionOrderMeta(json, base + "_character_data_meta.mdata");
        if (!ok) {
            state.SkipWithError(("export failed: " + why).c_str());
            break;
        }
    }
    state.counters["frames"] = kClips * kFrames;
}
BENCHMARK(BM_RuntimeExportOfThreeClips)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
