/*
 * General helpers for the animation engine: a shared pseudo-random generator with range and box
 * helpers built on it, a value that steps back and forth between two ends, and a piecewise-linear
 * point path sampled by a parameter in [0,1]. It also has number-to-text conversion, whole-file
 * reads, writes through writeFileAtomically or atomicFileWriter, checksums, string hashes, string
 * splitting and trimming, and wall-clock time. The only state shared between calls is
 * g_randomSeed, which setRandomSeed, nextRandom, randomRange and randomPointInBox all go through.
 */
#include "EngineCore/animation/engineUtil.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Starts at 1000 until setRandomSeed is called; being atomic lets concurrent nextRandom calls each
// advance it by one distinct step.
std::atomic<uint32_t> g_randomSeed{1000u};

} // namespace

// ---- Random numbers -------------------------------------------------------

void setRandomSeed(int seed)
{
    g_randomSeed.store(static_cast<uint32_t>(seed));
}

int nextRandom()
{
    // If another thread changes the seed between the load and the exchange, compare_exchange_weak
    // reloads seed and the step is recomputed, so no two callers get the same value. The result
    // takes bits 16 to 30, giving 0..32767. From the initial seed 1000, next is 216544011 and the
    // first call returns 3304.
    uint32_t seed = g_randomSeed.load(std::memory_order_relaxed);
    uint32_t next;
    do {
        next = seed * 214013u + 2531011u;
    } while (!g_randomSeed.compare_exchange_weak(seed, next, std::memory_order_relaxed));
    return static_cast<int>((next >> 16) & 0x7FFF);
}

int randomRange(int a, int b)
{
    if (a >= b) {
        return a;
    }
    // The range is half-open: a=5, b=8 gives 5 + r % 3, one of 5, 6 or 7. When a >= b, a is
    // returned.
    return a + nextRandom() % (b - a);
}

int stdRandomRange(int a, int b)
{
    if (a >= b) {
        return a;
    }
    // Uses the C library generator, so it neither reads nor advances g_randomSeed.
    return a + std::rand() % (b - a);
}

glm::vec2 randomPointInBox(const glm::vec2& farCorner, const glm::vec2& originCorner, int n)
{
    if (n <= 0) {
        return originCorner;
    }
    int r1 = nextRandom();
    int r2 = nextRandom();
    // Each axis picks one of n evenly spaced positions, so the far corner itself is never
    // returned. For example, origin (0,0), far (10,20) and n=5 give x in {0,2,4,6,8} and y in
    // {0,4,...,16}.
    float x = originCorner.x + static_cast<float>(r1 % n) * ((farCorner.x - originCorner.x) / n);
    float y = originCorner.y + static_cast<float>(r2 % n) * ((farCorner.y - originCorner.y) / n);
    return {x, y};
}

glm::vec2 gridCellPointInBox(const glm::vec2& farCorner, const glm::vec2& originCorner, int n, int cellIndex)
{
    if (n <= 0) {
        return originCorner;
    }
    // Cells are numbered row by row: with n=4, cellIndex 6 is row 1, column 2.
    int row = cellIndex / n;
    int column = cellIndex % n;
    float x = originCorner.x + column * (farCorner.x - originCorner.x) / n;
    float y = originCorner.y + row * (farCorner.y - originCorner.y) / n;
    // Clamping keeps indices past the grid on the box edge: with n=4, cellIndex 20 is row 5, and y
    // is clamped to farCorner.y.
    x = std::max(std::min(x, farCorner.x), originCorner.x);
    y = std::max(std::min(y, farCorner.y), originCorner.y);
    return {x, y};
}

// ---- singleBounceValue ------------------------------------------------------

singleBounceValue::singleBounceValue(float startIn, float endIn, float stepIn)
    : start(startIn), end(endIn), stepSize(stepIn), current(startIn)
{
}

