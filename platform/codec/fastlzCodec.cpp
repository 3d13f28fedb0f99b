#include "platform/codec/fastlzCodec.h"

#include <cstring>

namespace {

constexpr size_t maxLiteralRun = 32;
constexpr size_t minMatch = 3;
// level 1: one length byte after L = 7, so 7 + 2 + 255
constexpr size_t maxLevel1Match = 264;
constexpr size_t level1MaxDistance = 8192;
// level 2: distances up to 8191 in the near form; the far form adds 8192 to a
// 16-bit field
constexpr size_t level2NearDistance = 8191;
constexpr size_t level2FarBase = 8192;
constexpr size_t level2MaxDistance = fastlzLevel2MaxDistance;
static_assert(level2MaxDistance == 65535 + level2FarBase, "far matches add 8192 to a 16-bit field");

constexpr int hashLog = 14;
constexpr uint32_t hashSize = 1u << hashLog;

inline uint32_t read24(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
}

inline uint32_t hash24(uint32_t v)
{
    return (v * 2654435769u) >> (32 - hashLog);
}

inline uint64_t load64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline uint32_t load32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Bytes a[n..) and b[n..) have in common, counting on from n, up to limit:
// eight bytes per step, then the first differing byte of the last word.
// Reads a and b up to limit only.
inline size_t extendMatch(const uint8_t* a, const uint8_t* b, size_t n, size_t limit)
{
    while (n + 8 <= limit) {
        const uint64_t diff = load64(a + n) ^ load64(b + n);
        if (diff != 0) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
            return n + size_t(__builtin_clzll(diff) >> 3);
#else
            return n + size_t(__builtin_ctzll(diff) >> 3);
#endif
        }
        n += 8;
    }
    while (n < limit && a[n] == b[n]) {
        ++n;
    }
    return n;
}

// The rest of a match instruction whose first byte ctrl (>= 32) was read:
// its length and distance, ip moved past it. False when the block ends
// inside it.
inline bool readMatch(const uint8_t* in, size_t length, int level, uint32_t ctrl, size_t& ip, size_t& matchLength,
                      size_t& distance)
{
    matchLength = (ctrl >> 5) + 2;
    distance = (size_t(ctrl & 31) << 8) + 1;
    if (matchLength == 9) {
        if (level == 1) {
            if (ip >= length) {
                return false;
            }
            matchLength += in[ip++];
        } else {
            uint8_t code;
            do {
                if (ip >= length) {
                    return false;
                }
                code = in[ip++];
                matchLength += code;
            } while (code == 255);
        }
    }
    if (ip >= length) {
        return false;
    }
    const uint8_t low = in[ip++];
    distance += low;
    if (level == 2 && low == 255 && (ctrl & 31) == 31) {
        if (length - ip < 2) {
            return false;
        }
        distance = ((size_t(in[ip]) << 8) | in[ip + 1]) + level2FarBase;
        ip += 2;
    }
    return true;
}

uint8_t* emitLiterals(const uint8_t* src, size_t count, uint8_t* op)
{
    while (count > 0) {
        size_t run = count < maxLiteralRun ? count : maxLiteralRun;
        *op++ = uint8_t(run - 1);
        std::memcpy(op, src, run);
        op += run;
        src += run;
        count -= run;
    }
    return op;
}

// length >= 3, 1 <= distance <= level1MaxDistance
uint8_t* emitLevel1Match(size_t length, size_t distance, uint8_t* op)
{
    const size_t d = distance - 1;
    // Split overlong matches into pieces of 262 so that the rest is never
    // shorter than the 3-byte minimum.
    while (length > maxLevel1Match) {
        *op++ = uint8_t((7 << 5) + (d >> 8));
        *op++ = uint8_t(262 - 9);
        *op++ = uint8_t(d & 255);
        length -= 262;
    }
    const size_t l = length - 2;
    if (l < 7) {
        *op++ = uint8_t((l << 5) + (d >> 8));
    } else {
        *op++ = uint8_t((7 << 5) + (d >> 8));
        *op++ = uint8_t(l - 7);
    }
    *op++ = uint8_t(d & 255);
    return op;
}

