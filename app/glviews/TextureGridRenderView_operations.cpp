// The mesh view's operations on the document's grid and the character image:
// the start-up sample, the image refresh and swap, the three remeshes, grow
// and subdivide.
#include "app/glviews/TextureGridRenderView.h"

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/mesh/meshGrid.h"
#include "EngineCore/mesh/meshGridEntity.h"
#include "EngineCore/mesh/meshTriangleSelectCriteria.h"
#include "EngineCore/physics/bodyManager.h"
#include "EngineCore/render/renderGeneralTrianglesEntity.h"
#include "EngineCore/render/renderManager.h"
#include "platform/image/platformFiles.h"
#include "platform/ui/mainQueue.h"

#include <algorithm>
#include <iostream>

namespace {

// Main mode 0 keys the undo stacks of meshing; its edits take whole snapshots.
constexpr int kTextureMainMode = 0;

// Clamps to [0, 1], then scales and truncates to a byte; for example 0.5 gives 127.5, stored as
// 127, 1.2 clamps to 255 and -0.3 to 0.
uint8_t thresholdByte(float component) {
    return static_cast<uint8_t>(std::clamp(component, 0.f, 1.f) * 255.f);
}

// Both sides must lie from 2 to meshGrid::kMaxResolution inclusive; for example 1 x 50 is refused.
// A refused pair is logged and returns false, so callers leave before any undo checkpoint is
// taken.
bool resolutionAllowed(int resX, int resY) {
    const bool ok = resX >= 2 && resY >= 2 && resX <= meshGrid::kMaxResolution && resY <= meshGrid::kMaxResolution;
    if (!ok) {
        std::cout << "TextureGridRenderView::remesh() - ERROR! Resolution " << resX << " x " << resY
                  << " is outside 2 to " << meshGrid::kMaxResolution << "!" << std::endl;
    }
    return ok;
}

// True when a grow step would add a triangle: an inactive triangle touches
// the region at a corner.
bool regionCanGrow(const meshGrid& grid, const meshGridEntity& region) {
    // Each region triangle is looked up by its key (entry.first). The first lookup that appends
    // anything ends the search, so found never needs clearing between lookups. An empty region
    // gives false.
    const meshGridCornerIndex index(grid);
    std::vector<int32_t> found;
    for (const auto& entry : region.getTris()) {
        index.appendAdjacentTris(entry.first, false, found);
        if (!found.empty()) {
            return true;
        }
    }
    return false;
}

} // namespace

// Runs an edit in a fixed order. The undo checkpoint comes first, so undo returns to the state
// before the edit. Drawing may be paused. The work runs with the draw lock held and the context
// current. Drawing resumes and the region lists reload only after the lock is released. The
// checkpoint is taken even if the work changes nothing, so callers check their preconditions
// first.
template <class Work>
void TextureGridRenderView::runGridOperation(bool pauseDrawing, Work work) {
    EngineAppUtilities::addUndoCheckpoint(kTextureMainMode, false, true);
    if (pauseDrawing) {
        setDrawActiveFlag(false);
    }
    {
        // Held across makeCurrent, work and doneCurrent, so a frame cannot draw while the grid and
        // its renders are being replaced.
        std::lock_guard<std::timed_mutex> lock(*drawLock());
        makeCurrent();
        work();
        doneCurrent();
    }
    if (pauseDrawing) {
        setDrawActiveFlag(true);
    }
    reloadRegionLists();
}

// ---- Image ------------------------------------------------------------------------------

void TextureGridRenderView::delaySwapNewTexture(const std::string& filename) {
    {
        // Only the name and the flag change here, with no GL work, so this can run without the
        // context. The name is stored under its lock before the flag is raised.
        std::lock_guard<std::mutex> lock(texture_name_lock);
        mesh_texture_filename = filename;
    }
    should_refresh_texture = true;
}

std::string TextureGridRenderView::getMeshTextureFilename() const {
    // Returns a copy taken under the lock, so a caller on another thread never sees a half-written
    // name.
    std::lock_guard<std::mutex> lock(texture_name_lock);
    return mesh_texture_filename;
}

