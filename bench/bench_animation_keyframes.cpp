// Keyframe tracks and the JSON document: look-ups as a bake does them, key
// edits with their table rebuilds, and a 10 MB document written and read back.

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/animation/channelJSON.h"
#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/animation/interpolatorManager.h"
#include "EngineCore/animation/json/dataExSerialize.h"
#include "tests/support/testSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// 100 keys over frames 0..1980 (~2,000 frames), S-curve handles on every other segment.
std::unique_ptr<bezierPathSplineInterpolator> makeTrack(int keys = 100, float spacing = 20.f)
{
    auto track = std::make_unique<bezierPathSplineInterpolator>(0.f, 0.f);
    // Keys are added at k * spacing for k = 1..keys-1, so the default call ends at frame 1980; the
    // values are sin(k * 0.7) * 50, within ±50, e.g. k = 1 gives frame 20 and about 32.2.
    for (int k = 1; k < keys; ++k) {
        track->setKeyValue(k * spacing, std::sin(k * 0.7f) * 50.f);
    }
    // Only even k are passed, each scaled by three: for 100 keys that is 50 calls, with 0, 6, 12 …
    // 294.
    for (int k = 0; k + 1 < keys; k += 2) track->setHandleMode(3 * k, false, 0);
    // The table is rebuilt once, after every key and handle mode is set, rather than once per key.
    track->rebuildFrameTable();
    track->dt = 1.f / 24.f;
    return track;
}

void BM_BezierTrackLookups(benchmark::State& state)
{
    auto track = makeTrack();
    const int lookups = 1000000;
    std::vector<float> times(lookups);
    // Because 7919 is prime to 2000, each run of 2000 consecutive i visits every frame 0..1999
    // once, so here each frame is visited 500 times. The int64_t cast keeps i * 7919 (up to about
    // 7.9e9) from overflowing int. The 1.03 stretch reaches frame 2058.97, past the last key at
    // 1980. For example, i = 1 gives 1919 * 1.03 / 24 ≈ 82.36.
    for (int i = 0; i < lookups; ++i) {
        // spread over the whole range, fractional frames included
        times[i] = static_cast<float>(static_cast<int64_t>(i) * 7919 % 2000) * 1.03f * track->dt;
    }
    const basicInterpolator* interp = track.get();
    for (auto _ : state) {
        // The results are summed and the sum handed to DoNotOptimize, so the compiler cannot drop
        // the lookups.
        float sum = 0.f;
        for (float t : times) sum += interp->getValueAt(t);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * lookups);
}
BENCHMARK(BM_BezierTrackLookups)->Unit(benchmark::kMillisecond);

void BM_BezierTrackKeyEdits(benchmark::State& state)
{
    for (auto _ : state) {
        // A fresh track is built untimed on each iteration, so each run of 1000 edits starts from
        // the same 100 keys.
        state.PauseTiming();
        auto track = makeTrack();
        state.ResumeTiming();
        // Odd i write frame (i * 37 % 99) * 20, an existing key frame (i = 1 gives 740). Even i
        // write half frames (i = 2 gives 26.5, between the keys at 20 and 40).
        for (int i = 0; i < 1000; ++i) {
            // edits of existing keys and new keys between them, each rebuilding the table
            const float frame = (i % 2) ? static_cast<float>((i * 37) % 99) * 20.f
                                        : static_cast<float>((i * 13) % 1980) + 0.5f;
            track->setKeyValue(frame, static_cast<float>(i % 17));
        }
        // The frame table's data pointer is kept live, so the edits cannot be optimized away.
        benchmark::DoNotOptimize(track->getFrameTable().data());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_BezierTrackKeyEdits)->Unit(benchmark::kMillisecond);

// A motor-like node: a handful of keyed channels written as "interpolators".
struct benchMotorNode : public dataExSerialize::dataNode {
    interpolatorManager channels;
    void dataPrepareWrite(rapidjson::Document&) override
    {
        setName("motor");
        setType("benchMotorNode");
    }
    void dataWrite(rapidjson::Document& doc) override { writeDataInterpolators(doc, getJsonValue(), channels); }
};

struct benchDocument {
    std::vector<std::unique_ptr<benchMotorNode>> motors;
    // 330 motors of four channels give 1,320 tracks; release hands each track's raw pointer to
    // setInterpolator.
    benchDocument()
    {
        // ~1,300 channels of 100 keys: about 10 MB of JSON
        for (int m = 0; m < 330; ++m) {
            auto motor = std::make_unique<benchMotorNode>();
            const char* names[] = {"angle", "posX", "posY", "scale"};
            for (const char* name : names) motor->channels.setInterpolator(name, makeTrack().release());
            motors.push_back(std::move(motor));
        }
    }
    void registerAll(dataExSerialize::baseNode& base)
    {
        // Names run from Motor.0 to Motor.329. Because base receives raw pointers, the
        // benchDocument must outlive every use of base.
        for (size_t i = 0; i < motors.size(); ++i) base.addNode("Motor." + intToString(static_cast<int>(i)), motors[i].get());
    }
};

void BM_DocumentWrite10MB(benchmark::State& state)
{
    // The 1,320 tracks are built once, outside the timed loop; each iteration registers them into
    // a new baseNode, so each write starts from a fresh node tree.
    benchDocument docData;
    vxtest::TempDir dir;
    const std::string path = dir.file("doc.json");
    size_t bytes = 0;
    for (auto _ : state) {
        dataExSerialize::baseNode base(1, "None");
        docData.registerAll(base);
        base.prepareWrite(false, {});
        base.writeNodes();
        if (!base.writeFile(path)) state.SkipWithError("write failed");
    }
    bytes = vxtest::readFile(path).size();
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_DocumentWrite10MB)->Unit(benchmark::kMillisecond);

void BM_DocumentRead10MB(benchmark::State& state)
{
    vxtest::TempDir dir;
    const std::string path = dir.file("doc.json");
    {
        benchDocument docData;
        dataExSerialize::baseNode base(1, "None");
        docData.registerAll(base);
        base.prepareWrite(false, {});
        base.writeNodes();
        base.writeFile(path);
    }
    const size_t bytes = vxtest::readFile(path).size();
    for (auto _ : state) {
        dataExSerialize::baseNode base(0, "");
        if (!base.readFile(path)) state.SkipWithError("read failed");
        rapidjson::Document& doc = base.getDocument();
        int channels = 0;
        // Each top-level object member is read into a fresh interpolatorManager, and the counts
        // the members return are summed; members that are not objects are skipped.
        for (auto& member : doc.GetObject()) {
            if (!member.value.IsObject()) continue;
            interpolatorManager motor;
            channels += readDataInterpolators(doc, member.value, motor);
        }
        benchmark::DoNotOptimize(channels);
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_DocumentRead10MB)->Unit(benchmark::kMillisecond);

} // namespace
