/*
 * Reads a runtime character JSON file and gives lenient access to its members. readRuntimeJson
 * checks the file's size, reads it whole, checks its value count against the player's tree budget,
 * and only then parses it, requiring an object root. frameKeyToInt turns frame keys into clamped
 * integers. findMember and readIntMember look members up and return null or false instead of
 * touching absent or mistyped values.
 */
#include "EngineCore/export/runtimeJsonInput.h"

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/export/VellixJsonData.h"
#include "EngineCore/animation/json/jsonParse.h"

#include <cctype>
#include <memory>

namespace runtimeJsonInput {

bool readRuntimeJson(const std::string& path, rapidjson::Document& doc, std::string& error)
{
    uint64_t fileSize = 0;
    if (!regularFileSize(path, fileSize)) {
        error = "cannot read " + path;
        return false;
    }
    // The size comes from the file's metadata before any byte is read, so an oversized file never
    // gets a buffer; the message gives the limit in MiB.
    if (fileSize > kMaxFileBytes) {
        error = path + " is larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB";
        return false;
    }
    size_t size = 0;
    std::unique_ptr<char[]> bytes = readFileBytes(path, size);
    if (!bytes) {
        error = "cannot read " + path;
        return false;
    }
    std::string parseError;
    // The value budget is checked on the raw text before parsing, so a file that would build an
    // oversized tree is refused before rapidjson allocates it.
    if (!VellixModule::jsonTreeFitsText(bytes.get(), size, parseError)) {
        error = path + ": " + parseError;
        return false;
    }
    if (!dataExSerialize::parseJson(doc, bytes.get(), size, parseError)) {
        error = path + " is not valid JSON (" + parseError + ")";
        return false;
    }
    if (!doc.IsObject()) {
        error = path + " does not hold a JSON object";
        return false;
    }
    return true;
}

int32_t frameKeyToInt(const char* text, size_t length)
{
    size_t at = 0;
    while (at < length && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    bool negative = false;
    if (at < length && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    int64_t value = 0;
    for (; at < length && text[at] >= '0' && text[at] <= '9'; ++at) {
        value = value * 10 + (text[at] - '0');
        // Stopping once past 2147483648 keeps the int64 from overflowing on long digit runs.
        // 2147483648 itself is kept, so "-2147483648" gives INT32_MIN exactly, while "99999999999"
        // stops early and clamps to INT32_MAX.
        if (value > int64_t(INT32_MAX) + 1) break; // saturated either way
    }
    if (negative) value = -value;
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

const rapidjson::Value* findMember(const rapidjson::Value& object, const char* key)
{
    if (!object.IsObject()) return nullptr;
    const auto it = object.FindMember(key);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

bool readIntMember(const rapidjson::Value& object, const char* key, int32_t& value)
{
    value = 0;
    const rapidjson::Value* v = findMember(object, key);
    // An absent member is not an error: value stays 0 and the call succeeds. A present member that
    // rapidjson does not hold as an int (a float, a string, a number beyond int32) fails, with
    // value left at 0.
    if (!v) return true;
    if (!v->IsInt()) return false;
    value = v->GetInt();
    return true;
}

} // namespace runtimeJsonInput