void singleBounceValue::step()
{
    // The ends are clamped, and the direction reverses there unless holdAtEnds is set. With start
    // 0, end 1 and step 0.4, current goes 0.4, 0.8, 1 (turning back), 0.6. When start > end,
    // stepSize must be negative for forward to move toward end: start 1, end 0, step -0.4 gives
    // 0.6, 0.2, 0.
    current = forward ? current + stepSize : current - stepSize;
    if (start < end) {
        if (current > end) {
            current = end;
            if (!holdAtEnds) forward = false;
        }
        if (current < start) {
            current = start;
            if (!holdAtEnds) forward = true;
        }
    } else {
        if (current < end) {
            current = end;
            if (!holdAtEnds) forward = false;
        }
        if (current > start) {
            current = start;
            if (!holdAtEnds) forward = true;
        }
    }
}

void singleBounceValue::reset()
{
    current = start;
    forward = true;
}

void singleBounceValue::setToEnd()
{
    current = end;
    forward = false;
}

void singleBounceValue::setRange(float startIn, float endIn, float stepIn)
{
    // current and the direction are kept, so current can lie outside the new range until the next
    // step clamps it.
    start = startIn;
    end = endIn;
    stepSize = stepIn;
}

// ---- linearPointPath --------------------------------------------------------

void computeSegmentRanges(linearPointPath& path)
{
    // n points get n-1 equal parameter ranges over [0,1], and the last range is forced to end at
    // exactly 1. For example, 3 points give (0,0.5) and (0.5,1). No points give the single range
    // (0,-1), which no u can fall in; one point gives no ranges.
    path.segmentRanges.clear();
    const size_t n = path.points.size();
    if (n == 0) {
        path.segmentRanges.emplace_back(0.f, -1.f);
        return;
    }
    if (n == 1) {
        return;
    }
    const float step = 1.f / static_cast<float>(n - 1);
    float u = 0.f;
    for (size_t i = 0; i + 1 < n; ++i) {
        float next = (i + 2 == n) ? 1.f : u + step;
        path.segmentRanges.emplace_back(u, next);
        u = next;
    }
}

glm::vec3 getPathPointAt(const linearPointPath& path, float u)
{
    // The first range containing u wins, so at the shared boundary 0.5 the result is points[1].
    // With three points, u=0.25 gives t=0.5, halfway between points 0 and 1. A u outside every
    // range returns the zero vector. Ranges must be recomputed after the points change.
    for (size_t i = 0; i < path.segmentRanges.size() && i + 1 < path.points.size(); ++i) {
        const auto& r = path.segmentRanges[i];
        if (r.first <= u && u <= r.second) {
            float span = r.second - r.first;
            float t = span != 0.f ? (u - r.first) / span : 0.f;
            return (1.f - t) * path.points[i] + t * path.points[i + 1];
        }
    }
    return glm::vec3(0.f);
}

// ---- Conversion -------------------------------------------------------------

int stringToInt(const std::string& text)
{
    std::istringstream in(text);
    int value = 0;
    // Leading whitespace is skipped and parsing stops at the first non-digit, so "12abc" gives 12.
    // Text with no number, or a value overflowing int, fails extraction and gives 0, the same as
    // "0".
    if (!(in >> value)) {
        return 0;
    }
    return value;
}

std::string intToString(int value)
{
    return std::to_string(value);
}

std::string intToPaddedString(int value, int width)
{
    std::string digits = std::to_string(value);
    bool negative = value < 0;
    if (negative) {
        digits.erase(0, 1);
    }
    // The width counts the minus sign: (-7, 3) gives "-07". A longer number is never cut, so
    // (1234, 2) gives "1234".
    int fill = width - static_cast<int>(digits.size()) - (negative ? 1 : 0);
    std::string out = negative ? "-" : "";
    if (fill > 0) {
        out.append(static_cast<size_t>(fill), '0');
    }
    return out + digits;
}

std::string floatToString(float value)
{
    std::ostringstream out;
    // Default stream formatting keeps six significant digits: 1.0f gives "1" and 0.1234567f gives
    // "0.123457".
    out << value;
    return out.str();
}

