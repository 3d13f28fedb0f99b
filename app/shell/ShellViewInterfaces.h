#pragma once
// What the main window calls on the views and the transport it holds. The
// views themselves (OpenGL, a later library) and the transport (the timeline
// library) implement these; the program hands their constructors to the
// shell through ShellViewFactories, so the shell never includes them.

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

class QWidget;
class interpolatorManager;
class meshBone;
class meshTriPackage;

// Every editing view: the drawing switch and the draw lock other code takes
// before it touches what the view draws.
class EditingViewInterface {
public:
    virtual ~EditingViewInterface() = default;
    virtual QWidget* viewWidget() = 0;
    // An inactive view draws nothing and keeps its last image.
    virtual void setDrawActive(bool active) = 0;
    virtual bool getDrawActive() const = 0;
    // Held for a whole drawn frame; a frame that cannot take it is skipped.
    virtual std::timed_mutex* getDrawLock() = 0;
};

// How a mesh view reaches the region list beside it: the list's rows are
// the grid's regions in order. Any member may be empty: without selectedRows
// and selectRow the view keeps the selection its own clicks make.
struct MeshRegionListAccess {
    // The selected rows, ascending.
    std::function<std::vector<int>()> selectedRows;
    // Selects the row (extending the selection or replacing it); the list
    // then posts its selection notification.
    std::function<void(int row, bool extend)> selectRow;
    std::function<void()> deselectAll;
    // The regions or their triangle counts changed.
    std::function<void()> reloadData;
};

// Mesh view (main mode 0). Every call is made on the main thread; those that
// change the grid record a whole main-mode-0 undo checkpoint first and take
// the view's draw lock (never call them while holding it). The operations
// have empty defaults so that stand-ins and fakes need only what they use.
class MeshViewInterface : public EditingViewInterface {
public:
    // The texture file the view loads on its next drawn frame.
    virtual void delaySwapNewTexture(const std::string& filename) = 0;
    // Replaces the character image now (a file name inside the project
    // folder); the regions stay.
    virtual void swapNewTexture(const std::string& /*filename*/) {}
    // Reloads the grid's image on the next drawn frame.
    virtual void setShouldRefreshTexture(bool /*flag*/) {}
    // 0 select, 1 boundary drawing, 2 sculpt add, 3 sculpt remove.
    virtual int getMeshMode() const = 0;
    virtual void setMeshMode(int mode) = 0;

    // ---- Mesh operations ------------------------------------------------------------
    // A new grid of the resolutions over the image; triangles over pixels
    // with a channel above the threshold colour (0 to 1 each) become active
    // and their connected groups the regions (named anew).
    virtual void remesh(int /*resX*/, int /*resY*/, float /*r*/, float /*g*/, float /*b*/, float /*a*/) {}
    // The selected region alone on a private grid of the resolutions.
    virtual void remeshLocal(int /*resX*/, int /*resY*/, float /*r*/, float /*g*/, float /*b*/, float /*a*/) {}
    // Switches off the boundary triangles drawn in mesh mode 1 and regroups
    // the regions.
    virtual void remeshWithSelectedRegionTris() {}
    // Count growth steps of the selected region (nothing for a count below 1).
    virtual void growSelectedRegion(int /*count*/) {}
    virtual void subdivideSelectedRegion() {}
    // The grid triangles picked as boundary in mesh mode 1.
    virtual std::set<int> getRegionDefineTriangles() const { return {}; }

    // ---- Region outlines and selection -------------------------------------------------
    virtual void setRegionListAccess(MeshRegionListAccess /*access*/) {}
    // The region whose outline is shown (sculpting and the region operations
    // act on it); -1 for none.
    virtual int getSelectedRegionIndex() const { return -1; }
    virtual void visAllRegionRenders() {}
    // Hides every outline; no region is selected afterwards.
    virtual void invisAllRegionRenders() {}
    // Showing an outline also makes its region the selected one.
    virtual void setRegionRenderVisible(int /*index*/, bool /*flag*/) {}