// length >= 3, 1 <= distance <= level2MaxDistance
uint8_t* emitLevel2Match(size_t length, size_t distance, uint8_t* op)
{
    const size_t l = length - 2;
    const bool far = distance > level2NearDistance;
    const size_t d = far ? 31 * 256 + 255 : distance - 1;
    if (l < 7) {
        *op++ = uint8_t((l << 5) + (d >> 8));
    } else {
        *op++ = uint8_t((7 << 5) + (d >> 8));
        size_t rest = l - 7;
        for (; rest >= 255; rest -= 255) {
            *op++ = 255;
        }
        *op++ = uint8_t(rest);
    }
    *op++ = uint8_t(d & 255);
    if (far) {
        const size_t f = distance - level2FarBase;
        *op++ = uint8_t(f >> 8);
        *op++ = uint8_t(f & 255);
    }
    return op;
}

// Writes the block of in[0..length) at op (level marker not yet set); returns
// its end. Every position from 2 up to length - 13 is hashed and tried in turn,
// except those inside a match.
template <int level>
uint8_t* compressBlock(const uint8_t* in, size_t length, uint8_t* op)
{
    // Matches are only searched while 13 bytes remain, so the tail is literal
    // and every read below (8 bytes at a position before length - 13, match
    // extension up to length - 4) stays inside the input.
    if (length <= 13) {
        return emitLiterals(in, length, op);
    }
    const size_t matchBound = length - 4;
    const size_t searchLimit = length - 13;
    const size_t maxDistance = level == 1 ? level1MaxDistance - 1 : level2MaxDistance - 2;
    std::vector<uint32_t> table(hashSize, 0);

    size_t anchor = 0;
    // the first instruction must be a literal run: it carries the level marker
    size_t ip = 2;
    while (ip < searchLimit) {
        // One load serves the next six positions' 3-byte sequences.
        uint64_t window = load64(in + ip);
        size_t ref = 0;
        size_t distance = 0;
        bool found = false;
        for (int step = 0; step < 6 && ip < searchLimit; ++step, ++ip, window >>= 8) {
            const uint32_t seq = uint32_t(window) & 0xFFFFFFu;
            const uint32_t h = hash24(seq);
            ref = table[h];
            table[h] = uint32_t(ip);
            distance = ip - ref;
            // Both tests without a branch between them: on incompressible
            // data the distance test alone goes either way at random.
            const bool inReach = distance - 1 < maxDistance;
            const bool same = (load32(in + ref) & 0xFFFFFFu) == seq;
            if (!(inReach & same)) {
                continue;
            }
            // a far match costs 4 bytes or more, so it must cover at least 5
            if (level == 2 && distance > level2NearDistance &&
                (in[ref + 3] != in[ip + 3] || in[ref + 4] != in[ip + 4])) {
                continue;
            }
            found = true;
            break;
        }
        if (!found) {
            continue;
        }
        const size_t matchLength = extendMatch(in + ref, in + ip, minMatch, matchBound - ip);
        op = emitLiterals(in + anchor, ip - anchor, op);
        op = level == 1 ? emitLevel1Match(matchLength, distance, op) : emitLevel2Match(matchLength, distance, op);
        ip += matchLength;
        // index the two positions before the match end
        table[hash24(read24(in + ip - 2))] = uint32_t(ip - 2);
        table[hash24(read24(in + ip - 1))] = uint32_t(ip - 1);
        anchor = ip;
    }
    return emitLiterals(in + anchor, length - anchor, op);
}

} // namespace

size_t fastlzMaxCompressedSize(size_t length)
{
    return length + (length + maxLiteralRun - 1) / maxLiteralRun;
}

size_t fastlzMaxDecompressedSize(size_t compressedLength)
{
    const size_t most = ~size_t(0);
    return compressedLength > most / fastlzMaxRatio ? most : compressedLength * fastlzMaxRatio;
}

