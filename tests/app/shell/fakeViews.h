/*
 * Test doubles for the shell's editing, playback, parts and timeline views. FakeEditingView
 * supplies what the three editing views share: the widget pointer, an atomic draw-active flag and
 * a timed mutex the shell can lock, and it paints itself in the clear colour read from
 * EngineAppUtilities. Each derived fake stores the arguments of the calls it receives in public
 * fields, so a test can read them back, and answers queries from those same fields.
 * ScopedFakeViews registers one factory per view name when it is constructed and removes them when
 * it is destroyed, so the shell builds these fakes while it exists.
 */
#pragma once
// Views for the shell tests, registered in place of the OpenGL views: they
// fill themselves with the preference clear colour and record what the shell
// asks of them.

#include "EngineCore/document/EngineAppUtilities.h"
#include "app/shell/ShellViewFactories.h"
#include "app/shell/ShellViewInterfaces.h"

#include <array>
#include <QColor>
#include <QPainter>
#include <QWidget>

#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// Interface is one of the editing-view interfaces. The fake inherits both QWidget and it, so
// viewWidget can return this and the shell can use the object through either base.
template <class Interface>
class FakeEditingView : public QWidget, public Interface {
public:
    // className becomes the Qt object name, which tests read to tell the views apart. The 64x64
    // minimum stops layouts from shrinking the widget below that size.
    explicit FakeEditingView(const char* className) {
        setObjectName(className);
        setMinimumSize(64, 64);
    }
    QWidget* viewWidget() override { return this; }
    void setDrawActive(bool active) override { drawActive_ = active; }
    bool getDrawActive() const override { return drawActive_; }
    // Hands out the fake's own mutex, so a test thread holding it looks to the shell like a frame
    // being drawn.
    std::timed_mutex* getDrawLock() override { return &drawLock_; }

protected:
    // The colour is read again on each repaint, so a changed preference shows at the next paint.
    // Alpha is fetched but dropped: fromRgbF gets only three components and keeps its default
    // opaque alpha.
    void paintEvent(QPaintEvent*) override {
        float red = 0.f, green = 0.f, blue = 0.f, alpha = 0.f;
        EngineAppUtilities::getClearColor(red, green, blue, alpha);
        QPainter(this).fillRect(rect(), QColor::fromRgbF(red, green, blue));
    }

private:
    // Atomic, so one thread can write the flag while another reads it without a data race.
    std::atomic<bool> drawActive_{false};
    // A timed_mutex lets a caller wait for the lock with a time limit instead of blocking until it
    // is free. The test that calls setDrawStopWait relies on that limit.
    std::timed_mutex drawLock_;
};

// Mesh-mode view, built under the name TextureGridRenderView. Each remesh, grow, subdivide, zoom
// or texture call is appended or counted in the public fields below, and no geometry is touched.
class FakeMeshView : public FakeEditingView<MeshViewInterface> {
public:
    FakeMeshView() : FakeEditingView("TextureGridRenderView") {}
    // delaySwapNewTexture and swapNewTexture fill separate fields, so a test can tell a deferred
    // swap from an immediate one.
    void delaySwapNewTexture(const std::string& filename) override { pendingTexture = filename; }
    int getMeshMode() const override { return meshMode; }
    void setMeshMode(int mode) override { meshMode = mode; }
    // Only the grid resolution is kept, as a pair. The four float arguments are ignored, so a test
    // can check how often and at what resolution a remesh was asked for, but not those values.
    void remesh(int xRes, int yRes, float, float, float, float) override { remeshes.push_back({xRes, yRes}); }
    void remeshLocal(int xRes, int yRes, float, float, float, float) override {
        localRemeshes.push_back({xRes, yRes});
    }
    void remeshWithSelectedRegionTris() override { ++boundaryRemeshes; }
    void growSelectedRegion(int count) override { grows.push_back(count); }
    void subdivideSelectedRegion() override { ++subdivisions; }
    void swapNewTexture(const std::string& filename) override { swappedTexture = filename; }
    void setTrackCircleRadius(float radius) override { brushRadius = radius; }
    void visAllRegionRenders() override { outlinesShown = true; }
    // Hiding all outlines also resets the selected one to -1, the same value
    // setRegionRenderVisible uses when an index is hidden.
    void invisAllRegionRenders() override {
        outlinesShown = false;
        selectedOutline = -1;
    }
    // Hiding any index resets the field to -1, even if a different index was the one shown. For
    // example, setRegionRenderVisible(2, true) followed by setRegionRenderVisible(5, false) leaves
    // -1.
    void setRegionRenderVisible(int index, bool visible) override { selectedOutline = visible ? index : -1; }
    void zoomCamera(float factor) override { zoomFactors.push_back(factor); }
    std::string pendingTexture;
    int meshMode = 0;
    std::vector<std::pair<int, int>> remeshes;
    std::vector<std::pair<int, int>> localRemeshes;
    int boundaryRemeshes = 0;
    std::vector<int> grows;
    int subdivisions = 0;
    std::string swappedTexture;
    // Returned to tests as 0.01 until setTrackCircleRadius stores the value the shell sends.
    float brushRadius = 0.01f;
    bool outlinesShown = false;
    // -1 means no region outline is selected.
    int selectedOutline = -1;
    std::vector<float> zoomFactors;
};

