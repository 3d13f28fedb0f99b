#pragma once
// Layered Photoshop files built byte by byte, for cases no editor writes:
// records that claim more than their data holds, layers without colour.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vxtest::psdfile {

struct channel {
    int16_t id;           // 0 red, 1 green, 2 blue, -1 transparency
    uint16_t compression; // 0 raw, 1 PackBits, 2 ZIP, 3 ZIP with prediction
    std::string data;
};

struct layer {
    int32_t top, left, bottom, right;
    std::string name;
    std::vector<channel> channels;
};

inline void be(std::string& out, uint64_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out += char((v >> (8 * i)) & 0xFF);
}

// An RGB file of the canvas size with the layers and, after them, the
// flattened image (its compression word, then its data).
inline std::string build(uint32_t width, uint32_t height, const std::vector<layer>& layers,
                         uint16_t compositeCompression, const std::string& compositeData, uint16_t channels = 3,
                         uint16_t depth = 8)
{
    std::string records, pixels;
    for (const layer& L : layers) {
        be(records, uint32_t(L.top), 4);
        be(records, uint32_t(L.left), 4);
        be(records, uint32_t(L.bottom), 4);
        be(records, uint32_t(L.right), 4);
        be(records, L.channels.size(), 2);
        for (const channel& c : L.channels) {
            be(records, uint16_t(c.id), 2);
            be(records, 2 + c.data.size(), 4);
            be(pixels, c.compression, 2);
            pixels += c.data;
        }
        std::string extra(8, '\0');
        extra += char(L.name.size());
        extra += L.name;
        extra.append(3 - L.name.size() % 4, '\0'); // the Pascal name fills a multiple of 4 bytes
        records += "8BIMnorm";
        records += std::string("\xff\0\0\0", 4);
        be(records, extra.size(), 4);
        records += extra;
    }
    std::string info;
    if (!layers.empty()) {
        be(info, layers.size(), 2);
        info += records + pixels;
        info.append(info.size() % 2, '\0');
    }
    std::string section;
    be(section, info.size(), 4);
    section += info;

    std::string file = "8BPS";
    be(file, 1, 2);
    file.append(6, '\0');
    be(file, channels, 2);
    be(file, height, 4);
    be(file, width, 4);
    be(file, depth, 2);
    be(file, 3, 2);
    be(file, 0, 4); // colour mode data
    be(file, 0, 4); // image resources
    be(file, section.size(), 4);
    file += section;
    be(file, compositeCompression, 2);
    return file + compositeData;
}

// A zlib stream of n zero bytes (run-length matching: fast, and as small as
// deflate makes it).
inline std::string zlibZeros(uint64_t n)
{
    z_stream zs{};
    deflateInit2(&zs, 9, Z_DEFLATED, 15, 9, Z_RLE);
    static const std::vector<unsigned char> zeros(size_t(1) << 20, 0);
    std::string out;
    std::vector<unsigned char> buf(size_t(1) << 16);
    for (;;) {
        const uInt take = uInt(n < zeros.size() ? n : zeros.size());
        zs.next_in = const_cast<unsigned char*>(zeros.data());
        zs.avail_in = take;
        n -= take;
        const int flush = n == 0 ? Z_FINISH : Z_NO_FLUSH;
        int rc;
        do {
            zs.next_out = buf.data();
            zs.avail_out = uInt(buf.size());
            rc = deflate(&zs, flush);
            out.append(reinterpret_cast<char*>(buf.data()), buf.size() - zs.avail_out);
        } while (zs.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
        if (flush == Z_FINISH)
            break;
    }
    deflateEnd(&zs);
    return out;
}

// The crafted files, each claiming far more pixels than its data can fill,
// or (the wide flattened one) storing 56 planes of which four are used. None
// has a layer that reads; compositeReads tells whether the flattened image does.
struct crafted {
    const char* what;
    std::string bytes;
    bool compositeReads;
};

inline std::vector<crafted> craftedFiles()
{
    const int32_t side = 16384;
    std::vector<crafted> files;
    {
        // eight layers whose records claim 16384 x 16384 with 2-byte channels
        std::vector<layer> layers;
        for (int i = 0; i < 8; ++i) {
            layer L{0, 0, side, side, "L" + std::to_string(i), {}};
            for (int16_t id : {-1, 0, 1, 2})
                L.channels.push_back({id, 2, zlibZeros(uint64_t(1) << 18)});
            layers.push_back(L);
        }
        files.push_back({"huge two-byte layers", build(2, 2, layers, 0, std::string(2 * 2 * 3 * 2, '\0'), 3, 16), true});
    }
    files.push_back({"56-channel ZIP flattened image",
                     build(4096, 4096, {}, 2, zlibZeros(uint64_t(4096) * 4096 * 56), 56), true});
    files.push_back({"colourless layer", build(2, 2, {{0, 0, side, side, "a", {}}}, 0, std::string(2 * 2 * 3, '\0')), true});
    files.push_back({"two colourless layers",
                     build(2, 2, {{0, 0, side, side, "a", {}}, {0, 0, side, side, "b", {{-1, 0, ""}}}}, 0,
                           std::string(2 * 2 * 3, '\0')),
                     true});
    {
        // a flattened image of 56 planes of 16384 x 16384 (15 GB), long enough
        // for its size but whose stream ends after a megabyte
        std::string data = zlibZeros(uint64_t(1) << 20);
        data.resize(size_t(side) * side * 56 / 1032 + 4096, '\0');
        files.push_back({"15 GB ZIP flattened image", build(side, side, {}, 2, data, 56), false});
    }
    return files;
}

} // namespace vxtest::psdfile
