#pragma once
// The animate view (main mode 2): its own engine core (physics world, render
// manager, textures, the twelve named programs, a game whose "ui" group holds
// the gizmos), the posed character drawn from the baked caches, the re-bake
// requests and the playback step.
//
// Frames are drawn on the GUI thread from the shared ticker, every (frame-rate
// choice + 1)-th refresh, under the draw lock. A whole re-bake runs on a
// worker thread that holds the draw lock for the bake, so the view skips its
// frames meanwhile and the GUI stays live; progress and the end are reported
// on the GUI thread.
//
// Lock order: the draw lock, then the cache managers' own locks. The request
// flags are atomics that any thread may set without a lock.

#include "app/glviews/AnimateEditTargets.h"
#include "app/glviews/AppSideUtil.h"
#include "app/glviews/GLRenderViewBase.h"
#include "app/glviews/RigRenderView_record.h"
#include "app/shell/ShellViewInterfaces.h"

#include <glm/vec2.hpp>

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace MeshBoneCurvePose {
class boneChainGroup;
}

class boneBoundsDraw;
class boneRenderComponent;
class bodyManager;
class bodyManagerRenderLink;
class collisionPackageManager;
class descripTextRenderComponent;
class localGame;
class meshBone;
class meshBonesMotor;
class renderCurveEntity;
class meshBoneGuiNode;
class directibleGameProcessInterface;
class meshRenderRegion;
class renderManager;
class renderPoseMeshEntity;
class shaderProgram;
class textureManager;
class textureObject;

class RigRenderView : public GLEditingView<AnimateViewInterface>, public AnimateRecordInterface {
public:
    explicit RigRenderView(QWidget* parent = nullptr);
    ~RigRenderView() override;

    // ---- Engine core ---------------------------------------------------------
    void initCore(float worldXScaling, float worldYScaling);
    void createCoreShaders();
    localGame* getGame() const { return basic_game.get(); }
    renderManager* getRenderManager() const { return render_manager.get(); }
    renderPoseMeshEntity* getPoseAnimRender() const { return render_anim_pose; }
    int getRigMode() const override { return rig_mode; }
    // The program of that name among the view's programs, or null.
    shaderProgram* getShaderProgram(const std::string& name) const;
    // The programs built by createCoreShaders, in its order (null where a file
    // was missing).
    const std::array<shaderProgram*, 12>& getCoreShaders() const { return coreShaders_; }

    // ---- Camera (world units) ----------------------------------------------------
    void setCameraDimensions(float width, float height);
    void setCameraPos(const glm::vec2& position);
    void moveCamera(const glm::vec2& delta);
    // Above 1 zooms in.
    void zoomCamera(float factor) override;
    void updateCameraWithFrameSize(float width, float height);
    glm::vec2 getWorldPosFromScreen(const glm::vec2& viewPoint) const;

    // ---- Refresh requests (any thread; the next drawn frame carries them out) ----
    void setShouldRefreshTexture(bool flag) override { should_refresh_texture = flag; }
    void refreshPose() { refresh_pose = true; }
    void setShouldRefreshGuides(bool flag) override { refresh_guide_renders = flag; }
    void setShouldShowSelectedRegions(bool flag) { should_show_selected_regions = flag; }
    void setRefreshVisible(bool flag) { refresh_visible = flag; }
    void setCanPoseCurve(bool flag) override { can_pose_curve = flag; }
    void setFrameInfoMessage(const std::string& text);
    // The text last given to the mode overlay.
    const std::string& getFrameInfoMessage() const { return frame_info_message; }
    // Takes the draw lock: never from inside a drawn frame.
    void showLogMessage(const std::string& text) override;