    // ---- Brush and camera -------------------------------------------------------------------
    // Sculpt brush radius in world units (the image's short side is 1).
    virtual void setTrackCircleRadius(float /*radius*/) {}
    virtual void showTrackCircle(bool /*show*/) {}
    // Above 1 zooms in.
    virtual void zoomCamera(float /*factor*/) {}
    virtual void resetCamera() {}
};

// The add-region picker of the add-region sheet: the character image with
// the outlines of the regions selected in the sheet's list; a click selects
// the region's row (Ctrl extends), a click on no region clears the list.
// Made through the view factory under "AddRegionRenderView".
class AddRegionViewInterface {
public:
    virtual ~AddRegionViewInterface() = default;
    virtual QWidget* viewWidget() = 0;
    virtual void setDrawActive(bool active) = 0;
    // The sheet's list; its selection change reaches the view through
    // MAIN_NOTIFY_ADD_TEXTURE_REGION_SELECTION_CHANGE.
    virtual void setRegionListAccess(MeshRegionListAccess access) = 0;
    // Rebuilds the image and the outlines on the next drawn frame.
    virtual void setRefreshBaseRender(bool flag) = 0;
    virtual void resetCamera() = 0;
};

// Rig view (main mode 1).
class RigViewInterface : public EditingViewInterface {
public:
    virtual void setShouldRefreshTexture(bool flag) = 0;
    virtual void setShouldUpdateWithNewData() = 0;
    virtual void showBoneWeightCircle(bool show) = 0;
    virtual void clearBoneSelection() = 0;
    // 1 translate, 2 rotate, 3 scale.
    virtual void setTransformMode(int mode) = 0;
    virtual int getTransformMode() const = 0;
    virtual void showBoneRenders(bool show) = 0;
    virtual void setRefreshVisible(bool flag) = 0;
    virtual void setCanBoneRigCurve(bool flag) = 0;
    // Mesh regions to add as rig regions, by name, at the start of the next
    // drawn frame. The default belongs to a view without regions: it adds nothing.
    virtual void setDelayAddMeshStrings(const std::vector<std::string>& /*names*/) {}
    // The selected rig region (null for none) and a transform of it by
    // values: position, angle in radians, scale. The defaults belong to a view
    // without regions.
    virtual meshTriPackage* getTargetPackage() { return nullptr; }
    virtual void transformTargetPackage(float /*x*/, float /*y*/, float /*angle*/, float /*scaleX*/,
                                        float /*scaleY*/) {}
    // What the rig toolbar's controls switch (region, bone and test rigging).
    // The defaults belong to a view that draws no rig: they change nothing.
    // Bone renders mode: 0 posed (test), 1 editing.
    virtual void setBoneRendersMode(int /*mode*/) {}
    virtual void setShowEditRenders(bool /*show*/) {}
    virtual void setBoneWeightVis(bool /*show*/) {}
    virtual void setShowBoneSizer(bool /*show*/) {}
    // 8 create bones, 9 select, 10 weight.
    virtual void setBoneSubmode(int /*submode*/) {}
    virtual int getBoneSubmode() const { return 9; }
    // 11 manual, 12 automatic.
    virtual void setBoneWeightStyle(int /*style*/) {}
    // The region whose weights are shown; -1 for the selected one.
    virtual void delayInitSelectMeshRender(int /*index*/) {}
    virtual void createPoseTestRender() {}
    virtual void removePoseTestRender() {}
    virtual void showPickerComponent() {}
    virtual void hidePickerComponent() {}
    virtual void hideAllAutoWeightRadius() {}
    // The hint text drawn over the view.
    virtual void setFrameMessage(const std::string& /*message*/) {}

