// The mesh view's preparation, drawn frame, outlines, modes and input.
#include "app/glviews/TextureGridRenderView.h"

#include "app/glviews/ClearColourFrame.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/mesh/meshGrid.h"
#include "EngineCore/mesh/meshGridEntity.h"
#include "EngineCore/render/renderBasicTextureEntity.h"
#include "EngineCore/render/renderGeneralTrianglesEntity.h"
#include "EngineCore/render/renderManager.h"
#include "EngineCore/render/textureManager.h"
#include "EngineCore/render/textureUtil.h"
#include "platform/ui/appKitGeometry.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

// A selection notification only raises a flag through regionSelectionChange; the outline change
// happens in the next drawn frame.
TextureGridRenderView::TextureGridRenderView(QWidget* parent) : GLEditingView("TextureGridRenderView", parent) {
    NotificationCenter::addObserver(this, MAIN_NOTIFY_TEXTURE_REGION_SELECTION_CHANGE,
                                    [this](const NotificationCenter::Notification&) { regionSelectionChange(); });
}

// Observers are removed first so no notification arrives during teardown. Without a ready GL
// context it returns before touching GL objects. Otherwise the context is made current while the
// core frees its GL resources. The two raw entity pointers are cleared first, so nothing keeps
// entities the core is about to free.
TextureGridRenderView::~TextureGridRenderView() {
    NotificationCenter::removeObservers(this);
    if (!isGLReady()) {
        return;
    }
    makeCurrent();
    boundary_selection_render = nullptr;
    track_circle_render = nullptr;
    core.release();
    doneCurrent();
}

// ---- Preparation and the drawn frame -------------------------------------------------------

void TextureGridRenderView::prepareOpenGL() {
    // The core is set up before anything is added to its render manager. The brush circle is
    // created hidden on layer 2 with no pick margin. The render manager takes ownership and
    // returns the raw pointer kept in track_circle_render. setTrackCircleRadius then applies the
    // stored radius, e.g. 0.01 gives a circle 0.02 wide and high.
    core.initCore(3.5f, 3.5f);
    region_fade_value = singleBounceValue(0.3f, 1.f, 0.01f);
    selected_region_index = -1;
    mesh_mode = 0;
    core.createBackground();
    auto circle = std::make_unique<renderBasicTextureEntity>(
        nullptr, core.getPlainProgram(),
        core.getTextureManager()->addTexture(loadTextureFromImageNamed("bone-weight-circle.png", true, false)));
    circle->renderLayer = 2;
    circle->pickMargin = 0.f;
    circle->visible = false;
    track_circle_render =
        static_cast<renderBasicTextureEntity*>(core.getRenderManager()->addRenderEntity(std::move(circle)));
    setTrackCircleRadius(track_circle_radius);
    // With no document grid a sample is built. Otherwise the grid's image name is taken only when
    // none is set yet, under texture_name_lock because getMeshTextureFilename reads it.
    meshGrid* grid = EngineAppUtilities::getTextureMeshGrid();
    if (grid == nullptr) {
        runTest();
    } else {
        if (getMeshTextureFilename().empty()) {
            std::lock_guard<std::mutex> lock(texture_name_lock);
            mesh_texture_filename = grid->getTextureFilename(false);
        }
        // A document is open (a second mesh view, or the window opened
        // later): show its grid as it is.
        refreshPackageTexture();
    }
    // Drawing is switched on last, so the first frame sees the camera, background and circle
    // already in place.
    core.updateCameraWithFrameSize(static_cast<float>(width()), static_cast<float>(height()));
    setDrawActiveFlag(true);
}

