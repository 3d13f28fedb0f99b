/*
 * Writes the packed msgpack file from the runtime player. exportVellixPack loads the runtime JSON
 * into a character and a manager with every clip created, and wraps the manager in
 * playerPackSource so that writeVellixPack works on the abstract source. writeVellixPack first
 * sums a lower bound of the file's size clip by clip, refusing past 1 GiB, and computes each clip
 * block's element numbers for the header. It then packs the header, indices, rest points and UVs,
 * and for each clip makes it active and poses it sample by sample. The buffer reaches disk in one
 * write at the end, so a refusal writes nothing.
 */
#include "EngineCore/export/vellixPackExport.h"

#include "EngineCore/export/Vellix.h"
#include "EngineCore/export/VellixJsonData.h"
#include "EngineCore/export/VellixManager.h"
#include "platform/fileio/atomicFile.h"

#include <cmath>
#include <cstring>
#include <iostream>
#include <memory>

namespace {

using packer = msgpack::packer<msgpack::sbuffer>;

// A frame of many points is a few kilobytes; a gigabyte means a clip range
// no export window offers (frame keys in the billions, or a step of 1 over a
// huge range), and would not fit the 32-bit sizes game readers use.
constexpr int64_t kMaxPackBytes = int64_t(1) << 30;

// Truncates toward zero, with NaN as 0 and times beyond the int32 range saturated so the cast
// never overflows; 12.9 gives 12 and -0.5 gives 0.
int32_t wholeFrame(float time)
{
    if (std::isnan(time)) return 0;
    if (time >= 2147483520.f) return INT32_MAX;
    if (time <= -2147483648.f) return INT32_MIN;
    return static_cast<int32_t>(time);
}

// The file holds float 32 wherever it holds a float. msgpack's pack_float
// writes a whole number as an integer instead, so the five bytes (type 0xca,
// then the big-endian bits) are put together here and appended as they are.
void packFloat32(packer& pk, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const char bytes[5] = {static_cast<char>(0xca), static_cast<char>(bits >> 24), static_cast<char>(bits >> 16),
                           static_cast<char>(bits >> 8), static_cast<char>(bits)};
    // pack_bin_body appends the bytes raw with no bin header, so the five bytes sit in the stream
    // as a msgpack float 32.
    pk.pack_bin_body(bytes, sizeof bytes);
}

// Writes count x, y pairs of a three-floats-per-point buffer; non-finite
// coordinates become 0. Returns how many did.
int64_t packPointXY(packer& pk, const float* points, int32_t count)
{
    int64_t replaced = 0;
    // The array length counts both coordinates, so 100 points make an array of 200 floats; each
    // point's z is skipped.
    pk.pack_array(static_cast<uint32_t>(count) * 2);
    for (int32_t i = 0; i < count; ++i) {
        for (int c = 0; c < 2; ++c) {
            float v = points[3 * i + c];
            if (!std::isfinite(v)) {
                v = 0.f;
                ++replaced;
            }
            packFloat32(pk, v);
        }
    }
    return replaced;
}

void packFloats(packer& pk, const float* values, int64_t count)
{
    pk.pack_array(static_cast<uint32_t>(count));
    for (int64_t i = 0; i < count; ++i) packFloat32(pk, values[i]);
}

void packString(packer& pk, const std::string& text)
{
    // The str header carries the byte length, not a character count, and the body follows it
    // unchanged.
    pk.pack_str(static_cast<uint32_t>(text.size()));
    pk.pack_str_body(text.data(), static_cast<uint32_t>(text.size()));
}

// The runtime player as the packed file's source.
class playerPackSource : public vellixPackSource {
public:
    explicit playerPackSource(VellixModule::VellixManager& managerIn)
        : manager(managerIn), character(*managerIn.getVellix())
    {
    }
    int32_t getNumPoints() const override { return character.getNumPoints(); }
    int32_t getNumIndices() const override { return character.getNumIndices(); }
    const int32_t* getIndices() const override { return character.getIndices(); }
    const float* getRestPoints() const override { return character.getRestPoints(); }
    const float* getUVs() const override { return character.getUVs(); }
    const float* getRenderPoints() const override { return character.getRenderPoints(); }
    const uint8_t* getRenderColors() const override { return character.getRenderColors(); }
    // The player's clip table is a hash table: its order is the file's.
    std::vector<clip> getClips() const override
    {
        std::vector<clip> list;
        for (const auto& entry : manager.getAllAnimations()) {
            // Each entry's key becomes the clip name, and its start and end times decide how many
            // samples the clip gets.
            list.push_back({entry.first, entry.second->getStartTime(), entry.second->getEndTime()});
        }
        return list;
    }
    void setActiveAnimationName(const std::string& name) override { manager.setActiveAnimationName(name); }
    // An update by 0 poses the active clip at exactly the run time.
    void poseAtTime(float time) override
    {
        manager.setRunTime(time);
        manager.setIsPlaying(true);
        manager.update(0.f);
    }

private:
    VellixModule::VellixManager& manager;
    VellixModule::Vellix& character;
};

bool refusePack(const std::string& reason)
{
    std::cout << "exportVellixPack() - Error, " << reason << "; nothing written" << std::endl;
    return false;
}

} // namespace

