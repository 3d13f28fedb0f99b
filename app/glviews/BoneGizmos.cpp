/*
 * Builds the skeleton gizmos out of sprites handed to a game's render manager. Each gizmo creates
 * its sprites through makeSprite in its constructor, repositions them in update() from bone state,
 * and in its destructor only flags them for removal, because the render manager owns them.
 * boneRenderComponent draws one bone from its rest or posed points. boundControlNodes keeps a box
 * around the rest skeleton, refits it each update, and rewrites every bone's rest points when a
 * corner is dragged. boneBoundsDraw follows a rubber band from its anchor and collects the bones
 * that lie fully inside it.
 */
#include "app/glviews/BoneGizmos.h"

#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/document/meshBoneComposition.h"
#include "EngineCore/game/basicGame.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/render/renderBasicTextureEntity.h"
#include "EngineCore/render/renderManager.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace {

// Alpha values are products of several factors (pulse, colourAlpha, bodyAlphaFactor), so the
// result is clamped into [0, 1].
float clamp01(float value) { return std::min(1.f, std::max(0.f, value)); }

glm::vec2 xy(const glm::vec4& point) { return glm::vec2(point.x, point.y); }

} // namespace

void bonegizmo::flagForRemoval(renderBasicTextureEntity* sprite) {
    if (sprite != nullptr) {
        sprite->removeFlag = true;
    }
}

renderBasicTextureEntity* bonegizmo::makeSprite(basicGame* game, const std::string& textureName, int layer,
                                                float pickMargin) {
    auto sprite =
        std::make_unique<renderBasicTextureEntity>(nullptr, game->getPlainProgram(), game->getGameTexture(textureName, false));
    sprite->renderLayer = layer;
    sprite->pickMargin = pickMargin;
    // Ownership of the sprite moves to the render manager; the caller keeps only a raw pointer to
    // it.
    return static_cast<renderBasicTextureEntity*>(game->getRenderManager()->addRenderEntity(std::move(sprite)));
}

// ---- boneRenderComponent -------------------------------------------------------------

boneRenderComponent::boneRenderComponent(basicGame* gameIn, meshBone* boneIn) : bone(boneIn) {
    body = bonegizmo::makeSprite(gameIn, "bone-arrow.png", 2, 0.f);
    startCircle = bonegizmo::makeSprite(gameIn, "bone-circle.png", 2, 0.f);
    // The start circle's size is only the ratio here; update scales it by boneSize.
    startCircle->width = startCircle->height = startCircleRatio;
    gameIn->addGameProcessObject("ui", this);
    for (renderBasicTextureEntity*& handle : handles) {
        handle = bonegizmo::makeSprite(gameIn, "bone-select-circle.png", 2, 0.f);
        handle->width = handle->height = handleSize;
        // The handles stay transparent until update sees the bone selected.
        handle->alpha = 0.f;
    }
    weightSprite = bonegizmo::makeSprite(gameIn, "bone-radius.png", 2, 0.f);
    weightSprite->visible = false;
    weightSprite->alpha = 0.35f;
}

boneRenderComponent::~boneRenderComponent() {
    for (renderBasicTextureEntity* sprite : {body, startCircle, handles[0], handles[1], weightSprite}) {
        bonegizmo::flagForRemoval(sprite);
    }
}

void boneRenderComponent::setSelected(bool flag) {
    selected = flag;
    // Deselecting leaves the draw order as it is.
    if (!flag || game == nullptr) {
        return;
    }
    renderManager* manager = game->getRenderManager();
    // Each call moves a sprite to the end of the render list, so the sprite called last ends on
    // top: the handles over the body over the start circle.
    for (renderBasicTextureEntity* sprite : {startCircle, body, handles[0], handles[1]}) {
        manager->bringRenderEntityToFront(sprite);
    }
}

void boneRenderComponent::setVisible(bool flag) {
    for (renderBasicTextureEntity* sprite : {body, startCircle, handles[0], handles[1]}) {
        sprite->visible = flag;
    }
    // Hiding also hides the weight sprite, but showing does not bring it back; that is left to
    // setWeightSpriteVisible.
    if (!flag) {
        weightSprite->visible = false;
    }
}

void boneRenderComponent::setWeightSpriteVisible(bool flag) { weightSprite->visible = flag; }

bool boneRenderComponent::hitTestBody(const glm::vec2& point) const {
    return startCircle->containsPoint(point) || body->containsPoint(point);
}

