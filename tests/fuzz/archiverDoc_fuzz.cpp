// libFuzzer target for the change archive reader: each input is a whole
// "archive.data" file (magic, length, FastLZ block of JSON). A read archive is
// also listed and written back, as a save would; a refused one must say why.
// The same file also goes through the direct append, which must take only
// files the whole read takes and write what recording the change after that
// read writes.

#include "EngineCore/animation/archiverDoc.h"
#include "tests/fuzz/fuzzFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceStdout();
    const std::string& path = vxfuzz::scratchPath("archive.data");
    const std::string appended = path + ".appended";
    const std::string document = path + ".document";
    static const uint8_t text[] = "{\"v\":1}";
    if (!vxfuzz::writeScratch(path, data, size) || !vxfuzz::writeScratch(appended, data, size) ||
        !vxfuzz::writeScratch(document, text, sizeof(text) - 1)) {
        return 0;
    }
    VersionArchiver::archiverDoc direct;
    direct.setChangeLimit(3);
    direct.setClock([] { return std::time_t(1800000000); });
    const bool took = direct.appendChangeToFile(document, appended);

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
    if (took) {
        VersionArchiver::archiverDoc whole;
        whole.setChangeLimit(3);
        whole.setClock([] { return std::time_t(1800000000); });
        if (!vxfuzz::writeScratch(path, data, size)) return 0;
        whole.openArchive(path, document);
        if (!whole.addChange(document, path) || whole.readAllBytes(path) != whole.readAllBytes(appended)) {
            std::abort();
        }
    }
    return 0;
}
