/*
 * Plays the clips of one shared character. Clips are kept by name, each with its own binding.
 * update advances the run times, poses the active clip (or cross-fades two clips) into the
 * character's render points, then runs the active UV swap items and mirrors x when asked. Posing
 * reads bones, displacements, UV warps and opacities through the clip's binding, updates the
 * composition's transforms, and has each region write three floats per point from its start index.
 * A clip with cached points is instead interpolated between its cached frames, while its bones,
 * opacities and UV warps are still read live. runTime, the blend names, blendFactor and
 * clipRunTimes are state shared by the setters, update and makePointCache.
 */
#include "EngineCore/export/VellixManager.h"

#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "EngineCore/mesh/meshSkinning.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace VellixModule {

using meshSkinning::blendPoints;

invalidAnimationName::invalidAnimationName()
    : std::runtime_error("VellixManager::PoseVellix() - Invalid animation name!")
{
}

VellixManager::VellixManager(std::shared_ptr<Vellix> characterIn) : character(std::move(characterIn))
{
    // Holds both maps to at most one entry per bucket on average, since clips and their run times
    // are looked up by name several times in each update.
    clips.max_load_factor(1.f);
    clipRunTimes.max_load_factor(1.f);
}

VellixManager::~VellixManager() = default;

size_t VellixManager::floatCount() const
{
    // Three floats per point, x first (mirrorX negates every third float from index 0). The count
    // is zero without a character, so blend buffers sized from it stay empty.
    return character ? 3 * size_t(character->getNumPoints()) : 0;
}

VellixAnimation* VellixManager::findClip(const std::string& name) const
{
    auto it = clips.find(name);
    return it == clips.end() ? nullptr : it->second.get();
}

// at throws for a name that was never added. Every caller reaches this only after findClip or
// clipToPose has found the clip, and addAnimation creates a binding for every clip it stores.
const VellixClipBinding& VellixManager::bindingOf(const std::string& name) const
{
    return bindings.at(name);
}

// Leaves out the named clip, so replacing a clip under the same name does not count its old frames
// against kMaxPlayerFrames.
int64_t VellixManager::framesHeldBesides(const std::string& name) const
{
    int64_t frames = 0;
    for (const auto& entry : clips) {
        if (entry.first != name)
            frames += entry.second->getFrameCount();
    }
    return frames;
}

bool VellixManager::addAnimation(std::shared_ptr<VellixAnimation> clip)
{
    if (!clip || !clip->isValid())
        return false;
    const std::string name = clip->getName();
    if (framesHeldBesides(name) + clip->getFrameCount() > kMaxPlayerFrames) {
        std::cerr << "VellixManager::addAnimation() - clip " << name << " would take the player's clips past "
                  << kMaxPlayerFrames << " frames; not added" << std::endl;
        return false;
    }
    // The run time and binding are set before the clip is stored. The binding is reset first, so a
    // replaced clip's old tables do not survive when there is no character to bind against.
    clipRunTimes[name] = clip->getStartTime();
    VellixClipBinding& binding = bindings[name];
    binding = VellixClipBinding();
    if (character)
        binding.bind(*clip, *character->getRenderComposition());
    clips[name] = std::move(clip);
    return true;
}

std::shared_ptr<VellixAnimation> VellixManager::createAnimation(const JsonDataHolder& holder, const std::string& name)
{
    // The new clip's own frame limit is whatever the other clips leave free. It is returned only
    // if addAnimation accepts it, and null otherwise.
    auto clip = std::make_shared<VellixAnimation>(holder, name, kMaxPlayerFrames - framesHeldBesides(name));
    return addAnimation(clip) ? clip : nullptr;
}

std::shared_ptr<VellixAnimation> VellixManager::getAnimation(const std::string& name) const
{
    auto it = clips.find(name);
    return it == clips.end() ? nullptr : it->second;
}

void VellixManager::setActiveAnimationName(const std::string& name, bool skipSameName)
{
    // An unknown name is ignored, leaving the active clip and runTime as they were. A newly active
    // clip restarts at its start time, and its caches set the region flags.
    if (skipSameName && name == activeName)
        return;
    const VellixAnimation* clip = findClip(name);
    if (!clip)
        return;
    activeName = name;
    runTime = clip->getStartTime();
    applyRegionFlags(name);
}

