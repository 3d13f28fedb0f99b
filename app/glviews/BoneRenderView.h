#pragma once
// The rig view (main mode 1). It draws the cleared background in the
// preference colour on every refresh while active and keeps the requests the
// main window makes of it for the rig editing that draws into it.

#include "app/glviews/GLRenderViewBase.h"
#include "app/shell/ShellViewInterfaces.h"

#include <atomic>

class BoneRenderView : public GLEditingView<RigViewInterface> {
public:
    explicit BoneRenderView(QWidget* parent = nullptr);

    void setShouldRefreshTexture(bool flag) override { refreshTexture_ = flag; }
    void setShouldUpdateWithNewData() override { updateWithNewData_ = true; }
    void showBoneWeightCircle(bool show) override { weightCircleShown_ = show; }
    void clearBoneSelection() override {}
    // 1 translate, 2 rotate, 3 scale.
    void setTransformMode(int mode) override { transformMode_ = mode; }
    int getTransformMode() const override { return transformMode_; }
    void showBoneRenders(bool show) override { boneRendersShown_ = show; }
    void setRefreshVisible(bool flag) override { refreshVisible_ = flag; }
    void setCanBoneRigCurve(bool flag) override { canBoneRigCurve_ = flag; }

protected:
    void drawView() override;

private:
    std::atomic<bool> refreshTexture_{false};
    std::atomic<bool> updateWithNewData_{false};
    std::atomic<bool> weightCircleShown_{false};
    std::atomic<int> transformMode_{1};
    std::atomic<bool> boneRendersShown_{true};
    std::atomic<bool> refreshVisible_{false};
    std::atomic<bool> canBoneRigCurve_{false};
};
