#pragma once
// The rig view (main mode 1): the regions of the document's rig placed over
// the world, the skeleton's bone renders and the picker gizmos that move,
// turn and scale the selected region.
//
// Everything runs on the GUI thread. The draw lock is held for each drawn
// frame, by every mouse handler and by every operation the main window, the
// rig lists and the menus call; no handler opens a modal window while it
// holds it. Other windows ask for work through request fields that the next
// drawn frame consumes first (flags are atomics, lists sit under
// request_lock).

#include "app/glviews/AppSideUtil.h"
#include "app/glviews/GLRenderViewBase.h"
#include "app/glviews/TextureImageViewCore.h"
#include "app/shell/ShellViewInterfaces.h"
#include "EngineCore/document/meshBoneEdits.h"
#include "EngineCore/animation/engineUtil.h"

#include <glm/vec2.hpp>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class boneRenderComponent;
class boundControlNodes;
class directibleGameProcessInterface;
class meshBone;
class meshBoneComposition;
class renderCurveEntity;
class renderGeneralTrianglesEntity;
class textureObject;

class BoneRenderView : public GLEditingView<RigViewInterface> {
public:
    // The most bones one drawn chain may create.
    static constexpr int kMaxChainBones = 100;

    explicit BoneRenderView(QWidget* parent = nullptr);
    ~BoneRenderView() override;

    // ---- Requests, consumed at the start of the next drawn frame ----------------------
    void setShouldRefreshTexture(bool flag) override { should_refresh_texture = flag; }
    void setShouldUpdateWithNewData() override {
        should_update_with_new_data = true;
        should_refresh_texture = true;
    }
    void setRefreshVisible(bool flag) override { refresh_visible = flag; }
    void delayInitSelectMeshRender(int index) override;
    // Names that are not regions of the texture mesh are dropped.
    void delayAddTriPackageByName(const std::string& name, const glm::vec2& position);
    void setDelayAddMeshStrings(const std::vector<std::string>& names) override;
    void setDelayAddMeshStringsAndPositions(const std::vector<std::string>& names,
                                            const std::vector<std::pair<float, float>>& positions) override;
    void delayAddBone(const glm::vec2& position);
    void delaySelectBone(meshBone* bone, bool refresh);
    void delaySelectBoneByName(const std::string& name, bool refresh) override;

    // ---- Modes ------------------------------------------------------------------------
    void setTransformMode(int mode) override;
    int getTransformMode() const override { return transform_mode.load(); }
    int cycleTransformMode() override;
    void setBoneSubmode(int submode) override { bone_submode = submode; }
    int getBoneSubmode() const override { return bone_submode.load(); }
    void setCanBoneRigCurve(bool flag) override { can_bone_rig_curve = flag; }
    void setFrameMessage(const std::string& message) override;
    std::string getFrameMessage() const;
    void setShowEditRenders(bool show) override;
    void setBoneRendersMode(int mode) override;
    void showBoneRenders(bool show) override;
    void setShowBoneSizer(bool show) override;
    void showPickerComponent() override;
    void hidePickerComponent() override;
    // The weight brush and weight colouring belong to weight painting.
    void showBoneWeightCircle(bool show) override { weight_circle_shown = show; }

    // ---- Regions (draw lock taken) ----------------------------------------------------
    meshTriPackage* getTargetPackage() override;
    int getSelectTriDataIndex() const override { return select_tri_data_index; }
    std::vector<int> getGroupSelectMeshIds() const override;
    void addGroupSelectMeshRender(const std::vector<int>& indexes) override;
    void transformTargetPackage(float x, float y, float angle, float scaleX, float scaleY) override;
    void nudgeTargetPackage(float dx, float dy, int submode) override;
    bool globalScaleAllPackages(float scaleX, float scaleY) override;
    bool moveTriPackage(const std::string& name, bool towardsStart) override;
    void duplicateTriPackage(int index) override;
    bool hasTriPackage(const std::string& name) const override;
    void renameTriPackage(const std::string& oldName, const std::string& newName) override;
    void removeTriPackage(const std::string& name) override;
    void removeAllTriPackages(const std::set<int>& indexes) override;
    void syncUpMeshingToRegions() override;
    // The name a new region of that name gets.
    std::string getUniqueTriPackageName(const std::string& name) const;
    const std::vector<AppSideUtil::triPacketData>& getTriPackages() const { return tri_packages; }
    renderGeneralTrianglesEntity* getSelectMeshRender() const { return select_mesh_render; }
    int getTransformSubmode() const { return transform_submode; }

