/*
 * Reads version 1 Photoshop RGB files held in memory and turns a layer or the flattened image into
 * an RGBA8 buffer. document::parse walks the header and layer records with bounds-checked cursors
 * and keeps only offsets and lengths into the caller's bytes, so those bytes must outlive any
 * later decodeLayer or decodeComposite call. Each decode opens a rowReader per channel and reads
 * every row once to prove the data is whole. Only then does it allocate the pixels and read again,
 * writing each channel into every fourth byte. readWholeFile loads a file up to a size cap.
 */
#include "platform/psd/psdReader.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace psd {

namespace {

// Bounds-checked big-endian cursor over [pos, end).
struct cursor {
    const uint8_t* data;
    uint64_t pos;
    uint64_t end;

    // pos <= end rejects a cursor already placed past its end, and comparing the difference with n
    // means pos + n is never formed, so it cannot overflow.
    bool has(uint64_t n) const { return pos <= end && end - pos >= n; }
    bool skip(uint64_t n)
    {
        if (!has(n))
            return false;
        pos += n;
        return true;
    }
    bool u8(uint8_t& v)
    {
        if (!has(1))
            return false;
        v = data[pos++];
        return true;
    }
    bool u16(uint16_t& v)
    {
        if (!has(2))
            return false;
        // Big-endian: the first byte is the high one, so 0x01 0x02 reads as 258.
        v = static_cast<uint16_t>((data[pos] << 8) | data[pos + 1]);
        pos += 2;
        return true;
    }
    bool i16(int16_t& v)
    {
        uint16_t u;
        if (!u16(u))
            return false;
        v = static_cast<int16_t>(u);
        return true;
    }
    bool u32(uint32_t& v)
    {
        if (!has(4))
            return false;
        v = (uint32_t(data[pos]) << 24) | (uint32_t(data[pos + 1]) << 16) | (uint32_t(data[pos + 2]) << 8) |
            uint32_t(data[pos + 3]);
        pos += 4;
        return true;
    }
    bool i32(int32_t& v)
    {
        uint32_t u;
        if (!u32(u))
            return false;
        v = static_cast<int32_t>(u);
        return true;
    }
    bool tag(const char* expected)
    {
        // On a mismatch pos stays where it was, so parse can try a second signature at the same
        // place.
        if (!has(4) || std::memcmp(data + pos, expected, 4) != 0)
            return false;
        pos += 4;
        return true;
    }
};

void appendUtf8(std::string& out, uint32_t cp)
{
    // The code point's range picks 1 to 4 bytes. For example, U+00E9 is below 0x800 and becomes
    // 0xC3 0xA9.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Pascal names are in the system's 8-bit encoding: bytes above 127 are taken
// as Latin-1 so the result is always valid UTF-8.
std::string latin1ToUtf8(const uint8_t* p, size_t n)
{
    std::string out;
    for (size_t i = 0; i < n; ++i)
        appendUtf8(out, p[i]);
    return out;
}

std::string utf16beToUtf8(const uint8_t* p, size_t units)
{
    std::string out;
    for (size_t i = 0; i < units; ++i) {
        uint32_t u = (uint32_t(p[2 * i]) << 8) | p[2 * i + 1];
        // A high surrogate followed by a low one is joined: D83D DE00 gives 0x10000 + (0x3D << 10)
        // + 0x200 = 0x1F600. A high surrogate in the last unit, or a lone low surrogate, becomes
        // U+FFFD.
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units) {
            const uint32_t lo = (uint32_t(p[2 * i + 2]) << 8) | p[2 * i + 3];
            if (lo >= 0xDC00 && lo < 0xE000) {
                u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                ++i;
            }
        } else if (u >= 0xD800 && u < 0xE000) {
            u = 0xFFFD;
        }
        if (u == 0)
            break; // some writers end the name with a NUL
        appendUtf8(out, u);
    }
    return out;
}

// PackBits: a header byte n, then n + 1 literal bytes (n >= 0) or one byte
// repeated 1 - n times (n < 0; -128 does nothing). Fills exactly outSize bytes.
bool unpackBits(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize)
{
    size_t i = 0, o = 0;
    while (o < outSize) {
        // Running out of input before outSize bytes are produced counts as damage.
        if (i >= inSize)
            return false;
        const int8_t n = static_cast<int8_t>(in[i++]);
        if (n >= 0) {
            const size_t count = size_t(n) + 1;
            // Room in both input and output is checked before copying, so a run that would overrun
            // either one fails the row instead of being cut short.
            if (inSize - i < count || outSize - o < count)
                return false;
            std::memcpy(out + o, in + i, count);
            i += count;
            o += count;
        } else if (n != -128) {
            // For example, header byte 0xFE is -2 and gives 1 - (-2) = 3 copies of the next byte.
            const size_t count = size_t(1 - n);
            if (i >= inSize || outSize - o < count)
                return false;
            std::memset(out + o, in[i++], count);
            o += count;
        }
    }
    return true;
}

// Undoes the per-row delta coding of "ZIP with prediction".
void undoPrediction(uint8_t* plane, int32_t w, int32_t h, int32_t bytesPerSample)
{
    // Each sample was stored as its difference from the left neighbour, and adding the running
    // value restores it, wrapping at 256 or at 65536 for big-endian 16-bit samples. Stored 8-bit
    // values 10, 5, 250 decode to 10, 15, 9.
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = plane + size_t(y) * size_t(w) * bytesPerSample;
        if (bytesPerSample == 1) {
            for (int32_t x = 1; x < w; ++x)
                row[x] = static_cast<uint8_t>(row[x] + row[x - 1]);
        } else {
            uint16_t prev = static_cast<uint16_t>((row[0] << 8) | row[1]);
            for (int32_t x = 1; x < w; ++x) {
                uint16_t v = static_cast<uint16_t>((row[2 * x] << 8) | row[2 * x + 1]);
                v = static_cast<uint16_t>(v + prev);
                row[2 * x] = static_cast<uint8_t>(v >> 8);
                row[2 * x + 1] = static_cast<uint8_t>(v & 0xFF);
                prev = v;
            }
        }
    }
}

