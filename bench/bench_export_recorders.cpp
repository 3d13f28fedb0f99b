// Throughput of the GIF and movie recorders on animation-like frames: a soft
// gradient background with a moving, partly transparent disc.
// GIF: 100 frames of 1024 x 768 on the quantised and the dithered path.
// Movie: 300 frames of 1280 x 720 H.264.

#include "EngineCore/export/frameRecorders.h"
#include "EngineCore/mesh/bitmap_image.h"
#include "tests/support/testSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

recordFrameList makeFrames(int count, int w, int h)
{
    recordFrameList frames;
    frames.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto frame = std::make_shared<bitmap_image>(w, h);
        const float cx = w * (0.2f + 0.6f * static_cast<float>(i) / static_cast<float>(count));
        const float cy = h * (0.5f + 0.25f * std::sin(static_cast<float>(i) * 0.1f));
        const float radius = h * 0.2f;
        for (int y = 0; y < h; ++y) {
            unsigned char* row = frame->getRow(y);
            for (int x = 0; x < w; ++x) {
                unsigned char* p = row + x * 4;
                const float dx = x - cx, dy = y - cy;
                const float d = std::sqrt(dx * dx + dy * dy);
                // Inside the disc, shade falls from 1 at the centre to 0 at the rim. (x ^ y) % 32
                // adds fine variation to the third channel.
                if (d < radius) {
                    const float shade = 1.0f - d / radius;
                    p[0] = static_cast<unsigned char>(255 * shade);
                    p[1] = static_cast<unsigned char>(120 + 100 * shade);
                    p[2] = static_cast<unsigned char>(40 + (x ^ y) % 32);
                    p[3] = 255;
                } else if (y > h * 3 / 4) {
                    p[0] = p[1] = p[2] = p[3] = 0; // transparent floor
                } else {
                    p[0] = static_cast<unsigned char>(x * 255 / w);
                    p[1] = static_cast<unsigned char>(y * 255 / h);
                    // The background's third channel follows i % 64, so consecutive frames differ
                    // almost everywhere.
                    p[2] = static_cast<unsigned char>(160 + (i % 64));
                    p[3] = 255;
                }
            }
        }
        frames.push_back(std::move(frame));
    }
    return frames;
}

void BM_recordGif(benchmark::State& state)
{
    const bool dither = state.range(0) != 0;
    // As a function-local static, the frames are built once, on the first run, outside the timed
    // loop. Both arguments then reuse them.
    static const recordFrameList frames = makeFrames(100, 1024, 768);
    vxtest::TempDir dir;
    for (auto _ : state) {
        // The first failed recording ends the benchmark with an error instead of timing further
        // passes.
        if (!recordGif(frames, 1024, 768, dither, dir.file("bench.gif"), nullptr)) {
            state.SkipWithError("recordGif failed");
            break;
        }
    }
    // Items processed are frames encoded: iterations times 100.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(frames.size()));
    state.SetLabel(dither ? "dithered, 100 frames 1024x768" : "quantised, 100 frames 1024x768");
}
// Argument 0 is the quantised path and 1 is the dithered path, matching the label.
BENCHMARK(BM_recordGif)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_recordQuickTimeMovie(benchmark::State& state)
{
    // These frames are also built once and shared across runs. At 300 frames of 1280 × 720 × 4
    // bytes they take about 1.1 GB.
    static const recordFrameList frames = makeFrames(300, 1280, 720);
    vxtest::TempDir dir;
    for (auto _ : state) {
        if (!recordQuickTimeMovie(frames, 1280, 720, dir.file("bench.mov"), nullptr)) {
            state.SkipWithError("recordQuickTimeMovie failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(frames.size()));
    state.SetLabel("H.264, 300 frames 1280x720");
}
BENCHMARK(BM_recordQuickTimeMovie)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