    // ---- Bones (draw lock taken) ----------------------------------------------------
    void clearBoneSelection() override;
    meshBone* getSelectedBone() const { return selected_bone; }
    std::string getSelectedBoneName() const override;
    boneRenderComponent* getSelectedBoneRender() const;
    const std::vector<boneRenderComponent*>& getBoneRenders() const { return bone_renders; }
    void removeBone(const std::string& name) override;
    void renameTriPackagesBone(const std::string& oldName, const std::string& newName) override;
    void runReparentBone(const std::string& newParentName) override;
    void setCreateBoneRegionName(const std::string& name) override;
    boundControlNodes* getBoneSizer() const;
    renderCurveEntity* getBoneRigCurveRender() const { return bone_rig_curve_render; }
    const std::vector<glm::vec2>& getBoneRigCurvePoints() const { return bone_rig_curve_points; }

    // ---- Camera (world units) ----------------------------------------------------------
    void zoomCamera(float factor) override;
    void moveCamera(const glm::vec2& delta);
    void setCameraPos(const glm::vec2& position);
    float getCameraWidth() const { return core.getCameraWidth(); }
    float getCameraHeight() const { return core.getCameraHeight(); }
    glm::vec2 getCameraPos() const { return core.getCameraPos(); }
    // A view point (AppKit origin, points) in world units, and back.
    glm::vec2 getWorldPosFromScreen(const glm::vec2& viewPoint) const;
    glm::vec2 getScreenPosFromWorld(const glm::vec2& world) const;
    const TextureImageViewCore& getCore() const { return core; }

    // A drop of text: the region of that name is added at the view point
    // (AppKit origin) when the texture mesh has such a region. False otherwise.
    bool performDropOfName(const std::string& name, const glm::vec2& viewPoint);

protected:
    void prepareOpenGL() override;
    void drawView() override;
    void mouseDownAt(const QPointF& point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) override;
    void mouseDraggedAt(const QPointF& point, const QPointF& delta, Qt::MouseButtons buttons,
                        Qt::KeyboardModifiers modifiers) override;
    void mouseUpAt(const QPointF& point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) override;
    void scrollWheelStep(int step, const QPointF& point) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The draw lock for one operation; notifications posted meanwhile go out
    // once it is released.
    class DrawLockedEdit {
    public:
        explicit DrawLockedEdit(BoneRenderView& viewIn);
        ~DrawLockedEdit();
        DrawLockedEdit(const DrawLockedEdit&) = delete;
        DrawLockedEdit& operator=(const DrawLockedEdit&) = delete;

    private:
        BoneRenderView& view;
        std::unique_lock<std::timed_mutex> lock;
    };
    // Inside a drawn frame the post is queued at once; otherwise it waits for
    // the current DrawLockedEdit to end.
    void postNotification(const char* name);

    // ---- Frame -------------------------------------------------------------------------
    void updateState();
    void updateWithNewData();
    void clearAllData();
    void updateVisible();
    void applyCameraClamped(float width, float height);
    // The undo step of one mouse press: recorded before its first change.
    void prepUndoSave() { undo_saved = false; }
    void tryUndoSave();

    // ---- Regions (draw lock held) ------------------------------------------------------
    void initPickerComponents();
    AppSideUtil::triPacketData makeRegionRecord(meshTriPackage* package);
    void createTriPackage(meshTriPackage* package);
    void addTriPackageByName(const std::string& name, const glm::vec2& position);
    void initSelectMeshRender(int index);
    void rebuildRegionRecords();
    void dropRegionRecord(AppSideUtil::triPacketData& record);
    void clearRegionSelection();
    directibleGameProcessInterface* currentGizmo() const;
    void showPicker();
    void hidePicker();
    void updatePickerComponent();
    void determineTransformSubmode(const glm::vec2& world);
    void processTransformSubmode(const QPointF& point, const QPointF& delta);
    void nudgePackage(float dx, float dy, int submode, const QPointF* eventPoint);
    void nudgeRotate(const glm::vec2& world);
    void refreshSelectedMesh();
    void refreshPackageTexture();
    textureObject* getPackageTexture();
    void mouseDownRegionMode(const glm::vec2& world, Qt::KeyboardModifiers modifiers);
    void mouseDraggedRegionMode(const QPointF& point, const QPointF& delta);
    void mouseUpRegionMode();
    void postRegionRemoval();

