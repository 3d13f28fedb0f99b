#pragma once
// What the panels call on the animate view. The program adapts the real view
// (registerPanelViews.cpp); tests hand in a fake.

#include <functional>
#include <mutex>
#include <string>

class meshBone;
class meshRenderRegion;

class PanelAnimateView {
public:
    virtual ~PanelAnimateView() = default;
    // 100 bones, 102 regions, 103 paths, 105 guides, 106 warps, 108 force fields.
    virtual void setRigMode(int mode) = 0;
    // Each renames under the view's draw lock, with every use of the old name.
    virtual void renameBone(meshBone* bone, const std::string& newName) = 0;
    // The region and the rig's triangle package of the old name.
    virtual void renameRegion(meshRenderRegion* region, const std::string& newName) = 0;
    // Asks for a re-bake of the motors' caches on the view's next frame.
    virtual void setRecomputeCache(bool flag) = 0;
    // Held while the view draws; panels take it before they change what it draws.
    virtual std::timed_mutex* getDrawLock() = 0;
    // A re-bake the view runs before it draws again (the GUI shows its progress).
    virtual void setRunBlockRecomputeCache(bool flag) = 0;

    // The part renders of the path and guide lists; a view that draws no
    // paths or guides has nothing to update. showPathRenders is called with
    // the draw lock held, the other three take it themselves.
    virtual void showPathRenders(bool) {}
    virtual void showPathRenderSelected() {}
    virtual void updateGuideRendersVis() {}
    virtual void updateGuideSelectionChange() {}

    // The deform-motor edit mode (rig mode 101, with its gizmo and panel).
    // False while the view has none: the panels then offer no Edit.
    virtual bool hasDeformEditMode() const { return false; }
    virtual void switchToDeformEditRender(bool, const std::string&) {}
};

// The animate view's draw lock held for a document change, with the bounded
// wait the main window uses; owns() is false when the view stayed busy.
class PanelDrawLock {
public:
    explicit PanelDrawLock(PanelAnimateView* view);
    // Any view's draw lock (null: nothing to lock).
    explicit PanelDrawLock(std::timed_mutex* lock);
    ~PanelDrawLock();
    PanelDrawLock(const PanelDrawLock&) = delete;
    PanelDrawLock& operator=(const PanelDrawLock&) = delete;
    bool owns() const { return lock_ == nullptr || owned_; }
    // Releases the lock early (before an alert).
    void unlock();

private:
    std::timed_mutex* lock_ = nullptr;
    bool owned_ = false;
};

// An edit of what the animate view draws: under its draw lock, after an undo
// checkpoint of the animate mode (light or whole). False, with nothing
// recorded or changed, when the view stayed busy.
bool editUnderDrawLock(PanelAnimateView* view, bool lightCheckpoint, const std::function<void()>& edit);
