// A video post-processing record pass: 300 frames of 1280 x 720 through the
// four filters (Pixel Art, Brightness/Contrast, Shimmer, Outline), read back
// and written as an H.264 movie, on the headless context. Reported: ms per
// frame (render, read-back and the movie's encoding until its file is
// finished) and the peak resident memory the pass adds, with supersampling
// off and on. Each is run two ways side by side: "streamed" is the window's
// recorder (frames go to the writer as they come); "stored" keeps every frame
// and writes them after the pass, as the recorder did before. Target: the
// streamed pass holds a few frames, not the whole pass (300 frames are
// 1.1 GB), at no more time per frame.
#include "app/dialogs/AppleVideoRecordHelper.h"
#include "app/modules/VXVideoProcessModule.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/export/frameRecorders.h"
#include "EngineCore/mesh/bitmap_image.h"
#include "platform/gl/headlessGLContext.h"
#include "tests/support/peakMemory.h"
#include "tests/support/testSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kFrames = 300;

// Keeps every frame (upright) and writes the movie when the pass ends.
class storingRecorder : public VXVideoOutputHelper {
public:
    void beginFrames(float, float) override { frames.clear(); }
    void startWriting(float) override {
        const bool written = recordQuickTimeMovie(frames, frames.front()->getWidth(), frames.front()->getHeight(),
                                                  outputPath, nullptr);
        writeResult = written ? WriteResult::kDone : WriteResult::kFailed;
        writeDone = true;
    }
    void freeFrames() override { frames.clear(); }
    void addFrame(int width, int height, const uint8_t* pixels) override {
        auto frame = std::make_shared<bitmap_image>(width, height);
        for (int row = 0; row < height; ++row) {
            std::memcpy(frame->getRow(row), pixels + static_cast<size_t>(height - 1 - row) * width * 4,
                        static_cast<size_t>(width) * 4);
        }
        frames.push_back(std::move(frame));
    }
    void showOutputFileDialog(const std::string&, int) override {}
    void showReferenceFileDialog() override {}
    void cancelWriting() override {}

    recordFrameList frames;
};

// One whole pass; true when the movie was written.
bool recordPass(bool supersample, bool streamed, const std::string& path) {
    headlessGLContext gl;
    if (!gl.create(kWidth, kHeight)) {
        return false;
    }
    AppleVideoRecordHelper streaming(nullptr, nullptr);
    storingRecorder storing;
    VXVideoOutputHelper* recorder = streamed ? static_cast<VXVideoOutputHelper*>(&streaming) : &storing;
    VXVideoProcessModule module;
    module.setDefaultFramebuffer(gl.getFramebuffer());
    module.initGL(kWidth, kHeight, supersample);
    module.setOutputHelper(recorder);
    module.setBackgroundColour(0.3f, 0.5f, 0.7f, 1.f);
    module.addPixelArtFilter();
    module.addBrightnessContrastFilter();
    module.addShimmerFilter();
    module.addOutlineFilter();
    EngineAppUtilities::setVideoSuperSample(supersample);
    recorder->outputPath = path;
    if (!module.startRecording(0.f, static_cast<float>(kFrames - 1), 2, 1.f)) {
        return false;
    }
    while (module.recording || module.writing) {
        module.render(kWidth, kHeight, 0.f);
        if (!module.recording && module.writing) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return recorder->getWriteResult() == VXVideoOutputHelper::WriteResult::kDone;
}

void BM_RecordPass300Frames(benchmark::State& state) {
    const bool supersample = state.range(0) != 0;
    const bool streamed = state.range(1) != 0;
    state.SetLabel(std::string(streamed ? "streamed" : "stored") + (supersample ? ", supersampled" : ""));
    vxtest::TempDir dir;
    vxtest::StdoutCapture quiet;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const vxtest::measuredRun run = vxtest::runMeasured([&] { return recordPass(supersample, streamed, dir.file("out.mov")); });
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!run.finished || !run.value) {
            state.SkipWithError("the pass did not write its movie");
            return;
        }
        state.SetIterationTime(seconds);
        state.counters["ms_per_frame"] = seconds * 1000.0 / kFrames;
        state.counters["peak_MB"] = static_cast<double>(run.peakKB) / 1024.0;
    }
}

// Alternating old and new for each supersampling setting.
BENCHMARK(BM_RecordPass300Frames)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace
