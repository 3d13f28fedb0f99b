/*
 * Owns the warp motors and runs a two-pass bake around them. In the first pass, cacheRegionPoints
 * stores two posed point arrays for every region, keyed by region name and appended one frame per
 * call: a deformed one and a skinned one. In the second pass, step advances and runs each motor,
 * which pulls frames through findCachedFrame and writePostDisplacements. restoreUnwarpedRegions
 * writes the cached deformed shape back for regions no motor claims, which collectUnwarpedRegions
 * must list beforehand. writePostDisplacements records each region's displacement switches before
 * overriding them, and resetMotorsToTime puts them back before restarting the motors.
 */
#include "EngineCore/motors/deform/meshWarpMotorManager.h"

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/mesh/meshRenderRegion.h"
#include "EngineCore/motors/bone/namedMotorsJson.h"
#include "EngineCore/motors/deform/meshBoneUtil_warp.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <iostream>

// ---- Cache entry ---------------------------------------------------------------------

int32_t meshWarpMotorManager::regionCacheEntry::clampFrame(int32_t c) const
{
    // The shorter of the two lists bounds the frames. With 30 frames, c 45 gives 29, c -3 gives 0,
    // and an empty entry gives -1.
    const int32_t frames = static_cast<int32_t>(std::min(skinnedFrames.size(), deformedFrames.size()));
    if (frames == 0) {
        return -1;
    }
    return std::clamp(c, 0, frames - 1);
}

bool meshWarpMotorManager::regionCacheEntry::fits(const meshRenderRegion* region) const
{
    // A region rebuilt with another point count since caching no longer fits, and its frames are
    // not used.
    return region && floatCount == 3 * region->getNumPts();
}

// ---- Motors ----------------------------------------------------------------------------

meshWarpMotorManager::meshWarpMotorManager() { setName("default"); }

meshWarpMotorManager::~meshWarpMotorManager() = default;

meshWarpMotor* meshWarpMotorManager::addMotor(std::unique_ptr<meshWarpMotor> motor)
{
    if (!motor) {
        return nullptr;
    }
    // The motor learns its manager before it is stored, so it can find cached frames on its first
    // run.
    motor->setManager(this);
    motors.push_back(std::move(motor));
    return motors.back().get();
}

std::unique_ptr<meshWarpMotor> meshWarpMotorManager::removeMotor(meshWarpMotor* motor)
{
    auto found = std::find_if(motors.begin(), motors.end(),
                              [motor](const std::unique_ptr<meshWarpMotor>& held) { return held.get() == motor; });
    if (found == motors.end()) {
        return nullptr;
    }
    // Ownership goes back to the caller; the motor's manager pointer is not reset here.
    std::unique_ptr<meshWarpMotor> out = std::move(*found);
    motors.erase(found);
    return out;
}

void meshWarpMotorManager::deleteAllMotors() { motors.clear(); }

meshWarpMotor* meshWarpMotorManager::getMotorByName(const std::string& motorName) const
{
    for (const auto& motor : motors) {
        if (motor->getName() == motorName) {
            return motor.get();
        }
    }
    return nullptr;
}

std::string meshWarpMotorManager::getNewMotorName() const
{
    // Tries n = 1, 2, ... and returns the first name no motor holds, so a gap left by a removed
    // motor is reused.
    for (int n = 1;; ++n) {
        const std::string candidate = "mesh_warp_" + intToString(n);
        if (!getMotorByName(candidate)) {
            return candidate;
        }
    }
}

// ---- Regions ---------------------------------------------------------------------------

bool meshWarpMotorManager::isRegionWarped(int32_t tagId) const
{
    // Goes through hasRegionId, so a region counts as warped only when a motor holds its pointer.
    return std::any_of(motors.begin(), motors.end(),
                       [tagId](const std::unique_ptr<meshWarpMotor>& motor) { return motor->hasRegionId(tagId); });
}

void meshWarpMotorManager::collectUnwarpedRegions(const meshRegionMap& regionsMap)
{
    // Rebuilt from scratch on each call; null map entries are skipped.
    unwarpedRegions.clear();
    for (const auto& entry : regionsMap) {
        if (entry.second && !isRegionWarped(entry.second->getTagId())) {
            unwarpedRegions.push_back(entry.second);
        }
    }
}

// ---- First pass --------------------------------------------------------------------------