// Rig-mode view, built under the name BoneRenderView. Setters store their argument and getters
// return the stored field, so a value the shell sets is what it reads back.
class FakeRigView : public FakeEditingView<RigViewInterface> {
public:
    FakeRigView() : FakeEditingView("BoneRenderView") {}
    void setShouldRefreshTexture(bool flag) override { refreshTexture = flag; }
    void setShouldUpdateWithNewData() override { updateWithNewData = true; }
    void showBoneWeightCircle(bool show) override { weightCircleShown = show; }
    // Does nothing and records nothing, so clearing a bone selection cannot be observed through
    // this fake.
    void clearBoneSelection() override {}
    void setTransformMode(int mode) override { transformMode = mode; }
    int getTransformMode() const override { return transformMode; }
    void showBoneRenders(bool show) override { boneRendersShown = show; }
    void setRefreshVisible(bool flag) override { refreshVisible = flag; }
    void setCanBoneRigCurve(bool flag) override { canBoneRigCurve = flag; }
    void setDelayAddMeshStrings(const std::vector<std::string>& names) override { addedMeshes = names; }
    void setBoneSubmode(int submode) override { boneSubmode = submode; }
    int getBoneSubmode() const override { return boneSubmode; }
    void setBoneWeightStyle(int style) override { weightStyle = style; }
    void setShowBoneSizer(bool show) override { boneSizerShown = show; }
    void setFrameMessage(const std::string& message) override { frameMessage = message; }
    void zoomCamera(float factor) override { zooms.push_back(factor); }
    // Each nudge is kept as {dx, dy, submode}. The submode is converted to float so it fits the
    // three-float array.
    void nudgeTargetPackage(float dx, float dy, int submode) override { nudges.push_back({dx, dy, float(submode)}); }
    // Reports an overlay as present whether or not createRigOverlayWidget was called.
    // overlayCreations counts those calls separately.
    bool hasRigOverlayWidget() const override { return true; }
    void createRigOverlayWidget() override { ++overlayCreations; }
    void showRigOverlayWidget(bool show) override { overlayShown = show; }
    std::vector<float> zooms;
    std::vector<std::array<float, 3>> nudges;
    int overlayCreations = 0;
    bool overlayShown = false;
    std::vector<std::string> addedMeshes;
    // The getters return these start values until the shell sets others.
    int boneSubmode = 9;
    int weightStyle = 12;
    bool boneSizerShown = false;
    std::string frameMessage;
    bool refreshTexture = false;
    bool updateWithNewData = false;
    bool weightCircleShown = false;
    int transformMode = 1;
    bool boneRendersShown = true;
    bool refreshVisible = false;
    bool canBoneRigCurve = false;
};