float VellixManager::correctRunTime(const std::string& name, float time) const
{
    const VellixAnimation* clip = findClip(name);
    if (!clip)
        return time;
    // A time past one end wraps to the other end when looping, and clamps otherwise; the overshoot
    // is dropped. With a range of 0..30, time 31.5 gives 0 when looping and 30 when not, and time
    // -0.5 gives 30 when looping.
    const float first = useCustomTimeRange ? static_cast<float>(customFirstFrame) : clip->getStartTime();
    const float last = useCustomTimeRange ? static_cast<float>(customLastFrame) : clip->getEndTime();
    if (time > last)
        return shouldLoop ? first : last;
    if (time < first)
        return shouldLoop ? last : first;
    return time;
}

void VellixManager::advanceRunTime(float delta)
{
    if (findClip(activeName))
        runTime = correctRunTime(activeName, runTime + delta);
}

void VellixManager::setCustomTimeRange(int32_t first, int32_t last)
{
    customFirstFrame = first;
    customLastFrame = last;
}

float VellixManager::getActualRunTime() const
{
    // With auto blending, reports the time kept for the active clip in clipRunTimes; it falls back
    // to runTime when no time is kept for that clip.
    if (autoBlending) {
        auto it = clipRunTimes.find(activeName);
        if (it != clipRunTimes.end())
            return it->second;
    }
    return runTime;
}

void VellixManager::setBlending(bool flag)
{
    blending = flag;
    if (flag) {
        // The buffers are filled only when empty, so their size is set once. update blends only
        // while that size still equals floatCount().
        if (blendBufferFirst.empty())
            blendBufferFirst.assign(floatCount(), 0.f);
        if (blendBufferSecond.empty())
            blendBufferSecond.assign(floatCount(), 0.f);
    }
}

void VellixManager::setBlendingAnimations(const std::string& firstName, const std::string& secondName)
{
    blendFirstName = firstName;
    blendSecondName = secondName;
}

void VellixManager::setAutoBlending(bool flag)
{
    autoBlending = flag;
    setBlending(flag);
    // A step of 0.1 brings blendFactor from 0 to 1 in ten updates.
    if (flag)
        autoBlendTo(activeName, 0.1f);
}

void VellixManager::autoBlendTo(const std::string& name, float step)
{
    // Blending again toward the clip already being blended to changes nothing, so repeated calls
    // do not restart the fade.
    if (name == autoBlendSecondName)
        return;
    // Only the target clip restarts at its start time. The previously active clip keeps its own
    // time and becomes the first side of the blend.
    if (const VellixAnimation* clip = findClip(name))
        clipRunTimes[name] = clip->getStartTime();
    autoBlendStep = step;
    autoBlendFirstName = activeName;
    autoBlendSecondName = name;
    blendFactor = 0.f;
    activeName = name;
    blendFirstName = autoBlendFirstName;
    blendSecondName = autoBlendSecondName;
}

void VellixManager::stepAutoBlendFactor()
{
    // Clamped at 1, so once the fade completes it holds on the second clip.
    blendFactor = std::min(1.f, blendFactor + autoBlendStep);
}

void VellixManager::resetBlendTime(const std::string& name)
{
    if (const VellixAnimation* clip = findClip(name))
        clipRunTimes[name] = clip->getStartTime();
}

void VellixManager::resetToStartTimes()
{
    const VellixAnimation* active = findClip(activeName);
    // Nothing is reset when there is no active clip. Otherwise runTime and every kept time whose
    // clip still exists return to their clip's start time.
    if (!active)
        return;
    runTime = active->getStartTime();
    for (auto& entry : clipRunTimes) {
        if (const VellixAnimation* clip = findClip(entry.first))
            entry.second = clip->getStartTime();
    }
}

void VellixManager::advanceAutoBlendRunTimes(float delta)
{
    // The two names can be equal; `advanced` keeps that clip from being stepped twice in one
    // update.
    const std::string* advanced = nullptr;
    for (const std::string* name : {&autoBlendFirstName, &autoBlendSecondName}) {
        if (!findClip(*name) || (advanced && *advanced == *name))
            continue;
        float& time = clipRunTimes[*name];
        time = correctRunTime(*name, time + delta);
        advanced = name;
    }
}

