// libFuzzer target for the layered-image and atlas layout readers: each input
// is read as both kinds of layout onto a small grid with three regions, with
// renaming on, and as private-grid regions into an empty grid.

#include "EngineCore/document/meshBoneUtil_layout.h"
#include "EngineCore/mesh/meshGrid.h"
#include "EngineCore/mesh/meshGridEntity.h"
#include "tests/fuzz/fuzzFile.h"

namespace {

// Regions "arm", "leg" and "head": triangles 0-9, 10-19 and 20-29.
meshGrid makeGrid()
{
    meshGrid grid(8, 8);
    const char* names[] = {"arm", "leg", "head"};
    for (int r = 0; r < 3; ++r) {
        meshGridEntity entity(names[r]);
        for (int i = r * 10; i < r * 10 + 10; ++i) {
            grid.getTris()[static_cast<size_t>(i)].active = true;
            entity.addTri(i, grid.getTris()[static_cast<size_t>(i)]);
        }
        grid.addEntity(entity);
    }
    return grid;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceStdout();
    const std::string& path = vxfuzz::scratchPath("layout.json");
    if (!vxfuzz::writeScratch(path, data, size)) return 0;
    meshGrid grid = makeGrid();
    std::vector<std::string> unmatched;
    meshBoneUtil::readLayoutJson(path, grid, unmatched, 20.f);
    meshBoneUtil::readAtlasJson(path, grid, true);
    meshGrid empty(4, 4);
    meshBoneUtil::processPrivateGridRegionsFromFile(path, empty, 2);
    return 0;
}
