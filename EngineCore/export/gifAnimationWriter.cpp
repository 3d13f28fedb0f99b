#include "EngineCore/export/gifAnimationWriter.h"

#include "platform/fileio/atomicFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <system_error>
#include <thread>

namespace {

constexpr int kLzwCodes = 4096;
constexpr int kTransparentEntry = 0;

void put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// ---- colour tree (dithered path) ----

// The tree works on pixels packed as red | green << 8 | blue << 16, so a
// pixel moves as one word and a channel is a shift away.
inline int channelOf(uint32_t pixel, int channel)
{
    return static_cast<int>((pixel >> (channel * 8)) & 0xFF);
}

// Partitions [left, right) around the pixel at pivotIndex on one channel and
// returns the pivot's final place. Pixels equal to the pivot go alternately
// right and left so runs of one value still split evenly.
int partition(uint32_t* image, int left, int right, int channel, int pivotIndex)
{
    const int shift = channel * 8;
    const uint32_t pivotValue = (image[pivotIndex] >> shift) & 0xFF;
    std::swap(image[pivotIndex], image[right - 1]);
    int store = left;
    bool sendLeft = false;
    // Branch-free: both places are written every step, swapped or not.
    for (int i = left; i < right - 1; ++i) {
        const uint32_t here = image[i];
        const uint32_t v = (here >> shift) & 0xFF;
        const bool equal = v == pivotValue;
        const bool moveLeft = (v < pivotValue) | (equal & sendLeft);
        sendLeft ^= equal;
        const uint32_t there = image[store];
        image[i] = moveLeft ? there : here;
        image[store] = moveLeft ? here : there;
        store += moveLeft;
    }
    std::swap(image[store], image[right - 1]);
    return store;
}

// Leaves the element of rank `wanted` at that position, smaller ones before.
void partitionByMedian(uint32_t* image, int left, int right, int channel, int wanted)
{
    while (left < right - 1) {
        const int boundary = partition(image, left, right, channel, left + (right - left) / 2);
        if (boundary > wanted) {
            right = boundary;
        } else if (boundary < wanted) {
            left = boundary + 1;
        } else {
            return;
        }
    }
}

void splitPalette(uint32_t* image, int count, int first, int last, int split, int step, int node,
                  gifFramePalette& pal)
{
    if (count == 0 || last <= first) {
        return;
    }
    if (last == first + 1) {
        const int darkest = 1;
        const int lightest = (1 << pal.depth) - 1;
        if (first == darkest || first == lightest) {
            // Dithering needs one entry at least as dark and one at least as
            // light as anything in the frame, or the error never settles.
            const int start = first == darkest ? 255 : 0;
            int c[3] = {start, start, start};
            for (int i = 0; i < count; ++i) {
                for (int k = 0; k < 3; ++k) {
                    const int v = channelOf(image[i], k);
                    c[k] = first == darkest ? std::min(c[k], v) : std::max(c[k], v);
                }
            }
            pal.red[first] = static_cast<uint8_t>(c[0]);
            pal.green[first] = static_cast<uint8_t>(c[1]);
            pal.blue[first] = static_cast<uint8_t>(c[2]);
            return;
        }
        uint64_t r = 0, g = 0, b = 0;
        for (int i = 0; i < count; ++i) {
            r += channelOf(image[i], 0);
            g += channelOf(image[i], 1);
            b += channelOf(image[i], 2);
        }
        const uint64_t n = static_cast<uint64_t>(count);
        pal.red[first] = static_cast<uint8_t>((r + n / 2) / n);
        pal.green[first] = static_cast<uint8_t>((g + n / 2) / n);
        pal.blue[first] = static_cast<uint8_t>((b + n / 2) / n);
        return;
    }

    uint32_t loR = 255, loG = 255, loB = 255, hiR = 0, hiG = 0, hiB = 0;
    for (int i = 0; i < count; ++i) {
        const uint32_t p = image[i];
        const uint32_t r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF;
        loR = std::min(loR, r);
        hiR = std::max(hiR, r);
        loG = std::min(loG, g);
        hiG = std::max(hiG, g);
        loB = std::min(loB, b);
        hiB = std::max(hiB, b);
    }
    const uint32_t rRange = hiR - loR;
    const uint32_t gRange = hiG - loG;
    const uint32_t bRange = hiB - loB;
    int channel = 1;
    if (bRange > gRange) {
        channel = 2;
    }
    if (rRange > bRange && rRange > gRange) {
        channel = 0;
    }

    const int countA = static_cast<int>(static_cast<int64_t>(count) * (split - first) / (last - first));
    partitionByMedian(image, 0, count, channel, countA);
    pal.splitChannel[node] = static_cast<uint8_t>(channel);
    pal.splitValue[node] = static_cast<uint8_t>(channelOf(image[countA], channel));

    splitPalette(image, countA, first, split, split - step, step / 2, node * 2, pal);
    splitPalette(image + countA, count - countA, split, last, split + step, step / 2, node * 2 + 1, pal);
}

void buildColorTree(gifFrameEncoder& w, const uint8_t* pixels, size_t count, gifFramePalette& pal)
{
    w.treePixels.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = pixels + i * 4;
        w.treePixels[i] = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                          (static_cast<uint32_t>(p[2]) << 16);
    }
    const int entries = 1 << pal.depth;
    splitPalette(w.treePixels.data(), static_cast<int>(count), 1, entries, entries / 2, entries / 4, 1, pal);
    // The leaf pair of entries 0 and 1: everything goes to entry 1's side, and
    // the search skips entry 0, which stays the transparent black.
    pal.splitChannel[entries / 2] = 0;
    pal.splitValue[entries / 2] = 0;
    pal.red[0] = pal.green[0] = pal.blue[0] = 0;
}