// A 16-bit sample scaled to 8 bits, rounded to the nearest level.
uint8_t roundTo8Bits(uint16_t v) { return static_cast<uint8_t>((uint32_t(v) * 255 + 32767) / 65535); }

// Smallest PackBits input that can fill one row of n bytes: a repeat run covers
// at most 128 bytes with two input bytes.
uint64_t minPackedRow(uint64_t n) { return ((n + 127) / 128) * 2; }

// Reads a run of rows of samples (one plane, or the planes of the flattened
// image one after another) as stored: raw, PackBits with its table of row byte
// counts, ZIP, or ZIP with prediction. Rows come out one at a time as 8-bit
// samples, so reading a plane never needs more than a row of memory; lengths
// are checked before anything is read.
class rowReader {
public:
    rowReader() = default;
    // Copying is refused because the z_stream holds zlib state that inflateEnd must release
    // exactly once.
    rowReader(const rowReader&) = delete;
    rowReader& operator=(const rowReader&) = delete;
    ~rowReader()
    {
        // Only a stream that inflateInit opened is ended, so a reader that failed before that
        // point is left alone.
        if (zipOpen)
            inflateEnd(&zs);
    }

    // tableRows is the number of entries of a PackBits row table (which may
    // list more rows than are read); rows is how many rows will be read.
    bool open(uint16_t compressionKind, const uint8_t* data, uint64_t size, uint64_t tableRows, int32_t width,
              int32_t bytesPerSample, uint64_t rows, std::string& error)
    {
        compression = compressionKind;
        in = data;
        inSize = size;
        w = width;
        bps = bytesPerSample;
        // Bytes per stored row; for example, width 100 at 16 bits gives 200.
        rowBytes = uint64_t(w) * bps;
        rowsLeft = rows;
        const uint64_t total = rowBytes * rows;
        switch (compression) {
        case 0:
            if (inSize < total) {
                error = "raw data is shorter than the image";
                return false;
            }
            break;
        case 1: {
            // The table holds two bytes per listed row. Dividing inSize by 2 avoids forming
            // tableRows * 2 before the length is known to cover it.
            if (inSize / 2 < tableRows) {
                error = "packed data has no row table";
                return false;
            }
            uint64_t sum = 0;
            // Only the entries for rows that will be read are summed. The flattened image's table
            // lists the rows of every channel, but only the used planes are read.
            for (uint64_t r = 0; r < rows; ++r) {
                const uint64_t n = (uint64_t(in[2 * r]) << 8) | in[2 * r + 1];
                // A row must be long enough to produce rowBytes. For example, a 300-byte row needs
                // at least ((300 + 127) / 128) * 2 = 6 packed bytes.
                if (n < minPackedRow(rowBytes)) {
                    error = "packed row is too short for the image width";
                    return false;
                }
                sum += n;
            }
            // The table keeps its own pointer. Row data starts after all tableRows entries,
            // including entries for rows that are never read.
            table = in;
            in += tableRows * 2;
            inSize -= tableRows * 2;
            if (inSize < sum) {
                error = "packed rows run past their data";
                return false;
            }
            break;
        }
        case 2:
        case 3:
            // deflate cannot expand by more than about 1032 to 1
            if (total / 1032 > inSize) {
                error = "compressed data is too short for the image";
                return false;
            }
            // Reaching this point means deflate; kind 3 differs from kind 2 only by the prediction
            // undone in next().
            if (inflateInit(&zs) != Z_OK) {
                error = "cannot start decompression";
                return false;
            }
            zipOpen = true;
            zs.next_in = const_cast<Bytef*>(in);
            // avail_in is a 32-bit count, so zlib is never offered more than UINT32_MAX bytes of
            // input.
            zs.avail_in = static_cast<uInt>(inSize < UINT32_MAX ? inSize : UINT32_MAX);
            break;
        default:
            error = "unknown compression " + std::to_string(compression);
            return false;
        }
        try {
            // Raw 8-bit rows are handed out straight from the data, so only the other cases need a
            // row buffer. 16-bit samples also need narrow for their 8-bit copy.
            if (compression != 0 || bps != 1)
                scratch.resize(rowBytes);
            if (bps != 1)
                narrow.resize(size_t(w));
        } catch (const std::bad_alloc&) {
            error = "not enough memory";
            return false;
        }
        return true;
    }

