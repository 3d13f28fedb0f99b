#pragma once
// The one way the engine turns JSON text into a document. Every reader goes
// through parseJson so that no file can overflow the stack (the parser is
// iterative and nesting is limited) or reach RapidJSON's full-precision number
// code with a number it misreads.

#include "EngineCore/animation/json/rapidjsonConfig.h"

#include <cstddef>
#include <string>

namespace dataExSerialize {

// Engine documents nest a dozen levels; writing and reading walk the tree
// recursively, so deeper text is refused when it is read rather than
// overflowing the stack later.
constexpr int kMaxNestingDepth = 1000;

// Parses text into doc. Numbers are read to the nearest double (so written
// numbers read back to the same bits) when every number token is one a writer
// can produce: at most 17 significant digits and a decimal exponent within
// +-300. Text holding any other number is read with RapidJSON's default number
// path, which is not exact but safe. A number beyond the double range (one
// that would read as infinity and could never be written back) or whose
// exponent has more than five digits, nesting over kMaxNestingDepth and
// invalid JSON are refused: false, with the reason (the byte offset, and the
// number) in error and doc left null. Numbers too small for a double read as 0.
bool parseJson(rapidjson::Document& doc, const char* text, size_t length, std::string& error);
inline bool parseJson(rapidjson::Document& doc, const std::string& text, std::string& error)
{
    return parseJson(doc, text.data(), text.size(), error);
}

// A JSON number (IsNumber() checked by the caller) as a float. Doubles beyond
// the float range are clamped to +-FLT_MAX: casting them is undefined.
float jsonFloat(const rapidjson::Value& number);

} // namespace dataExSerialize
