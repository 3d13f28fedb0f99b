#pragma once
// Reading a runtime character file (the "_character_data.json" of the runtime
// export) back for the exports that are converted from it: the flat binary
// file, the packed binary file and the region-order file. The file is parsed
// whole through the engine's safe JSON parser; what its members hold is
// checked by each converter before it is trusted.

#include "EngineCore/animation/json/rapidjsonConfig.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace runtimeJsonInput {

// A character exported over thousands of frames stays far below this; a
// larger file is refused before it is read into memory.
constexpr size_t kMaxFileBytes = size_t(512) << 20;

// The whole file parsed into doc. False, with the reason in error, when the
// file cannot be read, is larger than kMaxFileBytes, holds more values than
// the runtime player's tree budget allows for its size (VellixJsonData.h),
// is not JSON or its root is not an object.
bool readRuntimeJson(const std::string& path, rapidjson::Document& doc, std::string& error);

// A frame member key converted as atoi does (leading blanks, a sign, the
// digits up to the first other character; no digits give 0), clamped into
// the int32 range rather than overflowing.
int32_t frameKeyToInt(const char* text, size_t length);

// The member of an object, or null when the object lacks it (first match in
// member order).
const rapidjson::Value* findMember(const rapidjson::Value& object, const char* key);

// The member as a 32-bit integer: 0 when the object lacks it; false when it
// is present but not an integer that fits.
bool readIntMember(const rapidjson::Value& object, const char* key, int32_t& value);

} // namespace runtimeJsonInput