bool exportVellixPack(const std::string& jsonPath, const std::string& packPath, bool writeUVs, bool writeColors,
                      int32_t frameStep)
{
    VellixModule::JsonDataHolder holder;
    if (!VellixModule::loadVellixJSONFile(jsonPath, holder)) {
        return refusePack("cannot load " + jsonPath + " (" + holder.getError() + ")");
    }
    // The character is built from the holder and then shared with the manager. Each clip is
    // created from the same holder, and a single unreadable clip refuses the whole export.
    auto character = std::make_shared<VellixModule::Vellix>(holder);
    if (!character->isValid()) return refusePack(jsonPath + ": " + character->getLoadError());
    auto player = std::make_shared<VellixModule::VellixManager>(character);
    for (const std::string& name : character->getAnimationNames()) {
        if (!player->createAnimation(holder, name)) return refusePack(jsonPath + ": clip " + name + " cannot be read");
    }
    return writeVellixPack(*player, packPath, writeUVs, writeColors, frameStep);
}

bool writeVellixPack(VellixModule::VellixManager& player, const std::string& path, bool writeUVs, bool writeColors,
                     int32_t frameStep)
{
    // The source only borrows the player and its character, so it lives for this call alone.
    playerPackSource source(player);
    return writeVellixPack(source, path, writeUVs, writeColors, frameStep);
}

int64_t writeVellixPackFrame(VellixModule::VellixManager& player, bool writeUVs, bool writeColors, packer& pk,
                             float time)
{
    playerPackSource source(player);
    return writeVellixPackFrame(source, writeUVs, writeColors, pk, time);
}

int64_t vellixPackSampleCount(float startTime, float endTime, int32_t frameStep)
{
    // Example: start 0, end 10, step 4 samples frames 0, 4 and 8 (three stepped), then 10 once
    // more, four in all. An end before the start gives no stepped samples and only the final one.
    const int64_t start = wholeFrame(startTime), end = wholeFrame(endTime);
    const int64_t step = frameStep < 1 ? 1 : frameStep;
    const int64_t stepped = end >= start ? (end - start) / step + 1 : 0;
    return stepped + 1;
}

int64_t writeVellixPackFrame(vellixPackSource& player, bool writeUVs, bool writeColors, packer& pk, float time)
{
    player.poseAtTime(time);
    // A negative point count is treated as 0, which packs empty arrays rather than a huge unsigned
    // length.
    const int32_t points = player.getNumPoints() > 0 ? player.getNumPoints() : 0;
    // Each sample packs time, posed x and y, UVs or an empty array, and colours or an empty array.
    // The empty arrays keep every sample at four elements, which the header's ranges count on.
    packFloat32(pk, time);
    const int64_t replaced = packPointXY(pk, player.getRenderPoints(), points);
    if (writeUVs) {
        // UVs are read after posing, so warps and swaps at this frame are included.
        packFloats(pk, player.getUVs(), int64_t(points) * 2);
    } else {
        pk.pack_array(0);
    }
    if (writeColors) {
        const uint8_t* colors = player.getRenderColors();
        pk.pack_array(static_cast<uint32_t>(points) * 4);
        for (int64_t i = 0; i < int64_t(points) * 4; ++i) pk.pack_uint8(colors[i]);
    } else {
        pk.pack_array(0);
    }
    return replaced;
}