    // What the Rig menu and the rig bone and region lists ask of the view.
    // Each takes the view's draw lock itself (never call one while holding
    // it); the defaults belong to a view without a rig.
    virtual void zoomCamera(float /*factor*/) {}
    // One nudge of the selected region by (dx, dy) world units in the
    // transform submode (3 moves freely); the caller records the checkpoint.
    virtual void nudgeTargetPackage(float /*dx*/, float /*dy*/, int /*submode*/) {}
    // Translate 1 -> Scale 3 -> Rotate 2 -> Translate 1; answers the new mode.
    virtual int cycleTransformMode() { return getTransformMode(); }
    // Swaps the named region with its neighbour in the draw order (towards
    // the start: drawn earlier); false when nothing moved.
    virtual bool moveTriPackage(const std::string& /*name*/, bool /*towardsStart*/) { return false; }
    virtual void duplicateTriPackage(int /*index*/) {}
    virtual bool hasTriPackage(const std::string& /*name*/) const { return false; }
    virtual void renameTriPackage(const std::string& /*oldName*/, const std::string& /*newName*/) {}
    virtual void removeTriPackage(const std::string& /*name*/) {}
    // The regions at those indexes; every region for an empty set.
    virtual void removeAllTriPackages(const std::set<int>& /*indexes*/) {}
    // Scales every region together; false (nothing changed) for a factor of
    // 0 or one that is not a finite number.
    virtual bool globalScaleAllPackages(float /*scaleX*/, float /*scaleY*/) { return false; }
    virtual int getSelectTriDataIndex() const { return -1; }
    virtual std::vector<int> getGroupSelectMeshIds() const { return {}; }
    virtual void addGroupSelectMeshRender(const std::vector<int>& /*indexes*/) {}
    virtual void syncUpMeshingToRegions() {}
    virtual void setDelayAddMeshStringsAndPositions(const std::vector<std::string>& /*names*/,
                                                    const std::vector<std::pair<float, float>>& /*positions*/) {}
    // Bones by name: "" when none is selected; selection applies on the next
    // drawn frame (refresh reports a new bone).
    virtual std::string getSelectedBoneName() const { return {}; }
    virtual void delaySelectBoneByName(const std::string& /*name*/, bool /*refresh*/) {}
    virtual void removeBone(const std::string& /*name*/) {}
    // Moves each region's weights from the old bone name to the new one.
    virtual void renameTriPackagesBone(const std::string& /*oldName*/, const std::string& /*newName*/) {}
    // Asks, then re-parents the selected bone under the named bone.
    virtual void runReparentBone(const std::string& /*newParentName*/) {}
    // The region a newly drawn bone affects alone; "" for every region.
    virtual void setCreateBoneRegionName(const std::string& /*name*/) {}
    virtual int getGroupSelectMeshCount() const { return static_cast<int>(getGroupSelectMeshIds().size()); }
    // The "Rig Image Overlay" window over the view: made once, then shown or
    // hidden. hasRigOverlayWidget is false for a view without one. A view
    // hosts it through ImmediateWindowHosts::create() (ImmediateWindowHost.h).
    virtual bool hasRigOverlayWidget() const { return false; }
    virtual void createRigOverlayWidget() {}
    virtual void showRigOverlayWidget(bool /*show*/) {}
};

// The tab holder beside the rig view: tab 0 blank, 1 "Bones", 2 "Regions",
// and while weighting 3 "BoneWeighting". Showing a list's tab refreshes it.
class RigTabHolderInterface {
public:
    virtual ~RigTabHolderInterface() = default;
    virtual QWidget* viewWidget() = 0;
    virtual void addHolderView(QWidget* view, const std::string& type) = 0;
    virtual void setTab(int index) = 0;
    virtual int currentTab() const = 0;
    virtual std::string currentType() const = 0;
    virtual int tabCount() const = 0;
    // Removes and deletes the tabs from the index on.
    virtual void removeTabsFrom(int index) = 0;
};