std::string vectorToString(const glm::vec2& v)
{
    return "(" + floatToString(v.x) + ", " + floatToString(v.y) + ")";
}

// ---- Files and paths --------------------------------------------------------

bool regularFileSize(const std::string& path, uint64_t& size)
{
    struct stat st;
    // Missing paths, directories and other non-regular files give false, and size is only written
    // on success.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    size = static_cast<uint64_t>(st.st_size);
    return true;
}

bool fileExists(const std::string& path)
{
    struct stat st;
    // True only for an existing non-directory that can also be opened for reading.
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    return in.good();
}

std::string readFileToString(const std::string& path)
{
    if (!fileExists(path)) {
        // A missing file and an empty file both give an empty string.
        return std::string();
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool writeStringToFile(const std::string& path, const std::string& text)
{
    return writeFileAtomically(path, text);
}

std::unique_ptr<char[]> readFileBytes(const std::string& path, size_t& size)
{
    size = 0;
    if (!fileExists(path)) {
        return nullptr;
    }
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::streamoff end = in.tellg();
    if (!in || end < 0) {
        return nullptr;
    }
    // One extra zero byte is allocated past the data so the buffer can be read as C text; size
    // excludes it. An empty file gives a non-null one-byte buffer with size 0.
    std::unique_ptr<char[]> bytes(new char[static_cast<size_t>(end) + 1]);
    in.seekg(0);
    in.read(bytes.get(), end);
    if (in.gcount() != end) {
        return nullptr;
    }
    bytes[static_cast<size_t>(end)] = 0;
    size = static_cast<size_t>(end);
    return bytes;
}

std::vector<unsigned char> readFileToByteVector(const std::string& path)
{
    size_t size = 0;
    auto bytes = readFileBytes(path, size);
    if (!bytes) {
        return {};
    }
    return std::vector<unsigned char>(bytes.get(), bytes.get() + size);
}

bool writeBytesToFile(const std::vector<unsigned char>& bytes, const std::string& path)
{
    return writeFileAtomically(path, bytes.data(), bytes.size());
}

bool fileCopy(const std::string& source, const std::string& destination)
{
    // Copying a path onto itself returns true without reading or writing anything.
    if (source == destination) {
        return true;
    }
    int in = ::open(source.c_str(), O_RDONLY);
    struct stat st;
    if (in < 0 || ::fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
        if (in >= 0) {
            ::close(in);
        }
        std::cout << "fileCopy() - ERROR! Could not read " << source << std::endl;
        return false;
    }
    atomicFileWriter out(destination);
    bool ok = out.isOpen();
    char buf[1 << 16];
    while (ok) {
        ssize_t n = ::read(in, buf, sizeof(buf));
        // An interrupted read is retried; 0 means end of file, and any other negative result fails
        // the copy.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = out.write(buf, static_cast<size_t>(n));
    }
    ::close(in);
    // commit is only attempted when every read and write succeeded.
    if (!ok || !out.commit()) {
        std::cout << "fileCopy() - ERROR! Could not copy " << source << " to " << destination << std::endl;
        return false;
    }
    std::cout << "fileCopy() - Copied " << source << " to " << destination << std::endl;
    return true;
}

std::string getFileNameFromPath(const std::string& path)
{
    size_t pos = path.find_last_of("/\\");
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

std::string getFileExtension(const std::string& path)
{
    size_t dot = path.find_last_of('.');
    size_t sep = path.find_last_of("/\\");
    // A dot before the last separator belongs to a directory name: "dir.v2/file" gives "", while
    // "a/b.tar.gz" gives "gz".
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) {
        return std::string();
    }
    return path.substr(dot + 1);
}

std::string removeFileExtension(const std::string& path)
{
    size_t dot = path.find_last_of('.');
    size_t sep = path.find_last_of("/\\");
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) {
        return path;
    }
    return path.substr(0, dot);
}

std::string getPathSeparator()
{
    return "/";
}

// ---- Checksums and hashes ---------------------------------------------------

uint32_t crc32Buffer(const void* bytes, size_t length)
{
    // The lookup table is built once, on the first call with data. Zero length or null bytes give
    // 0.
    if (length == 0 || bytes == nullptr) {
        return 0;
    }
    static const auto table = [] {
        std::vector<uint32_t> t(256);
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            t[i] = c;
        }
        return t;
    }();
    const auto* p = static_cast<const unsigned char*>(bytes);
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) {
        crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    }
    return crc ^ 0xFFFFFFFFu;
}

