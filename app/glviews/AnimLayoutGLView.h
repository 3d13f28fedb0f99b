#pragma once
// The host of the animation layout module: rebuilds the module's trees when
// asked to reload, and refreshes them with the rig's selection whenever the
// selected bone motor changes while the host is active.
#include "app/glviews/BaseOpenGLRenderView.h"

#include <atomic>

class AnimLayoutGLView : public BaseOpenGLRenderView {
public:
    explicit AnimLayoutGLView(QWidget* parent = nullptr, ModuleFactory factory = {});
    ~AnimLayoutGLView() override;

    // The motor trees are rebuilt at the next frame.
    void reloadData();
    // The animate view's per-class visibility, handed to the module when it
    // is made.
    void setMotorClassController(AppSideUtil::boneMotorClassController* controller);

protected:
    void afterInitGL(HostedModule& target) override;
    void perFrameRefresh(HostedModule& target) override;

private:
    AppSideUtil::boneMotorClassController* motorClassController = nullptr;
    std::atomic<bool> shouldReloadData{false};
    std::atomic<bool> shouldUpdate{false};
};