void TextureGridRenderView::drawView() {
    const float w = static_cast<float>(width());
    const float h = static_cast<float>(height());
    renderManager* renderer = core.getRenderManager();
    // The camera is refit only when the render manager's screen rect no longer matches the widget,
    // e.g. after a resize from 800x600 to 1024x600.
    if (renderer->screenRect.width() != w || renderer->screenRect.height() != h) {
        core.updateCameraWithFrameSize(w, h);
    }
    renderer->setCameraScreenOffset(0.f, 0.f);
    clearViewToPreferenceColour(*this);
    core.drawPass(defaultFramebufferObject());
    // These run after the draw pass, so their changes appear in the following frame.
    // exchange(false) consumes each refresh request, so one request yields exactly one reload.
    updateFadeRegions();
    updateSelectedRegion();
    if (should_refresh_texture.exchange(false)) {
        refreshPackageTexture();
    }
}

void TextureGridRenderView::updateFadeRegions() {
    // One pulse step per drawn frame: from 0.3 to 1.0 at 0.01 a step is about 70 frames each way.
    region_fade_value.step();
    const float v = region_fade_value.getValue();
    // Hidden outlines take the colour when they are shown.
    for (renderGeneralTrianglesEntity* outline : regionRenders()) {
        if (outline->visible) {
            outline->setAllColors(v, v, v, v);
        }
    }
}

void TextureGridRenderView::updateSelectedRegion() {
    // Consumes the request raised by regionSelectionChange. Rows come from the attached list when
    // it has a selectedRows link, otherwise from own_selected_row when it is 0 or more.
    if (!do_region_selection.exchange(false)) {
        return;
    }
    std::vector<int> rows;
    if (region_list.selectedRows) {
        rows = region_list.selectedRows();
    } else if (own_selected_row >= 0) {
        rows.push_back(own_selected_row);
    }
    // All outlines are hidden, which also resets the selected index to -1. Then only the first
    // selected row is shown. With no rows, nothing stays selected.
    invisAllRegionRenders();
    if (!rows.empty()) {
        setRegionRenderVisible(rows.front(), true);
    }
}

void TextureGridRenderView::regionSelectionChange() {
    // While drawing is off the request is dropped, not queued, so that selection is not shown
    // until the next change.
    if (drawActiveFlag()) {
        do_region_selection = true;
    }
}

void TextureGridRenderView::selectRegionRow(int row) {
    // With a list attached, the row goes to the list and own_selected_row is left as it was.
    // Without one, the view records the row and requests the selection itself.
    if (region_list.selectRow) {
        region_list.selectRow(row, false);
        return;
    }
    own_selected_row = row;
    regionSelectionChange();
}

void TextureGridRenderView::reloadRegionLists() {
    if (region_list.reloadData) {
        region_list.reloadData();
    }
}

// ---- Outlines ------------------------------------------------------------------------------

void TextureGridRenderView::createRegionRenders() {
    core.createRegionRenders(EngineAppUtilities::getTextureMeshGrid());
    // A selection past the rebuilt count is dropped, e.g. index 4 with only 3 outlines now becomes
    // -1.
    if (selected_region_index >= static_cast<int>(regionRenders().size())) {
        selected_region_index = -1;
    }
}

renderGeneralTrianglesEntity* TextureGridRenderView::getRegionRender(int index) const {
    // Null for a negative index, one at or past the count, or when the core has not been set up.
    if (!core.exists() || index < 0 || index >= static_cast<int>(regionRenders().size())) {
        return nullptr;
    }
    return regionRenders()[static_cast<size_t>(index)];
}

void TextureGridRenderView::visAllRegionRenders() {
    const float v = region_fade_value.getValue();
    for (renderGeneralTrianglesEntity* outline : regionRenders()) {
        outline->visible = true;
        outline->setAllColors(v, v, v, v);
    }
}

void TextureGridRenderView::invisAllRegionRenders() {
    for (renderGeneralTrianglesEntity* outline : regionRenders()) {
        outline->visible = false;
    }
    selected_region_index = -1;
}

void TextureGridRenderView::setRegionRenderVisible(int index, bool flag) {
    renderGeneralTrianglesEntity* outline = getRegionRender(index);
    // An index out of range does nothing. Hiding an outline leaves selected_region_index
    // unchanged; showing one makes it the selection and gives it the current pulse colour at once.
    if (outline == nullptr) {
        return;
    }
    outline->visible = flag;
    if (flag) {
        selected_region_index = index;
        const float v = region_fade_value.getValue();
        outline->setAllColors(v, v, v, v);
    }
}