void VellixManager::applyAnchorPoints(meshBoneMap& bonesMap, const std::string& name)
{
    if (!character || !character->getAnchorPointsActive())
        return;
    const glm::vec2 p = character->getAnchorPoint(name);
    // z and w of the shift are zero, so only x and y move and the points keep their w. This runs
    // after the bones are read and before bonesCallback sees them.
    const glm::vec4 shift(p.x, p.y, 0.f, 0.f);
    for (auto& entry : bonesMap) {
        meshBone* bone = entry.second;
        bone->setWorldStartPt(bone->getWorldStartPt() - shift);
        bone->setWorldEndPt(bone->getWorldEndPt() - shift);
    }
}

void VellixManager::applyRegionFlags(const std::string& name)
{
    VellixAnimation* clip = findClip(name);
    if (!clip || !character)
        return;
    auto& displacementFrames = clip->getDisplacementsCache().getCacheTable();
    auto& warpFrames = clip->getUVWarpCache().getCacheTable();
    // By position, as the file lists every region in composition order in
    // every frame; a frame that does not line up is searched by name.
    auto entryFor = [](auto& frames, size_t i, const std::string& regionName) {
        using record = typename std::decay_t<decltype(frames)>::value_type::value_type;
        // Only a cache's first frame is examined. An empty table gives null, which turns the
        // region's displacement and warp flags off.
        if (frames.empty())
            return static_cast<const record*>(nullptr);
        const auto& frame = frames.front();
        if (i < frame.size() && frame[i].name == regionName)
            return &frame[i];
        for (const record& r : frame) {
            if (r.name == regionName)
                return &r;
        }
        return static_cast<const record*>(nullptr);
    };
    const auto& regions = character->getRenderComposition()->getRegions();
    for (size_t i = 0; i < regions.size(); ++i) {
        meshRenderRegion* region = regions[i].get();
        const meshDisplacementCache* displacements = entryFor(displacementFrames, i, region->getName());
        const meshUVWarpCache* warp = entryFor(warpFrames, i, region->getName());
        // Each displacement kind is used only when the first frame holds a non-empty list of it
        // for this region.
        region->setUseLocalDisplacements(displacements && !displacements->local_displacements.empty());
        region->setUsePostDisplacements(displacements && !displacements->post_displacements.empty());
        // Turning the warp off puts the reference UVs back; re-applying an
        // unchanged flag on every cross-faded update would redo that for
        // nothing (the update's swap items run after it either way).
        const bool warps = warp && warp->enabled;
        if (warps != region->getUseUvWarp())
            region->setUseUvWarp(warps);
    }
}

VellixAnimation& VellixManager::clipToPose(const std::string& name) const
{
    VellixAnimation* clip = findClip(name);
    // Logs and throws invalidAnimationName, so every caller past this point knows the clip exists.
    if (!clip) {
        std::cerr << "VellixManager::PoseVellix() - Animation not found: " << name << std::endl;
        throw invalidAnimationName();
    }
    return *clip;
}

void VellixManager::poseBones(VellixAnimation& clip, const std::string& name, float time)
{
    meshBoneMap& bonesMap = character->getRenderComposition()->getBonesMap();
    bindingOf(name).readBones(clip, bonesMap, time);
    applyAnchorPoints(bonesMap, name);
    // The callback gets the bones after the anchor shift and before updateAllTransforms runs in
    // poseClipState, so changes it makes to them are in place when the transforms update.
    if (bonesCallback)
        bonesCallback(bonesMap);
}

void VellixManager::poseClipState(VellixAnimation& clip, const std::string& name, float time)
{
    meshRenderBoneComposition* composition = character->getRenderComposition();
    meshRegionMap& regionsMap = composition->getRegionsMap();
    poseBones(clip, name, time);
    const VellixClipBinding& binding = bindingOf(name);
    binding.readDisplacements(clip, regionsMap, time);
    binding.readUvWarps(clip, regionsMap, time);
    binding.readOpacities(clip, regionsMap, time);
    // Runs after all four reads, so the transforms reflect the bones this clip just set.
    composition->updateAllTransforms(false);
}

