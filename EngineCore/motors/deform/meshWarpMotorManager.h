#pragma once
// The warp motors of one animation clip and the two-pass bake they need.
// Warp motors act on the fully posed result of a frame, so the bake runs
// them after all frames: in the first pass the manager caches, per region and
// frame, the skinned points with and without displacements; in the second
// pass each frame steps the motors (which turn their regions' cached points
// into post displacements) and then writes the first-pass result back, as
// post displacements, for the regions no motor lists.
//
// Per bake: resetMotorsToTime(first frame); collectUnwarpedRegions; first
// pass with cacheRegionPoints(k) per frame; second pass per frame: step,
// restoreUnwarpedRegions, then the caller stores the frame.
//
// The second pass switches the regions it writes from local to post
// displacements, which a later bake's first pass must not inherit: the manager
// remembers each region's two switches the first time it changes them, and
// resetMotorsToTime puts them back (unless something switched the region
// since), so every bake starts from the regions as their deform motors set
// them. Region pointers are held between bakes for
// that; clearRegionPointCache (called whenever the regions are re-attached)
// forgets them.
//
// Owns its motors. Saved in the character document as "WarpMotorManager."
// followed by the clip name: {"name", "type": "meshWarpMotorManager",
// "motors": {<motor name>: {...}}}. Runs on the bake's thread under the bake
// lock or on a view's render thread under its draw lock; no lock of its own.

#include "EngineCore/animation/json/dataExSerialize.h"
#include "EngineCore/mesh/meshMaps.h"
#include "EngineCore/motors/deform/meshWarpMotor.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class meshRenderRegion;

class meshWarpMotorManager : public dataExSerialize::dataNode {
public:
    using motorList = std::vector<std::unique_ptr<meshWarpMotor>>;

    // The first-pass frames of one region: frame k of both lists belongs to
    // the k-th frame of the baked range; 3 floats (x, y, z = 1) per point.
    struct regionCacheEntry {
        int32_t floatCount = 0;
        std::vector<std::vector<float>> skinnedFrames;
        std::vector<std::vector<float>> deformedFrames;

        // c clamped to 0 .. frames - 1; -1 when no frame is cached.
        int32_t clampFrame(int32_t c) const;
        // The entry holds frames of the region's current point count.
        bool fits(const meshRenderRegion* region) const;
    };

    meshWarpMotorManager();
    ~meshWarpMotorManager() override;
    meshWarpMotorManager(const meshWarpMotorManager&) = delete;
    meshWarpMotorManager& operator=(const meshWarpMotorManager&) = delete;

    using dataExSerialize::dataNode::getName;
    using dataExSerialize::dataNode::setName;

    // ---- Motors ----
    // Takes the motor, sets its manager and appends it. Returns the motor.
    meshWarpMotor* addMotor(std::unique_ptr<meshWarpMotor> motor);
    // Takes the motor out of the list (by pointer) and hands it back; null
    // when it was not listed.
    std::unique_ptr<meshWarpMotor> removeMotor(meshWarpMotor* motor);
    void deleteAllMotors();
    const motorList& getMotors() const { return motors; }
    meshWarpMotor* getMotorByName(const std::string& motorName) const;
    // "mesh_warp_<n>" for the first n from 1 that no motor bears.
    std::string getNewMotorName() const;

    // ---- Settings ----
    // Set by the bake; the step does not advance it.
    void setTime(float value) { time = value; }
    float getTime() const { return time; }
    void setTimeDelta(float value) { timeDelta = value; }
    float getTimeDelta() const { return timeDelta; }
    // Off: the step and the write-back do nothing (the warp edit mode).
    void setEnabled(bool flag) { enabled = flag; }
    bool isEnabled() const { return enabled; }

    // ---- Regions ----
    // True when some motor lists a region of that tag id.
    bool isRegionWarped(int32_t tagId) const;
    // The unwarped list becomes, in map order, every region no motor lists.
    void collectUnwarpedRegions(const meshRegionMap& regionsMap);
    const std::vector<meshRenderRegion*>& getUnwarpedRegions() const { return unwarpedRegions; }

    // ---- First pass ----
    // After first-pass frame k (0 for the first frame of the range), for each
    // region in map order: its entry (made with 3 floats per point; remade
    // when the region's point count changed) gets frame k of both lists, or
    // one appended frame when k is past the cached ones. The deformed frame
    // is the fast skinning with both displacement lists and the UV warp, the
    // skinned frame with the UV warp only; the regions' fast skinning must be
    // prepared (initFastWeights). A negative k caches nothing.
    void cacheRegionPoints(const meshRegionMap& regionsMap, int32_t frameIndex);
    // Empties the cache and forgets the remembered displacement switches.
    void clearRegionPointCache();
    const std::map<std::string, regionCacheEntry>& getRegionPointCache() const { return regionPointCache; }
    // The entry of a region name; null when none.
    const regionCacheEntry* findCacheEntry(const std::string& regionName) const;
    // The region's entry and, in frame, the given frame clamped into its
    // cached frames; null when the region has no cached frame of its
    // current point count.
    const regionCacheEntry* findCachedFrame(const meshRenderRegion* region, int32_t& frame) const;

    // ---- Second pass ----
    // When enabled, each unwarped region with a cached frame gets post
    // displacements = deformed - skinned at frame - firstFrame (0 before the
    // range, the last cached frame past it), local displacements off.
    void restoreUnwarpedRegions(int32_t firstFrame, int32_t lastFrame, int32_t frame);
    // Puts back the displacement switches of every region the second pass
    // changed since the last call, then for each motor: tracks reset to
    // the time, its reset, dirty set.
    void resetMotorsToTime(float value);
    // count times: every motor's interpolators advanced.
    void stepInterpolators(int count);
    // When enabled, for each motor in order: its interpolators (the setters
    // copy the values), then its run.
    virtual void step();

    // Switches the region to post displacements sized to its points and local
    // displacements off, remembering its switches as they were before the
    // first change since the last reset; then post displacement i = (x, y) of
    // point i minus (x, y) of skinned point i (3 floats a point). Used by the
    // motors and the write-back.
    void writePostDisplacements(meshRenderRegion* region, const std::vector<float>& points,
                                const std::vector<float>& skinned);
    // Puts back the remembered switches of every region still switched as the
    // second pass left it (local off, post on), and forgets them all.
    void restoreDisplacementSwitches();

    // ---- JSON ----
    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    // With "motors": every held motor is deleted, then each member is made by
    // the warp factory from its "type", reads itself, takes the member key as
    // its name and is added. A member of an unknown type is skipped with a
    // warning; a "motors" that is not an object reads no motors.
    virtual void dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value);

private:
    struct displacementSwitches {
        bool local = false;
        bool post = false;
    };

    motorList motors;
    std::map<std::string, regionCacheEntry> regionPointCache;
    float time = 0.f;
    float timeDelta = 1.f / 24.f;
    bool enabled = true;
    std::vector<meshRenderRegion*> unwarpedRegions;  // not owned
    std::map<meshRenderRegion*, displacementSwitches> savedSwitches;
};