    // The next row: w samples of 8 bits. False, with the reason, when the data
    // is damaged or no row is left.
    bool next(const uint8_t*& row, std::string& error)
    {
        if (rowsLeft == 0) {
            error = "no row left";
            return false;
        }
        // The count drops before decoding, so a row that fails is still used up.
        --rowsLeft;
        const uint8_t* samples = nullptr;
        switch (compression) {
        case 0:
            // The row points into the input itself; open already checked that every row fits.
            samples = in;
            in += rowBytes;
            break;
        case 1: {
            // Row lengths come from the table in order, and open checked their sum against the
            // data after the table.
            const uint64_t n = (uint64_t(table[0]) << 8) | table[1];
            table += 2;
            if (!unpackBits(in, n, scratch.data(), rowBytes)) {
                error = "damaged packed row";
                return false;
            }
            in += n;
            samples = scratch.data();
            break;
        }
        default:
            zs.next_out = scratch.data();
            zs.avail_out = static_cast<uInt>(rowBytes);
            // inflate runs until a whole row is out. The stream may end only where it fills the
            // row exactly, so a stream that stops early, or one that makes no progress, counts as
            // damage.
            while (zs.avail_out > 0) {
                const int rc = inflate(&zs, Z_NO_FLUSH);
                if (rc != Z_OK && !(rc == Z_STREAM_END && zs.avail_out == 0)) {
                    error = "damaged compressed data";
                    return false;
                }
            }
            // Called with one row, after that row is fully inflated, because each sample depends
            // on the one to its left.
            if (compression == 3)
                undoPrediction(scratch.data(), w, 1, bps);
            samples = scratch.data();
            break;
        }
        if (bps == 2) {
            for (int32_t x = 0; x < w; ++x)
                narrow[size_t(x)] = roundTo8Bits(uint16_t((samples[2 * x] << 8) | samples[2 * x + 1]));
            samples = narrow.data();
        }
        row = samples;
        return true;
    }