// The rig mode's "Bones" list beside the rig view.
class RigBoneListInterface {
public:
    virtual ~RigBoneListInterface() = default;
    virtual QWidget* viewWidget() = 0;
    // Rebuilds the rows (queued), then follows the rig view's selection.
    virtual void reloadData() = 0;
    virtual void refreshUI() = 0;
    // On in bone create mode, off in bone select mode.
    virtual void enableRegionCreateCombo(bool enable) = 0;
    // Removes the rig view's selected bone.
    virtual void removeClick() = 0;
};

// The rig mode's "Regions" list beside the rig view.
class RigRegionListInterface {
public:
    virtual ~RigRegionListInterface() = default;
    virtual QWidget* viewWidget() = 0;
    virtual void reloadData() = 0;
    virtual void refreshUI() = 0;
    virtual void updateSplitView() = 0;
    virtual void removeClick() = 0;
    // "Move Back" (towards the start of the draw order) and "Move Front".
    virtual void moveUpClick() = 0;
    virtual void moveDownClick() = 0;
    // The transform sheet for the selected region (nothing without a selected row).
    virtual void transformClick() = 0;
};

// What the main window hears about a running bake of the animate view. Called
// on the main thread only.
struct BakeProgress {
    enum class State { Running, Finished, Stopped, Failed };
    State state = State::Running;
    int framesDone = 0;
    int framesToBake = 0;
    // Why a failed bake failed (a range too long, out of memory).
    std::string failure;
};
using BakeProgressHandler = std::function<void(const BakeProgress&)>;

// Animate view (main mode 2).
class AnimateViewInterface : public EditingViewInterface {
public:
    virtual bool getShouldPlayback() const = 0;
    virtual void setShouldPlayback(bool flag) = 0;
    virtual void setShouldRepeatPlayback(bool flag) = 0;
    // Poses the character at a frame on the next drawn frame.
    virtual void updateToTime(float frame) = 0;
    // Poses it now, when no bake holds the view.
    virtual void safeUpdateRenderPose() = 0;
    // 100 bone ... 110 bone record.
    virtual int getRigMode() const = 0;
    virtual void setShouldRefreshTexture(bool flag) = 0;
    virtual void setShouldRefreshGuides(bool flag) = 0;
    virtual void setCanPoseCurve(bool flag) = 0;
    // Drops the posed character; the next refresh builds it again.
    virtual void removePoseAnimRender() = 0;
    virtual void tryInstantRefreshPose() = 0;
    virtual void tryInstantCreatePose() = 0;
    // Re-bake requests (any thread; never waits for a running bake).
    virtual void setRecomputeCache(bool flag) = 0;
    virtual void setRunBlockRecomputeCache(bool flag) = 0;
    // Asks a running bake to stop after its current frame; returns at once.
    virtual void stopCacheCompute() = 0;
    virtual bool isBaking() const = 0;
    virtual void setBakeProgressHandler(BakeProgressHandler handler) = 0;

    // ---- Commands of the View and Animate menus (main thread) ----
    // Divides the camera's width and height by the factor (above 1 zooms in).
    virtual void zoomCamera(float factor) = 0;
    // One line of text over the view for a moment; takes the draw lock.
    virtual void showLogMessage(const std::string& text) = 0;
    // Keys the FK motors of the selected bone chain where the bones stand.
    virtual void fixBoneChainToCurve() = 0;
    // Selection commands; each takes the draw lock and announces the change.
    virtual void selectBoneAndChildren() = 0;
    virtual void selectBoneNextParent() = 0;
    // Recording a handle's motion: frames per recorded point, then the start.
    virtual void setTransformRecordSpeed(float speed) = 0;
    virtual void startTransformRecord() = 0;
    // The animation loop analysis window over the view: false from
    // hasAnimationAnalysis when the view has none built in.
    virtual bool hasAnimationAnalysis() const = 0;
    virtual bool getAnimationAnalysisOn() const = 0;
    virtual void createAnimationAnalysisUI() = 0;
    // Mouse input paints on the sketch canvas / places the anchor point.
    virtual void setGuideCanvasActive(bool active) = 0;
    virtual void setAnchorPointActive(bool active) = 0;
};