// Nearest entry by L1 distance; prunes a subtree when the split plane is
// already farther than the best match.
void closestEntry(const gifFramePalette& pal, int r, int g, int b, int& bestEntry, int& bestDistance, int node)
{
    const int entries = 1 << pal.depth;
    if (node >= entries) {
        const int entry = node - entries;
        if (entry == kTransparentEntry) {
            return;
        }
        const int d = std::abs(r - pal.red[entry]) + std::abs(g - pal.green[entry]) + std::abs(b - pal.blue[entry]);
        if (d < bestDistance) {
            bestEntry = entry;
            bestDistance = d;
        }
        return;
    }
    const int comps[3] = {r, g, b};
    const int value = comps[pal.splitChannel[node]];
    const int split = pal.splitValue[node];
    if (split > value) {
        closestEntry(pal, r, g, b, bestEntry, bestDistance, node * 2);
        if (bestDistance > split - value) {
            closestEntry(pal, r, g, b, bestEntry, bestDistance, node * 2 + 1);
        }
    } else {
        closestEntry(pal, r, g, b, bestEntry, bestDistance, node * 2 + 1);
        if (bestDistance > value - split) {
            closestEntry(pal, r, g, b, bestEntry, bestDistance, node * 2);
        }
    }
}

// The tree search depends only on the wanted colour, and neighbouring pixels
// mostly want the same few colours: a direct-mapped cache of exact answers,
// cleared for every frame's table. A slot holds (key + 1) << 8 | entry, 0
// when empty. Wanted channels above 1023 (possible: the diffused error has no
// upper clamp) bypass it.
class closestEntryCache {
public:
    closestEntryCache(const gifFramePalette& palIn, std::vector<uint64_t>& slotsIn) : pal(palIn), slots(slotsIn)
    {
        slots.assign(kSlots, 0);
    }

    int find(int r, int g, int b)
    {
        if ((r | g | b) > 1023) {
            return search(r, g, b);
        }
        const uint64_t key = static_cast<uint64_t>(r) | (static_cast<uint64_t>(g) << 10) |
                             (static_cast<uint64_t>(b) << 20);
        uint64_t& slot = slots[static_cast<uint32_t>(key * 2654435761u) >> (32 - kSlotBits)];
        if ((slot >> 8) == key + 1) {
            return static_cast<int>(slot & 0xFF);
        }
        const int entry = search(r, g, b);
        slot = ((key + 1) << 8) | static_cast<uint64_t>(entry);
        return entry;
    }

private:
    static constexpr int kSlotBits = 16;
    static constexpr size_t kSlots = size_t(1) << kSlotBits;