uint32_t crc32File(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened, or is empty, gives 0.
    if (!in) {
        return 0;
    }
    std::vector<char> buf(1048576);
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    return crc32Buffer(buf.data(), static_cast<size_t>(in.gcount()));
}

unsigned int hashStringELF(const char* text)
{
    unsigned int h = 0;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); c && *c; ++c) {
        // Each byte shifts in four bits. The top nibble is folded into bits 4 to 7 and then
        // cleared, so the result always fits in 28 bits. Null text gives 0.
        h = (h << 4) + *c;
        unsigned int g = h & 0xF0000000u;
        if (g != 0) {
            h ^= g >> 24;
        }
        h &= ~g;
    }
    return h;
}

unsigned int hashStringXor(const char* text)
{
    unsigned int h = 0;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); c && *c; ++c) {
        // The result is below 256 and does not depend on character order: "ab" and "ba" hash
        // alike.
        h ^= *c;
    }
    return h;
}

uint64_t hashString65599(const char* text)
{
    uint64_t h = 0;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); c && *c; ++c) {
        // The multiplication wraps modulo 2^64.
        h = h * 65599u + *c;
    }
    return h;
}

// ---- Strings and time -------------------------------------------------------

std::vector<std::string> splitString(const std::string& text, const std::string& delimiters)
{
    std::vector<std::string> tokens;
    // Runs of delimiters count as one, and leading or trailing delimiters yield no empty tokens:
    // "a,,b," split on "," gives ["a","b"]. Empty text gives no tokens, and empty delimiters give
    // the whole text as one token.
    size_t pos = text.find_first_not_of(delimiters);
    while (pos != std::string::npos) {
        size_t end = text.find_first_of(delimiters, pos);
        tokens.push_back(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        pos = end == std::string::npos ? end : text.find_first_not_of(delimiters, end);
    }
    return tokens;
}

std::string trimString(std::string& text)
{
    static const char* ws = " \t\n\v\f\r";
    size_t last = text.find_last_not_of(ws);
    // Changes the argument in place and also returns a copy; whitespace-only text becomes empty.
    text.erase(last == std::string::npos ? 0 : last + 1);
    size_t first = text.find_first_not_of(ws);
    text.erase(0, first == std::string::npos ? text.size() : first);
    return text;
}

std::string makeUniqueName(const std::string& base, const std::vector<std::string>& names)
{
    // A number is always appended, even when base itself is free: base "node" with names node0 and
    // node1 gives "node2".
    for (int n = 0;; ++n) {
        std::string candidate = base + intToString(n);
        bool taken = false;
        for (const auto& name : names) {
            if (name == candidate) {
                taken = true;
                break;
            }
        }
        if (!taken) {
            return candidate;
        }
    }
}

bool containsNoCase(const std::string& text, const std::string& part)
{
    // Empty text gives false even for an empty part; non-empty text contains an empty part.
    if (text.empty()) {
        return false;
    }
    std::string a = text;
    std::string b = part;
    toUpperCaseInPlace(a);
    toUpperCaseInPlace(b);
    return a.find(b) != std::string::npos;
}

void toUpperCaseInPlace(std::string& text)
{
    for (auto& c : text) {
        // The cast to unsigned char keeps negative char values out of toupper, which is undefined
        // for them.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
}

int64_t currentTimeMillis()
{
    using namespace std::chrono;
    // Wall-clock time, so it can jump when the system clock is adjusted.
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}
