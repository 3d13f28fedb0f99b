/*
 * Writes a character's mesh, skeleton and per-frame animation caches as one compact JSON text. The
 * public entry points check the input first. writeDocument then drives writeMesh, writeSkeleton,
 * writeClip for each packet, writeSwapItems and writeAnchors, all appending to one jsonText. That
 * buffer batches the text and hands it to a sink, either a file writer that is committed only on
 * success or a string. A progressReporter counts one step for the mesh and skeleton and one per
 * frame of each clip table, and a cancel from its callback stops the write at the next frame.
 */
#include "EngineCore/export/JSONExport.h"

#include "EngineCore/animation/anchorPoint.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshBoneUtil.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "EngineCore/mesh/meshRenderRegion.h"
#include "platform/fileio/atomicFile.h"

#include <glm/gtc/type_ptr.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <set>

namespace JSONExport {

namespace {

// "00" ... "99": two decimals per table look-up.
struct digitPairs {
    // Entry i occupies text[2i] and text[2i + 1], so index 2 x i points at its two digits; the
    // table is filled once at static initialisation.
    char text[200];
    digitPairs()
    {
        for (int i = 0; i < 100; ++i) {
            text[2 * i] = static_cast<char>('0' + i / 10);
            text[2 * i + 1] = static_cast<char>('0' + i % 10);
        }
    }
};
const digitPairs pairs;

} // namespace

char* printFixed4(char* out, double value)
{
    // Infinity and NaN are written as 0 in either mode, since JSON has no token for them.
    if (!std::isfinite(value))
        value = 0.0;
    const double magnitude = std::fabs(value);
    // A float times 10000 needs at most 24 + 14 significant bits, so the
    // product below is exact and rounding it to an integer (to nearest, ties
    // to even, as printf does in the default rounding mode) gives printf's
    // digits. Other doubles, and floats too large for 64-bit digits, take
    // the slow road.
    if (static_cast<double>(static_cast<float>(value)) != value || magnitude >= 9.0e14)
        return out + std::snprintf(out, maxNumberChars, "%.4f", value);
    // Example: 1.5f scales to 15000, giving integer part 1 and fraction 5000, written "1.5000".
    // The 9e14 bound keeps the product below 9e18, under the 2^64 limit of about 1.8e19.
    const uint64_t scaled = static_cast<uint64_t>(std::nearbyint(magnitude * 10000.0));
    // The sign comes from the sign bit, so -0.0f prints "-0.0000" as printf does.
    if (std::signbit(value))
        *out++ = '-';
    out = std::to_chars(out, out + 24, scaled / 10000).ptr;
    const uint32_t fraction = static_cast<uint32_t>(scaled % 10000);
    *out++ = '.';
    // The four fraction digits come from two pair look-ups: fraction 507 gives "05" then "07".
    std::memcpy(out, pairs.text + 2 * (fraction / 100), 2);
    std::memcpy(out + 2, pairs.text + 2 * (fraction % 100), 2);
    return out + 4;
}

char* printFullPrecision(char* out, double value)
{
    if (!std::isfinite(value))
        value = 0.0;
    // This is RapidJSON's own double-to-text routine, the one its Writer uses; it returns the end
    // of the digits.
    return rapidjson::internal::dtoa(value, out);
}

void addToRoot(rapidjson::Document& doc, const std::string& key, rapidjson::Value& value)
{
    // A document that is not an object is made an empty object first, dropping whatever it held.
    if (!doc.IsObject())
        doc.SetObject();
    addToObject(doc, doc, key, value);
}

void addToObject(rapidjson::Document& doc, rapidjson::Value& object, const std::string& key,
                 rapidjson::Value& value)
{
    if (!object.IsObject())
        object.SetObject();
    // The key is copied into the document's allocator. AddMember moves value out, leaving the
    // caller's value null, and it appends even when the key already exists.
    rapidjson::Value name(key.c_str(), static_cast<rapidjson::SizeType>(key.size()), doc.GetAllocator());
    object.AddMember(name, value, doc.GetAllocator());
}

} // namespace JSONExport

