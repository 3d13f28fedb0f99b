// Cost of one project save against a full change archive: every save reads,
// decompresses and parses the whole archive, then serialises, compresses and
// writes it again. Archive: 15 changes of a 2 MB character document.

#include "EngineCore/animation/archiverDoc.h"
#include "tests/support/testSupport.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>

namespace {

// A 2 MB document shaped like the character JSON: keyed tracks of numbers.
std::string characterDocument(uint32_t seed, size_t size = 2u << 20)
{
    // A fixed seed per version makes every run archive the same documents.
    std::mt19937 rng(seed);
    std::string s = "{\"AnimClips\":{";
    int track = 0;
    // Tracks are added until the size is reached, so the last one may overshoot. Each has 40 times
    // 3 frames apart and 40 values from -100000 to 99999 with a random fractional part.
    while (s.size() < size) {
        s += "\"BonesMotorManager.default.motor_" + std::to_string(track++) +
             "\":{\"type\":\"meshIKMotor\",\"times\":[";
        for (int i = 0; i < 40; ++i) s += std::to_string(i * 3) + ".0,";
        s += "0.0],\"values\":[";
        for (int i = 0; i < 40; ++i) s += std::to_string(int(rng() % 200000) - 100000) + "." + std::to_string(rng() % 1000) + ",";
        s += "0.0]},";
    }
    // The closing "end" key keeps the trailing comma after the last track valid JSON.
    s += "\"end\":0}}";
    return s;
}

struct fullArchive {
    vxtest::TempDir dir;
    // dir is declared first, so it exists before these paths are built from it.
    std::string archive = dir.file("archive.data");
    std::string doc = dir.file("character.json");
    std::vector<std::string> versions;

    fullArchive()
    {
        // Twenty distinct documents; a version number picks one modulo 20.
        for (uint32_t i = 0; i < 20; ++i) versions.push_back(characterDocument(i));
        vxtest::writeFile(doc, versions[0]);
        // Builds 15 changes before any timing.
        for (int i = 1; i <= 15; ++i) save(i);
    }

    void save(int version)
    {
        VersionArchiver::archiverDoc a;
        a.openArchive(archive, doc);
        // Overwrites the document with the next version between opening the archive and adding the
        // change.
        vxtest::writeFile(doc, versions[size_t(version) % versions.size()]);
        a.addChange(doc, archive);
    }
};

void saveWithFullArchive(benchmark::State& state)
{
    fullArchive f;
    // Numbering continues from 16, so each timed save stores a document different from the one
    // before it.
    int version = 16;
    for (auto _ : state) {
        vxtest::StdoutCapture quiet;
        f.save(version++);
    }
    state.counters["archive_MB"] = double(vxtest::readBytes(f.archive).size()) / 1e6;
    // Counts 16 documents of 2 << 20 bytes per iteration.
    state.SetBytesProcessed(int64_t(state.iterations()) * 16 * (2 << 20));
}

void readFullArchive(benchmark::State& state)
{
    fullArchive f;
    for (auto _ : state) {
        vxtest::StdoutCapture quiet;
        VersionArchiver::archiverDoc a;
        // Times reading alone, with a fresh archiver each iteration.
        benchmark::DoNotOptimize(a.readFile(f.archive));
    }
}

void writeFullArchive(benchmark::State& state)
{
    fullArchive f;
    VersionArchiver::archiverDoc a;
    {
        // The archive is read once outside the loop; the loop times only writing it back.
        vxtest::StdoutCapture quiet;
        a.readFile(f.archive);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(a.writeArchiveFile(f.archive));
    }
}

} // namespace

BENCHMARK(saveWithFullArchive)->Unit(benchmark::kMillisecond);
BENCHMARK(readFullArchive)->Unit(benchmark::kMillisecond);
BENCHMARK(writeFullArchive)->Unit(benchmark::kMillisecond);
