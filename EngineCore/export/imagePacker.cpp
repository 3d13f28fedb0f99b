/*
 * Packs loose images into one square atlas and reads such atlases back. Image sizes come from the
 * PNG header when possible and from a full decode otherwise. packImagesToAtlas pads each size and
 * hands the rectangles to binPackRects. It accepts the result only when every image lands in the
 * first bin, then draws the atlas with drawAtlasImage and writes the layout JSON.
 * readAtlasLayoutFrames and readAtlasLayoutSize both go through parseLayout, and
 * addImagesToAtlasFolder combines copying, reading the old layout and repacking.
 */
#include "EngineCore/export/imagePacker.h"

#include "EngineCore/Utilities/BinPacker.h"
#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/animation/json/jsonParse.h"
#include "platform/fileio/atomicFile.h"
#include "platform/image/appleImage.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>

namespace {

// Width and height from a PNG's IHDR chunk, without decoding the pixels.
bool pngHeaderSize(const std::string& path, int32_t& w, int32_t& h)
{
    // A PNG starts with an 8-byte signature, then the first chunk's 4-byte length and 4-byte type,
    // which must be IHDR; its data begins with big-endian width and height at offsets 16 and 20,
    // so 24 bytes are enough.
    std::ifstream in(path, std::ios::binary);
    unsigned char head[24];
    if (!in.read(reinterpret_cast<char*>(head), sizeof head))
        return false;
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (std::memcmp(head, sig, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0)
        return false;
    const auto be32 = [&](int at) {
        return (uint32_t(head[at]) << 24) | (uint32_t(head[at + 1]) << 16) | (uint32_t(head[at + 2]) << 8) |
               uint32_t(head[at + 3]);
    };
    const uint32_t uw = be32(16), uh = be32(20);
    // Zero is not a valid PNG dimension, and values above 0x7FFFFFFF would turn negative when
    // stored in int32_t.
    if (uw == 0 || uh == 0 || uw > 0x7FFFFFFF || uh > 0x7FFFFFFF)
        return false;
    w = int32_t(uw);
    h = int32_t(uh);
    return true;
}

// The layout's document when it has a "meta" object with "size" and a "frames"
// array; false otherwise.
bool parseLayout(const std::string& layoutPath, rapidjson::Document& doc)
{
    if (!fileExists(layoutPath))
        return false;
    std::string error;
    // A missing file fails silently above; only a file that exists but does not parse, or parses
    // to something other than an object, is reported.
    if (!dataExSerialize::parseJson(doc, readFileToString(layoutPath), error) || !doc.IsObject()) {
        std::cout << "ERROR! Atlas layout " << layoutPath << " is not a JSON object" << std::endl;
        return false;
    }
    const auto meta = doc.FindMember("meta");
    const auto frames = doc.FindMember("frames");
    // Only the presence and types of the two members are checked here; callers check deeper fields
    // themselves.
    if (meta == doc.MemberEnd() || frames == doc.MemberEnd() || !meta->value.IsObject() || !frames->value.IsArray()) {
        std::cout << "ERROR! Atlas layout " << layoutPath << " lacks \"meta\" or \"frames\"" << std::endl;
        return false;
    }
    return true;
}

bool readIntMember(const rapidjson::Value& obj, const char* name, int32_t& out)
{
    if (!obj.IsObject())
        return false;
    const auto it = obj.FindMember(name);
    // Requires a value stored as an int, so 12.0 or "12" fails instead of converting, and out is
    // left untouched on failure.
    if (it == obj.MemberEnd() || !it->value.IsInt())
        return false;
    out = it->value.GetInt();
    return true;
}

} // namespace

std::vector<std::pair<int32_t, int32_t>> getImageFileSizes(const std::vector<std::string>& imagePaths)
{
    std::vector<std::pair<int32_t, int32_t>> sizes;
    sizes.reserve(imagePaths.size());
    for (const std::string& path : imagePaths) {
        int32_t w = 0, h = 0;
        // When the file is not a PNG or its header cannot be read, the whole image is decoded and
        // only its dimensions are kept; the pair stays (0, 0) when that also fails.
        if (!pngHeaderSize(path, w, h)) {
            int iw = 0, ih = 0;
            unsigned char* pixels = loadAppleImage(path, iw, ih);
            std::free(pixels);
            if (pixels) {
                w = iw;
                h = ih;
            }
        }
        sizes.emplace_back(w, h);
    }
    return sizes;
}

bool drawAtlasImage(const std::vector<std::string>& imagePaths, const std::string& atlasPath, int32_t atlasSize,
                    const std::vector<imagePackPlacement>& placements)
{
    // imagePaths serves only this count check; each image is loaded from its placement's own path.
    if (placements.size() != imagePaths.size() || atlasSize <= 0)
        return false;
    // Zero-filled RGBA, so every pixel no image covers is transparent black.
    std::vector<unsigned char> canvas(size_t(atlasSize) * size_t(atlasSize) * 4, 0);
    for (const imagePackPlacement& place : placements) {
        int w = 0, h = 0;
        // The loader's buffer is released with std::free by the unique_ptr on every return path,
        // including the error below.
        std::unique_ptr<unsigned char, void (*)(void*)> pixels(loadAppleImage(place.path, w, h), &std::free);
        if (!pixels) {
            std::cout << "ERROR! drawAtlasImage() - Cannot load " << place.path << std::endl;
            return false;
        }
        // clip to the canvas; placements from the packer always lie inside
        for (int y = 0; y < h; ++y) {
            // Rows above or below the canvas are skipped one at a time; int64_t keeps place.y + y
            // from overflowing.
            const int64_t cy = int64_t(place.y) + y;
            if (cy < 0 || cy >= atlasSize)
                continue;
            // Image columns x0 .. x1 fall inside the canvas. For atlasSize 64, place.x 60 and w
            // 10: x0 = 0 and x1 = min(10, 4) = 4, so four pixels are copied; for place.x -3,
            // copying starts at image column 3.
            const int x0 = std::max(0, -place.x);
            const int x1 = int(std::min<int64_t>(w, int64_t(atlasSize) - place.x));
            if (x1 <= x0)
                continue;
            std::memcpy(&canvas[(size_t(cy) * atlasSize + size_t(place.x + x0)) * 4],
                        pixels.get() + (size_t(y) * w + x0) * 4, size_t(x1 - x0) * 4);
        }
    }
    // The written image is always atlasSize x atlasSize, whatever area the placements actually
    // use.
    return writeApplePNG(atlasPath, canvas.data(), atlasSize, atlasSize);
}

bool packImagesToAtlas(const std::vector<std::string>& imagePaths, const std::string& atlasPath,
                       const std::string& layoutPath, int32_t padding, int32_t atlasSize)
{
    const std::vector<std::pair<int32_t, int32_t>> sizes = getImageFileSizes(imagePaths);
    if (sizes.size() != imagePaths.size() || imagePaths.empty() || padding < 0 || atlasSize <= 0)
        return false;
    std::vector<int32_t> rects;
    for (size_t i = 0; i < sizes.size(); ++i) {
        // Any image whose size could not be read stops the pack before anything is written.
        if (sizes[i].first <= 0 || sizes[i].second <= 0) {
            std::cout << "ERROR! packImagesToAtlas() - Cannot read image " << imagePaths[i] << std::endl;
            return false;
        }
        // Each image becomes a rectangle grown by padding on all four sides, pushed as a flat
        // width, height pair; with padding 2 a 30 x 20 image asks for 34 x 24.
        rects.push_back(sizes[i].first + 2 * padding);
        rects.push_back(sizes[i].second + 2 * padding);
    }
    std::vector<std::vector<int32_t>> packs;
    // packs holds one vector per bin; an image too large even for an empty atlas makes
    // binPackRects fail.
    if (!binPackRects(rects, packs, atlasSize, false) || packs.empty()) {
        std::cout << "ERROR! packImagesToAtlas() - An image with its padding is larger than the atlas" << std::endl;
        return false;
    }
    std::vector<imagePackPlacement> placements;
    const std::vector<int32_t>& first = packs[0];
    // A bin's entries come in groups of four, the first three read here as input index, x and y;
    // the fourth is not used.
    for (size_t k = 0; k + 3 < first.size(); k += 4) {
        imagePackPlacement place;
        place.index = first[k];
        // The packer places the padded rectangle, so the image starts padding pixels inside it: a
        // rectangle at (0, 0) with padding 2 puts the image at (2, 2).
        place.x = first[k + 1] + padding;
        place.y = first[k + 2] + padding;
        place.path = imagePaths[place.index];
        place.fileName = getFileNameFromPath(place.path);
        place.w = sizes[place.index].first;
        place.h = sizes[place.index].second;
        placements.push_back(place);
    }
    // Fewer placements than images means the packer spilled some into further bins, which a
    // single-atlas layout cannot describe.
    if (placements.size() != imagePaths.size()) {
        std::cout << "ERROR! packImagesToAtlas() - The images do not fit into one " << atlasSize << " x "
                  << atlasSize << " atlas" << std::endl;
        return false;
    }
    // The atlas PNG is drawn and written before the layout is built, so a failed draw leaves no
    // layout written by this call.
    if (!drawAtlasImage(imagePaths, atlasPath, atlasSize, placements))
        return false;

    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    w.StartObject();
    w.Key("frames");
    w.StartArray();
    // Frames follow packing order, not input order, and the input index is not stored; reading
    // back numbers them by array position.
    for (const imagePackPlacement& place : placements) {
        w.StartObject();
        w.Key("filename");
        w.String(place.fileName.c_str(), static_cast<rapidjson::SizeType>(place.fileName.size()));
        w.Key("frame");
        w.StartObject();
        w.Key("x");
        w.Int(place.x);
        w.Key("y");
        w.Int(place.y);
        w.Key("w");
        w.Int(place.w);
        w.Key("h");
        w.Int(place.h);
        w.EndObject();
        w.EndObject();
    }
    w.EndArray();
    w.Key("meta");
    w.StartObject();
    w.Key("size");
    w.StartObject();
    w.Key("w");
    w.Int(atlasSize);
    w.Key("h");
    w.Int(atlasSize);
    w.Key("padding");
    w.Int(padding);
    w.EndObject();
    w.EndObject();
    w.EndObject();
    if (!writeFileAtomically(layoutPath, buffer.GetString(), buffer.GetSize())) {
        std::cout << "ERROR! packImagesToAtlas() - Cannot write " << layoutPath << std::endl;
        return false;
    }
    return true;
}

std::vector<imagePackPlacement> readAtlasLayoutFrames(const std::string& layoutPath)
{
    std::vector<imagePackPlacement> out;
    rapidjson::Document doc;
    if (!parseLayout(layoutPath, doc))
        return out;
    // parseLayout has already made sure "frames" exists and is an array, so operator[] and
    // GetArray here cannot meet a missing or wrong-typed member.
    for (const rapidjson::Value& frame : doc["frames"].GetArray()) {
        imagePackPlacement place;
        const auto name = frame.IsObject() ? frame.FindMember("filename") : frame.MemberEnd();
        const auto rect = frame.IsObject() ? frame.FindMember("frame") : frame.MemberEnd();
        // One malformed entry (not an object, a non-string filename, or any of x, y, w, h missing
        // or not an int) discards the whole layout, so callers never get a partial frame list.
        if (!frame.IsObject() || name == frame.MemberEnd() || !name->value.IsString() || rect == frame.MemberEnd() ||
            !readIntMember(rect->value, "x", place.x) || !readIntMember(rect->value, "y", place.y) ||
            !readIntMember(rect->value, "w", place.w) || !readIntMember(rect->value, "h", place.h)) {
            std::cout << "ERROR! Atlas layout " << layoutPath << " has a damaged frame" << std::endl;
            return {};
        }
        place.fileName = name->value.GetString();
        // The index is the position in the frames array; path stays empty because the layout
        // stores only file names.
        place.index = static_cast<int32_t>(out.size());
        out.push_back(place);
    }
    return out;
}

bool readAtlasLayoutSize(const std::string& layoutPath, int32_t& width, int32_t& height, int32_t& padding)
{
    rapidjson::Document doc;
    if (!parseLayout(layoutPath, doc))
        return false;
    const rapidjson::Value& meta = doc["meta"];
    const auto size = meta.FindMember("size");
    int32_t w = 0, h = 0, p = 0;
    // The outputs change only when all three values are present, so a failed read leaves the
    // caller's values as they were.
    if (size == meta.MemberEnd() || !readIntMember(size->value, "w", w) || !readIntMember(size->value, "h", h) ||
        !readIntMember(size->value, "padding", p))
        return false;
    width = w;
    height = h;
    padding = p;
    return true;
}

bool addImagesToAtlasFolder(const std::vector<std::string>& imagePaths, const std::string& folder,
                            const std::string& imageSubfolder, const std::string& atlasName,
                            const std::string& layoutName, int32_t padding, int32_t atlasSize)
{
    std::vector<std::string> paths;
    for (const std::string& src : imagePaths) {
        // folder and imageSubfolder are joined directly, so each must already end with a
        // separator.
        const std::string dst = folder + imageSubfolder + getFileNameFromPath(src);
        // A source already at its destination is not copied onto itself; any other copy overwrites
        // a same-named file there.
        if (dst != src && !fileCopy(src, dst)) {
            std::cout << "ERROR! addImagesToAtlasFolder() - Cannot copy " << src << std::endl;
            return false;
        }
        paths.push_back(dst);
    }
    // Images the existing layout lists are kept by file name unless a new image has the same
    // destination path; a missing or damaged layout adds none.
    for (const imagePackPlacement& place : readAtlasLayoutFrames(folder + layoutName)) {
        const std::string kept = folder + imageSubfolder + place.fileName;
        if (std::find(paths.begin(), paths.end(), kept) == paths.end())
            paths.push_back(kept);
    }
    // Old and new images are repacked from scratch, so earlier images can move, and the atlas and
    // layout are replaced.
    return packImagesToAtlas(paths, folder + atlasName, folder + layoutName, padding, atlasSize);
}