// The transport bar of the animate mode's toolbar.
class PlaybackViewInterface {
public:
    virtual ~PlaybackViewInterface() = default;
    virtual QWidget* viewWidget() = 0;
    // Moves the transport (and the document's current frame) to the frame.
    virtual void setTime(int frame) = 0;
    virtual int time() const = 0;
    // Enables or disables the transport's own buttons.
    virtual void enableUI(bool enable) = 0;
};

// The parts view of the animate mode: one list a kind of part (bones,
// regions, paths, guides, warps, force fields), beside the animate view.
class PartsViewInterface {
public:
    virtual ~PartsViewInterface() = default;
    virtual QWidget* viewWidget() = 0;
    // The bone, region and force-field lists: the rig's data changed.
    virtual void reloadRigDataLists() = 0;
    // Every list: the animate mode got the focus.
    virtual void reloadAllLists() = 0;
    virtual void selectFirstTab() = 0;
    // NO hides every list while the animation plays.
    virtual void enableView(bool enable) = 0;
};

// The bone-motor panel, the first page of the motor edit holder.
class MotorPanelInterface {
public:
    virtual ~MotorPanelInterface() = default;
    virtual QWidget* viewWidget() = 0;
    // Lays the controls out for the current size.
    virtual void placeUI() = 0;
    // Drops the motor it shows: a project is made or loaded.
    virtual void clearEditedMotor() = 0;
};

// The key pane and the curve pane under the animate view. Panels, menus and
// windows hand them the motors to show; the menus ask the key pane what its
// clipboard can do. Both panes are reached only through the timeline.
class InterpolatorPaneInterface {
public:
    virtual ~InterpolatorPaneInterface() = default;
    virtual QWidget* viewWidget() = 0;
    // True when the motor was not shown yet; callers then send createEditorViews.
    virtual bool addInterpolateManager(interpolatorManager* motor) = 0;
    virtual void createEditorViews() = 0;
    // An empty name highlights nothing.
    virtual void highlightSelectedMotor(const std::string& motorName) = 0;
    virtual void refreshEditorViews() = 0;
    virtual void clearInterpolateManagers() = 0;
    // YES greys the pane out while the animation plays or bakes.
    virtual void disableView(bool disable) = 0;
};

class KeyPaneInterface : public InterpolatorPaneInterface {
public:
    // Menu actions of the key pane.
    virtual void tryRemoveSelectedKnot() = 0;
    virtual void copyClick() = 0;
    virtual void cutClick() = 0;
    virtual void pasteClick() = 0;
    virtual void selectKnotsAtCurFrame() = 0;
    // What the menus' enabling rule reads.
    virtual bool canDoCopyAndCut() const = 0;
    virtual bool hasSelectedKnots() const = 0;
    virtual bool canDoPaste() const = 0;
};

using CurvePaneInterface = InterpolatorPaneInterface;

// The tabbed container of the two panes.
class TimelineViewInterface {
public:
    virtual ~TimelineViewInterface() = default;
    virtual QWidget* viewWidget() = 0;
    // Sent once after the main window places the view.
    virtual void initUI() = 0;
    virtual void refreshUI() = 0;
    virtual KeyPaneInterface* getKnotHolderView() = 0;
    virtual CurvePaneInterface* getSplineHolderView() = 0;
};

// The mesh region list of main mode 0: row i is region i of the document's
// mesh grid. Its selection is the selected mesh region of the whole mode.
class TextureRegionsViewInterface {
public:
    virtual ~TextureRegionsViewInterface() = default;
    virtual QWidget* viewWidget() = 0;
    // Rebuilds every row from the document's grid, keeping the selected row
    // when it still exists.
    virtual void reloadData() = 0;
    // -1 when no row is selected.
    virtual int selectedRow() const = 0;
    // Selects the row alone (-1 clears); the list then announces the change.
    virtual void selectRow(int row) = 0;
    // The list is off while a boundary is drawn or a region sculpted.
    virtual void setListEnabled(bool enable) = 0;
};

