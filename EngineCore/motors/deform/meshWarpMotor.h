#pragma once
// Warp motors bend a set of regions as if painted onto a 3D object that turns
// and moves: every region point is bound to a triangle of the object in its
// rest placement and follows that triangle. They act in the bake's second
// pass on the fully posed frames their manager cached in the first pass, and
// write each region's warped shape as post displacements (warped point minus
// skinned point).
//
// The base holds all the behaviour; a kind builds the object's geometry. The
// one kind the system makes is the sphere. A motor owns two objects with the
// same rest placement: the warp object the points bind to, and a coarser
// display object for the gizmo.
//
// JSON (one member of the manager's "motors" object, keyed by the motor's
// name): {"name", "type", "region_ids", "attachment_ids", "global_warp_scale",
// "back_projection_ids", "interpolators", "mesh_translate", "mesh_rotate",
// "mesh_scale"}; vectors as [x, y, z], rotations in degrees.

#include "EngineCore/animation/interpolatorManager.h"
#include "EngineCore/animation/json/dataExSerialize.h"
#include "EngineCore/motors/bone/dataExchangeNode.h"
#include "EngineCore/motors/deform/RegionMeshWarp.h"
#include "EngineCore/motors/deform/meshSceneGraph.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <string>
#include <vector>

class meshRenderRegion;
class meshWarpMotorManager;

class meshWarpMotor : public interpolatorManager, public dataExchangeNode, public dataExSerialize::dataNode {
public:
    // Defaults, empty objects, and the nine property setters "TranslateX" ...
    // "ScaleZ" that copy their track's value into the animated placement.
    meshWarpMotor();
    ~meshWarpMotor() override;
    meshWarpMotor(const meshWarpMotor&) = delete;
    meshWarpMotor& operator=(const meshWarpMotor&) = delete;

    using dataExSerialize::dataNode::getName;
    using dataExSerialize::dataNode::setName;

    // ---- Virtual operations ----
    // Frame counter back to 0; the tracks are left to the manager's reset.
    virtual void reset();
    // One frame of the second pass: rebinds when dirty (the object at its rest
    // placement alone), places the object from the tracks, carries every
    // bound region's cached deformed frame through it and writes the result
    // as the region's post displacements (local ones off and zeroed). A
    // region without a cached frame is left as the first pass left it.
    // Then the frame counter goes up by 1.
    virtual void run();
    // The base only pushes the rest placement into both objects; kinds build
    // the geometry after that.
    virtual void buildWarpObject();
    virtual void buildDisplayObject();
    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    // Reads the id lists, the global warp scale, the channels and the rest
    // placement, then builds the display object and the warp object. The
    // region pointers are not read; the view re-adds regions by id. A missing
    // (or malformed) scale reads as a new motor's (1, 1, 1), never as a zero
    // that would collapse the object.
    virtual void dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value);

    // ---- Regions ----
    // Ignored when a listed region has the same tag id; else the region and
    // its tag id are appended.
    void addRegion(meshRenderRegion* region);
    // Removes every listed region of that name, with its id.
    void removeRegion(const std::string& regionName);
    bool hasRegion(const std::string& regionName) const;
    bool hasRegionId(int32_t tagId) const;
    void clearRegions();
    const std::vector<meshRenderRegion*>& getRegions() const { return regions; }
    const std::vector<int32_t>& getRegionIds() const { return regionIds; }

    // Attached regions move rigidly with their triangles instead of being
    // projected onto the surface.
    void addAttachmentId(int32_t tagId);
    void removeAttachmentId(int32_t tagId);
    bool hasAttachmentId(int32_t tagId) const;
    const std::vector<int32_t>& getAttachmentIds() const { return attachmentIds; }
    // Back-projected regions bind to the triangles of the other winding.
    void addBackProjectionId(int32_t tagId);
    void removeBackProjectionId(int32_t tagId);
    bool hasBackProjectionId(int32_t tagId) const;
    const std::vector<int32_t>& getBackProjectionIds() const { return backProjectionIds; }

    // ---- Placement ----
    // Scale of the region points about their centroid when binding (x, y used).
    void setGlobalWarpScale(const glm::vec3& value) { globalWarpScale = value; }
    const glm::vec3& getGlobalWarpScale() const { return globalWarpScale; }
    // The rest placement setters store and hand the value to both objects;
    // the objects' points move at their next transform update.
    void setMeshTranslate(const glm::vec3& value);
    const glm::vec3& getMeshTranslate() const { return meshTranslate; }
    void setMeshRotate(const glm::vec3& degrees);
    const glm::vec3& getMeshRotate() const { return meshRotate; }
    void setMeshScale(const glm::vec3& value);
    const glm::vec3& getMeshScale() const { return meshScale; }
    // Gives the rest placement to both objects.
    void updateObjects();

    // The animated placement, as the tracks last set it.
    const glm::vec3& getTranslate() const { return translate; }
    const glm::vec3& getRotate() const { return rotate; }
    const glm::vec3& getScale() const { return scale; }

    meshSceneGraph::meshObject* getWarpObject() { return &warpObject; }
    meshSceneGraph::meshObject* getDisplayObject() { return &displayObject; }

    // Rebuilds one bind per listed region that has a cached frame, from the
    // deformed frame at the (clamped) frame counter.
    void bindRegions();
    const std::vector<RegionMeshWarp::RegionMeshBind>& getBinds() const { return binds; }

    void setDirty(bool flag) { dirty = flag; }
    bool isDirty() const { return dirty; }
    int32_t getFrameCounter() const { return frameCounter; }
    void setManager(meshWarpMotorManager* managerIn) { manager = managerIn; }
    meshWarpMotorManager* getManager() const { return manager; }

protected:
    glm::vec3 translate{0.f};
    glm::vec3 rotate{0.f};
    glm::vec3 scale{1.f};
    glm::vec3 globalWarpScale{1.f};
    meshWarpMotorManager* manager = nullptr;  // not owned
    std::vector<int32_t> regionIds;
    std::vector<int32_t> attachmentIds;
    std::vector<int32_t> backProjectionIds;
    std::vector<meshRenderRegion*> regions;  // not owned; parallel to regionIds
    meshSceneGraph::meshObject warpObject;
    meshSceneGraph::meshObject displayObject;
    glm::vec3 meshTranslate{0.f};
    glm::vec3 meshRotate{0.f};
    glm::vec3 meshScale{1.f};
    bool dirty = false;
    int32_t frameCounter = 0;
    std::vector<RegionMeshWarp::RegionMeshBind> binds;
};

// The sphere kind: a warp object of 5 subdivisions (10242 points, 20480
// triangles) and a display object of 3 (642 points, 1280 triangles). It
// rebinds once after each reset of its manager: its run clears the dirty flag.
class meshSphereWarpMotor : public meshWarpMotor {
public:
    static constexpr int32_t kWarpSubdivisions = 5;
    static constexpr int32_t kDisplaySubdivisions = 3;

    meshSphereWarpMotor();
    void reset() override;
    void run() override;
    void buildWarpObject() override;
    void buildDisplayObject() override;
    void dataPrepareWrite(rapidjson::Document& doc) override;
};
