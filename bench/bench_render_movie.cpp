// Showing one frame of a 1080p H.264 movie after a seek: the movie entity
// decodes the frame at the new time (seeking to the key frame before it and
// decoding forward) and uploads it into its texture. The movie is made by the
// ffmpeg tool: testsrc, 25 fps, a key frame every second. Each iteration jumps
// to a time at least 1.5 s away, so every frame needs a seek.

#include "EngineCore/render/renderManager.h"
#include "EngineCore/render/renderVideoEntity.h"
#include "platform/gl/headlessGLContext.h"
#include "platform/video/movieReader.h"
#include "tests/support/movieTestSupport.h"
#include "tests/support/testSupport.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Times spread over the movie and over the key-frame interval.
const float kTimes[] = {0.52f, 6.96f, 2.2f, 4.76f, 0.04f, 5.6f, 3.92f, 7.48f, 1.32f, 6.2f};

bool makeMovie(benchmark::State& state, const vxtest::TempDir& dir, std::string& path)
{
    path = dir.file("bench1080.mp4");
    if (!vxtest::makeTestMovie(path, "testsrc=size=1920x1080:rate=25:duration=8", 25)) {
        state.SkipWithError("ffmpeg could not make the movie");
        return false;
    }
    return true;
}

// The decoding share alone: seek, decode forward and convert, no upload.
void BM_MovieSeekDecode1080p(benchmark::State& state)
{
    vxtest::TempDir dir;
    std::string path;
    if (!makeMovie(state, dir, path))
        return;
    movieReader reader;
    std::string error;
    if (!reader.open(path, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    size_t i = 0;
    movieFrame frame;
    for (auto _ : state)
        benchmark::DoNotOptimize(reader.readFrameAt(kTimes[i++ % 10], frame));
}
BENCHMARK(BM_MovieSeekDecode1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MovieSeekDecodeUpload1080p(benchmark::State& state)
{
    vxtest::StdoutCapture quiet;
    vxtest::TempDir dir;
    std::string path;
    if (!makeMovie(state, dir, path))
        return;
    headlessGLContext gl;
    if (!gl.create(64, 64)) {
        state.SkipWithError(gl.getError().c_str());
        return;
    }
    const renderRect rect{0.f, 0.f, 64.f, 64.f};
    renderManager manager(rect, rect, rect);
    shaderProgram* program = manager.loadShaderProgramFromFiles("base_texture_colour_vary_vshader",
                                                                "base_texture_colour_vary_ambient_swizzled_fshader");
    if (!program) {
        state.SkipWithError("shader resources not found");
        return;
    }
    manager.shaders->buildAllIfNeeded();
    auto* video = static_cast<renderVideoEntity*>(
        manager.addRenderEntity(std::make_unique<renderVideoEntity>(program, path)));
    video->position = glm::vec2(32.f, 32.f);
    manager.drawPass(nullptr, gl.getFramebuffer());
    video->waitForLoad();
    manager.drawPass(nullptr, gl.getFramebuffer());
    if (!video->isRangeKnown()) {
        state.SkipWithError("the movie did not load");
        return;
    }
    size_t i = 0;
    for (auto _ : state) {
        video->setVideoTime(kTimes[i % 10], 0.f, static_cast<float>(video->getRangeDuration()));
        ++i;
        video->draw();
        glFinish();
    }
}
BENCHMARK(BM_MovieSeekDecodeUpload1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