// ---- Modes ---------------------------------------------------------------------------------

void TextureGridRenderView::setMeshMode(int mode) {
    // The mode is stored even before the core exists. The overlay work happens only once the core
    // exists, under the draw lock.
    mesh_mode = mode;
    if (!core.exists()) {
        return;
    }
    std::lock_guard<std::timed_mutex> lock(*drawLock());
    if (mode == 1) {
        // Entering mode 1 discards earlier picks and any old overlay. The old overlay is marked
        // for removal rather than deleted here, since the render manager owns it.
        region_define_triangles.clear();
        if (boundary_selection_render != nullptr) {
            boundary_selection_render->removeFlag = true;
            boundary_selection_render = nullptr;
        }
        if (const meshGrid* grid = EngineAppUtilities::getTextureMeshGrid()) {
            // One slot per grid triangle, filled as boundary triangles are picked.
            std::unique_ptr<renderGeneralTrianglesEntity> overlay =
                core.makeGridPointsRender(*grid, static_cast<int>(grid->getTris().size()));
            overlay->setAllColors(0.5f, 0.5f, 0.5f, 0.5f);
            overlay->renderLayer = 0;
            boundary_selection_render = static_cast<renderGeneralTrianglesEntity*>(
                core.getRenderManager()->addRenderEntity(std::move(overlay)));
        }
    } else if (mode == 0) {
        if (boundary_selection_render != nullptr) {
            boundary_selection_render->removeFlag = true;
            boundary_selection_render = nullptr;
        }
    }
}

// ---- Click actions ---------------------------------------------------------------------------

void TextureGridRenderView::trySelectRegionRender(float x, float y) {
    // A negative index means no outline lies under the point, and the selection is left unchanged.
    const int index = core.regionRenderAtPoint(glm::vec2(x, y));
    if (index >= 0) {
        selectRegionRow(index);
    }
}

void TextureGridRenderView::regionDefineTriangles(float x, float y) {
    meshGrid* grid = EngineAppUtilities::getTextureMeshGrid();
    if (grid == nullptr || boundary_selection_render == nullptr) {
        return;
    }
    // The pick uses a tolerance of 1.5. The set ignores a triangle picked twice, and the overlay
    // rewrites the same slot.
    const int32_t index = grid->getTriAtPoint(glm::vec2(x, y), 1.5f);
    if (index < 0) {
        return;
    }
    region_define_triangles.insert(index);
    const meshGridTri& tri = grid->getTris()[static_cast<size_t>(index)];
    boundary_selection_render->setTriangle(index, tri.indices[0], tri.indices[1], tri.indices[2]);
}

bool TextureGridRenderView::selectedRegion(meshGrid*& grid, meshGridEntity*& region) {
    meshGrid* document = EngineAppUtilities::getTextureMeshGrid();
    if (document == nullptr || selected_region_index < 0 ||
        selected_region_index >= static_cast<int>(document->getEntities().size())) {
        return false;
    }
    region = &document->getEntities()[static_cast<size_t>(selected_region_index)];
    // When the region has a private grid, that grid is used, because the region's triangle indices
    // refer to it rather than to the document grid.
    grid = region->hasPrivateGrid() ? region->getPrivateGrid() : document;
    return true;
}

void TextureGridRenderView::addTriangles(float x, float y) {
    meshGrid* grid = nullptr;
    meshGridEntity* region = nullptr;
    if (!selectedRegion(grid, region)) {
        return;
    }
    renderGeneralTrianglesEntity* outline = getRegionRender(selected_region_index);
    for (int32_t index : grid->getTrisNearPoint(glm::vec2(x, y), track_circle_radius)) {
        const meshGridTri& tri = grid->getTris()[static_cast<size_t>(index)];
        // addTri returns false for a triangle the region already has, so dragging over the same
        // spot does not append duplicates to the outline.
        if (region->addTri(index, tri) && outline != nullptr) {
            outline->appendTriangle(tri.indices[0], tri.indices[1], tri.indices[2]);
        }
    }
}