void VellixManager::PoseVellix(const std::string& name, float* target, float time)
{
    VellixAnimation& clip = clipToPose(name);
    // The name is checked before the null target, so an unknown name throws even when there is no
    // target.
    if (!character || !target)
        return;
    poseClipState(clip, name, time);
    for (const auto& region : character->getRenderComposition()->getRegions())
        region->poseFastFinalPts(target + 3 * size_t(region->getStartPtIndex()), true, true, true);
}

bool VellixManager::posesLive(const std::string& name) const
{
    const VellixAnimation* clip = findClip(name);
    // A clip is posed live unless cached points are in use and the clip has them.
    return clip && !(useCachedPoints && clip->hasCachedPoints());
}

// The two clips are posed in turn exactly as PoseVellix poses each (flags,
// bones, displacements, warps, opacities, UV warp runs, in that order), but
// the first clip's bone transforms are only kept, and each region is skinned
// by both in one pass that mixes the two poses as blendPoints would. A
// region with displacements in either clip takes the two passes and the
// blend through the blend buffers.
void VellixManager::crossFadeLive(float* target)
{
    const auto& regions = character->getRenderComposition()->getRegions();
    // fadeFrames keeps its per-region storage between updates, while fadeFirstPosed is cleared on
    // every call.
    fadeFrames.resize(regions.size());
    fadeFirstPosed.assign(regions.size(), 0);
    const std::string* names[2] = {&blendFirstName, &blendSecondName};
    for (int side = 0; side < 2; ++side) {
        const std::string& name = *names[side];
        applyRegionFlags(name);
        poseClipState(clipToPose(name), name, clipRunTimes[name]);
        for (size_t r = 0; r < regions.size(); ++r) {
            meshRenderRegion* region = regions[r].get();
            const size_t at = 3 * size_t(region->getStartPtIndex());
            const bool displaced = region->getUseLocalDisplacements() || region->getUsePostDisplacements();
            // On the first side, a displaced region writes its full pose into blendBufferFirst;
            // any other region only keeps its frame in fadeFrames, to be mixed with the second
            // clip's pose on the second side.
            if (side == 0) {
                if (displaced) {
                    region->poseFastFinalPts(blendBufferFirst.data() + at, true, true, true);
                    fadeFirstPosed[r] = 1;
                } else {
                    region->loadFastFrame(fadeFrames[r]);
                    if (region->getUseUvWarp())
                        region->runUvWarp();
                }
                continue;
            }
            // Tries to skin both poses in one pass straight into target. When that returns false,
            // the first pose is skinned from the kept frame into blendBufferFirst and blended with
            // the second in the usual way.
            if (!fadeFirstPosed[r] && region->poseFastBlendedPts(target + at, fadeFrames[r], blendFactor, true))
                continue;
            if (!fadeFirstPosed[r])
                region->poseFastFramePts(blendBufferFirst.data() + at, fadeFrames[r]);
            region->poseFastFinalPts(blendBufferSecond.data() + at, true, true, true);
            const size_t floats = 3 * size_t(std::max(0, region->getNumPts()));
            // Blends only when the region's points lie within the buffer. A region starting at
            // point 10 with 5 points covers floats 30 to 44, so the buffer must hold at least 45.
            if (at + floats <= blendBufferFirst.size())
                blendPoints(target + at, blendBufferFirst.data() + at, blendBufferSecond.data() + at, floats,
                            blendFactor);
        }
    }
}

void VellixManager::poseWithCachedPoints(const std::string& name, float time)
{
    VellixAnimation& clip = clipToPose(name);
    if (!character)
        return;
    poseBones(clip, name, time);
    bindingOf(name).readOpacities(clip, character->getRenderComposition()->getRegionsMap(), time);
    runUvWarps(name, time);
}

void VellixManager::runUvWarps(const std::string& name, float time)
{
    VellixAnimation* clip = findClip(name);
    if (!clip || !character)
        return;
    meshRenderBoneComposition* composition = character->getRenderComposition();
    bindingOf(name).readUvWarps(*clip, composition->getRegionsMap(), time);
    for (const auto& region : composition->getRegions()) {
        if (region->getUseUvWarp())
            region->runUvWarp();
    }
}

