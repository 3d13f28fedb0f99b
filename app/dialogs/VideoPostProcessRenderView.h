#pragma once
// The OpenGL view of the video post-processing window: it creates the video
// module on its first context set-up, draws it every frame at the current
// animation frame while the animate view's draw lock is free, gives it the
// document's character when asked, forwards pointer, wheel and key input,
// and owns the module's recorder.
#include "app/glviews/GLRenderViewBase.h"

#include <glm/glm.hpp>

#include <functional>
#include <memory>
#include <mutex>

class AppleVideoRecordHelper;
class renderPoseMeshEntity;
class textureObject;
class VXVideoProcessModule;

class VideoPostProcessRenderView : public GLRenderViewBase {
public:
    explicit VideoPostProcessRenderView(QWidget* parent = nullptr);
    ~VideoPostProcessRenderView() override;

    // The animate view's draw lock, held around each drawn frame (a frame
    // that cannot take it is skipped). Not owned.
    void setUpdateLock(std::timed_mutex* lock) { update_lock = lock; }
    // The animate view's character; the module's character is lit like it.
    void setAnimData(renderPoseMeshEntity* entity) { mirror_entity = entity; }
    // Answers the animate view's character as it is now (null when none).
    // Asked on every drawn frame, under the animate view's draw lock: the
    // module's character then shares that entity's buffers and caches, and
    // never those of one the animate view has replaced since.
    void setAnimDataSource(std::function<renderPoseMeshEntity*()> source) { anim_data_source = std::move(source); }
    void setCreateAnimPose(bool flag) { create_anim_pose = flag; }
    void setDrawActive(bool flag) { setDrawActiveFlag(flag); }

    VXVideoProcessModule* getProcessModule() const { return process_module.get(); }
    AppleVideoRecordHelper* getRecordHelper() const { return record_helper.get(); }

    // File choosers: mode 0 a folder, 1 a GIF, 2 a movie; the answer goes to
    // the module. Run after the current event, never under the draw lock.
    void showFileDialog(int mode);
    void showRefFileDialog();

    // The zoom factor of a wheel delta in AppKit lines: 1 + n / 1000 with n
    // the whole part of the delta, ten times larger from 11 lines on.
    static float wheelZoomFactor(double delta);

protected:
    void prepareOpenGL() override;
    void drawView() override;
    void mouseDownAt(const QPointF& point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) override;
    void mouseDraggedAt(const QPointF& point, const QPointF& delta, Qt::MouseButtons buttons,
                        Qt::KeyboardModifiers modifiers) override;
    void mouseUpAt(const QPointF& point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // View pixels with y from the top, from an AppKit point.
    glm::vec2 flipped(const QPointF& point) const;
    glm::vec2 pixelSize() const;
    bool moduleReady() const;
    void loadCharacter();

    std::timed_mutex* update_lock = nullptr;
    std::unique_ptr<VXVideoProcessModule> process_module;
    std::unique_ptr<AppleVideoRecordHelper> record_helper;
    std::unique_ptr<textureObject> heat_map_texture;
    std::unique_ptr<textureObject> character_texture;
    std::unique_ptr<textureObject> atlas_texture;
    bool create_anim_pose = true;
    renderPoseMeshEntity* mirror_entity = nullptr;
    std::function<renderPoseMeshEntity*()> anim_data_source;
    glm::vec2 win_mouse_pos{0.f, 0.f};
};