// Does nothing without a core or a grid. Unlike the edits below, this records no undo checkpoint.
// The view's name and the grid's filename are set before refreshPackageTexture, which reads the
// image back from the grid.
void TextureGridRenderView::swapNewTexture(const std::string& filename) {
    meshGrid* grid = EngineAppUtilities::getTextureMeshGrid();
    if (!core.exists() || grid == nullptr) {
        return;
    }
    setDrawActiveFlag(false);
    {
        std::lock_guard<std::timed_mutex> lock(*drawLock());
        makeCurrent();
        {
            std::lock_guard<std::mutex> nameLock(texture_name_lock);
            mesh_texture_filename = filename;
        }
        grid->setTextureFilename(filename);
        refreshPackageTexture();
        doneCurrent();
    }
    setDrawActiveFlag(true);
}

// Outlines are flagged dead and the selection is cleared before removeDeadEntities, so the old
// outlines are freed at once. The image is then reloaded from the grid and given a new quad, and
// outlines are rebuilt without regenerating regions (false). Finally the camera is reset to the
// unit square and fitted to the view's aspect. Without a grid it stops after clearing.
void TextureGridRenderView::refreshPackageTexture() {
    core.clearRegionRenders();
    selected_region_index = -1;
    core.getRenderManager()->removeDeadEntities();
    meshGrid* grid = EngineAppUtilities::getTextureMeshGrid();
    if (grid == nullptr) {
        return;
    }
    core.loadBaseTexture(grid->getTextureFilename(true));
    core.createBaseTextureRender(grid);
    createGridMesh(false);
    // Queued on the main queue to run after this call instead of inside it.
    MainQueue::async(this, [this] { reloadRegionLists(); });
    core.resetCamera();
    core.updateCameraWithFrameSize(static_cast<float>(width()), static_cast<float>(height()));
}

// Without a grid, createRegionRenders still runs. An empty stored name keeps the grid's own
// filename. With regenerate true, generateEntities rebuilds the regions from the grid's triangles.
// With false, only the outlines are rebuilt.
void TextureGridRenderView::createGridMesh(bool regenerate) {
    meshGrid* grid = EngineAppUtilities::getTextureMeshGrid();
    if (grid == nullptr) {
        createRegionRenders();
        return;
    }
    const std::string filename = getMeshTextureFilename();
    if (!filename.empty()) {
        grid->setTextureFilename(filename);
    }
    if (regenerate) {
        grid->generateEntities();
    }
    createRegionRenders();
}

void TextureGridRenderView::runTest() {
    const std::string path = getResourcePathString("character-dragon2.png", "");
    {
        std::lock_guard<std::mutex> lock(texture_name_lock);
        mesh_texture_filename = path;
    }
    // The bundled image is loaded whether or not the document already has a grid.
    core.loadBaseTexture(path);
    // Only for an empty document: a grid the user made is never re-meshed
    // behind their back (that would lose their regions without an undo).
    if (EngineAppUtilities::getTextureMeshGrid() != nullptr) {
        return;
    }
    // Allocated with new and handed to the document; remesh later deletes the document's grid with
    // delete.
    auto* grid = new meshGrid(50, 50);
    EngineAppUtilities::setTextureMeshGrid(grid);
    grid->setTextureFilename(path);
    grid->loadImageSize(false);
    core.createBaseTextureRender(grid);
    meshTriangleImageSelectCriteria criteria(path);
    // Thresholds on the byte scale thresholdByte produces: alpha 40 corresponds to about 0.157 as
    // a float.
    criteria.setThresholds(0, 0, 0, 40);
    criteria.selectTriangles(*grid);
    grid->generateEntities();
    std::vector<meshGridEntity>& regions = grid->getEntities();
    for (size_t i = 0; i < regions.size(); ++i) {
        // Names follow region order: TextureMesh0, TextureMesh1, and so on.
        regions[i].setName("TextureMesh" + intToString(static_cast<int>(i)));
    }
    std::cout << "Number of entities: " << regions.size() << std::endl;
    createRegionRenders();
    MainQueue::async(this, [this] { reloadRegionLists(); });
    core.resetCamera();
}

// ---- Remeshes ----------------------------------------------------------------------------