void VellixManager::interpolateCachedPoints(VellixAnimation& clip, float* target, int32_t pointCount, float time)
{
    const std::vector<std::vector<float>>& frames = clip.getCachedPoints();
    if (frames.empty() || !target || !std::isfinite(time))
        return;
    // Slot 0 is the truncated start time, and times outside the cache clamp to its first or last
    // slot. With a start of 10 and 21 frames, time 12.25 blends slot 2 into slot 3 with a weight
    // of 0.25.
    const double start = std::trunc(static_cast<double>(clip.getStartTime()));
    const double lastIndex = static_cast<double>(frames.size()) - 1.0;
    auto slot = [&](double frame) { return static_cast<size_t>(std::max(0.0, std::min(frame - start, lastIndex))); };
    const std::vector<float>& lo = frames[slot(std::floor(time))];
    const std::vector<float>& hi = frames[slot(std::ceil(time))];
    // The count is bounded by both frames, so a short cached frame is never read past its end.
    const size_t count = std::min({3 * size_t(std::max(pointCount, 0)), lo.size(), hi.size()});
    blendPoints(target, lo.data(), hi.data(), count, time - std::floor(time));
}

std::vector<float> VellixManager::blendPointBuffers(const float* first, const float* second, size_t count, float t)
{
    std::vector<float> out(count);
    blendPoints(out.data(), first, second, count, t);
    return out;
}

void VellixManager::makePointCache(const std::string& name, int step)
{
    VellixAnimation* clip = findClip(name);
    if (!clip || clip->hasCachedPoints() || !character)
        return;
    // A step of zero or less is taken as 1.
    const int32_t n = step > 0 ? step : 1;
    // The loop sets runTime to each sampled frame; the caller's run time is restored at the end.
    const float savedRunTime = runTime;
    applyRegionFlags(name);

    const size_t count = floatCount();
    std::vector<std::vector<float>>& frames = clip->getCachedPoints();
    const int32_t first = static_cast<int32_t>(clip->getStartTime());
    const int32_t last = static_cast<int32_t>(clip->getEndTime());
    int32_t c = first;
    int32_t previous = first;
    bool havePrevious = false;
    while (true) {
        runTime = static_cast<float>(c);
        std::vector<float> pose(count);
        PoseVellix(name, pose.data(), runTime);
        const int32_t s = c - previous;
        // Gaps between sampled frames are filled with linear blends, so the cache holds one frame
        // per integer frame. With a step of 4, the pose at frame 4 follows blends at 1/4, 2/4 and
        // 3/4 that stand for frames 1 to 3.
        if (havePrevious && s >= 2) {
            const std::vector<float> earlier = frames.back();
            for (int32_t k = 1; k < s; ++k)
                frames.push_back(blendPointBuffers(earlier.data(), pose.data(), count, float(k) / float(s)));
        }
        frames.push_back(std::move(pose));
        previous = c;
        havePrevious = true;
        // The last step is shortened to land exactly on the clip's last frame, and the sum is
        // taken in int64_t so it cannot overflow. From 0 to 10 with a step of 4, poses are taken
        // at 0, 4, 8 and 10, giving 11 frames. When the last frame is before the first, only one
        // frame is cached.
        const int32_t next = int64_t(c) + n > last ? last - c : n;
        if (next <= 0)
            break;
        c += next;
    }
    runTime = savedRunTime;
}

void VellixManager::clearPointCache(const std::string& name)
{
    if (VellixAnimation* clip = findClip(name))
        clip->clearCachedPoints();
}

void VellixManager::poseClipInto(const std::string& name, float* target, float time)
{
    VellixAnimation* clip = findClip(name);
    // In the cached path, points come from the cache while bones, opacities and UV warps are still
    // posed from the clip.
    if (useCachedPoints && clip && clip->hasCachedPoints()) {
        interpolateCachedPoints(*clip, target, character->getNumPoints(), time);
        poseWithCachedPoints(name, time);
    } else {
        PoseVellix(name, target, time);
    }
}

