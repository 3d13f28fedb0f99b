#include "EngineCore/export/VellixJsonData.h"

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/animation/json/jsonParse.h"

#include <unzip.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <vector>

namespace VellixModule {

namespace {

constexpr size_t kChunk = size_t(1) << 20;

// Why text over kMaxRuntimeJsonBytes is refused, after what was too large.
std::string tooLarge(const std::string& what)
{
    return what + " larger than " + std::to_string(kMaxRuntimeJsonBytes >> 20) +
           " MiB, more than a runtime character file can be";
}

// Counts what text's tree will cost, piece by piece, and refuses the text as
// soon as it costs more than its bytes so far allow. A value starts at every
// quote outside strings (strings and member names), opening bracket, and
// first character of a number or literal: for valid JSON that is exactly the
// tree's values, and text that is not valid JSON fails the parse anyway.
class jsonTreeCounter {
public:
    bool add(const char* data, size_t size)
    {
        for (size_t i = 0; i < size; ++i) {
            const char c = data[i];
            if (inString) {
                if (escaped) escaped = false;
                else if (c == '\\') escaped = true;
                else if (c == '"') inString = false;
                continue;
            }
            const bool tokenGoesOn = inToken;
            inToken = false;
            switch (c) {
            case '"':
                inString = true;
                startValue();
                break;
            case '{': case '[':
                startValue();
                // the parser refuses deeper text; no need to count past it
                if (openCounts.size() >= size_t(dataExSerialize::kMaxNestingDepth))
                    return refuse("the text nests deeper than " +
                                  std::to_string(dataExSerialize::kMaxNestingDepth) + " levels");
                openCounts.push_back(0);
                break;
            case '}': case ']':
                if (!openCounts.empty()) {
                    open -= openCounts.back();
                    openCounts.pop_back();
                }
                break;
            case ' ': case '\t': case '\n': case '\r': case ',': case ':':
                break;
            default:
                if (!tokenGoesOn) startValue();
                inToken = true;
            }
        }
        bytes += size;
        const double cost = double(kValueBytes) * double(values) + double(kOpenElementBytes) * double(maxOpen);
        if (cost > double(kFreeJsonTreeBytes) + double(kJsonTreeBytesPerTextByte) * double(bytes))
            return refuse("the text holds " + std::to_string(values) + " values (" + std::to_string(maxOpen) +
                          " in open arrays and objects at once) in its first " + std::to_string(bytes) +
                          " bytes, more than a runtime character file holds");
        return true;
    }
    const std::string& getRefusal() const { return refusal; }

private:
    static constexpr size_t kValueBytes = 16;
    static constexpr size_t kOpenElementBytes = 24;

    void startValue()
    {
        ++values;
        if (!openCounts.empty()) {
            ++openCounts.back();
            maxOpen = std::max(maxOpen, ++open);
        }
    }

    bool refuse(const std::string& reason)
    {
        refusal = reason;
        return false;
    }

    size_t bytes = 0;
    size_t values = 0;
    // Elements of each open array or object, outermost first; their sum and
    // its largest value so far.
    std::vector<size_t> openCounts;
    size_t open = 0;
    size_t maxOpen = 0;
    bool inString = false;
    bool escaped = false;
    bool inToken = false;
    std::string refusal;
};

// Takes the text piece by piece (as a file is read or an entry inflates) and
// refuses it as soon as it passes kMaxRuntimeJsonBytes or its tree's budget.
class jsonTextReader {
public:
    explicit jsonTextReader(std::string& textIn) : text(textIn) {}

