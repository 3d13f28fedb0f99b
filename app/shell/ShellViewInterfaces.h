#pragma once
// What the main window calls on the views and the transport it holds. The
// views themselves (OpenGL, a later library) and the transport (the timeline
// library) implement these; the program hands their constructors to the
// shell through ShellViewFactories, so the shell never includes them.

#include <functional>
#include <mutex>
#include <string>

class QWidget;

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

// Mesh view (main mode 0).
class MeshViewInterface : public EditingViewInterface {
public:
    // The texture file the view loads on its next drawn frame.
    virtual void delaySwapNewTexture(const std::string& filename) = 0;
    // 0 select, 1 boundary drawing, 2 sculpt add, 3 sculpt remove.
    virtual int getMeshMode() const = 0;
    virtual void setMeshMode(int mode) = 0;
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