    // ---- Pose rebuild ----------------------------------------------------------------
    // GUI thread: rebuilds the character now, under the draw lock, when it
    // exists and the lock is free; otherwise on the next drawn frame.
    void tryInstantRefreshPose() override;
    void tryInstantCreatePose() override;
    // The caller holds the draw lock (a drawn frame, or the two above).
    void instantRefreshPose(bool cleanup);
    textureObject* getPackageTexture();
    void refreshPackageTexture();
    // Main thread; each takes the draw lock. The caller records the undo
    // checkpoint first.
    void renameBone(meshBone* bone, const std::string& newName);
    void renameMeshRegion(meshRenderRegion* region, const std::string& newName);
    void showAllRegions();
    void showSelectedRegions();
    void updateInvisedRegions();

    // ---- Re-bakes and playback -------------------------------------------------------
    void setRecomputeCache(bool flag) override { recompute_cache = flag; }
    void setRunBlockRecomputeCache(bool flag) override { run_blocked_recompute_cache = flag; }
    void setRunSingleNonHistoryCompute(bool flag) { run_single_non_history_compute = flag; }
    void stopCacheCompute() override;
    bool isBaking() const override { return baking_.load(); }
    bool bakeStopRequested() const { return bakeStop_.load(); }
    // GUI thread: waits until no bake runs (tests and shutdown).
    void waitForBake();
    // True when the last bake was stopped before its end (its caches were
    // then put back as they were before it).
    bool lastBakeStopped() const { return lastBakeStopped_.load(); }
    void setBakeProgressHandler(BakeProgressHandler handler) override { bakeProgressHandler_ = std::move(handler); }
    void updateToTime(float frame) override;
    void safeUpdateRenderPose() override;
    void installDefaultMotors();
    void setShouldPlayback(bool flag) override;
    void setShouldRepeatPlayback(bool flag) override { should_repeat_playback = flag; }
    bool getShouldPlayback() const override { return should_playback.load(); }
    void processCullBackface();

    // ---- Rig modes, bones and selection ---------------------------------------------
    // Nothing at all before the posed character exists; otherwise applies the
    // mode's effects under the draw lock and stores it.
    void setRigMode(int mode);
    // The caller holds the draw lock (a drawn frame, or the pose rebuild).
    void createBoneRenders();
    void removeBoneRenders();
    void updateBoneRenders();
    void showBoneRenders(bool show);
    const std::vector<boneRenderComponent*>& getBoneRenders() const { return bone_renders; }
    boneBoundsDraw* getBoundsDraw() const;
    AppSideUtil::boneMotorClassController* getBoneMotorClassController() { return &bone_motor_class_controller; }
    void clearAllSelection();
    void clearBoneMotorSelection();
    // Menu commands; each takes the draw lock, then announces the selection.
    void selectBoneNextParent() override;
    void selectBoneAndChildren() override;
    bool isPanKeyDown() const { return pan_key_down; }
    void hidePickerComponents();
    // The translate, translate-scale and secondary translate gizmos; the safe
    // form takes the draw lock.
    void showDirectUIControls(bool show);
    void safeShowDirectUIControls(bool show);
    // Places the transform gizmos on the selected motor's handle. Draw lock held.
    void doMotorSelectionChange();
    // The same under the draw lock, when a bone motor is selected.
    void doSafeMotorSelectionChange();
    // Under the draw lock: only the selected guide shows its handles.
    void updateGuideSelectionChange();
    // The selected motor's bones highlighted; all of them without a motor.
    void setBoneMotorHighlights();
    AppSideUtil::bonesCageBoundsController* getBonesCageController() const { return bones_cage_controller.get(); }
    // The targets of the edit rig modes 101, 104 and 107 (not owned; null
    // drops the mode's mouse actions).
    void setDeformEditGizmo(deformEditGizmoInterface* gizmo) { deform_edit_gizmo = gizmo; }
    void setPathEditView(nodeEditPanelInterface* panel) { path_edit_view = panel; }
    void setWarpEditView(nodeEditPanelInterface* panel) { warp_edit_view = panel; }
    // A deform edit release re-bakes the range when set.
    void setShouldComputeDeformMotorMode(bool flag) { should_compute_deform_motor_mode = flag; }
    // 2 for an FK pair handle, 1 for a target area, else 0.
    int getGuiSelectType() const;
    int getTransformSubmode() const { return select_motor_transform_submode; }
    meshBonesMotor* getSelectedMotor() const { return selected_motor; }
    // Recording a handle's motion: rig mode 110 until the release, whose next
    // drawn frame keys the recorded points one per speed frames.
    void setTransformRecordSpeed(float speed) override { record_transform_speed = speed; }
    void startTransformRecord() override;
    // The frames the recorded points are keyed at: the start, then one point
    // per speed frames (rounded), none past the end of the range.
    static std::vector<int> transformRecordFrames(int startFrame, int endFrame, size_t points, float speed);
    // The points of the pose curve being drawn (world units).
    const std::vector<glm::vec2>& getPoseCurvePoints() const { return pose_curve_points; }
    // Keys the selected FK chain where its bones stand (an undoable edit
    // under the draw lock), then asks for a re-bake.
    void fixBoneChainToCurve() override;
    // No loop analysis window is built into the view yet.
    bool hasAnimationAnalysis() const override { return false; }
    bool getAnimationAnalysisOn() const override { return false; }
    void createAnimationAnalysisUI() override {}
    void setGuideCanvasActive(bool active) override;
    bool getGuideCanvasActive() const { return guide_canvas_active.load(); }
    void setAnchorPointActive(bool active) override { anchor_point_active = active; }
    bool getAnchorPointActive() const { return anchor_point_active.load(); }
    // A transform gizmo of the "ui" group by name, or null.
    directibleGameProcessInterface* findGizmo(const char* name) const;

