#pragma once
// Base of every deform motor: changes the shape of one region of the posed
// character frame by frame, on top of the bone pose. A motor never moves
// points itself; it writes its region's per-point displacements: the local
// list (added to the rest points before skinning) or, for the kinds that skin
// the region themselves through the bone map, the post list (added to the
// skinned points).
//
// A motor is detached (no region) until setRegion or setupForRegion; one read
// from a document knows only its region id until its owner binds it. The
// manager's step skips a detached motor.
//
// JSON (one member of the manager's "motors" object, keyed by the motor's
// name): {"name", "type", "region_id", "force_field_ids", "interpolators",
// then the members the kind adds}.

#include "EngineCore/animation/interpolatorManager.h"
#include "EngineCore/animation/json/dataExSerialize.h"
#include "EngineCore/mesh/meshMaps.h"
#include "EngineCore/motors/bone/dataExchangeNode.h"
#include "EngineCore/motors/bone/meshBoneUtil_bake.h"

#include <cstdint>
#include <string>
#include <vector>

class meshDeformMotorManager;
class meshRenderRegion;

class meshDeformMotor : public interpolatorManager,
                        public dataExchangeNode,
                        public dataExSerialize::dataNode,
                        public deformMotorPreview {
public:
    meshDeformMotor();
    ~meshDeformMotor() override;

    // The motor's name is its data node's name (and its member key in the
    // manager's "motors" object).
    using dataExSerialize::dataNode::getName;
    using dataExSerialize::dataNode::setName;

    // ---- Virtual operations ----
    // Applies the motor to its region for the current property values.
    virtual void run() {}
    // True for the kinds that carry simulation state from frame to frame
    // (they cannot be previewed from a single frame).
    virtual bool isSimulation() const { return false; }
    // Rebuilds what the motor derives from its region (weights, solvers).
    virtual void reset() {}
    // setRegion(region), then reset, then the bone map is stored.
    virtual void setupForRegion(meshRenderRegion* regionIn, meshBoneMap* boneMapIn);
    // Replaces the motor's interpolators by fresh Bezier tracks with one key
    // at frame holding the kind's default values.
    virtual void makeInterpolators(float frame) {}

    // Data node: the motor's name and "meshDeformMotor"; each kind sets its
    // own JSON type name.
    void dataPrepareWrite(rapidjson::Document& doc) override;
    // "region_id", "force_field_ids" and "interpolators" into getJsonValue();
    // kinds call it first and add their members.
    void dataWrite(rapidjson::Document& doc) override;
    // Name, force fields, region id (the region pointer is not restored) and
    // the channels; kinds call it first and read their members.
    virtual void dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value);

    // updateInterpolators (setters and hooks run), then run.
    void update();

    // The preview of one frame (see deformMotorPreview): false for a
    // simulation or a detached motor. Otherwise the motor's tracks are rewound
    // to start, every track of its manager is advanced frame - start times
    // (the motor's own when it has no manager), the region's displacements
    // are cleared and update runs: frame - start + 1 advances in all, as in a
    // bake that reaches frame.
    bool previewToFrame(int32_t start, int32_t frame) override;

    // ---- Region ----
    // Stores the region and switches its displacement lists: both off, then
    // the one this kind writes on (sized to the point count); copies the
    // region's name and tag id. A null region detaches the motor and keeps
    // its region id, so it can be bound again later.
    void setRegion(meshRenderRegion* regionIn);
    meshRenderRegion* getRegion() const { return region; }
    int32_t getRegionId() const { return regionId; }
    const std::string& getRegionName() const { return regionName; }
    // Post displacements (true) or local displacements (false): fixed by the
    // kind's constructor.
    bool getUsePostDisplacements() const { return usePostDisplacements; }

    void setBoneMap(meshBoneMap* boneMapIn) { boneMap = boneMapIn; }
    meshBoneMap* getBoneMap() const { return boneMap; }
    void setManager(meshDeformMotorManager* managerIn) { manager = managerIn; }
    meshDeformMotorManager* getManager() const { return manager; }

    // ---- Force fields (ids of force-field motors; no duplicates) ----
    void addForceFieldId(int32_t id);
    bool hasForceFieldId(int32_t id) const;
    void removeForceFieldId(int32_t id);
    const std::vector<int32_t>& getForceFieldIds() const { return forceFieldIds; }

protected:
    meshDeformMotorManager* manager = nullptr;  // not owned
    meshRenderRegion* region = nullptr;          // not owned
    int32_t regionId = -1;
    std::string regionName;
    bool usePostDisplacements = false;
    meshBoneMap* boneMap = nullptr;  // the posed composition's; not owned
    std::vector<int32_t> forceFieldIds;
};