    int search(int r, int g, int b) const
    {
        int best = kTransparentEntry;
        int bestDistance = 1000000;
        closestEntry(pal, r, g, b, best, bestDistance, 1);
        return best;
    }

    const gifFramePalette& pal;
    std::vector<uint64_t>& slots;
};

// Floyd-Steinberg in 8.8 fixed point. The error is passed by linear index:
// there is no column test, so at a row end it flows into the adjacent row.
void ditherFrame(gifFrameEncoder& w, const gifFramePalette& pal)
{
    const int width = w.width;
    const int64_t count = static_cast<int64_t>(w.width) * w.height;
    uint8_t* frame = w.frame.data();
    w.ditherWork.resize(static_cast<size_t>(count) * 4);
    int32_t* work = w.ditherWork.data();
    for (int64_t i = 0; i < count * 4; ++i) {
        work[i] = static_cast<int32_t>(frame[i]) * 256;
    }
    closestEntryCache cache(pal, w.closestCache);
    auto spread = [&](int64_t index, int32_t er, int32_t eg, int32_t eb, int k) {
        if (index >= count) {
            return;
        }
        int32_t* n = work + index * 4;
        n[0] += std::max(-n[0], er * k / 16);
        n[1] += std::max(-n[1], eg * k / 16);
        n[2] += std::max(-n[2], eb * k / 16);
    };
    for (int64_t p = 0; p < count; ++p) {
        int32_t* px = work + p * 4;
        if (px[3] == 0) {
            px[0] = px[1] = px[2] = 0;
            px[3] = kTransparentEntry;
            continue;
        }
        const int r = (px[0] + 127) / 256;
        const int g = (px[1] + 127) / 256;
        const int b = (px[2] + 127) / 256;
        const int best = cache.find(r, g, b);
        const int32_t er = px[0] - static_cast<int32_t>(pal.red[best]) * 256;
        const int32_t eg = px[1] - static_cast<int32_t>(pal.green[best]) * 256;
        const int32_t eb = px[2] - static_cast<int32_t>(pal.blue[best]) * 256;
        px[0] = pal.red[best];
        px[1] = pal.green[best];
        px[2] = pal.blue[best];
        px[3] = best;
        spread(p + 1, er, eg, eb, 7);
        spread(p + width - 1, er, eg, eb, 3);
        spread(p + width, er, eg, eb, 5);
        spread(p + width + 1, er, eg, eb, 1);
    }
    for (int64_t i = 0; i < count * 4; ++i) {
        frame[i] = static_cast<uint8_t>(work[i] & 0xFF);
    }
}

// ---- quantiser path (undithered) ----

void quantizeFrame(gifFrameEncoder& w, gifFramePalette& pal)
{
    const size_t count = static_cast<size_t>(w.width) * static_cast<size_t>(w.height);
    const int colors = (1 << pal.depth) - 1; // entry 0 is reserved
    pal.quantizer->buildPalette(w.frame.data(), count * 4, colors);
    for (int i = 0; i < colors; ++i) {
        pal.quantizer->getPaletteColor(i, pal.red[i + 1], pal.green[i + 1], pal.blue[i + 1]);
    }
    pal.red[0] = pal.green[0] = pal.blue[0] = 0;
    uint8_t* frame = w.frame.data();
    for (size_t i = 0; i < count; ++i) {
        uint8_t* p = frame + i * 4;
        if (p[3] == 0) {
            p[3] = kTransparentEntry;
            continue;
        }
        const int entry = 1 + pal.quantizer->getPaletteIndex(p[0], p[1], p[2]);
        p[0] = pal.red[entry];
        p[1] = pal.green[entry];
        p[2] = pal.blue[entry];
        p[3] = static_cast<uint8_t>(entry);
    }
}

// ---- LZW ----

class lzwOutput {
public:
    lzwOutput(std::vector<uint8_t>& outIn) : out(outIn) {}

