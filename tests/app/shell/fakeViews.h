#pragma once
// Views for the shell tests, registered in place of the OpenGL views: they
// fill themselves with the preference clear colour and record what the shell
// asks of them.

#include "EngineCore/document/EngineAppUtilities.h"
#include "app/shell/ShellViewFactories.h"
#include "app/shell/ShellViewInterfaces.h"

#include <QColor>
#include <QPainter>
#include <QWidget>

#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

template <class Interface>
class FakeEditingView : public QWidget, public Interface {
public:
    explicit FakeEditingView(const char* className) {
        setObjectName(className);
        setMinimumSize(64, 64);
    }
    QWidget* viewWidget() override { return this; }
    void setDrawActive(bool active) override { drawActive_ = active; }
    bool getDrawActive() const override { return drawActive_; }
    std::timed_mutex* getDrawLock() override { return &drawLock_; }

protected:
    void paintEvent(QPaintEvent*) override {
        float red = 0.f, green = 0.f, blue = 0.f, alpha = 0.f;
        EngineAppUtilities::getClearColor(red, green, blue, alpha);
        QPainter(this).fillRect(rect(), QColor::fromRgbF(red, green, blue));
    }

private:
    std::atomic<bool> drawActive_{false};
    std::timed_mutex drawLock_;
};

class FakeMeshView : public FakeEditingView<MeshViewInterface> {
public:
    FakeMeshView() : FakeEditingView("TextureGridRenderView") {}
    void delaySwapNewTexture(const std::string& filename) override { pendingTexture = filename; }
    int getMeshMode() const override { return meshMode; }
    void setMeshMode(int mode) override { meshMode = mode; }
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
    void invisAllRegionRenders() override {
        outlinesShown = false;
        selectedOutline = -1;
    }
    void setRegionRenderVisible(int index, bool visible) override { selectedOutline = visible ? index : -1; }
    std::string pendingTexture;
    int meshMode = 0;
    std::vector<std::pair<int, int>> remeshes;
    std::vector<std::pair<int, int>> localRemeshes;
    int boundaryRemeshes = 0;
    std::vector<int> grows;
    int subdivisions = 0;
    std::string swappedTexture;
    float brushRadius = 0.01f;
    bool outlinesShown = false;
    int selectedOutline = -1;
};

class FakeRigView : public FakeEditingView<RigViewInterface> {
public:
    FakeRigView() : FakeEditingView("BoneRenderView") {}
    void setShouldRefreshTexture(bool flag) override { refreshTexture = flag; }
    void setShouldUpdateWithNewData() override { updateWithNewData = true; }
    void showBoneWeightCircle(bool show) override { weightCircleShown = show; }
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
    std::vector<std::string> addedMeshes;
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

class FakeAnimateView : public FakeEditingView<AnimateViewInterface> {
public:
    FakeAnimateView() : FakeEditingView("RigRenderView") {}
    bool getShouldPlayback() const override { return shouldPlayback; }
    void setShouldPlayback(bool flag) override { shouldPlayback = flag; }
    void setShouldRepeatPlayback(bool flag) override { repeatPlayback = flag; }
    void updateToTime(float frame) override { posedFrame = frame; }
    void safeUpdateRenderPose() override {}
    int getRigMode() const override { return rigMode; }
    void setShouldRefreshTexture(bool) override {}
    void setShouldRefreshGuides(bool flag) override { refreshGuides = flag; }
    void setCanPoseCurve(bool flag) override { canPoseCurve = flag; }
    void removePoseAnimRender() override { hasPoseRender = false; }
    void tryInstantRefreshPose() override { poseRefreshRequested = true; }
    void tryInstantCreatePose() override { hasPoseRender = true; }
    void setRecomputeCache(bool) override {}
    void setRunBlockRecomputeCache(bool) override {}
    void stopCacheCompute() override { ++stopRequests; }
    bool isBaking() const override { return false; }
    void setBakeProgressHandler(BakeProgressHandler handler) override { progressHandler = std::move(handler); }
    bool shouldPlayback = false;
    bool repeatPlayback = false;
    float posedFrame = -1.f;
    int rigMode = 100;
    bool refreshGuides = false;
    bool canPoseCurve = false;
    bool hasPoseRender = false;
    bool poseRefreshRequested = false;
    int stopRequests = 0;
    BakeProgressHandler progressHandler;
};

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
    bool enabled = true;
};

// Registers the fakes for the life of the object.
struct ScopedFakeViews {
    ScopedFakeViews() {
        ShellViewFactories::registerFactory("TextureGridRenderView",
                                            [](MainWindowController&) { return new FakeMeshView; });
        ShellViewFactories::registerFactory("BoneRenderView", [](MainWindowController&) { return new FakeRigView; });
        ShellViewFactories::registerFactory("RigRenderView",
                                            [](MainWindowController&) { return new FakeAnimateView; });
        ShellViewFactories::registerFactory("PlaybackView", [](MainWindowController&) { return new FakePlaybackView; });
        ShellViewFactories::registerFactory("PartsView", [](MainWindowController&) { return new FakePartsView; });
    }
    ~ScopedFakeViews() {
        for (const char* name : {"TextureGridRenderView", "BoneRenderView", "RigRenderView", "PlaybackView", "PartsView"}) {
            ShellViewFactories::unregisterFactory(name);
        }
    }
};
