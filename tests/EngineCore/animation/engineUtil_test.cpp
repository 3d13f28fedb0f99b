/*
 * Checks the engine utility helpers: a seeded pseudo-random sequence shared by every caller and
 * the range and point draws built on it, bounce values, linear point paths measured from 0 to 1,
 * number and path string conversions, file reading, copying and atomic writing, CRC-32 and string
 * hashes, and small string helpers. The random tests reseed before drawing because the generator's
 * state is global, so draws in one test move the sequence for the next.
 */
#include "EngineCore/animation/engineUtil.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>
#include <unordered_set>

using vxtest::StdoutCapture;
using vxtest::TempDir;

TEST(engineRandom, SeedThousandGivesKnownSequence)
{
    // Seed 1000 must yield 3304, 8221, 26849; the range and point tests below rely on these draws.
    setRandomSeed(1000);
    EXPECT_EQ(nextRandom(), 3304);
    EXPECT_EQ(nextRandom(), 8221);
    EXPECT_EQ(nextRandom(), 26849);
}

TEST(engineRandom, EmptyOrReversedRangeReturnsLowerAndDoesNotDraw)
{
    setRandomSeed(1000);
    // Equal bounds, and a lower bound above the upper, return the first argument without drawing,
    // which the next draw still being 3304 confirms.
    EXPECT_EQ(randomRange(5, 5), 5);
    EXPECT_EQ(randomRange(7, 3), 7);
    EXPECT_EQ(stdRandomRange(4, 4), 4);
    EXPECT_EQ(nextRandom(), 3304) << "the seed must not have moved";
    for (int i = 0; i < 1000; ++i) {
        // Otherwise the result lies in [lower, upper), the upper bound excluded.
        int r = randomRange(-3, 4);
        EXPECT_GE(r, -3);
        EXPECT_LT(r, 4);
    }
}

TEST(engineRandom, PointInBoxUsesTwoDrawsAndAvoidsFarEdges)
{
    setRandomSeed(1000);
    // A 10 by 20 box at the origin with 4 steps per axis; draw 0 puts x at 0 and draw 1 puts y at
    // 5, one quarter of 20.
    glm::vec2 p = randomPointInBox({10.f, 20.f}, {0.f, 0.f}, 4);
    // 3304 % 4 = 0, 8221 % 4 = 1
    EXPECT_FLOAT_EQ(p.x, 0.f);
    EXPECT_FLOAT_EQ(p.y, 5.f);
    // Exactly two draws were used, so the third value of the sequence comes next.
    EXPECT_EQ(nextRandom(), 26849);
    for (int i = 0; i < 500; ++i) {
        // With 5 steps on a unit box no coordinate reaches the far edge at 1.
        glm::vec2 q = randomPointInBox({1.f, 1.f}, {0.f, 0.f}, 5);
        EXPECT_LT(q.x, 1.f);
        EXPECT_LT(q.y, 1.f);
    }
}

TEST(engineRandom, ConcurrentDrawsShareOutOneSequence)
{
    // Threads together draw exactly the single-threaded sequence, each number once.
    setRandomSeed(77);
    std::vector<int> expected;
    // Reference: 4000 single-threaded draws from seed 77.
    for (int i = 0; i < 4000; ++i) expected.push_back(nextRandom());
    setRandomSeed(77);
    std::vector<std::vector<int>> got(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&got, t] {
            for (int i = 0; i < 1000; ++i) got[t].push_back(nextRandom());
        });
    }
    for (auto& th : threads) th.join();
    std::multiset<int> all;
    for (auto& g : got) all.insert(g.begin(), g.end());
    // Thread interleaving varies, so draws are compared as a multiset; equality means no value was
    // lost or repeated under contention.
    EXPECT_EQ(all, std::multiset<int>(expected.begin(), expected.end()));
}