int boneRenderComponent::pickEndHandle(const glm::vec2& point) const {
    for (int i = 0; i < 2; ++i) {
        if (handles[static_cast<size_t>(i)]->containsPoint(point)) {
            return i;
        }
    }
    return -1;
}

void boneRenderComponent::update() {
    if (hidden || bone == nullptr) {
        return;
    }
    // Rest points or posed points are used, depending on useRestPose.
    const glm::vec2 start = xy(useRestPose ? bone->getWorldRestStartPt() : bone->getWorldStartPt());
    const glm::vec2 end = xy(useRestPose ? bone->getWorldRestEndPt() : bone->getWorldEndPt());
    const float thickness = boneSize * 0.8f;
    // With boneSize 1, the body is 0.8 thick when motorHighlight is on and 0.4 when it is off.
    body->setFromTwoPoints(start, end, motorHighlight ? thickness : thickness / 2.f);
    startCircle->position = start;
    startCircle->width = startCircle->height = startCircleRatio * boneSize;
    weightSprite->setFromTwoPoints(start, end, weightRadius);
    handles[0]->position = start;
    handles[1]->position = end;
    for (renderBasicTextureEntity* handle : handles) {
        handle->alpha = selected ? 0.75f : 0.f;
    }
    const float brightness = selected ? 1.f : 0.3f;
    // For example, with the pulse at 0.5 and colourAlpha 1, alpha is 0.9 * 0.5 = 0.45; the body
    // alpha is further scaled by bodyAlphaFactor.
    float alpha = 0.9f;
    if (pulsing) {
        pulse.step();
        alpha *= pulse.getValue();
    }
    alpha *= colourAlpha;
    startCircle->alpha = clamp01(alpha);
    body->alpha = clamp01(alpha * bodyAlphaFactor);
    // An invalid motor shows pure red regardless of selection or the set colour.
    if (invalidMotor) {
        body->setColor(1.f, 0.f, 0.f);
    } else {
        body->setColor(red * brightness, green * brightness, blue * brightness);
    }
    const float circleShade = motorHighlight ? 1.f : 0.f;
    startCircle->setColor(circleShade, circleShade, circleShade);
    updateHandleSizes();
}

void boneRenderComponent::updateHandleSizes() {
    const float s = boneSize;
    for (int i = 0; i < 2; ++i) {
        // The highlighted end is s and the other is 0.8s. Above size 1 both grow by (s - 1) * 3 +
        // s; for example, s = 2 gives a factor of 5, so 10 and 8.
        float size = i == highlightedEnd ? s : 0.8f * s;
        if (s > 1.f) {
            size *= (s - 1.f) * 3.f + s;
        }
        handles[static_cast<size_t>(i)]->width = handles[static_cast<size_t>(i)]->height = size;
        // After the loop, handleSize holds the size of handle 1, the last one set.
        handleSize = size;
    }
}

// ---- boundControlNodes ---------------------------------------------------------------

boundControlNodes::boundControlNodes(const std::string& nameIn, basicGame* gameIn, const std::string& frameTexture,
                                     const std::string& nodeTexture, const glm::vec2& centreIn, float widthIn,
                                     float heightIn)
    : directibleGameProcessInterface(nameIn), ownerGame(gameIn), centre(centreIn), width(widthIn), height(heightIn) {
    frame = bonegizmo::makeSprite(gameIn, frameTexture, 1, 0.2f);
    for (renderBasicTextureEntity*& node : nodes) {
        node = bonegizmo::makeSprite(gameIn, nodeTexture, 2, 0.2f);
    }
    // The corners are placed from the constructor arguments until the first update refits the box
    // to the rig.
    placeCornerNodes();
}

boundControlNodes::~boundControlNodes() {
    bonegizmo::flagForRemoval(frame);
    for (renderBasicTextureEntity* node : nodes) {
        bonegizmo::flagForRemoval(node);
    }
}

void boundControlNodes::setVisible(bool flag) {
    directibleGameProcessInterface::setVisible(flag);
    // The base class is told first, and hidden then drives the sprites' visibility in update.
    setHidden(!flag);
}

glm::vec2 boundControlNodes::getNodePosition(int index) const { return nodes[static_cast<size_t>(index)]->position; }

