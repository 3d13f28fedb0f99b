#include "platform/codec/fastlzCodec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

bytes toBytes(const std::string& s)
{
    return bytes(s.begin(), s.end());
}

fastlzStatus decode(const bytes& block, size_t capacity, bytes& out)
{
    out.assign(capacity, 0xCD);
    size_t written = 0;
    fastlzStatus st = fastlzDecompress(block.data(), block.size(), out.data(), out.size(), written);
    out.resize(written);
    return st;
}

bytes randomBytes(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    bytes b(n);
    for (auto& c : b) c = uint8_t(rng());
    return b;
}

// Text-like data: words drawn from a small vocabulary, so it has many short
// and medium matches at varied distances.
bytes wordySample(size_t n, uint32_t seed)
{
    static const char* words[] = {"bone", "region", "motor", "angle", "\"posX\": ", "0.10000000149011612",
                                  "{", "}", "[", "], ", "scale", "interpolator", " ", "\n"};
    std::mt19937 rng(seed);
    bytes b;
    b.reserve(n);
    while (b.size() < n) {
        const char* w = words[rng() % (sizeof(words) / sizeof(words[0]))];
        b.insert(b.end(), w, w + std::strlen(w));
    }
    b.resize(n);
    return b;
}

// A random block of period p repeated: every match beyond the first period
// sits exactly p bytes back, which for p > 8191 needs the far form of level 2.
bytes periodic(size_t n, size_t period, uint32_t seed)
{
    bytes unit = randomBytes(period, seed);
    bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = unit[i % period];
    return b;
}

void appendLiterals(bytes& block, const bytes& data)
{
    for (size_t i = 0; i < data.size(); i += 32) {
        size_t run = std::min<size_t>(32, data.size() - i);
        block.push_back(uint8_t(run - 1));
        block.insert(block.end(), data.begin() + i, data.begin() + i + run);
    }
}

struct sampleCase {
    const char* name;
    bytes data;
};

std::vector<sampleCase> samples()
{
    std::vector<sampleCase> s;
    s.push_back({"empty", {}});
    s.push_back({"one byte", {0x42}});
    s.push_back({"two bytes", {0x00, 0xFF}});
    s.push_back({"thirteen bytes", toBytes("abcabcabcabca")});
    s.push_back({"short random", randomBytes(100, 1)});
    s.push_back({"random 64 KiB", randomBytes(65536, 2)});
    s.push_back({"long run", bytes(100000, 'z')});
    s.push_back({"run of zeros 3 MiB", bytes(3 * 1024 * 1024, 0)});
    s.push_back({"text-like 1 MiB", wordySample(1 << 20, 3)});
    s.push_back({"period 3", periodic(5000, 3, 4)});
    s.push_back({"period 8191", periodic(40000, 8191, 5)});
    s.push_back({"period 8192", periodic(40000, 8192, 6)});
    s.push_back({"period 10000 (far)", periodic(60000, 10000, 7)});
    s.push_back({"period 70000 (far)", periodic(200000, 70000, 8)});
    s.push_back({"period 80000 (beyond reach)", periodic(200000, 80000, 9)});
    s.push_back({"random 5 MiB", randomBytes(5 * 1024 * 1024, 10)});
    return s;
}

} // namespace

TEST(fastlzCodec, RoundTripsVariedDataAtBothLevels)
{
    for (const auto& sample : samples()) {
        for (int level : {1, 2}) {
            SCOPED_TRACE(std::string(sample.name) + " level " + std::to_string(level));
            bytes block = fastlzCompress(level, sample.data.data(), sample.data.size());
            ASSERT_LE(block.size(), fastlzMaxCompressedSize(sample.data.size()));
            if (!sample.data.empty()) {
                ASSERT_EQ(fastlzBlockLevel(block.data(), block.size()), level);
            }
            bytes out;
            ASSERT_EQ(decode(block, sample.data.size(), out), fastlzStatus::ok);
            ASSERT_EQ(out.size(), sample.data.size());
            ASSERT_TRUE(out == sample.data);
        }
    }
}

TEST(fastlzCodec, CompressesRepetitiveDataAndFarRepeatsOnlyAtLevel2)
{
    bytes zeros(1 << 20, 0);
    EXPECT_LT(fastlzCompress(1, zeros.data(), zeros.size()).size(), zeros.size() / 50);
    EXPECT_LT(fastlzCompress(2, zeros.data(), zeros.size()).size(), zeros.size() / 200);

    // repeats 10000 bytes back: out of level 1's reach, a far match for level 2
    bytes far = periodic(100000, 10000, 11);
    size_t l1 = fastlzCompress(1, far.data(), far.size()).size();
    size_t l2 = fastlzCompress(2, far.data(), far.size()).size();
    EXPECT_GT(l1, far.size());
    EXPECT_LT(l2, far.size() / 5);
}

