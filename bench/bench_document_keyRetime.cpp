// Shifting and retiming the key pane's selection over 500 rows of 50 keys:
// 100 move-bounce motors, each with five of its channels ("ampX", "ampY",
// "speedX", "speedY", "phaseX") as curves of 50 keys 4 frames apart (148
// points a row), every key of every row selected (74 000 records with the
// handles).
//
// Timed: one accepted shift (+1, then -1, so the keys stay put over the
// run), one accepted retime (from the start by 2, then by 0.5), both with
// their light undo checkpoint, and one refused shift (the checks over every
// row, one row refusing, nothing written). Building the records, which the key pane does, is
// not timed.

#include "EngineCore/document/keyRetime.h"
#include "tests/EngineCore/document/keyRows.h"

#include <benchmark/benchmark.h>

namespace {

const int kMotors = 100;
const int kKeys = 50;
const char* const kChannels[] = {"ampX", "ampY", "speedX", "speedY", "phaseX"};

std::vector<float> keyFramesFrom(float first)
{
    std::vector<float> frames;
    for (int k = 0; k < kKeys; ++k) frames.push_back(first + 4.f * float(k));
    return frames;
}

void buildRows()
{
    keyrows::freshState(16);
    EngineAppUtilities::setPlaybackRange(0, 1000);
    meshBonesMotorManager* manager = EngineAppUtilities::getBonesMotorManager();
    const std::vector<meshBone*> bones = EngineAppUtilities::getBoneComposition()->getAllBones();
    std::string error;
    for (int m = 0; m < kMotors; ++m) {
        meshBoneUtil::createBoneMotor(manager, "meshMoveBounceMotor", {bones[size_t(m) % bones.size()]}, error, 0.f);
        meshBonesMotor* motor = manager->getMotors().back().get();
        for (const char* channel : kChannels) motor->setInterpolator(channel, keyrows::curveWithKeys(keyFramesFrom(10.f)));
    }
    EngineAppUtilities::cacheUndoBaseDocument();
}

// Every key of every row, as the key pane lists them.
std::vector<globalKnotCopyData> selectAll()
{
    std::vector<globalKnotCopyData> records;
    for (const auto& motor : EngineAppUtilities::getBonesMotorManager()->getMotors()) {
        for (const char* channel : kChannels) {
            const std::vector<float> frames = keyrows::keyFrames(keyrows::curveOf(motor.get(), channel));
            const std::vector<globalKnotCopyData> row = keyrows::curveRecords(motor.get(), channel, frames);
            records.insert(records.end(), row.begin(), row.end());
        }
    }
    return records;
}

} // namespace

static void BM_ShiftKeys(benchmark::State& st)
{
    buildRows();
    const std::vector<interpolatorManager*> motors = keyrows::paneMotors();
    int offset = 1;
    for (auto _ : st) {
        st.PauseTiming();
        const std::vector<globalKnotCopyData> records = selectAll();
        st.ResumeTiming();
        if (!EngineAppUtilities::shiftGlobalKnots(offset, motors, records)) {
            st.SkipWithError("shift refused");
            break;
        }
        st.PauseTiming();
        EngineAppUtilities::dropLastUndoCheckpoint(2);
        offset = -offset;
        st.ResumeTiming();
    }
    st.counters["records"] = double(selectAll().size());
    EngineAppUtilities::resetDocumentState();
}
BENCHMARK(BM_ShiftKeys)->Unit(benchmark::kMillisecond);

static void BM_RetimeKeys(benchmark::State& st)
{
    buildRows();
    const std::vector<interpolatorManager*> motors = keyrows::paneMotors();
    bool grow = true;
    for (auto _ : st) {
        st.PauseTiming();
        const std::vector<globalKnotCopyData> records = selectAll();
        st.ResumeTiming();
        if (!EngineAppUtilities::retimeGlobalKnots(motors, records, false, grow ? 2.f : 0.5f)) {
            st.SkipWithError("retime refused");
            break;
        }
        st.PauseTiming();
        EngineAppUtilities::dropLastUndoCheckpoint(2);
        grow = !grow;
        st.ResumeTiming();
    }
    EngineAppUtilities::resetDocumentState();
}
BENCHMARK(BM_RetimeKeys)->Unit(benchmark::kMillisecond);

static void BM_ShiftRefused(benchmark::State& st)
{
    buildRows();
    const std::vector<interpolatorManager*> motors = keyrows::paneMotors();
    const std::vector<globalKnotCopyData> records = selectAll();
    // One unselected key after the first row's selection refuses the shift
    // there; every other row is checked and passes.
    keyrows::curveOf(motors.front(), "ampX")->setKeyValue(500.f, 0.f);
    for (auto _ : st) {
        const bool moved = EngineAppUtilities::shiftGlobalKnots(400, motors, records);
        benchmark::DoNotOptimize(moved);
    }
    EngineAppUtilities::resetDocumentState();
}
BENCHMARK(BM_ShiftRefused)->Unit(benchmark::kMillisecond);
