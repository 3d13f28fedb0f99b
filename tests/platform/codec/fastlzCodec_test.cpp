/*
 * Exercises a two-level block compressor and its decoder: generated samples must round-trip,
 * repetitive data must shrink, hand-built blocks must decode as the format defines, the encoder's
 * exact output is pinned, and malformed, truncated or damaged blocks and short output buffers must
 * be refused without writing past the given capacity. Every generator draws from a seeded
 * std::mt19937, so each run sees the same bytes; the pinned-output test depends on that. decode
 * wraps fastlzDecompress with a vector sized to the capacity and trims it to the bytes written, so
 * callers compare only the produced output.
 */
#include "platform/codec/fastlzCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The buffer is pre-filled with 0xCD rather than zeros, so output the decoder never wrote cannot
// pass for real zero bytes. Capacity is the decoder's hard limit: a capacity below the true size
// ends in outputTooSmall, and the trim keeps only the prefix that was written.
fastlzStatus decode(const bytes& block, size_t capacity, bytes& out)
{
    out.assign(capacity, 0xCD);
    size_t written = 0;
    fastlzStatus st = fastlzDecompress(block.data(), block.size(), out.data(), out.size(), written);
    out.resize(written);
    return st;
}

// The same seed always yields the same bytes; the cast keeps the low byte of each 32-bit draw.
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
        // Picks one of the 14 entries by modulo; the last word may overshoot n, so the resize
        // below trims it to exactly n bytes.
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
    // Byte i repeats byte i % period of the unit; with period 3, bytes 3, 4 and 5 equal bytes 0, 1
    // and 2.
    for (size_t i = 0; i < n; ++i) b[i] = unit[i % period];
    return b;
}

// Writes data as literal runs of at most 32 bytes, each led by an opcode byte of run - 1. For
// example, 8192 bytes give 256 runs, each led by 0x1F. No level bits are set here, so level-2
// callers OR 0x20 into the first byte.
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

// The order here is the order of the pinned table in CompressedBytesStayExactlyAsWritten, which
// holds two entries per sample. Inserting, removing or reordering a sample, or changing a seed,
// misaligns that table. The periods straddle the 8191/8192 distance boundary on purpose.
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
            // An empty input compresses to an empty block (the pinned table's first two lengths
            // are 0), which leaves no byte to carry the level.
            if (!sample.data.empty()) {
                ASSERT_EQ(fastlzBlockLevel(block.data(), block.size()), level);
            }
            bytes out;
            // The capacity is exactly the original size, so any surplus output would show up as
            // outputTooSmall instead of passing unnoticed.
            ASSERT_EQ(decode(block, sample.data.size(), out), fastlzStatus::ok);
            ASSERT_EQ(out.size(), sample.data.size());
            ASSERT_TRUE(out == sample.data);
        }
    }
}

TEST(fastlzCodec, CompressesRepetitiveDataAndFarRepeatsOnlyAtLevel2)
{
    bytes zeros(1 << 20, 0);
    // 1 MiB of zeros must come out under 20971 bytes at level 1 and under 5242 bytes at level 2.
    EXPECT_LT(fastlzCompress(1, zeros.data(), zeros.size()).size(), zeros.size() / 50);
    EXPECT_LT(fastlzCompress(2, zeros.data(), zeros.size()).size(), zeros.size() / 200);

    // repeats 10000 bytes back: out of level 1's reach, a far match for level 2
    bytes far = periodic(100000, 10000, 11);
    size_t l1 = fastlzCompress(1, far.data(), far.size()).size();
    size_t l2 = fastlzCompress(2, far.data(), far.size()).size();
    // With no repeat inside level 1's reach, the random data gains opcode overhead and ends up
    // larger than the input.
    EXPECT_GT(l1, far.size());
    EXPECT_LT(l2, far.size() / 5);
}

