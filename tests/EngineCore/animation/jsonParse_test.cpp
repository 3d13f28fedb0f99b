/*
 * Tests parseJson, which fills a rapidjson::Document from text. When it refuses the text it
 * returns false, gives a non-empty reason and leaves the document null. The cases cover the texts
 * from hostileJsonTexts, a nesting limit of 1000 levels, numbers with very long digit strings or
 * extreme exponents, and refusal of any number outside the double range. A round trip checks that
 * numbers written by compactJson read back to the same bits and the same text.
 */
#include "EngineCore/animation/json/jsonParse.h"
#include "tests/support/jsonTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>

using namespace dataExSerialize;

TEST(parseJson, HostileTextsAreReadSafelyOrRefusedWithAReason)
{
    for (const auto& [what, text] : vxtest::hostileJsonTexts()) {
        rapidjson::Document doc;
        std::string error;
        // Whichever way the parse goes, the rule holds: success leaves error empty, and refusal
        // gives a reason and a null document.
        if (parseJson(doc, text, error)) {
            EXPECT_TRUE(error.empty()) << what;
        } else {
            EXPECT_FALSE(error.empty()) << what;
            EXPECT_TRUE(doc.IsNull()) << what;
        }
    }
}

TEST(parseJson, NumbersBeyondWhatWritersEmitReadAsTheirNearbyValue)
{
    struct numberCase {
        std::string text;
        double low;
        double high;
    };
    // Each text must parse and land in [low, high]. The 1.7e-330 values fall below 1e-320, 1e-400
    // underflows to 0, and long mantissas are rounded. The padding cancels out: 1 followed by 100
    // zeros is 1e100, and e-90 brings it to 1e10; 0. followed by 100 zeros and 5 is 5e-101, and
    // e101 brings it to 5.
    const numberCase cases[] = {
        {"[1.7777777777777777777e-330]", 0.0, 1e-320},
        {"[1.77777777777777777e-330]", 0.0, 1e-320},
        {"[123456789012345678901234567890]", 1.2345678901e29, 1.2345678902e29},
        {"[0.123456789012345678901234]", 0.1234567890123, 0.1234567890124},
        {"[1e-400]", 0.0, 0.0},
        {"[-2.5e+305]", -2.5000001e305, -2.4999999e305},
        {"[0e0070]", 0.0, 0.0},
        {"[1" + std::string(100, '0') + "e-90]", 0.9999999e10, 1.0000001e10},
        {"[0." + std::string(100, '0') + "5e101]", 4.999999, 5.000001},
        {"[0." + std::string(100, '0') + "]", 0.0, 0.0},
    };
    for (const numberCase& c : cases) {
        rapidjson::Document doc;
        std::string error;
        ASSERT_TRUE(parseJson(doc, c.text, error)) << c.text << ": " << error;
        ASSERT_TRUE(doc.IsArray() && doc[0].IsNumber()) << c.text;
        EXPECT_GE(doc[0].GetDouble(), c.low) << c.text;
        EXPECT_LE(doc[0].GetDouble(), c.high) << c.text;
    }
}

TEST(parseJson, RefusalsNameTheReason)
{
    const std::pair<std::string, std::string> cases[] = {
        {"[1e999999]", "number out of range at offset 1"},
        {"{\"a\":[1,2}", "JSON parse error: "},
        {std::string(1001, '[') + std::string(1001, ']'), "JSON nested deeper than 1000 levels"},
    };
    for (const auto& [text, reason] : cases) {
        rapidjson::Document doc;
        // The document starts as an object so the check below shows that a refusal resets it to
        // null.
        doc.SetObject();
        std::string error;
        EXPECT_FALSE(parseJson(doc, text, error)) << text;
        EXPECT_NE(error.find(reason), std::string::npos) << error;
        EXPECT_TRUE(doc.IsNull());
    }
    rapidjson::Document doc;
    std::string error;
    // Exactly 1000 levels are accepted, while 1001 are refused.
    EXPECT_TRUE(parseJson(doc, std::string(1000, '[') + std::string(1000, ']'), error)) << error;
}