// The holder of the region tool panels under the mesh region list: tab 0 the
// region tools, 1 boundary remesh, 2 sculpt (the mesh view's mode follows).
class TextureRegionEditHolderInterface {
public:
    virtual ~TextureRegionEditHolderInterface() = default;
    virtual QWidget* viewWidget() = 0;
    virtual void setTab(int index) = 0;
    virtual int currentTab() const = 0;
    // Lays the shown panel out for the current size.
    virtual void placeUI() = 0;
};

// The stack of motor panels under the part lists: six base pages (bone
// motors, region motors, paths, guides, warps, force fields) and, while a
// motor is edited in the animate view, one editing page pushed on top.
class MotorEditHolderInterface {
public:
    virtual ~MotorEditHolderInterface() = default;
    virtual QWidget* viewWidget() = 0;
    // Appends a page; the type text names it ("BonesTab", "MOTOR_EDIT_MODE").
    virtual void addHolderView(QWidget* panel, const std::string& type) = 0;
    virtual void setTab(int index) = 0;
    // Shows the last page.
    virtual void setTopTab() = 0;
    virtual QWidget* getTabSubview(int index) const = 0;
    virtual QWidget* getTopTabSubview() const = 0;
    // Removes a pushed editing page (the base pages stay for the window's life).
    virtual void removeHolderView(int index) = 0;
    virtual void removeTopHolderView() = 0;
    // NO hides every page while the animation plays.
    virtual void enableView(bool enable) = 0;
};

class basicInterpolator;

// The calculator sheet the key and curve panes open on one curve
// ("ExpressionWindowController", built by the dialog library).
class ExpressionWindowInterface {
public:
    virtual ~ExpressionWindowInterface() = default;
    // The curve to change and the name shown for it ("motor/property").
    virtual void setInterp(basicInterpolator* curve, const std::string& name) = 0;
    // Fills the range fields from the playback range.
    virtual void updateUI() = 0;
    // Shows the sheet on the window; its edits take the view's draw lock.
    virtual void beginSheet(QWidget* parent, AnimateViewInterface* animateView) = 0;
};

// The value entry with a property's help page ("DataInputWindowController").
class DataInputWindowInterface {
public:
    virtual ~DataInputWindowInterface() = default;
    virtual void initStartWithValue(const std::string& htmlPage, float value) = 0;
    // Shows the sheet on the window; the completion runs when it ends, and
    // then reads valueWasEntered and getValue.
    virtual void beginSheet(QWidget* parent, std::function<void()> completion) = 0;
    virtual bool valueWasEntered() const = 0;
    virtual float getValue() const = 0;
};

// Off-screen recording of the animate view for rendered output: one image per
// drawn frame, from the start frame by the time step while the time is at
// most the end frame. Each image goes to the sink as it is made (upright,
// rows top to bottom, RGBA); nothing is kept by the view. The sink answers
// false to stop the recording (its writer failed or was cancelled).
class bitmap_image;
using RecordFrameSink = std::function<bool(std::unique_ptr<bitmap_image> frame)>;

class AnimateRecordInterface {
public:
    virtual ~AnimateRecordInterface() = default;
    // GUI thread. False, with the reason in error, when the frame range or
    // the framed box is empty, the resolution is below 1 or the off-screen
    // target cannot be made. On success the view posts
    // MAIN_NOTIFY_ANIM_VIDEO_EXPORT_RENDERED (queued) after the last image.
    virtual bool startRecord(int resolution, int startFrame, int endFrame, float timeDelta, bool focus, bool mirror,
                             bool fixedBox, RecordFrameSink sink, std::string* error) = 0;
    // Any thread: no more images; the next drawn frame puts the view back.
    virtual void stopRecord() = 0;
    virtual bool isRecording() const = 0;
    virtual int getRecordWidth() const = 0;
    virtual int getRecordHeight() const = 0;
    // Images handed to the sink by the running or last recording.
    virtual int getRecordedFrameCount() const = 0;
};