namespace {

// The compact text, built in one buffer that is handed to the sink whenever
// it passes flushSize, so a large export never holds more than a few
// megabytes of text of its own.
//
// Members and elements are followed by a comma as they are written; closing
// an object or array turns the trailing comma into the closing bracket, so
// the last written byte always stays in the buffer.
class jsonText {
public:
    using sinkFunction = std::function<bool(const char* data, size_t size)>;
    static constexpr size_t flushSize = size_t(4) << 20;

    jsonText(bool fullPrecisionIn, sinkFunction sinkIn) : fullPrecision(fullPrecisionIn), sink(std::move(sinkIn))
    {
        // The whole buffer is sized at once, so a normal export never reallocates.
        buffer.resize(flushSize + slack);
    }

    bool failed() const { return sinkFailed; }

    void ch(char c)
    {
        reserve(1);
        buffer[used++] = c;
    }
    void raw(const char* text, size_t size)
    {
        reserve(size);
        std::memcpy(buffer.data() + used, text, size);
        used += size;
    }
    template <size_t N>
    void lit(const char (&text)[N])
    {
        raw(text, N - 1);
    }

    // "text" with the escapes JSON requires (and RapidJSON writes).
    void string(const std::string& text)
    {
        reserve(text.size() * 6 + 2);
        char* out = &buffer[used];
        *out++ = '"';
        for (const char c : text) {
            const unsigned char u = static_cast<unsigned char>(c);
            // Bytes 0x80 and above, such as UTF-8 sequences, pass through unchanged; only control
            // characters, the quote and the backslash are escaped.
            if (u >= 0x20 && c != '"' && c != '\\') {
                *out++ = c;
                continue;
            }
            *out++ = '\\';
            switch (c) {
            case '"': *out++ = '"'; break;
            case '\\': *out++ = '\\'; break;
            case '\b': *out++ = 'b'; break;
            case '\f': *out++ = 'f'; break;
            case '\n': *out++ = 'n'; break;
            case '\r': *out++ = 'r'; break;
            case '\t': *out++ = 't'; break;
            default:
                *out++ = 'u';
                *out++ = '0';
                *out++ = '0';
                *out++ = "0123456789ABCDEF"[u >> 4];
                *out++ = "0123456789ABCDEF"[u & 15];
            }
        }
        *out++ = '"';
        used = static_cast<size_t>(out - buffer.data());
    }
    void key(const std::string& name)
    {
        // string() writes no trailing comma, which suits a key; a string written as a value needs
        // ch(',') after it, as the skeleton and anchor writers do.
        string(name);
        ch(':');
    }
    template <size_t N>
    void key(const char (&name)[N])
    {
        // The literal is copied without escaping, so literal keys must need none; N + 2 covers the
        // two quotes and the colon.
        reserve(N + 2);
        buffer[used++] = '"';
        std::memcpy(buffer.data() + used, name, N - 1);
        used += N - 1;
        buffer[used++] = '"';
        buffer[used++] = ':';
    }

    void number(float value)
    {
        // The float widens to double exactly, so printFixed4 takes its fast path for every finite
        // float below 9e14.
        reserve(JSONExport::maxNumberChars + 1);
        char* out = buffer.data() + used;
        out = fullPrecision ? JSONExport::printFullPrecision(out, value) : JSONExport::printFixed4(out, value);
        *out++ = ',';
        used = static_cast<size_t>(out - buffer.data());
    }
    void integer(int64_t value)
    {
        // Twenty characters cover any int64 with its sign; the extra room takes the comma.
        reserve(24);
        char* out = buffer.data() + used;
        out = std::to_chars(out, out + 22, value).ptr;
        *out++ = ',';
        used = static_cast<size_t>(out - buffer.data());
    }
    void boolean(bool value)
    {
        if (value)
            lit("true,");
        else
            lit("false,");
    }