TEST(fastlzCodec, RefusesBadLevelAndShortOutputBuffer)
{
    bytes data = toBytes("hello hello hello hello");
    size_t written = 99;
    bytes out(100);
    // Levels 0 and 3 are refused, and so is a capacity equal to the 23-byte input. After these
    // failures, written must read 0 rather than the 99 it started with.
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
    // Opcode layout as these cases use it: the first byte's top three bits hold level - 1. A later
    // byte whose top three bits are zero starts a run of (byte + 1) literals. Otherwise the top
    // three bits are L and the low five bits are h; a following byte d gives distance h * 256 + d
    // + 1 and length L + 2. For example, 0x80 0x02 means L = 4 and d = 2, so 6 bytes copied from 3
    // back.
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
        // h = 31 and d = 255 give 31 * 256 + 255 + 1 = 8192, which points at the first prefix
        // byte, the largest level-1 distance.
        c.block.insert(c.block.end(), {0x3F, 0xFF}); // L = 1: length 3
        c.expected.insert(c.expected.end(), prefix.begin(), prefix.begin() + 3);
        cases.push_back(c);
    }
    // level 2 near form: at most 8191 back (h = 31, d = 254)
    {
        bytes prefix = randomBytes(8191, 22);
        handCase c{"level 2 distance 8191", {}, prefix};
        appendLiterals(c.block, prefix);
        // Setting the level bit turns the first run's 0x1F into 0x3F, which is still a 32-byte
        // literal run but marks the block as level 2.
        c.block[0] |= 0x20;
        // d = 254 gives 8191 back, so the copy starts at the prefix's first byte.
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
        // The length bytes (0xFF, 0x01) come before d, and the two-byte far field follows d; a far
        // field of zero means 8192 back, again the prefix's first byte.
        c.block.insert(c.block.end(), {0xFF, 0xFF, 0x01, 0xFF, 0x00, 0x00});
        c.expected.insert(c.expected.end(), prefix.begin(), prefix.begin() + 265);
        cases.push_back(c);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bytes out;
        // Ten spare bytes of capacity mean the limit never decides the result, and because decode
        // trims to the bytes written, the equality check also catches extra output.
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
    // 2 + 94 + 4 = 100 bytes. Level 2 differs only in the marker bit of the first opcode, since
    // this match needs no far form or length bytes beyond one.
    EXPECT_TRUE(l1 == expected1);

    bytes l2 = fastlzCompress(2, run.data(), run.size());
    bytes expected2 = expected1;
    expected2[0] |= 0x20;
    EXPECT_TRUE(l2 == expected2);

    bytes tiny = toBytes("hi");
    // An input shorter than the 3-byte minimum match becomes a single literal run.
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
    // Each case is traced from the layout above. In "match before the start", 0x20 0x05 asks for 3
    // bytes from 6 back with only 1 byte written. In "far match before the start", the far form
    // asks for 8192 back. In "trailing lone opcode", the final 0x00 announces one literal that
    // never comes.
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
        // A capacity of 1000 exceeds every expected output, so corruptBlock is never hidden behind
        // outputTooSmall.
        EXPECT_EQ(decode(c.block, 1000, out), c.expected);
    }
}

