#include "EngineCore/animation/json/jsonParse.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <new>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace dataExSerialize {

namespace {

// RapidJSON's full-precision path reads numbers within these bounds to the
// nearest double; beyond them (more digits, zeros padding past a few dozen
// digits, subnormal or near-overflow exponents, a zero with an exponent) it
// misreads them or reads outside its tables.
constexpr int kExactDigits = 17;
constexpr int kExactPaddedDigits = 40;
constexpr int kExactZeroDigits = 20;
constexpr int kExactDecimalExponent = 300;
// Five exponent digits reach 1e99999: far outside a double, yet small enough
// that RapidJSON's exponent arithmetic cannot overflow an int.
constexpr int kMaxExponentDigits = 5;
// DBL_MAX is 1.79...e308: a number whose leading digit sits at a higher
// decimal exponent is infinite as a double; at this one it may be.
constexpr int kLargestDecimalExponent = 308;

enum class numberScan { exact, approximate, refused };

// Reads the number token at text[i] (a '-' or a digit outside a string),
// advancing i past it. A malformed token is left to the parser to report.
numberScan scanNumber(const char* text, size_t length, size_t& i)
{
    const size_t start = i;
    auto isDigit = [&](size_t k) { return k < length && text[k] >= '0' && text[k] <= '9'; };
    if (text[i] == '-') ++i;
    // Digits from the first non-zero one to the last non-zero one; magnitude
    // is the decimal exponent of the first (trailing zeros only scale).
    int significant = 0;
    int pendingZeros = 0;
    int magnitude = 0;
    bool seenNonZero = false;
    int position = 0; // decimal exponent of the digit being read
    auto digit = [&](char c) {
        if (c == '0') {
            if (seenNonZero) ++pendingZeros;
            return;
        }
        if (!seenNonZero) magnitude = position;
        seenNonZero = true;
        significant += pendingZeros + 1;
        pendingZeros = 0;
    };
    int intDigits = 0;
    for (size_t k = i; isDigit(k); ++k) ++intDigits;
    position = intDigits - 1;
    for (; isDigit(i); ++i, --position) digit(text[i]);
    if (i < length && text[i] == '.') {
        for (++i; isDigit(i); ++i, --position) digit(text[i]);
    }
    const int paddedDigits = intDigits + (position < -1 ? -1 - position : 0);
    long exponent = 0;
    bool hasExponent = false;
    if (i < length && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        hasExponent = true;
        bool negative = false;
        if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
        int digits = 0;
        for (; isDigit(i); ++i) {
            if (digits == 0 && text[i] == '0') continue;
            if (++digits > kMaxExponentDigits) {
                while (isDigit(i)) ++i;
                return numberScan::refused;
            }
            exponent = exponent * 10 + (text[i] - '0');
        }
        if (negative) exponent = -exponent;
    }
    if (!seenNonZero) {
        // a zero leaves the fast path with an exponent or 23 zeros
        return hasExponent || paddedDigits > kExactZeroDigits ? numberScan::approximate : numberScan::exact;
    }
    const long decimalExponent = magnitude + exponent;
    // Infinity cannot be written back: such a number is refused like one
    // with too long an exponent, so whatever is read can be saved again.
    if (decimalExponent > kLargestDecimalExponent) return numberScan::refused;
    if (decimalExponent == kLargestDecimalExponent) {
        // from_chars rounds as the exact parse does, whatever the locale
        double value = 0.0;
        if (std::from_chars(text + start, text + i, value).ec == std::errc::result_out_of_range)
            return numberScan::refused;
    }
    if (paddedDigits > kExactPaddedDigits) return numberScan::approximate;
    if (significant > kExactDigits || decimalExponent > kExactDecimalExponent ||
        decimalExponent < -kExactDecimalExponent) {
        return numberScan::approximate;
    }
    return numberScan::exact;
}

// A token for a message, shortened when long.
std::string quoteToken(const char* text, size_t start, size_t end)
{
    constexpr size_t kShown = 40;
    if (end - start <= kShown) return std::string(text + start, end - start);
    return std::string(text + start, kShown) + "...";
}

// Nesting and number checks in one pass outside strings. False (with the
// reason) when the text is refused; exact tells whether full precision is safe.
bool prescan(const char* text, size_t length, bool& exact, std::string& error)
{
    exact = true;
    int depth = 0;
    for (size_t i = 0; i < length;) {
        const char c = text[i];
        if (c == '"') {
            for (++i; i < length && text[i] != '"'; ++i) {
                if (text[i] == '\\') ++i;
            }
            ++i;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxNestingDepth) {
                error = "JSON nested deeper than " + std::to_string(kMaxNestingDepth) + " levels";
                return false;
            }
            ++i;
        } else if (c == ']' || c == '}') {
            --depth;
            ++i;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            const size_t start = i;
            const numberScan kind = scanNumber(text, length, i);
            if (kind == numberScan::refused) {
                error = "number out of range at offset " + std::to_string(start) + ": " + quoteToken(text, start, i);
                return false;
            }
            if (kind == numberScan::approximate) exact = false;
        } else {
            ++i;
        }
    }
    return true;
}

// RapidJSON's approximate number path may still round a number at the very
// top of the range up to infinity: the last line of the range check.
bool allNumbersFinite(const rapidjson::Value& root)
{
    std::vector<const rapidjson::Value*> pending{&root};
    while (!pending.empty()) {
        const rapidjson::Value* value = pending.back();
        pending.pop_back();
        if (value->IsDouble() && !std::isfinite(value->GetDouble())) return false;
        if (value->IsArray()) {
            for (const auto& element : value->GetArray()) pending.push_back(&element);
        } else if (value->IsObject()) {
            for (const auto& member : value->GetObject()) pending.push_back(&member.value);
        }
    }
    return true;
}

} // namespace

bool parseJson(rapidjson::Document& doc, const char* text, size_t length, std::string& error)
{
    error.clear();
    rapidjson::Document parsed;
    bool exact = true;
    if (!text || !prescan(text, length, exact, error)) {
        if (!text) error = "no text";
        doc.SetNull();
        return false;
    }
    try {
        if (exact) {
            parsed.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseFullPrecisionFlag>(text, length);
        } else {
            parsed.Parse<rapidjson::kParseIterativeFlag>(text, length);
        }
    } catch (const std::bad_alloc&) {
        error = "out of memory";
    } catch (const std::length_error&) {
        error = "out of memory";
    } catch (const jsonError& e) {
        error = e.what();
    }
    if (error.empty() && parsed.HasParseError()) {
        error = std::string("JSON parse error: ") + rapidjson::GetParseError_En(parsed.GetParseError()) +
                " at offset " + std::to_string(parsed.GetErrorOffset());
    }
    if (error.empty() && !exact && !allNumbersFinite(parsed)) error = "number out of range (beyond a double)";
    if (!error.empty()) {
        doc.SetNull();
        return false;
    }
    doc.Swap(parsed);
    return true;
}

float jsonFloat(const rapidjson::Value& number)
{
    const double d = number.GetDouble();
    return static_cast<float>(std::clamp(d, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

} // namespace dataExSerialize