    // No comma follows the bracket, so a container closed with nothing in it comes out as "[]" or
    // "{}".
    void open(char bracket) { ch(bracket); }
    // Closes with ']' or '}' and the comma that follows a value.
    void close(char bracket)
    {
        reserve(2);
        // Examples: "[1,2," becomes "[1,2],", and an empty "[" becomes "[],". reserve never
        // flushes the last byte, so buffer[used - 1] is always the real last character written.
        if (buffer[used - 1] == ',')
            buffer[used - 1] = bracket;
        else
            buffer[used++] = bracket;
        buffer[used++] = ',';
    }
    // Two numbers as an array.
    void pair(float x, float y)
    {
        ch('[');
        number(x);
        number(y);
        close(']');
    }
    void numbers(const float* values, size_t count, float factor)
    {
        ch('[');
        for (size_t k = 0; k < count; ++k)
            number(values[k] * factor);
        close(']');
    }

    // Drops the comma after the root object, then hands everything over.
    bool finish()
    {
        // The root close leaves "}," behind, so dropping the comma makes the text a single value.
        if (used > 0 && buffer[used - 1] == ',')
            --used;
        flush(used);
        used = 0;
        return !sinkFailed;
    }

private:
    // Headroom past flushSize, so the buffer rarely has to grow for one item.
    static constexpr size_t slack = size_t(64) << 10;

    void reserve(size_t size)
    {
        // When the buffer is full, all but the last byte go to the sink and that byte moves to the
        // front. The buffer grows, at least doubling, only for an item larger than the room left
        // after that.
        if (used + size <= buffer.size())
            return;
        if (used > 1) {
            // the last byte stays: close() may turn its comma into a bracket
            flush(used - 1);
            buffer[0] = buffer[used - 1];
            used = 1;
            if (used + size <= buffer.size())
                return;
        }
        buffer.resize(std::max(buffer.size() * 2, used + size));
    }
    void flush(size_t size)
    {
        // After a failed sink call nothing more is sent, but writing goes on into the buffer until
        // the caller checks failed().
        if (!sinkFailed && size > 0 && !sink(buffer.data(), size))
            sinkFailed = true;
    }

