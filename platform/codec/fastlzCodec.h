#pragma once
// Our own codec of the FastLZ block format, levels 1 and 2. Blocks written here
// decode with any other FastLZ implementation and the other way round.
//
// Block format (one block, no header of its own):
// - The top 3 bits of the first byte hold the level minus one (0 = level 1,
//   1 = level 2); the first instruction is always a literal run, so its own
//   opcode lives in the low 5 bits of that byte.
// - Literal run: 000nnnnn, then n + 1 bytes copied as they are (1..32).
// - Match: LLLhhhhh with L = 1..7, then
//     level 1: L = 7 adds one length byte; length = L + 2 (+ that byte);
//     level 2: L = 7 adds length bytes while they read 255, summed;
//   then one byte d; the distance back from the output end is (h << 8) + d + 1.
//   Level 1 reaches 8192 bytes back. Level 2 reaches 8191 with this form; h = 31
//   with d = 255 means a far match: two more bytes, big-endian, give
//   distance - 8192, so far matches reach 73727 bytes back.
//   A match may overlap its own output (distance < length repeats a pattern).

#include <cstddef>
#include <cstdint>
#include <vector>

enum class fastlzStatus {
    ok,
    // the block is malformed: a bad level, an instruction cut short, or a match
    // reaching before the start of the output
    corruptBlock,
    // the block decodes to more bytes than the output buffer holds
    outputTooSmall,
};

// Largest block fastlzCompress writes for length input bytes (incompressible
// data costs one opcode per 32 literals).
size_t fastlzMaxCompressedSize(size_t length);

// Largest output a block of compressedLength bytes can decode to: a level-2
// match grows by 255 bytes for each 255 length byte, and no instruction gives
// more than 255 output bytes per byte it occupies.
size_t fastlzMaxDecompressedSize(size_t compressedLength);
constexpr size_t fastlzMaxRatio = 255;

// Compresses length bytes into one block of the given level (1 or 2). False for
// another level or when capacity is below fastlzMaxCompressedSize(length).
// An empty input gives an empty block (written 0).
bool fastlzCompress(int level, const void* input, size_t length, void* output, size_t capacity,
                    size_t& written);
// The same into a new buffer; empty for an empty input or a bad level.
std::vector<uint8_t> fastlzCompress(int level, const void* input, size_t length);

// Decodes one block. Never reads past input + length, never writes past
// output + capacity. written receives the decoded length (also on failure: the
// bytes decoded before the fault). An empty block decodes to nothing.
fastlzStatus fastlzDecompress(const void* input, size_t length, void* output, size_t capacity,
                              size_t& written);

// 1 or 2 from the first byte's marker; 0 for an empty block or another marker.
int fastlzBlockLevel(const void* input, size_t length);

// Farthest a level-2 match reaches back.
constexpr size_t fastlzLevel2MaxDistance = 65535 + 8192;

// The instruction of a block that writes a given output byte: where it
// starts and ends in the block and in the output. A block cut at
// instruction starts keeps its pieces valid as long as no later instruction
// reaches back across a cut (level 2 reaches at most 73727 bytes back).
struct fastlzSpan {
    size_t blockStart = 0;
    size_t outputStart = 0;
    size_t blockEnd = 0;
    size_t outputEnd = 0;
};

// Walks the block's instructions without decoding them and fills spans[k]
// with the instruction writing output byte offsets[k] (ascending).
// outputTooSmall when an offset lies past the block's output, corruptBlock
// for a malformed block or offsets out of order.
fastlzStatus fastlzFindSpans(const void* input, size_t length, const size_t* offsets, size_t count,
                             fastlzSpan* spans);
