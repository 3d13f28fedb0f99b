// Splitting a large layered image into PNG files: a 4096 x 4096 canvas with
// 50 RLE-compressed layers of 640 x 640 pixels (body parts of a big character).
#include "EngineCore/export/layeredImageImport.h"

#include "tests/support/testSupport.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <vector>

namespace {

// Appends v as two bytes, high byte first. be32 writes the high half, then the low half, so
// be32(0x00010002) appends 00 01 00 02.
void be16(std::vector<uint8_t>& o, uint32_t v)
{
    o.push_back(uint8_t(v >> 8));
    o.push_back(uint8_t(v));
}
void be32(std::vector<uint8_t>& o, uint32_t v)
{
    be16(o, v >> 16);
    be16(o, v & 0xFFFF);
}

// PackBits of one row: literal runs of up to 128 bytes, repeats where a byte
// repeats three times or more.
std::vector<uint8_t> packRow(const uint8_t* row, size_t n)
{
    std::vector<uint8_t> out;
    size_t i = 0;
    while (i < n) {
        // Counts how many bytes starting at i equal row[i]. The count stops at 128 or at the row's
        // end.
        size_t run = 1;
        while (i + run < n && run < 128 && row[i + run] == row[i])
            ++run;
        if (run >= 3) {
            // The header 257 - run is the count byte of a repeat: a run of 3 gives 254 and a run
            // of 128 gives 129. Exactly one byte to repeat follows it.
            out.push_back(uint8_t(257 - run));
            out.push_back(row[i]);
            i += run;
            continue;
        }
        size_t lit = 0;
        // The literal stops where three equal bytes begin, so the next pass of the outer loop can
        // encode them as a repeat. Because run < 3 here, row[i] does not start a triple, so lit is
        // at least 1 and lit - 1 cannot wrap.
        while (i + lit < n && lit < 128 &&
               !(i + lit + 2 < n && row[i + lit] == row[i + lit + 1] && row[i + lit] == row[i + lit + 2]))
            ++lit;
        // Header 0..127 stands for 1..128 literal bytes.
        out.push_back(uint8_t(lit - 1));
        out.insert(out.end(), row + i, row + i + lit);
        i += lit;
    }
    return out;
}

std::vector<uint8_t> makeLayeredFile(int canvas, int layers, int side)
{
    // File header: signature, version 1 and six reserved zero bytes. Then come 4 channels, height
    // and width (both set to canvas), 8 bits per channel, and colour mode 3.
    std::vector<uint8_t> f{'8', 'B', 'P', 'S'};
    be16(f, 1);
    f.insert(f.end(), 6, 0);
    be16(f, 4);
    be32(f, canvas);
    be32(f, canvas);
    be16(f, 8);
    be16(f, 3);
    be32(f, 0); // colour mode data
    be32(f, 0); // image resources

    // channel data of every layer: four planes of a soft gradient with an oval alpha
    std::vector<std::vector<uint8_t>> channelData;
    for (int l = 0; l < layers; ++l) {
        for (int ch = 0; ch < 4; ++ch) {
            std::vector<uint8_t> data;
            // Each channel block starts with compression type 1. Next come the packed byte count
            // of every row, then the packed rows in the same order.
            be16(data, 1);
            std::vector<std::vector<uint8_t>> rows;
            std::vector<uint8_t> row(side);
            for (int y = 0; y < side; ++y) {
                for (int x = 0; x < side; ++x) {
                    const int dx = x - side / 2, dy = y - side / 2;
                    // The alpha plane (ch 3) is 255 inside a circle of radius side/2 centred in
                    // the layer, and 0 outside it. For side 640 the test is dx² + dy² < 102400.
                    // The other planes get a gradient that differs per channel and layer.
                    row[x] = ch == 3 ? (dx * dx + dy * dy < side * side / 4 ? 255 : 0)
                                     : uint8_t((x * (ch + 1) + y * (l + 1) + ((x * y) >> 6)) & 0xFF);
                }
                rows.push_back(packRow(row.data(), row.size()));
            }
            for (const auto& r : rows)
                be16(data, uint32_t(r.size()));
            for (const auto& r : rows)
                data.insert(data.end(), r.begin(), r.end());
            channelData.push_back(std::move(data));
        }
    }
    std::vector<uint8_t> info;
    be16(info, uint32_t(layers));
    for (int l = 0; l < layers; ++l) {
        // The offsets are taken modulo canvas - side (3456 here), so every layer lies inside the
        // canvas. Layer 1, for example, sits at left 397, top 911.
        const int left = (l * 397) % (canvas - side), top = (l * 911) % (canvas - side);
        // The layer rectangle is written in the order top, left, bottom, right.
        be32(info, top);
        be32(info, left);
        be32(info, top + side);
        be32(info, left + side);
        be16(info, 4);
        const int16_t ids[4] = {-1, 0, 1, 2};
        for (int ch = 0; ch < 4; ++ch) {
            be16(info, uint16_t(ids[ch]));
            // These lengths must match the blocks that are appended, in the same channel order,
            // after all the layer records.
            be32(info, uint32_t(channelData[l * 4 + (ids[ch] + 1)].size()));
        }
        // Blend-mode signature and key, opacity 255, then three zero bytes.
        info.insert(info.end(), {'8', 'B', 'I', 'M', 'n', 'o', 'r', 'm', 255, 0, 0, 0});
        const std::string name = "part" + std::to_string(l);
        std::vector<uint8_t> extra;
        // Extra data: two zero-length sections, then the name as a length byte plus characters.
        // The name is padded so that the part after the 8 section bytes is a multiple of 4. For
        // example, "part0" takes 6 bytes padded to 8, so extra is 16 bytes.
        be32(extra, 0);
        be32(extra, 0);
        extra.push_back(uint8_t(name.size()));
        extra.insert(extra.end(), name.begin(), name.end());
        while ((extra.size() - 8) % 4)
            extra.push_back(0);
        be32(info, uint32_t(extra.size()));
        info.insert(info.end(), extra.begin(), extra.end());
    }
    for (int l = 0; l < layers; ++l)
        for (int16_t id : {-1, 0, 1, 2})
            info.insert(info.end(), channelData[l * 4 + (id + 1)].begin(), channelData[l * 4 + (id + 1)].end());
    // The layer info block is padded to an even length.
    if (info.size() % 2)
        info.push_back(0);
    // The outer section length counts the info block plus its own 4-byte length field and the
    // 4-byte global mask length written after it.
    be32(f, uint32_t(info.size() + 4 + 4));
    be32(f, uint32_t(info.size()));
    f.insert(f.end(), info.begin(), info.end());
    be32(f, 0); // global mask info
    // flattened image: raw, all transparent
    be16(f, 0);
    // The composite image uses compression 0 and is all zero bytes. That is 4096 × 4096 × 4, about
    // 67 MB.
    f.insert(f.end(), size_t(canvas) * canvas * 4, 0);
    return f;
}

void BM_SplitLayeredImage4kWith50Layers(benchmark::State& state)
{
    vxtest::TempDir dir;
    // The file is generated and written once, before timing. Every iteration splits this same file
    // into the same folder.
    const std::vector<uint8_t> file = makeLayeredFile(4096, 50, 640);
    const std::string psd = dir.file("big.psd");
    std::ofstream(psd, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
    size_t layers = 0;
    for (auto _ : state) {
        const psdSplitResult r = splitPSDLayersToPNG(psd, dir.path() + "/");
        layers = r.layers.size();
    }
    // Both counters come from the last iteration.
    state.counters["layers"] = double(layers);
    state.counters["file_MB"] = double(file.size()) / 1e6;
}
BENCHMARK(BM_SplitLayeredImage4kWith50Layers)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