TEST(singleBounceValue, TurnsOnlyAfterOvershootingABound)
{
    // From 0 to 1 by 0.25 the value reaches 1, the step that would overshoot holds at 1 and turns,
    // and 0.75 follows.
    singleBounceValue v(0.f, 1.f, 0.25f);
    const float expected[] = {0.25f, 0.5f, 0.75f, 1.f, 1.f, 0.75f};
    for (float e : expected) {
        v.step();
        EXPECT_FLOAT_EQ(v.getValue(), e);
    }
    // With holdAtEnds, forward steps at the bound leave the value at 1.
    v.holdAtEnds = true;
    v.setToEnd();
    v.forward = true;
    v.step();
    v.step();
    EXPECT_FLOAT_EQ(v.getValue(), 1.f) << "held at the bound";
    // reset returns to the start value and the forward direction.
    v.reset();
    EXPECT_FLOAT_EQ(v.getValue(), 0.f);
    EXPECT_TRUE(v.forward);
}

TEST(singleBounceValue, DownwardRangeNeedsNegativeStep)
{
    // A downward range needs a negative step; after reaching 0 the next step stays at 0 with
    // forward false, and then the value climbs back to 0.5.
    singleBounceValue v(1.f, 0.f, -0.5f);
    v.step();
    EXPECT_FLOAT_EQ(v.getValue(), 0.5f);
    v.step();
    EXPECT_FLOAT_EQ(v.getValue(), 0.f);
    v.step();
    EXPECT_FLOAT_EQ(v.getValue(), 0.f);
    EXPECT_FALSE(v.forward);
    v.step();
    EXPECT_FLOAT_EQ(v.getValue(), 0.5f);
}

TEST(linearPointPath, RangesAndPoints)
{
    linearPointPath path;
    // An empty path still gets one range and maps to the origin.
    computeSegmentRanges(path);
    ASSERT_EQ(path.segmentRanges.size(), 1u);
    EXPECT_EQ(getPathPointAt(path, 0.f), glm::vec3(0.f));

    // Segment lengths 1, 2 and 1 give ranges ending at 0.25, 0.75 and 1, so 0.5 is the middle of
    // the second segment, (1, 1, 0).
    path.points = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, 0}};
    computeSegmentRanges(path);
    ASSERT_EQ(path.segmentRanges.size(), 3u);
    EXPECT_EQ(path.segmentRanges.back().second, 1.f);
    glm::vec3 mid = getPathPointAt(path, 0.5f);
    EXPECT_NEAR(mid.x, 1.f, 1e-5);
    EXPECT_NEAR(mid.y, 1.f, 1e-5);
    // Positions beyond 1 give the zero vector.
    EXPECT_EQ(getPathPointAt(path, 1.5f), glm::vec3(0.f));
    // At a shared bound the earlier segment wins (t = 1 on segment 0).
    glm::vec3 b = getPathPointAt(path, path.segmentRanges[0].second);
    EXPECT_NEAR(b.x, 1.f, 1e-5);

    // A single point forms no segment and so no ranges.
    path.points.resize(1);
    computeSegmentRanges(path);
    EXPECT_TRUE(path.segmentRanges.empty());
}

TEST(engineConversion, TableOfCases)
{
    // Leading spaces are skipped and parsing stops at the first non-digit; no digits gives 0.
    EXPECT_EQ(stringToInt("  42abc"), 42);
    EXPECT_EQ(stringToInt("abc"), 0);
    EXPECT_EQ(stringToInt("-17"), -17);
    EXPECT_EQ(intToString(-12), "-12");
    struct Pad { int v, w; const char* s; };
    // The minus sign counts toward the width, and a number wider than the width is not cut.
    for (auto c : {Pad{7, 3, "007"}, Pad{1234, 2, "1234"}, Pad{-5, 4, "-005"}, Pad{-5, 1, "-5"}, Pad{0, 2, "00"}}) {
        EXPECT_EQ(intToPaddedString(c.v, c.w), c.s) << c.v << " width " << c.w;
    }
    // Floats print in the shortest default form, switching to exponent notation at a million.
    EXPECT_EQ(floatToString(1000000.f), "1e+06");
    EXPECT_EQ(floatToString(0.5f), "0.5");
    EXPECT_EQ(vectorToString({1.5f, -2.f}), "(1.5, -2)");
}