TEST(fastlzCodec, StopsAtTheOutputBufferEnd)
{
    bytes data = wordySample(20000, 31);
    for (int level : {1, 2}) {
        bytes block = fastlzCompress(level, data.data(), data.size());
        // Capacities run from zero up to one byte short of the full output, the tightest case.
        // Each must report outputTooSmall, write only a correct prefix, and leave the 0xAB guard
        // zone untouched.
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
            // A shorter block that still decodes cleanly must yield strictly less than the full
            // data, so a truncation is never mistaken for the whole.
            if (st == fastlzStatus::ok && cut < block.size()) {
                ASSERT_LT(out.size(), data.size());
            }
        }
        std::mt19937 rng(42 + level);
        for (int trial = 0; trial < 2000; ++trial) {
            bytes damaged = block;
            // Three random bytes are overwritten per trial. The status is not checked; only that
            // written stays within the capacity passed.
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
    // Both values fit one opcode byte per started 32-byte literal run: 32 + 1 = 33 and 33 + 2 =
    // 35.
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

namespace {

// 64-bit FNV-1a: xor in each byte, then multiply, starting from the standard offset basis. It lets
// the table pin each whole block in a single number.
uint64_t fnv1a(const bytes& b)
{
    uint64_t h = 1469598103934665603ull;
    for (uint8_t c : b)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

// Copies of earlier stretches at every length from 3 to 300 and distances
// near the format's limits, between random stretches, so that matches end at
// every offset of an 8-byte word and close to the end of the input.
bytes matchesOfEveryLength(uint32_t seed)
{
    std::mt19937 rng(seed);
    bytes b = randomBytes(9000, seed);
    const size_t distances[] = {1, 2, 3, 7, 8, 9, 4096, 8190, 8191, 8192, 8193, 9000};
    for (size_t length = 3; length <= 300; ++length) {
        const size_t distance = distances[length % (sizeof(distances) / sizeof(distances[0]))];
        const size_t from = b.size() - distance;
        for (size_t i = 0; i < length; ++i)
            b.push_back(b[from + i]);
        for (int i = 0, n = int(rng() % 9); i < n; ++i)
            b.push_back(uint8_t(rng()));
    }
    return b;
}

} // namespace

// The bytes each input compresses to, pinned: the archive's blocks stay byte
// for byte what this encoder has always written. The table holds the length
// and FNV-1a hash of each block.
TEST(fastlzCodec, CompressedBytesStayExactlyAsWritten)
{
    // Cases run in order: the samples, then the match stream, then short repeats for n = 14..40.
    // Each is compressed at level 1 and then level 2, which is how the table is laid out; any
    // change to the encoder or a generator changes the table.
    std::vector<sampleCase> cases = samples();
    cases.push_back({"matches of every length", matchesOfEveryLength(11)});
    for (size_t n = 14; n <= 40; ++n)
        cases.push_back({"short repeat", periodic(n, 1 + n % 5, uint32_t(n))});
    const std::pair<size_t, uint64_t> expected[] = {
        {0, 0x14650fb0739d0383ull},
        {0, 0x14650fb0739d0383ull},
        {2, 0x9a695500c5492921ull},
        {2, 0x9ad59500c5a4b4c1ull},
        {3, 0xa09a254f35a93b77ull},
        {3, 0xb5c9454fd2a8a417ull},
        {14, 0x89732dab5fce5974ull},
        {14, 0xc8b14a6b59c9eb54ull},
        {104, 0x8de5cfc578c38a88ull},
        {104, 0x187a18f2a0bbb468ull},
        {67567, 0x5cfcd8c1f60b0cbeull},
        {67567, 0x95a79f923e0dca9eull},
        {1154, 0xc1ecbfcab0f0bc19ull},
        {403, 0x5e4a92e62c428dd5ull},
        {36029, 0x77dc9ff50dbe9bb5ull},
        {12347, 0x2cd0500dbc91fa71ull},
        {311962, 0x3d50a0117e1941caull},
        {313129, 0x84960d93586d4325ull},
        {69, 0x829c4a0c1ae67903ull},
        {31, 0x79bbeeab0e2ea4bcull},
        {8818, 0xe362de7b90e58090ull},
        {8579, 0xee7508347fbf1342ull},
        {41250, 0x6e592d7322c53aa0ull},
        {8585, 0xa2812c7ff1803f43ull},
        {61850, 0x76775344ee9d997aull},
        {10516, 0x90f4d5e60b8fea5cull},
        {206190, 0x4a4eb8c032db97a2ull},
        {72716, 0x6724f793e7e4cae3ull},
        {206207, 0x7ed9f766e2c3fd00ull},
        {206207, 0x828e5bab9bca2e60ull},
        {5405533, 0x4dcd8d5726232ed0ull},
        {5405533, 0x5eee1ae58997de30ull},
        {15959, 0x372b4149f449af70ull},
        {12260, 0xd776431debf6a873ull},
        {15, 0x09da8a9aaf82f3efull},
        {15, 0x23fff93b91be9b0full},
        {16, 0x2d00cac059466d85ull},
        {16, 0xccad35c742577da5ull},
        {11, 0xe78ade92246da04eull},
        {11, 0x91f6fcfd030c65eeull},
        {12, 0x91a8cfbcf72958d0ull},
        {12, 0x668324efa57522f0ull},
        {13, 0xfc192ce51148ce29ull},
        {13, 0x39f49bba7a63d2c9ull},
        {14, 0x90804ae97fa6aa69ull},
        {14, 0x6dfbc59f816fcb09ull},
        {11, 0x57f0c0cd68cb83cbull},
        {11, 0x0d02cf388d3bf06bull},
        {11, 0x1644a56a95ba3e7cull},
        {11, 0x464314ad6da0469cull},
        {12, 0x5ab032629c7b6561ull},
        {12, 0xf3904488ceb0ea01ull},
        {13, 0xb213ba4bf831f3bcull},
        {13, 0x4714d2750efd3adcull},
        {14, 0xecfb659cd05502b7ull},
        {14, 0xd4136cf29f8a3017ull},
        {11, 0x2f02d27fe69848e8ull},
        {11, 0xb2a0ce3f2b6e6388ull},
        {11, 0xd1ebdd5c11f6ccb0ull},
        {11, 0x230a460a4da66150ull},
        {12, 0x7038c1b5210854abull},
        {12, 0x54794296c56a498bull},
        {13, 0x5b3f1c97f47302b3ull},
        {13, 0x3cc874a030a50653ull},
        {14, 0xc69a50df23d751a7ull},
        {14, 0x280ac2f573974247ull},
        {11, 0xdcab0508d309b93dull},
        {11, 0x2c166db70d47b95dull},
        {11, 0x4ce4bfcdac6cc275ull},
        {11, 0xc2aacda2ccf3f615ull},
        {12, 0x9bae5aa082b379edull},
        {12, 0xd3300e88e03f450dull},
        {13, 0xb2f68b8e48628de8ull},
        {13, 0xb403eb5b24f7bf88ull},
        {14, 0x716e42123231430cull},
        {14, 0x6210c8d45717672cull},
        {11, 0x50b897c1baad664cull},
        {11, 0xbc112ded0c9b93ecull},
        {11, 0x5aa0b8dc411b1a62ull},
        {11, 0x4555731bbc19e2c2ull},
        {12, 0x6127d621a1394e54ull},
        {12, 0xffd9e7733ba1a9b4ull},
        {13, 0x3e4b0b81d76e1765ull},
        {13, 0x720e4b5147645b85ull},
        {14, 0xc06b094daea2ec8full},
        {14, 0x435f3e6ba2986befull},
        {11, 0x4e1cf7a6bc5ed8e5ull},
        {11, 0x3a0895a481d22d85ull},
    };
    // 44 cases at two levels must match the table's entries one for one, so the walk below cannot
    // read past its end.
    ASSERT_EQ(cases.size() * 2, sizeof(expected) / sizeof(expected[0]));
    size_t at = 0;
    for (const sampleCase& c : cases) {
        for (int level : {1, 2}) {
            const bytes block = fastlzCompress(level, c.data.data(), c.data.size());
            EXPECT_EQ(block.size(), expected[at].first) << c.name << " (" << c.data.size() << " bytes), level " << level;
            EXPECT_EQ(fnv1a(block), expected[at].second) << c.name << " (" << c.data.size() << " bytes), level " << level;
            ++at;
        }
    }
}

TEST(fastlzCodec, SpansAreInstructionsHoldingTheirOffsets)
{
    // A block cut at a span's start or end decodes to exactly the output
    // before that point: spans fall on instruction boundaries.
    std::mt19937 rng(3);
    std::string data;
    // A 30000-byte pool over six letters; pieces of it joined with "xyz" form input with many
    // repeats at varied distances.
    const std::string chunk = [&] {
        std::string c(30000, ' ');
        for (auto& ch : c) ch = char('a' + rng() % 6);
        return c;
    }();
    while (data.size() < 200000) data += chunk.substr(rng() % 1000, 20000 + rng() % 9000) + "xyz";
    for (int level : {1, 2}) {
        const std::vector<uint8_t> block = fastlzCompress(level, data.data(), data.size());
        std::vector<size_t> offsets{0, 1, 31, 32, 33};
        for (int k = 0; k < 40; ++k) offsets.push_back(rng() % data.size());
        offsets.push_back(data.size() - 1);
        std::sort(offsets.begin(), offsets.end());
        // fastlzFindSpans maps each output offset to the instruction that produces it, giving that
        // instruction's block byte range and output range.
        std::vector<fastlzSpan> spans(offsets.size());
        ASSERT_EQ(fastlzFindSpans(block.data(), block.size(), offsets.data(), offsets.size(), spans.data()),
                  fastlzStatus::ok);
        std::string out(data.size(), '\0');
        for (size_t k = 0; k < offsets.size(); ++k) {
            const fastlzSpan& s = spans[k];
            ASSERT_LE(s.outputStart, offsets[k]);
            ASSERT_LT(offsets[k], s.outputEnd);
            for (size_t cut : {s.blockStart, s.blockEnd}) {
                size_t written = 0;
                // Decoding a prefix of the block up to a span boundary must succeed and end
                // exactly at the span's output boundary.
                ASSERT_EQ(fastlzDecompress(block.data(), cut, &out[0], out.size(), written), fastlzStatus::ok);
                EXPECT_EQ(written, cut == s.blockStart ? s.outputStart : s.outputEnd) << "level " << level;
            }
        }
        // The last decode in the loop stopped at the final span's blockEnd, so out holds the data
        // up to that span's outputEnd.
        EXPECT_TRUE(out.compare(0, spans.back().outputEnd, data, 0, spans.back().outputEnd) == 0);
        const size_t past = data.size();
        fastlzSpan none;
        // An offset equal to the data size lies past all output and is reported as outputTooSmall.
        EXPECT_EQ(fastlzFindSpans(block.data(), block.size(), &past, 1, &none), fastlzStatus::outputTooSmall);
        const size_t backwards[2] = {500, 100};
        // Offsets must be ascending; a descending pair is refused as corruptBlock.
        EXPECT_EQ(fastlzFindSpans(block.data(), block.size(), backwards, 2, spans.data()), fastlzStatus::corruptBlock);
    }
}