    // ---- The posed character -----------------------------------------------------------
    void createPoseAnimRender();
    void updatePoseAnimRender();
    void removePoseAnimRender() override;
    void updateMotorManagers();
    void createUVPortions();
    void createUVAtlasPortions();
    void refreshAtlasTexture();
    // Paths of the normal, ambient and specular maps; takes the draw lock.
    void refreshNormalTexture(const std::string& normalPath, const std::string& ambientPath,
                              const std::string& specularPath, bool forceLoad);
    void enableGhostingRender(int backFrames, int frontFrames, int step);
    void clearGhostingRender();
    int getGhostingBackTimes() const { return ghosting_back_frames; }
    int getGhostingFrontTimes() const { return ghosting_next_frames; }
    int getGhostingStepTimes() const { return ghosting_step; }
    bool getGhostingEnable() const { return ghosting_enable; }
    textureObject* getAtlasTexture() const { return atlas_texture.get(); }

    // ---- Recording for rendered output (RigRenderView_record.cpp) ------------------
    bool startRecord(int resolution, int startFrame, int endFrame, float timeDelta, bool focus, bool mirror,
                     bool fixedBox, RecordFrameSink sink, std::string* error) override;
    void stopRecord() override { record_.should_record = false; }
    bool isRecording() const override { return record_.should_record.load(); }
    int getRecordWidth() const override { return record_.record_width.load(); }
    int getRecordHeight() const override { return record_.record_height.load(); }
    int getRecordedFrameCount() const override { return record_.frames_recorded.load(); }
    void setRecordTargetFactory(std::function<std::unique_ptr<renderOffScreenObject>(int, int)> factory) {
        record_.makeTarget = std::move(factory);
    }

protected:
    int ticksPerDraw() const override;
    void prepareOpenGL() override;
    void drawView() override;
    void scrollWheelStep(int step, const QPointF& point) override;
    void mouseDownAt(const QPointF& point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) override;
    void mouseDraggedAt(const QPointF& point, const QPointF& delta, Qt::MouseButtons buttons,
                        Qt::KeyboardModifiers modifiers) override;
    void mouseUpAt(const QPointF& point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    // Hover: moves without a button, entering and leaving the view.
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void updateState();
    // Inside a drawn frame: renders and hands on the next recorded image.
    void updateRecord();
    void processStopRecord();
    void updatePlayback();
    void updateSoundPlayback();
    void updateVis();
    void createFrameInfoRender();
    void updateFrameInfoRender();
    // End of a drawn frame: starts the bake worker for pending whole or
    // blocking requests; the single-frame request runs here.
    void processRecomputeCache();
    void processSingleNonHistoryCompute();
    void bakeWorker();
    // One whole bake of the playback range; false when it was stopped.
    bool bakeRange(renderPoseMeshEntity* entity);
    void reportBake(const BakeProgress& progress);
    void joinFinishedBake();
    // Builds the entity from the rig with the view's programs (steps shared by
    // the build and the rebuild).
    renderPoseMeshEntity* makePoseEntity();
    // Puts the stored lighting maps back on a new entity.
    void applyLightingMaps();
    void scheduleWeightCheck();
    void initPickerComponents();
    void updateBoneSelectionChange();
    void createTransformGizmos();
    void updateMotorSelectionChange();
    void updatePickerComponent();
    // The handle node at the selected index; null for none or an empty slot.
    meshBoneGuiNode* selectedGuiNode() const;
    // Press, drag and release of a motor handle; the draw lock is held.
    void determineTransformSubmode(const glm::vec2& p);
    bool mouseDownRigMotorNodeMode(const glm::vec2& world);
    void mouseDraggedRigMotorNodeMode(const glm::vec2& world);
    void processTransformSubmodePosAndTime(const glm::vec2& p, float time);
    void mouseUpBoneRigMotorNodeMode();
    void processTransformRecord(const glm::vec2& world);
    void mouseDraggedPoseCurve(const glm::vec2& world);
    // Fits the selected FK chain to a curve of at least three points.
    void mouseUpPoseCurve();
    // The selected bones of the posed character as chains, for the pose
    // curve and "Fix Bone Chain to Curve"; false without a posed character.
    bool selectedBoneChains(MeshBoneCurvePose::boneChainGroup& group) const;
    void endTransformRecord(float speed);
    void processExecTransformRecord();
    // The selected motor's pose at a frame into the caches. Draw lock held.
    void computeSelectedMotorAt(int frame);
    // Bone mode press: picks the first visible bone under the point, or starts
    // a rubber band when none is left selected. Draw lock held.
    void mouseDownSelectBone(const glm::vec2& world, bool additive);
    void panCamera(const QPointF& delta);
    // Region mode press: the top-most shown region under the point. Draw lock held.
    void mouseDownSelectRegion(const glm::vec2& world);
    // Guide mode press, drag and release. Draw lock held.
    void mouseDownGuideMotorMode(const glm::vec2& world);
    void mouseDraggedGuideMotorMode(const glm::vec2& world);
    void mouseUpGuideMotorMode(const glm::vec2& world);
    // Deform edit hover: kind 0 enter, 1 move, 2 leave.
    void trackDeformEditMouse(int kind, const QPointF& qtPoint);
    // Bone mode release: rubber band end, cage release or a cage around the
    // selected bones. Returns whether the selection changed.
    bool mouseUpBoneMode();
    void buildCageAroundSelection();
    // Shown in the bone list and its motor class shown.
    bool boneShown(const meshBone* bone) const;
    // Posts the user's bone selection change once the current event is done.
    void postBoneUserSelectionChange();

    std::unique_ptr<bodyManager> body_manager;
    std::unique_ptr<bodyManagerRenderLink> body_link;
    std::unique_ptr<renderManager> render_manager;
    std::unique_ptr<textureManager> texture_manager;
    std::unique_ptr<collisionPackageManager> collide_package_manager;
    std::unique_ptr<localGame> basic_game;
    std::array<shaderProgram*, 12> coreShaders_{};
    shaderProgram* standard_shader_program = nullptr;
    shaderProgram* plain_shader_program = nullptr;
    shaderProgram* add_normal_shader_program = nullptr;
    shaderProgram* vis_shader_program = nullptr;
    shaderProgram* particle_shader_program = nullptr;
    shaderProgram* particle_distort_shader_program = nullptr;
    shaderProgram* advanced_distort_shader_program = nullptr;
    shaderProgram* standard_blend_shader_program = nullptr;
    shaderProgram* plain_ambient_shader_program = nullptr;
    shaderProgram* luminance_shader_program = nullptr;
    shaderProgram* swizzle_plain_shader_program = nullptr;
    shaderProgram* standard_ambient_shader_program = nullptr;

    textureObject* package_texture = nullptr;
    textureObject* dotted_line_texture = nullptr;
    textureObject* plain_texture = nullptr;
    renderPoseMeshEntity* render_anim_pose = nullptr;

    float camera_width = 0.f;
    float camera_height = 0.f;
    glm::vec2 camera_pos{0.f};

    std::atomic<bool> refresh_pose{false};
    std::atomic<bool> should_refresh_texture{false};
    std::atomic<bool> refresh_atlas_texture{false};
    std::atomic<bool> refresh_guide_renders{false};
    std::atomic<bool> should_show_selected_regions{false};
    std::atomic<bool> refresh_visible{false};
    std::atomic<bool> can_pose_curve{false};
    int rig_mode = 100;

    std::atomic<bool> recompute_cache{false};
    std::atomic<bool> run_blocked_recompute_cache{false};
    std::atomic<bool> run_single_non_history_compute{false};
    std::atomic<bool> should_playback{false};
    std::atomic<bool> should_repeat_playback{false};
    std::atomic<bool> motor_selection_change{false};
    int selected_motor_node_index = -1;
    int select_motor_transform_submode = 0;
    std::vector<glm::vec2> record_mouse_pos;
    renderCurveEntity* pose_curve_render = nullptr;
    std::vector<glm::vec2> pose_curve_points;
    bool pose_curve_drawing = false;
    float record_transform_speed = 1.f;
    std::atomic<bool> exec_transform_record{false};
    std::atomic<bool> guide_canvas_active{false};
    std::atomic<bool> anchor_point_active{false};
    meshBonesMotor* selected_motor = nullptr;
    std::atomic<bool> bone_selection_change{false};
    std::vector<boneRenderComponent*> bone_renders;
    bool bone_just_selected = false;
    std::shared_ptr<AppSideUtil::bonesSelectBoundsController> bones_select_bounds_controller;
    std::shared_ptr<AppSideUtil::bonesCageBoundsController> bones_cage_controller;
    deformEditGizmoInterface* deform_edit_gizmo = nullptr;
    nodeEditPanelInterface* path_edit_view = nullptr;
    nodeEditPanelInterface* warp_edit_view = nullptr;
    bool should_compute_deform_motor_mode = false;
    // Playback started: the next drawn frame hides the transform gizmos.
    std::atomic<bool> hide_direct_ui_controls{false};
    AppSideUtil::boneMotorClassController bone_motor_class_controller;
    bool pan_key_down = false;
    bool undo_saved = false;
    glm::vec2 mouse_down_global_pt{0.f};
    glm::vec2 mouse_down_global_offset{0.f};

    std::shared_ptr<textureObject> atlas_texture;
    std::shared_ptr<textureObject> normal_texture;
    std::shared_ptr<textureObject> ambient_texture;
    std::shared_ptr<textureObject> specular_texture;
    bool ghosting_enable = false;
    int ghosting_back_frames = 3;
    int ghosting_next_frames = 3;
    int ghosting_step = 3;

    std::string frame_info_message = "Bone Mode";
    descripTextRenderComponent* frameInfoRender = nullptr;
    descripTextRenderComponent* modeInfoRender = nullptr;
    descripTextRenderComponent* curvePoseInfoRender = nullptr;
    descripTextRenderComponent* logInfoRender = nullptr;

    std::thread bakeThread_;
    std::atomic<bool> baking_{false};
    std::atomic<bool> bakeStop_{false};
    std::atomic<bool> lastBakeStopped_{false};
    BakeProgressHandler bakeProgressHandler_;
    RigRecordState record_;
};
