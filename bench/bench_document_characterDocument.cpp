// The character document of a large synthetic character: a 50 x 50 mesh
// grid, 60 packages (8 x 8 lattices) weighted for 100 bones, and 10 clips of
// 40 bone motors with 8 curves of 30 keys each. The document text holds all
// ten clips; the last clip's managers are live.
//
// Timed: a full write (the kept text re-parsed, the current clip and the
// document-wide members written, then serialised), parsing the text, and
// reading the parsed document into the state. Heap use is counted by the
// program's own operator new: "peak_heap_x_text" is the highest number of
// live heap bytes added during a write, or during a parse and read, over the
// text size.

#include "EngineCore/document/EngineAppUtilities.h"
#include "tests/EngineCore/document/documentFixture.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long long> liveBytes{0};
std::atomic<long long> peakBytes{0};

void noteAllocation(void* p)
{
    if (!p) return;
    const long long now = liveBytes += static_cast<long long>(malloc_usable_size(p));
    long long peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
}

const std::string& documentText()
{
    static const std::string text = docfixture::makeMultiClipText(50, 60, 8, 100, 10, 40, 8, 30);
    return text;
}

} // namespace

void* operator new(size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    noteAllocation(p);
    return p;
}

// Every operator new of this program takes its memory from malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept
{
    if (!p) return;
    liveBytes -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}
#pragma GCC diagnostic pop

void operator delete(void* p, size_t) noexcept
{
    operator delete(p);
}

static void BM_DocumentFullWrite(benchmark::State& st)
{
    const std::string& text = documentText(); // leaves clip_9 live and the text kept
    size_t written = 0;
    long long peakAbove = 0;
    for (auto _ : st) {
        const long long start = liveBytes.load();
        peakBytes = start;
        dataExSerialize::baseNode node(1, "None");
        EngineAppUtilities::writeDocument(node, false);
        const std::string out = node.getJsonString();
        written = out.size();
        benchmark::DoNotOptimize(out.data());
        peakAbove = std::max(peakAbove, peakBytes.load() - start);
    }
    st.counters["text_bytes"] = static_cast<double>(text.size());
    st.counters["written_bytes"] = static_cast<double>(written);
    st.counters["peak_heap_x_text"] = static_cast<double>(peakAbove) / static_cast<double>(text.size());
}
BENCHMARK(BM_DocumentFullWrite)->Unit(benchmark::kMillisecond);

static void BM_DocumentParse(benchmark::State& st)
{
    const std::string& text = documentText();
    for (auto _ : st) {
        dataExSerialize::baseNode node(1, "");
        const bool ok = node.readFromString(text);
        benchmark::DoNotOptimize(ok);
    }
    st.counters["text_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_DocumentParse)->Unit(benchmark::kMillisecond);

static void BM_DocumentRead(benchmark::State& st)
{
    const std::string& text = documentText();
    dataExSerialize::baseNode node(1, "");
    node.readFromString(text);
    for (auto _ : st) {
        const bool ok = EngineAppUtilities::readDocument(node, "clip_4");
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_DocumentRead)->Unit(benchmark::kMillisecond);

// Parse and read once, from a state already holding the character (as an
// open project being re-read), counting the heap high-water mark above the
// starting level.
static void BM_DocumentParseAndReadPeakHeap(benchmark::State& st)
{
    const std::string& text = documentText();
    double ratio = 0.0;
    for (auto _ : st) {
        const long long start = liveBytes.load();
        peakBytes = start;
        {
            dataExSerialize::baseNode node(1, "");
            node.readFromString(text);
            EngineAppUtilities::readDocument(node, "clip_4");
        }
        ratio = static_cast<double>(peakBytes.load() - start) / static_cast<double>(text.size());
    }
    st.counters["peak_heap_x_text"] = ratio;
    st.counters["text_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_DocumentParseAndReadPeakHeap)->Unit(benchmark::kMillisecond)->Iterations(3);