void VellixManager::update(float delta)
{
    // A player with no clip it can pose has nothing to show.
    if (!isPlaying || !character || !findClip(activeName))
        return;
    // With auto blending, runTime and both per-clip times advance by the same scaled step.
    const float step = delta * timeScale;
    advanceRunTime(step);
    if (autoBlending) {
        stepAutoBlendFactor();
        advanceAutoBlendRunTimes(step);
    }

    float* renderPoints = character->getRenderPoints();
    const size_t count = floatCount();
    // Blends only when both named clips exist and both buffers match the current point count;
    // otherwise the active clip is posed alone.
    if (blending && findClip(blendFirstName) && findClip(blendSecondName) && blendBufferFirst.size() == count &&
        blendBufferSecond.size() == count) {
        // The live cross-fade is used only when neither side uses cached points. Otherwise each
        // side is posed into its own buffer and the buffers are blended whole.
        if (posesLive(blendFirstName) && posesLive(blendSecondName)) {
            crossFadeLive(renderPoints);
        } else {
            const std::pair<const std::string*, std::vector<float>*> sides[2] = {
                {&blendFirstName, &blendBufferFirst}, {&blendSecondName, &blendBufferSecond}};
            for (const auto& side : sides) {
                const std::string& name = *side.first;
                applyRegionFlags(name);
                poseClipInto(name, side.second->data(), clipRunTimes[name]);
            }
            blendPoints(renderPoints, blendBufferFirst.data(), blendBufferSecond.data(), count, blendFactor);
        }
    } else {
        poseClipInto(activeName, renderPoints, runTime);
    }

    // Runs after posing, so the active swaps' offsets override the UV warp values the clip has
    // just set.
    runUvSwapItems();
    if (mirrorX) {
        // The mirror is applied last, negating the x of every point the update has written.
        for (size_t i = 0; i < count; i += 3)
            renderPoints[i] = -renderPoints[i];
    }
}

void VellixManager::runUvSwapItems()
{
    if (!character)
        return;
    const meshUVSwapItemTable& table = character->getUvSwapItems();
    const std::map<std::string, int32_t>& active = character->getActiveItemSwaps();
    if (table.empty() || active.empty())
        return;
    meshRegionMap& regionsMap = character->getRenderComposition()->getRegionsMap();
    // For each active swap, the first item with a matching tag is applied; a region or item list
    // that cannot be found is skipped.
    for (const auto& entry : active) {
        auto region = regionsMap.find(entry.first);
        auto items = table.find(entry.first);
        if (region == regionsMap.end() || items == table.end())
            continue;
        for (const meshUVSwapItem& item : items->second) {
            if (item.tag != entry.second)
                continue;
            region->second->setUvWarpLocalOffset(item.localOffset);
            region->second->setUvWarpGlobalOffset(item.globalOffset);
            region->second->setUvWarpScale(item.scale);
            region->second->runUvWarp();
            break;
        }
    }
}

std::string VellixManager::getBoneNameAtPoint(const glm::vec2& point, const glm::mat4& transform, float radius) const
{
    if (!character)
        return std::string();
    // The point is taken into the character's space by the inverse transform, then mirrored as the
    // render points are.
    glm::vec4 p = glm::inverse(transform) * glm::vec4(point.x, point.y, 0.f, 1.f);
    if (mirrorX)
        p.x = -p.x;
    meshBone* root = character->getRenderComposition()->getRootBone();
    if (!root)
        return std::string();
    // Depth first, children in order; the tree was checked to be one tree.
    std::vector<const meshBone*> pending{root};
    while (!pending.empty()) {
        const meshBone* bone = pending.back();
        pending.pop_back();
        const glm::vec2 s(bone->getWorldStartPt());
        const glm::vec2 e(bone->getWorldEndPt());
        const float length = glm::length(e - s);
        if (length > 0.f) {
            const glm::vec2 u = (e - s) / length;
            const glm::vec2 r = glm::vec2(p) - s;
            // `along` is the projection onto the bone, and the 2D cross product gives the distance
            // from its line. For a bone from (0,0) to (10,0), the point (4,1) gives along 4 and
            // distance 1, a hit when radius is at least 1. A zero-length bone is never hit, but
            // its children are still searched.
            const float along = glm::dot(u, r);
            if (along >= 0.f && along <= length && std::fabs(u.x * r.y - u.y * r.x) <= radius)
                return bone->getName();
        }
        const auto& children = bone->getChildren();
        // Children are pushed in reverse, so the first child is popped and tested first.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            pending.push_back(*it);
    }
    return std::string();
}

} // namespace VellixModule
