#pragma once
// Helpers the whole engine shares: the engine's random generator, a bouncing
// value, number/text conversion, whole-file I/O, paths, CRC-32, string hashes
// and string functions.

#include "platform/fileio/atomicFile.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// ---- Random numbers -------------------------------------------------------
// One process-wide linear congruential generator (seed starts at 1000):
// seed = seed * 214013 + 2531011, result (seed >> 16) & 0x7fff. Safe to draw
// from several threads: each draw advances the seed atomically, so the
// sequence is the same as single-threaded use, only shared out.
void setRandomSeed(int seed);
int nextRandom();
// a when a >= b, else a + nextRandom() % (b - a)
int randomRange(int a, int b);
// the same on the C library's rand()
int stdRandomRange(int a, int b);
glm::vec2 randomPointInBox(const glm::vec2& farCorner, const glm::vec2& originCorner, int n);
glm::vec2 gridCellPointInBox(const glm::vec2& farCorner, const glm::vec2& originCorner, int n, int cellIndex);

// A value that moves between two bounds by a fixed step and turns at each bound.
class singleBounceValue {
public:
    singleBounceValue(float startIn, float endIn, float stepIn);
    virtual ~singleBounceValue() = default;

    void step();
    void reset();
    void setToEnd();
    float getValue() const { return current; }
    void setRange(float startIn, float endIn, float stepIn);

    float start;
    float end;
    float stepSize;
    float current;
    bool forward = true;
    // set: the value stops at a bound instead of turning back
    bool holdAtEnds = false;
};

// A piecewise-linear path over [0, 1]; one range per segment.
struct linearPointPath {
    std::vector<glm::vec3> points;
    std::vector<std::pair<float, float>> segmentRanges;
};
void computeSegmentRanges(linearPointPath& path);
glm::vec3 getPathPointAt(const linearPointPath& path, float u);

// ---- Conversion -------------------------------------------------------------
int stringToInt(const std::string& text);
std::string intToString(int value);
// Zero-filled to at least width characters; the fill goes after a minus sign
// ("-005" for -5 in width 4), so the text still reads as the number.
std::string intToPaddedString(int value, int width);
std::string floatToString(float value);
std::string vectorToString(const glm::vec2& v);

// ---- Files and paths --------------------------------------------------------
bool fileExists(const std::string& path);
// The size of a regular file in bytes; false for anything else (missing, a
// folder, a device that never ends), whose length cannot be checked.
bool regularFileSize(const std::string& path, uint64_t& size);
std::string readFileToString(const std::string& path);
// Writes the whole text through writeFileAtomically; false when it failed.
bool writeStringToFile(const std::string& path, const std::string& text);
// The whole file; size receives its length. Null (size 0) when it cannot be read.
std::unique_ptr<char[]> readFileBytes(const std::string& path, size_t& size);
std::vector<unsigned char> readFileToByteVector(const std::string& path);
bool writeBytesToFile(const std::vector<unsigned char>& bytes, const std::string& path);
// Copies source over destination through a temporary file in the destination's
// folder; the destination is untouched when the source cannot be read or the
// copy fails. Prints "fileCopy() - Copied <src> to <dst>" on success.
bool fileCopy(const std::string& source, const std::string& destination);
std::string getFileNameFromPath(const std::string& path);
// Extension of the last path component only ("dir.old/file" has none).
std::string getFileExtension(const std::string& path);
std::string removeFileExtension(const std::string& path);
std::string getPathSeparator();

// Every project and export file is written through writeFileAtomically
// (platform/fileio/atomicFile.h): temporary file beside the target, then rename.

// ---- Checksums and hashes ---------------------------------------------------
uint32_t crc32Buffer(const void* bytes, size_t length);
uint32_t crc32File(const std::string& path);
unsigned int hashStringELF(const char* text);
unsigned int hashStringXor(const char* text);
uint64_t hashString65599(const char* text);

// ---- Strings and time -------------------------------------------------------
std::vector<std::string> splitString(const std::string& text, const std::string& delimiters);
std::string trimString(std::string& text);
std::string makeUniqueName(const std::string& base, const std::vector<std::string>& names);
bool containsNoCase(const std::string& text, const std::string& part);
void toUpperCaseInPlace(std::string& text);
int64_t currentTimeMillis();
