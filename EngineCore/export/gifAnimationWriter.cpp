#include "EngineCore/export/gifAnimationWriter.h"

#include "platform/fileio/atomicFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

constexpr int kLzwCodes = 4096;
constexpr int kTransparentEntry = 0;

void put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// ---- colour tree (dithered path) ----

void swapPixels(uint8_t* image, int a, int b)
{
    uint8_t t[4];
    std::memcpy(t, image + a * 4, 4);
    std::memcpy(image + a * 4, image + b * 4, 4);
    std::memcpy(image + b * 4, t, 4);
}

// Partitions [left, right) around the pixel at pivotIndex on one channel and
// returns the pivot's final place. Pixels equal to the pivot go alternately
// right and left so runs of one value still split evenly.
int partition(uint8_t* image, int left, int right, int channel, int pivotIndex)
{
    const int pivotValue = image[pivotIndex * 4 + channel];
    swapPixels(image, pivotIndex, right - 1);
    int store = left;
    bool sendLeft = false;
    for (int i = left; i < right - 1; ++i) {
        const int v = image[i * 4 + channel];
        if (v < pivotValue) {
            swapPixels(image, i, store);
            ++store;
        } else if (v == pivotValue) {
            if (sendLeft) {
                swapPixels(image, i, store);
                ++store;
            }
            sendLeft = !sendLeft;
        }
    }
    swapPixels(image, store, right - 1);
    return store;
}

// Leaves the element of rank `wanted` at that position, smaller ones before.
void partitionByMedian(uint8_t* image, int left, int right, int channel, int wanted)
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

void splitPalette(uint8_t* image, int count, int first, int last, int split, int step, int node,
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
            uint8_t r = first == darkest ? 255 : 0, g = r, b = r;
            for (int i = 0; i < count; ++i) {
                const uint8_t* p = image + i * 4;
                if (first == darkest) {
                    r = std::min(r, p[0]);
                    g = std::min(g, p[1]);
                    b = std::min(b, p[2]);
                } else {
                    r = std::max(r, p[0]);
                    g = std::max(g, p[1]);
                    b = std::max(b, p[2]);
                }
            }
            pal.red[first] = r;
            pal.green[first] = g;
            pal.blue[first] = b;
            return;
        }
        uint64_t r = 0, g = 0, b = 0;
        for (int i = 0; i < count; ++i) {
            r += image[i * 4 + 0];
            g += image[i * 4 + 1];
            b += image[i * 4 + 2];
        }
        const uint64_t n = static_cast<uint64_t>(count);
        pal.red[first] = static_cast<uint8_t>((r + n / 2) / n);
        pal.green[first] = static_cast<uint8_t>((g + n / 2) / n);
        pal.blue[first] = static_cast<uint8_t>((b + n / 2) / n);
        return;
    }

    int lo[3] = {255, 255, 255};
    int hi[3] = {0, 0, 0};
    for (int i = 0; i < count; ++i) {
        for (int c = 0; c < 3; ++c) {
            const int v = image[i * 4 + c];
            lo[c] = std::min(lo[c], v);
            hi[c] = std::max(hi[c], v);
        }
    }
    const int rRange = hi[0] - lo[0];
    const int gRange = hi[1] - lo[1];
    const int bRange = hi[2] - lo[2];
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
    pal.splitValue[node] = image[countA * 4 + channel];

    splitPalette(image, countA, first, split, split - step, step / 2, node * 2, pal);
    splitPalette(image + static_cast<size_t>(countA) * 4, count - countA, split, last, split + step, step / 2,
                 node * 2 + 1, pal);
}