    // Appends the low `length` bits of code, least significant first; a
    // chunk that reaches 255 bytes goes out at once.
    void writeCode(uint32_t code, int length)
    {
        uint32_t bits = state.byte | ((code & ((1u << length) - 1u)) << state.bitIndex);
        int pending = state.bitIndex + length;
        while (pending >= 8) {
            state.chunk[state.chunkIndex++] = static_cast<uint8_t>(bits & 0xFF);
            bits >>= 8;
            pending -= 8;
            if (state.chunkIndex == 255) {
                writeChunk();
            }
        }
        state.byte = static_cast<uint8_t>(bits);
        state.bitIndex = pending;
    }

    void finish()
    {
        if (state.bitIndex != 0) {
            writeCode(0, 8 - state.bitIndex); // pad the last byte with 0 bits
        }
        if (state.chunkIndex > 0) {
            writeChunk();
        }
        out.push_back(0x00); // block terminator
    }

private:
    void writeChunk()
    {
        out.push_back(static_cast<uint8_t>(state.chunkIndex));
        out.insert(out.end(), state.chunk, state.chunk + state.chunkIndex);
        state.chunkIndex = 0;
    }

    std::vector<uint8_t>& out;
    gifBitStream state;
};

// The string table maps (code, next entry) to a code. It is kept as an
// open-addressed hash of 8192 slots, each (code << 8 | entry) + 1 in the high
// 20 bits and the child code in the low 12, 0 when empty: at most 4094 strings
// are defined between clears, so it stays under half full, and a clear wipes
// 32 KB instead of a 2 MiB table of child links.
class lzwTable {
public:
    explicit lzwTable(std::vector<uint32_t>& slotsIn) : slots(slotsIn) { clear(); }

    void clear() { slots.assign(kSlots, 0); }

    // The child code, or 0 when the string is not in the table.
    uint32_t find(uint32_t code, uint32_t entry, uint32_t*& slot)
    {
        const uint32_t key = ((code << 8) | entry) + 1;
        uint32_t i = (key * 2654435761u) >> (32 - kSlotBits);
        while (true) {
            uint32_t& s = slots[i];
            if (s == 0) {
                slot = &s;
                return 0;
            }
            if ((s >> 12) == key) {
                return s & 0xFFF;
            }
            i = (i + 1) & (kSlots - 1);
        }
    }

    static void define(uint32_t* slot, uint32_t code, uint32_t entry, uint32_t child)
    {
        *slot = ((((code << 8) | entry) + 1) << 12) | child;
    }

private:
    static constexpr int kSlotBits = 13;
    static constexpr uint32_t kSlots = 1u << kSlotBits;
    std::vector<uint32_t>& slots;
};

void writeLzwImage(gifFrameEncoder& w, int depth)
{
    const uint32_t clearCode = 1u << depth;
    lzwTable table(w.codeTable);

    w.out.push_back(static_cast<uint8_t>(depth)); // LZW minimum code size
    lzwOutput lzw(w.out);
    int codeSize = depth + 1;
    uint32_t maxCode = clearCode + 1;
    lzw.writeCode(clearCode, codeSize);

    const size_t count = static_cast<size_t>(w.width) * static_cast<size_t>(w.height);
    const uint8_t* frame = w.frame.data();
    uint32_t current = frame[3]; // the frame is never empty
    for (size_t i = 1; i < count; ++i) {
        const uint32_t entry = frame[i * 4 + 3];
        uint32_t* slot = nullptr;
        const uint32_t child = table.find(current, entry, slot);
        if (child) {
            current = child;
            continue;
        }
        lzw.writeCode(current, codeSize);
        lzwTable::define(slot, current, entry, ++maxCode);
        if (maxCode >= (1u << codeSize)) {
            ++codeSize;
        }
        if (maxCode == kLzwCodes - 1) {
            lzw.writeCode(clearCode, codeSize);
            table.clear();
            codeSize = depth + 1;
            maxCode = clearCode + 1;
        }
        current = entry;
    }
    lzw.writeCode(current, codeSize);
    lzw.writeCode(clearCode, codeSize);
    lzw.writeCode(clearCode + 1, depth + 1);
    lzw.finish();
}

