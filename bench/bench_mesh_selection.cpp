// Triangle selection over a large character image.
#include "EngineCore/mesh/meshGrid.h"
#include "EngineCore/mesh/meshTriangleSelectCriteria.h"
#include "platform/image/appleImage.h"
#include "tests/support/testSupport.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int imageSide = 4096;

// A 4096 x 4096 PNG: an opaque disc over a third of the image on a clear
// background (range 0), or a fully clear image, where every triangle reads its
// whole box (range 1).
struct selectionImages {
    // dir is declared before the two paths, so it is built before their initialisers call
    // dir.file.
    vxtest::TempDir dir;
    std::string disc = dir.file("disc.png");
    std::string clear = dir.file("clear.png");

    selectionImages()
    {
        // All channels start at zero, alpha included. The fully clear PNG is written from this
        // buffer before the disc is painted into the same buffer.
        std::vector<unsigned char> px(static_cast<size_t>(imageSide) * imageSide * 4, 0);
        writeApplePNG(clear, px.data(), imageSide, imageSide);
        const float c = imageSide / 2.f;
        // The radius is 0.33 × 4096 ≈ 1,352 px, so the disc covers about 5.7M of the 16.8M pixels.
        const float r2 = (imageSide * 0.33f) * (imageSide * 0.33f);
        for (int y = 0; y < imageSide; ++y) {
            for (int x = 0; x < imageSide; ++x) {
                const float dx = x - c;
                const float dy = y - c;
                if (dx * dx + dy * dy < r2) {
                    unsigned char* p = &px[(static_cast<size_t>(y) * imageSide + x) * 4];
                    p[0] = 200;
                    p[1] = 120;
                    p[2] = 90;
                    p[3] = 255;
                }
            }
        }
        writeApplePNG(disc, px.data(), imageSide, imageSide);
    }
};

// Built on first use and shared by every case, so each 4096 × 4096 PNG is written once per run.
selectionImages& images()
{
    static selectionImages shared;
    return shared;
}

void BM_selectTriangles4096(benchmark::State& state)
{
    // range(1) chooses the clear image over the disc; range(0) is the number of grid points per
    // side.
    const std::string& path = state.range(1) ? images().clear : images().disc;
    const int res = static_cast<int>(state.range(0));
    meshTriangleImageSelectCriteria criteria(path);
    criteria.setThresholds(0, 0, 0, 40);
    meshGrid grid(res, res);
    grid.setTextureFilename(path);
    grid.loadImageSize(false);
    size_t selected = 0;
    for (auto _ : state) {
        // Clears every flag first, so each pass starts from nothing and the count reflects only
        // that pass.
        for (auto& t : grid.getTris()) {
            t.active = false;
        }
        criteria.selectTriangles(grid);
        selected = 0;
        for (const auto& t : grid.getTris()) {
            // Each bool adds 0 or 1.
            selected += t.active;
        }
        benchmark::DoNotOptimize(selected);
    }
    state.counters["triangles"] = static_cast<double>(grid.getTris().size());
    state.counters["selected"] = static_cast<double>(selected);
}

} // namespace

// Each case is {points per side, clear image}.
BENCHMARK(BM_selectTriangles4096)
    ->Args({50, 0})
    ->Args({200, 0})
    ->Args({50, 1})
    ->Args({200, 1})
    ->Unit(benchmark::kMillisecond);