    bool fullPrecision;
    sinkFunction sink;
    std::string buffer;
    size_t used = 0;
    bool sinkFailed = false;
};

// Holds references to the caller's arguments, so an exportInput must not outlive the call that
// built it.
struct exportInput {
    const std::vector<meshBoneExportPacket>& packets;
    meshRenderBoneComposition& composition;
    int32_t indexCount;
    int32_t pointCount;
    const uint32_t* indices;
    const float* restPoints;
    float scale;
    const float* uvs;
    const meshUVSwapItemTable& swapItems;
    const anchorPointHolder& anchors;
    bool counterClockwise;
};

void failWith(const std::string& reason, std::string* errorText)
{
    std::cout << "writeCharacterExportJSON() - ERROR! " << reason << std::endl;
    if (errorText)
        *errorText = reason;
}

// Names used more than once, each listed once, quoted, in first-use order.
std::string listDuplicates(const std::vector<std::string>& names)
{
    std::set<std::string> seen, reported;
    std::string list;
    for (const std::string& name : names) {
        // The first sight of a name inserts it into seen and is skipped, the second is reported,
        // and later ones fail to insert into reported. Example: a, b, a, a, b gives "a", "b".
        if (seen.insert(name).second || !reported.insert(name).second)
            continue;
        list += (list.empty() ? "\"" : ", \"") + name + "\"";
    }
    return list;
}

// The reason the input cannot be written, or empty.
std::string checkInput(const exportInput& in)
{
    if (in.pointCount < 0 || in.indexCount < 0)
        return "Negative point or index count.";
    // Pointers are required only when there is something to read through them, so zero counts with
    // null arrays pass.
    if (in.pointCount > 0 && (!in.restPoints || !in.uvs))
        return "Missing rest points or UVs.";
    if (in.indexCount > 0 && !in.indices)
        return "Missing triangle indices.";
    std::vector<std::string> regionNames, clipNames;
    for (const auto& region : in.composition.getRegions()) {
        // A null region would be dereferenced by writeMesh and the frame tables, so it is refused
        // here.
        if (!region)
            return "The character holds an empty region slot.";
        regionNames.push_back(region->getName());
    }
    for (const meshBoneExportPacket& packet : in.packets)
        clipNames.push_back(packet.clipName);
    // Each name is a member key of the file; two of one name would make two
    // members that no reader can tell apart.
    std::string reason;
    const std::string regions = listDuplicates(regionNames);
    if (!regions.empty())
        reason = "Duplicate region names: " + regions + ". Every region needs a name of its own.";
    const std::string clips = listDuplicates(clipNames);
    // Region and clip duplicates are joined into one reason, so both problems are reported in a
    // single failure.
    if (!clips.empty())
        reason += (reason.empty() ? "" : " ") + std::string("Duplicate clip names: ") + clips +
                  ". Every clip needs a name of its own.";
    return reason;
}

int64_t frameCount(const meshBoneExportPacket& packet)
{
    // The range is inclusive and computed in 64 bits, so a wide int32 range cannot overflow:
    // frames 10 to 12 count 3, and an end before the start counts 0.
    return std::max<int64_t>(0, int64_t(packet.endFrame) - packet.startFrame + 1);
}

class progressReporter {
public:
    // total is at least 1, so the progress fraction never divides by zero.
    progressReporter(const exportProgressCallback& callbackIn, int64_t totalIn)
        : callback(callbackIn), total(std::max<int64_t>(1, totalIn))
    {
    }
    // False once the callback asked to stop.
    bool advance(int64_t steps)
    {
        done += steps;
        // Once cancelled, the callback is never called again and every later advance returns
        // false; with no callback the export always continues.
        if (!callback || cancelled)
            return !cancelled;
        cancelled = !callback(std::min(1.f, float(double(done) / double(total))));
        return !cancelled;
    }
    bool wasCancelled() const { return cancelled; }

private:
    const exportProgressCallback& callback;
    int64_t total;
    int64_t done = 0;
    bool cancelled = false;
};

void writeMesh(jsonText& out, const exportInput& in)
{
    const float s = in.scale;
    out.key("mesh");
    out.open('{');

    out.key("points");
    out.open('[');
    for (int32_t p = 0; p < in.pointCount; ++p) {
        // Rest points are three floats each, and only x and y are written, scaled; the UVs below
        // are two floats per point and are written unscaled.
        out.number(in.restPoints[3 * p] * s);
        out.number(in.restPoints[3 * p + 1] * s);
    }
    out.close(']');

    out.key("uvs");
    out.numbers(in.uvs, size_t(in.pointCount) * 2, 1.f);

    out.key("indices");
    out.open('[');
    if (in.indexCount > 0) {
        std::vector<uint32_t> flipped;
        const uint32_t* list = in.indices;
        if (in.counterClockwise) {
            // The flipped copy in flipped is written in place of the caller's index list.
            flipped = meshBoneUtil::flipTriangleWinding(in.indices, in.indexCount);
            list = flipped.data();
        }
        for (int32_t k = 0; k < in.indexCount; ++k)
            out.integer(list[k]);
    }
    out.close(']');

    out.key("regions");
    out.open('{');
    // padded is reused across regions and bones, so its storage is allocated only when it has to
    // grow.
    std::vector<float> padded;
    for (const auto& region : in.composition.getRegions()) {
        out.key(region->getName());
        out.open('{');
        out.key("start_pt_index");
        out.integer(region->getStartPtIndex());
        out.key("end_pt_index");
        out.integer(region->getEndPtIndex());
        out.key("start_index");
        out.integer(region->getStartIndex());
        out.key("end_index");
        out.integer(region->getEndIndex());
        out.key("id");
        out.integer(region->getTagId());
        out.key("weights");
        out.open('{');
        // One weight per region point, whatever the stored list holds: a
        // point the rig gave no weight gets 0.
        const size_t count = size_t(std::max(0, region->getEndPtIndex() - region->getStartPtIndex() + 1));
        for (const auto& [boneName, weights] : region->getWeights()) {
            out.key(boneName);
            // Example: points 10 to 14 give 5 entries, so a stored list of 3 gets two zeros and a
            // list of 7 is cut to 5; an end before the start writes empty arrays.
            padded.assign(count, 0.f);
            std::copy_n(weights.begin(), std::min(count, weights.size()), padded.begin());
            out.numbers(padded.data(), count, 1.f);
        }
        out.close('}');
        out.close('}');
    }
    out.close('}');

    out.close('}');
}

void writeSkeleton(jsonText& out, const std::vector<meshBone*>& bones, float s)
{
    out.key("skeleton");
    out.open('{');
    for (meshBone* bone : bones) {
        out.key(bone->getName());
        out.open('{');
        out.key("name");
        out.string(bone->getName());
        // Ends the string value, since string() adds no comma.
        out.ch(',');
        out.key("id");
        out.integer(bone->getTagId());
        out.key("restParentMat");
        // The sixteen floats of the 4 x 4 matrix are written in glm's column-major order and
        // unscaled, while the rest points below are scaled.
        out.numbers(glm::value_ptr(bone->getRestParentMat()), 16, 1.f);
        out.key("localRestStartPt");
        out.pair(bone->getLocalRestStartPt().x * s, bone->getLocalRestStartPt().y * s);
        out.key("localRestEndPt");
        out.pair(bone->getLocalRestEndPt().x * s, bone->getLocalRestEndPt().y * s);
        out.key("children");
        out.open('[');
        for (const meshBone* child : bone->getChildren())
            out.integer(child->getTagId());
        out.close(']');
        out.close('}');
    }
    out.close('}');
}

void frameKey(jsonText& out, int32_t frame)
{
    char text[16];
    // The frame number goes straight between quotes with no escaping needed: frame -3 gives "-3":.
    char* end = std::to_chars(text, text + sizeof(text), frame).ptr;
    out.ch('"');
    out.raw(text, size_t(end - text));
    out.lit("\":");
}

// One frame table of a clip: a member per frame of the range, each holding
// what writeFrame writes for every entity of that frame; false when progress
// cancelled or a write failed.
template <class Entities, class WriteEntity>
bool writeFrameTable(jsonText& out, const char* tableKey, int32_t first, int32_t last, const Entities& entities,
                     progressReporter& progress, WriteEntity&& writeEntity)
{
    out.key(tableKey);
    out.open('{');
    // The counter is 64-bit, so a range that ends at the largest int32 still terminates.
    for (int64_t f = first; f <= last; ++f) {
        frameKey(out, int32_t(f));
        out.open('{');
        for (const auto& entity : entities)
            writeEntity(entity, float(f));
        out.close('}');
        // Takes one progress step per frame. On a cancel or a failed sink the table is left open,
        // and the caller then discards the text.
        if (!progress.advance(1) || out.failed())
            return false;
    }
    out.close('}');
    return true;
}

// The four frame tables of one clip; false when progress cancelled.
bool writeClip(jsonText& out, const exportInput& in, const meshBoneExportPacket& packet,
               const std::vector<meshBone*>& bones, progressReporter& progress)
{
    const float s = in.scale;
    const auto& regions = in.composition.getRegions();
    // The cache reads lock and do not change the caches.
    auto& boneCache = const_cast<meshBoneCacheManager&>(packet.boneCache);
    auto& displacementCache = const_cast<meshDisplacementCacheManager&>(packet.displacementCache);
    auto& uvWarpCache = const_cast<meshUVWarpCacheManager&>(packet.uvWarpCache);
    auto& opacityCache = const_cast<meshOpacityCacheManager&>(packet.opacityCache);
    const int32_t first = packet.startFrame;
    const int32_t last = packet.endFrame;

    out.key(packet.clipName);
    out.open('{');

    const bool bonesDone =
        writeFrameTable(out, "bones", first, last, bones, progress, [&](const meshBone* bone, float f) {
            // The bone's start and end points at frame f, scaled like the skeleton's rest points.
            const auto pts = boneCache.retrieveSingleBoneValueAtTime(bone->getName(), f);
            out.key(bone->getName());
            out.open('{');
            out.key("start_pt");
            out.pair(pts.first.x * s, pts.first.y * s);
            out.key("end_pt");
            out.pair(pts.second.x * s, pts.second.y * s);
            out.close('}');
        });
    if (!bonesDone)
        return false;

    // Reused for every region and frame, and cleared before each read, so a region with no
    // displacements writes neither list.
    std::vector<glm::vec2> local, post;
    const bool meshesDone =
        writeFrameTable(out, "meshes", first, last, regions, progress, [&](const auto& region, float f) {
            local.clear();
            post.clear();
            displacementCache.retrieveSingleDisplacementsToVectors(region->getName(), local, post, f);
            out.key(region->getName());
            out.open('{');
            out.key("use_dq");
            out.boolean(region->getUseDq());
            out.key("use_local_displacements");
            // The use flags report whether the cache gave any displacements, and each list is
            // written only when its flag is true.
            out.boolean(!local.empty());
            out.key("use_post_displacements");
            out.boolean(!post.empty());
            if (!local.empty()) {
                out.key("local_displacements");
                // Each vec2 supplies two contiguous floats, so size() x 2 numbers are read
                // starting from the first one and scaled by s.
                out.numbers(glm::value_ptr(local.front()), local.size() * 2, s);
            }
            if (!post.empty()) {
                out.key("post_displacements");
                out.numbers(glm::value_ptr(post.front()), post.size() * 2, s);
            }
            out.close('}');
        });
    if (!meshesDone)
        return false;

    const bool swapsDone =
        writeFrameTable(out, "uv_swaps", first, last, regions, progress, [&](const auto& region, float f) {
            // a frame the cache has not filled leaves these zeros
            glm::vec2 localOffset(0.f), globalOffset(0.f), scale(0.f);
            uvWarpCache.retrieveSingleValuesAtTime(region.get(), localOffset, globalOffset, scale, f);
            out.key(region->getName());
            out.open('{');
            out.key("local_offset");
            out.pair(localOffset.x, localOffset.y);
            out.key("global_offset");
            out.pair(globalOffset.x, globalOffset.y);
            out.key("scale");
            out.pair(scale.x, scale.y);
            out.key("enabled");
            // Enabled only when both scale components are positive, so a frame left at the zero
            // defaults comes out disabled.
            out.boolean(scale.x > 0.f && scale.y > 0.f);
            out.close('}');
        });
    if (!swapsDone)
        return false;

    const bool opacitiesDone =
        writeFrameTable(out, "mesh_opacities", first, last, regions, progress, [&](const auto& region, float f) {
            // a region or frame the cache does not hold is fully opaque
            float opacity = 100.f;
            opacityCache.retrieveSingleValueAtTime(region.get(), opacity, f);
            out.key(region->getName());
            out.open('{');
            out.key("opacity");
            out.number(opacity);
            out.close('}');
        });
    if (!opacitiesDone)
        return false;

    out.close('}');
    return true;
}

void writeSwapItems(jsonText& out, const meshUVSwapItemTable& table)
{
    out.key("uv_swap_items");
    out.open('{');
    // One array per region name; each item carries its offsets, scale and integer tag, all
    // unscaled.
    for (const auto& [regionName, items] : table) {
        out.key(regionName);
        out.open('[');
        for (const meshUVSwapItem& item : items) {
            out.open('{');
            out.key("local_offset");
            out.pair(item.localOffset.x, item.localOffset.y);
            out.key("global_offset");
            out.pair(item.globalOffset.x, item.globalOffset.y);
            out.key("scale");
            out.pair(item.scale.x, item.scale.y);
            out.key("tag");
            out.integer(item.tag);
            out.close('}');
        }
        out.close(']');
    }
    out.close('}');
}

void writeAnchors(jsonText& out, const anchorPointHolder& holder)
{
    out.key("anchor_points_items");
    out.open('{');
    out.key("AnchorPoints");
    out.open('[');
    for (const anchorPoint& anchor : holder.anchors) {
        out.open('{');
        out.key("point");
        out.pair(anchor.point.x, anchor.point.y);
        out.key("anim_clip_name");
        out.string(anchor.anim_clip);
        // string() writes no comma, so one is added before the object closes.
        out.ch(',');
        out.close('}');
    }
    out.close(']');
    out.close('}');
}

// The whole file into out; false when progress cancelled.
bool writeDocument(jsonText& out, const exportInput& in, const exportProgressCallback& callback)
{
    std::vector<meshBone*> bones;
    // With no root bone the skeleton is empty, and the bones tables hold empty frames.
    if (meshBone* root = in.composition.getRootBone())
        bones = root->getAllChildren();

    // one step for the mesh and skeleton, one per frame table written
    int64_t total = 1;
    for (const meshBoneExportPacket& packet : in.packets)
        total += 4 * frameCount(packet);
    progressReporter progress(callback, total);

    out.open('{');
    writeMesh(out, in);
    writeSkeleton(out, bones, in.scale);
    // The mesh and skeleton count as the first step, so a cancel or sink failure here stops the
    // export before any clip.
    if (!progress.advance(1) || out.failed())
        return false;
    out.key("animation");
    out.open('{');
    for (const meshBoneExportPacket& packet : in.packets) {
        if (!writeClip(out, in, packet, bones, progress))
            return false;
    }
    out.close('}');
    writeSwapItems(out, in.swapItems);
    writeAnchors(out, in.anchors);
    out.close('}');
    return true;
}

} // namespace

