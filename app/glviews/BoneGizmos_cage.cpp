// The bone cage, the region group boxes and the weight brush circle.
#include "app/glviews/BoneGizmos.h"

#include "EngineCore/document/meshBoneCage.h"
#include "EngineCore/game/basicGame.h"
#include "EngineCore/render/renderBasicTextureEntity.h"
#include "EngineCore/render/renderManager.h"

#include <algorithm>

namespace {

// Centres the sprite between the two corners and sizes it to their difference, with no rotation.
// For example, low (0,0) and high (4,2) give position (2,1), width 4 and height 2. Both callers
// here pass corners with low below high on each axis.
void placeBox(renderBasicTextureEntity* sprite, const glm::vec2& low, const glm::vec2& high) {
    sprite->position = (low + high) / 2.f;
    sprite->width = high.x - low.x;
    sprite->height = high.y - low.y;
    sprite->angle = 0.f;
}

} // namespace

// ---- boneCageRenderComponent -----------------------------------------------------------

boneCageRenderComponent::boneCageRenderComponent(const std::string& nameIn, basicGame* gameIn,
                                                 meshBoneUtil::boneMeanValueCage* cageIn)
    : directibleGameProcessInterface(nameIn), ownerGame(gameIn), cage(cageIn) {
    // The cage is one translucent quad whose eight corner floats hold four x,y pairs. update()
    // writes them in strip order each frame.
    cageSprite = bonegizmo::makeSprite(gameIn, "black.png", 2, 0.1f);
    cageSprite->alpha = 0.3f;
    cageSprite->corners.assign(8, 0.f);
    // Every slot in nodes gets a sprite. update() treats the first four as cage corners and the
    // rest as edge midpoints.
    for (renderBasicTextureEntity*& node : nodes) {
        node = bonegizmo::makeSprite(gameIn, "bone-dark-circle.png", 2, 0.2f);
    }
    // The gizmo starts hidden. setShown only toggles visibility, and update() keeps placing the
    // sprites while they are hidden.
    setShown(false);
}

// The sprites are flagged here, not deleted. The render manager's sweep of dead entities takes
// them away later.
boneCageRenderComponent::~boneCageRenderComponent() {
    bonegizmo::flagForRemoval(cageSprite);
    for (renderBasicTextureEntity* node : nodes) {
        bonegizmo::flagForRemoval(node);
    }
}

void boneCageRenderComponent::setShown(bool flag) {
    shown = flag;
    cageSprite->visible = flag;
    for (renderBasicTextureEntity* node : nodes) {
        node->visible = flag;
    }
}

void boneCageRenderComponent::update() {
    // Corners 0 to 3 are read below, so a missing cage or fewer than four points leaves every
    // sprite where it last was. In that case the pulse does not advance either.
    if (cage == nullptr || cage->getCagePts().size() < 4) {
        return;
    }
    const std::vector<glm::vec2>& pts = cage->getCagePts();
    const renderManager* manager = ownerGame->getRenderManager();
    // Node size scales with the share of the world the camera shows. For example, a 512-wide view
    // of a 1024-wide world gives zoom 20 × 0.5 = 10. A world width of zero falls back to 1 instead
    // of dividing by zero.
    const float worldWidth = manager->worldLimits.width();
    // Nodes keep their size on screen as the camera zooms.
    const float zoom = worldWidth > 0.f ? 20.f * (manager->cameraView.width() / worldWidth) : 1.f;
    // The pulse is read once so all eight nodes share one scale this frame. It is stepped only
    // after the loop.
    const float pulseNow = pulse.getValue();
    for (int i = 0; i < 8; ++i) {
        renderBasicTextureEntity* node = nodes[static_cast<size_t>(i)];
        // The active node is drawn larger. With nodeScale 1, pulse 1 and zoom 10, the active
        // corner is 17 and the others are 13. Midpoint nodes are scaled by another 1.5, giving
        // 25.5 or 19.5. kMinNodeSize sets the floor.
        const float t = i == activeNode ? 1.7f : 1.3f;
        float size = t * nodeScale * pulseNow * zoom;
        if (i < 4) {
            node->position = pts[static_cast<size_t>(i)];
        } else {
            // kCageEdgeEnds[i - 4] names the two corner indices of an edge, and the node sits
            // halfway between them.
            const int* ends = bonegizmo::kCageEdgeEnds[i - 4];
            node->position = (pts[static_cast<size_t>(ends[0])] + pts[static_cast<size_t>(ends[1])]) / 2.f;
            size *= 1.5f;
        }
        node->width = node->height = std::max(kMinNodeSize, size);
    }
    // Strip order: the quadrilateral runs through points 0, 1, 2, 3.
    int slot = 0;
    // Visiting 0, 1, 3, 2 makes the strip's triangles (0,1,3) and (1,3,2), which together cover
    // the quadrilateral 0-1-2-3.
    for (const int index : {0, 1, 3, 2}) {
        cageSprite->corners[static_cast<size_t>(slot++)] = pts[static_cast<size_t>(index)].x;
        cageSprite->corners[static_cast<size_t>(slot++)] = pts[static_cast<size_t>(index)].y;
    }
    pulse.step();
}

// Nodes are tested in index order, so corners win over midpoints where they overlap. A miss keeps
// the previous activeNode and returns it.
int boneCageRenderComponent::pickNode(const glm::vec2& point) {
    for (int i = 0; i < 8; ++i) {
        if (nodes[static_cast<size_t>(i)]->containsPoint(point)) {
            activeNode = i;
            return i;
        }
    }
    return activeNode;
}