    bool append(const char* data, size_t size)
    {
        if (size > kMaxRuntimeJsonBytes - text.size()) {
            refusal = tooLarge("the text is");
            return false;
        }
        text.append(data, size);
        if (counter.add(data, size))
            return true;
        refusal = counter.getRefusal();
        return false;
    }
    const std::string& getRefusal() const { return refusal; }

private:
    std::string& text;
    jsonTreeCounter counter;
    std::string refusal;
};

// Empties the holder: whatever happens next, it no longer holds an earlier file.
void clearHolder(rapidjson::Document& document, std::string& text, bool& parsed, std::string& error)
{
    document.SetNull();
    text.clear();
    text.shrink_to_fit();
    parsed = false;
    error.clear();
}

bool refuseText(std::string& error, const std::string& reason)
{
    std::cerr << "LoadVellixJSONData() - " << reason << std::endl;
    error = reason;
    return false;
}

bool zipFailed(std::string& error, const char* line, const std::string& reason = std::string())
{
    std::cout << line << std::endl;
    error = reason.empty() ? std::string(line) : std::string(line) + " (" + reason + ")";
    return false;
}

} // namespace

bool jsonTreeFitsText(const char* text, size_t size, std::string& reason)
{
    jsonTreeCounter counter;
    if (counter.add(text, size))
        return true;
    reason = counter.getRefusal();
    return false;
}

bool loadVellixJSONFile(const std::string& path, JsonDataHolder& holder)
{
    clearHolder(holder.document, holder.text, holder.parsed, holder.error);
    // Only a regular file has a length to check; anything else (a folder, a
    // device that never ends) reads as nothing.
    uint64_t size = 0;
    if (!regularFileSize(path, size))
        return LoadVellixJSONData(std::string(), holder);
    if (size > kMaxRuntimeJsonBytes)
        return refuseText(holder.error, tooLarge(path + " is"));
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        return LoadVellixJSONData(std::string(), holder);
    // The size was measured, so the text is allocated once; a file that grows
    // meanwhile is still cut off at the limit.
    std::string text;
    text.reserve(static_cast<size_t>(size));
    jsonTextReader reader(text);
    std::vector<char> chunk(kChunk);
    size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), file.get())) > 0) {
        if (!reader.append(chunk.data(), got))
            return refuseText(holder.error, path + ": " + reader.getRefusal());
    }
    return LoadVellixJSONData(std::move(text), holder);
}

bool loadVellixZipJSONFile(const std::string& path, JsonDataHolder& holder)
{
    clearHolder(holder.document, holder.text, holder.parsed, holder.error);
    unzFile archive = unzOpen64(path.c_str());
    if (!archive)
        return zipFailed(holder.error, "unzOpen64() failed!");
    struct closer {
        unzFile archive;
        ~closer() { unzClose(archive); }
    } closeArchive{archive};

    unz_file_info64 info;
    if (unzGoToFirstFile(archive) != UNZ_OK ||
        unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return zipFailed(holder.error, "unzGetCurrentFileInfo64() failed!");
    if (info.uncompressed_size > kMaxRuntimeJsonBytes)
        return zipFailed(holder.error, "unzGetCurrentFileInfo64() failed!",
                         tooLarge("the entry declares " + std::to_string(info.uncompressed_size) + " bytes,"));

    // The declared size bounds what is read, but is not trusted for the
    // allocation: the text grows as the entry actually inflates, and an entry
    // that inflates to more or less than it declares is refused.
    const size_t declared = static_cast<size_t>(info.uncompressed_size);
    std::string text;
    jsonTextReader reader(text);
    std::string refusal;
    bool extracted = unzOpenCurrentFile(archive) == UNZ_OK;
    if (extracted) {
        std::vector<char> chunk(kChunk);
        int got = 0;
        while ((got = unzReadCurrentFile(archive, chunk.data(), static_cast<unsigned>(kChunk))) > 0) {
            if (text.size() + static_cast<size_t>(got) > declared) {
                refusal = "the entry inflates to more than the " + std::to_string(declared) + " bytes it declares";
                break;
            }
            // Grown by doubling as the data proves itself, never past the
            // declared size the entry must inflate to.
            if (text.size() + static_cast<size_t>(got) > text.capacity())
                text.reserve(std::min(declared, std::max(2 * text.capacity(), text.size() + size_t(got))));
            if (!reader.append(chunk.data(), static_cast<size_t>(got))) {
                refusal = reader.getRefusal();
                break;
            }
        }
        extracted = refusal.empty() && got == 0 && text.size() == declared;
        // a CRC mismatch is reported on close
        extracted = unzCloseCurrentFile(archive) == UNZ_OK && extracted;
    }
    if (!extracted)
        return zipFailed(holder.error, "unzReadCurrentFile() failed!", refusal);
    return LoadVellixJSONData(std::move(text), holder);
}

bool LoadVellixJSONData(std::string&& textIn, JsonDataHolder& holder)
{
    clearHolder(holder.document, holder.text, holder.parsed, holder.error);
    holder.text = std::move(textIn);
    // The text may have come from anywhere: it is measured and counted here
    // too (a second count of what a reader above already counted is cheap
    // next to the parse).
    if (holder.text.size() > kMaxRuntimeJsonBytes)
        return refuseText(holder.error, tooLarge("the text is"));
    std::string reason;
    if (!jsonTreeFitsText(holder.text.data(), holder.text.size(), reason))
        return refuseText(holder.error, reason);
    holder.parsed = dataExSerialize::parseJson(holder.document, holder.text, holder.error);
    if (!holder.parsed)
        std::cerr << "LoadVellixJSONData() - Error parsing JSON!" << std::endl;
    return holder.parsed;
}

bool LoadVellixJSONData(const std::string& textIn, JsonDataHolder& holder)
{
    return LoadVellixJSONData(std::string(textIn), holder);
}

} // namespace VellixModule