TEST(enginePaths, TableOfCases)
{
    struct Case { const char* path; const char* name; const char* ext; const char* noExt; };
    // Both backslash and slash separate folders; the extension is what follows the last dot of the
    // file name only, so a dot in a folder name is ignored and a trailing dot gives an empty
    // extension but is still removed.
    const Case cases[] = {
        {"a\\b/c.png", "c.png", "png", "a\\b/c"},
        {"a\\b", "b", "", "a\\b"},
        {"dir.old/file", "file", "", "dir.old/file"},
        {"file.", "file.", "", "file"},
        {"x/y/archive.tar.gz", "archive.tar.gz", "gz", "x/y/archive.tar"},
        {"plain", "plain", "", "plain"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(getFileNameFromPath(c.path), c.name) << c.path;
        EXPECT_EQ(getFileExtension(c.path), c.ext) << c.path;
        EXPECT_EQ(removeFileExtension(c.path), c.noExt) << c.path;
    }
    EXPECT_EQ(getPathSeparator(), "/");
}

TEST(engineFiles, WriteReadRoundTripAndMissingFiles)
{
    TempDir dir;
    const std::string f = dir.file("a.txt");
    // A missing file reads as empty: empty string, CRC 0, null buffer with size reset from 99 to
    // 0.
    EXPECT_FALSE(fileExists(f));
    EXPECT_EQ(readFileToString(f), "");
    EXPECT_EQ(crc32File(f), 0u);
    size_t size = 99;
    EXPECT_EQ(readFileBytes(f, size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(fileExists(dir.path())) << "a folder is not a file";

    ASSERT_TRUE(writeStringToFile(f, "hello\nworld"));
    EXPECT_TRUE(fileExists(f));
    EXPECT_EQ(readFileToString(f), "hello\nworld");
    auto bytes = readFileBytes(f, size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(bytes.get(), size), "hello\nworld");
    std::vector<unsigned char> bin = {0, 1, 2, 255, 0};
    ASSERT_TRUE(writeBytesToFile(bin, dir.file("b.bin")));
    EXPECT_EQ(readFileToByteVector(dir.file("b.bin")), bin);
    // The file CRC equals the CRC of its 11 bytes.
    EXPECT_EQ(crc32File(f), crc32Buffer("hello\nworld", 11));
}

TEST(engineFiles, AtomicWriteLeavesTargetIntactOnFailure)
{
    TempDir dir;
    const std::string f = dir.file("doc.qdf");
    ASSERT_TRUE(writeFileAtomically(f, std::string("original")));
    // A folder that does not exist cannot take the temporary file.
    EXPECT_FALSE(writeFileAtomically(dir.file("missing/doc.qdf"), std::string("x")));
    // A read-only folder refuses the temporary file; the old file stays whole.
    if (geteuid() != 0) {
        chmod(dir.path().c_str(), 0500);
        EXPECT_FALSE(writeFileAtomically(f, std::string("new")));
        chmod(dir.path().c_str(), 0700);
        EXPECT_EQ(readFileToString(f), "original");
    }
    ASSERT_TRUE(writeFileAtomically(f, std::string("replaced")));
    EXPECT_EQ(readFileToString(f), "replaced");
    // No temporary files are left behind.
    int entries = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) { (void)e; ++entries; }
    // Only doc.qdf is left in the folder.
    EXPECT_EQ(entries, 1);
}

TEST(engineFiles, AtomicWriteKeepsTheReplacedFilesModeAndNewFilesFollowTheUmask)
{
    TempDir dir;
    const std::string f = dir.file("doc.qdf");
    auto modeOf = [](const std::string& path) {
        struct stat st;
        return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0u;
    };
    // Under umask 027 a new file gets 0666 without group-write and all other bits, 0640.
    const mode_t oldMask = umask(027);
    ASSERT_TRUE(writeFileAtomically(f, std::string("new")));
    EXPECT_EQ(modeOf(f), 0640u);
    umask(oldMask);
    // A replaced file keeps its previous mode, whatever it was.
    for (mode_t mode : {0600u, 0755u, 0664u}) {
        chmod(f.c_str(), mode);
        ASSERT_TRUE(writeFileAtomically(f, std::string("again")));
        EXPECT_EQ(modeOf(f), unsigned(mode));
    }
}

TEST(engineFiles, CopyReportsFailureAndKeepsDestination)
{
    TempDir dir;
    const std::string dst = dir.file("dst.wav");
    ASSERT_TRUE(writeStringToFile(dst, "keep me"));
    {
        StdoutCapture out;
        // A missing source fails without the Copied line and the destination keeps its content.
        EXPECT_FALSE(fileCopy(dir.file("nope.wav"), dst));
        EXPECT_EQ(out.text().find("Copied"), std::string::npos);
    }
    EXPECT_EQ(readFileToString(dst), "keep me");

    // The source holds a NUL byte, so all seven bytes must arrive intact.
    ASSERT_TRUE(writeStringToFile(dir.file("src.wav"), std::string("abc\0def", 7)));
    StdoutCapture out;
    EXPECT_TRUE(fileCopy(dir.file("src.wav"), dst));
    EXPECT_NE(out.text().find("fileCopy() - Copied " + dir.file("src.wav") + " to " + dst), std::string::npos);
    EXPECT_EQ(readFileToString(dst), std::string("abc\0def", 7));
    EXPECT_TRUE(fileCopy(dst, dst)) << "same path: nothing to do";
}

TEST(engineChecksums, Crc32MatchesStandardAndZlib)
{
    // 0xCBF43926 is the standard CRC-32 check value for these nine digits; an empty buffer gives
    // 0.
    EXPECT_EQ(crc32Buffer("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(crc32Buffer("", 0), 0u);
    setRandomSeed(5);
    std::vector<unsigned char> data(100000);
    for (auto& b : data) b = static_cast<unsigned char>(nextRandom() & 0xFF);
    // Lengths 1, 7, 4096 and all 100000 bytes must agree with zlib's crc32 started from 0.
    for (size_t len : {size_t(1), size_t(7), size_t(4096), data.size()}) {
        EXPECT_EQ(crc32Buffer(data.data(), len), static_cast<uint32_t>(crc32(0L, data.data(), static_cast<uInt>(len))))
            << len;
    }
}

TEST(engineChecksums, StringHashes)
{
    // The 65599 hash multiplies the running value by 65599 and adds each byte, 97 * 65599 + 98 for
    // "ab".
    EXPECT_EQ(hashStringXor("ab"), static_cast<unsigned>('a' ^ 'b'));
    EXPECT_EQ(hashString65599(""), 0u);
    EXPECT_EQ(hashString65599("ab"), uint64_t('a') * 65599u + 'b');
    // Reference values of the PJW/ELF hash.
    EXPECT_EQ(hashStringELF(""), 0u);
    EXPECT_EQ(hashStringELF("a"), 97u);
    // Each byte is added after shifting the hash left by four: 97 * 16 + 98 = 1650.
    EXPECT_EQ(hashStringELF("ab"), 97u * 16 + 98);
    // Long strings fold the top nibble back in and keep it clear.
    EXPECT_EQ(hashStringELF("abcdefghijklmnopqrstuvwxyz") & 0xF0000000u, 0u);
}

TEST(engineStrings, SplitTrimUniqueContains)
{
    // The delimiter string is a set of single characters, and empty pieces are dropped.
    EXPECT_EQ(splitString(",a,,b,", ","), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(splitString("x y;z", " ;"), (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_TRUE(splitString(",,,", ",").empty());
    std::string t = " \t pad me \r\n";
    // trimString trims its argument in place and returns it; all-blank text becomes empty.
    EXPECT_EQ(trimString(t), "pad me");
    EXPECT_EQ(t, "pad me");
    std::string blank = " \n ";
    EXPECT_EQ(trimString(blank), "");
    // The lowest free number after the prefix is chosen, so the gap at 0 is used before 2.
    EXPECT_EQ(makeUniqueName("pose_", {"pose_0", "pose_1"}), "pose_2");
    EXPECT_EQ(makeUniqueName("pose_", {"pose_1"}), "pose_0");
    // An empty text contains nothing, not even an empty needle, while any non-empty text contains
    // the empty needle; case is ignored.
    EXPECT_FALSE(containsNoCase("", ""));
    EXPECT_TRUE(containsNoCase("abc", ""));
    EXPECT_TRUE(containsNoCase("Hello World", "WORLD"));
    EXPECT_FALSE(containsNoCase("Hello", "xyz"));
    std::string u = "mixed Case1";
    toUpperCaseInPlace(u);
    EXPECT_EQ(u, "MIXED CASE1");
    EXPECT_GT(currentTimeMillis(), 1700000000000LL);
}