void meshWarpMotorManager::cacheRegionPoints(const meshRegionMap& regionsMap, int32_t frameIndex)
{
    // A negative frame index caches nothing.
    if (frameIndex < 0) {
        return;
    }
    // The entries and their frames are made here, one region after another;
    // the regions are then posed in parallel, each into its own two frames.
    struct poseTask {
        meshRenderRegion* region;
        float* deformed;
        float* skinned;
    };
    std::vector<poseTask> tasks;
    tasks.reserve(regionsMap.size());
    for (const auto& mapEntry : regionsMap) {
        meshRenderRegion* region = mapEntry.second;
        if (!region) {
            continue;
        }
        // operator[] creates the entry on a region's first frame.
        regionCacheEntry& entry = regionPointCache[region->getName()];
        // A negative point count is treated as 0.
        const int32_t floatCount = 3 * std::max(region->getNumPts(), 0);
        if (entry.floatCount != floatCount) {
            // New, or the region was rebuilt with another point count: frames
            // of the old size would be overrun by the skinning.
            entry = regionCacheEntry();
            entry.floatCount = floatCount;
        }
        size_t k = static_cast<size_t>(frameIndex);
        // Past the end, one frame is appended and written, whatever the gap. With 3 cached frames
        // and frameIndex 7, the poses go to index 3. An index already present is overwritten.
        if (k >= entry.deformedFrames.size() || k >= entry.skinnedFrames.size()) {
            entry.skinnedFrames.emplace_back(floatCount, 0.f);
            entry.deformedFrames.emplace_back(floatCount, 0.f);
            k = std::min(entry.skinnedFrames.size(), entry.deformedFrames.size()) - 1;
        }
        // A region without points still gets its empty frame, so the frame count keeps pace with
        // other regions, but it is not posed.
        if (floatCount == 0) {
            continue;
        }
        tasks.push_back({region, entry.deformedFrames[k].data(), entry.skinnedFrames[k].data()});
    }
    // Grain 1 with simple_partitioner makes each region its own task. Each task writes only its
    // own two arrays.
    tbb::parallel_for(
        tbb::blocked_range<size_t>(0, tasks.size(), 1),
        [&tasks](const tbb::blocked_range<size_t>& range) {
            for (size_t i = range.begin(); i != range.end(); ++i) {
                const poseTask& task = tasks[i];
                // The same region is posed twice: the deformed frame with all three flags on, the
                // skinned one with the first two off. Their difference is what the second pass
                // writes as post displacements.
                task.region->poseFastFinalPts(task.deformed, true, true, true);
                task.region->poseFastFinalPts(task.skinned, false, false, true);
            }
        },
        tbb::simple_partitioner());
}

void meshWarpMotorManager::clearRegionPointCache()
{
    regionPointCache.clear();
    // Saved switches are dropped here without being put back on their regions.
    savedSwitches.clear();
}

const meshWarpMotorManager::regionCacheEntry* meshWarpMotorManager::findCacheEntry(const std::string& regionName) const
{
    auto found = regionPointCache.find(regionName);
    return found == regionPointCache.end() ? nullptr : &found->second;
}

// ---- Second pass --------------------------------------------------------------------------

const meshWarpMotorManager::regionCacheEntry* meshWarpMotorManager::findCachedFrame(const meshRenderRegion* region,
                                                                                   int32_t& frame) const
{
    const regionCacheEntry* entry = region ? findCacheEntry(region->getName()) : nullptr;
    // A missing entry, or one whose size no longer matches the region, yields null.
    if (!entry || !entry->fits(region)) {
        return nullptr;
    }
    // frame is in and out: it is clamped to the entry's cached range, and -1 means no frames.
    frame = entry->clampFrame(frame);
    return frame < 0 ? nullptr : entry;
}

