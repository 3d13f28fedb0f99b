#include "EngineCore/export/VellixJsonData.h"

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/animation/json/jsonParse.h"

#include <unzip.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <sys/stat.h>

namespace VellixModule {

bool loadVellixJSONFile(const std::string& path, JsonDataHolder& holder)
{
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && static_cast<unsigned long long>(st.st_size) > kMaxRuntimeJsonBytes) {
        std::cerr << "loadVellixJSONFile() - " << path << " is larger than a runtime character file can be"
                  << std::endl;
        return LoadVellixJSONData(std::string(), holder);
    }
    return LoadVellixJSONData(readFileToString(path), holder);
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

    // The declared size is all that is allocated; an entry that inflates to
    // more or less than it is refused.
    std::string text(static_cast<size_t>(info.uncompressed_size), '\0');
    bool extracted = unzOpenCurrentFile(archive) == UNZ_OK;
    if (extracted) {
        size_t done = 0;
        while (done < text.size()) {
            const size_t chunk = std::min<size_t>(text.size() - done, size_t(1) << 30);
            const int got = unzReadCurrentFile(archive, &text[done], static_cast<unsigned>(chunk));
            if (got <= 0)
                break;
            done += static_cast<size_t>(got);
        }
        char extra;
        extracted = done == text.size() && unzReadCurrentFile(archive, &extra, 1) == 0;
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