void TextureGridRenderView::removeTriangles(float x, float y) {
    meshGrid* grid = nullptr;
    meshGridEntity* region = nullptr;
    if (!selectedRegion(grid, region)) {
        return;
    }
    bool removed = false;
    for (int32_t index : grid->getTrisNearPoint(glm::vec2(x, y), track_circle_radius)) {
        // removeTri is written first so it runs for every triangle; with removed first, the ||
        // would skip the rest after the first removal.
        removed = region->removeTri(index) || removed;
    }
    // One rebuild per brush event: rebuilding after every removed triangle
    // would cost the region's size once per triangle under the brush.
    renderGeneralTrianglesEntity* outline = getRegionRender(selected_region_index);
    if (removed && outline != nullptr) {
        TextureImageViewCore::setOutlineTriangles(outline, *region);
    }
}

// ---- Brush circle ----------------------------------------------------------------------------

void TextureGridRenderView::setTrackCircleRadius(float radius) {
    track_circle_radius = radius;
    if (track_circle_render != nullptr) {
        // The circle's size is the brush diameter, matching the radius used by getTrisNearPoint.
        track_circle_render->width = radius * 2.f;
        track_circle_render->height = radius * 2.f;
    }
}

void TextureGridRenderView::showTrackCircle(bool show) {
    if (track_circle_render != nullptr) {
        track_circle_render->visible = show;
    }
}

bool TextureGridRenderView::isTrackCircleShown() const {
    return track_circle_render != nullptr && track_circle_render->visible;
}

void TextureGridRenderView::placeTrackCircle(const glm::vec2& world) {
    if (track_circle_render != nullptr) {
        track_circle_render->position = world;
    }
}

// ---- Camera --------------------------------------------------------------------------------

void TextureGridRenderView::zoomCamera(float factor) { core.zoomCamera(factor); }

void TextureGridRenderView::resetCamera() { core.resetCamera(); }

void TextureGridRenderView::moveCamera(const glm::vec2& delta) { core.moveCamera(delta); }

glm::vec2 TextureGridRenderView::getWorldPosFromScreen(const glm::vec2& viewPoint) const {
    return core.getWorldPosFromScreen(viewPoint, static_cast<float>(width()), static_cast<float>(height()));
}

glm::vec2 TextureGridRenderView::getScreenPosFromWorld(const glm::vec2& world) const {
    return core.getRenderManager()->worldToScreenSized(world, static_cast<float>(width()),
                                                       static_cast<float>(height()));
}

void TextureGridRenderView::panBy(const QPointF& fromViewPoint, const QPointF& toViewPoint) {
    const glm::vec2 from = getWorldPosFromScreen(glm::vec2(fromViewPoint.x(), fromViewPoint.y()));
    const glm::vec2 to = getWorldPosFromScreen(glm::vec2(toViewPoint.x(), toViewPoint.y()));
    // The camera moves by the world distance from the new point back to the old one, so the
    // content follows the pointer.
    core.moveCamera(from - to);
}

// ---- Input -----------------------------------------------------------------------------------

void TextureGridRenderView::mouseDownAt(const QPointF& point, Qt::MouseButton button, Qt::KeyboardModifiers) {
    if (!core.exists()) {
        return;
    }
    std::lock_guard<std::timed_mutex> lock(*drawLock());
    // A right press only records where a pan starts. Buttons other than left and right are
    // ignored.
    if (button == Qt::RightButton) {
        win_mouse_drag_pos = point;
        return;
    }
    if (button != Qt::LeftButton) {
        return;
    }
    const glm::vec2 world = getWorldPosFromScreen(glm::vec2(point.x(), point.y()));
    switch (mesh_mode.load()) {
    case 0:
        trySelectRegionRender(world.x, world.y);
        break;
    case 1:
        regionDefineTriangles(world.x, world.y);
        break;
    case 2:
        addTriangles(world.x, world.y);
        break;
    case 3:
        removeTriangles(world.x, world.y);
        break;
    default:
        break;
    }
    // With the pan key held, the mode action still runs and the press point becomes the pan start.
    if (pan_key_down) {
        win_mouse_drag_pos = point;
    }
}

