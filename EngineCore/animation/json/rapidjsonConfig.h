#pragma once
// The one way the engine includes RapidJSON. Include this header instead of any
// <rapidjson/...> header, so every translation unit sees the same settings:
// - std::string overloads on;
// - a failed RapidJSON assertion (calling GetInt() on a string, indexing a
//   missing member, ...) prints one line and throws dataExSerialize::jsonError
//   instead of aborting, so a corrupt document can never stop the program.
// The typed readers of dataExSerialize check kinds first and never reach such
// an assertion; the exception is the safety net for hand-written JSON code.

#if defined(RAPIDJSON_RAPIDJSON_H_) && !defined(VX_RAPIDJSON_CONFIGURED)
#error "Include EngineCore/animation/json/rapidjsonConfig.h before any RapidJSON header"
#endif

#ifndef VX_RAPIDJSON_CONFIGURED
#define VX_RAPIDJSON_CONFIGURED 1

#include <stdexcept>
#include <string>

namespace dataExSerialize {

// Thrown when RapidJSON's own precondition check fails.
class jsonError : public std::runtime_error {
public:
    explicit jsonError(const std::string& what) : std::runtime_error(what) {}
};

[[noreturn]] void jsonAssertFailed(const char* expression, const char* file, int line);

} // namespace dataExSerialize

#define RAPIDJSON_HAS_STDSTRING 1
#define RAPIDJSON_ASSERT(x) \
    ((x) ? static_cast<void>(0) : ::dataExSerialize::jsonAssertFailed(#x, __FILE__, __LINE__))

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#endif
