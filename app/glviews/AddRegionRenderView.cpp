/*
 * Shows the texture mesh grid's image through a TextureImageViewCore and keeps one outline per
 * region, making visible only those of the selected rows. The constructor subscribes to the
 * selection notification. The request it sets, like the rebuild request, is consumed by the next
 * drawn frame after the pass is drawn. A click picks a region through the core and either asks the
 * attached list to select it or updates the view's own rows. A right drag pans, and the wheel and
 * pinch zoom through the core, all under the draw lock.
 */
#include "app/glviews/AddRegionRenderView.h"

#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/mesh/meshGrid.h"
#include "EngineCore/render/renderGeneralTrianglesEntity.h"
#include "EngineCore/render/renderManager.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"

#include <algorithm>

AddRegionRenderView::AddRegionRenderView(QWidget* parent) : GLRenderViewBase("AddRegionRenderView", parent) {
    NotificationCenter::addObserver(this, MAIN_NOTIFY_ADD_TEXTURE_REGION_SELECTION_CHANGE,
                                    [this](const NotificationCenter::Notification&) { regionSelectionChange(); });
}

AddRegionRenderView::~AddRegionRenderView() {
    // The observer is removed first so that the notification cannot call into the view while it is
    // being torn down. GL resources are released only if the context was ever set up.
    NotificationCenter::removeObservers(this);
    if (!isGLReady()) {
        return;
    }
    makeCurrent();
    core.release();
    doneCurrent();
}

void AddRegionRenderView::prepareOpenGL() {
    // The background and the outlines are built before the camera is fitted to the widget size,
    // and drawing is turned on last.
    core.initCore(3.5f, 3.5f);
    core.createBackground();
    createBaseRender();
    core.resetCamera();
    core.updateCameraWithFrameSize(static_cast<float>(width()), static_cast<float>(height()));
    setDrawActiveFlag(true);
}

void AddRegionRenderView::createBaseRender() {
    meshGrid* grid = EngineAppUtilities::getTextureMeshGrid();
    // Without a grid, the old outlines are cleared and no image is loaded.
    if (grid == nullptr) {
        core.clearRegionRenders();
        return;
    }
    core.loadBaseTexture(grid->getTextureFilename(true));
    core.createBaseTextureRender(grid);
    core.createRegionRenders(grid);
    for (renderGeneralTrianglesEntity* outline : core.regionRenders()) {
        outline->setAllColors(1.f, 1.f, 1.f, 1.f);
    }
    // The new outlines are hidden: show the list's selection again.
    do_region_selection = true;
}