void boundControlNodes::placeCornerNodes() {
    // For example, centre (0, 0), width 4, height 2 and margin 1.5 give halfW 3.5 and halfH 2.5,
    // so node 0 (top-left) is at (-3.5, 2.5).
    const float halfW = width / 2.f + margin;
    const float halfH = height / 2.f + margin;
    nodes[0]->position = centre + glm::vec2(-halfW, halfH);
    nodes[1]->position = centre + glm::vec2(-halfW, -halfH);
    nodes[2]->position = centre + glm::vec2(halfW, -halfH);
    nodes[3]->position = centre + glm::vec2(halfW, halfH);
}

void boundControlNodes::update() {
    frame->position = centre;
    frame->width = width + 2.f * margin;
    frame->height = height + 2.f * margin;
    frame->alpha = 0.25f;
    frame->visible = !hidden;
    for (int i = 0; i < 4; ++i) {
        renderBasicTextureEntity* node = nodes[static_cast<size_t>(i)];
        // The active corner is drawn larger (0.9) than the others (0.6).
        node->width = node->height = i == activeNode ? 0.9f : 0.6f;
        node->alpha = 0.9f;
        node->visible = !hidden;
    }
    // The refit runs after the alphas are set, so that a rig with no root bone can turn them back
    // to 0 and hide the box.
    fitToRig();
}

void boundControlNodes::fitToRig() {
    meshBoneComposition* rig = EngineAppUtilities::getBoneComposition();
    fitToBones(rig != nullptr ? rig->getRootBone() : nullptr);
}

void boundControlNodes::dragCorner(int index, const glm::vec2& delta) {
    meshBoneComposition* rig = EngineAppUtilities::getBoneComposition();
    if (rig != nullptr && rig->getRootBone() != nullptr) {
        dragCornerNode(rig->getRootBone(), index, delta);
    }
}

void boundControlNodes::fitToBones(meshBone* root) {
    // With no root, every sprite becomes transparent and the box collapses to the origin, leaving
    // the corners at plus or minus the margin.
    if (root == nullptr) {
        frame->alpha = 0.f;
        for (renderBasicTextureEntity* node : nodes) {
            node->alpha = 0.f;
        }
        centre = glm::vec2(0.f);
        width = height = 0.f;
        placeCornerNodes();
        return;
    }
    glm::vec2 low(std::numeric_limits<float>::max());
    glm::vec2 high(std::numeric_limits<float>::lowest());
    // The box is taken from the rest points of the bones that getAllChildren returns, not from the
    // posed ones.
    for (meshBone* bone : root->getAllChildren()) {
        for (const glm::vec2 point : {xy(bone->getWorldRestStartPt()), xy(bone->getWorldRestEndPt())}) {
            low = glm::min(low, point);
            high = glm::max(high, point);
        }
    }
    centre = (low + high) / 2.f;
    width = high.x - low.x;
    height = high.y - low.y;
    placeCornerNodes();
}

bool boundControlNodes::pickNode(const glm::vec2& point) {
    // The active corner is cleared first, so a miss leaves none active. Corners are tried in order
    // 0 to 3 and the first hit wins.
    activeNode = -1;
    for (int i = 0; i < 4; ++i) {
        if (nodes[static_cast<size_t>(i)]->containsPoint(point)) {
            activeNode = i;
            return true;
        }
    }
    return false;
}