bool writeBytes(gifAnimationWriter& w, std::vector<uint8_t>& bytes)
{
    const bool ok = w.file->write(bytes.data(), bytes.size());
    bytes.clear();
    return ok;
}

// Maps one frame to its colour table and writes its graphic control
// extension, image descriptor, table and LZW data into w.out.
void encodeFrame(gifFrameEncoder& w, const uint8_t* pixels, uint32_t delay, int depth, bool dither)
{
    const size_t count = static_cast<size_t>(w.width) * static_cast<size_t>(w.height);
    w.frame.resize(count * 4);
    std::memcpy(w.frame.data(), pixels, count * 4);
    for (size_t i = 0; i < count; ++i) {
        uint8_t* p = w.frame.data() + i * 4;
        if (p[3] == 0) {
            p[0] = p[1] = p[2] = 0;
        }
    }

    gifFramePalette pal;
    pal.depth = depth;
    if (dither) {
        buildColorTree(w, w.frame.data(), count, pal);
        ditherFrame(w, pal);
    } else {
        if (!w.quantizer) {
            w.quantizer = std::make_unique<ColorQuant::WuColorQuant>();
        }
        pal.quantizer = w.quantizer.get();
        quantizeFrame(w, pal);
    }

    std::vector<uint8_t>& out = w.out;
    out.clear();
    // graphic control: disposal 3 (restore to previous), transparent colour present
    const uint8_t control[] = {0x21, 0xF9, 0x04, 0x0D};
    out.insert(out.end(), control, control + 4);
    put16(out, delay);
    out.push_back(kTransparentEntry);
    out.push_back(0x00);
    // image descriptor: whole canvas, local table of 2^depth entries
    out.push_back(0x2C);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<uint32_t>(w.width));
    put16(out, static_cast<uint32_t>(w.height));
    out.push_back(static_cast<uint8_t>(0x80 + depth - 1));
    out.insert(out.end(), 3, 0); // entry 0: transparent black
    for (int i = 1; i < (1 << depth); ++i) {
        out.push_back(pal.red[i]);
        out.push_back(pal.green[i]);
        out.push_back(pal.blue[i]);
    }
    writeLzwImage(w, depth);
}

bool checkFrameArguments(const gifAnimationWriter* writer, bool havePixels, int width, int height, int depth,
                         const char* who)
{
    if (!writer || !writer->file) {
        return false;
    }
    if (!havePixels || width != writer->width || height != writer->height || depth < 2 || depth > 8) {
        std::cout << "ERROR! " << who << "() - A " << width << " x " << height << " frame of depth " << depth
                  << " does not fit the " << writer->width << " x " << writer->height << " animation" << std::endl;
        return false;
    }
    return true;
}

} // namespace

gifAnimationWriter::gifAnimationWriter() = default;
gifAnimationWriter::~gifAnimationWriter() = default;

bool openGifAnimation(gifAnimationWriter* writer, const std::string& path, int width, int height, uint32_t delay)
{
    if (!writer || writer->file) {
        return false;
    }
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) {
        std::cout << "ERROR! openGifAnimation() - Cannot write a " << width << " x " << height
                  << " GIF (sides must be 1 to 65535): " << path << std::endl;
        return false;
    }
    auto file = std::make_unique<atomicFileWriter>(path);
    if (!file->isOpen()) {
        std::cout << "ERROR! openGifAnimation() - Cannot open file: " << path << std::endl;
        return false;
    }
    writer->file = std::move(file);
    writer->width = width;
    writer->height = height;
    writer->encoder.width = width;
    writer->encoder.height = height;
    writer->encoder.frame.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);

    std::vector<uint8_t> out;
    const char* head = "GIF89a";
    out.insert(out.end(), head, head + 6);
    put16(out, static_cast<uint32_t>(width));
    put16(out, static_cast<uint32_t>(height));
    out.push_back(0xF0); // global table of 2 entries, 8-bit colour resolution
    out.push_back(0);    // background index
    out.push_back(0);    // pixel aspect
    out.insert(out.end(), 6, 0); // both global entries black
    if ((delay & 0xFFFF) != 0) {
        const uint8_t loopHead[] = {0x21, 0xFF, 0x0B};
        out.insert(out.end(), loopHead, loopHead + 3);
        const char* app = "NETSCAPE2.0";
        out.insert(out.end(), app, app + 11);
        out.push_back(0x03);
        out.push_back(0x01);
        put16(out, 0); // loop forever
        out.push_back(0x00);
    }
    if (!writeBytes(*writer, out)) {
        std::cout << "ERROR! openGifAnimation() - Cannot write file: " << path << std::endl;
        writer->file.reset();
        writer->encoder.frame.clear();
        return false;
    }
    return true;
}