TEST(fastlzCodec, RefusesBadLevelAndShortOutputBuffer)
{
    bytes data = toBytes("hello hello hello hello");
    size_t written = 99;
    bytes out(100);
    EXPECT_FALSE(fastlzCompress(3, data.data(), data.size(), out.data(), out.size(), written));
    EXPECT_FALSE(fastlzCompress(0, data.data(), data.size(), out.data(), out.size(), written));
    EXPECT_FALSE(fastlzCompress(2, data.data(), data.size(), out.data(), data.size(), written));
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(fastlzCompress(2, data.data(), data.size(), out.data(), out.size(), written));
    EXPECT_GT(written, 0u);
}

// Blocks written by hand from the format, as another implementation writes them.
TEST(fastlzCodec, DecodesHandBuiltBlocks)
{
    struct handCase {
        const char* name;
        bytes block;
        bytes expected;
    };
    std::vector<handCase> cases = {
        {"level 1 literal run", {0x04, 'h', 'e', 'l', 'l', 'o'}, toBytes("hello")},
        {"level 2 literal run", {0x24, 'h', 'e', 'l', 'l', 'o'}, toBytes("hello")},
        // literal "abc", then length 6 (L = 4) from 3 back, overlapping itself
        {"level 1 short match", {0x02, 'a', 'b', 'c', 0x80, 0x02}, toBytes("abcabcabc")},
        {"level 2 short match", {0x22, 'a', 'b', 'c', 0x80, 0x02}, toBytes("abcabcabc")},
        // L = 7 with length byte 90: 9 + 90 = 99 copies of the byte 1 back
        {"level 1 long match", {0x00, 'a', 0xE0, 90, 0x00}, bytes(100, 'a')},
        // level 2 length bytes 255, 255, 80: 9 + 590 = 599
        {"level 2 long match", {0x20, 'a', 0xE0, 0xFF, 0xFF, 0x50, 0x00}, bytes(600, 'a')},
        // a match, then a literal run after it
        {"level 1 match then literals", {0x01, 'x', 'y', 0x20, 0x01, 0x01, '!', '?'}, toBytes("xyxyx!?")},
    };
    // level 1 reaches 8192 back with h = 31, d = 255
    {
        bytes prefix = randomBytes(8192, 21);
        handCase c{"level 1 distance 8192", {}, prefix};
        appendLiterals(c.block, prefix);
        c.block.insert(c.block.end(), {0x3F, 0xFF}); // L = 1: length 3
        c.expected.insert(c.expected.end(), prefix.begin(), prefix.begin() + 3);
        cases.push_back(c);
    }
    // level 2 near form: at most 8191 back (h = 31, d = 254)
    {
        bytes prefix = randomBytes(8191, 22);
        handCase c{"level 2 distance 8191", {}, prefix};
        appendLiterals(c.block, prefix);
        c.block[0] |= 0x20;
        c.block.insert(c.block.end(), {0x3F, 0xFE});
        c.expected.insert(c.expected.end(), prefix.begin(), prefix.begin() + 3);
        cases.push_back(c);
    }
    // level 2 far form: h = 31, d = 255, then distance - 8192 big-endian;
    // 9000 back is 808 = 0x0328; L = 3 gives length 5
    {
        bytes prefix = randomBytes(10000, 23);
        handCase c{"level 2 far match", {}, prefix};
        appendLiterals(c.block, prefix);
        c.block[0] |= 0x20;
        c.block.insert(c.block.end(), {0x7F, 0xFF, 0x03, 0x28});
        c.expected.insert(c.expected.end(), prefix.begin() + 1000, prefix.begin() + 1005);
        cases.push_back(c);
    }
    // level 2 far form with length bytes: L = 7, 255, 1 gives 9 + 256 = 265,
    // from 8192 back (far field 0)
    {
        bytes prefix = randomBytes(8192, 24);
        handCase c{"level 2 long far match", {}, prefix};
        appendLiterals(c.block, prefix);
        c.block[0] |= 0x20;
        c.block.insert(c.block.end(), {0xFF, 0xFF, 0x01, 0xFF, 0x00, 0x00});
        c.expected.insert(c.expected.end(), prefix.begin(), prefix.begin() + 265);
        cases.push_back(c);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bytes out;
        ASSERT_EQ(decode(c.block, c.expected.size() + 10, out), fastlzStatus::ok);
        EXPECT_TRUE(out == c.expected);
    }
}

// What our encoder writes for inputs whose best parse is unique.
TEST(fastlzCodec, WritesTheFormatsOwnOpcodes)
{
    bytes run(100, 'a');
    bytes l1 = fastlzCompress(1, run.data(), run.size());
    // two literals, then 94 from 2 back (L = 7, 94 - 9 = 85), then the 4-byte
    // tail, which is always literal
    bytes expected1 = {0x01, 'a', 'a', 0xE0, 85, 0x01, 0x03, 'a', 'a', 'a', 'a'};
    EXPECT_TRUE(l1 == expected1);

    bytes l2 = fastlzCompress(2, run.data(), run.size());
    bytes expected2 = expected1;
    expected2[0] |= 0x20;
    EXPECT_TRUE(l2 == expected2);

    bytes tiny = toBytes("hi");
    EXPECT_TRUE(fastlzCompress(1, tiny.data(), tiny.size()) == bytes({0x01, 'h', 'i'}));
    EXPECT_TRUE(fastlzCompress(2, tiny.data(), tiny.size()) == bytes({0x21, 'h', 'i'}));
}

