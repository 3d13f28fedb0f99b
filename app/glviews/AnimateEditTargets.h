#pragma once
// What the animate view hands its mouse to in the edit rig modes: the deform
// edit gizmo of the selected region's motor (mode 101), the path point panel
// (mode 104) and the warp node panel (mode 107). The gizmo and the panels are
// built elsewhere and set on the view; the view does not own them.

#include <glm/vec2.hpp>

class deformEditGizmoInterface {
public:
    virtual ~deformEditGizmoInterface() = default;
    // kind 0 press, 1 drag, 2 release; world units.
    virtual void mouseAction(int kind, bool shift, bool command, const glm::vec2& point) = 0;
    // kind 0 enter, 1 move, 2 leave.
    virtual void trackAction(int kind, const glm::vec2& point) = 0;
    // The last action changed the motor.
    virtual bool hasChanged() const = 0;
};

// The path point panel (PathNodeEditView) and the warp node panel
// (WarpNodeEditView): press and release at world points; a drag gives the
// path panel the pointer's world movement and the warp panel its raw movement
// in view points (x right, y down).
class nodeEditPanelInterface {
public:
    virtual ~nodeEditPanelInterface() = default;
    virtual void mouseActionDown(float x, float y) = 0;
    virtual void mouseActionDragged(float dx, float dy) = 0;
    virtual void mouseActionUp(float x, float y) = 0;
};