void AddRegionRenderView::drawView() {
    const float w = static_cast<float>(width());
    const float h = static_cast<float>(height());
    renderManager* renderer = core.getRenderManager();
    // The camera is refitted only when the widget size in points differs from the renderer's
    // screen rect, while the viewport is set in device pixels.
    if (renderer->screenRect.width() != w || renderer->screenRect.height() != h) {
        core.updateCameraWithFrameSize(w, h);
    }
    const double ratio = devicePixelRatioF();
    glViewport(0, 0, static_cast<GLsizei>(w * ratio), static_cast<GLsizei>(h * ratio));
    // A fixed grey, not the preference colour: the picker sits in a sheet.
    glClearColor(0.5f, 0.5f, 0.5f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    core.drawPass(defaultFramebufferObject());
    // The rebuild runs after the pass, and the selection step right after it makes the new
    // outlines visible, so they first appear on the following frame.
    if (refresh_base_render.exchange(false)) {
        createBaseRender();
    }
    updateSelectedRegion();
}

void AddRegionRenderView::regionSelectionChange() {
    // A change dropped here is still applied after the next rebuild, because createBaseRender sets
    // the same request.
    if (drawActiveFlag()) {
        do_region_selection = true;
    }
}

void AddRegionRenderView::updateSelectedRegion() {
    // The exchange clears the request before the work, so each request runs once.
    if (!do_region_selection.exchange(false)) {
        return;
    }
    // The list's rows are used when it provides selectedRows, otherwise the view's own rows. Every
    // outline is hidden, then each row in range is shown, so rows out of range are ignored.
    const std::vector<int> rows = region_list.selectedRows ? region_list.selectedRows() : own_selected_rows;
    for (renderGeneralTrianglesEntity* outline : core.regionRenders()) {
        outline->visible = false;
    }
    for (int row : rows) {
        if (renderGeneralTrianglesEntity* outline = getRegionRender(row)) {
            outline->visible = true;
        }
    }
}

renderGeneralTrianglesEntity* AddRegionRenderView::getRegionRender(int index) const {
    // The cast reaches regionRenders through the const view; the vector is only read. Negative or
    // past-the-end indices give null.
    auto& outlines = const_cast<TextureImageViewCore&>(core).regionRenders();
    if (index < 0 || index >= static_cast<int>(outlines.size())) {
        return nullptr;
    }
    return outlines[static_cast<size_t>(index)];
}

size_t AddRegionRenderView::getRegionRenderCount() const {
    return const_cast<TextureImageViewCore&>(core).regionRenders().size();
}

void AddRegionRenderView::resetCamera() {
    // Does nothing before the core exists.
    if (!core.exists()) {
        return;
    }
    std::lock_guard<std::timed_mutex> lock(*drawLock());
    core.resetCamera();
    core.updateCameraWithFrameSize(static_cast<float>(width()), static_cast<float>(height()));
}

void AddRegionRenderView::trySelectRegionRender(float x, float y, bool extend) {
    const int index = core.regionRenderAtPoint(glm::vec2(x, y));
    const bool attached = static_cast<bool>(region_list.selectRow);
    // A miss clears the list when it can deselect, and always clears the view's own rows.
    if (index < 0) {
        if (region_list.deselectAll) {
            region_list.deselectAll();
        }
        own_selected_rows.clear();
    } else if (attached) {
        region_list.selectRow(index, extend);
    } else if (!extend) {
        own_selected_rows.assign(1, index);
    } else if (std::find(own_selected_rows.begin(), own_selected_rows.end(), index) == own_selected_rows.end()) {
        own_selected_rows.push_back(index);
        std::sort(own_selected_rows.begin(), own_selected_rows.end());
    }
    // With selectRow attached, no outline update is requested here.
    if (!attached) {
        regionSelectionChange();
    }
}

void AddRegionRenderView::mouseDownAt(const QPointF& point, Qt::MouseButton button,
                                      Qt::KeyboardModifiers modifiers) {
    // Only left presses pick. The point is converted to world coordinates using the widget size in
    // points.
    if (!core.exists() || button != Qt::LeftButton) {
        return;
    }
    std::lock_guard<std::timed_mutex> lock(*drawLock());
    const glm::vec2 world =
        core.getWorldPosFromScreen(glm::vec2(point.x(), point.y()), static_cast<float>(width()),
                                   static_cast<float>(height()));
    // Ctrl stands for the Command key of the platform the picker came from.
    trySelectRegionRender(world.x, world.y, modifiers.testFlag(Qt::ControlModifier));
}

void AddRegionRenderView::mouseDraggedAt(const QPointF&, const QPointF& delta, Qt::MouseButtons buttons,
                                         Qt::KeyboardModifiers) {
    if (!core.exists() || !(buttons & Qt::RightButton)) {
        return;
    }
    std::lock_guard<std::timed_mutex> lock(*drawLock());
    // Deltas in points with AppKit's signs (y down): the image follows the mouse.
    core.moveCamera(glm::vec2(-delta.x() * 0.001f, delta.y() * 0.001f));
}

void AddRegionRenderView::scrollWheelStep(int step, const QPointF&) { core.wheelZoom(step, *drawLock()); }

bool AddRegionRenderView::event(QEvent* event) {
    // The core gets the event first, and one it does not consume goes to the base handler.
    return core.pinchZoom(event, *drawLock()) || GLRenderViewBase::event(event);
}
