/*
 * Reads one clip of a runtime character file into four per-frame caches: bone ends, region
 * displacements, UV warps and opacities. All reading runs inside readOrRefuse, which sets valid
 * and loadError, so any vellixFormatError thrown at any depth refuses the whole clip. initFromJSON
 * takes the frame range from the "bones" keys alone. It checks that range against both limits
 * before anything is allocated. Each cache is then set up over that range, filled frame by frame
 * through readFrames, and marked ready. The pre-posed point buffers are filled elsewhere; this
 * file only clears and indexes them.
 */
#include "EngineCore/export/VellixAnimation.h"

#include "EngineCore/export/Vellix.h"
#include "EngineCore/export/VellixJsonRead.h"

#include <algorithm>
#include <iostream>
#include <limits>

namespace VellixModule {

using namespace jsonRead;

namespace {

// x, y pairs of a displacement list.
std::vector<glm::vec2> readPairs(const rapidjson::Value& array, const std::string& what)
{
    // The cap is two floats per allowed point, so one list cannot hold more pairs than a character
    // may hold points.
    std::vector<float> values;
    readFloats(array, values, 2 * size_t(kMaxPoints), what);
    // An odd count is refused rather than dropping the last value. For example, [1, 2, 3, 4] gives
    // (1, 2), (3, 4), while [1, 2, 3] throws.
    if (values.size() % 2 != 0)
        throw vellixFormatError(what + " does not hold x, y pairs");
    std::vector<glm::vec2> out(values.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = glm::vec2(values[2 * i], values[2 * i + 1]);
    return out;
}

// Runs fill(record list, frame member, where) for every frame member of
// `frames`, storing the list at the frame's slot (frame - start, clamped).
template <class Manager, class Fill>
void readFrames(Manager& cache, const rapidjson::Value& frames, const std::string& where, Fill&& fill)
{
    auto& table = cache.getCacheTable();
    for (const auto& frame : frames.GetObject()) {
        // A key that is not a frame number throws here, naming the list it came from.
        const int32_t number = frameKey(frame.name, where);
        const std::string frameWhere = where + " frame " + keyText(frame.name);
        if (!frame.value.IsObject())
            throw vellixFormatError(frameWhere + " is not an object");
        // Records keep the file's order within a frame, each named by its entry key before fill
        // reads its members.
        typename Manager::cacheFrame records;
        records.reserve(frame.value.MemberCount());
        for (const auto& entry : frame.value.GetObject()) {
            const std::string entryWhere = frameWhere + " " + quoted(keyText(entry.name));
            if (!entry.value.IsObject())
                throw vellixFormatError(entryWhere + " is not an object");
            records.emplace_back(keyText(entry.name));
            fill(records.back(), entry.value, entryWhere);
        }
        // A frame the file skips keeps the empty list that init gave it. A key met twice
        // overwrites the earlier list. A key outside the bones range is clamped: in a clip whose
        // bones span 0..9, a meshes frame 12 lands in slot 9.
        table[size_t(cache.getIndexByTime(number))] = std::move(records);
    }
}

} // namespace

VellixAnimation::VellixAnimation(const JsonDataHolder& holder, const std::string& clipName, int64_t framesLeft)
    : name(clipName)
{
    valid = readOrRefuse(
        [&] {
            // An unparsed holder has no root to read, so the clip is refused before any member
            // lookup.
            if (!holder.isParsed())
                throw vellixFormatError("the file did not parse");
            const rapidjson::Value& animation = objectMember(holder.getRoot(), "animation", "the file");
            initFromJSON(objectMember(animation, clipName.c_str(), "\"animation\""), framesLeft);
        },
        loadError);
    // The caches are set to an empty range (last below first) and both times to 0, so a refused
    // clip holds no frames and getFrameCount gives 0.
    if (!valid) {
        std::cerr << "VellixAnimation::initFromJSON() - Invalid clip " << quoted(clipName) << ": " << loadError
                  << std::endl;
        startTime = endTime = 0.f;
        bonesCache.init(0, -1);
        displacementsCache.init(0, -1);
        uvWarpCache.init(0, -1);
        opacityCache.init(0, -1);
    }
}

VellixAnimation::~VellixAnimation() = default;

int64_t VellixAnimation::getFrameCount() const
{
    // For example, start 3 and end 7 give 5 frames.
    return valid ? int64_t(endTime) - int64_t(startTime) + 1 : 0;
}

void VellixAnimation::initFromJSON(const rapidjson::Value& clip, int64_t framesLeft)
{
    const std::string where = "clip " + quoted(name);
    const rapidjson::Value& bones = objectMember(clip, "bones", where);
    const rapidjson::Value& meshes = objectMember(clip, "meshes", where);
    const rapidjson::Value& uvSwaps = objectMember(clip, "uv_swaps", where);
    // This member is optional, unlike the other three, but it must be an object when it is
    // present.
    const rapidjson::Value* opacities = findMember(clip, "mesh_opacities");
    if (opacities && !opacities->IsObject())
        throw vellixFormatError(where + " \"mesh_opacities\" is not an object");

    // Only "bones" decides the range.
    int32_t first = 0, last = 0;
    // When "bones" has no frames, first and last stay 0 and the clip spans one frame.
    bool any = false;
    for (const auto& frame : bones.GetObject()) {
        const int32_t number = frameKey(frame.name, where + " \"bones\"");
        first = any ? std::min(first, number) : number;
        last = any ? std::max(last, number) : number;
        any = true;
    }
    // The range is computed in 64 bits, so keys as far apart as the int32 limits cannot overflow.
    const int64_t frames = int64_t(last) - first + 1;
    if (frames > kMaxClipFrames)
        throw vellixFormatError(where + " spans more frames than a runtime clip may");
    // framesLeft may already be negative after earlier clips; the message then shows 0. For
    // example, 40000 frames against 30000 left is refused.
    if (frames > framesLeft)
        throw vellixFormatError(where + " spans " + std::to_string(frames) + " frames, more than the " +
                                std::to_string(std::max<int64_t>(framesLeft, 0)) + " the player's other clips leave of " +
                                std::to_string(kMaxPlayerFrames));
    startTime = static_cast<float>(first);
    endTime = static_cast<float>(last);

    // init allocates one empty list per frame of the range, which is why the limits are checked
    // first.
    bonesCache.init(first, last);
    readFrames(bonesCache, bones, where + " \"bones\"",
               [](meshBoneCache& record, const rapidjson::Value& bone, const std::string& at) {
                   record.start_pt = readPoint(member(bone, "start_pt", at), at + " \"start_pt\"");
                   record.end_pt = readPoint(member(bone, "end_pt", at), at + " \"end_pt\"");
               });
    // makeAllReady is what VellixClipBinding checks through allReady before it reads by position.
    bonesCache.makeAllReady();

    displacementsCache.init(first, last);
    readFrames(displacementsCache, meshes, where + " \"meshes\"",
               [](meshDisplacementCache& record, const rapidjson::Value& region, const std::string& at) {
                   // When a flag is false its list stays empty, and the region's displacements
                   // then blend to zeros.
                   if (toBool(member(region, "use_local_displacements", at), at + " \"use_local_displacements\""))
                       record.local_displacements = readPairs(member(region, "local_displacements", at),
                                                              at + " \"local_displacements\"");
                   if (toBool(member(region, "use_post_displacements", at), at + " \"use_post_displacements\""))
                       record.post_displacements = readPairs(member(region, "post_displacements", at),
                                                             at + " \"post_displacements\"");
               });
    displacementsCache.makeAllReady();

    uvWarpCache.init(first, last);
    readFrames(uvWarpCache, uvSwaps, where + " \"uv_swaps\"",
               [](meshUVWarpCache& record, const rapidjson::Value& region, const std::string& at) {
                   record.enabled = toBool(member(region, "enabled", at), at + " \"enabled\"");
                   // A disabled warp reads no offsets or scale, and the record keeps its defaults.
                   if (!record.enabled)
                       return;
                   record.local_offset = readVec2(member(region, "local_offset", at), at + " \"local_offset\"");
                   record.global_offset = readVec2(member(region, "global_offset", at), at + " \"global_offset\"");
                   record.scale = readVec2(member(region, "scale", at), at + " \"scale\"");
               });
    uvWarpCache.makeAllReady();

    // Without opacities no frame is ready, so posing never changes them.
    opacityCache.init(first, last);
    if (opacities) {
        readFrames(opacityCache, *opacities, where + " \"mesh_opacities\"",
                   [](meshOpacityCache& record, const rapidjson::Value& region, const std::string& at) {
                       record.opacity = toFloat(member(region, "opacity", at), at + " \"opacity\"");
                   });
        opacityCache.makeAllReady();
    }
}

void VellixAnimation::clearCachedPoints()
{
    cachedPoints.clear();
    // clear alone keeps the capacity, so shrink_to_fit is needed to give the memory back.
    cachedPoints.shrink_to_fit();
}

int32_t VellixAnimation::getCachedPointsIndex(int32_t frame) const
{
    if (cachedPoints.empty())
        return 0;
    // startTime is truncated to a whole frame, and 64 bits keep the subtraction from overflowing.
    // With start 10, frame 4 gives -6 and is clamped to 0. With 20 buffers, frame 50 gives 19.
    const int64_t index = int64_t(frame) - static_cast<int32_t>(startTime);
    return static_cast<int32_t>(std::clamp<int64_t>(index, 0, int64_t(cachedPoints.size()) - 1));
}

} // namespace VellixModule
