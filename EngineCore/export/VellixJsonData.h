#pragma once
// Runtime character files as the runtime player reads them: the JSON text
// of an export, from a plain file or from the first entry of a zip archive,
// parsed once into a holder that the character and its clips read from.

#include "EngineCore/animation/json/rapidjsonConfig.h"

#include <cstddef>
#include <string>

namespace VellixModule {

// Exports larger than this are refused: a plain file by its measured size,
// a zip entry by its declared size and, whatever it declares, once it has
// inflated this far.
constexpr size_t kMaxRuntimeJsonBytes = size_t(256) << 20;

// What the parse may spend, counted from the text before the tree is built:
// 16 bytes for every value (a number, string, literal, array, object or
// member name), and up to 24 bytes more for every element of the arrays and
// objects open at once (RapidJSON gathers them on its parse stack before it
// copies them into their container). Beside a first kFreeJsonTreeBytes, text
// may cost kJsonTreeBytesPerTextByte times the bytes read so far; denser text
// (such as one long array of "0,") is refused as soon as it passes that. The
// exporter writes at least four bytes for a number and spends keys and
// brackets around them, several times below the limit.
constexpr size_t kFreeJsonTreeBytes = size_t(16) << 20;
constexpr size_t kJsonTreeBytesPerTextByte = 5;

// True when the tree of the text stays within the budget above; else false
// with the reason. Every reader of runtime character files asks this before
// it parses.
bool jsonTreeFitsText(const char* text, size_t size, std::string& reason);

class JsonDataHolder {
public:
    JsonDataHolder() = default;
    JsonDataHolder(const JsonDataHolder&) = delete;
    JsonDataHolder& operator=(const JsonDataHolder&) = delete;

    // The root value; null when nothing was parsed or the parse failed.
    const rapidjson::Value& getRoot() const { return document; }
    bool isParsed() const { return parsed; }
    // Why the last load failed; empty after a successful one.
    const std::string& getError() const { return error; }
    // The text the last load was given, kept whether or not it parsed (empty
    // when a file or entry was refused before it was read whole).
    const std::string& getText() const { return text; }

private:
    friend bool LoadVellixJSONData(std::string&& textIn, JsonDataHolder& holder);
    friend bool loadVellixJSONFile(const std::string& path, JsonDataHolder& holder);
    friend bool loadVellixZipJSONFile(const std::string& path, JsonDataHolder& holder);

    rapidjson::Document document;  // the root value and the allocator of every node
    std::string text;
    bool parsed = false;
    std::string error;
};

// Reads the whole file and parses it. A file that cannot be read parses as
// empty text and fails with the parse message; a file over
// kMaxRuntimeJsonBytes, or denser in values than the limits above allow, is
// refused with the reason in getError() and one line on standard error.
bool loadVellixJSONFile(const std::string& path, JsonDataHolder& holder);
// Parses the first entry of a zip archive. Failures print one line to
// standard output: "unzOpen64() failed!" (not a readable archive),
// "unzGetCurrentFileInfo64() failed!" (no first entry, or one declaring more
// than kMaxRuntimeJsonBytes), "unzReadCurrentFile() failed!" (the entry does
// not inflate to its declared size, or is refused as it inflates: past
// kMaxRuntimeJsonBytes or denser in values than the limits above allow).
// getError() holds the line and, where there is one, the reason. Inflation
// stops at the first of these.
bool loadVellixZipJSONFile(const std::string& path, JsonDataHolder& holder);
// Parses the text into the holder (iteratively, nesting limited); the holder
// keeps the one copy of the text (moved in, or copied from a const one). On
// failure prints "LoadVellixJSONData() - Error parsing JSON!" to standard
// error and leaves the holder without a root; text over kMaxRuntimeJsonBytes
// or denser in values than the limits above allow is refused before the
// parse, with its reason in getError() and on standard error.
bool LoadVellixJSONData(std::string&& textIn, JsonDataHolder& holder);
bool LoadVellixJSONData(const std::string& textIn, JsonDataHolder& holder);

} // namespace VellixModule
