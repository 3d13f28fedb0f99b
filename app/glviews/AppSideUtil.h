#pragma once
// Small controllers between the views' mouse handlers and their gizmos or the
// document, and the rig operations of the rig view on its region records.
// Each controller keeps its gizmo's name and the game and finds the gizmo in
// the game's "ui" group at every call; a missing gizmo makes the call do
// nothing. They run under the view's draw lock.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

class basicGame;
class boneBoundsDraw;
class boneCageRenderComponent;
class boneRenderComponent;
class groupBoxRenderComponent;
class meshBone;
class meshBonesMotorManager;
class meshTriPackage;
class renderGeneralTrianglesEntity;
class renderPoseMeshEntity;

namespace meshBoneUtil {
class boneMeanValueCage;
}

namespace AppSideUtil {

// The rubber band that selects bones.
class bonesSelectBoundsController {
public:
    bonesSelectBoundsController(std::string gizmoNameIn, basicGame* gameIn);

    void beginSelection(const glm::vec2& point);
    // Selects the shown bones whose start and end points both lie in the band.
    void dragSelection(const glm::vec2& point, const std::vector<boneRenderComponent*>& renders,
                       const std::vector<meshBone*>& bones);
    void endSelection();
    bool isSelecting() const { return selecting; }

private:
    boneBoundsDraw* gizmo() const;

    std::string gizmoName;
    basicGame* game;
    bool selecting = false;
};

// The cage around two or more selected bones driven first by FK motors:
// dragging a corner or an edge node re-poses the caged bones at the current
// frame by keying their FK motors.
class bonesCageBoundsController {
public:
    bonesCageBoundsController(std::string gizmoNameIn, basicGame* gameIn);

    // Cages the listed bones whose first motor is an FK motor, when there are
    // at least two of them; otherwise resets. The cage itself is built by the
    // next update.
    void buildForBones(const std::vector<meshBone*>& bones, meshBonesMotorManager* motors, float frame);
    // Once a drawn frame: a new cage from the bones' posed points whenever the
    // frame differs from the one the cage was built for.
    void update(meshBonesMotorManager* motors, float frame);
    // A press off every node (or before the cage is built) resets the
    // controller; on a node dragging starts.
    void mouseDown(const glm::vec2& point);
    void mouseDragged(const glm::vec2& point, meshBone* root, renderPoseMeshEntity* posed, float frame);
    // The cage stays.
    void mouseUp();
    // False (and reset) when a caged bone's first motor is no longer FK.
    bool checkMotors(meshBonesMotorManager* motors);
    void reset();

    bool isShown() const { return shown; }
    bool isDragging() const { return dragging; }
    const std::vector<meshBone*>& getBones() const { return bones; }
    meshBoneUtil::boneMeanValueCage* getCage() const { return cage.get(); }

private:
    boneCageRenderComponent* gizmo() const;

    std::string gizmoName;
    basicGame* game;
    std::shared_ptr<meshBoneUtil::boneMeanValueCage> cage;
    bool shown = false;
    bool dragging = false;
    std::vector<meshBone*> bones;
    float builtFrame = -10000.f;
};

// The rig view's record of one region: the package (owned by the rig), its
// region render and its overlay render (owned by the view's render manager),
// and a factor that stays 1. The rig template module copies these records.
struct triPacketData {
    meshTriPackage* package = nullptr;
    renderGeneralTrianglesEntity* render = nullptr;
    renderGeneralTrianglesEntity* overlay = nullptr;
    float value = 1.f;
};

// The rig view's group of selected regions, shown as boxes, moved together.
class rigRegionsController {
public:
    rigRegionsController(std::vector<triPacketData>* recordsIn, std::string gizmoNameIn, basicGame* gameIn);
    virtual ~rigRegionsController() = default;

    // Record indices; an index already in the group, or outside the records,
    // is not added.
    void addRegion(int index);
    void clear();
    // Every box to its region's current bounding box (once a drawn frame).
    void refreshBoxes();
    void translate(float dx, float dy);
    // The mean of the selected packages' translations; (0, 0) for none.
    glm::vec2 getCentroid() const;
    void beginBox(const glm::vec2& point);
    void dragBox(const glm::vec2& point);
    // Adds every region whose bounding box lies strictly inside the rectangle.
    void endBox();
    const std::vector<int>& getSelected() const { return selected; }

private:
    groupBoxRenderComponent* gizmo() const;
    meshTriPackage* packageAt(int index) const;

    std::vector<int> selected;
    std::vector<triPacketData>* records;
    std::string gizmoName;
    basicGame* game;
};

// Loads a region render from the package's final points, uvs (V flipped) and
// triangles.
void loadPackageRender(renderGeneralTrianglesEntity* render, const meshTriPackage& package);

// Puts a copy of the imported skeleton in place of the rig's: its bone ids
// are raised past the rig's ids, the old bones leave the current clip's bone
// motors as a bone removal does, and each listed bone gets the regions of the
// listed names as the regions it affects. Records a whole rig-mode
// checkpoint. False, with nothing changed, without a rig or an imported root.
bool transferImportedRig(const meshBone* importedRoot, const std::map<std::string, std::vector<std::string>>& regionsByBone);
// Refits every region to the current mesh grid and reloads the records'
// renders. Records a whole rig-mode checkpoint.
void resyncRegionsToMesh(std::vector<triPacketData>& records);
// Scales every region about the centre of their common box and reloads the
// records' renders (and the highlight render with the selected record's).
void scaleAllRegions(const glm::vec2& scale, std::vector<triPacketData>& records, int selectedIndex,
                     renderGeneralTrianglesEntity* highlight);

// Which bones are shown, grouped by the type of the motors that drive them.
class boneMotorClassController {
public:
    virtual ~boneMotorClassController() = default;

    // Every type of the manager becomes visible.
    void rebuildClassMap(const meshBonesMotorManager* motors);
    void setAllClassesVisible(bool flag);
    void setClassVisible(const std::string& name, bool flag);
    bool isClassVisible(const std::string& name) const;
    // The flag of the first type (by name) driving the bone; true for none.
    bool isBoneVisible(const meshBone* bone) const;

private:
    std::map<std::string, std::map<int32_t, meshBone*>> class_map;
    std::map<std::string, bool> class_visible_map;
};

// Bone ids and names of the current clip's motors that lack bones.
void refreshIncompleteMotorCache();
const std::set<int32_t>& getIncompleteMotorBoneIds();
const std::vector<std::string>& getIncompleteMotorNames();
// Refreshes the cache and flags each bone render of an incomplete motor.
void markIncompleteMotorBones(const std::vector<boneRenderComponent*>& renders);
// The motor's first bone becomes the only selected bone; nothing for an
// unknown motor or one without bones.
void selectMotorFirstBone(const std::string& motorName);

} // namespace AppSideUtil