void boundControlNodes::dragCornerNode(meshBone* root, int index, const glm::vec2& delta) {
    if (root == nullptr || index < 0 || index > 3) {
        return;
    }
    // The box is read back from the corner nodes, so its extent includes the margin on both sides.
    float left = nodes[0]->position.x;
    float right = nodes[2]->position.x;
    float top = nodes[0]->position.y;
    float bottom = nodes[1]->position.y;
    const float oldW = right - left;
    const float oldH = top - bottom;
    // A box with no extent would divide by zero in sx or sy below.
    if (oldW <= 0.f || oldH <= 0.f) {
        return;
    }
    const bool leftSide = index == 0 || index == 1;
    const bool topSide = index == 0 || index == 3;
    // A side stops short of the opposite one however far it is dragged: past
    // it, the box would turn inside out and mirror the skeleton.
    if (leftSide) {
        left = std::min(left + delta.x, right - kMinSide);
    } else {
        right = std::max(right + delta.x, left + kMinSide);
    }
    if (topSide) {
        top = std::max(top + delta.y, bottom + kMinSide);
    } else {
        bottom = std::min(bottom + delta.y, top - kMinSide);
    }
    nodes[0]->position = glm::vec2(left, top);
    nodes[1]->position = glm::vec2(left, bottom);
    nodes[2]->position = glm::vec2(right, bottom);
    nodes[3]->position = glm::vec2(right, top);
    // For example, a box from -3.5 to 3.5 (width 4 plus the margin) with corner 2 dragged by (7,
    // 0) gives right = 10.5 and sx = 14 / 7 = 2. The centre x becomes 3.5, and a bone point at x =
    // 2 moves to 2 * (2 - 0) + 3.5 = 7.5.
    const float sx = (right - left) / oldW;
    const float sy = (top - bottom) / oldH;
    const glm::vec2 oldCentre = centre;
    centre = (nodes[1]->position + nodes[3]->position) / 2.f;
    width *= sx;
    height *= sy;

    // Every new point is computed before any bone is changed, so writing one bone cannot alter
    // what is read for another. Bones that share a name keep only the last pair stored for that
    // name.
    std::map<std::string, std::pair<glm::vec4, glm::vec4>> points;
    const auto scaled = [&](const glm::vec4& p) {
        // z and w are left unchanged.
        return glm::vec4(sx * (p.x - oldCentre.x) + centre.x, sy * (p.y - oldCentre.y) + centre.y, p.z, p.w);
    };
    for (meshBone* bone : root->getAllChildren()) {
        points[bone->getName()] = {scaled(bone->getWorldRestStartPt()), scaled(bone->getWorldRestEndPt())};
    }
    applyBonePoints(points, root, root);
}

void boundControlNodes::applyBonePoints(const std::map<std::string, std::pair<glm::vec4, glm::vec4>>& points,
                                        meshBone* bone, meshBone* root) {
    if (bone == nullptr || root == nullptr) {
        return;
    }
    const auto found = points.find(bone->getName());
    // A bone with no entry in the map keeps its rest points, but its children are still visited.
    if (found != points.end()) {
        bone->setRestStartPt(found->second.first);
        bone->setRestEndPt(found->second.second);
    }
    // The root's rest transforms are recomputed after each bone and before its children, so
    // parents are always written first.
    root->computeRestParentTransforms();
    for (meshBone* child : bone->getChildren()) {
        applyBonePoints(points, child, root);
    }
}

// ---- boneBoundsDraw ------------------------------------------------------------------

boneBoundsDraw::boneBoundsDraw(const std::string& nameIn, basicGame* gameIn) : directibleGameProcessInterface(nameIn) {
    rectangle = bonegizmo::makeSprite(gameIn, "black.png", 2, 0.2f);
    rectangle->alpha = 0.35f;
    rectangle->visible = false;
}

boneBoundsDraw::~boneBoundsDraw() { bonegizmo::flagForRemoval(rectangle); }

void boneBoundsDraw::beginBox(const glm::vec2& point) {
    // A new box starts with zero size at the press point.
    corners.fill(point);
    anchor = point;
    boundsMin = boundsMax = point;
}

void boneBoundsDraw::dragBox(const glm::vec2& point) {
    corners = {anchor, glm::vec2(anchor.x, point.y), point, glm::vec2(point.x, anchor.y)};
    // The min and max make the box valid for any drag direction. For example, anchor (2, 2) and
    // point (0, 5) give min (0, 2) and max (2, 5).
    boundsMin = glm::min(anchor, point);
    boundsMax = glm::max(anchor, point);
}

void boneBoundsDraw::setShown(bool flag) {
    shown = flag;
    rectangle->visible = flag;
}

void boneBoundsDraw::update() {
    if (!rectangle->visible) {
        return;
    }
    rectangle->position = (boundsMin + boundsMax) / 2.f;
    rectangle->width = boundsMax.x - boundsMin.x;
    rectangle->height = boundsMax.y - boundsMin.y;
    // Any rotation on the sprite is cleared, so the rectangle stays aligned with the axes.
    rectangle->angle = 0.f;
}

void boneBoundsDraw::collectBones(const std::vector<meshBone*>& bones) {
    // Each call replaces the previous result. Null entries are skipped, and both posed ends must
    // lie inside the box, with its edges counting as inside.
    inside.clear();
    const auto within = [this](const glm::vec4& p) {
        return p.x >= boundsMin.x && p.x <= boundsMax.x && p.y >= boundsMin.y && p.y <= boundsMax.y;
    };
    for (meshBone* bone : bones) {
        if (bone != nullptr && within(bone->getWorldStartPt()) && within(bone->getWorldEndPt())) {
            inside.push_back(bone);
        }
    }
}
