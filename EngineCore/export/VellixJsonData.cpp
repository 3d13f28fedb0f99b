#include "EngineCore/export/VellixJsonData.h"

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/animation/json/jsonParse.h"

#include <unzip.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <vector>

namespace VellixModule {

bool loadVellixJSONFile(const std::string& path, JsonDataHolder& holder)
{
    // Only a regular file has a length to check; anything else (a folder, a
    // device that never ends) reads as nothing.
    uint64_t size = 0;
    const bool regular = regularFileSize(path, size);
    if (regular && size > kMaxRuntimeJsonBytes)
        std::cerr << "loadVellixJSONFile() - " << path << " is larger than a runtime character file can be"
                  << std::endl;
    const bool readable = regular && size <= kMaxRuntimeJsonBytes;
    return LoadVellixJSONData(readable ? readFileToString(path) : std::string(), holder);
}

namespace {

bool zipFailed(std::string& error, const char* line)
{
    std::cout << line << std::endl;
    error = line;
    return false;
}

} // namespace

bool loadVellixZipJSONFile(const std::string& path, JsonDataHolder& holder)
{
    // Whatever happens, the holder no longer holds an earlier file.
    holder.document.SetNull();
    holder.text.clear();
    holder.parsed = false;
    unzFile archive = unzOpen64(path.c_str());
    if (!archive)
        return zipFailed(holder.error, "unzOpen64() failed!");
    struct closer {
        unzFile archive;
        ~closer() { unzClose(archive); }
    } closeArchive{archive};

    unz_file_info64 info;
    if (unzGoToFirstFile(archive) != UNZ_OK ||
        unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        info.uncompressed_size > kMaxRuntimeJsonBytes)
        return zipFailed(holder.error, "unzGetCurrentFileInfo64() failed!");

    // The declared size bounds what is read, but is not trusted for the
    // allocation: the text grows as the entry actually inflates, and an entry
    // that inflates to more or less than it declares is refused.
    const size_t declared = static_cast<size_t>(info.uncompressed_size);
    std::string text;
    bool extracted = unzOpenCurrentFile(archive) == UNZ_OK;
    if (extracted) {
        constexpr size_t kChunk = size_t(1) << 20;
        std::vector<char> chunk(kChunk);
        int got = 0;
        while ((got = unzReadCurrentFile(archive, chunk.data(), static_cast<unsigned>(kChunk))) > 0) {
            if (text.size() + static_cast<size_t>(got) > declared)
                break;
            text.append(chunk.data(), static_cast<size_t>(got));
        }
        extracted = got == 0 && text.size() == declared;
        // a CRC mismatch is reported on close
        extracted = unzCloseCurrentFile(archive) == UNZ_OK && extracted;
    }
    if (!extracted)
        return zipFailed(holder.error, "unzReadCurrentFile() failed!");
    return LoadVellixJSONData(text, holder);
}

bool LoadVellixJSONData(const std::string& textIn, JsonDataHolder& holder)
{
    holder.text = textIn;
    holder.parsed = dataExSerialize::parseJson(holder.document, holder.text, holder.error);
    if (!holder.parsed)
        std::cerr << "LoadVellixJSONData() - Error parsing JSON!" << std::endl;
    return holder.parsed;
}

} // namespace VellixModule