bool writeVellixPack(vellixPackSource& player, const std::string& path, bool writeUVs, bool writeColors,
                     int32_t frameStep)
{
    const int32_t step = frameStep < 1 ? 1 : frameStep;
    const int32_t points = player.getNumPoints() > 0 ? player.getNumPoints() : 0;
    const int32_t indices = player.getNumIndices() > 0 ? player.getNumIndices() : 0;
    const std::vector<vellixPackSource::clip> clips = player.getClips();

    // Element 1 and the array length need every block's size up front; the
    // same sums bound the file before anything is packed. Per sample at
    // least 5 bytes per point coordinate and UV, 1 per colour byte.
    const int64_t sampleBytes = 16 + int64_t(points) * (10 + (writeUVs ? 10 : 0) + (writeColors ? 4 : 0));
    // The fixed part is at least one byte per index and 20 per point for rest x, y and the UVs at
    // 5 bytes per float. Each sample then adds 16 plus 10 per point, 10 more with UVs and 4 with
    // colours; 100 points with both give at least 2416 bytes a sample.
    int64_t estimate = int64_t(indices) + int64_t(points) * 20;
    std::vector<int64_t> ranges;
    int64_t element = 5;
    for (const vellixPackSource::clip& c : clips) {
        const int64_t samples = vellixPackSampleCount(c.startTime, c.endTime, step);
        estimate += int64_t(c.name.size()) + samples * sampleBytes;
        // The check runs before anything is packed, so an oversized range never fills the buffer.
        if (estimate > kMaxPackBytes) {
            std::cout << "writeVellixPack() - Error, clip " << c.name << " sampled over frames "
                      << wholeFrame(c.startTime) << " to " << wholeFrame(c.endTime) << " makes " << path
                      << " larger than " << (kMaxPackBytes >> 20) << " MiB; nothing written" << std::endl;
            return false;
        }
        // A clip's first element is its name and its last is the last sample's colours. With
        // blocks starting at 5, a clip of 2 samples spans 5 to 13 and the next clip starts at 14;
        // element ends as the outer array's length.
        ranges.push_back(element);
        element += 4 * samples;
        ranges.push_back(element);
        ++element;
    }

    msgpack::sbuffer buffer(8192);
    packer pk(buffer);
    pk.pack_array(static_cast<uint32_t>(element));
    pk.pack_array(static_cast<uint32_t>(clips.size() + 1));
    packString(pk, "base");
    // Element 0 labels the base plus one entry per clip, in the same order as the ranges.
    for (size_t i = 0; i < clips.size(); ++i) packString(pk, "animation");
    pk.pack_array(static_cast<uint32_t>(ranges.size()));
    for (int64_t r : ranges) pk.pack_uint32(static_cast<uint32_t>(r));
    pk.pack_array(static_cast<uint32_t>(indices));
    for (int32_t i = 0; i < indices; ++i) pk.pack_int32(player.getIndices()[i]);
    int64_t replaced = packPointXY(pk, player.getRestPoints(), points);
    packFloats(pk, player.getUVs(), int64_t(points) * 2);

    for (const vellixPackSource::clip& c : clips) {
        packString(pk, c.name);
        // The clip is made active before its samples, since poseAtTime poses whichever clip is
        // active.
        player.setActiveAnimationName(c.name);
        const int64_t start = wholeFrame(c.startTime), end = wholeFrame(c.endTime);
        // The counter is int64, so adding the step after a frame near INT32_MAX cannot overflow.
        for (int64_t t = start; t <= end; t += step) {
            replaced += writeVellixPackFrame(player, writeUVs, writeColors, pk, static_cast<float>(t));
        }
        // The end is sampled once more after the loop, matching the extra sample
        // vellixPackSampleCount counts, even when the loop already stopped on it.
        replaced += writeVellixPackFrame(player, writeUVs, writeColors, pk, static_cast<float>(end));
    }

    if (replaced > 0) {
        std::cout << "writeVellixPack() - Warning, " << replaced
                  << " point coordinates were not finite numbers and were written as 0" << std::endl;
    }
    // This is the first point at which the file is touched; it is written whole from the buffer in
    // one call.
    if (!writeFileAtomically(path, buffer.data(), buffer.size())) {
        std::cout << "writeVellixPack() - Error, cannot write " << path << std::endl;
        return false;
    }
    return true;
}