TEST(fastlzCodec, RefusesMalformedBlocks)
{
    struct badCase {
        const char* name;
        bytes block;
        fastlzStatus expected;
    };
    std::vector<badCase> cases = {
        {"level marker 3", {0x40, 'a'}, fastlzStatus::corruptBlock},
        {"level marker 8", {0xE0, 'a'}, fastlzStatus::corruptBlock},
        {"literal run past the end", {0x04, 'a', 'b'}, fastlzStatus::corruptBlock},
        {"match before the start", {0x00, 'a', 0x20, 0x05}, fastlzStatus::corruptBlock},
        {"match missing its distance byte", {0x00, 'a', 0x20}, fastlzStatus::corruptBlock},
        {"level 1 long match missing bytes", {0x00, 'a', 0xE0, 0x05}, fastlzStatus::corruptBlock},
        {"level 2 length bytes run off the end", {0x20, 'a', 0xE0, 0xFF, 0xFF}, fastlzStatus::corruptBlock},
        {"level 2 far match cut short", {0x20, 'a', 0x3F, 0xFF, 0x00}, fastlzStatus::corruptBlock},
        {"level 2 far match before the start", {0x20, 'a', 0x3F, 0xFF, 0x00, 0x00}, fastlzStatus::corruptBlock},
        {"trailing lone opcode", {0x00, 'a', 0x00}, fastlzStatus::corruptBlock},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bytes out;
        EXPECT_EQ(decode(c.block, 1000, out), c.expected);
    }
}

TEST(fastlzCodec, StopsAtTheOutputBufferEnd)
{
    bytes data = wordySample(20000, 31);
    for (int level : {1, 2}) {
        bytes block = fastlzCompress(level, data.data(), data.size());
        for (size_t capacity : {size_t(0), size_t(1), size_t(100), data.size() - 1}) {
            // a guard zone after the buffer must stay untouched
            bytes out(capacity + 64, 0xAB);
            size_t written = 0;
            EXPECT_EQ(fastlzDecompress(block.data(), block.size(), out.data(), capacity, written),
                      fastlzStatus::outputTooSmall);
            EXPECT_LE(written, capacity);
            EXPECT_TRUE(std::equal(data.begin(), data.begin() + written, out.begin()));
            for (size_t i = capacity; i < out.size(); ++i) ASSERT_EQ(out[i], 0xAB);
        }
    }
}

TEST(fastlzCodec, TruncatedOrDamagedBlocksNeverCrashOrOverrun)
{
    bytes data = wordySample(30000, 41);
    for (int level : {1, 2}) {
        bytes block = fastlzCompress(level, data.data(), data.size());
        // A cut at an instruction boundary is a shorter valid block; any other cut
        // is refused. Either way no byte differs from the original.
        for (size_t cut = 0; cut < block.size(); cut += 7) {
            bytes part(block.begin(), block.begin() + cut);
            bytes out;
            fastlzStatus st = decode(part, data.size(), out);
            ASSERT_TRUE(st == fastlzStatus::ok || st == fastlzStatus::corruptBlock);
            ASSERT_LE(out.size(), data.size());
            ASSERT_TRUE(std::equal(out.begin(), out.end(), data.begin()));
            if (st == fastlzStatus::ok && cut < block.size()) {
                ASSERT_LT(out.size(), data.size());
            }
        }
        std::mt19937 rng(42 + level);
        for (int trial = 0; trial < 2000; ++trial) {
            bytes damaged = block;
            for (int k = 0; k < 3; ++k) damaged[rng() % damaged.size()] = uint8_t(rng());
            bytes out(data.size() + 16, 0);
            size_t written = 0;
            fastlzDecompress(damaged.data(), damaged.size(), out.data(), data.size(), written);
            ASSERT_LE(written, data.size());
        }
    }
}

TEST(fastlzCodec, EmptyBlockDecodesToNothingAndBoundsHold)
{
    bytes out;
    EXPECT_EQ(decode({}, 10, out), fastlzStatus::ok);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(fastlzBlockLevel(nullptr, 0), 0);
    EXPECT_EQ(fastlzMaxCompressedSize(0), 0u);
    EXPECT_EQ(fastlzMaxCompressedSize(32), 33u);
    EXPECT_EQ(fastlzMaxCompressedSize(33), 35u);
    // the most expansive level-2 instruction stays within the ratio bound
    bytes block = {0x20, 'a', 0xE0};
    block.insert(block.end(), 1000, 0xFF);
    block.insert(block.end(), {0xFE, 0x00});
    bytes big;
    ASSERT_EQ(decode(block, fastlzMaxDecompressedSize(block.size()), big), fastlzStatus::ok);
    EXPECT_EQ(big.size(), 1u + 9 + 1000 * 255 + 254);
    EXPECT_LE(big.size(), fastlzMaxDecompressedSize(block.size()));
}