// ---- groupBoxRenderComponent -----------------------------------------------------------

groupBoxRenderComponent::groupBoxRenderComponent(const std::string& nameIn, basicGame* gameIn)
    : directibleGameProcessInterface(nameIn), ownerGame(gameIn) {
    // The drag rectangle is fainter than the region boxes and stays hidden until beginBox.
    selectRect = bonegizmo::makeSprite(gameIn, "black.png", 2, 0.1f);
    selectRect->alpha = 0.15f;
    selectRect->visible = false;
}

groupBoxRenderComponent::~groupBoxRenderComponent() {
    bonegizmo::flagForRemoval(selectRect);
    for (auto& entry : boxes) {
        bonegizmo::flagForRemoval(entry.second.sprite);
    }
}

// An index that is already present is ignored and its bounds stay as they were; setRegionBox
// changes them. The new sprite stays hidden until update() decides to show boxes.
void groupBoxRenderComponent::addRegionBox(int index, const std::pair<glm::vec2, glm::vec2>& bounds) {
    if (boxes.count(index) > 0) {
        return;
    }
    renderBasicTextureEntity* sprite = bonegizmo::makeSprite(ownerGame, "black.png", 2, 0.1f);
    sprite->alpha = 0.3f;
    sprite->visible = false;
    boxes.emplace(index, regionBox{bounds.first, bounds.second, sprite});
}

// An unknown index is ignored. The sprite is only moved on the next update().
void groupBoxRenderComponent::setRegionBox(int index, const std::pair<glm::vec2, glm::vec2>& bounds) {
    const auto found = boxes.find(index);
    if (found != boxes.end()) {
        found->second.min = bounds.first;
        found->second.max = bounds.second;
    }
}

// Each sprite is flagged before the map is emptied, so no box sprite is left orphaned.
void groupBoxRenderComponent::clearRegionBoxes() {
    for (auto& entry : boxes) {
        bonegizmo::flagForRemoval(entry.second.sprite);
    }
    boxes.clear();
}

// Returns the first box, in the map's iteration order, whose sprite contains the point, or -1 if
// none does.
int groupBoxRenderComponent::pickRegionBox(const glm::vec2& point) const {
    for (const auto& [index, box] : boxes) {
        if (box.sprite->containsPoint(point)) {
            return index;
        }
    }
    return -1;
}

renderBasicTextureEntity* groupBoxRenderComponent::getRegionSprite(int index) const {
    const auto found = boxes.find(index);
    return found != boxes.end() ? found->second.sprite : nullptr;
}

// Both corners start at the press point, so the box begins with zero size.
void groupBoxRenderComponent::beginBox(const glm::vec2& point) {
    cornerA = cornerB = point;
    selectRect->visible = true;
}

void groupBoxRenderComponent::dragBox(const glm::vec2& point) { cornerB = point; }

// The corners are kept, so getBoxBounds still reports the last drag after the box is hidden.
void groupBoxRenderComponent::endBox() { selectRect->visible = false; }

// The rectangle's visibility doubles as the flag that a drag is in progress.
bool groupBoxRenderComponent::isBoxShown() const { return selectRect->visible; }

// Taking the per-axis min and max lets the drag go in any direction. For example, A (5,1) and B
// (2,4) give (2,1) and (5,4).
std::pair<glm::vec2, glm::vec2> groupBoxRenderComponent::getBoxBounds() const {
    return {glm::min(cornerA, cornerB), glm::max(cornerA, cornerB)};
}

void groupBoxRenderComponent::update() {
    // With fewer boxes than minGroupCount, only the drag rectangle follows the mouse and every
    // region box is hidden. With enough boxes, the boxes are shown and the drag rectangle is not
    // moved.
    if (static_cast<int>(boxes.size()) < minGroupCount) {
        if (selectRect->visible) {
            const std::pair<glm::vec2, glm::vec2> bounds = getBoxBounds();
            placeBox(selectRect, bounds.first, bounds.second);
        }
        for (auto& entry : boxes) {
            entry.second.sprite->visible = false;
        }
        return;
    }
    // Boxes are placed again each frame from their stored min and max, so a setRegionBox call
    // shows on the next frame.
    for (auto& entry : boxes) {
        entry.second.sprite->visible = true;
        placeBox(entry.second.sprite, entry.second.min, entry.second.max);
    }
}

// ---- boneWeightCircleRender ------------------------------------------------------------

boneWeightCircleRender::boneWeightCircleRender(basicGame* gameIn) {
    circle = bonegizmo::makeSprite(gameIn, "bone-weight-circle.png", 2, 0.f);
    // The weight circle registers itself as a game process object under "ui".
    gameIn->addGameProcessObject("ui", this);
}

boneWeightCircleRender::~boneWeightCircleRender() { bonegizmo::flagForRemoval(circle); }

// Showing the circle also brings it to the front, so it draws above the entities added after it.
// That step is skipped while game is null.
void boneWeightCircleRender::setVisible(bool flag) {
    circle->visible = flag;
    if (flag && game != nullptr) {
        game->getRenderManager()->bringRenderEntityToFront(circle);
    }
}

void boneWeightCircleRender::update() {
    // radius is a half-width, so the sprite's width and height are twice it.
    circle->width = circle->height = 2.f * radius;
    circle->position = position;
}