bool addGifAnimationFrame(gifAnimationWriter* writer, const uint8_t* pixels, int width, int height, uint32_t delay,
                          int depth, bool dither)
{
    if (!checkFrameArguments(writer, pixels != nullptr, width, height, depth, "addGifAnimationFrame")) {
        return false;
    }
    gifFrameEncoder& enc = writer->encoder;
    encodeFrame(enc, pixels, delay, depth, dither);
    if (!writeBytes(*writer, enc.out)) {
        std::cout << "ERROR! addGifAnimationFrame() - Cannot write the GIF file" << std::endl;
        return false;
    }
    return true;
}

bool addGifAnimationFrames(gifAnimationWriter* writer, const std::vector<const uint8_t*>& frames, int width,
                           int height, uint32_t delay, int depth, bool dither,
                           const std::function<bool(size_t)>& afterEach)
{
    const bool havePixels = std::all_of(frames.begin(), frames.end(), [](const uint8_t* p) { return p != nullptr; });
    if (!checkFrameArguments(writer, havePixels, width, height, depth, "addGifAnimationFrames")) {
        return false;
    }
    // The quantised path keeps one quantiser (88 MB) and runs on the calling
    // thread; the dithered path's scratch is a few bytes a pixel, so frames
    // are encoded in parallel and written in order.
    size_t workers = 1;
    if (dither) {
        workers = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8); // about 21 MB each at 1024 x 768
    }
    while (writer->helpers.size() + 1 < workers) {
        writer->helpers.push_back(std::make_unique<gifFrameEncoder>());
    }
    std::vector<gifFrameEncoder*> encoders{&writer->encoder};
    for (size_t k = 0; k + 1 < workers; ++k) {
        encoders.push_back(writer->helpers[k].get());
    }
    for (gifFrameEncoder* enc : encoders) {
        enc->width = width;
        enc->height = height;
    }

    for (size_t first = 0; first < frames.size(); first += workers) {
        const size_t batch = std::min(workers, frames.size() - first);
        std::vector<std::thread> threads;
        size_t started = 1;
        try {
            for (; started < batch; ++started) {
                const size_t k = started;
                threads.emplace_back([&, k] { encodeFrame(*encoders[k], frames[first + k], delay, depth, dither); });
            }
        } catch (const std::system_error&) {
            // No thread to be had: the frames left are encoded here.
        }
        encodeFrame(*encoders[0], frames[first], delay, depth, dither);
        for (size_t k = started; k < batch; ++k) {
            encodeFrame(*encoders[k], frames[first + k], delay, depth, dither);
        }
        for (std::thread& t : threads) {
            t.join();
        }
        for (size_t k = 0; k < batch; ++k) {
            if (!writeBytes(*writer, encoders[k]->out)) {
                std::cout << "ERROR! addGifAnimationFrames() - Cannot write the GIF file" << std::endl;
                return false;
            }
            if (afterEach && !afterEach(first + k)) {
                return true;
            }
        }
    }
    return true;
}

bool closeGifAnimation(gifAnimationWriter* writer)
{
    if (!writer || !writer->file) {
        return false;
    }
    std::vector<uint8_t> trailer(1, 0x3B);
    bool ok = writeBytes(*writer, trailer);
    ok = writer->file->commit() && ok;
    if (!ok) {
        std::cout << "ERROR! closeGifAnimation() - Cannot write the GIF file" << std::endl;
    }
    writer->file.reset();
    writer->encoder = gifFrameEncoder(); // frees the frame buffer and the 88 MB quantiser
    writer->helpers.clear();
    return ok;
}