// Animate-mode view, built under the name RigRenderView. It records playback, pose, cache, guide,
// recording and analysis requests.
class FakeAnimateView : public FakeEditingView<AnimateViewInterface> {
public:
    FakeAnimateView() : FakeEditingView("RigRenderView") {}
    bool getShouldPlayback() const override { return shouldPlayback; }
    void setShouldPlayback(bool flag) override { shouldPlayback = flag; }
    void setShouldRepeatPlayback(bool flag) override { repeatPlayback = flag; }
    // Only the last frame is kept; each update overwrites the one before.
    void updateToTime(float frame) override { posedFrame = frame; }
    void safeUpdateRenderPose() override {}
    int getRigMode() const override { return rigMode; }
    // Ignores the flag, unlike FakeRigView's version of this call, which stores it.
    void setShouldRefreshTexture(bool) override {}
    void setShouldRefreshGuides(bool flag) override { refreshGuides = flag; }
    void setCanPoseCurve(bool flag) override { canPoseCurve = flag; }
    // hasPoseRender models whether a pose render exists: tryInstantCreatePose sets it and
    // removePoseAnimRender clears it.
    void removePoseAnimRender() override { hasPoseRender = false; }
    void tryInstantRefreshPose() override { poseRefreshRequested = true; }
    void tryInstantCreatePose() override { hasPoseRender = true; }
    // Counts only true requests; a false flag leaves the count unchanged. For example, the calls
    // true, false, true give 2.
    void setRecomputeCache(bool flag) override { recomputeRequests += flag ? 1 : 0; }
    void setRunBlockRecomputeCache(bool) override {}
    void stopCacheCompute() override { ++stopRequests; }
    // Reports that no bake is in progress, whatever state the fake is in.
    bool isBaking() const override { return false; }
    // The handler is stored but the fake never calls it. A test can invoke progressHandler itself
    // to imitate progress.
    void setBakeProgressHandler(BakeProgressHandler handler) override { progressHandler = std::move(handler); }
    void zoomCamera(float factor) override { zoomFactors.push_back(factor); }
    void showLogMessage(const std::string& text) override { logMessages.push_back(text); }
    void fixBoneChainToCurve() override { ++chainFixes; }
    void selectBoneAndChildren() override { ++childSelections; }
    void selectBoneNextParent() override { ++parentSelections; }
    void setTransformRecordSpeed(float speed) override { recordSpeed = speed; }
    void startTransformRecord() override { ++recordStarts; }
    // The fake never changes analysisBuilt; only a test sets it. createAnimationAnalysisUI turns
    // analysisOn on and leaves analysisBuilt as it is.
    bool hasAnimationAnalysis() const override { return analysisBuilt; }
    bool getAnimationAnalysisOn() const override { return analysisOn; }
    void createAnimationAnalysisUI() override { analysisOn = true; }
    void setGuideCanvasActive(bool active) override { guideCanvasActive = active; }
    void setAnchorPointActive(bool active) override { anchorPointActive = active; }
    std::vector<float> zoomFactors;
    std::vector<std::string> logMessages;
    int chainFixes = 0;
    int childSelections = 0;
    int parentSelections = 0;
    // Together with posedFrame's -1, this marks a value the shell has not set yet.
    float recordSpeed = -1.f;
    int recordStarts = 0;
    bool analysisBuilt = false;
    bool analysisOn = false;
    bool guideCanvasActive = false;
    bool anchorPointActive = false;
    bool shouldPlayback = false;
    bool repeatPlayback = false;
    float posedFrame = -1.f;
    // getRigMode returns this value, and nothing in the fake changes it.
    int rigMode = 100;
    bool refreshGuides = false;
    bool canPoseCurve = false;
    bool hasPoseRender = false;
    bool poseRefreshRequested = false;
    int stopRequests = 0;
    int recomputeRequests = 0;
    BakeProgressHandler progressHandler;
};

// Playback view that keeps only the current frame. enableUI maps onto QWidget::setEnabled, so a
// test reads the enabled state through isEnabled.
class FakePlaybackView : public QWidget, public PlaybackViewInterface {
public:
    FakePlaybackView() { setObjectName("PlaybackView"); }
    QWidget* viewWidget() override { return this; }
    void setTime(int frame) override { frame_ = frame; }
    int time() const override { return frame_; }
    void enableUI(bool enable) override { setEnabled(enable); }

private:
    int frame_ = 0;
};

// Counts list reloads and first-tab selections. Tests compare these counts before and after an
// action instead of with zero.
class FakePartsView : public QWidget, public PartsViewInterface {
public:
    FakePartsView() { setObjectName("PartsView"); }
    QWidget* viewWidget() override { return this; }
    void reloadRigDataLists() override { ++rigDataReloads; }
    void reloadAllLists() override { ++allReloads; }
    void selectFirstTab() override { ++firstTabSelections; }
    void enableView(bool enable) override { enabled = enable; }
    int rigDataReloads = 0;
    int allReloads = 0;
    int firstTabSelections = 0;
    // Starts enabled; enableView overwrites it.
    bool enabled = true;
};

