#pragma once
// Typed reads of runtime character JSON for the player. Every read checks the
// kind and count it expects; a value that is not what the format holds throws
// vellixFormatError with a line naming the member, which the readers turn
// into their refusal message.
//
// Members are found by key with a linear scan, first match winning; numbers
// are read as floats (narrowed, clamped to the float range) or as 32-bit
// integers (truncated toward zero, refused outside the int32 range).

#include "EngineCore/animation/json/rapidjsonConfig.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace VellixModule {

class vellixFormatError : public std::runtime_error {
public:
    explicit vellixFormatError(const std::string& what) : std::runtime_error(what) {}
};

namespace jsonRead {

using value = rapidjson::Value;

// Runs read() and returns true, or returns false with the reason in error
// when it throws vellixFormatError or runs out of memory.
template <class Read>
bool readOrRefuse(Read&& read, std::string& error)
{
    try {
        read();
        return true;
    } catch (const vellixFormatError& e) {
        error = e.what();
    } catch (const std::bad_alloc&) {
        error = "out of memory";
    }
    return false;
}

// Null when the value is not an object or has no such member.
const value* findMember(const value& object, const char* key);
// The member, which must exist; `where` names the object in the message.
const value& member(const value& object, const char* key, const std::string& where);
const value& objectMember(const value& object, const char* key, const std::string& where);
const value& arrayMember(const value& object, const char* key, const std::string& where);

int32_t toInt(const value& v, const std::string& what);
float toFloat(const value& v, const std::string& what);
bool toBool(const value& v, const std::string& what);
// Up to maxCount numbers; a longer array is refused before anything is copied.
void readFloats(const value& array, std::vector<float>& out, size_t maxCount, const std::string& what);
void readInts(const value& array, std::vector<int32_t>& out, size_t maxCount, const std::string& what);
// The first two numbers of an array of at least two: (x, y, 0, 1).
glm::vec4 readPoint(const value& array, const std::string& what);
glm::vec2 readVec2(const value& array, const std::string& what);
// A frame key: decimal integer text within the int32 range.
int32_t frameKey(const value& key, const std::string& where);

std::string keyText(const value& key);
std::string quoted(const std::string& text);

} // namespace jsonRead
} // namespace VellixModule
