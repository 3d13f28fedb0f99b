#pragma once
// RapidJSON settings every C++ translation unit of the engine must share, so
// that RapidJSON's inline code is the same everywhere. The build force-includes
// this header into every C++ file that links engine_animation; code includes
// "EngineCore/animation/json/rapidjsonConfig.h" to use RapidJSON itself.
// A failed RapidJSON precondition (GetInt() on a string, a missing member
// indexed with [], ...) prints one line and throws dataExSerialize::jsonError
// instead of aborting the program.

#ifdef __cplusplus

namespace dataExSerialize {
[[noreturn]] void jsonAssertFailed(const char* expression, const char* file, int line);
} // namespace dataExSerialize

#ifndef RAPIDJSON_HAS_STDSTRING
#define RAPIDJSON_HAS_STDSTRING 1
#endif
#ifndef RAPIDJSON_ASSERT
#define RAPIDJSON_ASSERT(x) \
    ((x) ? static_cast<void>(0) : ::dataExSerialize::jsonAssertFailed(#x, __FILE__, __LINE__))
#endif

#endif