// A key or curve pane that records what it is asked and shows nothing.
class FakeKeyPane : public QWidget, public KeyPaneInterface {
public:
    // The same class serves as both the key pane and the curve pane; only the object name differs.
    explicit FakeKeyPane(const char* className) { setObjectName(className); }
    QWidget* viewWidget() override { return this; }
    // Keeps the pointer without taking ownership and accepts every manager, null and duplicates
    // included, returning true each time.
    bool addInterpolateManager(interpolatorManager* motor) override {
        motors.push_back(motor);
        return true;
    }
    void createEditorViews() override {}
    void highlightSelectedMotor(const std::string& name) override { highlighted = name; }
    void refreshEditorViews() override {}
    // Drops the pointers without deleting them, and counts the call even when the list was already
    // empty.
    void clearInterpolateManagers() override {
        motors.clear();
        ++clearCount;
    }
    // The flag is inverted: disableView(true) disables the widget.
    void disableView(bool disable) override { setEnabled(!disable); }
    void tryRemoveSelectedKnot() override { ++removeRequests; }
    void copyClick() override { ++copyRequests; }
    void cutClick() override { ++cutRequests; }
    void pasteClick() override { ++pasteRequests; }
    void selectKnotsAtCurFrame() override { ++selectAtFrameRequests; }
    // Copy, cut and the selected-knots query all read hasSelection, so setting that one field
    // allows all three. Paste depends only on hasClipboard.
    bool canDoCopyAndCut() const override { return hasSelection; }
    bool hasSelectedKnots() const override { return hasSelection; }
    bool canDoPaste() const override { return hasClipboard; }
    std::vector<interpolatorManager*> motors;
    std::string highlighted;
    int clearCount = 0;
    int removeRequests = 0;
    int copyRequests = 0;
    int cutRequests = 0;
    int pasteRequests = 0;
    int selectAtFrameRequests = 0;
    bool hasSelection = false;
    bool hasClipboard = false;
};

// Timeline view that owns two FakeKeyPane members, one named as the knot editor holder and one as
// the spline editor holder. It hands them out as its two panes.
class FakeTimelineView : public QWidget, public TimelineViewInterface {
public:
    FakeTimelineView() : keys("KnotEditorHolderView"), curves("SplineEditorHolderView") {
        setObjectName("TimelineView");
        // The panes are members, so they are destroyed together with this object; setParent only
        // places them in the widget tree. Members are destroyed before the QWidget base, and a
        // destroyed child removes itself from its parent, so the parent does not delete them a
        // second time.
        keys.setParent(this);
        curves.setParent(this);
    }
    QWidget* viewWidget() override { return this; }
    // Counts initUI calls; refreshUI does nothing.
    void initUI() override { ++initCount; }
    void refreshUI() override {}
    KeyPaneInterface* getKnotHolderView() override { return &keys; }
    CurvePaneInterface* getSplineHolderView() override { return &curves; }
    FakeKeyPane keys;
    FakeKeyPane curves;
    int initCount = 0;
};

// Registers the fakes for the life of the object.
struct ScopedFakeViews {
    // Each factory ignores the controller it is given and returns a newly allocated fake. The
    // registered names match the object names the fakes give themselves.
    ScopedFakeViews() {
        ShellViewFactories::registerFactory("TextureGridRenderView",
                                            [](MainWindowController&) { return new FakeMeshView; });
        ShellViewFactories::registerFactory("BoneRenderView", [](MainWindowController&) { return new FakeRigView; });
        ShellViewFactories::registerFactory("RigRenderView",
                                            [](MainWindowController&) { return new FakeAnimateView; });
        ShellViewFactories::registerFactory("PlaybackView", [](MainWindowController&) { return new FakePlaybackView; });
        ShellViewFactories::registerFactory("PartsView", [](MainWindowController&) { return new FakePartsView; });
        ShellViewFactories::registerFactory("TimelineView", [](MainWindowController&) { return new FakeTimelineView; });
    }
    // Unregisters exactly the six names the constructor registered, so factories under other names
    // stay in place. This list must be kept in step with the constructor.
    ~ScopedFakeViews() {
        for (const char* name : {"TextureGridRenderView", "BoneRenderView", "RigRenderView", "PlaybackView", "PartsView",
                                 "TimelineView"}) {
            ShellViewFactories::unregisterFactory(name);
        }
    }
};