    // ---- Bones (draw lock held) --------------------------------------------------------
    void createBoneRenders();
    void appendBoneRender(meshBone* bone);
    void clearBoneRenders();
    void updateBoneRenders();
    void updateBoneRigCurve();
    meshBone* addBone(const glm::vec2& position, meshBone* parent);
    void doSelectBone(meshBone* bone, bool refresh);
    void trySelectNewBone(const glm::vec2& world);
    meshBone* boneUnderPoint(const glm::vec2& world, const meshBone* excluded) const;
    void mouseDownBoneEditMode(const glm::vec2& world);
    void mouseDraggedBoneEditMode(const glm::vec2& world, const QPointF& delta);
    void mouseUpBoneEditMode();
    void mouseDraggedBoneRigCurve(const glm::vec2& world);
    // Asks for the bone count (draw lock not held) and lays the chain.
    void runBoneChainPrompt(std::vector<glm::vec2> curve);
    void panBy(const QPointF& fromViewPoint, const QPointF& toViewPoint);

    TextureImageViewCore core;
    textureObject* package_texture = nullptr;

    // Regions.
    std::vector<AppSideUtil::triPacketData> tri_packages;
    renderGeneralTrianglesEntity* select_mesh_render = nullptr;
    int select_tri_data_index = -1;
    std::atomic<int> transform_mode{1};
    int transform_submode = 0;
    glm::vec2 transform_rotate_start_point{0.f};
    float transform_scale_x_start = 1.f;
    float transform_scale_y_start = 1.f;
    std::shared_ptr<AppSideUtil::rigRegionsController> rig_regions_controller;
    singleBounceValue fade_value{0.2f, 1.f, 0.01f};
    bool show_edit_renders = true;
    // Motors taken out with removed regions: panels of other modes may still
    // point at them until they reload, so they live as long as the view.
    std::vector<meshBoneUtil::removedPackageMotors> removed_package_motors;

    // Bones.
    meshBoneComposition* bone_composition = nullptr;
    std::vector<boneRenderComponent*> bone_renders;
    meshBone* selected_bone = nullptr;
    int bone_handle_select = -1;
    std::atomic<int> bone_submode{9};
    std::string create_bone_region_name;
    std::string try_parent_bone_name;
    singleBounceValue try_parent_bounce{0.f, 1.5f, 0.05f};
    bool show_bone_renders = true;
    bool bone_renders_rest = true;
    renderCurveEntity* bone_rig_curve_render = nullptr;
    std::vector<glm::vec2> bone_rig_curve_points;
    float bone_rig_curve_alpha = 0.f;
    bool bone_rig_curve_drawing = false;
    std::atomic<bool> can_bone_rig_curve{false};
    std::atomic<bool> weight_circle_shown{false};

    // Requests.
    std::mutex request_lock;
    struct addTriData {
        std::string name;
        glm::vec2 pos;
    };
    std::vector<addTriData> add_tri_data;
    std::vector<std::string> delay_add_mesh_strings;
    std::vector<glm::vec2> delay_add_mesh_positions;
    std::string delay_select_bone_name;
    std::atomic<bool> should_select_tri_data{false};
    std::atomic<int> delay_select_tri_data_index{-1};
    std::atomic<bool> should_add_bone{false};
    glm::vec2 delay_tap_pos{0.f};
    std::atomic<bool> should_select_bone{false};
    std::atomic<bool> delay_select_refresh{false};
    std::atomic<bool> should_refresh_texture{false};
    std::atomic<bool> should_update_with_new_data{false};
    std::atomic<bool> refresh_visible{false};

    std::vector<std::string> pending_posts;

    // Input.
    QPointF win_mouse_drag_pos;
    bool pan_key_down = false;
    bool undo_saved = false;
    bool init_ready = false;
    mutable std::mutex frame_message_lock;
    std::string frame_info_msg;
};