bool fastlzCompress(int level, const void* input, size_t length, void* output, size_t capacity,
                    size_t& written)
{
    written = 0;
    if ((level != 1 && level != 2) || capacity < fastlzMaxCompressedSize(length)) {
        return false;
    }
    if (length == 0) {
        return true;
    }
    const uint8_t* in = static_cast<const uint8_t*>(input);
    uint8_t* const opStart = static_cast<uint8_t*>(output);
    uint8_t* op = level == 1 ? compressBlock<1>(in, length, opStart) : compressBlock<2>(in, length, opStart);
    if (level == 2) {
        opStart[0] |= uint8_t(1 << 5);
    }
    written = size_t(op - opStart);
    return true;
}

std::vector<uint8_t> fastlzCompress(int level, const void* input, size_t length)
{
    std::vector<uint8_t> out(fastlzMaxCompressedSize(length));
    size_t written = 0;
    if (!fastlzCompress(level, input, length, out.data(), out.size(), written)) {
        return {};
    }
    out.resize(written);
    return out;
}

int fastlzBlockLevel(const void* input, size_t length)
{
    if (length == 0 || input == nullptr) {
        return 0;
    }
    int marker = static_cast<const uint8_t*>(input)[0] >> 5;
    return marker <= 1 ? marker + 1 : 0;
}

fastlzStatus fastlzDecompress(const void* input, size_t length, void* output, size_t capacity,
                              size_t& written)
{
    written = 0;
    if (length == 0) {
        return fastlzStatus::ok;
    }
    const int level = fastlzBlockLevel(input, length);
    if (level == 0) {
        return fastlzStatus::corruptBlock;
    }
    const uint8_t* in = static_cast<const uint8_t*>(input);
    uint8_t* out = static_cast<uint8_t*>(output);
    size_t ip = 0;
    size_t op = 0;
    uint32_t ctrl = in[ip++] & 31;

    for (;;) {
        if (ctrl >= 32) {
            size_t matchLength = 0;
            size_t distance = 0;
            if (!readMatch(in, length, level, ctrl, ip, matchLength, distance) || distance > op) {
                return fastlzStatus::corruptBlock;
            }
            if (matchLength > capacity - op) {
                return fastlzStatus::outputTooSmall;
            }
            uint8_t* dst = out + op;
            const uint8_t* src = dst - distance;
            if (distance >= matchLength) {
                std::memcpy(dst, src, matchLength);
            } else if (distance == 1) {
                std::memset(dst, *src, matchLength);
            } else {
                // overlapping: each byte may be one this match just wrote
                for (size_t i = 0; i < matchLength; ++i) {
                    dst[i] = src[i];
                }
            }
            op += matchLength;
        } else {
            const size_t run = ctrl + 1;
            if (run > length - ip) {
                return fastlzStatus::corruptBlock;
            }
            if (run > capacity - op) {
                return fastlzStatus::outputTooSmall;
            }
            std::memcpy(out + op, in + ip, run);
            ip += run;
            op += run;
        }
        written = op;
        if (ip >= length) {
            break;
        }
        ctrl = in[ip++];
    }
    return fastlzStatus::ok;
}

fastlzStatus fastlzFindSpans(const void* input, size_t length, const size_t* offsets, size_t count,
                             fastlzSpan* spans)
{
    const int level = fastlzBlockLevel(input, length);
    if (level == 0) {
        return fastlzStatus::corruptBlock;
    }
    const uint8_t* in = static_cast<const uint8_t*>(input);
    size_t ip = 0;
    size_t op = 0;
    size_t next = 0;
    uint32_t ctrl = in[ip++] & 31;
    while (next < count) {
        const size_t start = ip - 1;
        size_t produced = 0;
        if (ctrl >= 32) {
            size_t distance = 0;
            if (!readMatch(in, length, level, ctrl, ip, produced, distance) || distance > op) {
                return fastlzStatus::corruptBlock;
            }
        } else {
            produced = ctrl + 1;
            if (produced > length - ip) {
                return fastlzStatus::corruptBlock;
            }
            ip += produced;
        }
        while (next < count && offsets[next] < op + produced) {
            if (next > 0 && offsets[next] < offsets[next - 1]) {
                return fastlzStatus::corruptBlock;
            }
            spans[next++] = fastlzSpan{start, op, ip, op + produced};
        }
        op += produced;
        if (ip >= length) {
            break;
        }
        ctrl = in[ip++];
    }
    return next == count ? fastlzStatus::ok : fastlzStatus::outputTooSmall;
}
