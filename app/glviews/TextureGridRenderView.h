#pragma once
// The mesh view (main mode 0): the character image of the document's texture
// mesh grid over a faint checkerboard, a pulsing outline of the selected
// region, and the mesh modes that pick a region, draw boundary triangles for
// a boundary remesh, and sculpt the selected region with a circular brush.
// It also runs the mesh operations (remeshes, grow, subdivide, image swap).
//
// Everything runs on the GUI thread. The draw lock is held for each drawn
// frame and by every handler that changes the grid, the outlines, the mode
// or the camera. The selection and image-refresh requests are atomics the
// next drawn frame consumes.

#include "app/glviews/GLRenderViewBase.h"
#include "app/glviews/TextureImageViewCore.h"
#include "app/shell/ShellViewInterfaces.h"
#include "EngineCore/animation/engineUtil.h"

#include <glm/vec2.hpp>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>

class meshGrid;
class meshGridEntity;
class renderBasicTextureEntity;
class renderGeneralTrianglesEntity;
class QWidget;

class TextureGridRenderView : public GLEditingView<MeshViewInterface> {
public:
    explicit TextureGridRenderView(QWidget* parent = nullptr);
    ~TextureGridRenderView() override;

    // ---- Image ---------------------------------------------------------------------
    void delaySwapNewTexture(const std::string& filename) override;
    void swapNewTexture(const std::string& filename) override;
    void setShouldRefreshTexture(bool flag) override { should_refresh_texture = flag; }
    std::string getMeshTextureFilename() const;

    // ---- Modes ---------------------------------------------------------------------
    int getMeshMode() const override { return mesh_mode.load(); }
    void setMeshMode(int mode) override;

    // ---- Mesh operations ---------------------------------------------------------------
    void remesh(int resX, int resY, float r, float g, float b, float a) override;
    void remeshLocal(int resX, int resY, float r, float g, float b, float a) override;
    void remeshWithSelectedRegionTris() override;
    void growSelectedRegion(int count) override;
    void subdivideSelectedRegion() override;
    std::set<int> getRegionDefineTriangles() const override { return region_define_triangles; }

    // ---- Outlines and selection -----------------------------------------------------------
    void setRegionListAccess(MeshRegionListAccess access) override { region_list = std::move(access); }
    int getSelectedRegionIndex() const override { return selected_region_index; }
    void visAllRegionRenders() override;
    void invisAllRegionRenders() override;
    void setRegionRenderVisible(int index, bool flag) override;
    // The list's selection changed: the next drawn frame shows its row.
    // Dropped while drawing is off.
    void regionSelectionChange();
    // The outline of region i (null past the last).
    renderGeneralTrianglesEntity* getRegionRender(int index) const;
    size_t getRegionRenderCount() const { return core.exists() ? regionRenders().size() : 0; }
    renderGeneralTrianglesEntity* getBoundarySelectionRender() const { return boundary_selection_render; }
    float getRegionFadeValue() const { return region_fade_value.getValue(); }

    // ---- Brush and camera --------------------------------------------------------------------
    void setTrackCircleRadius(float radius) override;
    float getTrackCircleRadius() const { return track_circle_radius; }
    void showTrackCircle(bool show) override;
    bool isTrackCircleShown() const;
    void zoomCamera(float factor) override;
    void resetCamera() override;
    void moveCamera(const glm::vec2& delta);
    // A view point (AppKit origin, points) in world units.
    glm::vec2 getWorldPosFromScreen(const glm::vec2& viewPoint) const;
    // The view point (AppKit origin, points) showing a world point.
    glm::vec2 getScreenPosFromWorld(const glm::vec2& world) const;
    const TextureImageViewCore& getCore() const { return core; }

    // ---- The click actions of the four mesh modes (world point; draw lock held) -----------------
    void trySelectRegionRender(float x, float y);
    void regionDefineTriangles(float x, float y);
    void addTriangles(float x, float y);
    void removeTriangles(float x, float y);

protected:
    void prepareOpenGL() override;
    void drawView() override;
    void mouseDownAt(const QPointF& point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) override;
    void mouseDraggedAt(const QPointF& point, const QPointF& delta, Qt::MouseButtons buttons,
                        Qt::KeyboardModifiers modifiers) override;
    void mouseUpAt(const QPointF& point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) override;
    void scrollWheelStep(int step, const QPointF& point) override;
    // Pinch zoom (a native zoom gesture where the window system sends one).
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    std::vector<renderGeneralTrianglesEntity*>& regionRenders() const {
        return const_cast<TextureImageViewCore&>(core).regionRenders();
    }
    // The start-up sample: the resource image meshed into a new 50 x 50 grid,
    // only when the document has no grid.
    void runTest();
    // Reloads the grid's image and rebuilds the outlines (regions unchanged).
    void refreshPackageTexture();
    // Names the image in the grid; with regenerate the regions are rebuilt
    // from the active triangles; the outlines are rebuilt.
    void createGridMesh(bool regenerate);
    void createRegionRenders();
    void updateFadeRegions();
    void updateSelectedRegion();
    void reloadRegionLists();
    // Selects a row of the region list (or the view's own selection without one).
    void selectRegionRow(int row);
    void placeTrackCircle(const glm::vec2& world);
    // The selected region and the grid it lives on; false without one.
    bool selectedRegion(meshGrid*& grid, meshGridEntity*& region);
    void panBy(const QPointF& fromViewPoint, const QPointF& toViewPoint);
    // The grid operations' common frame: a whole undo checkpoint of main
    // mode 0, drawing off (when asked) and the draw lock around the work.
    template <class Work>
    void runGridOperation(bool pauseDrawing, Work work);

    TextureImageViewCore core;
    MeshRegionListAccess region_list;

    renderGeneralTrianglesEntity* boundary_selection_render = nullptr;
    std::set<int> region_define_triangles;
    renderBasicTextureEntity* track_circle_render = nullptr;
    float track_circle_radius = 0.01f;

    // The pulse of the outlines: 0.3 to 1.0 and back, 0.01 a frame.
    singleBounceValue region_fade_value{0.3f, 1.f, 0.01f};
    int selected_region_index = -1;
    // The row the view's own clicks selected, read when no list is attached.
    int own_selected_row = -1;
    std::atomic<bool> do_region_selection{false};
    std::atomic<bool> should_refresh_texture{false};
    std::atomic<int> mesh_mode{0};
    mutable std::mutex texture_name_lock;
    std::string mesh_texture_filename;

    bool pan_key_down = false;
    QPointF win_mouse_drag_pos;
};
