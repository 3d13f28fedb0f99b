/*
 * The typed reads behind the player's JSON readers. Each one checks the kind, count or range it
 * expects and, on any mismatch, throws vellixFormatError built from the `what` or `where` text its
 * caller passes, so readOrRefuse turns the first bad value into one refusal line. member,
 * objectMember and arrayMember build on one another, while findMember is the only lookup that
 * returns null instead of throwing. readFloats and readInts share readNumbers, differing only in
 * whether toFloat or toInt converts each element.
 */
#include "EngineCore/export/VellixJsonRead.h"

#include "EngineCore/animation/json/jsonParse.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace VellixModule {
namespace jsonRead {

namespace {

// Joins the name and the problem with a space, such as "bones \"x\"" and "is not an object";
// [[noreturn]] lets callers use it on paths that would otherwise need to return a value.
[[noreturn]] void refuse(const std::string& what, const char* problem)
{
    throw vellixFormatError(what + " " + problem);
}

} // namespace

std::string keyText(const value& key)
{
    // Built from pointer and length, so the key keeps its full text even past an embedded NUL.
    return std::string(key.GetString(), key.GetStringLength());
}

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

const value* findMember(const value& object, const char* key)
{
    // RapidJSON's FindMember needs an object, so any other kind is reported here as having no such
    // member.
    if (!object.IsObject())
        return nullptr;
    auto it = object.FindMember(key);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

const value& member(const value& object, const char* key, const std::string& where)
{
    // Unlike findMember, this tells a value that is not an object apart from an object that lacks
    // the key.
    if (!object.IsObject())
        refuse(where, "is not an object");
    const value* found = findMember(object, key);
    if (!found)
        throw vellixFormatError(where + " has no " + quoted(key));
    return *found;
}

const value& objectMember(const value& object, const char* key, const std::string& where)
{
    const value& found = member(object, key, where);
    if (!found.IsObject())
        refuse(where + " " + quoted(key), "is not an object");
    return found;
}

const value& arrayMember(const value& object, const char* key, const std::string& where)
{
    const value& found = member(object, key, where);
    if (!found.IsArray())
        refuse(where + " " + quoted(key), "is not an array");
    return found;
}

int32_t toInt(const value& v, const std::string& what)
{
    if (!v.IsNumber())
        refuse(what, "is not a number");
    // Truncates toward zero before the range check, so 2147483647.9 is read as 2147483647 and -2.7
    // as -2. The negated comparison also refuses NaN, because every comparison with NaN is false.
    const double d = std::trunc(v.GetDouble());
    if (!(d >= std::numeric_limits<int32_t>::min() && d <= std::numeric_limits<int32_t>::max()))
        refuse(what, "is out of range");
    return static_cast<int32_t>(d);
}

float toFloat(const value& v, const std::string& what)
{
    if (!v.IsNumber())
        refuse(what, "is not a number");
    return dataExSerialize::jsonFloat(v);
}

bool toBool(const value& v, const std::string& what)
{
    if (!v.IsBool())
        refuse(what, "is not a boolean");
    return v.GetBool();
}

template <class T, class Convert>
void readNumbers(const value& array, std::vector<T>& out, size_t maxCount, const std::string& what, Convert convert)
{
    if (!array.IsArray())
        refuse(what, "is not an array");
    // The count is checked before out is cleared, so a refused array leaves out as it was. A
    // conversion that throws partway leaves out holding only the elements read so far.
    if (array.Size() > maxCount)
        refuse(what, "holds more numbers than a runtime character may");
    out.clear();
    out.reserve(array.Size());
    // Every element is converted with the same `what`, so a message names the array but not the
    // index.
    for (const value& v : array.GetArray())
        out.push_back(convert(v, what));
}

void readFloats(const value& array, std::vector<float>& out, size_t maxCount, const std::string& what)
{
    readNumbers(array, out, maxCount, what, toFloat);
}

void readInts(const value& array, std::vector<int32_t>& out, size_t maxCount, const std::string& what)
{
    readNumbers(array, out, maxCount, what, toInt);
}

glm::vec4 readPoint(const value& array, const std::string& what)
{
    // The vec4 takes z = 0 and w = 1, the form of a point.
    const glm::vec2 v = readVec2(array, what);
    return glm::vec4(v.x, v.y, 0.f, 1.f);
}

glm::vec2 readVec2(const value& array, const std::string& what)
{
    // An array of three or more numbers passes this check; only its first two are read.
    if (!array.IsArray() || array.Size() < 2)
        refuse(what, "is not an array of two numbers");
    return glm::vec2(toFloat(array[0], what), toFloat(array[1], what));
}

int32_t frameKey(const value& key, const std::string& where)
{
    const std::string text = keyText(key);
    const char* begin = text.c_str();
    char* end = nullptr;
    // errno is reset first because strtoll sets ERANGE on overflow but never clears it.
    errno = 0;
    const long long frame = std::strtoll(begin, &end, 10);
    // Refuses empty text, trailing characters ("12a", "1.5"), long long overflow and values
    // outside int32. strtoll skips leading whitespace and accepts a sign, so " 7" and "+7" both
    // read as 7.
    if (text.empty() || end != begin + text.size() || errno == ERANGE ||
        frame < std::numeric_limits<int32_t>::min() || frame > std::numeric_limits<int32_t>::max())
        throw vellixFormatError(where + " has the frame key " + quoted(text) + ", which is not a frame number");
    return static_cast<int32_t>(frame);
}

} // namespace jsonRead
} // namespace VellixModule