void meshWarpMotorManager::writePostDisplacements(meshRenderRegion* region, const std::vector<float>& points,
                                                  const std::vector<float>& skinned)
{
    // Switches are recorded before being overridden, so restoreDisplacementSwitches can hand them
    // back.
    savedSwitches.emplace(region,
                          displacementSwitches{region->getUseLocalDisplacements(), region->getUsePostDisplacements()});
    region->setUseLocalDisplacements(false);
    region->setUsePostDisplacements(true);
    std::vector<glm::vec2>& post = region->getPostDisplacements();
    // Sized to the region's point count; entries beyond the cached data stay zero.
    post.resize(static_cast<size_t>(std::max(region->getNumPts(), 0)), glm::vec2(0.f));
    // Bounded by the shortest input. For example, 100 points with 300-float arrays give 100
    // offsets, while a 150-float array gives 50.
    const size_t n = std::min(post.size(), std::min(points.size(), skinned.size()) / 3);
    for (size_t i = 0; i < n; ++i) {
        // Each xyz triple gives its x and y difference; z is dropped.
        post[i] = glm::vec2(points[3 * i] - skinned[3 * i], points[3 * i + 1] - skinned[3 * i + 1]);
    }
}

void meshWarpMotorManager::restoreDisplacementSwitches()
{
    for (const auto& saved : savedSwitches) {
        meshRenderRegion* region = saved.first;
        // A region switched since (a deform motor installed on it) keeps its
        // new switches.
        if (!region->getUseLocalDisplacements() && region->getUsePostDisplacements()) {
            region->setUseLocalDisplacements(saved.second.local);
            region->setUsePostDisplacements(saved.second.post);
        }
    }
    savedSwitches.clear();
}

void meshWarpMotorManager::restoreUnwarpedRegions(int32_t firstFrame, int32_t lastFrame, int32_t frame)
{
    // Disabled managers leave regions untouched, as step does.
    if (!enabled) {
        return;
    }
    // Frames count from firstFrame and are clamped into each region's cache. firstFrame 10 and
    // frame 14 read cached frame 4, and a frame before firstFrame reads 0.
    const int32_t distance = frame - firstFrame;
    for (meshRenderRegion* region : unwarpedRegions) {
        int32_t c = distance < 0 ? 0 : distance;
        if (const regionCacheEntry* entry = findCachedFrame(region, c)) {
            // Deformed minus skinned, written without any warp, so an unclaimed region shows its
            // first-pass pose.
            writePostDisplacements(region, entry->deformedFrames[c], entry->skinnedFrames[c]);
        }
    }
}

void meshWarpMotorManager::resetMotorsToTime(float value)
{
    // Regions get their pre-bake switches back before any motor restarts.
    restoreDisplacementSwitches();
    for (const auto& motor : motors) {
        motor->resetAllToTime(value);
        motor->reset();
        // Dirty makes each motor's next run rebind at its rest placement.
        motor->setDirty(true);
    }
}

void meshWarpMotorManager::stepInterpolators(int count)
{
    // Advances every track count times without running any motor, so no displacements are written
    // and frame counters stay put.
    for (int i = 0; i < count; ++i) {
        for (const auto& motor : motors) {
            motor->updateInterpolators();
        }
    }
}

void meshWarpMotorManager::step()
{
    if (!enabled) {
        return;
    }
    // In list order, each motor's tracks are updated before its run, so run sees this frame's
    // values.
    for (const auto& motor : motors) {
        motor->updateInterpolators();
        motor->run();
    }
}

// ---- JSON ------------------------------------------------------------------------------------

void meshWarpMotorManager::dataPrepareWrite(rapidjson::Document& doc)
{
    setType("meshWarpMotorManager");
    // The motors are prepared as well as the manager's own type.
    namedMotorsJson::prepareWrite(motors, doc);
}

void meshWarpMotorManager::dataWrite(rapidjson::Document& doc) { namedMotorsJson::write(doc, jsonValue, motors); }

void meshWarpMotorManager::dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value)
{
    auto readMotor = [this, &doc](const std::string& key, const rapidjson::Value& member) {
        const std::string type = dataExSerialize::readString(member, "type");
        // Unknown types give null and the member is skipped with a message. Reading continues with
        // the next member.
        std::unique_ptr<meshWarpMotor> motor = meshBoneUtil::createSphereWarpMotor(type);
        if (!motor) {
            std::cout << "meshWarpMotorManager::dataReadBack() - Warning, skipping " << key
                      << ": unknown warp motor type " << type << std::endl;
            return;
        }
        motor->dataReadBack(doc, member);
        // The member's key becomes the name, after the motor's own read.
        motor->setName(key);
        addMotor(std::move(motor));
    };
    // deleteAllMotors is handed over as the clearing step, and readMotor handles each motor
    // member.
    namedMotorsJson::read(value, "meshWarpMotorManager", [this] { deleteAllMotors(); }, readMotor);
}