void buildColorTree(gifAnimationWriter& w, const uint8_t* pixels, size_t count, gifFramePalette& pal)
{
    w.treePixels.assign(pixels, pixels + count * 4);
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

// Floyd-Steinberg in 8.8 fixed point. The error is passed by linear index:
// there is no column test, so at a row end it flows into the adjacent row.
void ditherFrame(gifAnimationWriter& w, const gifFramePalette& pal)
{
    const int width = w.width;
    const int64_t count = static_cast<int64_t>(w.width) * w.height;
    uint8_t* frame = w.frame.data();
    w.ditherWork.resize(static_cast<size_t>(count) * 4);
    int32_t* work = w.ditherWork.data();
    for (int64_t i = 0; i < count * 4; ++i) {
        work[i] = static_cast<int32_t>(frame[i]) * 256;
    }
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
        int best = kTransparentEntry;
        int bestDistance = 1000000;
        closestEntry(pal, r, g, b, best, bestDistance, 1);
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

void quantizeFrame(gifAnimationWriter& w, gifFramePalette& pal)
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

    void writeCode(uint32_t code, int length)
    {
        for (int i = 0; i < length; ++i) {
            state.byte = static_cast<uint8_t>(state.byte | ((code & 1u) << state.bitIndex));
            code >>= 1;
            if (++state.bitIndex > 7) {
                state.chunk[state.chunkIndex++] = state.byte;
                state.bitIndex = 0;
                state.byte = 0;
                if (state.chunkIndex == 255) {
                    writeChunk();
                }
            }
        }
    }

    void finish()
    {
        while (state.bitIndex != 0) {
            writeCode(0, 1);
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

void writeLzwImage(gifAnimationWriter& w, int depth)
{
    const uint32_t clearCode = 1u << depth;
    const size_t tableSize = static_cast<size_t>(kLzwCodes) * 256;
    w.codeTable.assign(tableSize, 0);
    uint16_t* table = w.codeTable.data();

    w.out.push_back(static_cast<uint8_t>(depth)); // LZW minimum code size
    lzwOutput lzw(w.out);
    int codeSize = depth + 1;
    uint32_t maxCode = clearCode + 1;
    lzw.writeCode(clearCode, codeSize);

    const size_t count = static_cast<size_t>(w.width) * static_cast<size_t>(w.height);
    const uint8_t* frame = w.frame.data();
    int32_t current = frame[3]; // the frame is never empty
    for (size_t i = 1; i < count; ++i) {
        const uint8_t entry = frame[i * 4 + 3];
        const uint16_t child = table[static_cast<size_t>(current) * 256 + entry];
        if (child) {
            current = child;
            continue;
        }
        lzw.writeCode(static_cast<uint32_t>(current), codeSize);
        table[static_cast<size_t>(current) * 256 + entry] = static_cast<uint16_t>(++maxCode);
        if (maxCode >= (1u << codeSize)) {
            ++codeSize;
        }
        if (maxCode == kLzwCodes - 1) {
            lzw.writeCode(clearCode, codeSize);
            std::fill(table, table + tableSize, 0);
            codeSize = depth + 1;
            maxCode = clearCode + 1;
        }
        current = entry;
    }
    lzw.writeCode(static_cast<uint32_t>(current), codeSize);
    lzw.writeCode(clearCode, codeSize);
    lzw.writeCode(clearCode + 1, depth + 1);
    lzw.finish();
}

bool flushOut(gifAnimationWriter& w)
{
    const bool ok = w.file->write(w.out.data(), w.out.size());
    w.out.clear();
    return ok;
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
    writer->frame.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);

    std::vector<uint8_t>& out = writer->out;
    out.clear();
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
    if (!flushOut(*writer)) {
        std::cout << "ERROR! openGifAnimation() - Cannot write file: " << path << std::endl;
        writer->file.reset();
        writer->frame.clear();
        return false;
    }
    return true;
}

bool addGifAnimationFrame(gifAnimationWriter* writer, const uint8_t* pixels, int width, int height, uint32_t delay,
                          int depth, bool dither)
{
    if (!writer || !writer->file) {
        return false;
    }
    if (!pixels || width != writer->width || height != writer->height || depth < 2 || depth > 8) {
        std::cout << "ERROR! addGifAnimationFrame() - A " << width << " x " << height << " frame of depth " << depth
                  << " does not fit the " << writer->width << " x " << writer->height << " animation" << std::endl;
        return false;
    }
    gifAnimationWriter& w = *writer;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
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
    put16(out, static_cast<uint32_t>(width));
    put16(out, static_cast<uint32_t>(height));
    out.push_back(static_cast<uint8_t>(0x80 + depth - 1));
    out.insert(out.end(), 3, 0); // entry 0: transparent black
    for (int i = 1; i < (1 << depth); ++i) {
        out.push_back(pal.red[i]);
        out.push_back(pal.green[i]);
        out.push_back(pal.blue[i]);
    }
    writeLzwImage(w, depth);
    if (!flushOut(w)) {
        std::cout << "ERROR! addGifAnimationFrame() - Cannot write the GIF file" << std::endl;
        return false;
    }
    return true;
}

bool closeGifAnimation(gifAnimationWriter* writer)
{
    if (!writer || !writer->file) {
        return false;
    }
    writer->out.assign(1, 0x3B);
    bool ok = flushOut(*writer);
    ok = writer->file->commit() && ok;
    if (!ok) {
        std::cout << "ERROR! closeGifAnimation() - Cannot write the GIF file" << std::endl;
    }
    writer->file.reset();
    writer->frame.clear();
    writer->frame.shrink_to_fit();
    writer->out.clear();
    return ok;
}