    // Reads every row, so the data is known to be whole before anything is
    // allocated for it.
    bool readAll(std::string& error)
    {
        const uint8_t* row;
        while (rowsLeft > 0)
            if (!next(row, error))
                return false;
        return true;
    }

private:
    uint16_t compression = 0;
    const uint8_t* in = nullptr;
    uint64_t inSize = 0;
    const uint8_t* table = nullptr;
    int32_t w = 0;
    int32_t bps = 1;
    uint64_t rowBytes = 0;
    uint64_t rowsLeft = 0;
    z_stream zs{};
    bool zipOpen = false;
    std::vector<uint8_t> scratch;
    std::vector<uint8_t> narrow;
};

bool checkSize(int64_t w, int64_t h, std::string& error)
{
    // The area is tested last, only after each side has passed kMaxSide. 64-bit arguments let a
    // layer's bounds difference arrive without overflowing.
    if (w < 0 || h < 0 || w > kMaxSide || h > kMaxSide || w * h > kMaxPixels) {
        error = "image of " + std::to_string(w) + " x " + std::to_string(h) + " pixels is beyond the limit";
        return false;
    }
    return true;
}

// Reads h rows of w samples into every fourth byte from out (one channel of
// an RGBA buffer).
bool readPlaneInto(rowReader& rows, uint8_t* out, int32_t w, int32_t h, std::string& error)
{
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row;
        if (!rows.next(row, error))
            return false;
        // out moves four bytes per sample, so when out starts at rgba + slot, a row of that
        // channel lands on bytes slot, slot + 4, slot + 8, and so on.
        for (int32_t x = 0; x < w; ++x, out += 4)
            *out = row[x];
    }
    return true;
}

} // namespace