bool writeCharacterExportJSON(const std::vector<meshBoneExportPacket>& packets,
                              meshRenderBoneComposition& composition, int32_t indexCount, int32_t pointCount,
                              const uint32_t* indices, const float* restPoints, float scale, const float* uvs,
                              const std::string& outputPath, bool fullPrecision, const meshUVSwapItemTable& swapItems,
                              const anchorPointHolder& anchors, bool counterClockwise,
                              const exportProgressCallback& progress, std::string* errorText)
{
    const exportInput in{packets, composition, indexCount, pointCount, indices, restPoints,
                         scale, uvs, swapItems, anchors, counterClockwise};
    const std::string reason = checkInput(in);
    if (!reason.empty()) {
        failWith(reason, errorText);
        return false;
    }
    // commit() is called only after the whole text has been handed to the file, so a cancelled or
    // failed export never commits.
    atomicFileWriter file(outputPath);
    if (!file.isOpen()) {
        failWith("Cannot write " + outputPath, errorText);
        return false;
    }
    jsonText out(fullPrecision, [&file](const char* data, size_t size) { return file.write(data, size); });
    // a failed write stops the export at the next frame
    if (!writeDocument(out, in, progress) && !out.failed()) {
        failWith("Export cancelled; " + outputPath + " was not written.", errorText);
        return false;
    }
    if (!out.finish() || !file.commit()) {
        failWith("Cannot write " + outputPath, errorText);
        return false;
    }
    return true;
}