void TextureGridRenderView::remesh(int resX, int resY, float r, float g, float b, float a) {
    // Checks run before runGridOperation, so a refused resolution leaves no undo checkpoint.
    if (!core.exists() || !resolutionAllowed(resX, resY)) {
        return;
    }
    runGridOperation(true, [&] {
        // The old grid is deleted before the new one is made. This invalidates every region of the
        // old grid, which is why selected_region_index is reset and the regions are regenerated
        // below.
        delete EngineAppUtilities::getTextureMeshGrid();
        auto* grid = new meshGrid(resX, resY);
        EngineAppUtilities::setTextureMeshGrid(grid);
        grid->setTextureFolder(EngineAppUtilities::getProjectFolder());
        grid->setTextureFilename(getMeshTextureFilename());
        grid->loadImageSize(true);
        // Rebuilds the image quad so its size follows the new grid's aspect scale.
        core.createBaseTextureRender(grid);
        meshTriangleImageSelectCriteria criteria(grid->getTextureFilename(true));
        // Each float component becomes a byte; for example (0, 0, 0, 0.157) gives (0, 0, 0, 40).
        criteria.setThresholds(thresholdByte(r), thresholdByte(g), thresholdByte(b), thresholdByte(a));
        criteria.selectTriangles(*grid);
        selected_region_index = -1;
        createGridMesh(true);
        core.resetCamera();
        core.updateCameraWithFrameSize(static_cast<float>(width()), static_cast<float>(height()));
    });
}

void TextureGridRenderView::remeshLocal(int resX, int resY, float r, float g, float b, float a) {
    meshGrid* grid = nullptr;
    meshGridEntity* region = nullptr;
    if (!core.exists() || !resolutionAllowed(resX, resY) || !selectedRegion(grid, region)) {
        return;
    }
    meshGrid* document = EngineAppUtilities::getTextureMeshGrid();
    // Copied before the lambda runs. The lambda captures by reference, which works because
    // runGridOperation calls it before returning.
    const int index = selected_region_index;
    runGridOperation(true, [&] {
        meshTriangleImageSelectCriteria criteria(document->getTextureFilename(true));
        criteria.setThresholds(thresholdByte(r), thresholdByte(g), thresholdByte(b), thresholdByte(a));
        // Only the selected region is remeshed, on its own resX x resY grid, using the document's
        // image and the given thresholds.
        region->remeshWithPrivateGrid(*document, resX, resY, criteria);
        createRegionRenders();
        setRegionRenderVisible(index, true);
    });
}

// Marks the collected triangles inactive and regenerates every region from the triangles still
// active. Indices outside the triangle list are skipped; with 100 triangles and {5, -1, 120}, only
// 5 is deactivated.
void TextureGridRenderView::remeshWithSelectedRegionTris() {
    meshGrid* grid = EngineAppUtilities::getTextureMeshGrid();
    if (!core.exists() || grid == nullptr) {
        return;
    }
    runGridOperation(true, [&] {
        std::vector<meshGridTri>& tris = grid->getTris();
        for (int index : region_define_triangles) {
            if (index >= 0 && static_cast<size_t>(index) < tris.size()) {
                tris[static_cast<size_t>(index)].active = false;
            }
        }
        selected_region_index = -1;
        createGridMesh(true);
        // The collected list is cleared and the boundary selection render is cut to no triangles,
        // so the old selection is not drawn over the new regions.
        region_define_triangles.clear();
        if (boundary_selection_render != nullptr) {
            boundary_selection_render->keepFirstTriangles(0);
        }
        core.resetCamera();
        core.updateCameraWithFrameSize(static_cast<float>(width()), static_cast<float>(height()));
    });
}

// ---- Grow and subdivide --------------------------------------------------------------------

void TextureGridRenderView::growSelectedRegion(int count) {
    meshGrid* grid = nullptr;
    meshGridEntity* region = nullptr;
    // Nothing to record when no step would add a triangle.
    if (!core.exists() || count < 1 || !selectedRegion(grid, region) || !regionCanGrow(*grid, *region)) {
        return;
    }
    const int index = selected_region_index;
    // Drawing is not paused, because the grid stays in place and only the region changes.
    runGridOperation(false, [&] {
        // With count 5 and a region that stops after two growths, growRegion runs three times: the
        // third call adds nothing and ends the loop.
        for (int step = 0; step < count; ++step) {
            const size_t before = region->getTris().size();
            region->growRegion(*grid);
            // A region that stopped growing stays so: the remaining steps
            // would change nothing.
            if (region->getTris().size() == before) {
                break;
            }
        }
        createRegionRenders();
        setRegionRenderVisible(index, true);
    });
}

void TextureGridRenderView::subdivideSelectedRegion() {
    meshGrid* grid = nullptr;
    meshGridEntity* region = nullptr;
    // An empty region is refused before any undo checkpoint.
    if (!core.exists() || !selectedRegion(grid, region) || region->getTris().empty()) {
        return;
    }
    const int index = selected_region_index;
    runGridOperation(false, [&] {
        region->subdivideRegion(*grid);
        createRegionRenders();
        setRegionRenderVisible(index, true);
    });
}
