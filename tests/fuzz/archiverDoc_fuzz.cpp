// libFuzzer target for the change archive reader: each input is a whole
// "archive.data" file (magic, length, FastLZ block of JSON). A read archive is
// also listed and written back, as a save would; a refused one must say why.

#include "EngineCore/animation/archiverDoc.h"
#include "tests/fuzz/fuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceStdout();
    const std::string& path = vxfuzz::scratchPath("archive.data");
    if (!vxfuzz::writeScratch(path, data, size)) return 0;
    VersionArchiver::archiverDoc archive;
    if (archive.readFile(path)) {
        const std::vector<std::string> dates = archive.getChangeDates();
        for (size_t i = 0; i < dates.size(); ++i) {
            archive.getChangeData(static_cast<int>(i));
        }
        archive.writeArchiveFile(path);
    } else if (archive.getReadError().empty()) {
        std::abort(); // a refused archive must say why
    }
    return 0;
}