bool buildCharacterExportJSONText(const std::vector<meshBoneExportPacket>& packets,
                                  meshRenderBoneComposition& composition, int32_t indexCount, int32_t pointCount,
                                  const uint32_t* indices, const float* restPoints, float scale, const float* uvs,
                                  bool fullPrecision, const meshUVSwapItemTable& swapItems,
                                  const anchorPointHolder& anchors, bool counterClockwise, std::string& out,
                                  const exportProgressCallback& progress, std::string* errorText)
{
    const exportInput in{packets, composition, indexCount, pointCount, indices, restPoints,
                         scale, uvs, swapItems, anchors, counterClockwise};
    const std::string reason = checkInput(in);
    if (!reason.empty()) {
        failWith(reason, errorText);
        return false;
    }
    // The text is built in a local string and swapped into out only on success, so a failed or
    // cancelled export leaves out untouched.
    std::string built;
    jsonText text(fullPrecision, [&built](const char* data, size_t size) {
        built.append(data, size);
        return true;
    });
    // The string sink never fails, so false here can only mean the callback cancelled; for the
    // same reason the result of finish() is not checked.
    if (!writeDocument(text, in, progress)) {
        failWith("Export cancelled.", errorText);
        return false;
    }
    text.finish();
    out.swap(built);
    return true;
}