bool document::parse(const uint8_t* data, size_t size, std::string& error)
{
    // The bytes are pointed to, not copied; the decoders read them later through bytes and
    // byteCount.
    bytes = data;
    byteCount = size;
    layerList.clear();
    cursor c{data, 0, size};
    uint16_t version, channels, depthBits, mode;
    uint32_t h, w;
    if (!c.tag("8BPS")) {
        error = "not a Photoshop file";
        return false;
    }
    // Header order: version, six skipped bytes, channel count, then height before width, depth,
    // and colour mode.
    if (!c.u16(version) || !c.skip(6) || !c.u16(channels) || !c.u32(h) || !c.u32(w) || !c.u16(depthBits) ||
        !c.u16(mode)) {
        error = "truncated header";
        return false;
    }
    if (version != 1) {
        error = "only version 1 files are read (this one is version " + std::to_string(version) + ")";
        return false;
    }
    if (channels < 1 || channels > 56) {
        error = "bad channel count " + std::to_string(channels);
        return false;
    }
    if (mode != 3) {
        error = "only RGB images are read (colour mode " + std::to_string(mode) + ")";
        return false;
    }
    if (depthBits != 8 && depthBits != 16) {
        error = "only 8 and 16 bits per channel are read (" + std::to_string(depthBits) + ")";
        return false;
    }
    // A zero width or height is refused here, before checkSize.
    if (w == 0 || h == 0 || !checkSize(w, h, error))
        return false;
    canvasWidth = static_cast<int32_t>(w);
    canvasHeight = static_cast<int32_t>(h);
    bitsPerChannel = depthBits;
    channelCount = channels;

    uint32_t len;
    // colour mode data, then image resources
    for (int section = 0; section < 2; ++section) {
        // Both sections are length-prefixed and skipped unread.
        if (!c.u32(len) || !c.skip(len)) {
            error = "truncated file before the layers";
            return false;
        }
    }
    uint32_t layerMaskLen;
    if (!c.u32(layerMaskLen) || !c.has(layerMaskLen)) {
        error = "layer section runs past the end of the file";
        return false;
    }
    const uint64_t layerMaskEnd = c.pos + layerMaskLen;
    // The flattened image starts right after the layer and mask section, whether or not any layers
    // are present.
    compositeOffset = layerMaskEnd;
    // With no layer section the parse succeeds and leaves the layer list empty.
    if (layerMaskLen == 0)
        return true;

    // A cursor bounded to this section keeps layer parsing from running into the flattened image.
    cursor lm{data, c.pos, layerMaskEnd};
    uint32_t layerInfoLen;
    if (!lm.u32(layerInfoLen) || !lm.has(layerInfoLen)) {
        error = "layer info runs past its section";
        return false;
    }
    if (layerInfoLen == 0)
        return true;
    cursor li{data, lm.pos, lm.pos + layerInfoLen};
    int16_t signedCount;
    if (!li.i16(signedCount)) {
        error = "truncated layer count";
        return false;
    }
    // a negative count says the first alpha channel holds the merged transparency
    const int32_t count = signedCount < 0 ? -int32_t(signedCount) : signedCount;
    // a record takes at least 34 bytes before its channel list
    if (uint64_t(count) * 34 > li.end - li.pos) {
        error = "layer count " + std::to_string(count) + " does not fit the file";
        return false;
    }
    // The list is sized only after the count passes the 34-bytes-per-record test, so a large count
    // in a small file cannot force a large allocation; 1000 layers need at least 34000 bytes left.
    layerList.resize(count);
    for (int32_t i = 0; i < count; ++i) {
        layerRecord& L = layerList[i];
        uint16_t nChannels;
        // Bounds come as top, left, bottom, right; width is right - left and height is bottom -
        // top.
        if (!li.i32(L.top) || !li.i32(L.left) || !li.i32(L.bottom) || !li.i32(L.right) || !li.u16(nChannels)) {
            error = "truncated layer record";
            return false;
        }
        if (int64_t(L.right) < L.left || int64_t(L.bottom) < L.top ||
            !checkSize(int64_t(L.right) - L.left, int64_t(L.bottom) - L.top, error)) {
            // An empty error means inverted bounds (checkSize was not reached); otherwise
            // checkSize's size message is prefixed with the layer number.
            if (error.empty())
                error = "layer " + std::to_string(i) + " has inverted bounds";
            else
                error = "layer " + std::to_string(i) + ": " + error;
            return false;
        }
        // Each channel entry takes six bytes (a 16-bit id and a 32-bit length), so the whole list
        // must fit in the rest of the section before it is sized.
        if (nChannels > 56 || uint64_t(nChannels) * 6 > li.end - li.pos) {
            error = "layer " + std::to_string(i) + " has a bad channel count";
            return false;
        }
        L.channels.resize(nChannels);
        for (channelInfo& ch : L.channels) {
            uint32_t chLen;
            if (!li.i16(ch.id) || !li.u32(chLen)) {
                error = "truncated channel list";
                return false;
            }
            // Only the length is kept here. The offset is fixed after all records have been read,
            // because channel data follows all of them.
            ch.dataLength = chLen;
        }
        uint32_t extraLen;
        // After the signature, eight bytes are skipped unread, and then comes the length of the
        // extra data.
        if (!li.tag("8BIM") || !li.skip(4 + 4) || !li.u32(extraLen) || !li.has(extraLen)) {
            error = "damaged layer record " + std::to_string(i);
            return false;
        }
        // The extra data gets its own cursor and li moves past it at once, so damage inside it
        // cannot shift the next record.
        cursor ex{data, li.pos, li.pos + extraLen};
        li.pos += extraLen;
        uint32_t maskLen, rangesLen;
        uint8_t nameLen;
        if (!ex.u32(maskLen) || !ex.skip(maskLen) || !ex.u32(rangesLen) || !ex.skip(rangesLen) || !ex.u8(nameLen) ||
            !ex.has(nameLen)) {
            error = "damaged layer record " + std::to_string(i);
            return false;
        }
        // This Pascal name stays unless a luni block below replaces it.
        L.name = latin1ToUtf8(data + ex.pos, nameLen);
        // the Pascal string is padded to a multiple of 4 bytes, length byte included
        const uint64_t padded = ((uint64_t(nameLen) + 1 + 3) / 4) * 4 - 1;
        // A 5-byte name takes 1 + 5 = 6 bytes, rounded to 8, so 7 bytes follow the length byte.
        // The skip is clipped to what remains, so its result needs no check.
        ex.skip(padded < ex.end - ex.pos ? padded : ex.end - ex.pos);
        // tagged blocks: signature, key, length, data
        while (ex.has(12)) {
            if (!ex.tag("8BIM") && !ex.tag("8B64"))
                break;
            char key[4];
            std::memcpy(key, data + ex.pos, 4);
            ex.pos += 4;
            uint32_t blockLen;
            if (!ex.u32(blockLen) || !ex.has(blockLen))
                break;
            // ex moves past the whole block first, so a block whose body is too short cannot throw
            // off the next header.
            cursor blk{data, ex.pos, ex.pos + blockLen};
            ex.pos += blockLen;
            if (std::memcmp(key, "luni", 4) == 0) {
                uint32_t units;
                // The UTF-16 unit count is checked against the block before converting.
                if (blk.u32(units) && uint64_t(units) * 2 <= blk.end - blk.pos)
                    L.name = utf16beToUtf8(data + blk.pos, units);
            } else if (std::memcmp(key, "lsct", 4) == 0 || std::memcmp(key, "lsdk", 4) == 0) {
                uint32_t type;
                // Either key stores its value as it is; when both appear, the later block wins.
                if (blk.u32(type))
                    L.sectionType = static_cast<int32_t>(type);
            }
        }
    }
    // channel image data follows the records, layer by layer, channel by channel
    for (layerRecord& L : layerList) {
        for (channelInfo& ch : L.channels) {
            // Offsets are given out in record order. One channel running past the section fails
            // the whole parse.
            if (!li.has(ch.dataLength)) {
                error = "channel data runs past the layer section";
                return false;
            }
            ch.dataOffset = li.pos;
            li.pos += ch.dataLength;
        }
    }
    return true;
}

