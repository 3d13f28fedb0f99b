#pragma once
// Small controllers between the animate view's mouse handlers and its gizmos
// or the document. Each keeps its gizmo's name and the game and finds the
// gizmo in the game's "ui" group at every call; a missing gizmo makes the call
// do nothing. They run under the view's draw lock.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

class basicGame;
class boneBoundsDraw;
class boneRenderComponent;
class meshBone;
class meshBonesMotorManager;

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
