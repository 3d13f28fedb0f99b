#pragma once
// The three editing views of the main window as the shell drives them: the
// drawing switch, the draw lock and the requests the shell makes. They paint
// a flat view in the preference clear colour with their mode's caption; the
// OpenGL views that edit the character take their places in the split views.

#include <QString>
#include <QWidget>

#include <mutex>
#include <string>

class ShellRenderView : public QWidget {
public:
    ShellRenderView(const QString& className, const QString& caption, QWidget* parent = nullptr);

    // A view that is not active draws nothing; the flag is read under the draw lock.
    void setDrawActive(bool active);
    bool getDrawActive() const { return drawActive_; }
    // Held for a whole drawn frame; a frame that cannot take it is skipped.
    std::timed_mutex* getDrawLock() { return &drawLock_; }
    int drawnFrameCount() const { return drawnFrames_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption_;
    bool drawActive_ = false;
    std::timed_mutex drawLock_;
    int drawnFrames_ = 0;
};

// Mesh view (main mode 0).
class TextureGridRenderView : public ShellRenderView {
public:
    TextureGridRenderView();
    // The texture file the view loads on its next frame.
    void delaySwapNewTexture(const std::string& filename) { pendingTexture_ = filename; }
    const std::string& pendingTexture() const { return pendingTexture_; }
    // 0 normal, 1 boundary remesh, 2 sculpt.
    int getMeshMode() const { return meshMode_; }
    void setMeshMode(int mode) { meshMode_ = mode; }

private:
    std::string pendingTexture_;
    int meshMode_ = 0;
};

// Rig view (main mode 1).
class BoneRenderView : public ShellRenderView {
public:
    BoneRenderView();
    void setShouldRefreshTexture(bool flag) { refreshTexture_ = flag; }
    void setShouldUpdateWithNewData() { updateWithNewData_ = true; }
    void showBoneWeightCircle(bool show) { weightCircleShown_ = show; }
    void clearBoneSelection() { boneSelected_ = false; }
    // 1 translate, 2 rotate, 3 scale; the sub-mode goes back to 0.
    void setTransformMode(int mode) {
        transformMode_ = mode;
        transformSubmode_ = 0;
    }
    int getTransformMode() const { return transformMode_; }
    void showBoneRenders(bool show) { boneRendersShown_ = show; }
    void setRefreshVisible(bool flag) { refreshVisible_ = flag; }
    void setCanBoneRigCurve(bool flag) { canBoneRigCurve_ = flag; }

    bool shouldRefreshTexture() const { return refreshTexture_; }
    bool shouldUpdateWithNewData() const { return updateWithNewData_; }
    bool boneRendersShown() const { return boneRendersShown_; }
    bool canBoneRigCurve() const { return canBoneRigCurve_; }

private:
    bool refreshTexture_ = false;
    bool updateWithNewData_ = false;
    bool weightCircleShown_ = false;
    bool boneSelected_ = false;
    int transformMode_ = 1;
    int transformSubmode_ = 0;
    bool boneRendersShown_ = true;
    bool refreshVisible_ = false;
    bool canBoneRigCurve_ = false;
};

// Animate view (main mode 2).
class RigRenderView : public ShellRenderView {
public:
    RigRenderView();
    bool getShouldPlayback() const { return shouldPlayback_; }
    void setShouldPlayback(bool flag) { shouldPlayback_ = flag; }
    // 100 bone ... 110 bone record.
    int getRigMode() const { return rigMode_; }
    void setRigMode(int mode) { rigMode_ = mode; }
    void setShouldRefreshTexture(bool flag) { refreshTexture_ = flag; }
    void setShouldRefreshGuides(bool flag) { refreshGuides_ = flag; }
    void setCanPoseCurve(bool flag) { canPoseCurve_ = flag; }
    // Drops the posed character; the next refresh builds it again.
    void removePoseAnimRender() { hasPoseRender_ = false; }
    void tryInstantRefreshPose() { poseRefreshRequested_ = true; }
    void tryInstantCreatePose() { hasPoseRender_ = true; }

    bool canPoseCurve() const { return canPoseCurve_; }
    bool poseRefreshRequested() const { return poseRefreshRequested_; }
    bool hasPoseRender() const { return hasPoseRender_; }

private:
    bool shouldPlayback_ = false;
    int rigMode_ = 100;
    bool refreshTexture_ = false;
    bool refreshGuides_ = false;
    bool canPoseCurve_ = false;
    bool poseRefreshRequested_ = false;
    bool hasPoseRender_ = false;
};