bool document::decodeLayer(size_t index, std::vector<uint8_t>& rgba, std::string& error) const
{
    // rgba is cleared first, so every failure leaves it empty; a layer of zero area succeeds with
    // it empty.
    rgba.clear();
    if (index >= layerList.size()) {
        error = "no layer " + std::to_string(index);
        return false;
    }
    const layerRecord& L = layerList[index];
    const int32_t w = L.width(), h = L.height();
    if (w == 0 || h == 0)
        return true;
    // bps is 1 or 2, since parse accepts only 8 or 16 bits.
    const int32_t bps = bitsPerChannel / 8;
    // each channel's place in a pixel; masks have bounds of their own and are not used
    const auto slotOf = [](int16_t id) { return id >= 0 && id <= 2 ? int(id) : id == -1 ? 3 : -1; };
    // Id 0 maps to red, 1 to green, 2 to blue and -1 to alpha. Id -2 gives -1, so that channel is
    // skipped.
    bool haveColour = false, haveAlpha = false;
    const auto openChannel = [&](const channelInfo& ch, rowReader& rows) {
        cursor c{bytes, ch.dataOffset, ch.dataOffset + ch.dataLength};
        uint16_t compression;
        if (!c.u16(compression)) {
            error = "channel data is truncated";
            return false;
        }
        // Each channel starts with a two-byte compression kind, followed by h rows, with an
        // h-entry table when packed.
        return rows.open(compression, bytes + c.pos, c.end - c.pos, uint64_t(h), w, bps, uint64_t(h), error);
    };
    // Every channel is read through once before the pixels are allocated, so
    // a layer is only given memory its data fills.
    for (const channelInfo& ch : L.channels) {
        const int slot = slotOf(ch.id);
        if (slot < 0)
            continue;
        rowReader rows;
        if (!openChannel(ch, rows) || !rows.readAll(error)) {
            error = "layer \"" + L.name + "\": " + error;
            return false;
        }
        haveColour |= slot < 3;
        haveAlpha |= slot == 3;
    }
    // A layer that has only alpha or mask channels is refused.
    if (!haveColour) {
        error = "layer \"" + L.name + "\" has no colour channels";
        return false;
    }
    try {
        // Colour slots without a channel stay 0. When no alpha channel exists, byte 3 of each
        // pixel is set to 255, fully opaque.
        rgba.assign(size_t(w) * size_t(h) * 4, 0);
        if (!haveAlpha)
            for (size_t p = 3; p < rgba.size(); p += 4)
                rgba[p] = 255;
        // The second pass uses fresh readers over the same data; the first pass already showed it
        // decodes.
        for (const channelInfo& ch : L.channels) {
            const int slot = slotOf(ch.id);
            if (slot < 0)
                continue;
            rowReader rows;
            if (!openChannel(ch, rows) || !readPlaneInto(rows, rgba.data() + slot, w, h, error)) {
                rgba.clear();
                return false;
            }
        }
    } catch (const std::bad_alloc&) {
        rgba.clear();
        error = "not enough memory for layer \"" + L.name + "\"";
        return false;
    }
    return true;
}

