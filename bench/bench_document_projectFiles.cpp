// Saving and loading a project folder of a large character: about 5 MB of
// document text (a 50 x 50 mesh grid, 60 packages of 8 x 8 lattices weighted
// for 100 bones, 10 clips of 40 bone motors with 8 curves of 30 keys) and a
// change archive already holding the backup limit of 15 changes.
//
// Save: the whole sequence (full write to "tmp.qdf", read back, rename,
// archive record) while the project stays open; the first save after the
// project was opened (its archive read meanwhile on another thread), and right
// after opening (the read not done yet); and the first save over an archive
// file not read before.
// Load: "character.qdf" read and parsed, the document-wide members and the
// current clip's managers built.

#include "EngineCore/animation/archiverDoc.h"
#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/document/projectFiles.h"
#include "platform/codec/fastlzCodec.h"
#include "tests/EngineCore/document/documentFixture.h"
#include "tests/support/testSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {

using namespace EngineAppUtilities;

// Lets reads of the archive that a save left on other threads end, as they
// would between two saves, so that they do not count in the next one.
void settle() { std::this_thread::sleep_for(std::chrono::seconds(2)); }

// An archive file of the base and `changes` changes, all the document's text,
// written as the archive writes it (one compressed block of its JSON).
void writeFullArchive(const std::string& path, const std::string& text, int changes)
{
    rapidjson::Document doc(rapidjson::kObjectType);
    auto& a = doc.GetAllocator();
    doc.AddMember("BASE_KEY", rapidjson::Value(text.data(), rapidjson::SizeType(text.size()), a), a);
    rapidjson::Value list(rapidjson::kObjectType);
    for (int i = 0; i < changes; ++i) {
        rapidjson::Value change(rapidjson::kObjectType);
        change.AddMember("CHANGE_DATA", rapidjson::Value(text.data(), rapidjson::SizeType(text.size()), a), a);
        const std::string date = "Mon Dec 14 10:00:" + intToPaddedString(i, 2) + " 2026\n";
        change.AddMember("DATE", rapidjson::Value(date.c_str(), a), a);
        change.AddMember("CHECKSUM", VersionArchiver::archiverDoc::computeChecksum(text), a);
        list.AddMember(rapidjson::Value(("Change_" + date).c_str(), a), change, a);
    }
    doc.AddMember("CHANGES", list, a);
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    doc.Accept(writer);
    const size_t plain = buffer.GetSize() + 1; // the terminating zero is compressed too
    const std::vector<uint8_t> block = fastlzCompress(2, buffer.GetString(), plain);
    std::vector<unsigned char> file;
    for (int32_t word : {VersionArchiver::archiverDoc::archiveMagic, int32_t(plain)}) {
        for (int i = 0; i < 4; ++i) file.push_back(static_cast<unsigned char>(uint32_t(word) >> (8 * i)));
    }
    file.insert(file.end(), block.begin(), block.end());
    writeBytesToFile(file, path);
}

struct largeProject {
    vxtest::TempDir dir;
    std::string text;

    largeProject()
    {
        vxtest::StdoutCapture quiet;
        text = docfixture::makeMultiClipText(50, 60, 8, 100, 10, 40, 8, 30);
        setProjectFolder(dir.path());
        setLastSavedCharacterFile(getCharacterFilePath(dir.path()));
        setCurrentClip("clip_9");
        writeStringToFile(getCharacterFilePath(dir.path()), text);
        writeFullArchive(getCharacterArchivePath(dir.path()), text, 15);
        // The first save of a session reads the archive and compresses all
        // of it; it is timed on its own below.
    }
};

largeProject& project()
{
    static largeProject p;
    return p;
}

// The same archive as a new file, as another writer would leave it: nothing
// this process holds of it is trusted.
void rewriteArchiveAsNewFile(const std::string& folder)
{
    const std::string archive = getCharacterArchivePath(folder);
    const std::vector<unsigned char> bytes = vxtest::readBytes(archive);
    std::remove(archive.c_str());
    writeBytesToFile(bytes, archive);
}

void BM_ProjectSaveWithFullArchive(benchmark::State& st)
{
    largeProject& p = project();
    std::string error;
    for (auto _ : st) {
        vxtest::StdoutCapture quiet;
        setDocumentModified(true);
        if (!saveProject(p.dir.path(), &error)) st.SkipWithError(error.c_str());
    }
    st.counters["document_MB"] = double(p.text.size()) / 1e6;
    st.counters["archive_MB"] = double(vxtest::readBytes(getCharacterArchivePath(p.dir.path())).size()) / 1e6;
}

// First saves over another writer's archive (a new file: never trusted from
// memory), after the reads the previous save left on other threads ended.
// With `openFor` >= 0 the project is opened first and the save follows that
// many seconds later (the archive read on another thread meanwhile, or still
// being read at 0).
void timeFirstSaves(benchmark::State& st, int openFor)
{
    largeProject& p = project();
    std::string error;
    for (auto _ : st) {
        vxtest::StdoutCapture quiet;
        st.PauseTiming();
        rewriteArchiveAsNewFile(p.dir.path());
        settle();
        std::string clip = "clip_9";
        if (openFor >= 0 && !loadProject(p.dir.path(), false, clip, &error)) st.SkipWithError(error.c_str());
        if (openFor > 0) std::this_thread::sleep_for(std::chrono::seconds(openFor));
        st.ResumeTiming();
        setDocumentModified(true);
        if (!saveProject(p.dir.path(), &error)) st.SkipWithError(error.c_str());
    }
}

void BM_ProjectFirstSaveOfASession(benchmark::State& st) { timeFirstSaves(st, -1); }
void BM_ProjectFirstSaveRightAfterOpening(benchmark::State& st) { timeFirstSaves(st, 0); }
void BM_ProjectFirstSaveAfterOpening(benchmark::State& st) { timeFirstSaves(st, 4); }

void BM_ProjectLoad(benchmark::State& st)
{
    largeProject& p = project();
    std::string error;
    for (auto _ : st) {
        vxtest::StdoutCapture quiet;
        std::string clip = "clip_9";
        if (!loadProject(p.dir.path(), false, clip, &error)) st.SkipWithError(error.c_str());
    }
    st.counters["document_MB"] = double(p.text.size()) / 1e6;
}

} // namespace

BENCHMARK(BM_ProjectFirstSaveOfASession)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ProjectFirstSaveAfterOpening)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ProjectFirstSaveRightAfterOpening)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ProjectSaveWithFullArchive)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ProjectLoad)->Unit(benchmark::kMillisecond)->MinTime(2.0);
