// Undo checkpoints and undo on the large synthetic character (a 50 x 50 mesh
// grid, 60 packages of 8 x 8 lattices, 100 bones, 10 clips of 40 bone motors
// with 8 curves of 30 keys; clip_9 live).
//
// Timed: a light checkpoint (the mesh grid, rig and other clips shared with
// the cached base), a full checkpoint, and one undo (the present state
// written for redo, the other clips merged in from the document text, the
// snapshot read back).
// "heap_mib_20_snapshots" is the heap that 20 checkpoints hold (glibc's
// count of allocated bytes, before and after).
//
// Also timed: the first light checkpoint after something that renews the
// base (an undo, a clip switch, a read of the document text), the case an
// edit right after those meets.

#include "EngineCore/document/EngineAppUtilities.h"
#include "tests/EngineCore/document/documentFixture.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {

const int animateMode = 2;

void buildLargeCharacter()
{
    docfixture::makeMultiClipText(50, 60, 8, 100, 10, 40, 8, 30);
    EngineAppUtilities::setCurrentClip("clip_9");
    EngineAppUtilities::clearUndoStacks();
    EngineAppUtilities::clearRedoStacks();
    EngineAppUtilities::cacheUndoBaseDocument();
}

double allocatedMiB()
{
    return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

void checkpointBenchmark(benchmark::State& st, bool light)
{
    buildLargeCharacter();
    for (auto _ : st) {
        EngineAppUtilities::addUndoCheckpoint(animateMode, light, true);
        st.PauseTiming();
        // The stack stays shallow, so trimming is not what is timed.
        EngineAppUtilities::dropLastUndoCheckpoint(animateMode);
        st.ResumeTiming();
    }
    const double before = allocatedMiB();
    for (int i = 0; i < 20; ++i) EngineAppUtilities::addUndoCheckpoint(animateMode, light, true);
    st.counters["heap_mib_20_snapshots"] = allocatedMiB() - before;
    EngineAppUtilities::resetDocumentState();
}

} // namespace

static void BM_UndoCheckpointLight(benchmark::State& st)
{
    checkpointBenchmark(st, true);
}
BENCHMARK(BM_UndoCheckpointLight)->Unit(benchmark::kMillisecond);

static void BM_UndoCheckpointFull(benchmark::State& st)
{
    checkpointBenchmark(st, false);
}
BENCHMARK(BM_UndoCheckpointFull)->Unit(benchmark::kMillisecond);

static void BM_Undo(benchmark::State& st)
{
    buildLargeCharacter();
    for (auto _ : st) {
        st.PauseTiming();
        EngineAppUtilities::addUndoCheckpoint(animateMode, true, true);
        st.ResumeTiming();
        const bool undone = EngineAppUtilities::undo(animateMode, "clip_9");
        benchmark::DoNotOptimize(undone);
    }
    EngineAppUtilities::resetDocumentState();
}
BENCHMARK(BM_Undo)->Unit(benchmark::kMillisecond);

namespace {

// Times the light checkpoint that follows each run of the renewal.
template <class Renewal>
void firstLightCheckpointBenchmark(benchmark::State& st, Renewal renew)
{
    buildLargeCharacter();
    for (auto _ : st) {
        st.PauseTiming();
        renew();
        st.ResumeTiming();
        EngineAppUtilities::addUndoCheckpoint(animateMode, true, true);
        st.PauseTiming();
        EngineAppUtilities::dropLastUndoCheckpoint(animateMode);
        st.ResumeTiming();
    }
    EngineAppUtilities::resetDocumentState();
}

} // namespace

static void BM_UndoCheckpointLightAfterUndo(benchmark::State& st)
{
    firstLightCheckpointBenchmark(st, [] {
        EngineAppUtilities::addUndoCheckpoint(animateMode, true, true);
        EngineAppUtilities::undo(animateMode, "clip_9");
    });
}
BENCHMARK(BM_UndoCheckpointLightAfterUndo)->Unit(benchmark::kMillisecond);

static void BM_UndoCheckpointLightAfterClipSwitch(benchmark::State& st)
{
    bool onNine = true;
    firstLightCheckpointBenchmark(st, [&onNine] {
        const std::string other = onNine ? "clip_8" : "clip_9";
        EngineAppUtilities::switchAnimClip(other, true);
        EngineAppUtilities::setCurrentClip(other);
        onNine = !onNine;
    });
}
BENCHMARK(BM_UndoCheckpointLightAfterClipSwitch)->Unit(benchmark::kMillisecond);

static void BM_UndoCheckpointLightAfterRead(benchmark::State& st)
{
    firstLightCheckpointBenchmark(st, [] {
        EngineAppUtilities::switchAnimClip(EngineAppUtilities::getCurrentClipName(), false);
    });
}
BENCHMARK(BM_UndoCheckpointLightAfterRead)->Unit(benchmark::kMillisecond);
