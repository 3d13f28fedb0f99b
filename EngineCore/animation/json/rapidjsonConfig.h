#pragma once
// The one way the engine includes RapidJSON: include this header instead of
// any <rapidjson/...> header. The shared settings live in rapidjsonAssert.h.

#include "EngineCore/animation/json/rapidjsonAssert.h"

#include <stdexcept>
#include <string>

namespace dataExSerialize {

// Thrown when one of RapidJSON's own precondition checks fails. The typed
// readers check kinds first and never get here; it is the safety net for
// hand-written JSON code (see readNodeChecked).
class jsonError : public std::runtime_error {
public:
    explicit jsonError(const std::string& what) : std::runtime_error(what) {}
};

} // namespace dataExSerialize

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
