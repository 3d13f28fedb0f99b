/*
 * Bends a set of regions with a 3D object that a second bake pass moves. The constructor registers
 * setters that copy nine tracks into translate, rotate and scale; the manager's step calls
 * updateInterpolators and then run. When dirty, run rebinds every region to the object at its rest
 * placement. It then places the object from the animated values, and for each bind loads the
 * region's cached deformed frame, carries it through the object and hands the result to the
 * manager as post displacements. The rest placement fields are copied into both objects by their
 * setters. regions and regionIds are appended and cleared together by addRegion and clearRegions.
 */
#include "EngineCore/motors/deform/meshWarpMotor.h"

#include "EngineCore/animation/channelJSON.h"
#include "EngineCore/mesh/meshRenderRegion.h"
#include "EngineCore/motors/deform/meshWarpMotorManager.h"

#include <algorithm>

namespace {

// Linear search; the id lists are small and unsorted.
bool contains(const std::vector<int32_t>& list, int32_t value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

void addUnique(std::vector<int32_t>& list, int32_t value)
{
    // Keeps the attachment and back-projection lists free of duplicates.
    if (!contains(list, value)) {
        list.push_back(value);
    }
}

// Erase-remove drops every copy of the value, not only the first.
void removeAll(std::vector<int32_t>& list, int32_t value) { list.erase(std::remove(list.begin(), list.end(), value), list.end()); }

// A vector member that is not three numbers reads as the fallback: a scale
// read as zero would collapse the object and divide by zero downstream. The
// typed reader still reports what is wrong with the member.
glm::vec3 readVec3Or(const rapidjson::Value& value, const char* key, const glm::vec3& fallback)
{
    // Read first, so the typed reader's report is issued even when the fallback wins.
    const glm::vec3 read = dataExSerialize::readGlmVec3(value, key);
    if (!value.IsObject()) {
        return fallback;
    }
    auto found = value.FindMember(key);
    // A non-array member, or one with fewer than three entries, gives the fallback. A longer array
    // passes when its first three entries are numbers.
    if (found == value.MemberEnd() || !found->value.IsArray() || found->value.Size() < 3) {
        return fallback;
    }
    for (rapidjson::SizeType i = 0; i < 3; ++i) {
        // For example, [1, "a", 2] falls back because its second entry is not a number.
        if (!found->value[i].IsNumber()) {
            return fallback;
        }
    }
    return read;
}

} // namespace

// ---- meshWarpMotor ------------------------------------------------------------------

meshWarpMotor::meshWarpMotor()
{
    setTypeName("meshWarpMotor");
    // Each setter is keyed by channel name and called by updateInterpolators with that channel.
    // The Scale tracks fill scale, which run uses as the warp scale, not the object scale.
    addSetter("TranslateX", [this](basicInterpolator* interp) { translate.x = interp->getValue(); });
    addSetter("TranslateY", [this](basicInterpolator* interp) { translate.y = interp->getValue(); });
    addSetter("TranslateZ", [this](basicInterpolator* interp) { translate.z = interp->getValue(); });
    addSetter("RotateX", [this](basicInterpolator* interp) { rotate.x = interp->getValue(); });
    addSetter("RotateY", [this](basicInterpolator* interp) { rotate.y = interp->getValue(); });
    addSetter("RotateZ", [this](basicInterpolator* interp) { rotate.z = interp->getValue(); });
    addSetter("ScaleX", [this](basicInterpolator* interp) { scale.x = interp->getValue(); });
    addSetter("ScaleY", [this](basicInterpolator* interp) { scale.y = interp->getValue(); });
    addSetter("ScaleZ", [this](basicInterpolator* interp) { scale.z = interp->getValue(); });
}

meshWarpMotor::~meshWarpMotor() = default;

// Only the counter is reset here; the manager sets dirty separately.
void meshWarpMotor::reset() { frameCounter = 0; }

void meshWarpMotor::run()
{
    if (dirty) {
        // The binding pose is the rest placement alone.
        warpObject.setTranslate(glm::vec3(0.f));
        warpObject.setRotate(glm::vec3(0.f));
        warpObject.setScale(glm::vec3(1.f));
        // The transform is applied before binding, so the binds read the object's rest-placed
        // points rather than the last frame's.
        warpObject.updateTransform();
        bindRegions();
    }

    warpObject.setTranslate(translate);
    warpObject.setRotate(rotate);
    // The object's own scale stays at 1; the animated scale reaches the object only through
    // setWarpScale.
    warpObject.setScale(glm::vec3(1.f));
    warpObject.setWarpScale(scale);
    warpObject.updateTransform();

    if (manager) {
        for (RegionMeshWarp::RegionMeshBind& bind : binds) {
            meshRenderRegion* region = bind.getRegion();
            // A copy, because findCachedFrame clamps its argument in place. With counter 40 and 30
            // cached frames, frame 29 is used while the counter keeps counting.
            int32_t c = frameCounter;
            // Without a cached frame the region keeps what the first pass left.
            const meshWarpMotorManager::regionCacheEntry* entry = manager->findCachedFrame(region, c);
            if (!entry) {
                continue;
            }
            // Load the cached deformed points, carry them through the placed object, then write
            // warped minus skinned for this frame.
            bind.setPoints(entry->deformedFrames[c].data());
            bind.update();
            manager->writePostDisplacements(region, bind.getPoints(), entry->skinnedFrames[c]);
            region->clearLocalDisplacements();
        }
    }
    // The counter rises even when there is no manager or no bind.
    ++frameCounter;
}

void meshWarpMotor::buildWarpObject() { updateObjects(); }

void meshWarpMotor::buildDisplayObject() { updateObjects(); }

void meshWarpMotor::bindRegions()
{
    // Binds are dropped even without a manager, so a detached motor ends up with none.
    binds.clear();
    if (!manager) {
        return;
    }
    for (meshRenderRegion* region : regions) {
        // Clamped per region, so each bind starts from the frame the current counter maps to in
        // that region's own cache.
        int32_t c = frameCounter;
        const meshWarpMotorManager::regionCacheEntry* entry = manager->findCachedFrame(region, c);
        if (!entry) {
            continue;
        }
        // Each bind holds the address of this motor's warpObject.
        RegionMeshWarp::RegionMeshBind bind(region, &warpObject);
        bind.setPoints(entry->deformedFrames[c].data());
        bind.setGlobalWarpScale(glm::vec2(globalWarpScale));
        // Attached regions skip surface projection; all others are projected onto the surface.
        bind.setProjectToSurface(!hasAttachmentId(region->getTagId()));
        bind.setBackProjection(hasBackProjectionId(region->getTagId()));
        // bind() is called after every option is set, so the binding is made with this region's
        // settings.
        bind.bind();
        binds.push_back(std::move(bind));
    }
}

// ---- Regions ------------------------------------------------------------------------

void meshWarpMotor::addRegion(meshRenderRegion* region)
{
    // Null is ignored. Duplicates are detected by tag id among the held region pointers, not among
    // regionIds.
    if (!region || hasRegionId(region->getTagId())) {
        return;
    }
    regions.push_back(region);
    regionIds.push_back(region->getTagId());
}

void meshWarpMotor::removeRegion(const std::string& regionName)
{
    // Walking backwards lets each erase leave the indices still to be visited unchanged, so every
    // match is removed.
    for (size_t i = regions.size(); i-- > 0;) {
        if (regions[i]->getName() == regionName) {
            regions.erase(regions.begin() + static_cast<std::ptrdiff_t>(i));
            // regionIds can be longer than regions, for example after reading, which loads ids
            // without pointers. The index check keeps this erase in range.
            if (i < regionIds.size()) {
                regionIds.erase(regionIds.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
}

bool meshWarpMotor::hasRegion(const std::string& regionName) const
{
    return std::any_of(regions.begin(), regions.end(),
                       [&](const meshRenderRegion* region) { return region->getName() == regionName; });
}

bool meshWarpMotor::hasRegionId(int32_t tagId) const
{
    // Only held region pointers count, so ids read from JSON without their regions report false.
    return std::any_of(regions.begin(), regions.end(),
                       [&](const meshRenderRegion* region) { return region->getTagId() == tagId; });
}

void meshWarpMotor::clearRegions()
{
    regions.clear();
    regionIds.clear();
}

void meshWarpMotor::addAttachmentId(int32_t tagId) { addUnique(attachmentIds, tagId); }
void meshWarpMotor::removeAttachmentId(int32_t tagId) { removeAll(attachmentIds, tagId); }
bool meshWarpMotor::hasAttachmentId(int32_t tagId) const { return contains(attachmentIds, tagId); }
void meshWarpMotor::addBackProjectionId(int32_t tagId) { addUnique(backProjectionIds, tagId); }
void meshWarpMotor::removeBackProjectionId(int32_t tagId) { removeAll(backProjectionIds, tagId); }
bool meshWarpMotor::hasBackProjectionId(int32_t tagId) const { return contains(backProjectionIds, tagId); }

// ---- Placement ----------------------------------------------------------------------

void meshWarpMotor::setMeshTranslate(const glm::vec3& value)
{
    // Each rest value is stored as well as pushed, so updateObjects and dataWrite can use it
    // later.
    meshTranslate = value;
    warpObject.setMeshTranslate(value);
    displayObject.setMeshTranslate(value);
}

void meshWarpMotor::setMeshRotate(const glm::vec3& degrees)
{
    meshRotate = degrees;
    warpObject.setMeshRotate(degrees);
    displayObject.setMeshRotate(degrees);
}

void meshWarpMotor::setMeshScale(const glm::vec3& value)
{
    meshScale = value;
    warpObject.setMeshScale(value);
    displayObject.setMeshScale(value);
}

void meshWarpMotor::updateObjects()
{
    // Pushes the stored values again through the setters, so both objects get the same rest
    // placement.
    setMeshTranslate(meshTranslate);
    setMeshRotate(meshRotate);
    setMeshScale(meshScale);
}

// ---- JSON -----------------------------------------------------------------------------

void meshWarpMotor::dataPrepareWrite(rapidjson::Document& doc) { setType("meshWarpMotor"); }

void meshWarpMotor::dataWrite(rapidjson::Document& doc)
{
    // Only ids are written; region pointers have no JSON form.
    dataExSerialize::writeIntArray(doc, jsonValue, "region_ids", regionIds);
    dataExSerialize::writeIntArray(doc, jsonValue, "attachment_ids", attachmentIds);
    dataExSerialize::writeGlmVec3(doc, jsonValue, "global_warp_scale", globalWarpScale);
    dataExSerialize::writeIntArray(doc, jsonValue, "back_projection_ids", backProjectionIds);
    writeDataInterpolators(doc, jsonValue, *this);
    dataExSerialize::writeGlmVec3(doc, jsonValue, "mesh_translate", meshTranslate);
    dataExSerialize::writeGlmVec3(doc, jsonValue, "mesh_rotate", meshRotate);
    dataExSerialize::writeGlmVec3(doc, jsonValue, "mesh_scale", meshScale);
}

void meshWarpMotor::dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value)
{
    regionIds = dataExSerialize::readIntArray(value, "region_ids");
    attachmentIds = dataExSerialize::readIntArray(value, "attachment_ids");
    // A new motor's defaults stand in for absent or malformed vectors: 1 for scales, 0 for
    // translation and rotation.
    globalWarpScale = readVec3Or(value, "global_warp_scale", glm::vec3(1.f));
    backProjectionIds = dataExSerialize::readIntArray(value, "back_projection_ids");
    readDataInterpolators(doc, value, *this);
    meshTranslate = readVec3Or(value, "mesh_translate", glm::vec3(0.f));
    meshRotate = readVec3Or(value, "mesh_rotate", glm::vec3(0.f));
    meshScale = readVec3Or(value, "mesh_scale", glm::vec3(1.f));
    // The builders are virtual, so a sphere motor rebuilds its icosphere geometry here.
    buildDisplayObject();
    buildWarpObject();
}

// ---- meshSphereWarpMotor ----------------------------------------------------------------

meshSphereWarpMotor::meshSphereWarpMotor() { setTypeName("meshSphereWarpMotor"); }

// Adds nothing to the base reset; the counter goes back to 0.
void meshSphereWarpMotor::reset() { meshWarpMotor::reset(); }

void meshSphereWarpMotor::run()
{
    meshWarpMotor::run();
    // Cleared after the run, so only the first run after each manager reset rebinds.
    dirty = false;
}

void meshSphereWarpMotor::buildWarpObject()
{
    updateObjects();
    // The rest placement is pushed first, then the icosphere of kWarpSubdivisions is built.
    warpObject.makeIcosphere(kWarpSubdivisions);
}

void meshSphereWarpMotor::buildDisplayObject()
{
    updateObjects();
    // Same order as the warp object, with the coarser kDisplaySubdivisions.
    displayObject.makeIcosphere(kDisplaySubdivisions);
}

void meshSphereWarpMotor::dataPrepareWrite(rapidjson::Document& doc) { setType("meshSphereWarpMotor"); }