void TextureGridRenderView::mouseDraggedAt(const QPointF& point, const QPointF&, Qt::MouseButtons buttons,
                                           Qt::KeyboardModifiers) {
    if (!core.exists()) {
        return;
    }
    std::lock_guard<std::timed_mutex> lock(*drawLock());
    // Panning is checked first, so a right drag or a drag with the pan key never sculpts.
    if ((buttons & Qt::RightButton) || pan_key_down) {
        panBy(win_mouse_drag_pos, point);
        win_mouse_drag_pos = point;
        return;
    }
    if (!(buttons & Qt::LeftButton)) {
        return;
    }
    const glm::vec2 world = getWorldPosFromScreen(glm::vec2(point.x(), point.y()));
    const int mode = mesh_mode.load();
    // In modes 2 and 3 the circle follows the brush before it is applied. Dragging in mode 0 does
    // nothing.
    if (mode == 2 || mode == 3) {
        placeTrackCircle(world);
        if (mode == 2) {
            addTriangles(world.x, world.y);
        } else {
            removeTriangles(world.x, world.y);
        }
    } else if (mode == 1) {
        regionDefineTriangles(world.x, world.y);
    }
}

void TextureGridRenderView::mouseUpAt(const QPointF&, Qt::MouseButton button, Qt::KeyboardModifiers) {
    // Runs without the draw lock or a core check. Only a left release in a brush mode reloads the
    // list.
    const int mode = mesh_mode.load();
    if (button == Qt::LeftButton && (mode == 2 || mode == 3)) {
        // Triangle counts changed; the list reloads outside the lock.
        reloadRegionLists();
    }
}

void TextureGridRenderView::scrollWheelStep(int step, const QPointF&) {
    if (drawActiveFlag()) {
        // Wheel zoom is ignored while drawing is off; the core takes the draw lock it is given.
        core.wheelZoom(step, *drawLock());
    }
}

void TextureGridRenderView::keyPressEvent(QKeyEvent* event) {
    if (event->text() == QStringLiteral(" ") && !event->isAutoRepeat()) {
        // Only the space key starts panning, but any non-repeated key release ends it.
        pan_key_down = true;
    }
    GLEditingView::keyPressEvent(event);
}

void TextureGridRenderView::keyReleaseEvent(QKeyEvent* event) {
    if (!event->isAutoRepeat()) {
        pan_key_down = false;
    }
    GLEditingView::keyReleaseEvent(event);
}

void TextureGridRenderView::enterEvent(QEnterEvent* event) {
    const int mode = mesh_mode.load();
    if (core.exists() && (mode == 2 || mode == 3)) {
        // The event position is flipped to the AppKit origin using the view height, which is the
        // form getWorldPosFromScreen expects.
        const QPointF point = AppKitGeometry::fromQtPoint(event->position(), height());
        showTrackCircle(true);
        placeTrackCircle(getWorldPosFromScreen(glm::vec2(point.x(), point.y())));
    }
    GLEditingView::enterEvent(event);
}

void TextureGridRenderView::leaveEvent(QEvent* event) {
    showTrackCircle(false);
    GLEditingView::leaveEvent(event);
}

void TextureGridRenderView::mouseMoveEvent(QMouseEvent* event) {
    const int mode = mesh_mode.load();
    if (core.exists() && (mode == 2 || mode == 3)) {
        const QPointF point = AppKitGeometry::fromQtPoint(event->position(), height());
        placeTrackCircle(getWorldPosFromScreen(glm::vec2(point.x(), point.y())));
    }
    GLEditingView::mouseMoveEvent(event);
}

bool TextureGridRenderView::event(QEvent* event) {
    // The core handles pinch events first; any event it does not handle goes to the base class.
    return core.pinchZoom(event, *drawLock()) || GLEditingView::event(event);
}
