// libFuzzer target for the project load: each input is a project folder's
// "character.qdf", loaded as the main window loads a project. A refused
// input must leave the open document, its folder and clip list as they were
// (compared through the written text); an accepted one must save into the
// folder and load again. Once a project has opened, the newest change of its
// archive is its document (the load records a document the archive lacks).
//   cmake -S . -B build-fuzz -G Ninja -DVX_BUILD_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
//   cmake --build build-fuzz --target fuzz_projectFiles
//   build-fuzz/tests/fuzz/fuzz_projectFiles -max_total_time=300 -max_len=8192 \
//       -dict=tests/fuzz/characterDocument.dict

#include "EngineCore/animation/archiverDoc.h"
#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/animation/json/dataExSerialize.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/document/projectFiles.h"
#include "tests/fuzz/fuzzFile.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::string writeState()
{
    dataExSerialize::baseNode node(1, "None");
    EngineAppUtilities::writeDocument(node, false);
    return node.getJsonString() + "|" + EngineAppUtilities::getProjectFolder() + "|" +
           EngineAppUtilities::getCurrentClipName();
}

const std::string& projectFolder()
{
    static const std::string folder = [] {
        const std::string path = vxfuzz::scratchPath("project.vlxProj");
        ::mkdir(path.c_str(), 0700);
        return path;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceStdout();
    EngineAppUtilities::resetDocumentState();
    const std::string before = writeState();
    const std::string& folder = projectFolder();
    if (!vxfuzz::writeScratch(EngineAppUtilities::getCharacterFilePath(folder), data, size)) return 0;

    std::string clip = "default";
    if (!EngineAppUtilities::loadProject(folder, false, clip)) {
        if (writeState() != before) std::abort(); // a refused load changed the open document
        return 0;
    }
    if (clip != EngineAppUtilities::getCurrentClipName()) std::abort();
    EngineAppUtilities::finishArchiveReads();
    VersionArchiver::archiverDoc archive;
    if (archive.readFile(EngineAppUtilities::getCharacterArchivePath(folder))) {
        const size_t changes = archive.getChangeDates().size();
        const std::string document = readFileToString(EngineAppUtilities::getCharacterFilePath(folder));
        if (changes == 0 || archive.getChangeData(int(changes - 1)) != document) std::abort();
    }
    EngineAppUtilities::setDocumentModified(true);
    if (!EngineAppUtilities::saveProject(folder)) std::abort(); // what was loaded must save
    std::string again = "default";
    if (!EngineAppUtilities::loadProject(folder, false, again)) std::abort();
    return 0;
}