// A number read as infinity could never be written back (every later save of
// the document would fail), so every number beyond the double range is
// refused alike, naming it; the largest doubles still read and write back.
TEST(parseJson, NumbersBeyondTheDoubleRangeAreRefusedAndTheLargestReadBack)
{
    // The offset is the index of the number's first character: 1 after "[", 5 in {"a":0.0001e313},
    // and 6 in "[0.5, 1e999999]". 0.0001e313 is 1e309, and 1 followed by 400 zeros times 1e-91 is
    // about 1e309, so both are out of range. A very long number is quoted only in part, ending in
    // "...".
    const std::pair<std::string, std::string> refused[] = {
        {"[-2e308]", "number out of range at offset 1: -2e308"},
        {"[1.7976931348623159e308]", "number out of range at offset 1: 1.7976931348623159e308"},
        {"[1.797693134862315808e308]", "1.797693134862315808e308"}, // just past the rounding midpoint
        {"[1e309]", "number out of range at offset 1: 1e309"},
        {"{\"a\":0.0001e313}", "number out of range at offset 5: 0.0001e313"},
        {"[1" + std::string(309, '0') + "]", "number out of range at offset 1: 1000000000000000000000000000000000000000..."},
        {"[1" + std::string(400, '0') + ".5e-91]", "at offset 1"},
        {"[0.5, 1e999999]", "number out of range at offset 6: 1e999999"},
    };
    for (const auto& [text, reason] : refused) {
        rapidjson::Document doc;
        std::string error;
        EXPECT_FALSE(parseJson(doc, text, error)) << text.substr(0, 60);
        EXPECT_NE(error.find(reason), std::string::npos) << text.substr(0, 60) << ": " << error;
        EXPECT_TRUE(doc.IsNull());
    }

    // DBL_MAX, its negative, and a value just below the rounding midpoint all read as DBL_MAX or
    // its negative; 1e-400 reads as 0.
    const std::pair<std::string, double> kept[] = {
        {"[1.7976931348623157e308]", DBL_MAX},
        {"[-1.7976931348623157e308]", -DBL_MAX},
        {"[1.797693134862315807e308]", DBL_MAX}, // just below the rounding midpoint
        {"[9.99e307]", 9.99e307},
        {"[1" + std::string(308, '0') + "]", 1e308},
        {"[1e-400]", 0.0},
    };
    for (const auto& [text, value] : kept) {
        rapidjson::Document doc;
        std::string error;
        ASSERT_TRUE(parseJson(doc, text, error)) << text.substr(0, 60) << ": " << error;
        ASSERT_TRUE(doc[0].IsNumber()) << text.substr(0, 60);
        // numbers past 1e300 take the approximate path: within a few ulps
        EXPECT_DOUBLE_EQ(doc[0].GetDouble(), value) << text.substr(0, 60);
        // what was read writes back and reads as a number again
        const std::string written = vxtest::compactJson(doc);
        rapidjson::Document again;
        ASSERT_TRUE(parseJson(again, written, error)) << written << ": " << error;
        EXPECT_DOUBLE_EQ(again[0].GetDouble(), value) << written;
    }
}

TEST(parseJson, WrittenNumbersReadBackToTextByteForByte)
{
    // A fixed seed makes the sampled values the same on every run.
    std::mt19937 random(20261214u);
    rapidjson::Document written;
    written.SetArray();
    auto& alloc = written.GetAllocator();
    std::uniform_int_distribution<uint32_t> bits32;
    std::uniform_int_distribution<uint64_t> bits64;
    std::uniform_real_distribution<float> animatorRange(-5000.f, 5000.f);
    for (int i = 0; i < 200000; ++i) {
        // any finite float (as the typed writers store them), a value in the
        // range animators use, and any double within 1e+-300
        float f;
        uint32_t b = bits32(random);
        std::memcpy(&f, &b, sizeof f);
        // Random bit patterns that are NaN or infinite are skipped, since they have no number form
        // in JSON.
        if (std::isfinite(f)) written.PushBack(rapidjson::Value(static_cast<double>(f)), alloc);
        written.PushBack(rapidjson::Value(static_cast<double>(animatorRange(random))), alloc);
        double d;
        uint64_t b64 = bits64(random);
        std::memcpy(&d, &b64, sizeof d);
        // A NaN or infinite double fails one of these comparisons, so only finite values within
        // the stated range are kept.
        if (std::fabs(d) > 1e-300 && std::fabs(d) < 1e300) written.PushBack(rapidjson::Value(d), alloc);
    }
    // Signed zeros, the float extremes including the smallest subnormal, and values with no exact
    // decimal form.
    for (double edge : {0.0, -0.0, double(FLT_MAX), double(FLT_MIN), double(FLT_TRUE_MIN), 0.1, 1.0 / 3.0}) {
        written.PushBack(rapidjson::Value(edge), alloc);
    }
    const std::string text = vxtest::compactJson(written);
    rapidjson::Document read;
    std::string error;
    ASSERT_TRUE(parseJson(read, text, error)) << error;
    ASSERT_EQ(read.Size(), written.Size());
    for (rapidjson::SizeType i = 0; i < read.Size(); ++i) {
        const double a = written[i].GetDouble();
        const double b = read[i].GetDouble();
        // memcmp compares bits, so 0.0 read back as -0.0 is caught, which == would miss.
        ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << i << ": " << a << " read as " << b;
    }
    // Writing the read document again must give the same text byte for byte.
    EXPECT_EQ(vxtest::compactJson(read), text);
}
