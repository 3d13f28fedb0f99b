#pragma once
// The add-region picker: the character image of the document's texture mesh
// grid with white outlines of the regions selected in the add-region
// window's list, and click picking of regions (Ctrl extends the selection).
// It never changes the document; it only reads the grid and changes the
// list's selection.
//
// Everything runs on the GUI thread; the draw lock is held for each drawn
// frame and by the click and camera handlers. The rebuild and selection
// requests are atomics the next drawn frame consumes.

#include "app/glviews/GLRenderViewBase.h"
#include "app/glviews/TextureImageViewCore.h"
#include "app/shell/ShellViewInterfaces.h"

#include <atomic>
#include <vector>

class renderGeneralTrianglesEntity;

class AddRegionRenderView : public GLRenderViewBase, public AddRegionViewInterface {
public:
    explicit AddRegionRenderView(QWidget* parent = nullptr);
    ~AddRegionRenderView() override;

    QWidget* viewWidget() override { return this; }
    void setDrawActive(bool active) override { setDrawActiveFlag(active); }
    // The window's region list (multiple selection). Without selectedRows
    // and selectRow the view keeps the selection its own clicks make.
    void setRegionListAccess(MeshRegionListAccess access) override { region_list = std::move(access); }
    // Rebuilds the image and the outlines on the next drawn frame (the
    // window opening after a remesh).
    void setRefreshBaseRender(bool flag) override { refresh_base_render = flag; }
    // The list's selection changed; dropped while drawing is off.
    void regionSelectionChange();
    // Under the draw lock.
    void resetCamera() override;
    // Clicking at a world point: the first outline containing it selects its
    // row (extending with extend); a point in no region clears the selection.
    void trySelectRegionRender(float x, float y, bool extend);

    // The rows selected by the view's own clicks (no list attached).
    const std::vector<int>& getOwnSelectedRows() const { return own_selected_rows; }
    renderGeneralTrianglesEntity* getRegionRender(int index) const;
    size_t getRegionRenderCount() const;
    const TextureImageViewCore& getCore() const { return core; }

protected:
    void prepareOpenGL() override;
    void drawView() override;
    void mouseDownAt(const QPointF& point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) override;
    void mouseDraggedAt(const QPointF& point, const QPointF& delta, Qt::MouseButtons buttons,
                        Qt::KeyboardModifiers modifiers) override;
    void scrollWheelStep(int step, const QPointF& point) override;
    // Pinch zoom (a native zoom gesture where the window system sends one).
    bool event(QEvent* event) override;

private:
    void createBaseRender();
    void updateSelectedRegion();

    TextureImageViewCore core;
    MeshRegionListAccess region_list;
    std::vector<int> own_selected_rows;
    std::atomic<bool> refresh_base_render{false};
    std::atomic<bool> do_region_selection{false};
};