bool document::decodeComposite(std::vector<uint8_t>& rgba, std::string& error) const
{
    rgba.clear();
    // The cursor runs to the end of the file, because the flattened image takes up the rest of the
    // file after the layer section.
    cursor c{bytes, compositeOffset, byteCount};
    uint16_t compression;
    if (!c.u16(compression)) {
        error = "the file has no flattened image";
        return false;
    }
    const int32_t w = canvasWidth, h = canvasHeight;
    // the planes follow one another; only red, green, blue and transparency are used
    const int32_t used = channelCount < 4 ? channelCount : 4;
    const auto openPlanes = [&](rowReader& rows) {
        // The packed row table lists h rows for every channel, while only h rows for each used
        // plane are read.
        return rows.open(compression, bytes + c.pos, c.end - c.pos, uint64_t(h) * channelCount, w, bitsPerChannel / 8,
                         uint64_t(h) * used, error);
    };
    // read through once before the pixels are allocated (as for layers)
    {
        rowReader rows;
        if (!openPlanes(rows) || !rows.readAll(error)) {
            error = "flattened image: " + error;
            return false;
        }
    }
    try {
        rowReader rows;
        openPlanes(rows);
        // Filled with 255 so that a file with fewer than four planes comes out opaque.
        rgba.assign(size_t(w) * size_t(h) * 4, 255);
        // Planes come out in order (red, green, blue, alpha), so plane ch lands on byte ch of each
        // pixel.
        for (int32_t ch = 0; ch < used; ++ch) {
            if (!readPlaneInto(rows, rgba.data() + ch, w, h, error)) {
                rgba.clear();
                return false;
            }
        }
    } catch (const std::bad_alloc&) {
        rgba.clear();
        error = "not enough memory for the flattened image";
        return false;
    }
    // a one- or two-channel RGB file cannot exist; fill missing colour from red
    const size_t pixels = size_t(w) * size_t(h);
    // With one plane, bytes 1 and 2 copy byte 0, so each pixel comes out grey with alpha 255.
    for (int32_t ch = used; ch < 3; ++ch)
        for (size_t p = 0; p < pixels; ++p)
            rgba[p * 4 + ch] = rgba[p * 4];
    return true;
}

bool readWholeFile(const std::string& path, std::vector<uint8_t>& out, std::string& error, size_t maxBytes)
{
    out.clear();
    // The unique_ptr closes the file through fclose on every return.
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) {
        error = "cannot open " + path;
        return false;
    }
    if (std::fseek(f.get(), 0, SEEK_END) != 0) {
        error = "cannot read " + path;
        return false;
    }
    const long size = std::ftell(f.get());
    // ftell gives -1 on failure, and the cap is checked before out is allocated.
    if (size < 0 || static_cast<unsigned long>(size) > maxBytes) {
        error = path + " is too large to read";
        return false;
    }
    std::rewind(f.get());
    out.resize(static_cast<size_t>(size));
    // An empty file succeeds with out empty; a short read clears out again.
    if (size > 0 && std::fread(out.data(), 1, out.size(), f.get()) != out.size()) {
        out.clear();
        error = "cannot read " + path;
        return false;
    }
    return true;
}

} // namespace psd
